#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "position/position.h"
#include "protocol/time_control.h"
#include "protocol/uci.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/stdin_pipe.h"

namespace {

int64_t fake_ms = 0;
int64_t fake_clock() { return fake_ms; }

// Standard input becomes a pipe the test writes command lines into; its write end stays open,
// so the input never ends.
int input_pipe = -1;
int64_t (*real_clock)() = nullptr;

class TimeCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        input_pipe = stdin_from_pipe();
        ASSERT_GE(input_pipe, 0);
        real_clock = ms_clock_source;
    }

    static void TearDownTestSuite() { ms_clock_source = real_clock; }

    void SetUp() override {
        ms_clock_source = fake_clock;
        fake_ms = 1000000;
        search_start_us = fake_ms * 1000;
        searching = 1;
        stop_search = 0;
        pondering = 0;
        stop_on_ponderhit = 0;
        score_dropped = 0;
        research_pending = 0;
        time_extended = 0;
        time_factor = 1.0f;
        max_depth = 255;
        no_time_limit = 0;
        time_target_us = time_soft_us = 1000000;
        time_quarter_us = 250000;
        time_three_quarters_us = 750000;
        time_hard_us = 5000000;
    }

    void TearDown() override {
        searching = 0;
        stop_search = 0;
        pondering = 0;
        stop_on_ponderhit = 0;
    }

    static void send(const char* text) {
        ASSERT_EQ(write(input_pipe, text, std::strlen(text)), ssize_t(std::strlen(text)));
    }

    // Runs the check at a point elapsed milliseconds into the search.
    static void check_at(int64_t elapsed_ms, int next_depth) {
        fake_ms = search_start_us / 1000 + elapsed_ms;
        check_time_and_input(next_depth);
    }
};

