// King safety, threats and passed pawns: the second half of the full evaluation. It reads what
// the piece terms gathered in EvalTerms (attack units against each king zone, threat counters,
// attack unions) and the pawn entry, adds its terms to the accumulator and sets the
// king-threat levels of the current record.
#pragma once

#include <cstdint>

#include "evaluation/packed_score.h"
#include "position/types.h"

// Attack weight multiplier by the number of units attacking the king zone.
// clang-format off
inline constexpr int32_t KING_ATTACK_SCALE[16] = {
    0, 1, 4, 9, 16, 25, 36, 49, 50, 50, 50, 50, 50, 50, 50, 50,
};
// clang-format on

// By king square: the corner squares where a rook is shut in by its own uncastled king.
// clang-format off
inline constexpr Bitboard ROOK_BOXED_BY_KING[64] = {   // rank 1 first, a-file to h-file
    0, 0x0000000000000101ull, 0x0000000000000303ull, 0, 0, 0x000000000000c0c0ull, 0x0000000000008080ull, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0x0101000000000000ull, 0x0303000000000000ull, 0, 0, 0xc0c0000000000000ull, 0x8080000000000000ull, 0,
};
// clang-format on

// By king file: the neighbouring file of a king on an edge file (empty for the other files).
// clang-format off
inline constexpr Bitboard EDGE_KING_NEXT_FILE[8] = {   // a-file first
    0x0202020202020202ull, 0, 0, 0, 0, 0, 0, 0x4040404040404040ull,
};
// clang-format on

// Passed-pawn extras, row by condition, column by the pawn's rank counted from its own side.
enum : int {
    PASSED_OWN_PATH_FREE = 0,   // no piece of the pawn's colour on its path
    PASSED_ENEMY_PATH_FREE = 1, // no piece of the other colour on its path
    PASSED_STOP_EMPTY = 2,      // the square in front of the pawn is empty
    PASSED_PATH_SAFE = 3,       // no path square attacked by the other side alone
    PASSED_QUEEN_ENDING = 4,    // queen endings only
};
// clang-format off
inline constexpr PackedScore PASSED_PAWN_BONUS[5][8] = {   // columns: rank 1 of the pawn's side first
    {0, 0, 0, 0,                  0,                  pack_score(6, 10),  pack_score(10, 20), 0},
    {0, 0, 0, 0,                  pack_score(10, 20), pack_score(30, 60), pack_score(50, 100), 0},
    {0, 0, 0, pack_score(2, 4),   pack_score(4, 6),   pack_score(6, 10),  pack_score(10, 20), 0},
    {0, 0, 0, 0,                  pack_score(10, 20), pack_score(20, 40), pack_score(40, 80), 0},
    {0, 0, 0, pack_score(10, 10), pack_score(20, 20), pack_score(40, 40), pack_score(80, 80), 0},
};
// clang-format on
