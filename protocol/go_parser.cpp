#include "protocol/time_control.h"

uint8_t pondering = 0;
uint8_t stop_on_ponderhit = 0;
uint8_t first_search_of_game = 1;

// Stand-ins until the time budget lands.
void parse_go(char*) {}
void rescale_time_on_ponderhit() {}
