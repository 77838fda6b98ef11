// The search start, the root driver of each colour and the end lines. The driver probes the
// table for an easy move, builds the legal root moves, sets the draw values and deepens two
// half-plies at a time until a limit, a stop or one of its own rules ends the iterations.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "protocol/line_reader.h"
#include "protocol/search_output.h"
#include "protocol/time_control.h"
#include "protocol/uci.h"
#include "search/deep_nodes.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/transposition_table.h"

uint8_t searching = 0;
uint8_t stop_search = 0;
int32_t easy_move_allowed = 0;
int64_t search_start_us = 0;
int32_t best_move = 0;
int32_t best_score = 0;
int32_t best_depth = 0;
uint32_t ponder_move = 0;
uint32_t root_pv[ROOT_PV_SIZE];
int32_t prev_iteration_score = 0;
int32_t last_search_depth = 0;

namespace {

// One make, evaluation and unmake show whether m leaves the own king safe. The easy move needs
// it too: a stored move can come from another position's entry that shares the lock.
template <Color Us> bool legal_at_root(Move m) {
    make_move<Us>(m);
    evaluate(-MATE_SCORE, MATE_SCORE, 0, m);
    const bool legal = own_king_checkers<Us>(current_record) == 0;
    unmake_move<Us>(m);
    return legal;
}

// The depth of an easy-move test after a search of depth d: half as deep, at most 12 half-plies
// less.
inline int easy_test_depth(int d) { return d - (d / 2 < 12 ? d / 2 : 12); }

template <Color Us> inline void root_iteration(MoveEntry* root_moves, int depth) {
    if constexpr (Us == WHITE) root_iteration_white(root_moves, depth);
    else root_iteration_black(root_moves, depth);
}

template <Color Us> void root_driver() {
    using S = Side<Us>;
    PlyRecord* const root = current_record;
    evaluate(-MATE_SCORE, MATE_SCORE, 0, 0);
    const bool in_check = own_king_checkers<Us>(root) != 0;
    const TtRootProbe probe = tt_probe_root(root->key);
    stop_on_ponderhit = 0;
    const int L = last_search_depth;

    // Easy move: the last search's exact move, when no other move comes within 100 of it.
    const Move exact = probe.exact_move;
    if (probe.exact_depth >= L - 6 && exact == probe.hash_move && exact != 0 && easy_move_allowed && L >= 18 &&
        move_is_valid<Us>(exact) && probe.exact_score >= -(MATE_BOUND - 1) && probe.exact_score <= MATE_BOUND - 1 &&
        !no_time_limit) {
        best_score = probe.exact_score;
        const int b = probe.exact_score - 100;
        const int v = search_without_move<Us>(b, easy_test_depth(L), exact, in_check);
        if (stop_search || v < b) {
            if (pondering) {
                stop_on_ponderhit = 1;
            } else if (legal_at_root<Us>(exact)) {
                easy_move_allowed = 0;
                best_move = int32_t(exact);
                best_depth = probe.exact_depth;
                return;
            }
        }
    }
    easy_move_allowed = 1;

    // The legal root moves, keyed: the hash move, captures by victim and attacker, the rest by
    // their squares.
    MoveEntry candidates[MOVE_LIST_SIZE];
    if (in_check) gen_evasions<Us>(candidates, ~Bitboard(0));
    else gen_quiets<Us>(gen_captures<Us>(candidates, bitboards[S::THEIR_PIECES]));
    MoveEntry root_moves[MOVE_LIST_SIZE];
    int n = 0;
    for (MoveEntry* e = candidates; *e; e++) {
        const Move m = entry_move(*e);
        const int victim = board[move_to(m)];
        const uint32_t key = m == probe.hash_move ? 0xffffu
                             : victim != EMPTY    ? uint32_t(0x8000 + 16 * victim - board[move_from(m)])
                                                  : 0x1000u - (m & 0xfff);
        if (legal_at_root<Us>(m)) root_moves[n++] = key << 16 | m;
    }
    root_moves[n] = 0;

    if (n == 0) {
        best_move = 0;
        best_depth = 0;
        best_score = in_check ? -MATE_SCORE : 0;
        return;
    }
    for (int i = 1; i < n; i++) {
        const MoveEntry e = root_moves[i];
        int j = i;
        for (; j > 0 && root_moves[j - 1] < e; j--) root_moves[j] = root_moves[j - 1];
        root_moves[j] = e;
    }

    // Near the fifty-move limit the stored depths no longer mean what they did. The walk over
    // the whole table is only worth it for a search that may take more than a second: by its
    // target, and by its hard limit, which holds a move time and bounds a short clock however
    // large the increment.
    if (root->fifty > 50 && !(root->fifty & 2) && search_may_pass_one_second()) tt_clip_depths();

    const int contempt = !no_time_limit && root->phase > 6 ? -(CONTEMPT * root->phase) / 32 : 0;
    draw_value_white = Us == WHITE ? contempt : 0;
    draw_value_black = Us == WHITE ? 0 : contempt;

    root->horizon_allowance = 1;
    best_move = int32_t(entry_move(root_moves[0]));

    // Iterative deepening. A rule that would end the search while pondering is held back for
    // "ponderhit" instead: `hold` answers whether to end now.
    auto hold = []() {
        if (!pondering) return true;
        stop_on_ponderhit = 1;
        return false;
    };
    bool easy_test_run = false;
    for (int d = 2; d < MAX_ITERATION_DEPTH; d += 2) {
        // A pawn ending that looks level gains nothing from deeper iterations.
        if (d == 70 && !no_time_limit && root->phase == 0 && std::abs(best_score) < 20 && hold()) return;

        root_iteration<Us>(root_moves, d);
        if (stop_search) return;
        prev_iteration_score = best_score;

        if (d == 2 && n == 1 && !no_time_limit && hold()) return;

        check_time_and_input(d / 2 + 1);
        if (stop_search) return;

        if (no_time_limit) continue;

        // Easy test, once: is the best move far ahead of every other?
        if (d >= 16 && !easy_test_run) {
            const int64_t elapsed = get_ms_clock() * 1000 - search_start_us;
            if (elapsed >= time_quarter_us || d >= L - 2) {
                easy_test_run = true;
                const int b = best_score - 300;
                const int v = search_without_move<Us>(b, easy_test_depth(d), Move(best_move), in_check);
                if (stop_search) return;
                if (v < b) {
                    if (!pondering) easy_move_allowed = 0;
                    if (hold()) return;
                }
            }
        }

        // A mate found: ten plies beyond its distance nothing better will come.
        if (!pondering) {
            const int s = best_score;
            if ((s > 29968 && d >= 60020 - 2 * s) || (s < -29968 && d >= 2 * s + 60020)) return;
        }
    }
}

} // namespace

