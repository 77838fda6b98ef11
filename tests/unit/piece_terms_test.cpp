// The piece terms: hand-worked positions for the single terms, the hand-over to king safety,
// the early exit on an illegal position, and the colour mirror over random game lines.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "evaluation/piece_terms.h"
#include "naive_board.h"
#include "position/position.h"
#include "position/tables.h"

namespace {

struct Result {
    bool legal;
    EvalTerms terms;
};

// The piece terms alone on the position, starting from a zero accumulator and the given entry.
Result piece_terms_of(const std::string& fen, const PawnEntry& entry = PawnEntry{}) {
    naive::load_fen(fen);
    start_attack_maps(current_record);
    Result res{};
    res.terms.pawn = &entry;
    res.legal = eval_piece_terms(res.terms);
    return res;
}

// Colours exchanged and the board turned top to bottom; no castling or en passant.
std::string mirror_fen(const std::string& fen) {
    const size_t space = fen.find(' ');
    std::vector<std::string> ranks;
    std::string cur;
    for (size_t i = 0; i < space; i++) {
        if (fen[i] == '/') {
            ranks.push_back(cur);
            cur.clear();
        } else {
            const char ch = fen[i];
            cur += std::isupper(ch) ? char(std::tolower(ch)) : std::islower(ch) ? char(std::toupper(ch)) : ch;
        }
    }
    ranks.push_back(cur);
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) out += ranks[i] + (i ? "/" : "");
    out += fen[space + 1] == 'w' ? " b - - 0 1" : " w - - 0 1";
    return out;
}

// The current position as FEN placement and side (no castling or en passant).
std::string current_fen() {
    std::string out;
    const char* letters = ".KPNBRQ.kpnbrq";
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int p = board[8 * rank + file];
            if (p == EMPTY) {
                empty++;
                continue;
            }
            if (empty) out += char('0' + empty);
            empty = 0;
            out += letters[p];
        }
        if (empty) out += char('0' + empty);
        if (rank) out += '/';
    }
    out += white_to_move ? " w - - 0 1" : " b - - 0 1";
    return out;
}

Bitboard flipped(Bitboard b) { return __builtin_bswap64(b); }

class PieceTerms : public ::testing::Test {
  protected:
    void SetUp() override { init_engine_for_tests(); }
};

