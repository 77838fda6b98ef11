// Pawn structure and king shelter: everything that depends only on the pawns, the two king
// squares and the castling rights, computed once per pawn key into the pawn hash.
#pragma once

#include <cstdint>

#include "evaluation/evaluation.h"

// clang-format off
// Weight of a pawn on each square for the bishop-colour counts; rank 1 first, files a to h.
inline constexpr uint8_t PAWN_SQUARE_WEIGHT[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 2, 2, 2, 2, 1, 1,
    1, 2, 3, 3, 3, 3, 2, 1,
    1, 2, 3, 5, 5, 3, 2, 1,
    1, 2, 3, 5, 5, 3, 2, 1,
    1, 2, 3, 3, 3, 3, 2, 1,
    1, 1, 2, 2, 2, 2, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0,
};

// Draw factor by a number of files.
inline constexpr uint8_t FILE_SPREAD_FACTOR[9] = { 6, 5, 4, 3, 2, 1, 0, 0, 0 };

// By the rank index counted from the pawn owner's side. Rows 0-4 are (mg, eg) scores, rows 5
// and 6 plain end-game weights of the king distances.
inline constexpr int32_t PAWN_RANK_TERMS[7][8] = {
    // open pawn, neither passed nor candidate
    { 0, 0, 0, pack_score(10, 10), pack_score(20, 24), pack_score(40, 50), 0, 0 },
    // passed or candidate
    { 0, 0, 0, pack_score(20, 20), pack_score(40, 50), pack_score(80, 100), pack_score(120, 150), 0 },
    // passed or candidate, defended by an own pawn
    { 0, 0, 0, 0, pack_score(10, 20), pack_score(20, 30), pack_score(30, 50), 0 },
    // passed or candidate, no enemy pawn on one whole side of it
    { 0, 0, 0, 0, pack_score(4, 10), pack_score(10, 20), pack_score(20, 40), 0 },
    // connected passed or candidate, per pawn of a pair
    { 0, 0, 0, 0, pack_score(10, 20), pack_score(20, 30), pack_score(40, 60), 0 },
    // weight of the own king's distance
    { 0, 0, 0, 6, 12, 18, 30, 0 },
    // weight of the enemy king's distance
    { 0, 0, 0, 12, 24, 36, 60, 0 },
};

// Shelter files by the king's file a..h: outer, middle, inner.
inline constexpr uint8_t SHELTER_FILE[3][8] = {
    { 0, 0, 1, 2, 5, 6, 7, 7 },
    { 1, 1, 2, 3, 4, 5, 6, 6 },
    { 2, 2, 3, 4, 3, 4, 5, 5 },
};

// By file role (outer, middle, inner) and the rank index of the nearest own pawn, 0 = none.
inline constexpr int32_t SHELTER_PENALTY[3][8] = {
    { 30, 0,  5, 15, 20, 25, 25, 25 },
    { 55, 0, 15, 40, 50, 55, 55, 55 },
    { 30, 0, 10, 20, 25, 30, 30, 30 },
};

// By file role and the rank index of the most advanced enemy pawn, 0 = none.
inline constexpr int32_t STORM_PENALTY[3][8] = {
    {  5, 0, 35, 15,  5, 0, 0, 0 },
    { 10, 0, 50, 20, 10, 0, 0, 0 },
    { 10, 0, 50, 20, 10, 0, 0, 0 },
};

// By the king's distance from the edge (a/h, b/g, c/f, d/e) and the rank index of the nearest
// own pawn on the king's inner diagonals, 0 = none.
inline constexpr int32_t SHELTER_DIAGONAL_PENALTY[4][8] = {
    { 10, 0, 2, 4, 6, 8, 10, 10 },
    {  8, 0, 2, 4, 6, 7,  8,  8 },
    {  6, 0, 2, 3, 4, 5,  6,  6 },
    {  4, 0, 1, 2, 3, 4,  4,  4 },
};
// clang-format on

constexpr int CASTLING_SHELTER_EXTRA = 5;    // a castling square's shelter counts this much worse
constexpr int KING_PROXIMITY_WEIGHT = 6;     // end-game weight of the kings' pawn distances
constexpr int NO_PAWN_DISTANCE = 999;

// Shelter penalty (larger = worse) of a king of that colour standing on `king`, with the
// current pawns.
int king_shelter_white(int king);
int king_shelter_black(int king);
