// What a node routine does with its own moves, watched through the clock of the node poll:
// with the poll running at every node, each unmake of a move made at the node under test is
// seen there (the record is back at the node, the child record still holds what the move and
// the child's search left in it). Shared by the unit tests of the deep, shallow and
// principal-variation nodes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "evaluation/evaluation.h"
#include "position/position.h"
#include "protocol/time_control.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/search_node_tests.h"
#include "tests/support/stdin_pipe.h"

constexpr int64_t WATCH_CLOCK_NOW_MS = 1000000;
constexpr int64_t WATCH_CLOCK_LATE_MS = WATCH_CLOCK_NOW_MS + 1000000000; // past every limit: a stop

// A value no move word takes. The watch leaves it in the child's own hash-move slot (the
// record above the child) after every move; a child still showing it at its unmake was not
// searched by any routine that clears that slot on entry (all but the principal-variation
// quiescence and the in-check shallow routine).
constexpr uint16_t UNTOUCHED_SLOT = 0xffff;

struct MadeMove {
    Move move;
    int child_depth;         // deepest bound stored for the child position when it was unmade
    uint8_t child_flags;     // that bound's flags
    bool searched;           // the child's own slot was cleared: a routine searched it
    uint8_t child_allowance; // the child record's horizon allowance
    uint64_t nodes;          // node_count then
};

struct PollWatch {
    PlyRecord* node = nullptr;
    std::vector<MadeMove> made;
    // Asked at every poll until it first returns true; then the clock runs out (a stop).
    bool (*stop_now)() = nullptr;
    bool stopped = false;
};
inline PollWatch watch;

inline int64_t watch_clock() {
    if (watch.node && current_record == watch.node) {
        const PlyRecord* child = watch.node + 1;
        PlyRecord* const slot = watch.node + 2;
        MadeMove m{child->move, 0, 0, slot->move != UNTOUCHED_SLOT, child->horizon_allowance, node_count};
        const TtEntry* b = tt_bucket(child->key);
        for (int i = 0; i < 4; i++)
            if (b[i].lock == tt_lock(child->key) && tt_entry_depth(b[i]) > m.child_depth) {
                m.child_depth = tt_entry_depth(b[i]);
                m.child_flags = b[i].flags;
            }
        watch.made.push_back(m);
        slot->move = UNTOUCHED_SLOT;
    }
    if (watch.stop_now && !watch.stopped && watch.stop_now()) {
        watch.stopped = true;
        return WATCH_CLOCK_LATE_MS;
    }
    return WATCH_CLOCK_NOW_MS;
}

// Searches run as under a clock that never runs out, polling at every node; standard input is
// a pipe that never delivers a line, so the poll finds nothing.
class NodeWatchTest : public SearchNodeTest {
  protected:
    static void SetUpTestSuite() {
        ASSERT_GE(stdin_from_pipe(), 0);
        real_clock_ = ms_clock_source;
    }
    static void TearDownTestSuite() { ms_clock_source = real_clock_; }

    void SetUp() override {
        SearchNodeTest::SetUp();
        ms_clock_source = watch_clock;
        watch = PollWatch();
        searching = 1;
        stop_search = 0;
        pondering = 0;
        poll_mask = 0;
        max_depth = 1000;
        search_start_us = WATCH_CLOCK_NOW_MS * 1000;
        time_hard_us = time_soft_us = time_target_us = time_three_quarters_us = 100000000000ll;
        no_time_limit = 0;
    }
    void TearDown() override {
        searching = 0;
        stop_search = 0;
        poll_mask = 0xffff;
        no_time_limit = 1;
        watch = PollWatch();
        SearchNodeTest::TearDown();
    }

  private:
    static inline int64_t (*real_clock_)() = nullptr;
};

// Sets up fen, or its colour mirror when side is 1, with a clear table and fresh move-order
// and gain statistics, so that a position and its mirror are searched in the same way, and
// watches the moves made from it.
inline bool watch_position(const std::string& fen, int side) {
    if (!set_fresh_position(fen, side, 64)) return false;
    clear_gain_table();
    watch = PollWatch();
    watch.node = current_record;
    (current_record + 2)->move = UNTOUCHED_SLOT;
    return true;
}

// The last making of move m at the node, nullptr when it was not made.
inline const MadeMove* made_move(Move m) {
    auto it = std::find_if(watch.made.rbegin(), watch.made.rend(), [m](const MadeMove& x) { return x.move == m; });
    return it == watch.made.rend() ? nullptr : &*it;
}
