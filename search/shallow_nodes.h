// The shallow zero-window nodes: the last few plies before the quiescence search, one routine
// for a side not in check and one for a side in check, each for both colours. They search the
// window (beta - 1, beta), return a fail-soft score on a fail low and never test the stop flag.
#pragma once

#include "position/types.h"

// depth: 2 to 9 half-plies.
int search_shallow_white(int beta, int depth);
int search_shallow_black(int beta, int depth);
// depth: at most 9; checking evasions may bring it to 1, 0 or below.
int search_shallow_check_white(int beta, int depth);
int search_shallow_check_black(int beta, int depth);

// Bridges for template code: a direct call of the routine of colour C.
template <Color C> inline int search_shallow(int beta, int depth) {
    if constexpr (C == WHITE) return search_shallow_white(beta, depth);
    else return search_shallow_black(beta, depth);
}
template <Color C> inline int search_shallow_check(int beta, int depth) {
    if constexpr (C == WHITE) return search_shallow_check_white(beta, depth);
    else return search_shallow_check_black(beta, depth);
}