TEST_F(PieceTerms, ColourMirror) {
    naive::Random rng(77);
    int compared = 0;
    for (const std::string& start : naive::test_positions()) {
        for (int line = 0; line < 6; line++) {
            naive::load_fen(start);
            for (int ply = 0; ply < 40; ply++) {
                std::vector<Move> moves = naive::legal_moves();
                if (moves.empty()) break;
                naive::make(moves[size_t(rng.below(int(moves.size())))]);
                const std::string fen = current_fen();
                PawnEntry entry{};
                entry.white_light = int8_t(rng.below(20));
                entry.black_light = int8_t(rng.below(20));
                entry.white_dark = int8_t(rng.below(20));
                entry.black_dark = int8_t(rng.below(20));
                PawnEntry mirror_entry = entry;
                // Turning the board top to bottom also exchanges the square colours.
                mirror_entry.white_light = entry.black_dark;
                mirror_entry.black_light = entry.white_dark;
                mirror_entry.white_dark = entry.black_light;
                mirror_entry.black_dark = entry.white_light;
                const Result a = piece_terms_of(fen, entry);
                const Result b = piece_terms_of(mirror_fen(fen), mirror_entry);
                naive::load_fen(fen); // back on the line, for the next move
                compared++;
                ASSERT_EQ(a.legal, b.legal) << fen;
                EXPECT_EQ(score_mg(a.terms.acc), -score_mg(b.terms.acc)) << fen;
                EXPECT_EQ(score_eg(a.terms.acc), -score_eg(b.terms.acc)) << fen;
                if (!a.legal) continue; // the hand-over is incomplete
                const EvalTerms& t = a.terms;
                const EvalTerms& m = b.terms;
                EXPECT_EQ(t.white_pawn_attacks, flipped(m.black_pawn_attacks)) << fen;
                EXPECT_EQ(t.black_pawn_attacks, flipped(m.white_pawn_attacks)) << fen;
                EXPECT_EQ(t.white_minor_rook_attacks, flipped(m.black_minor_rook_attacks)) << fen;
                EXPECT_EQ(t.black_minor_rook_attacks, flipped(m.white_minor_rook_attacks)) << fen;
                EXPECT_EQ(t.white_queen_attacks, flipped(m.black_queen_attacks)) << fen;
                EXPECT_EQ(t.black_queen_attacks, flipped(m.white_queen_attacks)) << fen;
                EXPECT_EQ(t.white_attack_count, m.black_attack_count) << fen;
                EXPECT_EQ(t.black_attack_count, m.white_attack_count) << fen;
                EXPECT_EQ(t.white_attack_weight, m.black_attack_weight) << fen;
                EXPECT_EQ(t.black_attack_weight, m.white_attack_weight) << fen;
                EXPECT_EQ(t.white_threats, m.black_threats) << fen;
                EXPECT_EQ(t.black_threats, m.white_threats) << fen;
                EXPECT_EQ(t.white_queen_in_zone, m.black_queen_in_zone) << fen;
                EXPECT_EQ(t.black_queen_in_zone, m.white_queen_in_zone) << fen;
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

// Whole accumulators of small positions, worked by hand term by term (neutral pawn entry).
TEST_F(PieceTerms, WorkedPositions) {
    struct Case {
        const char* fen;
        int mg, eg;
        const char* why;
    } cases[] = {
        // Bishop on a7: mobility b8 (10, 10), the undefended pawn (6, 8), target b6 (0, 4); the
        // trap (-80, -80) skips the pawn-locked mobility.
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -64, -58, "bishop trapped by b6"},
        // With c7 the pawn on b6 is defended (no pawn terms) and the second trap square counts.
        {"4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", -150, -150, "bishop trapped by b6 and c7"},
        // An own pawn on b6 traps it just the same: mobility (10, 10) and the trap.
        {"4k3/B7/1P6/8/8/8/8/4K3 w - - 0 1", -70, -70, "bishop trapped by its own pawn"},
        // Bishop c1 behind b4 and c3 with d2 closing the diagonal: (-160, -160), after near
        // its king (4, 2) and 2 squares (20, 20). Mirrored, the Black bishop on c8 is shut in by
        // b5, c6 and d7 alike.
        {"4k3/8/8/8/1P6/2P5/3P4/2B1K3 w - - 0 1", -136, -138, "bishop shut in by a chain"},
        // Knight d5: mobility 4 x (12, 16), outpost (4, 6) + (4, 6) defended by c4, undefended
        // knight hit on rank 5 (14, 14), centre file (6, 6). Black knight f6: near its king
        // (8, 4), mobility 4 x (12, 16) (d5 counts: a White piece stands there).
        {"7k/8/5n2/3N4/2P5/8/8/K7 w - - 0 1", 20, 28, "defended knight outpost"},
        // Without c4: the outpost's first part only.
        {"7k/8/5n2/3N4/8/8/8/K7 w - - 0 1", -4, 2, "undefended knight outpost"},
        // Rook a1: near its king (6, 2), 11 squares (44, 66), open file (46, 32).
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 96, 100, "rook on an open file"},
        // Behind its own pawn: near its king (6, 2), 4 squares (16, 24), no file term.
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", 22, 26, "rook behind its own pawn"},
        // The file's only pawn a6 can be defended from b7: (6, 12); a6 itself is not a mobility
        // square (8 of 9 count) nor a target.
        {"4k3/1p6/p7/8/8/8/8/R3K3 w - - 0 1", 44, 62, "half-open file, defended pawn"},
        // a6 alone: all 9 squares (36, 54), undefended pawn (4, 6), half-open file (16, 22).
        {"4k3/8/p7/8/8/8/8/R3K3 w - - 0 1", 62, 84, "half-open file, lone pawn"},
        // Rook b7: 13 squares (b6 is attacked by a7) (52, 78), pawn a7 (4, 6), open file
        // (46, 32), seventh rank with the king behind it (20, 60).
        {"4k3/pR6/8/8/8/8/8/4K3 w - - 0 1", 122, 176, "rook on the seventh"},
        // Queen d4: near its king (10, 4), 26 squares counted exactly (104, 104).
        {"4k3/8/8/8/3Q4/8/8/K7 w - - 0 1", 114, 108, "queen mobility above 15"},
        // Bishop e4 between its rook and the Black king: the rook's row scores (6, 10) for the
        // discovered-check candidate. Bishop: near its king (4, 2), 7 squares ahead (70, 70).
        // Rook: (6, 10), near its king (6, 2), 10 squares (40, 60), open file (46, 32) with
        // the Black king on it (30, 0).
        {"4k3/8/8/8/4B3/8/8/K3R3 w - - 0 1", 202, 176, "discovered-check candidate"},
        // Black rook d7 pinned by the bishop on a4: (30, 50), plus mobility 3 x (10, 10) and
        // the rook hit (14, 20). Black rook: near its king (6, 2), 13 squares (d1 is covered
        // by the bishop) (52, 78), open file (46, 32).
        {"4k3/3r4/8/8/B7/8/8/K7 w - - 0 1", -30, -12, "pinned rook"},
    };
    for (const Case& c : cases) {
        const Result r = piece_terms_of(c.fen);
        ASSERT_TRUE(r.legal) << c.why;
        EXPECT_EQ(score_mg(r.terms.acc), c.mg) << c.why;
        EXPECT_EQ(score_eg(r.terms.acc), c.eg) << c.why;
        // The same position with colours exchanged gives the negated accumulator.
        const Result m = piece_terms_of(mirror_fen(c.fen));
        EXPECT_EQ(score_mg(m.terms.acc), -c.mg) << c.why << " (mirrored)";
        EXPECT_EQ(score_eg(m.terms.acc), -c.eg) << c.why << " (mirrored)";
    }
}

// What king safety receives: attack units, queen flag, threats, unions.
TEST_F(PieceTerms, HandOver) {
    {
        // The rook reaches d7, e7 and f7 in the Black king zone: one unit of weight 25.
        const EvalTerms t = piece_terms_of("4k3/pR6/8/8/8/8/8/4K3 w - - 0 1").terms;
        EXPECT_EQ(t.white_attack_count, 1);
        EXPECT_EQ(t.white_attack_weight, 25);
        EXPECT_EQ(t.black_attack_count, 0);
        EXPECT_EQ(t.white_minor_rook_attacks, rook_attacks_from(SQ_B7, bitboards[ALL_PIECES]));
        EXPECT_EQ(t.black_pawn_attacks, square_bit[SQ_B6]);
    }
    {
        // Queen in the zone: weight 40 and the flag; a White pawn on the zone starts the count at 1.
        const EvalTerms t = piece_terms_of("4k3/8/8/8/3Q4/8/8/K7 w - - 0 1").terms;
        EXPECT_TRUE(t.white_queen_in_zone);
        EXPECT_FALSE(t.black_queen_in_zone);
        EXPECT_EQ(t.white_attack_count, 1);
        EXPECT_EQ(t.white_attack_weight, 40);
        EXPECT_EQ(t.white_queen_attacks, queen_attacks_from(SQ_D4, bitboards[ALL_PIECES]));
        EXPECT_EQ(t.white_minor_rook_attacks, 0u);
        const EvalTerms p = piece_terms_of("4k3/3P4/8/8/8/8/8/K7 b - - 0 1").terms;
        EXPECT_EQ(p.white_attack_count, 1);
        EXPECT_EQ(p.white_attack_weight, 0);
    }
    {
        // A knight forking rook and queen: one bonus, two threats.
        const Result fork = piece_terms_of("7k/8/8/1r3q2/3N4/8/8/K7 w - - 0 1");
        const Result one = piece_terms_of("7k/8/8/1r6/3N4/8/8/K7 w - - 0 1");
        EXPECT_EQ(fork.terms.white_threats, 2);
        EXPECT_EQ(one.terms.white_threats, 1);
        EXPECT_EQ(fork.terms.black_threats, 0);
        // A pawn attack on a piece is a threat for the pawn's side.
        EXPECT_EQ(piece_terms_of("7k/8/8/8/3N4/2p5/8/K7 w - - 0 1").terms.black_threats, 0);
        EXPECT_EQ(piece_terms_of("7k/8/8/2p5/3N4/8/8/K7 w - - 0 1").terms.black_threats, 1);
    }
}

// White to move with the Black king attacked: the evaluation stops before the Black queens.
TEST_F(PieceTerms, IllegalPositionStopsBeforeTheBlackQueens) {
    const std::string fen = "4k3/8/8/8/8/8/q7/4R1K1";
    const Result white = piece_terms_of(fen + " w - - 0 1");
    EXPECT_FALSE(white.legal);
    EXPECT_EQ(current_record->black_attacks & square_bit[SQ_A3], 0u);
    EXPECT_EQ(white.terms.black_queen_attacks, 0u);
    const Result black = piece_terms_of(fen + " b - - 0 1");
    EXPECT_TRUE(black.legal);
    EXPECT_NE(current_record->black_attacks & square_bit[SQ_A3], 0u);
    // Black to move with the White king attacked after all pieces: illegal too.
    EXPECT_FALSE(piece_terms_of("4k3/8/8/8/8/8/8/r5K1 b - - 0 1").legal);
    EXPECT_TRUE(piece_terms_of("4k3/8/8/8/8/8/8/r5K1 w - - 0 1").legal);
}

} // namespace
