// Drawing-rule scorers on worked positions: each case is set up from its FEN (the set-up's
// evaluation leaves the attack maps, checkers and blockers the scorers read), the scorer is
// called with a given score, and the colour-mirrored position must give the negated result
// through the scorer's twin (the same routine where one serves both colours). Every position is
// one the material table sends to the routine tested.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "evaluation/drawing_scorers.h"
#include "position/position.h"
#include "tests/support/engine_startup.h"

namespace {

// Ranks turned top to bottom, colours exchanged, the other side to move.
std::string mirror_fen(const std::string& fen) {
    const size_t space = fen.find(' ');
    const std::string placement = fen.substr(0, space);
    std::vector<std::string> ranks;
    size_t start = 0;
    for (size_t slash; (slash = placement.find('/', start)) != std::string::npos; start = slash + 1)
        ranks.push_back(placement.substr(start, slash - start));
    ranks.push_back(placement.substr(start));
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) {
        for (char c : ranks[i])
            out += std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
        if (i) out += '/';
    }
    out += fen[space + 1] == 'w' ? " b" : " w";
    return out + " - - 0 1";
}

struct Case {
    const char* what;
    const char* fen;
    EndgameScorer scorer;
    EndgameScorer mirror_scorer; // the twin that scores the colour-mirrored position
    int score;
    int expected;
    int mirror_expected; // negated result of the mirror; differs only where the rule does
};

// The endgame_scorers slot each routine fills; the material entry of every case must name it,
// so that the cases are positions the evaluation really sends to the routine.
int slot_of(EndgameScorer scorer) {
    const EndgameScorer by_slot[] = {eg_krkp_black_pawn,       eg_krkp_white_pawn,       eg_kqkr_fortress_black,
                                     eg_kqkr_fortress_white,   eg_kqkp,                  eg_bishop_vs_pawn,
                                     eg_same_bishops_pawn,     eg_opposite_bishops_pawn, eg_bishop_vs_two_pawns,
                                     eg_opposite_bishops_two_pawns, eg_krp_vs_kb};
    for (int i = 0; i < 11; i++)
        if (by_slot[i] == scorer) return 9 + i;
    return 0;
}

