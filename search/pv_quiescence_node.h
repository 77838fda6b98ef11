// What the two principal-variation quiescence routines keep of their moves: the best score and
// move, alpha as it rises, the node's line and the line buffer its children fill; how a scored
// move changes them, and the store at the end.
#pragma once

#include <cstdint>

#include "position/types.h"
#include "search/node_rules.h"
#include "search/transposition_table.h"

struct PvQuiescenceBest {
    uint64_t key;
    int alpha;
    int beta;
    int best;
    uint32_t* pv;
    Move best_move = 0;
    uint32_t line[PV_LINE_SIZE]; // emptied before each move, not here

    PvQuiescenceBest(uint64_t key_, int alpha_, int beta_, int best_, uint32_t* pv_)
        : key(key_), alpha(alpha_), beta(beta_), best(best_), pv(pv_) {}

    // A move with score s: a new best takes the line, a score above alpha raises it. The lower
    // bound is stored on a fail high, or with `store_every_raise` on every raise of alpha. True
    // on a fail high. A move step's CHILD_NO_MOVE lies below every best and changes nothing.
    bool take(Move m, int s, bool store_every_raise) {
        if (s <= best) return false;
        best = s;
        copy_pv(pv, line, m);
        if (s <= alpha) return false;
        alpha = s;
        best_move = m;
        if (s < beta && !store_every_raise) return false;
        tt_store_lower(key, m, 1, s, 0);
        return s >= beta;
    }

    // No fail high: an exact score when a move raised alpha, else an upper bound.
    int finish() const {
        if (best_move) tt_store_exact(key, best_move, 1, best);
        else tt_store_upper(key, 1, best, 0);
        return best;
    }
};
