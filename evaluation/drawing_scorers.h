// Scorers for endings in which one side has winning material in general but the position is
// drawn or nearly drawn: rook against pawn, queen against a rook fortress, queen against a far
// advanced pawn, bishop endings with few pawns, rook and pawn against bishop. Each takes the
// fully scaled White-relative score and returns it unchanged, 0, or a small replacement; none
// marks its result final.
#pragma once

#include "evaluation/evaluation.h"

int eg_krkp_black_pawn(int score, int scale, const PawnEntry* pawn);
int eg_krkp_white_pawn(int score, int scale, const PawnEntry* pawn);
int eg_kqkr_fortress_black(int score, int scale, const PawnEntry* pawn);
int eg_kqkr_fortress_white(int score, int scale, const PawnEntry* pawn);
int eg_kqkp(int score, int scale, const PawnEntry* pawn);
int eg_bishop_vs_pawn(int score, int scale, const PawnEntry* pawn);
int eg_same_bishops_pawn(int score, int scale, const PawnEntry* pawn);
int eg_opposite_bishops_pawn(int score, int scale, const PawnEntry* pawn);
int eg_bishop_vs_two_pawns(int score, int scale, const PawnEntry* pawn);
int eg_opposite_bishops_two_pawns(int score, int scale, const PawnEntry* pawn);
int eg_krp_vs_kb(int score, int scale, const PawnEntry* pawn);
