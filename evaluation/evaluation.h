// The static evaluation and its tables.
#pragma once

#include <cstdint>

#include "position/types.h"
#include "evaluation/material_table.h"
#include "evaluation/packed_score.h"
#include "evaluation/piece_square_tables.h"

void evaluate(int alpha, int beta, int lazy_margin, Move move);

void init_material_table();
void init_capture_skip_tables();
void init_piece_square_tables();
void init_endgame_scorers();

extern int16_t gain_table[14][4096];
