// The search entry and the globals it shares with the protocol.
#pragma once

#include <cstdint>

extern uint8_t searching;
extern uint8_t stop_search;
extern int32_t easy_move_allowed;
extern int64_t search_start_us; // clock at the search start, microseconds
extern uint8_t score_dropped;    // the root's score fell: soft time limits suspended
extern uint8_t research_pending; // a root move is searched again: soft limits suspended

void think();