int run(EndgameScorer scorer, const std::string& fen, int score) {
    parse_fen(fen.c_str());
    EXPECT_EQ(position_ready, 1) << fen;
    const uint32_t signature = current_record->material_signature;
    EXPECT_EQ(signature & MATERIAL_OVERFLOW, 0u) << fen;
    EXPECT_EQ(material_table[(signature >> 8) & 0x7ffff].scorer, slot_of(scorer)) << fen;
    current_record->eval_exact = 0;
    const int result = scorer(score, 128, nullptr);
    EXPECT_EQ(current_record->eval_exact, 0) << "drawing rules never mark a result final: " << fen;
    return result;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        // Rook against pawn
        {"krkp: the rook's king in front of the pawn", "r4k2/8/3KP3/8/8/8/8/8 w - - 0 1",
         eg_krkp_white_pawn, eg_krkp_black_pawn, -400, -400, -400},
        {"krkp: the pawn's king beside it, the rook's king far", "r7/8/3KP3/8/8/8/8/7k w - - 0 1",
         eg_krkp_white_pawn, eg_krkp_black_pawn, -400, 0, 0},
        {"krkp: the pawn's king too far from its pawn", "r7/8/4P3/8/8/8/8/K6k w - - 0 1",
         eg_krkp_white_pawn, eg_krkp_black_pawn, -400, -400, -400},
        // Queen against rook fortress
        {"kqkr: rook on the third guarded by a pawn, king beside it", "8/8/3k4/3q4/8/4R3/5P2/6K1 w - - 0 1",
         eg_kqkr_fortress_white, eg_kqkr_fortress_black, -600, 0, 0},
        {"kqkr: the defending king on its third rank", "8/8/3k4/3q4/8/4R1K1/5P2/8 w - - 0 1",
         eg_kqkr_fortress_white, eg_kqkr_fortress_black, -600, -600, -600},
        {"kqkr: the queen's king already below the fortress", "8/8/8/3q4/8/4R3/k4P2/6K1 w - - 0 1",
         eg_kqkr_fortress_white, eg_kqkr_fortress_black, -600, -600, -600},
        {"kqkr: a score for the defender is left alone", "8/8/3k4/3q4/8/4R3/5P2/6K1 w - - 0 1",
         eg_kqkr_fortress_white, eg_kqkr_fortress_black, 50, 50, 50},
        // Queen against a pawn on the seventh
        {"kqkp: a knight's pawn is always lost", "8/8/8/8/8/8/1p6/k1K1Q3 w - - 0 1", eg_kqkp, eg_kqkp, 800, 800, 800},
        {"kqkp: a centre pawn is always lost", "8/8/8/8/8/8/3p4/k1K4Q w - - 0 1", eg_kqkp, eg_kqkp, 800, 800, 800},
        {"kqkp: the other centre pawn", "8/8/8/8/8/8/4p3/k1K4Q b - - 0 1", eg_kqkp, eg_kqkp, 800, 800, 800},
        {"kqkp: the other knight's pawn", "8/8/8/8/8/8/6p1/k1K4Q b - - 0 1", eg_kqkp, eg_kqkp, 800, 800, 800},
        {"kqkp: bishop's pawn, king in the far corner, queen on the file", "2Q5/8/8/8/5K2/8/2p5/k7 b - - 0 1",
         eg_kqkp, eg_kqkp, 800, 800, 800},
        {"kqkp: bishop's pawn, the queen's king on the edge file", "2Q5/8/8/8/7K/8/2p5/k7 b - - 0 1", eg_kqkp,
         eg_kqkp, 800, 0, 0},
        {"kqkp: rook's pawn, the queen's king far", "7K/8/8/4Q3/8/8/p7/1k6 b - - 0 1", eg_kqkp, eg_kqkp, 800, 0, 0},
        {"kqkp: rook's pawn, the queen on its file", "8/8/8/Q7/8/2K5/p7/k7 b - - 0 1", eg_kqkp, eg_kqkp, 800, 800, 800},
        {"kqkp: rook's pawn, the corner not covered", "8/8/8/8/4Q3/2K5/p7/k7 b - - 0 1", eg_kqkp, eg_kqkp, 800, 0, 0},
        {"kqkp: rook's pawn, the queen side to move", "8/8/8/8/4Q3/2K5/p7/k7 w - - 0 1", eg_kqkp, eg_kqkp, 800, 800, 800},
        {"kqkp: the h-pawn read as an a-pawn", "8/8/8/7Q/8/5K2/7p/7k b - - 0 1", eg_kqkp, eg_kqkp, 800, 800, 800},
        {"kqkp: the h-pawn, the corner not covered", "8/8/8/8/3Q4/5K2/7p/7k b - - 0 1", eg_kqkp, eg_kqkp, 800, 0, 0},
        {"kqkp: a score of the other sign keeps the queen side", "8/8/8/Q7/8/2K5/p7/k7 b - - 0 1", eg_kqkp, eg_kqkp,
         -5, -5, -5},
        // Lone bishop against one pawn
        {"bishop vs pawn: the bishop holds the path, its side to move", "K6k/8/8/8/4p3/8/8/2B5 w - - 0 1",
         eg_bishop_vs_pawn, eg_bishop_vs_pawn, -50, 0, 0},
        {"bishop vs pawn: the bishop takes the pawn next", "K6k/8/8/8/4p3/8/8/7B w - - 0 1", eg_bishop_vs_pawn,
         eg_bishop_vs_pawn, -50, 0, 0},
        {"bishop vs pawn: the pawn runs", "K6k/8/8/8/4p3/8/8/7B b - - 0 1", eg_bishop_vs_pawn, eg_bishop_vs_pawn,
         -50, -50, -50},
        {"bishop vs pawn: the bishop on the path hangs", "K7/8/8/8/4p3/2k5/3B4/8 b - - 0 1", eg_bishop_vs_pawn,
         eg_bishop_vs_pawn, -50, -50, -50},
        {"bishop vs pawn: the bishop on the path defended", "8/8/8/8/4p3/2k5/3B4/2K5 b - - 0 1", eg_bishop_vs_pawn,
         eg_bishop_vs_pawn, -50, 0, 0},
        // Lone bishop against two pawns
        {"bishop vs two pawns: king and bishop each hold one", "4k3/8/8/8/p6p/8/K5B1/8 w - - 0 1",
         eg_bishop_vs_two_pawns, eg_bishop_vs_two_pawns, -80, 0, 0},
        {"bishop vs two pawns: the a-pawn free", "4k3/8/8/8/p6p/8/1K4B1/8 w - - 0 1", eg_bishop_vs_two_pawns,
         eg_bishop_vs_two_pawns, -80, -80, -80},
        // Opposite bishops, one pawn
        {"opposite bishops: the pawn not past its fifth rank", "4k3/8/8/4P3/8/8/8/1b2K1B1 w - - 0 1",
         eg_opposite_bishops_pawn, eg_opposite_bishops_pawn, 120, 0, 0},
        {"opposite bishops: the bishop attacks the pawn, its side to move", "2b5/8/4P3/8/8/8/8/k3K1B1 b - - 0 1",
         eg_opposite_bishops_pawn, eg_opposite_bishops_pawn, 120, 0, 0},
        {"opposite bishops: the pawn side to move", "2b5/8/4P3/8/8/8/8/k3K1B1 w - - 0 1", eg_opposite_bishops_pawn,
         eg_opposite_bishops_pawn, 120, 120, 120},
        {"opposite bishops: the bishop on the path can be taken", "8/3b4/4P3/8/8/8/8/k3K1B1 w - - 0 1",
         eg_opposite_bishops_pawn, eg_opposite_bishops_pawn, 120, 120, 120},
        {"opposite bishops: the bishop on the path, its side to move", "8/3b4/4P3/8/8/8/8/k3K1B1 b - - 0 1",
         eg_opposite_bishops_pawn, eg_opposite_bishops_pawn, 120, 0, 0},
        {"opposite bishops: a score for the side without the pawn", "2b5/8/4P3/8/8/8/8/k3K1B1 b - - 0 1",
         eg_opposite_bishops_pawn, eg_opposite_bishops_pawn, -30, -30, -30},
        // Same-coloured bishops, one pawn
        {"same bishops: light bishops turn a dark blockade light", "8/4k3/8/4P3/8/7b/8/K4B2 w - - 0 1",
         eg_same_bishops_pawn, eg_same_bishops_pawn, 150, 0, 0},
        {"same bishops: dark bishops, the same blockade holds nothing", "8/4k3/8/4P3/7b/8/8/K1B5 w - - 0 1",
         eg_same_bishops_pawn, eg_same_bishops_pawn, 150, 150, 150},
        {"same bishops: the defender takes the pawn", "8/4k3/8/4P3/8/8/7b/K1B5 b - - 0 1", eg_same_bishops_pawn,
         eg_same_bishops_pawn, 150, 0, 0},
        {"same bishops: the pawn side to move first", "8/4k3/8/4P3/8/8/7b/K1B5 w - - 0 1", eg_same_bishops_pawn,
         eg_same_bishops_pawn, 150, 150, 150},
        {"same bishops: king beside and behind the pawn", "8/8/8/3P4/4k3/8/7b/2B1K3 w - - 0 1", eg_same_bishops_pawn,
         eg_same_bishops_pawn, 150, 0, 0},
        {"same bishops: the pawn on a square that wins anyway", "8/8/7P/6k1/8/B7/1b6/6K1 w - - 0 1",
         eg_same_bishops_pawn, eg_same_bishops_pawn, 150, 150, 150},
        // Opposite bishops, two pawns
        {"two pawns: a8 corner with the bishop on c8", "1kb5/8/PP6/8/8/8/8/2B1K3 w - - 0 1",
         eg_opposite_bishops_two_pawns, eg_opposite_bishops_two_pawns, 200, 40, 40},
        {"two pawns: h1 corner with the bishop on f1", "4kb2/8/8/8/8/6pp/8/5BK1 b - - 0 1",
         eg_opposite_bishops_two_pawns, eg_opposite_bishops_two_pawns, -200, -40, -40},
        {"two pawns: split three files apart", "4k3/8/8/P2P4/8/8/1b6/K2B4 w - - 0 1", eg_opposite_bishops_two_pawns,
         eg_opposite_bishops_two_pawns, 200, 200, 200},
        {"two pawns: the defender's own pawn lowers the value", "1kb5/8/PP6/8/8/8/7p/2B1K3 w - - 0 1",
         eg_opposite_bishops_two_pawns, eg_opposite_bishops_two_pawns, 200, 20, 20},
        {"two pawns: king blockades one, bishop holds the other", "7b/8/3k4/3P1P2/8/8/8/K2B4 w - - 0 1",
         eg_opposite_bishops_two_pawns, eg_opposite_bishops_two_pawns, 200, 64, 64},
        // White's g-pawn corner asks for the rear pawn only; Black's names both pawns.
        {"two pawns: g-pawn corner with the other pawn on e7", "5k2/4P3/6P1/8/3b4/8/8/1B5K b - - 0 1",
         eg_opposite_bishops_two_pawns, eg_opposite_bishops_two_pawns, 200, 40, 200},
        // Rook and pawn against bishop
        {"krp vs kb: the c-pawn blockaded", "1k1b4/8/2P5/8/8/8/8/4K2R w - - 0 1", eg_krp_vs_kb, eg_krp_vs_kb, 300,
         100, 100},
        {"krp vs kb: the c-pawn's square free, its side to move", "1k5b/8/2P5/8/8/8/8/4K2R w - - 0 1", eg_krp_vs_kb,
         eg_krp_vs_kb, 300, 300, 300},
        {"krp vs kb: the c-pawn's square, the defender to move", "1k5b/8/2P5/8/8/8/8/4K2R b - - 0 1", eg_krp_vs_kb,
         eg_krp_vs_kb, 300, 100, 100},
        {"krp vs kb: the a-pawn with the dark bishop", "1k6/8/8/P1b5/8/8/8/4K2R w - - 0 1", eg_krp_vs_kb, eg_krp_vs_kb,
         300, 100, 100},
        {"krp vs kb: the a-pawn with a light bishop", "1k6/8/2b5/P7/8/8/8/4K2R w - - 0 1", eg_krp_vs_kb,
         eg_krp_vs_kb, 300, 300, 300},
    };
    return list;
}

TEST(DrawingScorers, WorkedPositionsAndColourMirrors) {
    init_engine_for_tests();
    for (const Case& c : cases()) {
        EXPECT_EQ(run(c.scorer, c.fen, c.score), c.expected) << c.what << ": " << c.fen;
        const std::string m = mirror_fen(c.fen);
        EXPECT_EQ(run(c.mirror_scorer, m, -c.score), -c.mirror_expected) << c.what << " (mirror): " << m;
    }
}

// Through the whole evaluation: set-up evaluates with the table's scorer in its slot, and a
// rule that replaces the score decides the record's eval (side to move's view, no fifty-move
// scaling at counter 0).
TEST(DrawingScorers, ReachedThroughTheEvaluation) {
    init_engine_for_tests();
    const char* fen = "1k6/8/8/P1b5/8/8/8/4K2R w - - 0 1"; // rook's pawn with the wrong bishop
    parse_fen(fen);
    ASSERT_EQ(position_ready, 1);
    EXPECT_EQ(current_record->eval, 100) << fen;
    const std::string m = mirror_fen(fen);
    parse_fen(m.c_str());
    ASSERT_EQ(position_ready, 1);
    EXPECT_EQ(current_record->eval, 100) << m;
}

} // namespace
