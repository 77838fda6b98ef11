// Bit counting and bit scans. The counts sum bit pairs and nibbles within each 32-bit half
// (no sum crosses from one half into the other) and fold the two halves with 32-bit
// operations, so the 64-bit and the 32-bit programs give the same results; the 64-bit program
// just does both halves in one register.
#pragma once

#include <cstdint>

#include "position/types.h"

// Number of set bits, exact for every set.
inline int popcount(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return int(((uint32_t(b) + uint32_t(b >> 32)) * 0x01010101u) >> 24);
}

// Cheaper count for mobility sets, exact up to 15 set bits. The nibble sums of the two halves
// (0..8 each) are added without a further fold, so above 15 bits the top nibble wraps: the
// result is whatever this computation gives, and callers rely on it being exactly this.
inline int popcount15(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    return int(((uint32_t(b) + uint32_t(b >> 32)) * 0x11111111u) >> 28);
}

// 64-bit registers: one scan covers the board. The 32-bit program scans the halves itself,
// which its compiler does no better. Either way the same index.
constexpr bool WHOLE_BOARD_SCAN = sizeof(void*) == 8;

// Index of the lowest set bit; b must not be 0.
inline int lsb(Bitboard b) {
    if constexpr (WHOLE_BOARD_SCAN) return __builtin_ctzll(b);
    uint32_t lo = uint32_t(b);
    if (lo) return __builtin_ctz(lo);
    return 32 + __builtin_ctz(uint32_t(b >> 32));
}

// Index of the highest set bit; b must not be 0.
inline int msb(Bitboard b) {
    if constexpr (WHOLE_BOARD_SCAN) return 63 - __builtin_clzll(b);
    uint32_t hi = uint32_t(b >> 32);
    if (hi) return 63 - __builtin_clz(hi);
    return 31 - __builtin_clz(uint32_t(b));
}
