// Principal-variation quiescence for a side in check: the evasions with the full window, only
// the capturing ones when the static score is hopeless; a forced single reply keeps the depth,
// and with every evasion allowed and none legal the side is mated here.
#include "search/pv_quiescence.h"

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/node_rules.h"
#include "search/pv_quiescence_node.h"
#include "search/quiescence.h"
#include "search/transposition_table.h"

namespace {

template <Color Us> int qsearch_pv_check_body(int alpha, int beta, int depth, uint32_t* pv) {
    constexpr Color THEM = ~Us;
    using S = Side<Us>;

    pv[0] = 0;
    int score;
    if (pv_node_entry_cutoff(alpha, beta, score)) return score;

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
        best = no_legal_move_score<Us>(true);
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

    PvQuiescenceBest node{key, alpha, beta, best, pv};
    for (MoveEntry* cur = list; cur < end; cur++) {
        select_largest(cur, end);
        const Move m = entry_move(*cur);
        node.line[0] = 0;
        score = search_move<Us>(m, node.alpha, beta, 300, [&](const PlyRecord* c) {
            return -qsearch_pv_child<THEM>(-beta, -node.alpha, child_depth, node.line,
                                           their_king_checkers<Us>(c) != 0);
        });
        // Every move that raises alpha leaves its lower bound, not only a fail high.
        if (node.take(m, score, true)) return node.best;
    }

    return node.finish();
}

} // namespace

int qsearch_pv_check_white(int alpha, int beta, int depth, uint32_t* pv) {
    return qsearch_pv_check_body<WHITE>(alpha, beta, depth, pv);
}
int qsearch_pv_check_black(int alpha, int beta, int depth, uint32_t* pv) {
    return qsearch_pv_check_body<BLACK>(alpha, beta, depth, pv);
}
