#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>

#include "position/position.h"
#include "protocol/time_control.h"
#include "search/search.h"

int64_t time_target_us = TIME_NONE;
int64_t time_soft_us = TIME_NONE;
int64_t time_hard_us = TIME_NONE;
int64_t time_quarter_us = TIME_NONE;
int64_t time_three_quarters_us = TIME_NONE;
uint8_t no_time_limit = 1;
int32_t max_depth = 255;
float time_factor = 1.0f;
uint8_t time_extended = 0;
uint8_t pondering = 0;
uint8_t infinite_search = 0;
uint8_t stop_on_ponderhit = 0;
int32_t poll_mask = 1023;
uint8_t first_search_of_game = 1;

int32_t last_movestogo = 0;
int8_t period_movestogo = 0;
int64_t white_period_time_us = 0;
int64_t black_period_time_us = 0;

// The budget came from a "go ponder" that "ponderhit" has not yet turned into a normal search.
static bool ponder_budget = false;

namespace {

constexpr int64_t CLOCK_RESERVE_US = 30000;

constexpr int64_t INT64_TOP = std::numeric_limits<int64_t>::max();
constexpr int64_t INT64_BOTTOM = std::numeric_limits<int64_t>::min();

// Clock arithmetic saturates: absurd clocks must give a budget, not undefined behaviour.
int64_t mul_sat(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? INT64_BOTTOM : INT64_TOP;
}

int64_t add_sat(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return a < 0 ? INT64_BOTTOM : INT64_TOP;
}

// Truncation toward zero of a non-negative float, held inside the 64-bit range.
int64_t float_to_int64(float f) {
    if (!(f < 0x1p63f)) return INT64_TOP;
    return int64_t(f);
}

// atoi with saturation at the ends of the 32-bit range.
int32_t parse_int32(const char* text) {
    int64_t v = parse_int64(text);
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int64_t at_least_zero(int64_t v) { return v < 0 ? 0 : v; }

// What is left of a clock once the reserve against lag is kept back.
int64_t period_time(int64_t clock_us) {
    int64_t share = mul_sat(clock_us, 95) / 100;
    int64_t reserve = clock_us - 500000;
    return share > reserve ? share : reserve;
}

// The ratio of the clock left now to the clock the period began with, per move to go.
float period_ratio(int64_t usable, int64_t period, int32_t movestogo) {
    int64_t now = mul_sat(int64_t(period_movestogo), usable);
    int64_t then = mul_sat(period, int64_t(movestogo));
    float x;
    if (then == 0)
        x = now < 0 ? 0.7f : 1.4f; // nothing was left at the period's start: the ratio is unbounded
    else
        x = float(now) / float(then);
    if (x < 0.7f) x = 0.7f;
    if (x > 1.4f) x = 1.4f;
    return x;
}

// Steps 4 to 10 of the budget, for a side with the clock T, increment I and movestogo M.
void set_clock_budget(int64_t T, int64_t I, int32_t M, int64_t white_clock, int64_t black_clock) {
    int64_t nine_tenths = mul_sat(T, 9) / 10;
    int64_t U = nine_tenths > T - 500000 ? nine_tenths : T - 500000;
    if (U < 0) U = 0;

    // A new period begins with a new game or when more moves are to go than before.
    if (first_search_of_game || M > last_movestogo) {
        period_movestogo = int8_t(uint8_t(M));
        white_period_time_us = period_time(white_clock);
        black_period_time_us = period_time(black_clock);
    }
    int64_t R = white_to_move ? white_period_time_us : black_period_time_us;

    int64_t target, hard;
    if (M != 0) {
        float x = period_ratio(U, R, M);
        time_factor = x;
        last_movestogo = M;
        int32_t m = M < 50 ? M : 50;
        if (x <= 1.0f) {
            int64_t spread = add_sat(I, U / m);
            target = U < spread ? U : spread;
        } else {
            int64_t spread = float_to_int64(float(I) + x * float(U) * x / float(m));
            target = U < spread ? U : spread;
        }
        if (x < 1.2f && m > 2) {
            int64_t h = float_to_int64(x * float(U) * float(m + 2)) / (3 * m);
            int64_t cap = mul_sat(6, target);
            hard = h < cap ? h : cap;
        } else {
            hard = add_sat(U, mul_sat(m, U)) / (2 * m);
        }
    } else {
        int32_t c, d;
        if (I < U / 20) {
            // I < U / 20 keeps both quotients small and U above zero.
            c = int32_t(50 - I * 400 / U);
            d = int32_t(6 - I * 60 / U);
        } else {
            c = 30;
            d = 3;
        }
        target = add_sat(I, U / c);
        hard = U / d;
    }

    // The first search of a game gets more, as nothing is in the table yet.
    if (first_search_of_game) target = mul_sat(4, target) / 3;

    no_time_limit = 0;
    if (target < 1000) target = 1000;
    time_target_us = time_soft_us = target;
    time_hard_us = hard > 2000 ? hard : 2000;
    // The last 30 ms of a clock stay untouched: the clock is read in whole milliseconds, polled
    // every thousand nodes, and the answer still has to reach the GUI. This only ever bites
    // below a third of a second. With nothing above them the first iteration answers (-1: any
    // elapsed time is past it).
    const int64_t spendable = T - CLOCK_RESERVE_US;
    if (time_hard_us > spendable) time_hard_us = spendable > 0 ? spendable : -1;
    time_quarter_us = target / 4;
    time_three_quarters_us = mul_sat(3, target) / 4;

    // Short budgets look at the clock more often.
    poll_mask = target < 100000 ? 1023 : target < 1000000 ? 4095 : 8191;
}

} // namespace

int64_t parse_int64(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Accumulate the magnitude, held at 2^63 so that both ends of the range saturate.
    constexpr uint64_t CAP = uint64_t(1) << 63;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value > CAP / 10 ? CAP : value * 10 + uint64_t(*p - '0');
        if (value > CAP) value = CAP;
    }
    if (negative) return value == CAP ? INT64_BOTTOM : -int64_t(value);
    return value >= CAP ? INT64_TOP : int64_t(value);
}

