// "go" parsing, the time budget and the search's time checks.
#pragma once

#include <cstdint>

extern uint8_t pondering;
extern uint8_t stop_on_ponderhit;
extern uint8_t first_search_of_game;

void parse_go(char* line);
void rescale_time_on_ponderhit();
