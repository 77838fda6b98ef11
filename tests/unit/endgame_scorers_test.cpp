// Endgame scorers: worked positions for each scorer, called directly after the evaluation of
// the position has left its attack data, and checked on the colour-mirrored position; the king
// and pawn bitbase on classic endings; the table's slots.
#include <gtest/gtest.h>

#include <string>

#include "evaluation/drawing_scorers.h"
#include "evaluation/endgame_scorers.h"
#include "evaluation/evaluation.h"
#include "position/position.h"
#include "position/tables.h"
#include "tests/support/position_setup.h"

namespace {

class EndgameScorers : public ::testing::Test {
protected:
    void SetUp() override { init_engine_for_tests(); }
};

const PawnEntry* current_pawn_entry() { return &pawn_hash[current_record->pawn_key & (PAWN_HASH_SIZE - 1)]; }

// Sets the position up (its evaluation leaves the attack data) and runs one scorer on it.
int run(EndgameScorer scorer, const std::string& fen, int score, int scale = 128) {
    EXPECT_EQ(set_position(fen.c_str()), 1) << fen;
    current_record->eval_exact = 0;
    return scorer(score, scale, current_pawn_entry());
}

TEST_F(EndgameScorers, TableHoldsEveryScorer) {
    EXPECT_EQ(endgame_scorers[0], nullptr);
    for (int slot = 1; slot < ENDGAME_SCORER_SLOTS; slot++)
        EXPECT_NE(endgame_scorers[slot], nullptr) << slot;
    EXPECT_EQ(endgame_scorers[SCORER_KPK], eg_kpk);
    EXPECT_EQ(endgame_scorers[SCORER_PAWN_RACE], eg_pawn_race);
    EXPECT_EQ(endgame_scorers[9], eg_krkp_black_pawn);
    EXPECT_EQ(endgame_scorers[13], eg_kqkp);
    EXPECT_EQ(endgame_scorers[19], eg_krp_vs_kb);
    EXPECT_EQ(bit_test64(0x8000000000000001ull, 63), 1);
    EXPECT_EQ(bit_test64(0x8000000000000001ull, 62), 0);
}

// King and pawn against king: won or drawn, and the mirrored position gives the negated value.
TEST_F(EndgameScorers, KingAndPawnBitbase) {
    struct Case {
        const char* fen;
        bool win;
    };
    const Case cases[] = {
        {"2k5/8/2K5/2P5/8/8/8/8 w - - 0 1", true},
        {"2k5/8/2K5/2P5/8/8/8/8 b - - 0 1", true},
        {"k7/8/8/8/8/8/P7/K7 w - - 0 1", false},
        {"k7/8/8/8/8/8/P7/K7 b - - 0 1", false},
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", true},
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", true},
        {"8/4k3/8/4K3/4P3/8/8/8 w - - 0 1", false}, // the defender holds the opposition
        {"8/4k3/8/4K3/4P3/8/8/8 b - - 0 1", true},
        {"8/5k2/8/3P4/8/8/4K3/8 w - - 0 1", false},
        {"7k/8/8/8/8/8/2K4P/8 b - - 0 1", false},  // h-pawn with the king in the corner
        {"8/8/8/8/8/8/6kP/4K3 w - - 0 1", true},   // only the double step outruns the king
        {"8/8/8/8/8/8/6kP/4K3 b - - 0 1", false},  // the pawn falls
        {"8/7P/8/8/8/8/k7/4K3 b - - 0 1", true},   // the pawn queens
        {"8/1k6/8/8/8/8/P7/K7 b - - 0 1", false},
        {"8/8/4k3/P7/8/8/8/4K3 b - - 0 1", false}, // the king steps into the pawn's square
        {"8/8/5k2/P7/8/8/8/4K3 b - - 0 1", true},  // too far
    };
    for (const Case& c : cases) {
        for (bool mirror : {false, true}) {
            const std::string fen = mirror ? mirror_fen(c.fen) : c.fen;
            const int v = run(eg_kpk, fen, 0);
            if (c.win) {
                const Bitboard pawns = bitboards[WHITE_PAWN] | bitboards[BLACK_PAWN];
                const int sq = lsb(pawns);
                const int rank = mirror ? 7 - (sq >> 3) : sq >> 3;
                const int e = int16_t(uint16_t(uint32_t(current_record->psq_score) & 0xffff));
                EXPECT_EQ(v, (mirror ? -1 : 1) * (1150 + 50 * rank) + e) << fen;
                EXPECT_EQ(current_record->eval_exact, 0) << fen;
            } else {
                EXPECT_EQ(v, 0) << fen;
                EXPECT_EQ(current_record->eval_exact, 1) << fen;
            }
        }
    }
}

TEST_F(EndgameScorers, BishopAndKnightDriveToTheBishopsCorner) {
    struct Case {
        const char* fen;
        int value;
    };
    const Case cases[] = {
        {"k7/8/8/8/8/8/8/4KBN1 w - - 0 1", 1400},      // light bishop: a8 is the corner
        {"7k/8/8/8/8/8/8/4KBN1 w - - 0 1", 1260},      // h8 for a light bishop
        {"7k/8/8/8/8/8/8/3KB1N1 w - - 0 1", 1400},     // dark bishop: h8
        {"8/8/8/3k4/8/3K4/8/5BN1 b - - 0 1", 1200 + 100 + 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(eg_kbnk, c.fen, 0), c.value) << c.fen;
        EXPECT_EQ(run(eg_kbnk, mirror_fen(c.fen), 0), -c.value) << c.fen;
    }
    EXPECT_EQ(KBNK_CORNER[SQ_A1], 200);
    EXPECT_EQ(KBNK_CORNER[SQ_H8], 200);
    EXPECT_EQ(KBNK_CORNER[SQ_A8], 60);
    EXPECT_EQ(KBNK_CORNER[SQ_D4], 40);
    EXPECT_EQ(KBNK_CORNER[SQ_E4], 20);
}

TEST_F(EndgameScorers, SideWithoutMoves) {
    struct Case {
        const char* fen;
        int value; // White-relative, for a score of 77 handed in and ply 0
    };
    const Case cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},          // stalemate
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", MATE_SCORE}, // mate
        {"7k/p5Q1/P5K1/8/8/8/8/8 b - - 0 1", MATE_SCORE}, // the pawn is blocked
        {"7k/p4Q2/6K1/8/8/8/8/8 b - - 0 1", 77},        // the pawn can step
        {"7k/p4Q2/PN4K1/8/8/8/8/8 b - - 0 1", 77},      // the pawn can take
        {"7k/p4Q2/P5K1/8/8/8/8/7N b - - 0 1", 0},
        {"6k1/5Q2/6K1/8/8/8/8/8 b - - 0 1", 77},        // the king has h8
        // The en-passant capture is the only move: no conclusion, in check or not.
        {"2B5/8/8/k1K5/1Pp5/2N5/8/8 b - b3 0 1", 77},
        {"2B5/8/8/k1K5/1Pp5/2N5/8/8 b - - 0 1", MATE_SCORE},
        {"k7/2K5/2N5/8/1Pp5/2B5/8/8 b - b3 0 1", 77},
        {"k7/2K5/2N5/8/1Pp5/2B5/8/8 b - - 0 1", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(eg_no_moves_black, c.fen, 77), c.value) << c.fen;
        EXPECT_EQ(run(eg_no_moves_white, mirror_fen(c.fen), -77), -c.value) << c.fen;
    }
    // Through the whole evaluation: neither mated nor stalemated.
    for (const char* fen : {"2B5/8/8/k1K5/1Pp5/2N5/8/8 b - b3 0 1", "k7/2K5/2N5/8/1Pp5/2B5/8/8 b - b3 0 1"}) {
        for (const std::string& f : {std::string(fen), mirror_fen(fen)}) {
            ASSERT_EQ(set_position(f.c_str()), 1);
            EXPECT_GT(current_record->eval, -MATE_BOUND) << f;
            EXPECT_NE(current_record->eval, 0) << f;
        }
    }
    // The mate is counted from the record's ply.
    set_position("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    current_record->ply = 5;
    EXPECT_EQ(eg_no_moves_black(0, 128, nullptr), MATE_SCORE - 5);
}

