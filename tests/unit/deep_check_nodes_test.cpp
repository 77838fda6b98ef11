// Deep nodes in check, expected-cut and expected-all: each case also run on its colour mirror
// through the other twin. The child depths (extensions, the singular test by ply, the reduction
// schedules) are read from the table: a child given a bound of exactly its depth cuts on it and
// leaves the bound alone, a child one half-ply deeper searches and stores deeper bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "position/make_move.h"
#include "protocol/time_control.h"
#include "search/deep_nodes.h"
#include "search/evasion_sequence.h"
#include "search/history.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/position_setup.h"
#include "tests/support/search_node_tests.h"

namespace {

class DeepCheckNodes : public SearchNodeTest {
  protected:
    void SetUp() override {
        SearchNodeTest::SetUp();
        tt_clear();
        no_time_limit = 0;
        stop_search = 0;
    }
    void TearDown() override {
        stop_search = 0;
        SearchNodeTest::TearDown();
    }
};

// White to move, in check from the rook on e8; the only evasion, Rxe8, mates.
const char* const ONLY_EVASION_MATES = "R3r2k/6pp/8/8/8/7b/1n1P1P2/4K3 w - - 0 1";
// The position after it: Black mated.
const char* const MATED = "4R2k/6pp/8/8/8/7b/1n1P1P2/4K3 b - - 0 1";
// White in check with four king moves (phase 6), and with three king moves and phase 18.
const char* const KING_MOVES = "4r1k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1";
const char* const KING_MOVES_PHASE_18 = "4r1k1/5ppp/q7/8/8/8/6PR/4K2Q w - - 0 1";


Move parse(const char* t, int side) {
    int from = t[0] - 'a' + 8 * (t[1] - '1'), to = t[2] - 'a' + 8 * (t[3] - '1');
    if (side) from ^= 56, to ^= 56;
    return make_move_word(from, to, MOVE_NORMAL);
}

enum Role { CUT, ALL };

struct Outcome {
    int score;
    uint64_t nodes;
};
Outcome run(Role role, int beta, int depth, Move excluded = 0) {
    uint64_t before = node_count;
    int s;
    if (role == CUT) s = white_to_move ? search_cut_check_white(beta, depth) : search_cut_check_black(beta, depth);
    else s = white_to_move ? search_all_check_white(beta, depth, excluded) : search_all_check_black(beta, depth, excluded);
    return {s, node_count - before};
}

uint64_t excluded_key(Move m) { return white_to_move ? excluded_move_key<WHITE>(m) : excluded_move_key<BLACK>(m); }

// The evasions in the order the nodes search them when no hash move is known.
template <Color Us> std::vector<Move> evasion_order() {
    std::vector<Move> order;
    EvasionSequence<Us> moves(0);
    while (MoveEntry e = moves.next()) order.push_back(entry_move(e));
    return order;
}
std::vector<Move> evasion_order() { return white_to_move ? evasion_order<WHITE>() : evasion_order<BLACK>(); }

void make(Move m) { white_to_move ? make_move_white(m) : make_move_black(m); }
void unmake(Move m) { white_to_move ? unmake_move_black(m) : unmake_move_white(m); }

// The deepest bound the table holds for key, 0 when none.
int deepest_bound(uint64_t key) {
    const TtEntry* b = tt_bucket(key);
    int deepest = 0;
    for (int i = 0; i < 4; i++)
        if (b[i].lock == tt_lock(key) && tt_entry_depth(b[i]) > deepest) deepest = tt_entry_depth(b[i]);
    return deepest;
}

const TtEntry* entry_for(uint64_t key) {
    const TtEntry* b = tt_bucket(key);
    for (int i = 0; i < 4; i++)
        if (b[i].lock == tt_lock(key) && tt_entry_depth(b[i])) return b + i;
    return nullptr;
}

const TtEntry* entry_with_lower_depth(uint64_t key, int depth) {
    const TtEntry* b = tt_bucket(key);
    for (int i = 0; i < 4; i++)
        if (b[i].lock == tt_lock(key) && b[i].lower_depth == depth) return b + i;
    return nullptr;
}

// The stored bound of the position after m, read with m made.
const TtEntry* child_entry(Move m) {
    make(m);
    const TtEntry* e = stored_entry();
    unmake(m);
    return e;
}

// ---------------------------------------------------------------------------------------------

TEST_F(DeepCheckNodes, EntryExitsProbeNothing) {
    for (int side = 0; side < 2; side++) {
        for (Role role : {CUT, ALL}) {
            ASSERT_TRUE(set_fresh_position(KING_MOVES, side));
            current_record->ply = 4;
            struct {
                int beta;
                bool stop;
                int score;
            } cases[] = {{4 - MATE_SCORE, false, 4 - MATE_SCORE},
                         {MATE_SCORE - 4, false, MATE_SCORE - 5},
                         {-200, true, -200}};
            for (const auto& c : cases) {
                stop_search = c.stop;
                Outcome o = run(role, c.beta, 12);
                stop_search = 0;
                EXPECT_EQ(o.score, c.score) << c.beta << " role " << role;
                EXPECT_EQ(o.nodes, 0u);
                EXPECT_EQ(stored_entry(), nullptr);
            }
        }
    }
}

// Without a legal evasion the node is mated here: it returns the mated score of its ply and
// stores it as an upper bound (a distance from the position in the table), at depth 1 at least.
TEST_F(DeepCheckNodes, MatedNodeStoresTheMateDistance) {
    for (int side = 0; side < 2; side++) {
        for (Role role : {CUT, ALL}) {
            for (int depth : {12, 0}) {
                ASSERT_TRUE(set_fresh_position(MATED, side));
                current_record->ply = 3;
                Outcome o = run(role, -100, depth);
                EXPECT_EQ(o.score, 3 - MATE_SCORE);
                EXPECT_EQ(o.nodes, 0u);
                const TtEntry* e = stored_entry();
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->upper_depth, depth > 1 ? depth : 1);
                EXPECT_EQ(e->lower_depth, 0);
                EXPECT_EQ(e->upper_score, -MATE_SCORE);
                EXPECT_EQ(e->flags, role == CUT ? TT_CUT_UPPER : 0);
            }
        }
    }
}

