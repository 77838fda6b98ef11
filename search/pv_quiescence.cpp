// Principal-variation quiescence for a side not in check: stand pat, the captures (at the
// horizon also the losing ones, after the rest), quiet checks near the horizon, and at depths 1
// and 0 the quiet moves whose recorded gain can lift the score to alpha.
#include "search/pv_quiescence.h"

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/node_rules.h"
#include "search/pv_quiescence_node.h"
#include "search/quiescence.h"
#include "search/transposition_table.h"

namespace {

constexpr int BAD_CAPTURE_LIST_SIZE = 64;

template <Color Us> int qsearch_pv_body(int alpha, int beta, int depth, uint32_t* pv) {
    constexpr Color THEM = ~Us;
    using S = Side<Us>;

    pv[0] = 0;
    int score;
    if (pv_node_entry_cutoff(alpha, beta, score)) return score;

    // Any stored bound that decides the window answers, whatever its depth. The child's move
    // slot is left alone here.
    const uint64_t key = current_record->key;
    TtProbe probe = tt_probe_pv_quiescence(key, alpha, beta);
    if (probe.cutoff) return probe.score;
    const Move hash_move = probe.hash_move;

    // Stand pat.
    const int e = current_record->eval;
    int best = e + 10;
    if (best >= beta) return best;
    Bitboard targets = bitboards[S::THEIR_PIECES];
    if (best > alpha) alpha = best;
    else thin_capture_targets<Us>(alpha - e, e, targets, best);

    PvQuiescenceBest node{key, alpha, beta, best, pv};
    MoveEntry list[256];

    // A capture or promotion, searched at the next depth.
    auto search_capture = [&](Move m) {
        node.line[0] = 0;
        return search_move<Us>(m, node.alpha, beta, 300, [&](const PlyRecord* c) {
            return -qsearch_pv_child<THEM>(-beta, -node.alpha, depth - 1, node.line,
                                           their_king_checkers<Us>(c) != 0);
        });
    };

    // Captures, largest entry first; those the exchange test rejects wait for the end, and
    // only at the horizon are they searched at all.
    Move bad[BAD_CAPTURE_LIST_SIZE];
    int bad_count = 0;
    MoveEntry* end = gen_captures<Us>(list, targets);
    mark_hash_entry(list, end, hash_move);
    for (MoveEntry* cur = list; cur < end; cur++) {
        select_largest(cur, end);
        const MoveEntry entry = *cur;
        const Move m = entry_move(entry);
        if (!(entry & CAPTURE_SAFE_MASK) && m != hash_move && !uncovers_check<Us>(m) &&
            !see_ok<Us>(m)) {
            // Past the list's room a losing capture is dropped, as it is below the horizon.
            if (bad_count < BAD_CAPTURE_LIST_SIZE) bad[bad_count++] = m;
            continue;
        }
        if (node.take(m, search_capture(m), false)) return node.best;
    }
    if (depth == 1) {
        for (int i = 0; i < bad_count; i++)
            if (node.take(bad[i], search_capture(bad[i]), false)) return node.best;
    }

    // Quiet checks, from depth 1 down to -2, while the deficit is within reach.
    if (depth >= -2 && e >= node.alpha - 200 - (24 << (depth + 5))) {
        end = gen_checks<Us>(list, targets);
        for (MoveEntry* cur = list; cur < end; cur++) {
            const Move m = entry_move(*cur);
            node.line[0] = 0;
            score = search_move<Us>(m, node.alpha, beta, 300, [&](const PlyRecord*) {
                return -qsearch_pv_check<THEM>(-beta, -node.alpha, depth - 1, node.line);
            });
            if (node.take(m, score, false)) return node.best;
        }
    }

    // Quiet moves whose recorded gain reaches alpha, at depths 1 and 0 only; each is made and
    // judged by its static score first: below alpha, or giving check, it is dropped.
    if (depth >= 0 && node.alpha <= e + 300) {
        end = gen_quiet_gain<Us>(list, node.alpha - e);
        for (MoveEntry* cur = list + 1; cur < end; cur++) {
            const MoveEntry entry = *cur;
            MoveEntry* at = cur;
            while (at > list && at[-1] < entry) {
                *at = at[-1];
                at--;
            }
            *at = entry;
        }
        for (MoveEntry* cur = list; cur < end; cur++) {
            const Move m = entry_move(*cur);
            node.line[0] = 0;
            score = search_move<Us>(
                m, node.alpha, beta, 300,
                [&](const PlyRecord*) { return -qsearch_pv<THEM>(-beta, -node.alpha, 0, node.line); },
                [&](const PlyRecord* c) { return -c->eval < node.alpha || their_king_checkers<Us>(c); });
            // Every move that raises alpha leaves its lower bound, not only a fail high.
            if (node.take(m, score, true)) return node.best;
        }
    }

    return node.finish();
}

} // namespace

int qsearch_pv_white(int alpha, int beta, int depth, uint32_t* pv) {
    return qsearch_pv_body<WHITE>(alpha, beta, depth, pv);
}
int qsearch_pv_black(int alpha, int beta, int depth, uint32_t* pv) {
    return qsearch_pv_body<BLACK>(alpha, beta, depth, pv);
}
