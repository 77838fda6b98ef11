// Expected-cut, expected-all and singular-test nodes: the null move's gate, its verification
// depths and threat test, the captures-only thresholds, the pruning margins and the reduced
// depths by move count, futility's exemption for a move that threatens the enemy king (also in
// the shallow node), the singular extension, the no-move scores, the excluded-move key and
// move, and a stop raised inside a deep verification search. Each case runs on a position and
// on its colour mirror through the other twin. What a node does with its own moves is seen
// through the poll watch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "evaluation/evaluation.h"
#include "evaluation/material_table.h"
#include "position/make_move.h"
#include "protocol/time_control.h"
#include "search/deep_nodes.h"
#include "search/history.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/shallow_nodes.h"
#include "search/transposition_table.h"
#include "tests/support/node_watch.h"
#include "tests/support/position_setup.h"
#include "tests/support/search_node_tests.h"

namespace {

enum Role { CUT, ALL, EXCLUDED, SHALLOW };
const char* const role_names[] = {"cut", "all", "excluded", "shallow"};

class CutAllNodes : public NodeWatchTest {};

// Stops the search at the first poll while the node's null-move permission bit `stop_may_null`
// is cleared (its verification search runs), keeping a copy of the table as it was then.
uint8_t stop_may_null = 0;
std::vector<TtEntry> table_at_stop;
bool stop_in_verification() {
    if (watch.node->material_flags & stop_may_null) return false;
    table_at_stop.assign(tt, tt + tt_entries);
    return true;
}

Move parse(const char* t, int side) {
    int from = t[0] - 'a' + 8 * (t[1] - '1'), to = t[2] - 'a' + 8 * (t[3] - '1');
    if (side) from ^= 56, to ^= 56;
    return make_move_word(from, to, MOVE_NORMAL);
}

uint8_t own_may_null() { return white_to_move ? MAT_WHITE_MAY_NULL : MAT_BLACK_MAY_NULL; }

struct Outcome {
    int score;
    uint64_t nodes;
};

Outcome run(Role role, int beta, int depth, Move excluded = 0) {
    const uint64_t before = node_count;
    int s;
    if (role == CUT) s = white_to_move ? search_cut_white(beta, depth) : search_cut_black(beta, depth);
    else if (role == ALL) s = white_to_move ? search_all_white(beta, depth) : search_all_black(beta, depth);
    else if (role == SHALLOW) s = white_to_move ? search_shallow_white(beta, depth) : search_shallow_black(beta, depth);
    else
        s = white_to_move ? search_all_excluded_white(beta, depth, excluded)
                          : search_all_excluded_black(beta, depth, excluded);
    return {s, node_count - before};
}

// The key a node of this role keeps its bounds under.
uint64_t node_key(Role role, Move excluded) {
    if (role != EXCLUDED) return current_record->key;
    return white_to_move ? excluded_move_key<WHITE>(excluded) : excluded_move_key<BLACK>(excluded);
}

const TtEntry* entry_for(uint64_t key) {
    const TtEntry* b = tt_bucket(key);
    for (int i = 0; i < 4; i++)
        if (b[i].lock == tt_lock(key) && (b[i].lower_depth || b[i].upper_depth)) return b + i;
    return nullptr;
}

int deepest_lower_bound(uint64_t key) {
    const TtEntry* b = tt_bucket(key);
    int depth = 0;
    for (int i = 0; i < 4; i++)
        if (b[i].lock == tt_lock(key)) depth = std::max(depth, int(b[i].lower_depth));
    return depth;
}

// A bound below beta that cuts nothing but names a move that does not fit the position: the
// expected-cut node then has a hash move and no internal deepening, and the picker drops it.
void store_unplayable_hash_move(int beta, int side) {
    tt_store_lower(current_record->key, parse("a3a6", side), 1, beta - 5000, 0);
}

std::vector<Move> made_moves() {
    std::vector<Move> moves;
    for (const MadeMove& m : watch.made) moves.push_back(m.move);
    return moves;
}

// ---------------------------------------------------------------------------------------------
// Null move

// A queen up with a pawn hanging.
const char* const QUEEN_UP = "4k3/8/8/1p6/8/8/8/1Q2K3 w - - 0 1";
// Queen and bishop are boxed in by their own pawns: only the king can move.
const char* const QUEEN_BOXED = "n6k/1K6/8/8/8/8/PPP5/QB6 w - - 0 1";


TEST_F(CutAllNodes, NullMoveGate) {
    enum Setting { PLAIN, NO_PERMISSION, UPPER_BELOW_BETA, NO_CLOCK };
    struct Case {
        const char* fen;
        int beta_over_eval;
        Setting setting;
        bool null_cutoff;
        const char* why;
    };
    const Case cases[] = {
        {QUEEN_UP, 0, PLAIN, true, "the static score reaches beta"},
        {QUEEN_UP, 1, PLAIN, false, "the static score is one below beta"},
        {QUEEN_UP, 0, NO_PERMISSION, false, "the material flags forbid a null move"},
        {QUEEN_UP, 0, UPPER_BELOW_BETA, false, "a stored upper bound lies below beta"},
        {QUEEN_UP, 0, NO_CLOCK, true, "without a clock, king and queen can both move"},
        {QUEEN_BOXED, 0, PLAIN, true, "with a clock the mobility guard is not asked"},
        {QUEEN_BOXED, 0, NO_CLOCK, false, "without a clock only the king can move"},
    };
    const int depth = 10;
    for (const Case& c : cases) {
        for (Role role : {CUT, ALL, EXCLUDED}) {
            for (int side = 0; side < 2; side++) {
                const std::string what = std::string(c.why) + ", " + role_names[role] + ", side " + char('0' + side);
                ASSERT_TRUE(watch_position(c.fen, side));
                const std::string before = current_fen();
                ASSERT_TRUE(current_record->material_flags & own_may_null()) << what;
                const int beta = current_record->eval + c.beta_over_eval;
                const Move excluded = role == EXCLUDED ? parse("e1d2", side) : 0;
                const uint64_t key = node_key(role, excluded);
                if (c.setting == NO_PERMISSION) current_record->material_flags &= uint8_t(~own_may_null());
                if (c.setting == UPPER_BELOW_BETA) tt_store_upper(key, 1, beta - 1, 0);
                // The position after a null move fails low for the opponent, deep enough for
                // every search of it: a null move, once tried, cuts whatever beta is.
                tt_store_upper(current_record->key ^ zobrist_side, 60, -beta - 50, 0);
                no_time_limit = c.setting == NO_CLOCK;
                const Outcome o = run(role, beta, depth, excluded);
                no_time_limit = 0;
                EXPECT_EQ(current_fen(), before) << what;
                EXPECT_GE(o.score, beta) << what;
                // A null-move cutoff is stored without a move, a cutoff by a move with it.
                const TtEntry* e = entry_for(key);
                ASSERT_NE(e, nullptr) << what;
                EXPECT_EQ(e->lower_depth, depth) << what;
                EXPECT_EQ(e->move == 0, c.null_cutoff) << what;
                EXPECT_EQ(watch.made.empty(), c.null_cutoff) << what << ": moves made at the node";
            }
        }
    }
}

// The verification search runs at d - 10, by the quiescence search up to depth 11, by the
// shallow node up to 19 and from 20 on by the node's own routine; the singular test verifies
// only from depth 18 on, with itself. A bound stored for the node's position (with a move, so
// that the node itself has a hash move and stores nothing) answers the verification when it
// is at least as deep as the verification search, and then the node returns it.
TEST_F(CutAllNodes, NullMoveVerificationDepths) {
    struct Case {
        Role role;
        int depth;
        int stored_depth;
        bool answers;
    };
    const Case cases[] = {
        {CUT, 10, 1, true},       {CUT, 11, 1, true},       {CUT, 12, 2, true},  {CUT, 12, 1, false},
        {CUT, 19, 9, true},       {CUT, 19, 8, false},      {CUT, 20, 10, true}, {CUT, 20, 9, false},
        {ALL, 10, 1, true},       {ALL, 12, 2, true},       {ALL, 12, 1, false}, {ALL, 19, 9, true},
        {ALL, 19, 8, false},      {ALL, 20, 10, true},      {ALL, 20, 9, false}, {EXCLUDED, 17, 16, false},
        {EXCLUDED, 18, 8, true},  {EXCLUDED, 18, 7, false}, {EXCLUDED, 20, 10, true}, {EXCLUDED, 20, 9, false},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(role_names[c.role]) + " d " + std::to_string(c.depth) +
                                     " stored " + std::to_string(c.stored_depth) + " side " + char('0' + side);
            ASSERT_TRUE(watch_position(QUEEN_UP, side));
            const int beta = current_record->eval;
            const int stored = beta + 321;
            const Move excluded = c.role == EXCLUDED ? parse("e1d2", side) : 0;
            const uint64_t key = node_key(c.role, excluded);
            tt_store_lower(key, parse("b1b5", side), c.stored_depth, stored, 0);
            const Outcome o = run(c.role, beta, c.depth, excluded);
            EXPECT_GE(o.score, beta) << what;
            EXPECT_EQ(o.score == stored, c.answers) << what << ": score " << o.score;
            // The node stores nothing over its hash move's bound; a verification search that
            // does not take the bound stores its own at its depth.
            const bool verified = c.role != EXCLUDED || c.depth >= 18;
            EXPECT_EQ(deepest_lower_bound(key), c.answers || !verified ? c.stored_depth : c.depth - 10) << what;
        }
    }
}

