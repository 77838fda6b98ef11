#include <time.h>

#include "protocol/line_reader.h"
#include "protocol/time_control.h"
#include "protocol/uci.h"
#include "search/search.h"

static int64_t monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t (*ms_clock_source)() = monotonic_ms;

int64_t get_ms_clock() { return ms_clock_source(); }

int input_available() { return input_line_waiting() ? 1 : 0; }

// While pondering a stop decision is only remembered for "ponderhit"; returns true when
// the search is really stopped and the check must end.
static bool stop_or_hold_back() {
    if (pondering) {
        stop_on_ponderhit = 1;
        return false;
    }
    stop_search = 1;
    return true;
}

// A depth, a move time or a clock ends the search without a command.
static bool search_has_own_limit() {
    return !pondering && !infinite_search && (!no_time_limit || max_depth < 255 || time_hard_us != TIME_NONE);
}

void check_time_and_input(int next_depth) {
    if (!searching) return;
    int64_t elapsed = get_ms_clock() * 1000 - search_start_us;

    // Depth limit and hard limit hold at any depth.
    if ((next_depth > max_depth || elapsed > time_hard_us) && stop_or_hold_back()) return;

    // The soft limits only decide whether a deep iteration or root move is begun.
    if (next_depth >= 8) {
        bool may_extend = double(time_factor) > 1.05;
        bool extended_now = false;
        if (!score_dropped && elapsed >= time_soft_us) {
            if (may_extend && !time_extended) {
                time_extended = 1;
                extended_now = true;
            } else if (stop_or_hold_back()) {
                return;
            }
        }
        if (!extended_now && !research_pending && !score_dropped &&
            elapsed >= time_three_quarters_us) {
            if (may_extend && !time_extended) {
                time_extended = 1;
            } else if (stop_or_hold_back()) {
                return;
            }
        }
    }

    // Input poll: every waiting line is dispatched, nested inside the search.
    while (!stop_search && input_available()) read_and_dispatch_command();

    // After the end of input no "stop" or "ponderhit" can come: a search that only one of them
    // could end stops now; a search with a limit of its own runs on to it.
    if (input_exhausted() && !stop_search && !search_has_own_limit()) stop_search = 1;
}
