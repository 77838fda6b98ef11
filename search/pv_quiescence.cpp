// Principal-variation quiescence for a side not in check: stand pat, the captures (at the
// horizon also the losing ones, after the rest), quiet checks near the horizon, and at depths 1
// and 0 the quiet moves whose recorded gain can lift the score to alpha.
#include "search/pv_quiescence.h"

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/node_rules.h"
#include "search/quiescence.h"
#include "search/transposition_table.h"

namespace {

constexpr int BAD_CAPTURE_LIST_SIZE = 64;

template <Color Us> int qsearch_pv_body(int alpha, int beta, int depth, uint32_t* pv) {
    constexpr Color THEM = ~Us;
    using S = Side<Us>;

    pv[0] = 0;
    int score;
    if (mate_distance_cutoff_pv(alpha, beta, score)) return score;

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

    PlyRecord* child = child_record();
    Move best_move = 0;
    uint32_t line[PV_LINE_SIZE];
    MoveEntry list[256];

    // The result of one move; true on a fail high, which has been stored.
    auto take = [&](Move m, int s) {
        if (s <= best) return false;
        best = s;
        copy_pv(pv, line, m);
        if (s <= alpha) return false;
        alpha = s;
        best_move = m;
        if (s < beta) return false;
        tt_store_lower(key, m, 1, s, 0);
        return true;
    };

    // A capture or promotion: it resets the fifty-move counter, so its record is never drawn.
    // The unmake is carried in place.
    auto search_capture = [&](Move m, int& s) {
        line[0] = 0;
        make_move<Us>(m);
        evaluate(alpha, beta, 300, m);
        if (own_king_checkers<Us>(child)) {
            unmake_move_body<Us>(m);
            return false;
        }
        if (child->eval_exact) s = -child->eval;
        else if (their_king_checkers<Us>(child)) s = -qsearch_pv_check<THEM>(-beta, -alpha, depth - 1, line);
        else s = -qsearch_pv<THEM>(-beta, -alpha, depth - 1, line);
        unmake_move_body<Us>(m);
        return true;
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
        if (search_capture(m, score) && take(m, score)) return score;
    }
    if (depth == 1) {
        for (int i = 0; i < bad_count; i++)
            if (search_capture(bad[i], score) && take(bad[i], score)) return score;
    }

    // Quiet checks, from depth 1 down to -2, while the deficit is within reach.
    if (depth >= -2 && e >= alpha - 200 - (24 << (depth + 5))) {
        end = gen_checks<Us>(list, targets);
        for (MoveEntry* cur = list; cur < end; cur++) {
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
                else score = -qsearch_pv_check<THEM>(-beta, -alpha, depth - 1, line);
            }
            unmake_move<Us>(m);
            if (take(m, score)) return score;
        }
    }

    // Quiet moves whose recorded gain reaches alpha, at depths 1 and 0 only; each is made and
    // judged by its static score first.
    if (depth >= 0 && alpha <= e + 300) {
        end = gen_quiet_gain<Us>(list, alpha - e);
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
            line[0] = 0;
            make_move<Us>(m);
            if (child->draw) {
                score = draw_value<Us>();
            } else {
                evaluate(alpha, beta, 300, m);
                score = -child->eval;
                if (score < alpha || own_king_checkers<Us>(child) || their_king_checkers<Us>(child)) {
                    unmake_move<Us>(m);
                    continue;
                }
                if (!child->eval_exact) score = -qsearch_pv<THEM>(-beta, -alpha, 0, line);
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
    }

    if (best_move) tt_store_exact(key, best_move, 1, best);
    else tt_store_upper(key, 1, best, 0);
    return best;
}

} // namespace

int qsearch_pv_white(int alpha, int beta, int depth, uint32_t* pv) {
    return qsearch_pv_body<WHITE>(alpha, beta, depth, pv);
}
int qsearch_pv_black(int alpha, int beta, int depth, uint32_t* pv) {
    return qsearch_pv_body<BLACK>(alpha, beta, depth, pv);
}
