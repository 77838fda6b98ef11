// Expected-all nodes for a side not in check, and the singular test, which is an expected-all
// node with one move left out. Zero-window nodes of ten half-plies and more (the singular test
// also lower) that should fail low: a null move with a quiescence pre-test and a verification,
// a captures-only mode far below beta, late-move and exchange pruning of quiet moves before the
// make, futility after it, and light reductions of the later quiet moves. On a fail low they
// return exactly beta - 1. Their children are expected-cut nodes.
//
// The singular test keeps its table entries under the excluded-move key, apart from the
// position's own; it never reports a position without moves, verifies a null move only from
// depth 18 on, and has no threat test after the null move.
#include "search/deep_zero_window_steps.h"
#include "search/transposition_table.h"

namespace {

using namespace deep_zero_window;

template <Color Us, bool EXCLUDED> int search_all_body(int beta, int depth, Move excluded) {
    constexpr Color THEM = ~Us;
    constexpr NodeRole ROLE = NodeRole::ALL;
    const int d = depth;

    int score;
    if (deep_node_entry_cutoff(beta, score)) return score;
    PlyRecord* const rec = current_record;
    PlyRecord* const child = child_record();
    child->move = 0;

    // Probe. The expected-all node does not cut on an expected-cut node's upper bound; the
    // singular test takes any bound stored under its own key.
    const uint64_t key = EXCLUDED ? excluded_move_key<Us>(excluded) : rec->key;
    prefetch_null_child<MAY_NULL<Us>>(rec, beta);
    const TtProbe probe = EXCLUDED ? tt_probe_plain(key, beta, d) : tt_probe_all(key, beta, d, true);
    child->move = uint16_t(probe.hash_move);
    if (probe.cutoff) return probe.score;
    const Move hash_move = probe.hash_move;
    const int eval = rec->eval;

    // Null move, verified by this same routine ten half-plies shallower; the singular test
    // verifies only from depth 18 on and keeps its excluded move.
    if (null_move_allowed<Us>(beta, probe)) {
        const NullMoveOutcome null = null_move_step<Us, ROLE, !EXCLUDED>(beta, d, !EXCLUDED || d >= 18, [&] {
            if constexpr (EXCLUDED)
                return search_all_excluded<Us>(beta, d - 10, excluded);
            else
                return verification_search<Us>(beta, d, [](int bound, int shallower) {
                    return search_all<Us>(bound, shallower);
                });
        });
        if (null.result == NullMoveResult::RETURN) return null.score;
        if (null.result == NullMoveResult::VERIFIED) {
            // Not over a hash move's bound, nor when the verification's cutoff came from a draw.
            if (!hash_move && !child->draw) {
                if constexpr (EXCLUDED) tt_store_lower(key, 0, clamp_depth(d), null.score, 0);
                else tt_store_lower_all(key, 0, clamp_depth(d), null.score);
            }
            return null.score;
        }
    }

    MovePicker picker;
    const int gap = beta - eval;
    int n = start_picker<Us>(picker, hash_move, gap, d, 384);
    // Pruning margins, used only up to depth 16.
    const bool prune_depth = d <= 16;
    const int futility_margin = prune_depth ? 4 << (d - 6) : 0;
    const int exchange_margin = futility_margin - 250;
    const int late_move_margin = prune_depth ? 10 << (d - 6) : 0;
    const int dv = draw_value<Us>();
    const Move skipped = excluded & 0x7fff;

    uint32_t entry;
    while ((entry = next_move<Us>(&picker)) != 0) {
        const Move m = entry_move(entry);
        if constexpr (EXCLUDED)
            if (m == skipped) continue;
        if (reversal_skip(m, beta, dv)) {
            n++;
            continue;
        }
        // Quiet moves that cannot matter go before the make: late ones whose gain statistics
        // cannot close the gap, and those that lose material by exchange.
        if (picker.stage == PICK_QUIETS && prune_depth) {
            if (n > 5 && late_move_pruned(entry, gap, late_move_margin, n) && !uncovers_check<Us>(m)) {
                n++;
                continue;
            }
            if (gap > exchange_margin && !(entry & ENTRY_CHECK) && !see_ok<Us>(m) && !uncovers_check<Us>(m)) {
                n++;
                continue;
            }
        }

        score = search_move<Us>(m, beta, beta, 600, [&](PlyRecord* c) -> int {
            const int x = passed_push_zone<Us>(move_to(m)) == 2 ? 1 : 0;
            // A check is searched half a ply deeper than a plain move, never reduced.
            if (their_king_checkers<Us>(c)) return -search_zero_window_child<ROLE, THEM>(1 - beta, d - 1, true);
            if (n > 5 && prune_depth && futile<Us>(c, rec, futility_margin, beta, n)) return CHILD_PRUNED;
            // From the fourth move on quiet moves are reduced, by more the later they come;
            // one that reaches beta all the same is searched again at full depth.
            if (picker.stage == PICK_QUIETS && n >= 3) {
                const int s = search_reduced_child<ROLE, Us>(c, beta, d + x - 2 - msb(Bitboard(n + 1)));
                if (s < beta) return s;
            }
            return -search_zero_window_child<ROLE, THEM>(1 - beta, d + x - 2, false);
        });
        if (stop_search) return beta;
        if (score == CHILD_NO_MOVE) continue;
        n++;
        if (score == CHILD_PRUNED) continue;

        const bool quiet = quiet_move(m, child);
        if (score >= beta) {
            if (quiet) history_bonus(m, clamp_depth(d));
            tt_store_lower_all(key, m, clamp_depth(d), score);
            return score;
        }
        if (gap < 100 && quiet) history_malus(m, clamp_depth(d));
    }

    // The singular test fails low whatever is missing: a move left alone counts as singular.
    if constexpr (!EXCLUDED)
        if (n == 0) return no_legal_move_score<Us>(false);
    tt_store_upper(key, clamp_depth(d), beta - 1, 0);
    return beta - 1;
}

} // namespace

int search_all_white(int beta, int depth) { return search_all_body<WHITE, false>(beta, depth, 0); }
int search_all_black(int beta, int depth) { return search_all_body<BLACK, false>(beta, depth, 0); }
int search_all_excluded_white(int beta, int depth, Move excluded) {
    return search_all_body<WHITE, true>(beta, depth, excluded);
}
int search_all_excluded_black(int beta, int depth, Move excluded) {
    return search_all_body<BLACK, true>(beta, depth, excluded);
}
