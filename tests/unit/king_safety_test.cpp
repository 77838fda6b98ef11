// King safety, threats and passed pawns, run on set-up positions with the piece terms' hand-over
// rebuilt here from the board (attack unions, attack units against each king zone) and a pawn
// entry filled by hand, so that each case shows exactly the terms it is about. Every case is
// also run on its colour mirror, where the terms negate and the threat levels swap.
#include <gtest/gtest.h>

#include <string>

#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "evaluation/king_safety.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/tables.h"
#include "tests/support/position_setup.h"

namespace {

// What the piece terms leave for king safety, built square by square from the board: pawn
// attacks, bishops seen through their own queens, knights, rooks seen through their own rooks
// and queens, queens with the real occupancy; one attack unit per pawn set or piece reaching
// the enemy king zone (bishop and knight 15, rook 25, queen 40). Threat counters stay 0.
EvalTerms hand_over(const PawnEntry* pawn) {
    EvalTerms t;
    t.pawn = pawn;
    const Bitboard all = bitboards[ALL_PIECES];
    for (int white = 1; white >= 0; white--) {
        const int o = white ? 0 : 7;
        const Bitboard zone = king_area[white ? black_king_square : white_king_square];
        Bitboard pawn_att = 0, minor_rook = 0, queen = 0;
        int count = 0, weight = 0;
        bool queen_in_zone = false;
        for (int s = 0; s < 64; s++) {
            const int p = board[s] - o;
            if (board[s] == EMPTY || (board[s] < BLACK_PIECES) != bool(white))
                continue;
            Bitboard att = 0;
            if (p == WHITE_PAWN) {
                pawn_att |= white ? pawn_attacks_white[s] : pawn_attacks_black[s];
                continue;
            }
            if (p == WHITE_BISHOP)
                att = bishop_attacks_from(s, all & ~bitboards[WHITE_QUEEN + o]);
            else if (p == WHITE_KNIGHT)
                att = knight_attacks[s];
            else if (p == WHITE_ROOK)
                att = rook_attacks_from(s, all & ~bitboards[WHITE_ROOK + o] & ~bitboards[WHITE_QUEEN + o]);
            if (p == WHITE_QUEEN) {
                att = queen_attacks_from(s, all);
                queen |= att;
                if (att & zone) {
                    count++;
                    weight += 40;
                    queen_in_zone = true;
                }
            } else if (att) {
                minor_rook |= att;
                if (att & zone) {
                    count++;
                    weight += p == WHITE_ROOK ? 25 : 15;
                }
            }
        }
        if (pawn_att & zone)
            count++;
        if (white) {
            t.white_pawn_attacks = pawn_att, t.white_minor_rook_attacks = minor_rook;
            t.white_queen_attacks = queen, t.white_attack_count = count;
            t.white_attack_weight = weight, t.white_queen_in_zone = queen_in_zone;
        } else {
            t.black_pawn_attacks = pawn_att, t.black_minor_rook_attacks = minor_rook;
            t.black_queen_attacks = queen, t.black_attack_count = count;
            t.black_attack_weight = weight, t.black_queen_in_zone = queen_in_zone;
        }
    }
    return t;
}

// The pawn-entry fields king safety reads, White's first.
struct PawnFields {
    int white_shelter = 0, black_shelter = 0;
    int white_passed_files = 0, black_passed_files = 0;
};

PawnFields mirrored(const PawnFields& p) {
    PawnFields m;
    m.white_shelter = p.black_shelter;
    m.black_shelter = p.white_shelter;
    m.white_passed_files = p.black_passed_files;
    m.black_passed_files = p.white_passed_files;
    return m;
}

struct Outcome {
    int mg = 0, eg = 0; // the accumulator's change, White-relative
    int mate = 0;
    int threat_white = 0, threat_black = 0;
    int white_threats = 0, black_threats = 0;
};

// Replacements for the hand-over's attack units and threat counters, White's first; by default
// a case runs with no attack units at all, so that only the terms it is about show.
struct Units {
    int white_count = 0, white_weight = 0, black_count = 0, black_weight = 0;
    int white_threats = 0, black_threats = 0;
    bool keep = false; // keep the units rebuilt from the board instead
};

Units mirrored(const Units& u) {
    Units m = u;
    m.white_count = u.black_count, m.white_weight = u.black_weight;
    m.black_count = u.white_count, m.black_weight = u.white_weight;
    m.white_threats = u.black_threats, m.black_threats = u.white_threats;
    return m;
}

const Units FROM_BOARD = [] {
    Units u;
    u.keep = true;
    return u;
}();

// Sets the position up, rebuilds the hand-over and runs king safety on an accumulator of 0.
// flags >= 0 replaces the record's material flags.
Outcome run(const std::string& fen, const PawnFields& pf, int flags, const Units& units) {
    EXPECT_TRUE(set_position(fen.c_str())) << fen;
    PlyRecord* r = current_record;
    if (flags >= 0)
        r->material_flags = uint8_t(flags);
    r->king_threat_white = r->king_threat_black = 0;
    PawnEntry entry{};
    entry.key = r->pawn_key;
    entry.white_shelter = pf.white_shelter;
    entry.black_shelter = pf.black_shelter;
    entry.white_passed_files = uint8_t(pf.white_passed_files);
    entry.black_passed_files = uint8_t(pf.black_passed_files);
    EvalTerms t = hand_over(&entry);
    if (!units.keep) {
        t.white_attack_count = units.white_count, t.white_attack_weight = units.white_weight;
        t.black_attack_count = units.black_count, t.black_attack_weight = units.black_weight;
        t.white_queen_in_zone = t.black_queen_in_zone = false;
    }
    t.white_threats = units.white_threats, t.black_threats = units.black_threats;
    Outcome out;
    out.mate = eval_king_safety(t);
    out.mg = score_mg(t.acc);
    out.eg = score_eg(t.acc);
    out.threat_white = r->king_threat_white;
    out.threat_black = r->king_threat_black;
    out.white_threats = t.white_threats;
    out.black_threats = t.black_threats;
    return out;
}

// The same case on the colour mirror: everything negated, the sides' values exchanged.
void expect_mirror(const std::string& fen, const PawnFields& pf, int flags, const Units& units,
                   const Outcome& o) {
    const Outcome m = run(mirror_fen(fen), mirrored(pf), flags, mirrored(units));
    EXPECT_EQ(m.mg, -o.mg) << "mirror of " << fen;
    EXPECT_EQ(m.eg, -o.eg) << "mirror of " << fen;
    EXPECT_EQ(m.mate, -o.mate) << "mirror of " << fen;
    EXPECT_EQ(m.threat_white, o.threat_black) << "mirror of " << fen;
    EXPECT_EQ(m.threat_black, o.threat_white) << "mirror of " << fen;
    EXPECT_EQ(m.white_threats, o.black_threats) << "mirror of " << fen;
    EXPECT_EQ(m.black_threats, o.white_threats) << "mirror of " << fen;
}

class KingSafety : public ::testing::Test {
  protected:
    void SetUp() override { init_engine_for_tests(); }
};

// ---------------------------------------------------------------------------------------------
// Queen contact checks

// Queen e5 and knight f5 both reach g7 next to the king on g8, which nothing but the king
// defends; f8 and h8 are covered by the queen from g7, f7 and h7 hold Black pawns: Qg7 mates.
constexpr const char* CONTACT_MATE = "6k1/5p1p/8/4QN2/8/8/8/6K1 w - - 0 1";

TEST_F(KingSafety, ContactMateWithTheAttackerToMove) {
    for (const bool mirror : {false, true}) {
        ASSERT_TRUE(set_position(mirror ? mirror_fen(CONTACT_MATE).c_str() : CONTACT_MATE));
        current_record->ply = 7;
        PawnEntry entry{};
        EvalTerms t = hand_over(&entry);
        const int mate = eval_king_safety(t);
        EXPECT_EQ(mate, mirror ? -(MATE_SCORE - 8) : MATE_SCORE - 8);
        EXPECT_EQ(mirror ? current_record->king_threat_white : current_record->king_threat_black, 1);
    }
}

struct ContactCase {
    const char* fen;
    int mg, eg;
    int threat_black; // level of the Black king
    const char* why;
};

// White's attack units come from the board; in every case White's danger is 2 * (weight *
// KING_ATTACK_SCALE[count] / 8) in the middle game and Black has no danger to add.
const ContactCase contact_cases[] = {
    {"6k1/5p1p/8/4QN2/8/8/8/6K1 b - - 0 1", 10 + 16 + 54, 14 + 24, 2,
     "the mate with the defender to move: (10, 14) + (16, 24), danger 55 * 4 / 8"},
    {"6k1/5p1p/8/4QN2/8/8/8/r5K1 w - - 0 1", 10 + 16 + 54, 14 + 24, 2,
     "the attacker to move but in check: no mate, level 2"},
    {"4r1k1/5p1p/8/4QN2/8/8/8/4K3 w - - 0 1", 10 + 54, 14, 1,
     "the queen is pinned to its own king: level 1 only"},
    {"6k1/5p1p/8/5N2/3Q4/8/8/b5K1 w - - 0 1", 10 + 54, 14, 1,
     "a Black bishop sees g7 once the queen leaves d4"},
    {"6k1/6pp/8/8/8/5Q2/8/5RK1 b - - 0 1", 10 + 16 + 64, 14 + 24, 2,
     "back rank: f8 held by queen and rook, h8 covered along the rank once the king steps away"},
    {"6k1/6p1/8/8/8/5Q2/8/5RK1 w - - 0 1", 10 + 64, 14, 1,
     "h7 is free and neither f7 nor f8 covers it: no qualifying square"},
    {"6k1/5p1p/7Q/4QN2/8/8/8/6K1 b - - 0 1", 10 + 2 * 16 + 2 * 106, 14 + 2 * 24, 2,
     "two queens reach g7: each adds (16, 24); danger 95 * 9 / 8"},
    {"6k1/5p1p/8/4Q3/8/8/8/6K1 b - - 0 1", 10, 0, 0,
     "a lone queen is one attack unit: no contact test (danger 40 / 8)"},
    {"4n1k1/5p1p/8/4QN2/8/8/8/6K1 b - - 0 1", 54, 0, 0,
     "g7 defended by a Black knight: no square qualifies"},
};

TEST_F(KingSafety, ContactTestLevels) {
    for (const ContactCase& c : contact_cases) {
        SCOPED_TRACE(c.why);
        const Outcome o = run(c.fen, {}, -1, FROM_BOARD);
        EXPECT_EQ(o.mate, 0) << c.fen;
        EXPECT_EQ(o.mg, c.mg) << c.fen;
        EXPECT_EQ(o.eg, c.eg) << c.fen;
        EXPECT_EQ(o.threat_white, 0) << c.fen;
        EXPECT_EQ(o.threat_black, c.threat_black) << c.fen;
        EXPECT_EQ(o.white_threats, c.threat_black != 0 ? 1 : 0) << c.fen;
        expect_mirror(c.fen, {}, -1, FROM_BOARD, o);
    }
}

// The contact test's threat counts toward the bonus for two threats.
TEST_F(KingSafety, ThreatBonus) {
    struct Case {
        const char* fen;
        int white_threats, black_threats;
        int mg, eg;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 2, 0, 30, 50},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1, 1, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 3, 5, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 2, -30, -50},
        // One threat from the piece terms and one from the contact test.
        {"6k1/5p1p/8/4QN2/8/8/8/6K1 b - - 0 1", 1, 0, 80 + 30, 38 + 50},
    };
    for (const auto& c : cases) {
        Units u = FROM_BOARD;
        u.white_threats = c.white_threats, u.black_threats = c.black_threats;
        const Outcome o = run(c.fen, {}, -1, u);
        EXPECT_EQ(o.mg, c.mg) << c.fen << " " << c.white_threats << "/" << c.black_threats;
        EXPECT_EQ(o.eg, c.eg) << c.fen << " " << c.white_threats << "/" << c.black_threats;
        expect_mirror(c.fen, {}, -1, u, o);
    }
}