// A pawn fork that the quiescence search does not see: after a null move d5-d4, Black's only
// legal move, attacks both knights. Only a node searched with a reduction fails low on the
// threat, at once; the singular test has no threat test. With `below` set, the null-move
// position is answered from the table instead: its quiescence search lets the null move reach
// beta, and its search at two half-plies (d = 10) gives the null move beta - below, so the
// threat margin of 100 is met exactly (101 fails low at once, 100 does not).
void seed_null_move_position(int beta, int below) {
    const uint64_t k = current_record->key ^ zobrist_side;
    TtEntry* b = tt_bucket(k);
    b[0] = b[1] = TtEntry{};
    b[0].lock = b[1].lock = tt_lock(k);
    b[0].generation = b[1].generation = tt_current_generation();
    b[0].upper_depth = 1; // the quiescence probe meets this entry first
    b[0].upper_score = int16_t(-beta - 10);
    b[1].lower_depth = 60;
    b[1].move = uint16_t(UNPLAYABLE_MOVE);
    b[1].lower_score = int16_t(below - beta);
}

TEST_F(CutAllNodes, NullMoveThreatTest) {
    const char* const fork = "k7/p1B5/P7/3p4/8/2N1N3/6PP/6K1 w - - 0 1";
    struct Case {
        Role role;
        bool reduced;
        bool fails_low_at_once;
        int below; // 0: the fork
    };
    const Case cases[] = {
        {CUT, true, true, 0},       {CUT, false, false, 0},      {ALL, true, true, 0},
        {ALL, false, false, 0},     {EXCLUDED, true, false, 0},  {EXCLUDED, false, false, 0},
        {CUT, true, true, 101},     {CUT, true, false, 100},     {ALL, true, true, 101},
        {ALL, true, false, 100},    {EXCLUDED, true, false, 101},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(role_names[c.role]) + (c.reduced ? " reduced" : " unreduced") +
                                     " below " + std::to_string(c.below) + " side " + char('0' + side);
            ASSERT_TRUE(watch_position(c.below ? QUEEN_UP : fork, side));
            const int beta = current_record->eval;
            const Move excluded = c.role == EXCLUDED ? parse("h2h3", side) : 0;
            if (c.below) seed_null_move_position(beta, c.below);
            current_record->reduced = c.reduced;
            const Outcome o = run(c.role, beta, c.below ? 10 : 14, excluded);
            current_record->reduced = 0;
            if (c.fails_low_at_once) {
                EXPECT_EQ(o.score, beta - 1) << what;
                EXPECT_TRUE(watch.made.empty()) << what;
                EXPECT_EQ(entry_for(node_key(c.role, excluded)), nullptr) << what;
            } else {
                EXPECT_FALSE(watch.made.empty()) << what;
                EXPECT_NE(entry_for(node_key(c.role, excluded)), nullptr) << what;
            }
        }
    }
}

