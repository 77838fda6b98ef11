// Shallow nodes for a side not in check: a hopeless-score exit, reverse futility, a null move
// answered by the quiescence search, one of three picker sequences chosen by how far the static
// score lies below beta, late-move and exchange pruning before the make and futility after it.
// No move is searched with a reduction.
#include "search/shallow_nodes.h"

#include "evaluation/evaluation.h"
#include "evaluation/material_table.h"
#include "evaluation/piece_square_tables.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/null_move.h"
#include "protocol/time_control.h"
#include "search/history.h"
#include "search/move_picker.h"
#include "search/node_rules.h"
#include "search/quiescence.h"
#include "search/transposition_table.h"

namespace {

template <Color Us> inline int has_two_mobile_pieces() {
    if constexpr (Us == WHITE) return has_two_mobile_pieces_white();
    else return has_two_mobile_pieces_black();
}

// The opponent's threat on our own king, as the evaluation left it for this position. While
// it is set a large static lead is not trusted.
template <Color Us> inline uint8_t own_king_threat(const PlyRecord* r) {
    if constexpr (Us == WHITE) return r->king_threat_white;
    else return r->king_threat_black;
}

// Target thinning of the captures-only sequence, `gap` = beta - eval: the enemy pawns off our
// second rank, then (only at depth 3 or less) the minors, then the rooks leave the targets,
// each class only when the one before it left. A dropped class holding an attacked piece sets
// `best` to eval + that class's estimate; a later class overwrites it.
template <Color Us>
inline void thin_shallow_targets(int gap, int depth, int eval, Bitboard& targets, int& best) {
    using S = Side<Us>;
    const PlyRecord* r = current_record;
    const int phase = r->phase;
    Bitboard attacked;
    if constexpr (Us == WHITE) attacked = r->white_attacks;
    else attacked = r->black_attacks;
    const Bitboard classes[3] = {
        bitboards[S::THEIR_PAWN] & ~S::RANK_2,
        bitboards[S::THEIR_KNIGHT] | bitboards[S::THEIR_BISHOP],
        bitboards[S::THEIR_ROOK],
    };
    for (int c = CAPTURE_SKIP_PAWN; c <= CAPTURE_SKIP_ROOK; c++) {
        if (c == CAPTURE_SKIP_MINOR && depth > 3) return;
        if (gap <= capture_skip_margin[c][phase] + 16 * depth) return;
        targets &= ~classes[c];
        if (classes[c] & attacked) best = eval + capture_skip_value[c][phase];
    }
}

// What shallow_null_move returns when the node goes on with its moves; below every result.
constexpr int NULL_MOVE_GOES_ON = -2147483647 - 1;

// The null move of a shallow node, which the quiescence search alone answers; out of the node's
// line, as most nodes never try it. Returns the node's result, or NULL_MOVE_GOES_ON.
template <Color Us> [[gnu::noinline]] int shallow_null_move(int beta, int d, uint64_t key, Move hash_move) {
    make_null_move_body();
    const bool drawn = current_record->draw != 0;
    int v = drawn ? draw_value<Us>() : -qsearch<~Us>(1 - beta, 0);
    unmake_null_move_body();
    if (current_record->reduced && (v < beta - 100 || v < -MATE_BOUND)) return beta - 1;
    if (v < beta) return NULL_MOVE_GOES_ON;
    if (!drawn) tt_store_lower(key, hash_move, d, v, 0);
    return v;
}

template <Color Us> int search_shallow_body(int beta, int depth) {
    constexpr Color THEM = ~Us;
    using S = Side<Us>;
    constexpr uint8_t MAY_NULL = Us == WHITE ? MAT_WHITE_MAY_NULL : MAT_BLACK_MAY_NULL;
    const int d = depth;

    int score;
    if (node_entry_cutoff(beta, score)) return score;
    const PlyRecord* const node = current_record;
    PlyRecord* const child = child_record();
    child->move = 0;
    const int e = current_record->eval;
    if (beta - e > 2250) return beta - 1;

    const uint64_t key = current_record->key;
    prefetch_null_child<MAY_NULL>(current_record, beta);
    TtProbe probe = tt_probe_shallow(key, beta, d);
    if (probe.cutoff) return probe.score;
    const Move hash_move = probe.hash_move;

    if (e - beta >= 20 * d + 140 && own_king_threat<Us>(current_record) == 0) return e;

    int best = e < beta - 1 ? e : beta - 1;

    // Null move: the quiescence search alone answers it.
    if (e >= beta && !probe.upper_below_beta && (current_record->material_flags & MAY_NULL) &&
        (!no_time_limit || has_two_mobile_pieces<Us>())) {
        score = shallow_null_move<Us>(beta, d, key, hash_move);
        if (score != NULL_MOVE_GOES_ON) return score;
    }

    MovePicker picker;
    picker.hash_move = hash_move;
    picker.targets = bitboards[S::THEIR_PIECES];
    const int gap = beta - e;
    if (gap > 16 * d + 100) {
        picker.stage = PICK_Q_START;
        thin_shallow_targets<Us>(gap, d, e, picker.targets, best);
    } else if (d <= 3 && gap > 8 * d) {
        picker.stage = PICK_LOW_START;
        picker.gain_margin = gap - 8 * d;
    } else {
        picker.stage = PICK_START;
    }

    const int dv = draw_value<Us>();
    const bool only_king_and_pawns =
        (bitboards[S::KING] | bitboards[S::PAWN]) == bitboards[S::PIECES];
    int n = 0;
    uint32_t entry;
    while ((entry = next_move<Us>(&picker)) != 0) {
        const Move m = Move(entry & 0x7fff);
        if (reversal_skip(m, beta, dv)) {
            if (dv > best) best = dv;
            n++;
            continue;
        }
        const int from = move_from(m), to = move_to(m);
        // Late-move pruning of plain quiet moves whose gain cannot close the gap.
        if (n >= d && picker.stage == PICK_QUIETS && (entry & 0xe000) == 0 && !only_king_and_pawns &&
            gap > 4 * d + gain_table[board[from]][m & 0xfff] - 98 - 4 * n && !uncovers_check<Us>(m)) {
            n++;
            continue;
        }
        // Exchange pruning: quiet moves, and near the horizon the captures not known safe.
        const bool quiet_square = board[to] == EMPTY;
        if ((quiet_square || (d <= 5 && !(entry & CAPTURE_SAFE_MASK))) && board[from] != S::KING &&
            move_kind(m) != MOVE_EN_PASSANT && m != hash_move && !uncovers_check<Us>(m) && !see_ok<Us>(m)) {
            n++;
            continue;
        }

        score = search_move<Us>(
            m, beta, beta, 300,
            [&](PlyRecord* c) {
                if (their_king_checkers<Us>(c)) return -search_shallow_check<THEM>(1 - beta, d - 1);
                // Futility: a late quiet move whose static score stays far below beta.
                if (n >= d && 4 * d - c->eval < beta + 2 * n && !is_threatening<Us>(c, node)) return CHILD_PRUNED;
                if (d >= 4) return -search_shallow<THEM>(1 - beta, d - 2);
                if (spends_horizon<Us>(c, node, beta - 1)) {
                    c->horizon_allowance = 0;
                    return -search_shallow<THEM>(1 - beta, 2);
                }
                return -qsearch<THEM>(1 - beta, 0);
            },
            // Checks of the low-gain stage were already offered as quiet checks.
            [&](const PlyRecord* c) {
                return picker.stage == PICK_LOW_GAIN_QUIETS && their_king_checkers<Us>(c) != 0;
            });
        if (score == CHILD_NO_MOVE) continue;
        n++;
        if (score == CHILD_PRUNED) continue;
        const bool quiet = quiet_move(m, child);
        if (score >= beta) {
            if (quiet) history_bonus(m, d);
            tt_store_lower(key, m, d, score, 0);
            return score;
        }
        if (score > best) best = score;
        if (gap < 100 && quiet) history_malus(m, d);
    }

    // Only the full sequence sees every move: nothing counted there means no legal move.
    if (n == 0 && picker.stage <= PICK_Q_START) return no_legal_move_score<Us>(false);
    tt_store_upper(key, d, best, 0);
    return best;
}

} // namespace

int search_shallow_white(int beta, int depth) { return search_shallow_body<WHITE>(beta, depth); }
int search_shallow_black(int beta, int depth) { return search_shallow_body<BLACK>(beta, depth); }
