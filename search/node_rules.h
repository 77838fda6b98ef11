// What every node routine of the search shares: the draw values, the mate-distance bounds of the
// zero-window routines, the child record's slots and the legality and check tests after a make.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"
#include "position/types.h"

// The score of a move into a drawn position, for the side that makes it. The root driver sets
// both at the start of a search; they stay fixed during it.
extern int32_t draw_value_white;
extern int32_t draw_value_black;

template <Color Us> inline int draw_value() {
    if constexpr (Us == WHITE) return draw_value_white;
    else return draw_value_black;
}

// The record above the current one: where the next make lands. Its `move` is the routine's
// hash-move slot until the first make writes the move made.
inline PlyRecord* child_record() { return current_record + 1; }

// Mate-distance bounds of a zero-window routine at the current ply: no score here can be below
// being mated now or above mating with the next move. True when the window lies outside, with
// the result in `score`.
inline bool mate_distance_cutoff(int beta, int& score) {
    int p = current_record->ply;
    if (beta <= p - MATE_SCORE) {
        score = beta;
        return true;
    }
    if (beta >= MATE_SCORE - p) {
        score = beta - 1;
        return true;
    }
    return false;
}

// After a make by side Us: the checkers of Us's own king (non-zero: the move was illegal) and of
// the opponent's king (non-zero: the move gives check), read from the child record.
template <Color Us> inline uint64_t own_king_checkers(const PlyRecord* child) {
    if constexpr (Us == WHITE) return child->white_king_checkers;
    else return child->black_king_checkers;
}
template <Color Us> inline uint64_t their_king_checkers(const PlyRecord* child) {
    if constexpr (Us == WHITE) return child->black_king_checkers;
    else return child->white_king_checkers;
}

// Before a move by side Us: moving the piece on its from-square off its line to the enemy king
// uncovers a check from the slider behind it.
template <Color Us> inline bool uncovers_check(Move m) {
    const PlyRecord* r = current_record;
    int from = move_from(m), to = move_to(m);
    Bitboard blockers;
    int king;
    if constexpr (Us == WHITE) {
        blockers = r->black_king_blockers;
        king = black_king_square;
    } else {
        blockers = r->white_king_blockers;
        king = white_king_square;
    }
    return (blockers & square_bit[from]) && line_type[from][to] != line_type[from][king];
}

// Mate-distance bounds of a principal-variation routine at the current ply (window alpha, beta):
// true when the window lies outside what can still happen here, with the result in `score`.
inline bool mate_distance_cutoff_pv(int alpha, int beta, int& score) {
    int p = current_record->ply;
    if (beta <= p - MATE_SCORE) {
        score = beta;
        return true;
    }
    if (alpha >= MATE_SCORE - p) {
        score = alpha;
        return true;
    }
    return false;
}

// Lines of best play: PV_LINE_SIZE move words, first move first, ended by 0.
constexpr int PV_LINE_SIZE = 256;

// dst := move, then the line src up to its 0. A line too long for the buffer loses its tail,
// so the copy always ends inside dst with its 0.
inline void copy_pv(uint32_t* dst, const uint32_t* src, Move move) {
    dst[0] = move;
    int i = 0;
    while (i < PV_LINE_SIZE - 2 && src[i] != 0) {
        dst[i + 1] = src[i];
        i++;
    }
    dst[i + 1] = 0;
}

// Reversal skip: a plain move back to an empty square that exactly undoes the side's own
// previous move (its word reversed), while no capture or pawn move came in between, is not
// worth a search when the window lies above the draw value: it scores that value instead.
inline bool reversal_skip(Move m, int beta, int draw_value) {
    const PlyRecord* r = current_record;
    int from = move_from(m), to = move_to(m);
    return beta > draw_value && r->fifty >= 2 && (r - 1)->move == uint16_t((to << 6) | from) &&
           board[to] == EMPTY;
}

// After a make by side Us: the move raised the threat on the enemy king, or captured while
// that king stood threatened. Such a move may spend the horizon allowance.
template <Color Us> inline bool is_threatening(const PlyRecord* child) {
    uint8_t now, before;
    if constexpr (Us == WHITE) {
        now = child->king_threat_black;
        before = current_record->king_threat_black;
    } else {
        now = child->king_threat_white;
        before = current_record->king_threat_white;
    }
    return now != 0 && (now > before || child->captured != 0);
}
