// Shared by the unit tests of the search nodes: the fixture that starts the engine outside a
// search with even draw values, a look at what the table holds for the current position, and
// bounds stored for the children of a node to fix their results.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "position/position.h"
#include "search/history.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/perft.h"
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

// The legal moves of the side to move, in generator order.
template <Color Us> std::vector<Move> legal_moves_of() {
    MoveEntry list[MOVE_LIST_SIZE];
    perft_candidates<Us>(list);
    std::vector<Move> legal;
    for (MoveEntry* e = list; *e; e++) {
        const Move m = entry_move(*e);
        if (perft_try<Us>(m)) legal.push_back(m);
        unmake_move<Us>(m);
    }
    return legal;
}
inline std::vector<Move> legal_moves_here() {
    return white_to_move ? legal_moves_of<WHITE>() : legal_moves_of<BLACK>();
}

// The key of the position after m.
inline uint64_t key_after(Move m) {
    white_to_move ? make_move_white(m) : make_move_black(m);
    const uint64_t key = current_record->key;
    white_to_move ? unmake_move_black(m) : unmake_move_white(m);
    return key;
}

// A move word that fits no position (from and to one square): a lower bound stored with it cuts
// without the null guard, and no node can play it as its hash move.
constexpr Move UNPLAYABLE_MOVE = make_move_word(63, 63);

// A bound for the child after m, whose zero-window bound is child_beta, that decides any search
// of it at `depth` or less: the child fails high (the move fails low), or low.
inline void seed_child(Move m, int depth, int child_beta, bool child_fails_high) {
    const uint64_t k = key_after(m);
    if (child_fails_high) tt_store_lower(k, UNPLAYABLE_MOVE, depth, child_beta + 100, 0);
    else tt_store_upper(k, depth, child_beta - 100, 0);
}
