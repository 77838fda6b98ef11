// Shared by the unit tests of the quiescence and shallow nodes: the fixture that starts the
// engine outside a search with even draw values, and a look at what the table holds for the
// current position.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "position/position.h"
#include "search/history.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/position_setup.h"

class SearchNodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        init_engine_for_tests();
        searching = 0;
        draw_value_white = 0;
        draw_value_black = 0;
    }
    void TearDown() override {
        draw_value_white = 0;
        draw_value_black = 0;
    }
};

// The entry of the current position, if the table holds one.
inline const TtEntry* stored_entry() {
    uint64_t key = current_record->key;
    const TtEntry* b = tt_bucket(key);
    for (int i = 0; i < 4; i++)
        if (b[i].lock == tt_lock(key) && (b[i].lower_depth || b[i].upper_depth)) return b + i;
    return nullptr;
}

// At the last ply of a line a routine answers with the record's static score before the
// mate-distance bounds and the table, counting and storing nothing; one ply earlier it
// searches. `search`(beta) runs the routine on the current position.
template <class Search> void expect_ply_limit_answer(Search search, int beta) {
    const int8_t ply = current_record->ply;
    current_record->ply = MAX_SEARCH_PLY;
    const int e = current_record->eval;
    for (int b : {beta, MAX_SEARCH_PLY - MATE_SCORE}) {
        const uint64_t before = node_count;
        EXPECT_EQ(search(b), e) << "beta " << b;
        EXPECT_EQ(node_count, before);
    }
    EXPECT_EQ(stored_entry(), nullptr);
    current_record->ply = MAX_SEARCH_PLY - 1;
    const uint64_t before = node_count;
    search(beta);
    EXPECT_GT(node_count, before) << "one ply earlier the routine searches";
    current_record->ply = ply;
}

// Sets up fen, or its colour mirror when side is 1, with a clear table and fresh move-order
// statistics (history, and the killers of the next `plies` records), so that a position and its
// mirror are searched in the same order.
inline bool set_fresh_position(const std::string& fen, int side, int plies = 16) {
    if (!set_position((side ? mirror_fen(fen) : fen).c_str())) return false;
    tt_clear();
    for (auto& row : history_table)
        for (auto& h : row) h = HISTORY_START;
    for (PlyRecord* r = current_record; r < current_record + plies; r++) r->killer1 = r->killer2 = 0;
    return true;
}
