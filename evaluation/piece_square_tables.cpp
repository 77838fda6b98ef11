#include "evaluation/piece_square_tables.h"

PackedScore piece_square_table[14][64];
int32_t capture_skip_value[3][36];
int32_t capture_skip_margin[3][36];

// Stand-ins until the piece-square and capture-skip tables land.
void init_capture_skip_tables() {}
void init_piece_square_tables() {}
