// Piece terms and mobility: the constant tables of the knight, bishop, rook and queen terms.
// The terms themselves run through eval_piece_terms (evaluation.h).
#pragma once

#include <cstdint>

#include "evaluation/packed_score.h"
#include "position/types.h"

// Pins and discovered-check candidates: [slider row][piece code of the single piece between the
// slider and the enemy king]. Rows: 0/1 White/Black bishop, 2/3 White/Black rook, 4/5 White/Black
// queen on a diagonal, 6/7 White/Black queen on a rank or file. Added for White sliders,
// subtracted for Black ones.
constexpr int PIN_ROW_BISHOP = 0;
constexpr int PIN_ROW_ROOK = 2;
constexpr int PIN_ROW_QUEEN_DIAGONAL = 4;
constexpr int PIN_ROW_QUEEN_LINE = 6;
extern const PackedScore PIN_PENALTY[8][14];

// Trapped bishops, by bishop square: the square whose pawn (of either colour) traps a bishop of
// that colour, and a second square shared by both colours; 0 = no pattern.
extern const int8_t BISHOP_TRAP_WHITE[64];
extern const int8_t BISHOP_TRAP_BLACK[64];
extern const int8_t BISHOP_TRAP_SECOND[64];

// Outpost squares: files b-g of ranks 4-6 for White, of ranks 3-5 for Black.
constexpr Bitboard OUTPOSTS_WHITE = 0x00007e7e7e000000ull;
constexpr Bitboard OUTPOSTS_BLACK = 0x0000007e7e7e0000ull;