// ---------------------------------------------------------------------------------------------
// Danger from the attack units and the shelter

TEST_F(KingSafety, DangerTable) {
    struct Case {
        const char* fen;
        int count, weight, shelter; // White's units against the Black king, Black's shelter
        int mg;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", 1, 40, 10, 2 * (40 / 8 + 10), "count 1: the weight over 8"},
        {"4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", 5, 100, 7, 2 * (100 * 25 / 8 + 7), "truncating division"},
        {"4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", 15, 200, 0, 2 * (200 * 50 / 8), "the table tops out at 50"},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0, 0, 40, 80, "with a queen the shelter counts in full"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 3, 25, 20, 2 * ((25 * 9 / 8 + 20) * 1 >> 3),
         "no queen, one rook: an eighth"},
        {"4k3/8/8/8/8/8/8/RNB1K3 w - - 0 1", 4, 55, 9, 2 * ((55 * 16 / 8 + 9) * 3 >> 3),
         "no queen, three pieces: three eighths, rounded down"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 40, 0, "no pieces: no danger whatever the shelter"},
        {"4k3/8/8/8/8/8/PPPPPPP1/RNBNKBNR w - - 0 1", 8, 10, 0, 2 * ((10 * 50 / 8) * 7 >> 3),
         "knights, bishops and rooks all count, pawns not"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Units u;
        u.white_count = c.count, u.white_weight = c.weight;
        PawnFields pf;
        pf.black_shelter = c.shelter;
        const Outcome o = run(c.fen, pf, -1, u);
        EXPECT_EQ(o.mg, c.mg) << c.fen;
        EXPECT_EQ(o.eg, 0) << c.fen;
        expect_mirror(c.fen, pf, -1, u, o);
    }
}