TEST_F(EndgameScorers, MinorPiecesDrawsWithPawns) {
    struct Case {
        const char* fen;
        int value; // for a score of 300 handed in
    };
    const Case cases[] = {
        {"7k/8/8/7P/8/8/8/4KB2 w - - 0 1", 0},       // light bishop, h-pawn, king in the corner
        {"7k/8/8/7P/8/8/8/2B1K3 w - - 0 1", 300},    // the bishop of the right colour
        {"k7/8/8/P7/8/8/8/2B1K3 w - - 0 1", 0},      // dark bishop, a-pawn, a8
        {"k7/8/8/P7/8/8/8/4KB2 w - - 0 1", 300},
        {"7k/8/8/8/8/8/8/4KB2 w - - 0 1", 0},        // no pawn
        {"k7/P7/8/8/8/8/8/4K1N1 w - - 0 1", 0},      // knight: the king holds a8
        {"2k5/8/8/8/8/8/P7/4K1N1 w - - 0 1", 300},
        {"K7/P1k5/8/8/8/8/8/6N1 b - - 0 1", 300},    // knight on a light square, Black to move
        {"K7/P1k5/8/8/8/8/8/6N1 w - - 0 1", 0},
        {"K7/P1k5/8/8/8/8/8/7N w - - 0 1", 300},     // knight on a dark square
        {"6k1/8/6P1/8/8/8/8/4KB2 b - - 0 1", 300},   // the pawn is defended by nothing but
        {"8/8/5k2/8/6P1/8/8/4KB2 b - - 0 1", 300},
        {"8/8/8/5k2/6P1/8/8/4K1B1 b - - 0 1", 0},    // the king takes the lone pawn
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(eg_minor_pawns_white, c.fen, 300), c.value) << c.fen;
    // Black's bishop rules are the rank mirror of White's. The knight's corner rules keep the
    // real square colours, so they are not mirrored here.
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(run(eg_minor_pawns_black, mirror_fen(cases[i].fen), -300), -cases[i].value)
            << cases[i].fen;
    // Black's knight rules: pawn a2, Black king a1, White king c2: the score stands when the
    // knight's square is dark exactly when White is to move (h1 light, g1 dark).
    EXPECT_EQ(run(eg_minor_pawns_black, "8/8/8/8/8/8/p1K5/k6n w - - 0 1", -300), 0);
    EXPECT_EQ(run(eg_minor_pawns_black, "8/8/8/8/8/8/p1K5/k6n b - - 0 1", -300), -300);
    EXPECT_EQ(run(eg_minor_pawns_black, "8/8/8/8/8/8/p1K5/k5n1 b - - 0 1", -300), 0);
}

