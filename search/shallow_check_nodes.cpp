// Shallow nodes for a side in check: the hash move, then every evasion in history order, quiet
// interpositions that lose material pruned, a half-ply extension while much material is on the
// board, and a fail-soft best that starts at being mated here.
#include "search/shallow_nodes.h"

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/evasion_sequence.h"
#include "search/node_rules.h"
#include "search/quiescence.h"
#include "search/transposition_table.h"

namespace {

template <Color Us> int search_shallow_check_body(int beta, int depth) {
    constexpr Color THEM = ~Us;
    const int d = depth;

    int score;
    if (mate_distance_cutoff(beta, score)) return score;

    // Probe. This routine leaves the child's move slot alone.
    const uint64_t key = current_record->key;
    TtProbe probe = tt_probe_shallow(key, beta, d);
    if (probe.cutoff) return probe.score;

    int best = current_record->ply - MATE_SCORE;
    int pruned = 0;
    // A stored bound needs a depth byte above 0.
    const int store_depth = d > 1 ? d : 1;

    EvasionSequence<Us> moves(probe.hash_move);
    const Move hash_move = moves.hash_move();
    PlyRecord* const child = child_record();
    const int dv = draw_value<Us>();
    const bool may_prune = beta > -MATE_BOUND;
    while (const MoveEntry entry = moves.next()) {
        const Move m = entry_move(entry);
        if (reversal_skip(m, beta, dv)) {
            if (dv > best) best = dv;
            continue;
        }
        if ((entry & ENTRY_INTERPOSITION) && may_prune && m != hash_move && !see_ok<Us>(m)) {
            pruned++;
            continue;
        }
        make_move<Us>(m);
        if (child->draw) {
            score = dv;
        } else {
            evaluate(beta, beta, 300, m);
            if (own_king_checkers<Us>(child)) {
                unmake_move_body<Us>(m);
                continue;
            }
            const int c = child->eval;
            // While much material is on the board an evasion costs half a ply less.
            const int x = child->phase >= 18 ? 1 : 0;
            if (child->eval_exact) {
                score = -c;
            } else if (their_king_checkers<Us>(child)) {
                score = -search_shallow_check<THEM>(1 - beta, d + x - 1);
            } else if (d + x - 2 >= 2) {
                score = -search_shallow<THEM>(1 - beta, d + x - 2);
            } else if (is_threatening<Us>(child) && child->horizon_allowance && -c < beta + 10) {
                child->horizon_allowance = 0;
                score = -search_shallow<THEM>(1 - beta, 2);
            } else {
                score = -qsearch<THEM>(1 - beta, 0);
            }
        }
        unmake_move_body<Us>(m);
        if (score > best) {
            best = score;
            if (score >= beta) {
                tt_store_lower(key, m, store_depth, score, 0);
                return score;
            }
        }
    }

    // No mate is claimed while pruned evasions stay unsearched.
    if (pruned && best < -MATE_BOUND) best = beta - 1;
    tt_store_upper(key, store_depth, best, 0);
    return best;
}

} // namespace

int search_shallow_check_white(int beta, int depth) { return search_shallow_check_body<WHITE>(beta, depth); }
int search_shallow_check_black(int beta, int depth) { return search_shallow_check_body<BLACK>(beta, depth); }
