// The search entry and the globals it shares with the protocol.
#pragma once

#include <cstdint>

extern uint8_t searching;
extern uint8_t stop_search;
extern int32_t easy_move_allowed;

void think();
