/*
 * Turns the search's state into UCI info lines, each flushed at once so that a GUI on a pipe is
 * not kept waiting. Moves and scores become text first, then print_pv_line joins them with time
 * and node counts. Printing that line also sets ponder_move, so it changes state as well as
 * writing.
 */
#include "protocol/search_output.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "position/position.h"
#include "protocol/time_control.h"
#include "search/search.h"

char move_text[64];
char score_text[128];

char* move_to_text(Move move, char* buf) {
    if (move == 0) {
        std::snprintf(buf, 5, "a1a1");
        return buf;
    }
    const int from = move_from(move), to = move_to(move);
    char* p = buf;
    *p++ = char('a' + (from & 7));
    *p++ = char('1' + (from >> 3));
    *p++ = char('a' + (to & 7));
    *p++ = char('1' + (to >> 3));
    // Kinds 4 to 7 index the letters from 0: a queen, 0x7000, gives 7 - 4 = 3, 'q'.
    if (move & MOVE_PROMOTION) *p++ = "nbrq"[(move_kind(move) >> 12) - 4];
    *p = '\0';
    return buf;
}

char* format_score(int value) {
    // Plies to mate become moves, rounded up: 29997 is 3 plies off and prints (30001 - 29997) / 2
    // = 2; -29996 prints -4 / 2 = -2.
    if (value > MATE_TEXT_BOUND)
        std::snprintf(score_text, sizeof score_text, "mate %d", (30001 - value) / 2);
    else if (value < -MATE_TEXT_BOUND)
        std::snprintf(score_text, sizeof score_text, "mate %d", (-value - 30000) / 2);
    else
        std::snprintf(score_text, sizeof score_text, "cp %d", value);
    return score_text;
}

// Length of the printed line: best_move, then root_pv from its second entry up to the first 0.
static int pv_length() {
    // Starts at 1 because best_move stands in for entry 0, so the length is never 0.
    int n = 1;
    while (n < ROOT_PV_SIZE && root_pv[n] != 0) n++;
    return n;
}

static Move pv_move(int i) { return i == 0 ? Move(best_move) : Move(root_pv[i]); }

int pv_display_value() {
    const int s = best_score;
    if (s < -MATE_TEXT_BOUND || s > MATE_TEXT_BOUND) return s;
    const int n = pv_length();
    const Move last = pv_move(n - 1);
    const int rank_step = (move_to(last) >> 3) - (move_from(last) >> 3);
    // Dividing first drops the remainder. A score of 100 with three moves, the last going up two
    // ranks, gives 125 + 3 + 6 = 134.
    const int scaled = std::abs(s) < 200 ? (s / 4) * 5 : (s / 8) * 9;
    return scaled + n + 3 * rank_step;
}

void print_info_depth(int depth) {
    std::printf("info depth %d\n", depth / 2);
    std::fflush(stdout);
}

void print_currmove(Move move, int h) {
    char buf[64];
    std::printf("info currmove %s currmovenumber %d\n", move_to_text(move, buf), h + 1);
    std::fflush(stdout);
}

static void print_pv_line() {
    settle_root_pv();
    const int64_t elapsed_us = get_ms_clock() * 1000 - search_start_us;
    const uint64_t ms = elapsed_us > 0 ? uint64_t(elapsed_us) / 1000 : 0;
    const uint64_t nps = ms == 0 ? 0 : node_count * 1000 / ms;
    const int n = pv_length();
    ponder_move = n > 1 ? root_pv[1] : 0;

    // Formatted whole, then written at once.
    char line[4096];
    int len = std::snprintf(line, sizeof line,
                            "info depth %d score %s time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 " pv",
                            best_depth / 2, format_score(pv_display_value()), ms, node_count, nps);
    // Eight bytes stay free: a space, a five-character promotion and the NUL need seven.
    for (int i = 0; i < n && len < int(sizeof line) - 8; i++) {
        char buf[64];
        len += std::snprintf(line + len, sizeof line - size_t(len), " %s", move_to_text(pv_move(i), buf));
    }
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void print_pv_info(int alpha, int beta) {
    // A score on or outside the window is only a bound.
    if (best_move == 0 || best_score <= alpha || best_score >= beta) return;
    print_pv_line();
}

void print_final_pv_info() { print_pv_line(); }