// ---------------------------------------------------------------------------------------------
// Pawn proximity, boxed rooks, edge kings

struct TermCase {
    const char* fen;
    int mg, eg;
    const char* why;
};

void run_term_cases(const TermCase* cases, size_t n, bool mirror = true) {
    for (size_t i = 0; i < n; i++) {
        const TermCase& c = cases[i];
        SCOPED_TRACE(c.why);
        const Outcome o = run(c.fen, {}, -1, {});
        EXPECT_EQ(o.mg, c.mg) << c.fen;
        EXPECT_EQ(o.eg, c.eg) << c.fen;
        if (mirror)
            expect_mirror(c.fen, {}, -1, {}, o);
    }
}

TEST_F(KingSafety, PawnProximity) {
    const TermCase cases[] = {
        {"4k3/8/8/8/8/8/6p1/6K1 w - - 0 1", 0, 20, "an undefended Black pawn next to the White king"},
        {"4k3/8/8/8/8/8/5ppp/6K1 w - - 0 1", 0, 20, "three of them still count once per test"},
        {"4k3/8/8/8/8/5p2/6p1/6K1 w - - 0 1", 0, 0, "defended by a pawn: neither test"},
        {"4k1r1/8/8/8/8/8/6p1/6K1 w - - 0 1", 0, 10, "defended by a rook only: the first test"},
        {"4k3/8/8/8/8/8/6P1/6K1 w - - 0 1", 0, 0, "an own pawn next to the king counts nothing"},
    };
    run_term_cases(cases, std::size(cases));
}

