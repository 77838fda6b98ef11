#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "position/position.h"
#include "protocol/time_control.h"

namespace {

void go(const char* text) {
    std::string line(text);
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    parse_go(buffer.data());
}

// A game in progress, no period open yet.
void reset_period(bool first_search, bool white) {
    first_search_of_game = first_search ? 1 : 0;
    white_to_move = white ? 1 : 0;
    last_movestogo = 0;
    period_movestogo = 0;
    white_period_time_us = black_period_time_us = 0;
}

struct Budget {
    int64_t target, hard, quarter, three_quarters;
    int poll;
};

void expect_budget(const Budget& b) {
    EXPECT_EQ(no_time_limit, 0);
    EXPECT_EQ(time_target_us, b.target);
    EXPECT_EQ(time_soft_us, b.target);
    EXPECT_EQ(time_hard_us, b.hard);
    EXPECT_EQ(time_quarter_us, b.quarter);
    EXPECT_EQ(time_three_quarters_us, b.three_quarters);
    EXPECT_EQ(poll_mask, b.poll);
}

struct ClockCase {
    const char* line;
    bool first_search;
    bool white;
    Budget budget;
};

// Both builds must give these exact figures: the single-precision steps round alike.
const ClockCase CLOCK_CASES[] = {
    // The first search of a game gets 4/3 of the target, not of the hard limit.
    {"go wtime 60000 btime 60000", true, true, {1586666, 9916666, 396666, 1189999, 8191}},
    {"go wtime 60000 btime 60000", false, true, {1190000, 9916666, 297500, 892500, 8191}},
    {"go wtime 1000", false, true, {18000, 150000, 4500, 13500, 1023}},
    {"go wtime 1000 btime 60000", false, false, {1190000, 9916666, 297500, 892500, 8191}},
    // Each side's own clock and increment, whichever side moves.
    {"go wtime 60000 btime 60000 winc 0 binc 5000", false, true, {1190000, 9916666, 297500, 892500, 8191}},
    {"go wtime 60000 btime 60000 winc 0 binc 5000", false, false, {6983333, 19833333, 1745833, 5237499, 8191}},
    {"go wtime 60000 btime 60000 winc 5000 binc 0", false, true, {6983333, 19833333, 1745833, 5237499, 8191}},
    {"go wtime 60000 btime 60000 winc 5000 binc 0", false, false, {1190000, 9916666, 297500, 892500, 8191}},
    {"go wtime 20000 btime 90000 winc 300 binc 700", false, true, {743181, 3250000, 185795, 557385, 4095}},
    {"go wtime 20000 btime 90000 winc 300 binc 700", false, false, {2604255, 14916666, 651063, 1953191, 8191}},
    // A small increment shrinks both divisors.
    {"go wtime 60000 winc 1000", false, true, {2352272, 11900000, 588068, 1764204, 8191}},
    // A large increment: the target passes the hard limit, which then decides.
    {"go wtime 1000 winc 5000", false, true, {5030000, 300000, 1257500, 3772500, 8191}},
    // With a clock, "movetime" is overwritten by the computed hard limit.
    {"go movetime 500 wtime 10000", false, true, {190000, 1583333, 47500, 142500, 4095}},
    // Tokens that take no part in the budget are skipped with their arguments.
    {"go searchmoves e2e4 d2d4 wtime 1000 nodes 5 mate 3", false, true,
     {18000, 150000, 4500, 13500, 1023}},
    {"go wtime 100000 btime 100000 movestogo 40", false, true,
     {2487500, 14925000, 621875, 1865625, 8191}},
    // A keyword at the end of the line has no value and is ignored.
    {"go wtime 1000 winc", false, true, {18000, 150000, 4500, 13500, 1023}},
    // Negative clocks and increments read as none left: the minimum target, and nothing of the
    // clock's last 30 ms is spent: the first iteration answers.
    {"go wtime -5000", false, true, {1000, -1, 250, 750, 1023}},
    {"go wtime 1000 winc -5000", false, true, {18000, 150000, 4500, 13500, 1023}},
    {"go wtime 1000 movestogo -3", false, true, {18000, 150000, 4500, 13500, 1023}},
    // A period clock of 0 with moves to go: no division by zero, the ratio is clamped.
    {"go wtime 0 btime 0 movestogo 10", true, true, {1000, -1, 250, 750, 1023}},
    // Tiny clocks keep their last 30 ms: the hard limit is cut to what lies above them.
    {"go wtime 35 winc 1", false, true, {1828, 5000, 457, 1371, 1023}},
    {"go wtime 40 winc 10", false, true, {11200, 10000, 2800, 8400, 1023}},
    {"go wtime 100 winc 1", false, true, {2956, 15000, 739, 2217, 1023}},
    // The last move before the control may take most of the clock, less those 30 ms.
    {"go wtime 200 movestogo 1", false, true, {180000, 170000, 45000, 135000, 4095}},
    // The increment's share: below a twentieth of the usable clock (U = 59,500,000) both
    // divisors shrink with it; at exactly a twentieth they are 30 and 3.
    {"go wtime 60000 winc 2974", false, true, {4893354, 14875000, 1223338, 3670015, 8191}},
    {"go wtime 60000 winc 2975", false, true, {4958333, 19833333, 1239583, 3718749, 8191}},
    // The poll interval by the target: 100 ms and 1 s start the longer intervals.
    {"go wtime 5499", false, true, {99980, 833166, 24995, 74985, 1023}},
    {"go wtime 5500", false, true, {100000, 833333, 25000, 75000, 4095}},
    {"go wtime 50499", false, true, {999980, 8333166, 249995, 749985, 4095}},
    {"go wtime 50500", false, true, {1000000, 8333333, 250000, 750000, 8191}},
    // The target's floor of 1 ms.
    {"go wtime 55", false, true, {1000, 8250, 250, 750, 1023}},
    {"go wtime 56", false, true, {1008, 8400, 252, 756, 1023}},
    // Moves to go in a new period (ratio 1): the target is the usable clock (U = 99,500,000)
    // spread over them, never more than all of it; the hard limit is (U + m U) / 2m up to two
    // moves, from three on the float product over 3m, capped at six targets; m stops at 50.
    {"go wtime 100000 movestogo 1", false, true, {99500000, 99500000, 24875000, 74625000, 8191}},
    {"go wtime 100000 winc 5000 movestogo 1", false, true, {99500000, 99500000, 24875000, 74625000, 8191}},
    {"go wtime 100000 movestogo 2", false, true, {49750000, 74625000, 12437500, 37312500, 8191}},
    {"go wtime 100000 movestogo 3", false, true, {33166666, 55277777, 8291666, 24874999, 8191}},
    {"go wtime 100000 movestogo 4", false, true, {24875000, 49750000, 6218750, 18656250, 8191}},
    // 99,500,000 x 7 rounds to 696,499,968 in single precision.
    {"go wtime 100000 movestogo 5", false, true, {19900000, 46433331, 4975000, 14925000, 8191}},
    {"go wtime 100000 movestogo 50", false, true, {1990000, 11940000, 497500, 1492500, 8191}},
    {"go wtime 100000 movestogo 60", false, true, {1990000, 11940000, 497500, 1492500, 8191}},
};

TEST(TimeBudget, ClockCases) {
    for (const ClockCase& c : CLOCK_CASES) {
        SCOPED_TRACE(c.line);
        reset_period(c.first_search, c.white);
        go(c.line);
        expect_budget(c.budget);
        EXPECT_EQ(max_depth, 255);
        EXPECT_EQ(pondering, 0);
    }
}

TEST(TimeBudget, WithoutClock) {
    struct Case {
        const char* line;
        int64_t hard;
        int depth;
    } cases[] = {
        {"go", TIME_NONE, 255},
        {"go infinite", TIME_NONE, 255},
        {"go depth 0", TIME_NONE, 1},
        {"go depth -7", TIME_NONE, 1},
        {"go depth 12", TIME_NONE, 12},
        {"go movetime 500", 500000, 255},
        {"go movetime 0", 1000, 255},
        {"go movetime", TIME_NONE, 255},
        {"go wtime", TIME_NONE, 255},
        // Black to move: White's clock does not count.
        {"go wtime 60000", TIME_NONE, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_period(false, std::strcmp(c.line, "go wtime 60000") != 0);
        go(c.line);
        EXPECT_EQ(no_time_limit, 1);
        EXPECT_EQ(time_target_us, TIME_NONE);
        EXPECT_EQ(time_soft_us, TIME_NONE);
        EXPECT_EQ(time_quarter_us, TIME_NONE);
        EXPECT_EQ(time_three_quarters_us, TIME_NONE);
        EXPECT_EQ(time_hard_us, c.hard);
        EXPECT_EQ(max_depth, c.depth);
        EXPECT_EQ(poll_mask, 8191);
        EXPECT_EQ(time_factor, 1.0f);
    }
}

// A period opens with a larger "movestogo"; later searches in it measure the clock against
// the clock the period began with.
TEST(TimeBudget, MovesToGoPeriod) {
    reset_period(false, true);
    go("go wtime 100000 btime 100000 movestogo 40");
    EXPECT_EQ(time_factor, 1.0f);
    EXPECT_EQ(period_movestogo, 40);
    EXPECT_EQ(last_movestogo, 40);
    EXPECT_EQ(white_period_time_us, 99500000);
    EXPECT_EQ(black_period_time_us, 99500000);

    // Ahead of the pace, the ratio stays below 1.2: the hard limit comes from the float product.
    go("go wtime 90000 btime 90000 movestogo 30");
    EXPECT_EQ(time_factor, 1.19932997f);
    expect_budget({4291204, 25747224, 1072801, 3218403, 8191});

    // Behind the period's pace: a smaller ratio, spread over the moves left.
    go("go wtime 50000 btime 50000 movestogo 20");
    EXPECT_EQ(time_factor, 0.99497485f);
    expect_budget({2475000, 14850000, 618750, 1856250, 8191});
    EXPECT_EQ(white_period_time_us, 99500000);
    EXPECT_EQ(period_movestogo, 40);

    // Far ahead: the ratio is clamped to 1.4 and the hard limit is half the clock.
    go("go wtime 100000 btime 100000 movestogo 20");
    EXPECT_EQ(time_factor, 1.4f);
    expect_budget({9751000, 52237500, 2437750, 7313250, 8191});
    go("go wtime 100000 btime 100000 winc 1000 movestogo 20");
    expect_budget({10751000, 52237500, 2687750, 8063250, 8191});

    // A larger "movestogo" opens a new period at the current clocks.
    go("go wtime 30000 btime 80000 movestogo 25");
    EXPECT_EQ(period_movestogo, 25);
    EXPECT_EQ(white_period_time_us, 29500000);
    EXPECT_EQ(black_period_time_us, 79500000);
    EXPECT_EQ(time_factor, 1.0f);
    // A ratio of exactly 1.2 (40 x 59,700,000 over 99,500,000 x 20) takes the hard limit of the
    // large ratios, (U + m U) / 2m; just below it the float product over 3m.
    reset_period(false, true);
    go("go wtime 100000 btime 100000 movestogo 40");
    go("go wtime 60200 btime 60200 movestogo 20");
    EXPECT_EQ(time_factor, 1.2f);
    expect_budget({4298400, 31342500, 1074600, 3223800, 8191});
    go("go wtime 60199 btime 60199 movestogo 20");
    EXPECT_LT(time_factor, 1.2f);
    expect_budget({4298184, 25789104, 1074546, 3223638, 8191});
}

// Two searches of one period for each side to move, with other clocks and increments for the
// other side: the second measures the side's clock against its own at the period's start. At
// the start the ratio is already below 1 (90 % of the clock against 95 %).
TEST(TimeBudget, MovesToGoPeriodForEachSide) {
    struct Case {
        bool white;
        float first_factor, second_factor;
        Budget first, second;
    } cases[] = {
        {true, 0.947368443f, 1.13684213f,
         {212500, 1275000, 53125, 159375, 4095}, {274475, 1125473, 68618, 205856, 4095}},
        {false, 0.986842096f, 1.18421054f,
         {487500, 2590460, 121875, 365625, 4095}, {615529, 1953947, 153882, 461646, 4095}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.white ? "White to move" : "Black to move");
        reset_period(false, c.white);
        go("go wtime 5000 btime 8000 winc 100 binc 300 movestogo 40");
        EXPECT_EQ(time_factor, c.first_factor);
        expect_budget(c.first);
        go("go wtime 3000 btime 5000 winc 100 binc 300 movestogo 20");
        EXPECT_EQ(period_movestogo, 40);
        EXPECT_EQ(white_period_time_us, 4750000);
        EXPECT_EQ(black_period_time_us, 7600000);
        EXPECT_EQ(time_factor, c.second_factor);
        expect_budget(c.second);
    }
}

TEST(TimeBudget, PonderToken) {
    reset_period(false, true);
    go("go ponder wtime 60000 btime 60000");
    EXPECT_EQ(pondering, 1);
    expect_budget({1190000, 9916666, 297500, 892500, 8191});
    go("go wtime 60000 btime 60000");
    EXPECT_EQ(pondering, 0);
}

// Numbers past every range: the budget stays defined (the sanitizer build checks the
// arithmetic) and orderly.
TEST(TimeBudget, HugeNumbersSaturate) {
    const char* lines[] = {
        "go wtime 99999999999999999999999999 btime 99999999999999999999999999",
        "go wtime 9223372036854775807 winc 99999999999 movestogo 1",
        "go wtime 9223372036854775 movestogo 99999999999",
        "go wtime 9223372036854775 btime 5 movestogo 3",
        "go wtime 9223372036854775 btime 5 winc 2147483647 movestogo 200",
        "go wtime 1152921504606846 depth 99999999999",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        reset_period(true, true);
        go(line);
        EXPECT_EQ(no_time_limit, 0);
        EXPECT_GE(time_target_us, 1000);
        EXPECT_GE(time_hard_us, 2000);
        EXPECT_GE(time_quarter_us, 0);
        EXPECT_GE(time_three_quarters_us, time_quarter_us);
        EXPECT_GE(time_factor, 0.7f);
        EXPECT_LE(time_factor, 1.4f);
        EXPECT_GE(max_depth, 1);
        // The same period continued with smaller numbers.
        first_search_of_game = 0;
        go("go wtime 1000 btime 1000 movestogo 1");
        EXPECT_GE(time_target_us, 1000);
    }
}

TEST(TimeBudget, ParseInt64) {
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {
        {"0", 0},
        {"123", 123},
        {"  \t\n+42x", 42},
        {"-17", -17},
        {"--5", 0},
        {"+-5", 0},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", std::numeric_limits<int64_t>::max()},
        {"123456789012345678901234567890", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"-99999999999999999999999", std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_int64(c.text), c.value);
    }
}

} // namespace
