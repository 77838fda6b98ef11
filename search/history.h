// Move-ordering statistics and the null-move sizing rules.
#pragma once

#include <cstdint>

extern uint16_t history_table[14][64];
extern int32_t sqrt_table[256];

void init_sqrt_table();