TEST_F(KingSafety, BoxedRooks) {
    const TermCase cases[] = {
        {"4k3/8/8/8/8/8/7P/6KR w - - 0 1", -100, 0, "g1 and h1 with the pawn on h2"},
        {"4k3/8/8/8/8/7P/8/6KR w - - 0 1", -80, 0, "the pawn on h3"},
        {"4k3/8/8/8/8/8/8/6KR w - - 0 1", 0, 0, "no pawn on the rook's file"},
        {"4k3/8/8/8/P7/8/8/RK6 w - - 0 1", -60, 0, "b1 and a1 with the pawn on a4"},
        {"4k3/8/8/8/8/7P/7R/5K2 w - - 0 1", -80, 0, "f1 boxes in h2 too"},
        {"4k3/8/8/8/8/8/7P/5K1R w - - 0 1", -100, 0, "f1 and h1"},
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", 0, 0, "an uncastled king on e1 boxes nothing"},
        {"4k3/8/8/8/8/8/8/6RK w - - 0 1", 0, 0, "the king in the corner, the rook outside"},
    };
    run_term_cases(cases, std::size(cases));
}

// Of two rooks boxed in by the king, White's term looks at the lower square and Black's at the
// higher one, so these two positions are not mirror images of each other's terms.
TEST_F(KingSafety, TwoBoxedRooksPickBySquare) {
    EXPECT_EQ(run("4k3/8/8/8/8/8/1P6/RRK5 w - - 0 1", {}, -1, {}).mg, 0);       // a1: no pawn
    EXPECT_EQ(run("rrk5/1p6/8/8/8/8/8/4K3 b - - 0 1", {}, -1, {}).mg, 100);     // b8: pawn b7
    EXPECT_EQ(run("4k3/8/8/8/8/8/P7/RRK5 w - - 0 1", {}, -1, {}).mg, -100);     // a1: pawn a2
    EXPECT_EQ(run("rrk5/p7/8/8/8/8/8/4K3 b - - 0 1", {}, -1, {}).mg, 0);        // b8: no pawn
}

