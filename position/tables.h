// Start-up tables: geometry, bit helpers, Zobrist keys, magic slider attacks.
// Everything here is built once by init_bitboards and read-only afterwards.
#pragma once

#include <cstdint>

#include "position/bit_helpers.h"
#include "position/types.h"

// ---------------------------------------------------------------------------------------------
// Constant masks

// clang-format off
inline constexpr Bitboard file_mask[8] = {   // a-file first
    0x0101010101010101ull, 0x0202020202020202ull, 0x0404040404040404ull, 0x0808080808080808ull,
    0x1010101010101010ull, 0x2020202020202020ull, 0x4040404040404040ull, 0x8080808080808080ull,
};
inline constexpr Bitboard rank_mask[8] = {   // rank 1 first
    0x00000000000000ffull, 0x000000000000ff00ull, 0x0000000000ff0000ull, 0x00000000ff000000ull,
    0x000000ff00000000ull, 0x0000ff0000000000ull, 0x00ff000000000000ull, 0xff00000000000000ull,
};
// clang-format on
constexpr Bitboard DARK_SQUARES = 0xaa55aa55aa55aa55ull;  // a1 is dark
constexpr Bitboard LIGHT_SQUARES = 0x55aa55aa55aa55aaull;

// line_type values: readers test & 3 for a bishop line and & 12 for a rook line.
constexpr uint8_t LINE_ANTIDIAGONAL = 1;  // file step = -rank step
constexpr uint8_t LINE_DIAGONAL = 2;      // file step = rank step
constexpr uint8_t LINE_RANK = 4;
constexpr uint8_t LINE_FILE = 8;

// ---------------------------------------------------------------------------------------------
// Geometry tables (geometry.cpp). Indexed by square unless the comment says otherwise.

extern uint8_t piece_letter[256];        // FEN letter -> piece code, 0 for any other character
extern Bitboard square_bit[64];
extern Bitboard square_clear[64];
extern uint8_t dark_square[64];          // 1 on dark squares
extern Bitboard knight_attacks[64];
extern Bitboard king_attacks[64];
extern Bitboard king_area[64];           // king_attacks plus the square itself
extern Bitboard pawn_attacks_white[64];  // squares a White pawn on the square attacks
extern Bitboard pawn_attacks_black[64];  // squares a Black pawn on the square attacks; at the Black king: where White pawns check it
extern Bitboard adjacent_files[8];       // by file
extern Bitboard adjacent_near[64];       // neighbouring files, at most two ranks away
extern Bitboard ranks_above[8];          // by rank
extern Bitboard ranks_below[8];          // by rank
extern Bitboard not_ranks_above[8];      // by rank: rank 1 up to this rank
extern Bitboard not_ranks_below[8];      // by rank: this rank up to rank 8
extern Bitboard attack_span_white[64];
extern Bitboard attack_span_black[64];
extern Bitboard adjacent_upto_rank[64];
extern Bitboard adjacent_from_rank[64];
extern Bitboard front_span_white[64];
extern Bitboard front_span_black[64];
extern Bitboard passed_mask_white[64];
extern Bitboard passed_mask_black[64];
extern Bitboard two_files_left[64];
extern Bitboard inner_diagonals[64];
extern Bitboard file_rest[64];
extern Bitboard queening_zone_white[64];
extern Bitboard queening_zone_black[64];
extern Bitboard king_escape[64][64];     // [king square][checker square]
extern Bitboard files_right[8];          // by file
extern Bitboard files_left[8];           // by file
extern Bitboard between[64][64];
extern Bitboard line_through[64][64];
extern Bitboard rook_lines[64];
extern Bitboard bishop_lines[64];
extern Bitboard not_rook_lines[64];
extern Bitboard not_bishop_lines[64];
extern uint8_t line_type[64][64];
extern uint8_t distance_wide[64][64];
extern uint8_t distance_wide_forward[64][64];

// Builds every table in this header: the geometry, then the Zobrist keys, then the magic tables.
void init_bitboards();

// ---------------------------------------------------------------------------------------------
// Zobrist keys (zobrist.cpp), drawn from a Mersenne Twister with a fixed seed.

constexpr uint32_t ZOBRIST_SEED = 0x934b29cfu;
constexpr int MT_STATE_SIZE = 624;

extern uint64_t zobrist_piece[16][64];  // [piece code][square]
extern uint64_t zobrist_castle[16];     // [castling rights]; composites are XORs of the single bits
extern uint64_t zobrist_ep_file[8];     // [file of the en-passant square]
extern uint64_t zobrist_side;           // White to move

extern uint32_t mt_state[MT_STATE_SIZE];
extern int32_t mt_index;                // next word of mt_state to hand out

void init_zobrist();
void mt_seed(uint32_t seed, uint32_t* state);
void mt_regenerate(uint32_t* state);
uint64_t rand64();

// ---------------------------------------------------------------------------------------------
// Magic slider attacks (magic_attacks.cpp)