// "stop" arriving inside a deep verification search: the verification returns its beta,
// which is no bound, and the node returns beta without storing anything. Shallow and
// quiescence nodes finish their small subtrees with their own stores; no bound of ten
// half-plies or more is written after the stop.
TEST_F(CutAllNodes, StopInsideTheVerificationStoresNothing) {
    struct Case {
        Role role;
        int depth;
    };
    const Case cases[] = {{CUT, 20}, {CUT, 24}, {ALL, 20}, {EXCLUDED, 18}, {EXCLUDED, 22}};
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(role_names[c.role]) + " d " + std::to_string(c.depth) + " side " +
                                     char('0' + side);
            ASSERT_TRUE(watch_position(QUEEN_UP, side));
            const std::string before = current_fen();
            const int beta = current_record->eval;
            const Move excluded = c.role == EXCLUDED ? parse("e1d2", side) : 0;
            stop_may_null = own_may_null();
            watch.stop_now = stop_in_verification;
            const Outcome o = run(c.role, beta, c.depth, excluded);
            ASSERT_TRUE(watch.stopped) << what;
            EXPECT_TRUE(stop_search) << what;
            stop_search = 0;
            EXPECT_EQ(o.score, beta) << what;
            EXPECT_EQ(current_fen(), before) << what;
            EXPECT_TRUE(current_record->material_flags & own_may_null()) << what << ": permission restored";
            int deep_changes = 0;
            for (int i = 0; i < tt_entries; i++) {
                const TtEntry& now = tt[i];
                const TtEntry& then = table_at_stop[i];
                if (std::memcmp(&now, &then, sizeof(TtEntry)) != 0 && tt_entry_depth(now) >= 10) deep_changes++;
            }
            EXPECT_EQ(deep_changes, 0) << what;
            const TtEntry* e = entry_for(node_key(c.role, excluded));
            EXPECT_TRUE(e == nullptr || e->lower_depth < c.depth) << what;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Captures-only mode

// No capture and no check for White; quiet moves only.
const char* const QUIET_ONLY = "k7/p7/8/8/8/8/7P/4K2N w - - 0 1";
// The same with a Black pawn on g3 to take.
const char* const PAWN_TO_TAKE = "k7/p7/8/8/8/6p1/7P/4K2N w - - 0 1";

TEST_F(CutAllNodes, CapturesOnlyThresholds) {
    enum Made { QUIETS, CAPTURES, NOTHING };
    struct Case {
        Role role;
        const char* fen;
        int depth;
        int gap; // beta - eval
        Made made;
    };
    const Case cases[] = {
        // Expected-cut: captures only from 96d - 480, pawns thinned from 96d - 192, below depth 20.
        {CUT, QUIET_ONLY, 10, 479, QUIETS},
        {CUT, QUIET_ONLY, 10, 480, NOTHING},
        {CUT, PAWN_TO_TAKE, 10, 767, CAPTURES},
        {CUT, PAWN_TO_TAKE, 10, 768, NOTHING},
        {CUT, QUIET_ONLY, 19, 1343, QUIETS},
        {CUT, QUIET_ONLY, 19, 1344, NOTHING},
        {CUT, PAWN_TO_TAKE, 19, 1631, CAPTURES},
        {CUT, PAWN_TO_TAKE, 19, 1632, NOTHING},
        {CUT, QUIET_ONLY, 20, 5000, QUIETS},
        // Expected-all and singular test: captures only from 96d - 384.
        {ALL, QUIET_ONLY, 10, 575, QUIETS},
        {ALL, QUIET_ONLY, 10, 576, NOTHING},
        {ALL, PAWN_TO_TAKE, 10, 767, CAPTURES},
        {ALL, PAWN_TO_TAKE, 10, 768, NOTHING},
        {ALL, QUIET_ONLY, 19, 1439, QUIETS},
        {ALL, QUIET_ONLY, 19, 1440, NOTHING},
        {ALL, PAWN_TO_TAKE, 19, 1631, CAPTURES},
        {ALL, PAWN_TO_TAKE, 19, 1632, NOTHING},
        {ALL, QUIET_ONLY, 20, 5000, QUIETS},
        {EXCLUDED, QUIET_ONLY, 10, 575, QUIETS},
        {EXCLUDED, QUIET_ONLY, 10, 576, NOTHING},
        {EXCLUDED, PAWN_TO_TAKE, 19, 1631, CAPTURES},
        {EXCLUDED, PAWN_TO_TAKE, 19, 1632, NOTHING},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(role_names[c.role]) + " " + c.fen + " d " + std::to_string(c.depth) +
                                     " gap " + std::to_string(c.gap) + " side " + char('0' + side);
            ASSERT_TRUE(watch_position(c.fen, side));
            const int beta = current_record->eval + c.gap;
            if (c.role == CUT) store_unplayable_hash_move(beta, side);
            const Outcome o = run(c.role, beta, c.depth, 0);
            int captures = 0;
            for (const MadeMove& m : watch.made) captures += board[move_to(m.move)] != EMPTY;
            switch (c.made) {
            case QUIETS:
                EXPECT_GT(int(watch.made.size()), captures) << what;
                break;
            case CAPTURES:
                EXPECT_FALSE(watch.made.empty()) << what;
                EXPECT_EQ(int(watch.made.size()), captures) << what;
                break;
            case NOTHING: {
                // Nothing to search is a fail low, never a position without moves.
                EXPECT_TRUE(watch.made.empty()) << what;
                EXPECT_EQ(o.score, beta - 1) << what;
                const TtEntry* e = entry_for(node_key(c.role, 0));
                ASSERT_NE(e, nullptr) << what;
                EXPECT_EQ(e->upper_depth, c.depth) << what;
                EXPECT_EQ(e->flags & TT_CUT_UPPER, c.role == CUT ? TT_CUT_UPPER : 0) << what;
                break;
            }
            }
        }
    }
}

