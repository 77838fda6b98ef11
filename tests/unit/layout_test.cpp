#include <gtest/gtest.h>

#include <cstddef>

#include "position/position.h"

// The record layout is part of the design: make copies exactly the first 32 bytes.
TEST(Layout, PlyRecordHeadAndSize) {
    EXPECT_EQ(sizeof(PlyRecord), 232u);
    EXPECT_LT(offsetof(PlyRecord, lazy_depth), 32u);
    EXPECT_EQ(offsetof(PlyRecord, white_attacks), 32u);
    EXPECT_EQ(offsetof(PlyRecord, eval_exact), 229u);
}

TEST(Layout, MoveWordFields) {
    Move m = make_move_word(SQ_E7, SQ_E8, MOVE_PROMOTE_QUEEN);
    EXPECT_EQ(move_from(m), SQ_E7);
    EXPECT_EQ(move_to(m), SQ_E8);
    EXPECT_EQ(move_kind(m), MOVE_PROMOTE_QUEEN);
    EXPECT_TRUE(m & MOVE_PROMOTION);
    EXPECT_EQ(m & 0x8000u, 0u);
}
