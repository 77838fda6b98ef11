// Steps that the deep zero-window nodes for a side not in check share: the expected-cut node,
// the expected-all node and the singular test (an expected-all node with an excluded move).
// The null move with its verification, the captures-only mode of the picker and the pruning
// tests around a move.
#pragma once

#include <cstdint>

#include "evaluation/evaluation.h"
#include "evaluation/material_table.h"
#include "position/bit_helpers.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/null_move.h"
#include "position/side.h"
#include "position/tables.h"
#include "protocol/time_control.h"
#include "search/deep_nodes.h"
#include "search/history.h"
#include "search/move_picker.h"
#include "search/node_rules.h"
#include "search/quiescence.h"
#include "search/shallow_nodes.h"

namespace deep_zero_window {

template <Color Us> inline int has_two_mobile_pieces() {
    if constexpr (Us == WHITE) return has_two_mobile_pieces_white();
    else return has_two_mobile_pieces_black();
}

template <Color Us> constexpr uint8_t MAY_NULL = Us == WHITE ? MAT_WHITE_MAY_NULL : MAT_BLACK_MAY_NULL;

// ---------------------------------------------------------------------------------------------
// Null move

enum class NullMoveResult {
    NONE,     // no cutoff: go on with the moves
    RETURN,   // return `score` as it is, storing nothing
    VERIFIED, // a verified cutoff: `score` is the result; the node stores it
};

struct NullMoveOutcome {
    NullMoveResult result;
    int score;
};

// The null move of a node of role R for side Us at depth d, once its gate has passed. The
// null-move position is first answered by the quiescence search; only when that reaches beta
// is it searched, reduced by null_move_depth, with the role's zero-window child. A reduced
// node (THREAT_TEST) whose null move loses clearly fails low at once, so that its parent
// searches the move again unreduced. A fail high is then verified by `verify`() on the node's
// own position with its null-move permission cleared (no verification when `verify_it` is
// false: the null-move score stands).
template <Color Us, NodeRole R, bool THREAT_TEST, class Verify>
inline NullMoveOutcome null_move_step(int beta, int d, bool verify_it, Verify&& verify) {
    constexpr Color THEM = ~Us;
    PlyRecord* const rec = current_record;

    make_null_move_body();
    if (current_record->draw) {
        unmake_null_move_body();
        const int dv = draw_value<Us>();
        if (dv >= beta) return {NullMoveResult::RETURN, dv};
        return {NullMoveResult::NONE, 0};
    }
    int v = -qsearch<THEM>(1 - beta, 0);
    if (v < beta) {
        unmake_null_move_body();
        return {NullMoveResult::NONE, 0};
    }
    const int dn = null_move_depth(v - beta, d);
    if (dn >= 2) v = -search_zero_window_child<R, THEM>(1 - beta, dn, false);
    unmake_null_move_body();
    if (stop_search) return {NullMoveResult::RETURN, beta};

    // Threat: only a reduced node fails low on it.
    if constexpr (THREAT_TEST)
        if (rec->reduced && (v < beta - 100 || v < -MATE_BOUND)) return {NullMoveResult::RETURN, beta - 1};
    if (v < beta) return {NullMoveResult::NONE, 0};

    if (verify_it) {
        rec->material_flags &= uint8_t(~MAY_NULL<Us>);
        const int w = verify();
        rec->material_flags |= MAY_NULL<Us>;
        // A verification cut short by a stop returns its beta, which is no bound at all.
        if (stop_search) return {NullMoveResult::RETURN, beta};
        if (w < beta) return {NullMoveResult::NONE, 0};
        v = w;
    }
    return {NullMoveResult::VERIFIED, v};
}

// The null move's gate: the static score reaches beta, no stored upper bound lies below beta,
// the material allows it, and without a clock at least two pieces can move (so that a
// zugzwang-prone ending is not cut on a pass).
template <Color Us> inline bool null_move_allowed(int beta, const TtProbe& probe) {
    const PlyRecord* rec = current_record;
    return rec->eval >= beta && !probe.upper_below_beta && (rec->material_flags & MAY_NULL<Us>) &&
           (!no_time_limit || has_two_mobile_pieces<Us>());
}

// The verification of a node at depth d on its own position, at d - 10 by the routine that
// fits that depth; `deep` is the node's own routine for ten half-plies and more.
template <Color Us, class Deep> inline int verification_search(int beta, int d, Deep&& deep) {
    const int shallower = d - 10;
    if (shallower <= 1) return qsearch<Us>(beta, 0);
    if (shallower <= 9) return search_shallow<Us>(beta, shallower);
    return deep(beta, shallower);
}

// ---------------------------------------------------------------------------------------------
// Move source

// Sets up the picker of a node at depth d, `gap` = beta - eval. Far enough below beta (from
// 96d - `captures_offset` on, below depth 20) only the hash move, the captures and the quiet
// checks are tried, and from 96d - 192 the enemy pawns short of their last push leave the
// targets. Returns the move counter's start: 1 in that mode, so that an empty list is not
// taken for a position without moves.
template <Color Us> inline int start_picker(MovePicker& picker, Move hash_move, int gap, int d, int captures_offset) {
    using S = Side<Us>;
    picker.hash_move = hash_move;
    picker.targets = bitboards[S::THEIR_PIECES];
    picker.stage = PICK_START;
    if (d < 20 && gap >= 96 * d - captures_offset) {
        picker.stage = PICK_Q_START;
        if (gap >= 96 * d - 192) picker.targets &= ~(bitboards[S::THEIR_PAWN] & ~S::RANK_2);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Pruning

// Late-move pruning, before the make: a plain quiet move (no check mark, no en passant or
// promotion) after `count` moves whose gain statistics cannot close `gap` with `margin`.
inline bool late_move_pruned(uint32_t entry, int gap, int margin, int count) {
    const Move m = entry_move(entry);
    return (entry & 0xe000) == 0 && gap > margin + gain_table[board[move_from(m)]][m & 0xfff] - 88 - 4 * count;
}

// Futility, after the make from the position of record `node`: a move that captured nothing
// and raised no threat on the enemy king above the node's, whose static score after it plus
// `margin` still falls short of the bound.
template <Color Us>
inline bool futile(const PlyRecord* child, const PlyRecord* node, int margin, int beta, int count) {
    return child->captured == 0 && !raised_threat<Us>(child, node) &&
           margin - child->eval < beta + 2 * count - 30;
}

} // namespace deep_zero_window
