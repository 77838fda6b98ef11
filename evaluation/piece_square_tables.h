// Piece-square bonuses and the capture-skip tables of the quiescence and shallow nodes.
#pragma once

#include <cstdint>

#include "evaluation/packed_score.h"

// Indexed by piece code and square; rows 0 and 7 stay 0. Black rows are the White rows
// rotated and negated: piece_square_table[p + 7][63 - s] == -piece_square_table[p][s].
extern PackedScore piece_square_table[14][64];

// Row by victim class, column by phase 0..32 (columns 33-35 stay 0). No row for queens.
enum : int { CAPTURE_SKIP_PAWN = 0, CAPTURE_SKIP_MINOR = 1, CAPTURE_SKIP_ROOK = 2 };
extern int32_t capture_skip_value[3][36];
extern int32_t capture_skip_margin[3][36];

void init_piece_square_tables();
void init_capture_skip_tables();
