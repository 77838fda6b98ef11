// Principal-variation quiescence for a side in check: the evasions with the full window, only
// the capturing ones when the static score is hopeless; a forced single reply keeps the depth,
// and with every evasion allowed and none legal the side is mated here.
#include "search/pv_quiescence.h"

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/node_rules.h"
#include "search/quiescence.h"
#include "search/transposition_table.h"

namespace {

template <Color Us> int qsearch_pv_check_body(int alpha, int beta, int depth, uint32_t* pv) {
    constexpr Color THEM = ~Us;
    using S = Side<Us>;

    pv[0] = 0;
    Move best_move = 0;
    int score;
    if (mate_distance_cutoff_pv(alpha, beta, score)) return score;

    // The child's move slot is left alone here.
    const uint64_t key = current_record->key;
    TtProbe probe = tt_probe_pv_quiescence(key, alpha, beta);
    if (probe.cutoff) return probe.score;
    const Move hash_move = probe.hash_move;

    const int e = current_record->eval;
    Bitboard targets;
    int best;
    if (alpha <= e + 20) {
        // Every evasion; mated here until one proves otherwise.
        targets = ~Bitboard(0);
        best = current_record->ply - MATE_SCORE;
    } else {
        // Only the capturing evasions, of the pieces that could still lift the score to alpha.
        targets = bitboards[S::THEIR_PIECES];
        best = e + 20;
        thin_capture_targets<Us>(alpha - e, e, targets, best);
    }

    MoveEntry list[256];
    MoveEntry* end = gen_evasions<Us>(list, targets);
    // A forced reply costs no depth.
    const int child_depth = end - list > 1 ? depth - 1 : depth;
    // The hash move, whatever kind of evasion it is, comes first.
    if (hash_move != 0) {
        for (MoveEntry* it = list; it < end; it++)
            if (entry_move(*it) == hash_move) *it |= 0xfff00000u;
    }

    PlyRecord* child = child_record();
    uint32_t line[PV_LINE_SIZE];
    for (MoveEntry* cur = list; cur < end; cur++) {
        select_largest(cur, end);
        const Move m = entry_move(*cur);
        line[0] = 0;
        make_move<Us>(m);
        if (child->draw) {
            score = draw_value<Us>();
        } else {
            evaluate(alpha, beta, 300, m);
            if (own_king_checkers<Us>(child)) {
                unmake_move<Us>(m);
                continue;
            }
            if (child->eval_exact) score = -child->eval;
            else if (their_king_checkers<Us>(child))
                score = -qsearch_pv_check<THEM>(-beta, -alpha, child_depth, line);
            else score = -qsearch_pv<THEM>(-beta, -alpha, child_depth, line);
        }
        unmake_move<Us>(m);
        // Every move that raises alpha leaves its lower bound, not only a fail high.
        if (score > best) {
            best = score;
            copy_pv(pv, line, m);
            if (score > alpha) {
                alpha = score;
                best_move = m;
                tt_store_lower(key, m, 1, score, 0);
                if (score >= beta) return score;
            }
        }
    }

    if (best_move) tt_store_exact(key, best_move, 1, best);
    else tt_store_upper(key, 1, best, 0);
    return best;
}

} // namespace

int qsearch_pv_check_white(int alpha, int beta, int depth, uint32_t* pv) {
    return qsearch_pv_check_body<WHITE>(alpha, beta, depth, pv);
}
int qsearch_pv_check_black(int alpha, int beta, int depth, uint32_t* pv) {
    return qsearch_pv_check_body<BLACK>(alpha, beta, depth, pv);
}