void think_black() { root_driver<BLACK>(); }

void think() {
    first_search_of_game = 0;
    search_start_us = get_ms_clock() * 1000;
    best_move = best_score = best_depth = 0;
    ponder_move = 0;
    root_pv[0] = 0;
    position_record = current_record;
    stop_received = 0;

    // Repetition keys of the game line.
    const int top = int(current_record - ply_stack);
    for (int i = 0; i <= top; i++) key_history[i] = ply_stack[i].key;
    key_history_index = top;
    if (no_time_limit) {
        // Without a clock a position seen once before is no repetition yet: only keys that
        // occur again at an even distance stay.
        for (int j = 0; j < top; j++) {
            bool again = false;
            for (int i = j + 2; i < top && !again; i += 2) again = ply_stack[i].key == ply_stack[j].key;
            if (!again) key_history[j] = 0;
        }
        for (int i = 1; i <= top; i++) ply_stack[i].move = 0;
    }

    // The root record at ply_stack[1], everything else cleared.
    const PlyRecord root = *current_record;
    std::memset(static_cast<void*>(ply_stack), 0, sizeof ply_stack);
    ply_stack[1] = root;
    ply_stack[1].ply = 0;
    position_record = current_record = &ply_stack[1];

    tt_generation = (tt_generation + 1) & 255;
    prev_iteration_score = -MATE_SCORE;
    searching = 1;
    node_count = 0;
    null_move_count = 0;
    stop_search = 0;

    if (white_to_move) root_driver<WHITE>();
    else think_black();

    // "go infinite" and "go ponder" answer only after "stop" or "ponderhit", even when the
    // search has ended by itself.
    while ((pondering || infinite_search) && !stop_received && !input_exhausted()) read_and_dispatch_command();

    searching = 0;
    last_search_depth = best_depth;
    if (best_move == 0) {
        std::printf("bestmove a1a1\n");
    } else {
        if (best_score > -MATE_SCORE && best_score < MATE_SCORE) print_final_pv_info();
        else settle_root_pv();
        ponder_move = root_pv[1];
        char move_buf[64], ponder_buf[64];
        std::printf("bestmove %s ponder %s\n", move_to_text(Move(best_move), move_buf),
                    move_to_text(Move(ponder_move), ponder_buf));
    }
    std::fflush(stdout);
}