TEST_F(KingSafety, EdgeKings) {
    const TermCase cases[] = {
        {"7k/8/8/8/8/8/8/K5R1 w - - 0 1", 10, 40, "rook on the open g-file next to the king on h8"},
        {"7k/8/8/8/8/8/6P1/K5R1 w - - 0 1", 0, 10, "a pawn on the g-file"},
        {"7k/8/6p1/8/8/8/8/K5Q1 w - - 0 1", 0, 10, "a queen, a Black pawn on the file"},
        {"k7/8/8/8/8/8/8/1R5K w - - 0 1", 10, 40, "the a-file king and the b-file"},
        {"6k1/8/8/8/8/8/8/K4R2 w - - 0 1", 0, 0, "a king on the g-file is no edge king"},
        {"7k/8/8/8/8/8/8/K5N1 w - - 0 1", 0, 0, "a knight on the next file counts nothing"},
        {"7k/7p/8/8/8/8/8/K6R w - - 0 1", 0, 0, "a rook on the king's own file counts nothing"},
        {"7k/6r1/8/8/8/8/8/K5R1 w - - 0 1", 10, 40, "a rook of the king's side changes nothing"},
        {"7k/8/8/8/8/8/8/Kq4R1 w - - 0 1", 10 - 10, 40 - 40, "both kings on edges: the terms cancel"},
    };
    run_term_cases(cases, std::size(cases));
}

// ---------------------------------------------------------------------------------------------
// Passed pawns

