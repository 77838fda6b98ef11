// The command loop and dispatcher, re-entered from the search's input poll.
#pragma once

#include <cstdint>

constexpr int LINE_BUFFER_SIZE = 65536;

extern uint8_t new_game_pending;
// "stop" or "ucinewgame" arrived during the current search.
extern uint8_t stop_received;
extern const char* const start_fen;

void read_and_dispatch_command();
void dispatch_command(char* line);
void handle_position(char* line);