void parse_go(char* line) {
    time_factor = 1.0f;
    max_depth = 255;
    time_hard_us = time_target_us = TIME_NONE;
    time_extended = 0;
    pondering = 0;
    infinite_search = 0;
    int64_t white_clock = TIME_NONE, black_clock = TIME_NONE;
    int64_t white_increment = 0, black_increment = 0;
    int32_t movestogo = 0;

    std::strtok(line, " "); // "go"
    while (char* token = std::strtok(nullptr, " ")) {
        bool takes_value = std::strcmp(token, "wtime") == 0 || std::strcmp(token, "btime") == 0 ||
                           std::strcmp(token, "winc") == 0 || std::strcmp(token, "binc") == 0 ||
                           std::strcmp(token, "movestogo") == 0 ||
                           std::strcmp(token, "movetime") == 0 || std::strcmp(token, "depth") == 0;
        if (takes_value) {
            char* value = std::strtok(nullptr, " ");
            if (!value) break; // a keyword at the end of the line has nothing to read
            // Clocks, increments and moves to go below zero mean none left.
            if (std::strcmp(token, "wtime") == 0)
                white_clock = mul_sat(at_least_zero(parse_int64(value)), 1000);
            else if (std::strcmp(token, "btime") == 0)
                black_clock = mul_sat(at_least_zero(parse_int64(value)), 1000);
            else if (std::strcmp(token, "winc") == 0)
                white_increment = at_least_zero(parse_int32(value)) * int64_t(1000);
            else if (std::strcmp(token, "binc") == 0)
                black_increment = at_least_zero(parse_int32(value)) * int64_t(1000);
            else if (std::strcmp(token, "movestogo") == 0)
                movestogo = int32_t(at_least_zero(parse_int32(value)));
            else if (std::strcmp(token, "movetime") == 0) {
                int64_t ms = parse_int64(value);
                time_hard_us = mul_sat(ms > 1 ? ms : 1, 1000);
            } else {
                int32_t depth = parse_int32(value);
                max_depth = depth > 1 ? depth : 1;
            }
        } else if (std::strcmp(token, "ponder") == 0) {
            pondering = 1;
        } else if (std::strcmp(token, "infinite") == 0) {
            infinite_search = 1;
        }
        // "infinite" and every other token change nothing.
    }
    ponder_budget = pondering != 0;

    int64_t T = white_to_move ? white_clock : black_clock;
    int64_t I = white_to_move ? white_increment : black_increment;
    if (T == TIME_NONE) {
        // No clock: "movetime" alone, if given, bounds the search.
        no_time_limit = 1;
        time_soft_us = time_quarter_us = time_three_quarters_us = TIME_NONE;
        poll_mask = 8191;
        return;
    }
    set_clock_budget(T, I, movestogo, white_clock, black_clock);
}

void rescale_time_on_ponderhit() {
    // Only a running ponder search with a clock has a budget to stretch.
    if (!ponder_budget || !searching || no_time_limit || time_hard_us <= 0) return;
    ponder_budget = false;
    int64_t elapsed = get_ms_clock() * 1000 - search_start_us;
    // The time spent pondering is added in proportion to target over hard.
    int64_t target = mul_sat(add_sat(time_hard_us, elapsed), time_target_us) / time_hard_us;
    time_target_us = time_soft_us = target;
    time_quarter_us = target / 4;
    time_three_quarters_us = mul_sat(3, target) / 4;
}