TEST_F(KingSafety, PassedPawnTable) {
    struct Case {
        const char* fen;
        int files; // White's passed files
        int flags;
        int mg, eg;
        const char* why;
    } cases[] = {
        {"8/8/k7/8/8/4P3/8/7K w - - 0 1", 1 << 4, 0, 0, 0, "rank 3 adds nothing"},
        {"8/4P3/k7/8/8/8/8/7K w - - 0 1", 1 << 4, 0, 10 + 10 + 50 + 40, 20 + 20 + 100 + 80,
         "rank 7, empty and safe path: rows 2, 0, 1, 3"},
        {"8/4P3/k7/8/8/8/8/7K w - - 0 1", 1 << 4, MAT_QUEENS_ONLY, 110 + 80, 220 + 80,
         "the same in a queen ending"},
        {"8/4P3/k7/8/8/8/8/7K w - - 0 1", 0, 0, 0, 0, "not on a passed file: nothing"},
        {"4r3/4P3/k7/8/8/8/8/7K w - - 0 1", 1 << 4, 0, 10 + 40, 20 + 80,
         "a Black rook in front: no own piece on the path, the path is safe"},
        {"4R3/4P3/k7/8/8/8/8/7K w - - 0 1", 1 << 4, 0, 50 + 40, 100 + 80,
         "an own rook in front"},
        {"4R3/4P3/k7/8/8/8/8/7K w - - 0 1", 1 << 4, MAT_ROOKS_ONLY, 50 + 40 - 200, 100 + 80 - 200,
         "an own rook in front of a seventh-rank pawn in a rook ending"},
        {"4R3/8/k3P3/8/8/8/8/7K w - - 0 1", 1 << 4, MAT_ROOKS_ONLY, 6 + 30 + 20 - 50, 10 + 60 + 40 - 50,
         "the same on the sixth rank"},
        {"8/K7/P7/8/8/8/8/1r5k w - - 0 1", 1 << 0, MAT_ROOKS_ONLY, 30 + 20 - 10, 60 + 40 - 32 - 40,
         "own king on the path, cut off on the b-file (and the edge-king term)"},
        {"8/K7/P7/8/8/8/8/1r5k w - - 0 1", 1 << 0, 0, 30 + 20 - 10, 60 + 40 - 40,
         "the king rule only in rook endings"},
        {"4Q3/4P3/k7/8/8/8/8/7K w - - 0 1", 1 << 4, MAT_QUEENS_ONLY, 50 + 40 - 20 + 80, 100 + 80 - 20 + 80,
         "an own queen in front in a queen ending"},
        {"8/8/k3P3/8/4P3/8/8/7K w - - 0 1", 1 << 4, 0, 6 + 6 + 30 + 20, 10 + 10 + 60 + 40,
         "doubled: only the front pawn"},
        {"8/3r4/k3P3/8/8/8/8/7K w - - 0 1", 1 << 4, 0, 6 + 6 + 30, 10 + 10 + 60,
         "e7 attacked by a Black rook and not defended"},
        {"5K2/3r4/k3P3/8/8/8/8/8 w - - 0 1", 1 << 4, 0, 6 + 6 + 30 + 20, 10 + 10 + 60 + 40,
         "e7 attacked by both sides is safe"},
        {"8/P6P/8/3k4/8/8/8/7K w - - 0 1", 1 << 0 | 1 << 7, 0, 2 * 110, 2 * 220,
         "two passed files"},
        {"8/8/k7/4P3/8/8/8/7K w - - 0 1", 1 << 4, 0, 4 + 10 + 10, 6 + 20 + 20,
         "rank 5: row 0 is still 0"},
        {"8/8/k7/8/4P3/8/8/7K w - - 0 1", 1 << 4, MAT_QUEENS_ONLY, 2 + 10, 4 + 10,
         "rank 4: rows 2 and 4 only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PawnFields pf;
        pf.white_passed_files = c.files;
        const Outcome o = run(c.fen, pf, c.flags, {});
        EXPECT_EQ(o.mg, c.mg) << c.fen;
        EXPECT_EQ(o.eg, c.eg) << c.fen;
        expect_mirror(c.fen, pf, c.flags, {}, o);
    }
}

// ---------------------------------------------------------------------------------------------
// Through the whole evaluation

// What the piece terms hand over agrees with the reading of the board these tests rely on.
TEST_F(KingSafety, HandOverMatchesThePieceTerms) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
        "r3k2r/ppp2ppp/2nqbn2/3pp3/3PP3/2NQBN2/PPP2PPP/R3K2R b KQkq - 4 9",
        "6k1/5p1p/8/4QN2/8/8/8/6K1 b - - 0 1",
        "6k1/6pp/8/8/8/5Q2/8/5RK1 b - - 0 1",
        "2r3k1/1q3pp1/p3p2p/1p1bP3/3B4/P1Q2N2/1P3PPP/2R3K1 w - - 0 1",
        "r4rk1/1b3ppp/pq2p3/1pn1P3/3N1Q2/2N5/PPP3PP/1K1R1B1R w - - 0 1",
    };
    for (const char* fen : fens) {
        ASSERT_TRUE(set_position(fen)) << fen;
        PlyRecord* r = current_record;
        PawnEntry* entry = &pawn_hash[r->pawn_key & (PAWN_HASH_SIZE - 1)];
        start_attack_maps(r);
        EvalTerms t;
        t.pawn = entry;
        ASSERT_TRUE(eval_piece_terms(t)) << fen;
        const EvalTerms h = hand_over(entry);
        EXPECT_EQ(t.white_pawn_attacks, h.white_pawn_attacks) << fen;
        EXPECT_EQ(t.black_pawn_attacks, h.black_pawn_attacks) << fen;
        EXPECT_EQ(t.white_minor_rook_attacks, h.white_minor_rook_attacks) << fen;
        EXPECT_EQ(t.black_minor_rook_attacks, h.black_minor_rook_attacks) << fen;
        EXPECT_EQ(t.white_queen_attacks, h.white_queen_attacks) << fen;
        EXPECT_EQ(t.black_queen_attacks, h.black_queen_attacks) << fen;
        EXPECT_EQ(t.white_attack_count, h.white_attack_count) << fen;
        EXPECT_EQ(t.black_attack_count, h.black_attack_count) << fen;
        EXPECT_EQ(t.white_attack_weight, h.white_attack_weight) << fen;
        EXPECT_EQ(t.black_attack_weight, h.black_attack_weight) << fen;
        EXPECT_EQ(t.white_queen_in_zone, h.white_queen_in_zone) << fen;
        EXPECT_EQ(t.black_queen_in_zone, h.black_queen_in_zone) << fen;
    }
}