// The only evasion left out: the node is mated as far as the remaining moves go, returns the
// mated score (below every bound a caller tests with, so the move counts as singular) and stores
// it under the excluded-move key only. Searched, the same move mates and fails high.
TEST_F(DeepCheckNodes, OnlyEvasionExcluded) {
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(set_fresh_position(ONLY_EVASION_MATES, side));
        current_record->ply = 2;
        const Move m = parse("a8e8", side);
        Outcome o = run(ALL, -100, 8, m);
        EXPECT_EQ(o.score, 2 - MATE_SCORE);
        EXPECT_EQ(o.nodes, 0u);
        EXPECT_EQ(stored_entry(), nullptr);
        const TtEntry* e = entry_for(excluded_key(m));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->upper_depth, 8);
        EXPECT_EQ(e->upper_score, -MATE_SCORE);

        o = run(ALL, -100, 8);
        EXPECT_EQ(o.score, MATE_SCORE - 3);
        EXPECT_EQ(o.nodes, 1u);
        e = stored_entry();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->lower_depth, 8);
        EXPECT_EQ(e->move, m);
        EXPECT_EQ(e->flags, TT_ALL_LOWER);
    }
}

// The depth the only evasion's child (Black mated, so it stores at once) is searched at: a
// checking evasion costs half a ply, plus the singular extension of the expected-cut node's
// hash move from depth 16, by ply. With `second_holds` some other move reaches the second,
// lower bound of the test (seeded under the excluded-move key).
TEST_F(DeepCheckNodes, ChildDepthOfTheOnlyEvasion) {
    struct Case {
        Role role;
        int depth, ply;
        bool second_holds;
        int child_depth;
        uint8_t child_flags;
    } cases[] = {
        {ALL, 10, 3, false, 9, 0},             // shallow node in check
        {ALL, 16, 3, false, 15, TT_CUT_UPPER}, // expected-cut node in check
        {CUT, 10, 3, false, 9, 0},
        {CUT, 15, 1, false, 14, 0}, // below 16: no singular test
        {CUT, 16, 1, false, 18, 0}, // both tests fail low: 4 while 8 * ply <= d
        {CUT, 16, 2, false, 18, 0},
        {CUT, 16, 3, false, 17, 0}, // 3 while 4 * ply <= d
        {CUT, 16, 4, false, 17, 0},
        {CUT, 16, 5, false, 16, 0}, // 1 + 1 beyond
        {CUT, 16, 4, true, 16, 0},  // only the first fails low: 2 while 4 * ply <= d
        {CUT, 16, 5, true, 15, 0},  // else 1
        {CUT, 24, 3, false, 26, 0},
        {CUT, 24, 4, false, 25, 0},
        {CUT, 24, 6, false, 25, 0},
        {CUT, 24, 7, false, 24, 0},
    };
    const int beta = 0;
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            ASSERT_TRUE(set_fresh_position(ONLY_EVASION_MATES, side));
            current_record->ply = int8_t(c.ply);
            const Move m = parse("a8e8", side);
            // A bound far below beta that offers the move.
            tt_store_lower(current_record->key, m, 1, beta - 1000, 0);
            const uint64_t k = excluded_key(m);
            if (c.second_holds) {
                tt_store_lower(k, 0, c.depth / 2, beta - 3 * c.depth, 0);
                tt_store_upper(k, c.depth / 2, beta - 3 * c.depth + 10, 0);
            }
            Outcome o = run(c.role, beta, c.depth);
            EXPECT_EQ(o.score, MATE_SCORE - c.ply - 1);
            const TtEntry* child = child_entry(m);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->upper_depth, c.child_depth) << c.depth << " ply " << c.ply << " side " << side;
            EXPECT_EQ(child->flags, c.child_flags);

            // The expected-cut node's lower bound replaces the seeded one; the expected-all
            // node's goes into an entry of its own kind.
            const TtEntry* own = entry_with_lower_depth(current_record->key, c.depth);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->move, m);
            EXPECT_EQ(own->flags, c.role == CUT ? 0 : TT_ALL_LOWER);
            // The singular test stores its mated bound under the excluded-move key only.
            const TtEntry* test = entry_for(k);
            if (c.role == CUT && c.depth >= 16 && !c.second_holds) {
                ASSERT_NE(test, nullptr);
                EXPECT_EQ(test->upper_depth, c.depth / 2);
                EXPECT_EQ(test->upper_score, -MATE_SCORE);
            } else if (!c.second_holds) {
                EXPECT_EQ(test, nullptr);
            }
        }
    }
}