// The captures-only picker returns a hash move that gives check once as the hash move and
// again among the checks; it is searched both times.
TEST_F(CutAllNodes, CheckingHashMoveSearchedTwiceInCapturesOnlyMode) {
    const char* const fen = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"; // the rook's only check: Ra8+
    for (Role role : {CUT, ALL}) {
        for (int side = 0; side < 2; side++) {
            const Move check = parse("a1a8", side);
            for (bool hashed : {false, true}) {
                ASSERT_TRUE(watch_position(fen, side));
                const int beta = current_record->eval + 1000;
                if (hashed) tt_store_lower(current_record->key, check, 1, beta - 5000, 0);
                else if (role == CUT) store_unplayable_hash_move(beta, side);
                run(role, beta, 10, 0);
                const std::vector<Move> expected(hashed ? 2 : 1, check);
                EXPECT_EQ(made_moves(), expected) << role_names[role] << (hashed ? " hashed" : "") << " side " << side;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Pruning and reductions

// Twelve quiet moves, none a check or a capture, and all lose: the pawn on a2 queens next.
const char* const PAWN_QUEENS = "k7/8/8/8/4K3/8/p7/3N4 w - - 0 1";

// Late-move pruning before the make after more than five moves, while d < 17, when beta -
// eval > margin + gain - 88 - 4 count; margin 2 << (d - 6) in the expected-cut node, 10 <<
// (d - 6) in the expected-all node. Fresh gains are 0: at d = 10 and count 6 the cut node
// prunes from beta - eval = -79 on, the all node from 49 on. At d = 16 the margins are far
// beyond any gap this side of the captures-only mode, and at d = 17 nothing is pruned.
TEST_F(CutAllNodes, LateMovePruningMargins) {
    struct Case {
        Role role;
        int depth;
        int gap;
        int made;
    };
    const Case cases[] = {
        {CUT, 10, -79, 6}, {CUT, 10, -80, 7}, {CUT, 16, -79, 12}, {CUT, 16, 1000, 12}, {CUT, 17, -79, 12},
        {ALL, 10, 49, 6},  {ALL, 10, 48, 7},  {ALL, 16, 49, 12},  {ALL, 16, 1000, 12}, {ALL, 17, 49, 12},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(role_names[c.role]) + " d " + std::to_string(c.depth) + " gap " +
                                     std::to_string(c.gap) + " side " + char('0' + side);
            ASSERT_TRUE(watch_position(PAWN_QUEENS, side));
            const int beta = current_record->eval + c.gap;
            current_record->material_flags &= uint8_t(~own_may_null());
            if (c.role == CUT) store_unplayable_hash_move(beta, side);
            const Outcome o = run(c.role, beta, c.depth, 0);
            EXPECT_EQ(o.score, beta - 1) << what;
            EXPECT_EQ(int(watch.made.size()), c.made) << what;
        }
    }
}

// Exchange pruning of quiet moves in the expected-all node, while d <= 16, when beta - eval >
// (4 << (d - 6)) - 250: at d = 10 from -185 on, the knight's two moves onto squares a pawn
// guards are not made; at d = 16 and 17 they are. (All moves lose: the pawn on a2 queens.)
TEST_F(CutAllNodes, ExchangePruningMargins) {
    const char* const fen = "k7/8/8/8/3p3K/8/p7/3N4 w - - 0 1";
    struct Case {
        int depth;
        int gap;
        bool pruned;
    };
    const Case cases[] = {{10, -185, true}, {10, -186, false}, {16, -185, false}, {17, -185, false}};
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = "d " + std::to_string(c.depth) + " gap " + std::to_string(c.gap) + " side " +
                                     char('0' + side);
            ASSERT_TRUE(watch_position(fen, side));
            const int beta = current_record->eval + c.gap;
            current_record->material_flags &= uint8_t(~own_may_null());
            run(ALL, beta, c.depth, 0);
            const std::vector<Move> made = made_moves();
            for (const char* losing : {"d1c3", "d1e3"}) {
                const bool was_made = std::find(made.begin(), made.end(), parse(losing, side)) != made.end();
                EXPECT_EQ(was_made, !c.pruned) << what << " " << losing;
            }
        }
    }
}

// Futility after the make, while d < 17: from the fourth move (expected-cut) or the seventh
// (expected-all, singular test) on, a quiet move that raises no threat is unmade without a
// search of its child when (4 << (d - 6)) - c < beta + 2 count - 30, c the child's static score.
// Each case puts beta on the smallest value that drops the move of the given count, and one
// below it, where the child is searched (and stores its bound). The depths keep the late-move
// pruning before the make and the child's own early exits out of the way; the order is taken
// first with beta far below, where nothing is pruned.
TEST_F(CutAllNodes, FutilityMargin) {
    struct Case {
        Role role;
        int depth;
        size_t count;
    };
    const Case cases[] = {{CUT, 10, 3}, {CUT, 11, 4}, {ALL, 12, 6}, {ALL, 12, 7}, {EXCLUDED, 12, 6}};
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(role_names[c.role]) + " d " + std::to_string(c.depth) + " count " +
                                     std::to_string(c.count) + " side " + char('0' + side);
            auto start = [&](int beta) {
                EXPECT_TRUE(watch_position(PAWN_QUEENS, side));
                current_record->material_flags &= uint8_t(~own_may_null());
                if (c.role == CUT) store_unplayable_hash_move(beta, side);
            };
            start(current_record->eval - 300);
            const int eval = current_record->eval;
            run(c.role, eval - 300, c.depth, 0);
            const std::vector<Move> order = made_moves();
            ASSERT_GT(order.size(), c.count + 1) << what;
            const Move m = order[c.count];
            // The last move is the one the singular test leaves out: it counts after m.
            const Move excluded = c.role == EXCLUDED ? order.back() : 0;
            white_to_move ? make_move_white(m) : make_move_black(m);
            evaluate(eval, eval, 600, m);
            const int child_eval = current_record->eval;
            white_to_move ? unmake_move_black(m) : unmake_move_white(m);
            const int dropped_from = (4 << (c.depth - 6)) - child_eval - 2 * int(c.count) + 31;
            for (int beta : {dropped_from, dropped_from - 1}) {
                start(beta);
                run(c.role, beta, c.depth, excluded);
                int child_depth = -1;
                for (const MadeMove& made : watch.made)
                    if (made.move == m) child_depth = made.child_depth;
                ASSERT_GE(child_depth, 0) << what << " beta " << beta << ": the move is made";
                EXPECT_EQ(child_depth == 0, beta == dropped_from) << what << " beta " << beta;
            }
        }
    }
}

