// Zero-window quiescence for a side not in check: stand pat, the captures that can still reach
// beta, then near the horizon the quiet checks. Mates are found only through the in-check
// routine that the checking moves lead to.
#include "search/quiescence.h"

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/node_rules.h"
#include "search/transposition_table.h"

namespace {

template <Color Us> int qsearch_body(int beta, int depth) {
    constexpr Color THEM = ~Us;
    using S = Side<Us>;

    int score;
    if (node_entry_cutoff(beta, score)) return score;

    // Probe: any stored bound that decides the window answers; the node's depth is not asked.
    const uint64_t key = current_record->key;
    TtProbe probe = tt_probe_quiescence(key, beta);
    child_record()->move = uint16_t(probe.hash_move);
    if (probe.cutoff) return probe.score;
    const Move hash_move = probe.hash_move;

    // Stand pat.
    const int e = current_record->eval;
    int best = e + 10;
    if (best >= beta) return best;

    const int d = beta - e;
    Bitboard targets = bitboards[S::THEIR_PIECES];
    thin_capture_targets<Us>(d, e, targets, best);

    MoveEntry list[256];

    // Captures, largest entry first, the unpromising ones filtered by the exchange test.
    MoveEntry* end = gen_captures<Us>(list, targets);
    mark_hash_entry(list, end, hash_move);
    for (MoveEntry* cur = list; cur < end; cur++) {
        select_largest(cur, end);
        const MoveEntry entry = *cur;
        const Move m = entry_move(entry);
        if (!(entry & CAPTURE_SAFE_MASK) && m != hash_move &&
            !uncovers_check<Us>(m) && !see_ok<Us>(m))
            continue;
        score = search_move<Us>(m, beta, beta, 300, [&](const PlyRecord* c) {
            return -qsearch_child<THEM>(1 - beta, depth - 1, their_king_checkers<Us>(c) != 0);
        });
        if (zero_window_fail_high(key, m, score, beta, 1, best)) return score;
    }

    // Quiet checks, only near the horizon and when the deficit is small.
    if (depth >= -1 && d <= 200 + (24 << (depth + 4))) {
        end = gen_checks<Us>(list, targets);
        for (MoveEntry* cur = list; cur < end; cur++) {
            const Move m = entry_move(*cur);
            score = search_move<Us>(m, beta, beta, 300,
                                    [&](const PlyRecord*) { return -qsearch_check<THEM>(1 - beta, depth - 1); });
            if (zero_window_fail_high(key, m, score, beta, 1, best)) return score;
        }
    }

    // Fail low: the bound may be the stand pat or a capture-skip estimate.
    tt_store_upper(key, 1, best, 0);
    return best;
}

} // namespace

int qsearch_white(int beta, int depth) { return qsearch_body<WHITE>(beta, depth); }
int qsearch_black(int beta, int depth) { return qsearch_body<BLACK>(beta, depth); }
