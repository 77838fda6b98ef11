// The search entry and the globals it shares with the protocol.
#pragma once

#include <cstdint>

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

void think();
