// "go" parsing, the time budget, the clock and the search's time checks and input poll.
#pragma once

#include <cstdint>

// The value of every time limit when the side to move has no clock.
constexpr int64_t TIME_NONE = 0x0FFFFFFFFFFFFFFFll;

// The budget of the running search, written by parse_go (all times in microseconds).
extern int64_t time_target_us;
extern int64_t time_soft_us;           // always equal to time_target_us
extern int64_t time_hard_us;
extern int64_t time_quarter_us;
extern int64_t time_three_quarters_us;
extern uint8_t no_time_limit;          // 1 when the side to move has no clock
extern int32_t max_depth;              // depth limit in plies
extern float time_factor;              // period ratio: above 1.05 grants one soft-limit extension
extern uint8_t time_extended;          // the one extension has been used in this search
extern uint8_t pondering;
extern uint8_t infinite_search;        // "go infinite": the answer waits for "stop"
extern uint8_t stop_on_ponderhit;      // a stop decided while pondering, held back
extern int32_t poll_mask;              // the node poll runs every poll_mask + 1 nodes
extern uint8_t first_search_of_game;

// What survives from one "go" to the next: the current time-control period.
extern int32_t last_movestogo;
extern int8_t period_movestogo;
extern int64_t white_period_time_us;
extern int64_t black_period_time_us;

// The search may run for more than a second: its target and its hard limit, which the clock
// or a move time bounds, both lie beyond one. Without either, TIME_NONE lies beyond any time.
inline bool search_may_pass_one_second() { return time_target_us > 1000000 && time_hard_us > 1000000; }

// Decimal reading as strtoll would, but saturating at the ends of the 64-bit range.
int64_t parse_int64(const char* text);
void parse_go(char* line);
void rescale_time_on_ponderhit();

// Milliseconds of a monotonic 64-bit clock: only differences of it mean anything.
int64_t get_ms_clock();
// The clock's source; tests put a controllable one here.
extern int64_t (*ms_clock_source)();

// The time check: next_depth is the depth in plies the caller is about to search, 0 from
// the node poll. Raises stop_search (or holds the stop back while pondering) and then
// dispatches every command line waiting on standard input.
void check_time_and_input(int next_depth);
// 1 when a command line is waiting on standard input; never blocks.
int input_available();
