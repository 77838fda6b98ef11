// STAND-INS for the node roles not built yet: the expected-cut and expected-all nodes and the
// singular-test nodes. Everything here goes when those roles land.
//
// A zero-window role is answered by the principal-variation node with the window
// (beta - 1, beta); its best move is left in the child record's move slot, where internal
// deepening reads it. An excluded-move search says "not singular" (beta): beta - 1 would call
// every hash move singular and the extended search would never end.
#include "search/deep_nodes.h"
#include "search/node_rules.h"

namespace {

template <Color Us> int zero_window_stand_in(int beta, int depth) {
    uint32_t line[PV_LINE_SIZE];
    return search_pv<Us>(beta - 1, beta, depth > 2 ? depth : 2, line);
}

} // namespace

// --- expected-cut and expected-all nodes -----------------------------------------------------

int search_cut_white(int beta, int depth) { return zero_window_stand_in<WHITE>(beta, depth); }
int search_cut_black(int beta, int depth) { return zero_window_stand_in<BLACK>(beta, depth); }
int search_all_white(int beta, int depth) { return zero_window_stand_in<WHITE>(beta, depth); }
int search_all_black(int beta, int depth) { return zero_window_stand_in<BLACK>(beta, depth); }

// --- singular-test nodes ---------------------------------------------------------------------

int search_all_excluded_white(int beta, int, Move) { return beta; }
int search_all_excluded_black(int beta, int, Move) { return beta; }