// The depth each move's child is searched at, by the move's place: in the expected-cut node
// quiet moves go to d - 6 - floor(log2(count + 4)), in the expected-all node the first three
// go to d - 2 and the later ones to d - 2 - floor(log2(count + 1)). (Every child here fails
// high on a stored bound of its own depth.)
TEST_F(CutAllNodes, ReducedDepthsByMoveCount) {
    const std::vector<int> cut_depths = {2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::vector<int> all_depths = {8, 8, 8, 6, 6, 6, 6, 5, 5, 5, 5, 5};
    for (Role role : {CUT, ALL}) {
        for (int side = 0; side < 2; side++) {
            ASSERT_TRUE(watch_position(PAWN_QUEENS, side));
            const int beta = current_record->eval - 200;
            current_record->material_flags &= uint8_t(~own_may_null());
            if (role == CUT) store_unplayable_hash_move(beta, side);
            run(role, beta, 10, 0);
            std::vector<int> depths;
            for (const MadeMove& m : watch.made) depths.push_back(m.child_depth);
            EXPECT_EQ(depths, role == CUT ? cut_depths : all_depths) << role_names[role] << " side " << side;
        }
    }
}

// Futility spares a quiet move that raises the threat on the enemy king above the level of the
// node's own position. Qd1-h5 (the knight on g5 then backs Qxh7 mate: level 0 to 2) and Qd1-f3
// (no threat) leave White 22 and 25 above its static score, far short of beta = eval + 150
// with any of these margins. Both moves carry a large gain statistic, so that late-move pruning
// lets them through to the make and futility judges them on their evaluation.
TEST_F(CutAllNodes, FutilitySparesAThreatOnTheKing) {
    const char* const fen = "r4rk1/pp3ppp/8/6N1/8/8/PP3PPP/3Q2K1 w - - 0 1";
    struct Case {
        Role role;
        int depth;
    };
    const Case cases[] = {{CUT, 10}, {ALL, 10}, {EXCLUDED, 10}, {SHALLOW, 4}};
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(role_names[c.role]) + " side " + char('0' + side);
            ASSERT_TRUE(watch_position(fen, side));
            const Move threat = parse("d1h5", side), plain = parse("d1f3", side);
            for (Move m : {threat, plain}) gain_table[board[move_from(m)]][m & 0xfff] = 1000;
            const int beta = current_record->eval + 150;
            if (c.role == CUT) store_unplayable_hash_move(beta, side);
            run(c.role, beta, c.depth, c.role == EXCLUDED ? parse("a2a3", side) : 0);
            const MadeMove* t = made_move(threat);
            const MadeMove* p = made_move(plain);
            ASSERT_NE(t, nullptr) << what;
            ASSERT_NE(p, nullptr) << what;
            EXPECT_TRUE(t->searched) << what << ": the threat is searched";
            EXPECT_GE(t->child_depth, 2) << what;
            EXPECT_FALSE(p->searched) << what << ": the plain move is pruned";
        }
    }
}