bool cached(const PlyRecord* r) {
    return ((eval_cache[r->key & (EVAL_CACHE_SIZE - 1)] ^ r->key) & EVAL_CACHE_KEY_MASK) == 0;
}

// A mate in one found by the contact test is the final score, from the mating side's view,
// at the record's ply, and it never enters the cache; with the defender to move the level is
// cached with the score.
TEST_F(KingSafety, ContactMateThroughTheEvaluation) {
    for (const bool mirror : {false, true}) {
        const auto fen = [&](const char* f) { return mirror ? mirror_fen(f) : std::string(f); };
        clear_eval_cache();
        ASSERT_TRUE(set_position(fen(CONTACT_MATE).c_str()));
        const PlyRecord* r = current_record;
        EXPECT_EQ(r->eval, MATE_SCORE - 1) << mirror;
        EXPECT_EQ(r->eval_exact, 1) << mirror;
        EXPECT_FALSE(cached(r)) << mirror;

        // The same position reached by the defender's king move, one ply deeper.
        ASSERT_TRUE(set_position(fen("7k/5p1p/8/4QN2/8/8/8/6K1 b - - 0 1").c_str()));
        const Move m = mirror ? make_move_word(SQ_H1, SQ_G1) : make_move_word(SQ_H8, SQ_G8);
        if (mirror)
            make_move_white(m);
        else
            make_move_black(m);
        evaluate(-30000, 30000, 600, m);
        r = current_record;
        EXPECT_EQ(r->ply, 1);
        EXPECT_EQ(r->eval, MATE_SCORE - 2) << mirror;
        EXPECT_EQ(r->eval_exact, 1) << mirror;
        EXPECT_FALSE(cached(r)) << mirror;

        ASSERT_TRUE(set_position(fen("6k1/5p1p/8/4QN2/8/8/8/6K1 b - - 0 1").c_str()));
        r = current_record;
        EXPECT_EQ(r->eval_exact, 0);
        EXPECT_EQ(mirror ? r->king_threat_white : r->king_threat_black, 2) << mirror;
        EXPECT_EQ(mirror ? r->king_threat_black : r->king_threat_white, 0) << mirror;
        ASSERT_TRUE(cached(r));
        const EvalCacheEntry word = eval_cache[r->key & (EVAL_CACHE_SIZE - 1)];
        EXPECT_EQ((word >> (mirror ? 16 : 18)) & 3, 2u) << mirror;
    }
}

} // namespace
