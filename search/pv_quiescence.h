// Principal-variation quiescence: the routines that continue a principal-variation line below
// the horizon with the full window (alpha, beta), one for a side not in check and one for a
// side in check, each for both colours. They fill a line of best play, never test the stop
// flag and store every result at depth 1.
#pragma once

#include <cstdint>

#include "position/side.h"
#include "position/types.h"

// depth: 1 at the horizon, then 0, -1, ... . pv: the caller's line of PV_LINE_SIZE words
// (node_rules.h), filled with the best move and the line below it, 0-terminated; empty when
// no move improved on the starting score.
int qsearch_pv_white(int alpha, int beta, int depth, uint32_t* pv);
int qsearch_pv_black(int alpha, int beta, int depth, uint32_t* pv);
int qsearch_pv_check_white(int alpha, int beta, int depth, uint32_t* pv);
int qsearch_pv_check_black(int alpha, int beta, int depth, uint32_t* pv);

// Bridges for template code: qsearch_pv<C> is a direct call of the routine of colour C.
template <Color C> inline int qsearch_pv(int alpha, int beta, int depth, uint32_t* pv) {
    if constexpr (C == WHITE) return qsearch_pv_white(alpha, beta, depth, pv);
    else return qsearch_pv_black(alpha, beta, depth, pv);
}
template <Color C> inline int qsearch_pv_check(int alpha, int beta, int depth, uint32_t* pv) {
    if constexpr (C == WHITE) return qsearch_pv_check_white(alpha, beta, depth, pv);
    else return qsearch_pv_check_black(alpha, beta, depth, pv);
}
// The child of a principal-variation quiescence node: the in-check routine when the move gave
// check.
template <Color C> inline int qsearch_pv_child(int alpha, int beta, int depth, uint32_t* pv, bool in_check) {
    return in_check ? qsearch_pv_check<C>(alpha, beta, depth, pv) : qsearch_pv<C>(alpha, beta, depth, pv);
}