// The singular extension of the expected-cut node's hash move at d = 16: when every other move
// stays below beta - 32 the hash move gets two half-plies (one beyond ply 4), below beta - 64
// one more, and up to ply 2 yet another. With a second move as good as the hash move the test
// leaves the extension the hash move had: one half-ply, for its pawn now passed on the fifth
// rank. The extension shows in the depth the child is searched at, 14 + e.
TEST_F(CutAllNodes, SingularExtensionByPly) {
    const char* const singular = "6k1/6pp/8/3q4/4P3/8/6PP/1N4K1 w - - 0 1"; // only exd5 wins the queen
    const char* const twice = "6k1/6pp/8/3q4/4P3/2N5/6PP/6K1 w - - 0 1";   // Nxd5 wins it too
    struct Case {
        const char* fen;
        int ply;
        int extension;
    };
    const Case cases[] = {{singular, 0, 4}, {singular, 2, 4}, {singular, 3, 3}, {singular, 4, 3},
                          {singular, 5, 2}, {twice, 0, 1}};
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(c.fen) + " ply " + std::to_string(c.ply) + " side " + char('0' + side);
            ASSERT_TRUE(watch_position(c.fen, side));
            current_record->ply = int8_t(c.ply);
            const int beta = current_record->eval + 500;
            const Move hash = parse("e4d5", side);
            tt_store_lower(current_record->key, hash, 1, beta - 5000, 0);
            const Outcome o = run(CUT, beta, 16, 0);
            EXPECT_GE(o.score, beta) << what;
            int child_depth = -1;
            for (const MadeMove& m : watch.made)
                if (m.move == hash) child_depth = m.child_depth;
            EXPECT_EQ(child_depth, 14 + c.extension) << what;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// No moves

// Stalemate scores the other side's draw value in the full sequence; the singular test and the
// captures-only mode fail low instead and store the bound.
TEST_F(CutAllNodes, NoLegalMove) {
    const char* const stalemate = "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1";
    struct Case {
        Role role;
        int gap;
        bool stalemate_score;
    };
    const Case cases[] = {{CUT, 1, true},     {ALL, 1, true},      {EXCLUDED, 1, false},
                          {CUT, 5000, false}, {ALL, 5000, false}, {EXCLUDED, 5000, false}};
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(role_names[c.role]) + " gap " + std::to_string(c.gap) + " side " +
                                     char('0' + side);
            ASSERT_TRUE(watch_position(stalemate, side));
            // Uneven draw values, mirrored with the position.
            draw_value_white = side ? -7 : 7;
            draw_value_black = side ? 7 : -7;
            const int beta = current_record->eval + c.gap;
            const Outcome o = run(c.role, beta, 10, 0);
            if (c.stalemate_score) {
                EXPECT_EQ(o.score, -7) << what;
                EXPECT_EQ(entry_for(node_key(c.role, 0)), nullptr) << what;
            } else {
                EXPECT_EQ(o.score, beta - 1) << what;
                const TtEntry* e = entry_for(node_key(c.role, 0));
                ASSERT_NE(e, nullptr) << what;
                EXPECT_EQ(e->upper_depth, 10) << what;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The singular test's own key and move

const char* const MIDDLEGAME = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// The excluded-move key keeps the singular test's bounds apart from the position's own: a
// bound under one key is neither seen nor changed by searches under the other.
TEST_F(CutAllNodes, ExcludedMoveKeyKeepsItsBoundsApart) {
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(watch_position(MIDDLEGAME, side));
        const int beta = current_record->eval;
        const Move excluded = parse("c3d5", side);
        const uint64_t own = node_key(ALL, 0), apart = node_key(EXCLUDED, excluded);
        ASSERT_NE(tt_bucket(own), tt_bucket(apart));

        // A cutting bound under the position's key: the expected-all node takes it, the
        // singular test searches.
        tt_store_lower(own, parse("h2h3", side), 30, beta + 77, 0);
        EXPECT_EQ(run(ALL, beta, 12, 0).score, beta + 77);
        const TtEntry own_entry = *entry_for(own);
        Outcome o = run(EXCLUDED, beta, 12, excluded);
        EXPECT_GT(o.nodes, 0u) << "side " << side;
        EXPECT_EQ(std::memcmp(entry_for(own), &own_entry, sizeof(TtEntry)), 0) << "side " << side;
        const TtEntry* e = entry_for(apart);
        ASSERT_NE(e, nullptr) << "side " << side;
        EXPECT_EQ(tt_entry_depth(*e), 12) << "side " << side;

        // And the other way round.
        for (Role role : {CUT, ALL}) {
            ASSERT_TRUE(watch_position(MIDDLEGAME, side));
            tt_store_lower(apart, parse("h2h3", side), 30, beta + 55, 0);
            EXPECT_EQ(run(EXCLUDED, beta, 12, excluded).score, beta + 55);
            EXPECT_TRUE(watch.made.empty());
            const TtEntry apart_entry = *entry_for(apart);
            o = run(role, beta, 12, 0);
            EXPECT_NE(o.score, beta + 55) << role_names[role] << " side " << side;
            EXPECT_GT(o.nodes, 0u) << role_names[role] << " side " << side;
            EXPECT_EQ(std::memcmp(entry_for(apart), &apart_entry, sizeof(TtEntry)), 0) << "side " << side;
        }
    }
}

// The excluded move is never made, even as the hash move and the first killer, and is not
// counted. When it is the only legal move the test fails low (the move is singular).
TEST_F(CutAllNodes, ExcludedMoveIsNeverMade) {
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(watch_position(MIDDLEGAME, side));
        const int beta = current_record->eval;
        const Move excluded = parse("c3d5", side);
        tt_store_lower(node_key(EXCLUDED, excluded), excluded, 2, beta - 3000, 0);
        current_record->killer1 = uint16_t(excluded);
        run(EXCLUDED, beta, 12, excluded);
        const std::vector<Move> made = made_moves();
        EXPECT_FALSE(made.empty()) << "side " << side;
        EXPECT_EQ(std::find(made.begin(), made.end(), excluded), made.end()) << "side " << side;
    }

    // White's only legal move is c2-c3.
    const char* const one_move = "1r5k/8/7p/7P/2p5/p7/P1P5/K7 w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(watch_position(one_move, side));
        const int beta = current_record->eval + 1;
        const Move only = parse("c2c3", side);
        const Outcome plain = run(ALL, beta, 10, 0);
        EXPECT_EQ(made_moves(), std::vector<Move>(1, only)) << "side " << side;
        EXPECT_NE(plain.score, beta - 1) << "side " << side;
        ASSERT_TRUE(watch_position(one_move, side));
        const Outcome o = run(EXCLUDED, beta, 10, only);
        EXPECT_EQ(o.score, beta - 1) << "side " << side;
        EXPECT_TRUE(watch.made.empty()) << "side " << side;
        const TtEntry* e = entry_for(node_key(EXCLUDED, only));
        ASSERT_NE(e, nullptr) << "side " << side;
        EXPECT_EQ(e->upper_depth, 10) << "side " << side;
    }
}

} // namespace
