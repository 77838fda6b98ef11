// The material table: everything the evaluation needs to know about the material alone,
// one entry per combination of piece counts that the material signature can express.
#pragma once

#include <cstdint>

// Fields in this order, entries packed one after another (6 bytes each).
struct MaterialEntry {
    int16_t score;  // White-relative material score
    uint8_t scale;  // scale of the whole evaluation, SCALE_NEUTRAL = unchanged
    uint8_t flags;  // MAT_* bits
    uint8_t scorer; // slot of endgame_scorers, 0 = none
};
static_assert(sizeof(MaterialEntry) == 6, "material entries are 6 bytes");
static_assert(alignof(MaterialEntry) == 2, "material entries lie back to back");

constexpr int MATERIAL_TABLE_SIZE = 419904;
constexpr int SCALE_NEUTRAL = 128;

// MaterialEntry.flags, copied into PlyRecord.material_flags.
constexpr uint8_t MAT_BLACK_MAY_NULL = 0x01;
constexpr uint8_t MAT_WHITE_MAY_NULL = 0x02;
constexpr uint8_t MAT_QUEENS_ONLY = 0x04;
constexpr uint8_t MAT_ROOKS_ONLY = 0x08;
constexpr uint8_t MAT_BLACK_BARE = 0x10;
constexpr uint8_t MAT_WHITE_LONE_MINOR = 0x20;
constexpr uint8_t MAT_BLACK_LONE_MINOR = 0x40;
constexpr uint8_t MAT_WHITE_BARE = 0x80;

// Weights of the mixed-radix digits of the material index (bits 8-26 of the signature).
constexpr int MATERIAL_WEIGHT_WHITE_KNIGHT = 1;
constexpr int MATERIAL_WEIGHT_BLACK_KNIGHT = 3;
constexpr int MATERIAL_WEIGHT_WHITE_LIGHT_BISHOP = 9;
constexpr int MATERIAL_WEIGHT_BLACK_LIGHT_BISHOP = 18;
constexpr int MATERIAL_WEIGHT_WHITE_DARK_BISHOP = 36;
constexpr int MATERIAL_WEIGHT_BLACK_DARK_BISHOP = 72;
constexpr int MATERIAL_WEIGHT_WHITE_ROOK = 144;
constexpr int MATERIAL_WEIGHT_BLACK_ROOK = 432;
constexpr int MATERIAL_WEIGHT_WHITE_QUEEN = 1296;
constexpr int MATERIAL_WEIGHT_BLACK_QUEEN = 2592;
constexpr int MATERIAL_WEIGHT_WHITE_PAWN = 5184;
constexpr int MATERIAL_WEIGHT_BLACK_PAWN = 46656;

// Bit 31 (MATERIAL_OVERFLOW) lies outside the mask and does not disturb the index.
constexpr uint32_t material_index(uint32_t signature) { return (signature >> 8) & 0x7ffff; }

extern MaterialEntry material_table[MATERIAL_TABLE_SIZE];

void init_material_table();

// White-relative material from the piece bitboards, for signatures that overflow the index.
int material_balance();

// Four lane values (at phase 32, 24, 8 and 0) packed 16 bits apart, lane k = v_k * 2 * num / den.
uint64_t pack_phase_values(int v32, int v24, int v8, int v0, int num, int den);

// The building steps of one entry, open for tests. Counts: pawns, knights, bishops (all,
// light, dark), rooks, queens; material_scale_class takes the strong side first.
int material_scale_class(int sP, int sN, int sB, int sBl, int sBd, int sR, int sQ,
                         int wP, int wN, int wB, int wBl, int wBd, int wR, int wQ);
int material_draw_scale(int wP, int wN, int wB, int wBl, int wBd, int wR, int wQ,
                        int bP, int bN, int bB, int bBl, int bBd, int bR, int bQ);
void material_entry_info(MaterialEntry* entry,
                         int wP, int wN, int wB, int wBl, int wBd, int wR, int wQ,
                         int bP, int bN, int bB, int bBl, int bBd, int bR, int bQ);
