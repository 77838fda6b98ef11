// The search entry and the globals it shares with the protocol.
#pragma once

#include <cstdint>

#include "position/types.h"

extern uint8_t searching;
extern uint8_t stop_search;
extern int32_t easy_move_allowed;
extern int64_t search_start_us; // clock at the search start, microseconds
extern uint8_t score_dropped;    // the root's score fell: soft time limits suspended
extern uint8_t research_pending; // a root move is searched again: soft limits suspended

constexpr int ROOT_PV_SIZE = 256;
extern int32_t best_move;             // the move to play, 0 for none
extern int32_t best_score;            // its score, side to move's view
extern int32_t best_depth;            // half-plies of the iteration that found it
extern uint32_t ponder_move;          // expected reply, taken from root_pv by the output
extern uint32_t root_pv[ROOT_PV_SIZE]; // the root line, first move first, 0-terminated

extern int32_t prev_iteration_score;  // best_score after the previous iteration
extern int32_t last_search_depth;     // best_depth of the previous search
extern uint64_t last_node_total;      // node_count + null_move_count after the last root move

constexpr int MAX_ITERATION_DEPTH = 198; // half-plies; the iterations stop before it
constexpr int CONTEMPT = 40;             // a draw's cost to the root side with all pieces on

// The whole search of the current position and its "info" and "bestmove" lines.
void think();
// Black's root driver; White's is part of think.
void think_black();
// One iteration over the sorted, 0-terminated list of legal root moves at `depth` half-plies.
void root_iteration_white(MoveEntry* root_moves, int depth);
void root_iteration_black(MoveEntry* root_moves, int depth);
// Makes root_pv the line as it may be printed: best_move first, cut before the first move that
// is not legal where it stands. Leaves the position as it was.
void settle_root_pv();
