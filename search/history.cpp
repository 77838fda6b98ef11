#include "search/history.h"

uint16_t history_table[14][64];
int32_t sqrt_table[256];

// Stand-in until the history rules land.
void init_sqrt_table() {}