// Seeds every child of the node with a lower bound (the child's view) of its bound at depths[i]:
// a child searched no deeper cuts on it and fails high. Child `fails_low` gets an upper bound far
// below its bound instead. Returns the evasions in search order.
std::vector<Move> seed_children(int beta, const std::vector<int>& depths, std::vector<uint64_t>& keys,
                                size_t fails_low = size_t(-1)) {
    std::vector<Move> order = evasion_order();
    keys.clear();
    for (size_t i = 0; i < order.size(); i++) {
        make(order[i]);
        keys.push_back(current_record->key);
        if (i == fails_low) tt_store_upper(current_record->key, depths[i], -beta - 100, 0);
        else tt_store_lower(current_record->key, 0, depths[i], 1 - beta, 0);
        unmake(order[i]);
    }
    return order;
}

// The first evasion at depth - 2 (+1 at phase 18), the second one half-ply shallower, the rest
// two; the expected-cut node takes one half-ply more, and above depth 8 log2(depth - 7) besides.
TEST_F(DeepCheckNodes, ReductionSchedules) {
    struct Case {
        const char* fen;
        Role role;
        int depth;
        std::vector<int> child_depths;
    } cases[] = {
        {KING_MOVES, CUT, 8, {6, 4, 3, 3}},
        {KING_MOVES, CUT, 9, {7, 4, 3, 3}},
        {KING_MOVES, CUT, 10, {8, 5, 4, 4}},
        {KING_MOVES, CUT, 11, {9, 5, 4, 4}},
        {KING_MOVES_PHASE_18, CUT, 10, {9, 6, 5}},
        {KING_MOVES, ALL, 10, {8, 7, 6, 6}},
        {KING_MOVES, ALL, 11, {9, 8, 7, 7}},
        {KING_MOVES_PHASE_18, ALL, 10, {9, 8, 7}},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(c.fen) + (c.role == CUT ? " cut " : " all ") +
                                     std::to_string(c.depth) + " side " + std::to_string(side);
            ASSERT_TRUE(set_fresh_position(c.fen, side));
            // The children's bound lies a little above their static scores.
            const int beta = current_record->eval - 50;
            std::vector<uint64_t> keys;
            std::vector<Move> order = seed_children(beta, c.child_depths, keys);
            ASSERT_EQ(order.size(), c.child_depths.size()) << what;
            Outcome o = run(c.role, beta, c.depth);
            EXPECT_EQ(o.score, beta - 1) << what;
            EXPECT_EQ(o.nodes, order.size()) << what << ": every child cut on its bound";
            for (size_t i = 0; i < order.size(); i++) EXPECT_EQ(deepest_bound(keys[i]), c.child_depths[i]) << what;

            for (size_t i = 0; i < order.size(); i++) {
                ASSERT_TRUE(set_fresh_position(c.fen, side));
                std::vector<int> shallower = c.child_depths;
                shallower[i]--;
                seed_children(beta, shallower, keys);
                run(c.role, beta, c.depth);
                EXPECT_GT(deepest_bound(keys[i]), shallower[i]) << what << ": child " << i << " searched";
            }

            // A reduced child that fails low (the mover's move reaches beta) is searched again
            // at the first move's depth.
            for (size_t i = 1; i < order.size(); i++) {
                ASSERT_TRUE(set_fresh_position(c.fen, side));
                seed_children(beta, c.child_depths, keys, i);
                run(c.role, beta, c.depth);
                EXPECT_GE(deepest_bound(keys[i]), c.child_depths[0]) << what << ": child " << i << " searched again";
            }
        }
    }
}

