/*
 * Checks score packing, phase blending and the two table families built on them. The packing and
 * blending tests call pure functions, while the fixture tests read global tables that must be
 * filled first. Expected values come from three angles: literals, symmetry between the colours,
 * and recomputation with the blend function. The packing tests underpin the rest, since the table
 * entries are compared as packed words.
 */
#include <gtest/gtest.h>

#include "evaluation/material_table.h"
#include "evaluation/packed_score.h"
#include "evaluation/piece_square_tables.h"
#include "position/position.h"

namespace {

class PieceSquare : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test, not before each one, so the
    // fixture tests share the filled tables and must only read them.
    static void SetUpTestSuite() {
        init_capture_skip_tables();
        init_piece_square_tables();
    }
};

TEST(PackedScoreTest, PackAndDecode) {
    // Mixed signs matter because a negative eg borrows from the mg half: mg 1 with eg -1 packs to
    // 65535, whose upper 16 bits are 0, yet mg must decode as 1. The 32000 extremes still fit in
    // 32 bits.
    const int values[] = {-32000, -241, -1, 0, 1, 106, 32000};
    for (int mg : values)
        for (int eg : values) {
            const PackedScore s = pack_score(mg, eg);
            EXPECT_EQ(score_mg(s), mg) << mg << "," << eg;
            EXPECT_EQ(score_eg(s), eg) << mg << "," << eg;
            // Pins the word to a plain weighted sum; this linearity is what lets whole words be
            // added and negated.
            EXPECT_EQ(s, mg * 65536 + eg);
        }
    // Sums and negation work on the packed word and still decode lane by lane.
    const PackedScore a = pack_score(10, -106), b = pack_score(-240, -30);
    EXPECT_EQ(score_mg(packed_add(a, b)), -230);
    EXPECT_EQ(score_eg(packed_add(a, b)), -136);
    EXPECT_EQ(score_mg(packed_sub(a, b)), 250);
    EXPECT_EQ(score_eg(packed_sub(a, b)), -76);
    EXPECT_EQ(score_mg(packed_neg(a)), -10);
    EXPECT_EQ(score_eg(packed_neg(a)), 106);
}

TEST(PackedScoreTest, Blends) {
    const PackedScore s = pack_score(100, -60);
    EXPECT_EQ(blend_phase(s, PHASE_MAX), 100);
    EXPECT_EQ(blend_phase(s, 0), -60);
    // Equal weights at phase 16: (16 * 100 - 16 * 60) / 32 = 20.
    EXPECT_EQ(blend_phase(s, 16), 20);
    // Truncation toward zero, not toward minus infinity: (16 - 32) / 32 is 0.
    EXPECT_EQ(blend_phase(pack_score(1, -2), 16), 0);
    // -3 / 32 gives 0 here; rounding down would give -1.
    EXPECT_EQ(blend_phase(pack_score(-3, 0), 1), 0);

    // Four knots: the values at phase 32, 24, 8 and 0, straight lines in between.
    EXPECT_EQ(blend_phase4(148, 167, 204, 232, 32), 148);
    EXPECT_EQ(blend_phase4(148, 167, 204, 232, 24), 167);
    EXPECT_EQ(blend_phase4(148, 167, 204, 232, 8), 204);
    EXPECT_EQ(blend_phase4(148, 167, 204, 232, 0), 232);
    // The outer segments are 8 phases wide and the middle one 16, hence the divisors. Phase 4 lies
    // halfway between the last two knots: 1744 / 8 = 218.
    EXPECT_EQ(blend_phase4(148, 167, 204, 232, 4), (4 * 204 + 4 * 232) / 8);
    // One step past the knot at 8, so 204 keeps 15 of 16 parts: 3227 / 16 truncates to 201.
    EXPECT_EQ(blend_phase4(148, 167, 204, 232, 9), (167 + 15 * 204) / 16);
    EXPECT_EQ(blend_phase4(148, 167, 204, 232, 25), (148 + 7 * 167) / 8);
    EXPECT_EQ(blend_phase4(0, 0, 0, -1, 1), 0);    // -7 / 8 truncates to 0
    EXPECT_EQ(blend_phase4(0, -1, 0, 0, 16), 0);   // -8 / 16 truncates to 0
}

