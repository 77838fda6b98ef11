// Zero-window quiescence for a side in check: no stand pat, so the evasions are searched, only
// the capturing ones when the side is clearly below beta; the only place where the zero-window
// quiescence search finds a mate.
#include "search/quiescence.h"

#include "evaluation/evaluation.h"
#include "evaluation/material_table.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/node_rules.h"
#include "search/transposition_table.h"

namespace {

template <Color Us> int qsearch_check_body(int beta, int depth) {
    constexpr Color THEM = ~Us;
    using S = Side<Us>;
    constexpr uint8_t MAY_NULL = Us == WHITE ? MAT_WHITE_MAY_NULL : MAT_BLACK_MAY_NULL;

    int score;
    if (node_entry_cutoff(beta, score)) return score;

    // Probe. This routine leaves the child's move slot alone.
    const uint64_t key = current_record->key;
    TtProbe probe = tt_probe_quiescence(key, beta);
    if (probe.cutoff) return probe.score;
    const Move hash_move = probe.hash_move;

    const int e = current_record->eval;
    const int d = beta - e;
    Bitboard targets;
    int best;
    if (d <= 20) {
        // Every evasion; mated here until one proves otherwise.
        targets = ~Bitboard(0);
        best = no_legal_move_score<Us>(true);
    } else {
        // Only the capturing evasions, of the pieces that could still lift the score to beta.
        targets = bitboards[S::THEIR_PIECES];
        best = e + 20;
        thin_capture_targets<Us>(d, e, targets, best);
    }

    MoveEntry list[256];
    MoveEntry* end = gen_evasions<Us>(list, targets);
    // A forced reply costs no depth.
    const int child_depth = end - list > 1 ? depth - 1 : depth;
    mark_hash_entry(list, end, hash_move);

    int pruned = 0;
    const bool may_prune = beta > -MATE_BOUND;
    for (MoveEntry* cur = list; cur < end; cur++) {
        select_largest(cur, end);
        const MoveEntry entry = *cur;
        const Move m = entry_move(entry);
        if (m != hash_move && may_prune) {
            // Interpositions that lose material, then quiet evasions the gain table gives no
            // chance of reaching beta.
            if ((entry & ENTRY_INTERPOSITION) && !see_ok<Us>(m)) {
                pruned++;
                continue;
            }
            if (board[move_to(m)] == EMPTY && (m & 0x6000) == 0 &&
                (current_record->material_flags & MAY_NULL) &&
                d > gain_table[board[move_from(m)]][m & 0xfff] - 68) {
                pruned++;
                continue;
            }
        }
        score = search_move<Us>(m, beta, beta, 300, [&](const PlyRecord* c) {
            return -qsearch_child<THEM>(1 - beta, child_depth, their_king_checkers<Us>(c) != 0);
        });
        if (zero_window_fail_high(key, m, score, beta, 1, best)) return score;
    }

    // A node that skipped evasions must not report a mate.
    if (pruned) {
        int floor = beta - 1 < e + 20 ? beta - 1 : e + 20;
        if (best < floor) best = floor;
    }
    tt_store_upper(key, 1, best, 0);
    return best;
}

} // namespace

int qsearch_check_white(int beta, int depth) { return qsearch_check_body<WHITE>(beta, depth); }
int qsearch_check_black(int beta, int depth) { return qsearch_check_body<BLACK>(beta, depth); }