// A hash move is searched once: the generated list no longer holds it.
TEST_F(DeepCheckNodes, HashMoveSearchedOnce) {
    for (int side = 0; side < 2; side++) {
        for (Role role : {CUT, ALL}) {
            ASSERT_TRUE(set_fresh_position(KING_MOVES, side));
            const int beta = current_record->eval - 50;
            std::vector<uint64_t> keys;
            std::vector<Move> order = seed_children(beta, std::vector<int>(4, 20), keys);
            tt_store_lower(current_record->key, order.back(), 1, beta - 1000, 0);
            Outcome o = run(role, beta, 10);
            EXPECT_EQ(o.score, beta - 1);
            EXPECT_EQ(o.nodes, order.size());
        }
    }
}

// Bounds under the excluded-move key and under the position's own key never meet: each search
// neither cuts on the other's entries nor changes them, and the excluded move is not searched.
TEST_F(DeepCheckNodes, ExcludedMoveKeyKeepsEntriesApart) {
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(set_fresh_position(KING_MOVES, side));
        const int beta = current_record->eval - 50;
        const Move x = evasion_order().front();
        const uint64_t k = excluded_key(x);
        const uint64_t own = current_record->key;
        ASSERT_NE(k, own);

        Outcome o = run(ALL, beta, 10, x);
        EXPECT_GT(o.nodes, 0u);
        // Nothing at the node's depth: the shallower bounds a line back to this position
        // may leave are the subtree's own.
        EXPECT_LT(deepest_bound(own), 10);
        const TtEntry* e = entry_for(k);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(tt_entry_depth(*e), 10);
        EXPECT_EQ(child_entry(x), nullptr) << "the excluded move is not searched";

        // The position's own bound, deep enough to cut any search of it.
        ASSERT_TRUE(set_fresh_position(KING_MOVES, side));
        tt_store_upper(own, 30, beta - 500, 0);
        TtEntry saved = *entry_for(own);
        o = run(ALL, beta, 10, x);
        EXPECT_GT(o.nodes, 0u);
        EXPECT_EQ(std::memcmp(entry_for(own), &saved, sizeof saved), 0);
        o = run(ALL, beta, 10);
        EXPECT_EQ(o.score, beta - 500);
        EXPECT_EQ(o.nodes, 0u);

        // And the other way round.
        ASSERT_TRUE(set_fresh_position(KING_MOVES, side));
        tt_store_upper(k, 30, beta - 400, 0);
        saved = *entry_for(k);
        o = run(ALL, beta, 10, x);
        EXPECT_EQ(o.score, beta - 400);
        EXPECT_EQ(o.nodes, 0u);
        o = run(ALL, beta, 10);
        EXPECT_GT(o.nodes, 0u);
        EXPECT_EQ(std::memcmp(entry_for(k), &saved, sizeof saved), 0);
    }
}