TEST_F(EndgameScorers, PawnRace) {
    // Both pawns race; Black's is a move closer and its queen checks: White's side loses it.
    const char* fen = "7k/8/P7/8/8/8/7p/K7 w - - 0 1";
    ASSERT_EQ(set_position(fen), 1);
    const PawnEntry* pawn = current_pawn_entry();
    ASSERT_EQ(pawn->white_passed_files, 1u);
    ASSERT_EQ(pawn->black_passed_files, 0x80u);
    const int e = int16_t(uint16_t(uint32_t(pawn->score) & 0xffff)) +
                  int16_t(uint16_t(uint32_t(current_record->psq_score) & 0xffff));
    const int expected = 120 * (40 + e) / 128 - (100 * 7 + 600);
    EXPECT_EQ(eg_pawn_race(40, 120, pawn), expected);
    ASSERT_EQ(set_position(mirror_fen(fen).c_str()), 1);
    EXPECT_EQ(eg_pawn_race(-40, 120, current_pawn_entry()), -expected);

    // Bare kings are drawn; a blocked rook's pawn with the king in the corner too.
    EXPECT_EQ(run(eg_pawn_race, "8/8/8/3k4/8/3K4/8/8 w - - 0 1", 0), 0);
    EXPECT_EQ(run(eg_pawn_race, "7k/7p/7P/8/8/8/8/K7 w - - 0 1", 500), 0);
    EXPECT_EQ(run(eg_pawn_race, mirror_fen("7k/7p/7P/8/8/8/8/K7 w - - 0 1"), -500), 0);
}

// Through the whole evaluation: drawn material is final and never cached.
TEST_F(EndgameScorers, DrawnMaterialIsFinal) {
    for (const char* fen : {"8/8/3k4/8/8/3K4/3N4/8 w - - 0 1", "8/8/3k4/3b4/8/3K4/3N4/8 b - - 0 1",
                            "k7/8/8/8/8/8/P7/K7 w - - 0 1"}) {
        clear_eval_cache();
        ASSERT_EQ(set_position(fen), 1);
        EXPECT_EQ(current_record->eval, 0) << fen;
        EXPECT_EQ(current_record->eval_exact, 1) << fen;
        const EvalCacheEntry word = eval_cache[current_record->key & (EVAL_CACHE_SIZE - 1)];
        EXPECT_NE(word & EVAL_CACHE_KEY_MASK, current_record->key & EVAL_CACHE_KEY_MASK) << fen;
    }
}

} // namespace
