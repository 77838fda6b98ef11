// Expected-cut nodes for a side not in check: zero-window nodes of ten half-plies and more that
// should fail high, so effort goes into finding the cutoff fast and refuting the rest cheaply.
// A null move with a threat test and a verification search, internal deepening without a hash
// move, a singular extension of the hash move, a captures-only mode far below beta, late-move
// and futility pruning, and heavy reductions of the quiet moves. On a fail low the node returns
// exactly beta - 1. Its children are expected-all nodes.
#include "search/deep_zero_window_steps.h"
#include "search/transposition_table.h"

namespace {

using namespace deep_zero_window;

template <Color Us> int search_cut_body(int beta, int depth) {
    constexpr Color THEM = ~Us;
    constexpr NodeRole ROLE = NodeRole::CUT;
    const int d = depth;

    int score;
    if (deep_node_entry_cutoff(beta, score)) return score;
    PlyRecord* const rec = current_record;
    PlyRecord* const child = child_record();
    child->move = 0;

    // Probe: a lower bound from an expected-all node does not cut here.
    const uint64_t key = rec->key;
    prefetch_null_child<MAY_NULL<Us>>(rec, beta);
    const TtProbe probe = tt_probe_cut(key, beta, d, true);
    child->move = uint16_t(probe.hash_move);
    if (probe.cutoff) return probe.score;
    Move hash_move = probe.hash_move;
    const int eval = rec->eval;

    // Null move, verified by this same routine ten half-plies shallower.
    if (null_move_allowed<Us>(beta, probe)) {
        const NullMoveOutcome null = null_move_step<Us, ROLE, true>(beta, d, true, [&] {
            return verification_search<Us>(beta, d, [](int bound, int shallower) {
                return search_cut<Us>(bound, shallower);
            });
        });
        if (null.result == NullMoveResult::RETURN) return null.score;
        if (null.result == NullMoveResult::VERIFIED) {
            // Not over a hash move's bound, nor when the verification's cutoff came from a draw.
            if (!hash_move && !child->draw) tt_store_lower(key, 0, clamp_depth(d), null.score, 0);
            return null.score;
        }
    }

    // Internal deepening: without a hash move, a shallower search of this position finds one.
    if (!hash_move && d >= 6) {
        const int v = d >= 12 ? search_cut<Us>(beta, d - 4) : search_shallow<Us>(beta, d - 4);
        if (stop_search) return beta;
        if (v >= beta) hash_move = child->move;
    }

    MovePicker picker;
    const int gap = beta - eval;
    int count = start_picker<Us>(picker, hash_move, gap, d, 480);
    const bool prune_depth = d < 17;
    const int late_move_margin = prune_depth ? 2 << (d - 6) : 0;
    const int futility_margin = prune_depth ? 4 << (d - 6) : 0;
    const int dv = draw_value<Us>();

    uint32_t entry;
    while ((entry = next_move<Us>(&picker)) != 0) {
        const Move m = entry_move(entry);
        if (reversal_skip(m, beta, dv)) {
            count++;
            continue;
        }
        if (count > 5 && picker.stage == PICK_QUIETS && prune_depth &&
            late_move_pruned(entry, gap, late_move_margin, count) && !uncovers_check<Us>(m)) {
            count++;
            continue;
        }

        score = search_move<Us>(m, beta, beta, 600, [&](PlyRecord* c) -> int {
            // Extensions: a passed pawn far up, a recapture with the hash move, a singular
            // hash move.
            const int to = move_to(m);
            const int passed = passed_push_zone<Us>(to);
            int e;
            if (m == hash_move) {
                e = passed >= 1 ? 1 : 0;
                if (to == move_to(rec->move) && rec->captured != 0) e++;
                if (d >= 16 && e < 2 && c->phase > 0) {
                    e = singular_extension<Us, false>(m, beta, d, e);
                    // The node returns beta after the unmake; nothing more is searched.
                    if (stop_search) return beta;
                }
            } else {
                e = passed == 2 ? 1 : 0;
            }
            if (their_king_checkers<Us>(c))
                return -search_zero_window_child<ROLE, THEM>(1 - beta, d + (e > 1 ? e : 1) - 2, true);
            if (count > 2 && prune_depth && futile<Us>(c, rec, futility_margin, beta, count)) return CHILD_PRUNED;
            // Quiet moves are reduced by more the later they come; one that reaches beta all
            // the same is searched again at full depth.
            if (picker.stage == PICK_QUIETS && e == 0) {
                const int s = search_reduced_child<ROLE, Us>(c, beta, d - 6 - msb(Bitboard(count + 4)));
                if (s < beta) return s;
            }
            return -search_zero_window_child<ROLE, THEM>(1 - beta, d + e - 2, false);
        });
        if (stop_search) return beta;
        if (score == CHILD_NO_MOVE) continue;
        count++;
        if (score == CHILD_PRUNED) continue;

        const bool quiet = quiet_move(m, child);
        if (score >= beta) {
            if (quiet) history_bonus(m, clamp_depth(d));
            tt_store_lower(key, m, clamp_depth(d), score, 0);
            return score;
        }
        if (gap < 100 && quiet) history_malus(m, clamp_depth(d));
    }

    if (count == 0) return no_legal_move_score<Us>(false);
    tt_store_upper_cut(key, clamp_depth(d), beta - 1);
    return beta - 1;
}

} // namespace

int search_cut_white(int beta, int depth) { return search_cut_body<WHITE>(beta, depth); }
int search_cut_black(int beta, int depth) { return search_cut_body<BLACK>(beta, depth); }
