// Bit counting and bit scans. Each works on the two 32-bit halves with 32-bit operations, so
// that the 64-bit and the 32-bit programs run the same instructions and give the same results.
#pragma once

#include <cstdint>

#include "position/types.h"

// Number of set bits, exact for every set.
inline int popcount(Bitboard b) {
    uint32_t lo = uint32_t(b), hi = uint32_t(b >> 32);
    lo = lo - ((lo >> 1) & 0x55555555u);
    hi = hi - ((hi >> 1) & 0x55555555u);
    lo = (lo & 0x33333333u) + ((lo >> 2) & 0x33333333u);
    hi = (hi & 0x33333333u) + ((hi >> 2) & 0x33333333u);
    lo = (lo + (lo >> 4)) & 0x0f0f0f0fu;
    hi = (hi + (hi >> 4)) & 0x0f0f0f0fu;
    return int(((lo + hi) * 0x01010101u) >> 24);
}

// Cheaper count for mobility sets, exact up to 15 set bits. The nibble sums of the two halves
// (0..8 each) are added without a further fold, so above 15 bits the top nibble wraps: the
// result is whatever this computation gives, and callers rely on it being exactly this.
inline int popcount15(Bitboard b) {
    uint32_t lo = uint32_t(b), hi = uint32_t(b >> 32);
    lo = lo - ((lo >> 1) & 0x55555555u);
    hi = hi - ((hi >> 1) & 0x55555555u);
    lo = (lo & 0x33333333u) + ((lo >> 2) & 0x33333333u);
    hi = (hi & 0x33333333u) + ((hi >> 2) & 0x33333333u);
    return int(((lo + hi) * 0x11111111u) >> 28);
}

// Index of the lowest set bit; b must not be 0.
inline int lsb(Bitboard b) {
    uint32_t lo = uint32_t(b);
    if (lo) return __builtin_ctz(lo);
    return 32 + __builtin_ctz(uint32_t(b >> 32));
}

// Index of the highest set bit; b must not be 0.
inline int msb(Bitboard b) {
    uint32_t hi = uint32_t(b >> 32);
    if (hi) return 63 - __builtin_clz(hi);
    return 31 - __builtin_clz(uint32_t(b));
}
