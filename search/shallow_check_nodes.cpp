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
    if (node_entry_cutoff(beta, score)) return score;

    // Probe. This routine leaves the child's move slot alone.
    const PlyRecord* const node = current_record;
    const uint64_t key = node->key;
    TtProbe probe = tt_probe_shallow(key, beta, d);
    if (probe.cutoff) return probe.score;

    int best = no_legal_move_score<Us>(true);
    int pruned = 0;
    // A stored bound needs a depth byte above 0.
    const int store_depth = d > 1 ? d : 1;

    EvasionSequence<Us> moves(probe.hash_move);
    const Move hash_move = moves.hash_move();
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
        score = search_move<Us>(m, beta, beta, 300, [&](PlyRecord* c) {
            // While much material is on the board an evasion costs half a ply less.
            const int x = c->phase >= 18 ? 1 : 0;
            if (their_king_checkers<Us>(c)) return -search_shallow_check<THEM>(1 - beta, d + x - 1);
            if (d + x - 2 >= 2) return -search_shallow<THEM>(1 - beta, d + x - 2);
            if (spends_horizon<Us>(c, node, beta - 1)) {
                c->horizon_allowance = 0;
                return -search_shallow<THEM>(1 - beta, 2);
            }
            return -qsearch<THEM>(1 - beta, 0);
        });
        if (zero_window_fail_high(key, m, score, beta, store_depth, best)) return score;
    }

    // No mate is claimed while pruned evasions stay unsearched.
    if (pruned && best < -MATE_BOUND) best = beta - 1;
    tt_store_upper(key, store_depth, best, 0);
    return best;
}

} // namespace

int search_shallow_check_white(int beta, int depth) { return search_shallow_check_body<WHITE>(beta, depth); }
int search_shallow_check_black(int beta, int depth) { return search_shallow_check_body<BLACK>(beta, depth); }
