#include "evaluation/evaluation.h"

// Stand-ins until the piece-square and capture-skip tables land.
void init_capture_skip_tables() {}
void init_piece_square_tables() {}
