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

// Evaluation cache: one 64-bit word per slot, indexed by the low 15 bits of the position key.
// Bits 0-15 the White-relative score before the fifty-move scaling, 16-17 and 18-19 the White
// and Black king-threat levels, 20 the exact mark (always 0), 21-63 the key's own bits 21-63.
using EvalCacheEntry = uint64_t;
constexpr int EVAL_CACHE_SIZE = 32768;
extern EvalCacheEntry eval_cache[EVAL_CACHE_SIZE];

// Gain statistics of quiet moves: [piece code now on the to-square][move & 0xfff].
extern int16_t gain_table[14][4096];

// Clears the evaluation cache and the gain statistics (a new game).
void clear_eval_cache();
void clear_gain_table();
