// Endgame scorers: routines that score material configurations the general evaluation handles
// badly, reached through endgame_scorers by the material entry's slot or by the material flags.
#pragma once

#include <cstdint>

#include "evaluation/evaluation.h"

// Slot numbers of the scorers built here.
constexpr int SCORER_MINOR_PAWNS_WHITE = 1;
constexpr int SCORER_MINOR_PAWNS_BLACK = 2;
constexpr int SCORER_NO_MOVES_WHITE = 3;
constexpr int SCORER_NO_MOVES_BLACK = 4;
constexpr int SCORER_DRAW = 5;
constexpr int SCORER_KBNK = 6;
constexpr int SCORER_KPK = 7;
constexpr int SCORER_PAWN_RACE = 8;

// King and pawn against king, for the attacker (the pawn's side) playing up the board with its
// king on files a-d. Byte 384 * attacker king + 6 * defender king + pawn rank - 1 (+ 1536 when
// the defender is to move), bit = pawn file: set when the attacker wins.
constexpr int KPK_BITBASE_SIZE = 24576;
extern const uint8_t kpk_bitbase[KPK_BITBASE_SIZE]; // kpk_bitbase.cpp

// Winning-king bonus by the distance of the kings, and the losing king's square value for a
// bishop on dark squares.
extern const uint8_t KBNK_KING_DISTANCE[8];
extern const int32_t KBNK_CORNER[64];

inline int bit_test64(uint64_t set, int bit) { return int((set >> bit) & 1); }

int eg_minor_pawns_white(int score, int scale, const PawnEntry* pawn);
int eg_minor_pawns_black(int score, int scale, const PawnEntry* pawn);
int eg_no_moves_white(int score, int scale, const PawnEntry* pawn);
int eg_no_moves_black(int score, int scale, const PawnEntry* pawn);
int eg_draw(int score, int scale, const PawnEntry* pawn);
int eg_kbnk(int score, int scale, const PawnEntry* pawn);
int eg_kpk(int score, int scale, const PawnEntry* pawn);
int eg_pawn_race(int score, int scale, const PawnEntry* pawn);

