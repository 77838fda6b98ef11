// One iteration of the iterative deepening: every root move searched to one depth inside an
// aspiration window around the last score, the window widened and the list searched again
// until the best score falls inside it. The first move of a pass gets the full window; later
// moves a zero window, and the principal-variation search only after beating alpha there.
#include <cstdlib>
#include <cstring>

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "protocol/search_output.h"
#include "protocol/time_control.h"
#include "search/deep_nodes.h"
#include "search/node_rules.h"
#include "search/pv_quiescence.h"
#include "search/search.h"
#include "search/transposition_table.h"

uint8_t score_dropped = 0;
uint8_t research_pending = 0;
uint64_t last_node_total = 0;

namespace {

// Moves the entry at `from` to `to` (to < from); the entries between shift back one place.
void move_entry(MoveEntry* list, int from, int to) {
    const MoveEntry e = list[from];
    std::memmove(list + to + 1, list + to, sizeof(MoveEntry) * size_t(from - to));
    list[to] = e;
}

int index_of(const MoveEntry* list, MoveEntry e) {
    int i = 0;
    while (list[i] != e) i++;
    return i;
}

// The largest subtree seen among the moves of a pass from some place on.
struct SubtreeTracker {
    uint64_t size = 0;
    MoveEntry entry = 0;
    void see(uint64_t subtree, MoveEntry e) {
        if (subtree > size) {
            size = subtree;
            entry = e;
        }
    }
};

template <Color Us> void root_iteration_body(MoveEntry* root_moves, int depth) {
    constexpr Color THEM = ~Us;
    const int d = depth;
    PlyRecord* const root = current_record;
    PlyRecord* const child = root + 1;

    if (d >= 20 || (d >= 4 && time_target_us > 500000)) print_info_depth(d);
    const int s = best_score;
    int delta_low = std::abs(s) / 24 > 16 ? std::abs(s) / 24 : 16;
    int delta_high = delta_low;
    research_pending = 0;
    score_dropped = 0;
    int fail_highs = 0;
    int alpha = s - delta_low, beta = s + delta_high;
    // Shallow iterations are cheap: no window.
    if (d <= 12) {
        alpha = -MATE_SCORE;
        beta = MATE_SCORE;
    }

    uint32_t line[PV_LINE_SIZE];
    for (;;) {
        if (alpha <= -5000) alpha = -MATE_SCORE;
        if (beta >= 5000) beta = MATE_SCORE;
        const int start_alpha = alpha;
        int pass_best = SCORE_NONE;
        SubtreeTracker from_third, from_eighth;

        if (d > 18 && fail_highs >= 2 && !score_dropped && !research_pending) check_time_and_input(d / 2);

        for (int h = 0;; h++) {
            if (stop_search) return;
            const Move m = entry_move(root_moves[h]);
            line[0] = 0;
            make_move<Us>(m);
            int v;
            if (child->draw) {
                v = draw_value<Us>();
            } else {
                evaluate(-MATE_SCORE, MATE_SCORE, 0, m);
                if (child->eval_exact) {
                    v = -child->eval;
                } else {
                    const bool check = their_king_checkers<Us>(child) != 0;
                    int e = passed_push_zone<Us>(move_to(m));
                    if (e < 2) e = (child->captured != 0 || check || raised_threat<Us>(child, root) || e) ? 1 : 0;
                    const int n = d + e - 2;
                    if (d >= 20 && get_ms_clock() * 1000 - search_start_us > 4000000) print_currmove(m, h);
                    if (pass_best == SCORE_NONE || d <= 3) {
                        if (n > 1) v = -search_pv<THEM>(-beta, -alpha, n, line);
                        else if (check) v = -qsearch_pv_check<THEM>(-beta, -alpha, 1, line);
                        else v = -qsearch_pv<THEM>(-beta, -alpha, 1, line);
                    } else {
                        if (n > 9) v = check ? -search_cut_check<THEM>(-alpha, n) : -search_cut<THEM>(-alpha, n);
                        else v = check ? -search_shallow_check<THEM>(-alpha, n) : -search_shallow<THEM>(-alpha, n);
                        if (v > alpha) {
                            research_pending = 1;
                            stop_on_ponderhit = 0;
                            v = -search_pv<THEM>(-alpha - 1, -alpha, n, line);
                            if (v > alpha) v = -search_pv<THEM>(-beta, -alpha, n, line);
                        }
                        if (v < alpha) v = alpha;
                    }
                }
            }
            unmake_move<Us>(m);
            if (stop_search) return;

            if (v > pass_best) {
                pass_best = v;
                // Only a full-window search filled the buffer: the pass's first move, or a move
                // that raised alpha. A later move that merely beats the pass's best keeps the
                // line of the best move.
                if (h == 0 || v > alpha) copy_pv(root_pv, line, m);
                if (v > alpha) {
                    best_move = int32_t(m);
                    best_score = v;
                    best_depth = d;
                    if (d >= 20 || (d >= 4 && no_time_limit)) print_pv_info(alpha, beta);
                    score_dropped = v < prev_iteration_score - 50 ? 1 : 0;
                    if (score_dropped) stop_on_ponderhit = 0;
                }
            }

            const uint64_t total = node_count + null_move_count;
            const uint64_t subtree = total - last_node_total;
            last_node_total = total;

            if (v > alpha) {
                alpha = v;
                move_entry(root_moves, h, 0);
                from_third = SubtreeTracker();
                from_eighth = SubtreeTracker();
            } else if (h == 0) {
                // The expected best move failed low.
                if (d >= 28 || (d >= 20 && no_time_limit)) {
                    best_score = v;
                    best_depth = d;
                }
                score_dropped = 1;
                stop_on_ponderhit = 0;
            } else if (h >= 2) {
                from_third.see(subtree, root_moves[h]);
                if (h >= 8) from_eighth.see(subtree, root_moves[h]);
            }

            if (v >= beta || root_moves[h + 1] == 0) break;
            if (d > 18 && !score_dropped && !research_pending) check_time_and_input(d / 2);
        }

        // The moves that cost the most come next after the first two, where they are searched
        // with the full window soonest.
        if (from_third.entry) {
            const int at = index_of(root_moves, from_third.entry);
            if (at > 2) move_entry(root_moves, at, 2);
        }
        if (from_eighth.entry && from_eighth.entry != from_third.entry) {
            const int at = index_of(root_moves, from_eighth.entry);
            if (at > 7) move_entry(root_moves, at, 7);
        }
        best_depth = d;

        if (pass_best <= start_alpha) {
            best_score = start_alpha;
            alpha = start_alpha - 2 * delta_low;
            delta_low = 3 * delta_low - 12;
            fail_highs = 0;
        } else if (pass_best < beta) {
            return;
        } else {
            fail_highs++;
            best_score = beta;
            beta = beta + 2 * delta_high;
            delta_high = 3 * delta_high - 12;
            alpha = start_alpha;
        }
    }
}

} // namespace

void root_iteration_white(MoveEntry* root_moves, int depth) { root_iteration_body<WHITE>(root_moves, depth); }
void root_iteration_black(MoveEntry* root_moves, int depth) { root_iteration_body<BLACK>(root_moves, depth); }
