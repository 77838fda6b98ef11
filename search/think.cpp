#include <cstdio>

#include "search/search.h"

uint8_t searching = 0;
uint8_t stop_search = 0;
int32_t easy_move_allowed = 0;
int64_t search_start_us = 0;
int32_t best_move = 0;
int32_t best_score = 0;
int32_t best_depth = 0;
uint32_t ponder_move = 0;
uint32_t root_pv[ROOT_PV_SIZE];
// Stand-in until the root iteration lands: it keeps these two flags.
uint8_t score_dropped = 0;
uint8_t research_pending = 0;

// Stand-in until the search lands: answers at once with no move.
void think() {
    std::printf("bestmove a1a1\n");
    std::fflush(stdout);
}