TEST_F(PieceSquare, HandPickedEntries) {
    struct Case {
        int piece, square, mg, eg;
    };
    const Case cases[] = {
        {WHITE_KING, SQ_E1, -2, -56},     {WHITE_KING, SQ_G1, 98, -100},
        {WHITE_KING, SQ_H8, 10, -106},    {WHITE_KING, SQ_D5, -30, 54},
        {WHITE_PAWN, SQ_E4, 8, -24},      {WHITE_PAWN, SQ_A2, -46, -14},
        {WHITE_PAWN, SQ_H7, -34, -4},     {WHITE_PAWN, SQ_F6, 0, -16},
        {WHITE_KNIGHT, SQ_A8, -240, -30}, {WHITE_KNIGHT, SQ_A1, -116, -44},
        {WHITE_KNIGHT, SQ_F3, 14, 2},     {WHITE_KNIGHT, SQ_D5, 52, 20},
        {WHITE_BISHOP, SQ_G2, 6, 2},      {WHITE_BISHOP, SQ_C4, 12, 4},
        {WHITE_BISHOP, SQ_F1, -22, -4},   {WHITE_BISHOP, SQ_E5, 30, 10},
        {WHITE_ROOK, SQ_D1, 16, 0},       {WHITE_ROOK, SQ_H7, -8, 2},
        {WHITE_ROOK, SQ_E8, 16, -4},      {WHITE_ROOK, SQ_B4, 0, 0},
        {WHITE_QUEEN, SQ_D1, -14, -14},   {WHITE_QUEEN, SQ_A4, -4, -14},
        {WHITE_QUEEN, SQ_F6, 10, 0},      {WHITE_QUEEN, SQ_H8, -22, -30},
        // Black: the White value of the square turned half a circle, negated.
        {BLACK_KNIGHT, SQ_A1, 240, 30},   {BLACK_KNIGHT, SQ_H8, 116, 44},
        {BLACK_KING, SQ_E8, 2, 56},       {BLACK_PAWN, SQ_E5, -8, 24},
        {BLACK_QUEEN, SQ_D8, 14, 14},     {BLACK_ROOK, SQ_A1, 8, 4},
    };
    for (const Case& c : cases) {
        const PackedScore s = piece_square_table[c.piece][c.square];
        // The whole word is compared first; the two decoded halves then show which of them is off.
        EXPECT_EQ(s, pack_score(c.mg, c.eg)) << "piece " << c.piece << " square " << c.square;
        EXPECT_EQ(score_mg(s), c.mg) << "piece " << c.piece << " square " << c.square;
        EXPECT_EQ(score_eg(s), c.eg) << "piece " << c.piece << " square " << c.square;
    }
}

TEST_F(PieceSquare, BlackRowsMirrorWhiteRows) {
    for (int p = WHITE_KING; p <= WHITE_QUEEN; ++p)
        for (int s = 0; s < 64; ++s) {
            const PackedScore w = piece_square_table[p][s];
            // Black codes lie 7 above the White ones. For E1 (4), 63 - s is D8 (59), s ^ 56 is E8
            // (60) and s ^ 7 is D1 (3).
            EXPECT_EQ(piece_square_table[p + 7][63 - s], -w) << p << " " << s;
            // The White rows are symmetric between the wings, so the rotation is a flip.
            EXPECT_EQ(piece_square_table[p + 7][s ^ 56], -w) << p << " " << s;
            EXPECT_EQ(piece_square_table[p][s ^ 7], w) << p << " " << s;
        }
    for (int s = 0; s < 64; ++s) {
        // Zero rows let a sum over the board look up empty squares without a branch.
        EXPECT_EQ(piece_square_table[EMPTY][s], 0);
        EXPECT_EQ(piece_square_table[7][s], 0);
    }
    // Pawns never stand on the first or last rank, so both colours hold zero there.
    for (int file = 0; file < 8; ++file)
        for (int rank : {0, 7}) {
            EXPECT_EQ(piece_square_table[WHITE_PAWN][rank * 8 + file], 0);
            EXPECT_EQ(piece_square_table[BLACK_PAWN][rank * 8 + file], 0);
        }
}

TEST_F(PieceSquare, StartPositionSumsToZero) {
    PackedScore sum = 0;
    // Each White piece cancels against its Black counterpart on s ^ 56, such as the kings' (-2,
    // -56) and (2, 56); empty squares add nothing.
    for (int s = 0; s < 64; ++s)
        sum = packed_add(sum, piece_square_table[initial_board[s]][s]);
    EXPECT_EQ(sum, 0);
}

TEST_F(PieceSquare, CaptureSkipValues) {
    const int phases[] = {0, 8, 16, 24, 32};
    const int value[3][5] = {{282, 254, 235, 217, 198},
                             {811, 742, 712, 682, 653},
                             {1278, 1160, 1061, 963, 875}};
    // Each margin adds the row's surcharge a second time: 50, 100 or 80. Row 0 at phase 16 blends
    // to 185, giving value 235 and margin 285.
    const int margin[3][5] = {{332, 304, 285, 267, 248},
                              {911, 842, 812, 782, 753},
                              {1358, 1240, 1141, 1043, 955}};
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(capture_skip_value[row][phases[i]], value[row][i]) << row << " " << phases[i];
            EXPECT_EQ(capture_skip_margin[row][phases[i]], margin[row][i]) << row << " " << phases[i];
        }
    for (int row = 0; row < 3; ++row)
        for (int column = 33; column < 36; ++column) {
            EXPECT_EQ(capture_skip_value[row][column], 0);
            EXPECT_EQ(capture_skip_margin[row][column], 0);
        }
    // Every phase: the minor row follows the bishop, whose figures are the larger ones.
    for (int j = 0; j <= PHASE_MAX; ++j) {
        const int bishop = blend_phase4(553, 582, 642, 711, j);
        const int knight = blend_phase4(510, 539, 616, 683, j);
        // Guards the equalities below, which use the bishop alone: at phase 0 it is 811 against
        // 763.
        EXPECT_GT(bishop + 100, knight + 80) << j;
        EXPECT_EQ(capture_skip_value[CAPTURE_SKIP_MINOR][j], bishop + 100) << j;
        EXPECT_EQ(capture_skip_margin[CAPTURE_SKIP_MINOR][j], bishop + 200) << j;
        EXPECT_EQ(capture_skip_value[CAPTURE_SKIP_PAWN][j],
                  blend_phase4(148, 167, 204, 232, j) + 50) << j;
        EXPECT_EQ(capture_skip_margin[CAPTURE_SKIP_ROOK][j],
                  blend_phase4(795, 883, 1080, 1198, j) + 160) << j;
    }
}

} // namespace