TEST_F(TimeCheck, RulesByDepthAndTime) {
    struct Case {
        const char* what;
        int64_t elapsed_ms;
        int next_depth;
        int depth_limit;
        uint8_t dropped, research;
        bool stops;
    } cases[] = {
        {"within every limit", 100, 20, 255, 0, 0, false},
        {"next iteration beyond the depth limit", 0, 6, 5, 0, 0, true},
        {"iteration at the depth limit", 0, 5, 5, 0, 0, false},
        {"node poll past the hard limit", 5001, 0, 255, 0, 0, true},
        {"node poll at the hard limit", 5000, 0, 255, 0, 0, false},
        {"node poll past the target", 4000, 0, 255, 0, 0, false},
        {"shallow iteration past the target", 4000, 7, 255, 0, 0, false},
        {"deep iteration at the target", 1000, 8, 255, 0, 0, true},
        {"deep iteration at three quarters", 750, 8, 255, 0, 0, true},
        {"deep iteration below three quarters", 749, 8, 255, 0, 0, false},
        {"re-search pending at three quarters", 750, 8, 255, 0, 1, false},
        {"re-search pending at the target", 1000, 8, 255, 0, 1, true},
        {"score dropped at the target", 4000, 8, 255, 1, 0, false},
        {"score dropped past the hard limit", 5001, 8, 255, 1, 0, true},
        {"score dropped beyond the depth limit", 0, 9, 8, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        max_depth = c.depth_limit;
        score_dropped = c.dropped;
        research_pending = c.research;
        check_at(c.elapsed_ms, c.next_depth);
        EXPECT_EQ(stop_search, c.stops ? 1 : 0);
        EXPECT_EQ(stop_on_ponderhit, 0);
        EXPECT_EQ(time_extended, 0);
    }
}

TEST_F(TimeCheck, NothingWhileNotSearching) {
    searching = 0;
    check_at(100000, 300);
    EXPECT_EQ(stop_search, 0);
}

// A period ratio above 1.05 lets exactly one soft-limit decision pass.
TEST_F(TimeCheck, OneExtension) {
    for (int64_t elapsed : {1000, 800}) { // the target rule, then the three-quarters rule
        SCOPED_TRACE(elapsed);
        SetUp();
        time_factor = 1.2f;
        check_at(elapsed, 8);
        EXPECT_EQ(stop_search, 0);
        EXPECT_EQ(time_extended, 1);
        check_at(elapsed, 8);
        EXPECT_EQ(stop_search, 1);
    }
    // 1.05 in single precision lies below 1.05: no extension.
    SetUp();
    time_factor = 1.05f;
    check_at(1000, 8);
    EXPECT_EQ(stop_search, 1);
    EXPECT_EQ(time_extended, 0);
}

TEST_F(TimeCheck, PollDispatchesWaitingLines) {
    send("isready\nisready\n");
    testing::internal::CaptureStdout();
    check_at(100, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\nreadyok\n");

    // A "stop" ends the poll: what follows it waits for the command loop.
    send("stop\nisready\n");
    testing::internal::CaptureStdout();
    check_at(100, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(stop_search, 1);

    // A stop decided by the clock does not poll either.
    stop_search = 0;
    check_at(6000, 0);
    EXPECT_EQ(stop_search, 1);
    stop_search = 0;
    testing::internal::CaptureStdout();
    check_at(100, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\n");
}

// While pondering every stop is held back; "ponderhit" then stops at once, "stop" always.
TEST_F(TimeCheck, HeldBackStopWhilePondering) {
    pondering = 1;
    check_at(5001, 0);
    EXPECT_EQ(stop_search, 0);
    EXPECT_EQ(stop_on_ponderhit, 1);
    // Both soft rules are passed too, and the poll still runs.
    send("isready\n");
    testing::internal::CaptureStdout();
    check_at(6000, 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\n");
    EXPECT_EQ(stop_search, 0);

    send("ponderhit\n");
    check_at(6000, 0);
    EXPECT_EQ(pondering, 0);
    EXPECT_EQ(stop_search, 1);

    SetUp();
    pondering = 1;
    max_depth = 5;
    check_at(0, 6);
    EXPECT_EQ(stop_on_ponderhit, 1);
    send("stop\n");
    check_at(0, 0);
    EXPECT_EQ(stop_search, 1);
    EXPECT_EQ(pondering, 1);
}

void go(const char* text) {
    std::string line(text);
    parse_go(&line[0]);
}

// "ponderhit" adds the time spent pondering to the target, in proportion to target over hard.
TEST_F(TimeCheck, PonderhitRescalesOnlyAClockedPonderSearch) {
    first_search_of_game = 0;
    white_to_move = 1;
    go("go ponder wtime 60000 btime 60000");
    ASSERT_EQ(time_target_us, 1190000);
    ASSERT_EQ(time_hard_us, 9916666);
    fake_ms = search_start_us / 1000 + 2000;
    char line[] = "ponderhit";
    dispatch_command(line);
    EXPECT_EQ(pondering, 0);
    EXPECT_EQ(time_target_us, 1430000);
    EXPECT_EQ(time_soft_us, 1430000);
    EXPECT_EQ(time_quarter_us, 357500);
    EXPECT_EQ(time_three_quarters_us, 1072500);
    EXPECT_EQ(time_hard_us, 9916666);
    // A second "ponderhit" finds a normal search.
    rescale_time_on_ponderhit();
    EXPECT_EQ(time_target_us, 1430000);

    // Not a ponder search, or no clock, or no search running: the budget stays.
    const char* lines[] = {"go wtime 60000 btime 60000", "go ponder", "go ponder movetime 100"};
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        go(text);
        int64_t target = time_target_us, hard = time_hard_us, quarter = time_quarter_us;
        rescale_time_on_ponderhit();
        EXPECT_EQ(time_target_us, target);
        EXPECT_EQ(time_hard_us, hard);
        EXPECT_EQ(time_quarter_us, quarter);
    }
    go("go ponder wtime 60000 btime 60000");
    searching = 0;
    rescale_time_on_ponderhit();
    EXPECT_EQ(time_target_us, 1190000);
}

// Near the fifty-move limit the root cuts the table's depths before its first iteration; the
// walk reads the input between its slices as the search would. "isready" is answered and the
// walk goes on, and so does a ponder search turned into a clocked one by "ponderhit"; "stop",
// or "ponderhit" with a stop held back, ends the walk where it is.
TEST_F(TimeCheck, DepthCutReadsTheInputBetweenSlices) {
    if (tt_entries != 262144) set_hash_size(4);
    ASSERT_GT(tt_entries, TT_CLIP_SLICE_ENTRIES);
    struct Case {
        const char* go;
        const char* input;
        uint8_t held; // a stop held back for "ponderhit"
        const char* output;
        bool whole_table;
    } cases[] = {
        {"go infinite", "", 0, "", true},
        {"go infinite", "isready\n", 0, "readyok\n", true},
        {"go infinite", "stop\n", 0, "", false},
        {"go ponder wtime 100000 btime 100000", "ponderhit\n", 0, "", true},
        {"go ponder wtime 100000 btime 100000", "ponderhit\n", 1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.go) + " with " + c.input);
        SetUp();
        first_search_of_game = 0;
        white_to_move = 1;
        go(c.go);
        stop_on_ponderhit = c.held;
        TtEntry* const ends[] = {&tt[0], &tt[tt_entries - 1]};
        for (TtEntry* e : ends) {
            *e = TtEntry{};
            e->lock = 0x9e3779b9u;
            e->lower_depth = e->upper_depth = 20;
        }
        send(c.input);
        testing::internal::CaptureStdout();
        tt_clip_depths();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(tt[0].lower_depth, 1);
        EXPECT_EQ(tt[tt_entries - 1].lower_depth, c.whole_table ? 1 : 20);
        EXPECT_EQ(tt[tt_entries - 1].upper_depth, c.whole_table ? 1 : 20);
        EXPECT_EQ(stop_search, c.whole_table ? 0 : 1);
        EXPECT_EQ(pondering, 0);
    }
    tt_untouched = 0;
    tt_clear();
}

TEST(Clock, NeverGoesBack) {
    int64_t first = get_ms_clock();
    EXPECT_GE(get_ms_clock(), first);
}

} // namespace
