// The zero-window quiescence search: the routines that finish every zero-window line below the
// horizon, one for a side not in check and one for a side in check, each for both colours.
// They search the window (beta - 1, beta), never test the stop flag and store every result at
// depth 1.
#pragma once

#include <cstdint>

#include "evaluation/piece_square_tables.h"
#include "position/position.h"
#include "position/side.h"
#include "position/types.h"

// depth: 0 on the first quiescence ply, then -1, -2, ...
int qsearch_white(int beta, int depth);
int qsearch_black(int beta, int depth);
int qsearch_check_white(int beta, int depth);
int qsearch_check_black(int beta, int depth);

// Bridges for template code: qsearch<C> is a direct call of the routine of colour C.
template <Color C> inline int qsearch(int beta, int depth) {
    if constexpr (C == WHITE) return qsearch_white(beta, depth);
    else return qsearch_black(beta, depth);
}
template <Color C> inline int qsearch_check(int beta, int depth) {
    if constexpr (C == WHITE) return qsearch_check_white(beta, depth);
    else return qsearch_check_black(beta, depth);
}
// The quiescence child of a quiescence node: the in-check routine when the move gave check.
template <Color C> inline int qsearch_child(int beta, int depth, bool in_check) {
    return in_check ? qsearch_check<C>(beta, depth) : qsearch<C>(beta, depth);
}

// Capture-skip thinning for side Us, d = beta - eval short of the window: the enemy pawns
// (except those one step from promoting), then the minors, then the rooks leave `targets`,
// each class only when the one before it left and the deficit passes its margin, since taking
// one could not reach beta. A dropped class that held a piece Us attacks raises `best` to
// eval + that class's estimate. Queens always stay.
template <Color Us>
inline void thin_capture_targets(int d, int eval, Bitboard& targets, int& best) {
    using S = Side<Us>;
    const PlyRecord* r = current_record;
    const int p = r->phase;
    Bitboard attacked;
    if constexpr (Us == WHITE) attacked = r->white_attacks;
    else attacked = r->black_attacks;
    // Their pawns on our second rank are one push from queening.
    const Bitboard dropped_classes[3] = {
        bitboards[S::THEIR_PAWN] & ~S::RANK_2,
        bitboards[S::THEIR_KNIGHT] | bitboards[S::THEIR_BISHOP],
        bitboards[S::THEIR_ROOK],
    };
    for (int c = CAPTURE_SKIP_PAWN; c <= CAPTURE_SKIP_ROOK; c++) {
        if (d <= capture_skip_margin[c][p]) return;
        targets &= ~dropped_classes[c];
        if (dropped_classes[c] & attacked) best = eval + capture_skip_value[c][p];
    }
}

// Repeated selection: swaps the largest entry of [cur, end) into cur. Whole entries are
// compared, so the move word breaks ties between equal keys and the order is fixed.
inline void select_largest(MoveEntry* cur, MoveEntry* end) {
    MoveEntry* best = cur;
    for (MoveEntry* e = cur + 1; e < end; e++)
        if (*e > *best) best = e;
    MoveEntry t = *cur;
    *cur = *best;
    *best = t;
}

// Gives the entry of `hash_move` (if any in [begin, end)) every key bit, so it is taken first.
inline void mark_hash_entry(MoveEntry* begin, MoveEntry* end, Move hash_move) {
    if (hash_move == 0) return;
    for (MoveEntry* e = begin; e < end; e++)
        if (entry_move(*e) == hash_move) *e |= 0xffff0000u;
}
