// Principal-variation nodes: the full-window nodes that return an exact score and its line.
// No table cutoff; internal deepening with a widened window, a singular test of the hash
// move, generous extensions, the one-shot horizon allowance, logarithmic late-move reductions
// with zero-window searches and re-searches, and an exact store.
#include "search/deep_nodes.h"

#include "evaluation/evaluation.h"
#include "position/bit_helpers.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/history.h"
#include "search/move_picker.h"
#include "search/node_rules.h"
#include "search/pv_quiescence.h"
#include "search/transposition_table.h"

namespace {

template <Color Us> int search_pv_body(int alpha, int beta, int depth, uint32_t* pv) {
    constexpr Color THEM = ~Us;
    using S = Side<Us>;

    pv[0] = 0;
    PlyRecord* const node = current_record;
    const bool in_check = own_king_checkers<Us>(node) != 0;
    int score;
    if (deep_pv_node_entry_cutoff(alpha, beta, score)) return score;
    depth = clamp_depth(depth);

    // Probe: the hash move with its lower bound; never a cutoff.
    PlyRecord* const child = child_record();
    child->move = 0;
    const uint64_t key = node->key;
    const TtProbe probe = tt_probe_pv(key, depth);
    Move hash_move = probe.hash_move;
    int hash_score = probe.hash_score;
    child->move = uint16_t(hash_move);

    uint32_t line[PV_LINE_SIZE];

    // A node without a move is mated or stalemated. Internal deepening would search it again
    // and again, twice per level, with no move made: no node counted, no poll, no end in sight
    // at high depths. So the evasions come first in check, and before a deepening without a
    // hash move the generators show whether there is any move at all.
    MovePicker picker;
    MoveEntry* evasions_end = nullptr;
    if (in_check) {
        evasions_end = gen_evasions<Us>(picker.moves, ~Bitboard(0));
        if (evasions_end == picker.moves) return no_legal_move_score<Us>(true);
    } else if (!hash_move && depth >= 6) {
        MoveEntry* const end = gen_captures<Us>(picker.moves, bitboards[S::THEIR_PIECES]);
        if (end == picker.moves && gen_quiets<Us>(end) == end) return no_legal_move_score<Us>(false);
    }

    // Internal deepening, in a window widened by the depth; a search that ends above its
    // alpha leaves its best move in the child slot.
    const int wide_alpha = alpha - 2 * depth, wide_beta = beta + 2 * depth;
    if (hash_move) {
        if (depth >= 10 && depth > probe.hash_depth + 8) {
            if (search_pv<Us>(wide_alpha, wide_beta, depth - 8, line) > wide_alpha) {
                hash_move = child->move;
                const int v = search_pv<Us>(wide_alpha, wide_beta, depth - 4, line);
                if (v > wide_alpha) {
                    hash_move = child->move;
                    hash_score = v;
                }
            }
        }
    } else if (depth >= 6) {
        bool deepen = true;
        if (depth >= 10) {
            if (search_pv<Us>(wide_alpha, wide_beta, depth - 8, line) > wide_alpha) hash_move = child->move;
            else deepen = false;
        }
        if (deepen) {
            const int v = search_pv<Us>(wide_alpha, wide_beta, depth - 4, line);
            if (v > wide_alpha) {
                hash_move = child->move;
                hash_score = v;
            }
        }
    }
    if (stop_search) return beta;

    // Move source: in check every evasion, hash move first; else the staged picker.
    picker.hash_move = hash_move;
    int evasion_extension = 0;
    if (in_check) {
        const long n = long(evasions_end - picker.moves);
        score_and_sort_moves(evasions_end, picker.moves, hash_move);
        picker.stage = PICK_LIST;
        picker.cursor = picker.moves;
        evasion_extension = n == 1 ? 2 : n == 2 ? 1 : 0;
    } else {
        picker.stage = PICK_START;
        picker.targets = bitboards[S::THEIR_PIECES];
    }

    const int dv = draw_value<Us>();
    int best = SCORE_NONE;
    Move best_move = 0;
    int count = 0;
    uint32_t entry;
    while ((entry = next_move<Us>(&picker)) != 0) {
        const Move m = entry_move(entry);
        if (reversal_skip(m, alpha, dv)) {
            if (dv > best) best = dv;
            count++;
            continue;
        }
        const bool is_hash = m == hash_move;
        const bool quiet_stage = picker.stage == PICK_QUIETS;
        line[0] = 0;
        score = search_move<Us>(m, alpha, beta, 600, [&](PlyRecord* c) {
            const bool check = their_king_checkers<Us>(c) != 0;
            // Extensions: passed pushes, captures, checks, threats, evasions of a full board.
            int e = passed_push_zone<Us>(move_to(m));
            if (e < 2)
                e = (c->captured != 0 || check || raised_threat<Us>(c, node) || (in_check && c->phase >= 18) || e)
                        ? 1 : 0;
            if (is_hash) {
                if (evasion_extension > e) e = evasion_extension;
                // Singular test: do all other moves stay well below the hash move's score?
                if (depth >= 16 && e < 2 && c->phase > 0) {
                    const int s = hash_score < alpha ? alpha : hash_score < beta ? hash_score : beta;
                    unmake_move<Us>(m);
                    auto others = [&](int bound) { return search_without_move<Us>(bound, depth / 2, m, in_check); };
                    if (e == 0 && others(s - depth) < s - depth) e = 1;
                    if (e == 1 && others(s - 2 * depth) < s - 2 * depth) e = 2;
                    make_move<Us>(m);
                    evaluate(alpha, beta, 600, m);
                }
            }
            int d = depth + e - 2;
            if (d <= 1) {
                if (!spends_horizon<Us>(c, node, alpha))
                    return check ? -qsearch_pv_check<THEM>(-beta, -alpha, 1, line)
                                 : -qsearch_pv<THEM>(-beta, -alpha, 1, line);
                c->horizon_allowance = 0;
                d = 2;
            }
            if (is_hash) return -search_pv<THEM>(-beta, -alpha, d, line);
            // Late quiet moves first go with a reduction; any zero-window success is searched
            // again unreduced, then with the full window.
            int reduced_depth = d;
            if (d >= 3 && quiet_stage && e == 0) {
                c->reduced = 1;
                const int r = count >= 8 ? msb(Bitboard(count - 4)) : 0;
                reduced_depth = d - r > 2 ? d - r : 2;
            }
            for (;;) {
                int v;
                if (reduced_depth > 9)
                    v = check ? -search_cut_check<THEM>(-alpha, reduced_depth) : -search_cut<THEM>(-alpha, reduced_depth);
                else
                    v = check ? -search_shallow_check<THEM>(-alpha, reduced_depth)
                              : -search_shallow<THEM>(-alpha, reduced_depth);
                c->reduced = 0;
                if (v <= alpha) return v;
                if (reduced_depth == d) return -search_pv<THEM>(-beta, -alpha, d, line);
                reduced_depth = d;
            }
        });
        if (score == CHILD_NO_MOVE) continue;
        if (stop_search) return beta;
        count++;

        if (score <= alpha && alpha - 100 < node->eval && quiet_move(m, child)) history_malus(m, depth);
        if (score > best) {
            best = score;
            copy_pv(pv, line, m);
            if (score > alpha) {
                best_move = m;
                alpha = score;
                tt_store_lower(key, m, depth, score, TT_PV_LOWER);
                if (score >= beta) {
                    if (quiet_move(m, child)) history_bonus(m, depth);
                    return score;
                }
            }
        }
    }

    child->move = uint16_t(best_move);
    if (best == SCORE_NONE) return no_legal_move_score<Us>(in_check);
    if (best_move) {
        if (board[move_to(best_move)] == EMPTY && (best_move & MOVE_NOT_QUIET_MASK) == 0)
            history_bonus(best_move, depth);
        tt_store_exact(key, best_move, depth, best);
    } else {
        tt_store_upper(key, depth, best, TT_PV_UPPER);
    }
    return best;
}

} // namespace

int search_pv_white(int alpha, int beta, int depth, uint32_t* pv) { return search_pv_body<WHITE>(alpha, beta, depth, pv); }
int search_pv_black(int alpha, int beta, int depth, uint32_t* pv) { return search_pv_body<BLACK>(alpha, beta, depth, pv); }