int64_t late_clock_ms() { return 1000; }

// The clock past the hard limit: the first unmake of the search raises the stop.
struct StopAtFirstUnmake {
    int64_t (*clock)() = ms_clock_source;
    int32_t mask = poll_mask;
    int64_t hard = time_hard_us;
    StopAtFirstUnmake() {
        ms_clock_source = late_clock_ms;
        poll_mask = 0;
        search_start_us = 0;
        time_hard_us = 10;
        pondering = 0;
        searching = 1;
    }
    ~StopAtFirstUnmake() {
        searching = 0;
        ms_clock_source = clock;
        poll_mask = mask;
        time_hard_us = hard;
    }
};

// A stop raised inside the node's search returns beta and stores nothing for the node, also
// when it comes during the singular test.
TEST_F(DeepCheckNodes, StopBeforeStore) {
    for (int side = 0; side < 2; side++) {
        for (Role role : {CUT, ALL}) {
            ASSERT_TRUE(set_fresh_position(KING_MOVES, side));
            const int beta = current_record->eval - 50;
            Outcome o;
            {
                StopAtFirstUnmake stop;
                o = run(role, beta, 10);
            }
            EXPECT_EQ(stop_search, 1);
            stop_search = 0;
            EXPECT_EQ(o.score, beta);
            EXPECT_LT(deepest_bound(current_record->key), 10) << "no bound of the node's depth";
        }

        ASSERT_TRUE(set_fresh_position(ONLY_EVASION_MATES, side));
        current_record->ply = 2;
        const Move m = parse("a8e8", side);
        tt_store_lower(current_record->key, m, 1, -1000, 0);
        const TtEntry saved = *stored_entry();
        Outcome o;
        {
            StopAtFirstUnmake stop;
            o = run(CUT, 0, 16);
        }
        stop_search = 0;
        EXPECT_EQ(o.score, 0);
        EXPECT_EQ(std::memcmp(stored_entry(), &saved, sizeof saved), 0);
        EXPECT_EQ(entry_for(excluded_key(m)), nullptr);
        EXPECT_EQ(child_entry(m), nullptr);
    }
}

} // namespace
