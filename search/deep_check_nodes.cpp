// Deep zero-window nodes for a side in check, in two roles: the expected-cut node, which tests
// its hash move for singularity, and the expected-all node, which can leave one move out and
// then keeps its table entries under a key of its own. Both try the hash move, then every
// evasion in history order, extend evasions while much material is on the board and search the
// later ones reduced; there is no null move and no pruning. A fail low returns the best score
// found, so that a side without a legal evasion scores as mated.
#include "search/deep_nodes.h"

#include "evaluation/evaluation.h"
#include "position/bit_helpers.h"
#include "position/make_move.h"
#include "search/evasion_sequence.h"
#include "search/node_rules.h"
#include "search/transposition_table.h"

namespace {

// The singular test of hash move m of an expected-cut node at depth d, entered with m made:
// m is unmade, the position is searched without it at two lowered bounds, and m is made and
// evaluated again. When no other evasion reaches beta - 2d the extension becomes 2 near the
// root (4 * ply <= d), else 1, and when none reaches beta - 4d either it grows by 1, and by 1
// more very near the root (8 * ply <= d); otherwise e stays. A stop makes the searches return
// their bounds, which ends the test.
template <Color Us> int singular_extension(Move m, int beta, int d, int e) {
    unmake_move_body<Us>(m);
    const int ply = current_record->ply;
    const int first_bound = beta - 2 * d;
    if (search_all_check<Us>(first_bound, d / 2, m) < first_bound) {
        e = 4 * ply <= d ? 2 : 1;
        const int second_bound = beta - 4 * d;
        if (search_all_check<Us>(second_bound, d / 2, m) < second_bound) {
            e++;
            if (8 * ply <= d) e++;
        }
    }
    make_move<Us>(m);
    evaluate(beta, beta, 600, m);
    return e;
}

// The search of evasion m by a node of role R at depth d, with m made and its child record c
// evaluated, legal and not final; count is the number of moves counted before it. Returns the
// mover's score.
template <NodeRole R, Color Us>
int search_evasion(PlyRecord* c, Move m, bool is_hash_move, int beta, int d, int count) {
    constexpr Color THEM = ~Us;
    // While much material is on the board an evasion costs half a ply less.
    int e = c->phase >= 18 ? 1 : 0;
    // A checking evasion costs half a ply, less whatever the expected-cut node extends beyond one.
    int check_depth = d - 1;
    if constexpr (R == NodeRole::CUT_CHECK) {
        if (is_hash_move && d >= 16 && c->phase > 0) {
            e = singular_extension<Us>(m, beta, d, e);
            // The node returns beta after the unmake; nothing more is searched.
            if (stop_search) return beta;
        }
        check_depth = d + (e > 1 ? e : 1) - 2;
    }
    if (their_king_checkers<Us>(c)) return -search_zero_window_child<R, THEM>(1 - beta, check_depth, true);

    const int full_depth = d + e - 2;
    if (count == 0) return -search_zero_window_child<R, THEM>(1 - beta, full_depth, false);
    // The second move counted loses one half-ply more than the first, every later one two; the
    // expected-cut node takes one more, and above depth 8 another log2(d - 7).
    int r = d - (count < 2 ? count : 2) + e - 2;
    if constexpr (R == NodeRole::CUT_CHECK) {
        r -= 1;
        if (d > 8) r -= msb(Bitboard(d - 7));
    }
    const int score = search_reduced_child<R, Us>(c, beta, r);
    if (score < beta) return score;
    return -search_zero_window_child<R, THEM>(1 - beta, full_depth, false);
}

template <NodeRole R, Color Us> int search_check_body(int beta, int depth, Move excluded) {
    constexpr bool CUT = R == NodeRole::CUT_CHECK;
    const int d = depth;

    int score;
    if (deep_node_entry_cutoff(beta, score)) return score;

    PlyRecord* const child = child_record();
    child->move = 0;
    // A search without one move keeps its bounds apart from the position's own.
    const uint64_t key = excluded ? excluded_move_key<Us>(excluded) : current_record->key;
    const TtProbe probe = CUT ? tt_probe_cut(key, beta, d, false) : tt_probe_all(key, beta, d, false);
    child->move = uint16_t(probe.hash_move);
    if (probe.cutoff) return probe.score;

    // A stored bound needs a depth byte above 0.
    const int store_depth = clamp_depth(d > 1 ? d : 1);
    const Move skipped = entry_move(excluded);
    int best = no_legal_move_score<Us>(true);
    int count = 0;
    EvasionSequence<Us> moves(probe.hash_move);
    const Move hash_move = moves.hash_move();
    const int dv = draw_value<Us>();
    while (const MoveEntry entry = moves.next()) {
        const Move m = entry_move(entry);
        if (m == skipped) continue;
        if (reversal_skip(m, beta, dv)) {
            if (dv > best) best = dv;
            count++;
            continue;
        }
        score = search_move<Us>(m, beta, beta, 600, [&](PlyRecord* c) {
            return search_evasion<R, Us>(c, m, m == hash_move, beta, d, count);
        });
        if (stop_search) return beta;
        if (score == CHILD_NO_MOVE) continue;
        if (score > best) best = score;
        // A fail high changes neither history nor killers.
        if (score >= beta) {
            if constexpr (CUT) tt_store_lower(key, m, store_depth, score, 0);
            else tt_store_lower_all(key, m, store_depth, score);
            return score;
        }
        count++;
    }

    // Without a legal evasion best is still the mated score, and that is what is stored.
    if constexpr (CUT) tt_store_upper_cut(key, store_depth, best);
    else tt_store_upper(key, store_depth, best, 0);
    return best;
}

} // namespace

int search_cut_check_white(int beta, int depth) {
    return search_check_body<NodeRole::CUT_CHECK, WHITE>(beta, depth, 0);
}
int search_cut_check_black(int beta, int depth) {
    return search_check_body<NodeRole::CUT_CHECK, BLACK>(beta, depth, 0);
}
int search_all_check_white(int beta, int depth, Move excluded) {
    return search_check_body<NodeRole::ALL_CHECK, WHITE>(beta, depth, excluded);
}
int search_all_check_black(int beta, int depth, Move excluded) {
    return search_check_body<NodeRole::ALL_CHECK, BLACK>(beta, depth, excluded);
}
