// The deep node routines: principal-variation nodes and the zero-window nodes of ten half-plies
// and more (expected-cut, expected-all, their in-check forms and the singular test). They test
// the stop flag on entry and after every unmake and then return their beta.
#pragma once

#include <cstdint>

#include "position/types.h"

// Window (alpha, beta); pv: the caller's line of PV_LINE_SIZE words (node_rules.h), filled
// with the best move and the line below it, 0-terminated. On return the child record's move
// slot holds the best move, 0 when none beat alpha.
int search_pv_white(int alpha, int beta, int depth, uint32_t* pv);
int search_pv_black(int alpha, int beta, int depth, uint32_t* pv);

// Zero-window routines: window (beta - 1, beta).
int search_cut_white(int beta, int depth);
int search_cut_black(int beta, int depth);
int search_all_white(int beta, int depth);
int search_all_black(int beta, int depth);
int search_cut_check_white(int beta, int depth);
int search_cut_check_black(int beta, int depth);
// excluded: a move not searched (0 = none); with one the node keeps its table entries under
// the excluded-move key.
int search_all_check_white(int beta, int depth, Move excluded);
int search_all_check_black(int beta, int depth, Move excluded);
int search_all_excluded_white(int beta, int depth, Move excluded);
int search_all_excluded_black(int beta, int depth, Move excluded);

// Bridges for template code: a direct call of the routine of colour C.
template <Color C> inline int search_pv(int alpha, int beta, int depth, uint32_t* pv) {
    if constexpr (C == WHITE) return search_pv_white(alpha, beta, depth, pv);
    else return search_pv_black(alpha, beta, depth, pv);
}
template <Color C> inline int search_cut(int beta, int depth) {
    if constexpr (C == WHITE) return search_cut_white(beta, depth);
    else return search_cut_black(beta, depth);
}
template <Color C> inline int search_all(int beta, int depth) {
    if constexpr (C == WHITE) return search_all_white(beta, depth);
    else return search_all_black(beta, depth);
}
template <Color C> inline int search_cut_check(int beta, int depth) {
    if constexpr (C == WHITE) return search_cut_check_white(beta, depth);
    else return search_cut_check_black(beta, depth);
}
template <Color C> inline int search_all_check(int beta, int depth, Move excluded) {
    if constexpr (C == WHITE) return search_all_check_white(beta, depth, excluded);
    else return search_all_check_black(beta, depth, excluded);
}
template <Color C> inline int search_all_excluded(int beta, int depth, Move excluded) {
    if constexpr (C == WHITE) return search_all_excluded_white(beta, depth, excluded);
    else return search_all_excluded_black(beta, depth, excluded);
}