// A multiplier split into the halves that multiply the low and the high 32 bits of the masked
// occupancy; the index uses two 32-bit products so both programs compute the same one.
struct MagicMultiplier {
    uint32_t lo;
    uint32_t hi;
};

constexpr int ROOK_ATTACK_ENTRIES = 102400;
constexpr int BISHOP_ATTACK_ENTRIES = 5248;

extern const MagicMultiplier rook_magic[64];
extern const MagicMultiplier bishop_magic[64];
extern const uint8_t rook_shift[64];   // 32 minus the mask's bit count
extern const uint8_t bishop_shift[64];
extern Bitboard rook_mask[64];
extern Bitboard bishop_mask[64];
extern int32_t rook_offset[64];
extern int32_t bishop_offset[64];
extern Bitboard rook_attacks[ROOK_ATTACK_ENTRIES];
extern Bitboard bishop_attacks[BISHOP_ATTACK_ENTRIES];
// The same attack sets at offset + the occupancy's mask bits gathered by pext, for
// use_bit_extract. Built only where the processor has the instruction.
extern Bitboard rook_attacks_extracted[ROOK_ATTACK_ENTRIES];
extern Bitboard bishop_attacks_extracted[BISHOP_ATTACK_ENTRIES];
// main points these at rook_magic and bishop_magic first thing; every multiplier lookup reads
// through them (the pext lookups read no multiplier).
extern const MagicMultiplier* rook_magic_ptr;
extern const MagicMultiplier* bishop_magic_ptr;

// Directions as (file step, rank step).
extern const int rook_directions[4][2];
extern const int bishop_directions[4][2];

void init_magic_attacks();
void build_magic_table(const MagicMultiplier* multipliers, Bitboard* attacks, int32_t* offsets,
                       Bitboard* masks, const uint8_t* shifts, const int (*directions)[2]);
// The attack set walked ray by ray; the first blocker of each ray is included.
Bitboard slider_attacks(int s, Bitboard occupied, const int (*directions)[2]);

// The index product of the occupancy under a mask. The 32-bit program masks each half on its
// own, so that it forms them in its integer registers instead of moving the 64-bit set into a
// vector register and splitting it there; the 64-bit program masks the set whole. The same
// product either way.
inline uint32_t magic_product(Bitboard occupied, Bitboard mask, const MagicMultiplier& multiplier) {
    if constexpr (WHOLE_BOARD_SCAN) {
        Bitboard m = occupied & mask;
        return uint32_t(m) * multiplier.lo ^ uint32_t(m >> 32) * multiplier.hi;
    }
    const uint32_t lo = uint32_t(occupied) & uint32_t(mask);
    const uint32_t hi = uint32_t(occupied >> 32) & uint32_t(mask >> 32);
    return lo * multiplier.lo ^ hi * multiplier.hi;
}

inline int rook_attack_index(int square, Bitboard occupied) {
    uint32_t p = magic_product(occupied, rook_mask[square], rook_magic_ptr[square]);
    return rook_offset[square] + int(p >> rook_shift[square]);
}

inline int bishop_attack_index(int square, Bitboard occupied) {
    uint32_t p = magic_product(occupied, bishop_mask[square], bishop_magic_ptr[square]);
    return bishop_offset[square] + int(p >> bishop_shift[square]);
}

// The multiplier lookups out of line, for the 64-bit program's fallback: beside the pext path
// at every call site they would only crowd the hot code and its registers.
[[gnu::noinline]] inline Bitboard rook_attacks_multiplied(int square, Bitboard occupied) {
    return rook_attacks[rook_attack_index(square, occupied)];
}
[[gnu::noinline]] inline Bitboard bishop_attacks_multiplied(int square, Bitboard occupied) {
    return bishop_attacks[bishop_attack_index(square, occupied)];
}

// Attack sets of a slider on `square` under the occupancy `occupied` (blockers included).
inline Bitboard rook_attacks_from(int square, Bitboard occupied) {
    if (BIT_EXTRACT_BUILT && __builtin_expect(use_bit_extract, 1))
        return rook_attacks_extracted[rook_offset[square] + int(bit_extract_hardware(occupied, rook_mask[square]))];
    if constexpr (BIT_EXTRACT_BUILT) return rook_attacks_multiplied(square, occupied);
    return rook_attacks[rook_attack_index(square, occupied)];
}
inline Bitboard bishop_attacks_from(int square, Bitboard occupied) {
    if (BIT_EXTRACT_BUILT && __builtin_expect(use_bit_extract, 1))
        return bishop_attacks_extracted[bishop_offset[square] + int(bit_extract_hardware(occupied, bishop_mask[square]))];
    if constexpr (BIT_EXTRACT_BUILT) return bishop_attacks_multiplied(square, occupied);
    return bishop_attacks[bishop_attack_index(square, occupied)];
}
inline Bitboard queen_attacks_from(int square, Bitboard occupied) {
    return rook_attacks_from(square, occupied) | bishop_attacks_from(square, occupied);
}
