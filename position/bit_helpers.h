// Bit counting and bit scans. The portable counts sum bit pairs and nibbles within each 32-bit
// half (no sum crosses from one half into the other) and fold the two halves with 32-bit
// operations, so the 64-bit and the 32-bit programs give the same results; the 64-bit program
// just does both halves in one register. Where the processor has a popcount instruction the
// counts use it, with the same results.
#pragma once

#include <cstdint>

#include "position/types.h"

// 1 when the bit counts use the processor's popcnt instruction: set at start-up from what the
// processor reports (it is not in every x86-64 or SSE2 processor). Both paths give the same
// results for every set; a test program clears it to run the engine on the portable path.
extern uint8_t use_hardware_popcount;

// The portable counts.
inline int popcount_software(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return int(((uint32_t(b) + uint32_t(b >> 32)) * 0x01010101u) >> 24);
}

// The nibble sums of the two halves (0..8 each) are added without a further fold, so above 15
// bits the top nibble wraps: the result is whatever this computation gives, and callers rely on
// it being exactly this.
inline int popcount15_software(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    return int(((uint32_t(b) + uint32_t(b >> 32)) * 0x11111111u) >> 28);
}

// The instruction itself, written out so that the program needs no processor-specific build;
// only for use_hardware_popcount.
inline int popcount_hardware(Bitboard b) {
#if defined(__x86_64__)
    uint64_t n;
    __asm__("popcntq %1, %0" : "=r"(n) : "rm"(b));
    return int(n);
#elif defined(__i386__)
    uint32_t lo, hi;
    __asm__("popcntl %1, %0" : "=r"(lo) : "rm"(uint32_t(b)));
    __asm__("popcntl %1, %0" : "=r"(hi) : "rm"(uint32_t(b >> 32)));
    return int(lo + hi);
#else
    return popcount_software(b);
#endif
}

// The portable counts out of line, so that the hot code holds only the instruction.
int popcount_portable(Bitboard b);
int popcount15_portable(Bitboard b);

// Number of set bits, exact for every set.
inline int popcount(Bitboard b) {
    if (__builtin_expect(use_hardware_popcount, 1)) return popcount_hardware(b);
    return popcount_portable(b);
}

// Cheaper count for mobility sets, exact up to 15 set bits. Up to 15 the portable fold's
// running nibble sums never carry, so its top nibble is the exact count; above, its value
// depends on how the bits fall, and only the portable computation gives it.
inline int popcount15(Bitboard b) {
    if (__builtin_expect(use_hardware_popcount, 1)) {
        const int n = popcount_hardware(b);
        if (__builtin_expect(n <= 15, 1)) return n;
    }
    return popcount15_portable(b);
}

// 64-bit registers: one scan covers the board. The 32-bit program scans the halves itself,
// which its compiler does no better. Either way the same index.
constexpr bool WHOLE_BOARD_SCAN = sizeof(void*) == 8;

// 1 when the slider lookups gather the occupancy with the processor's pext instruction: set at
// start-up where the processor has it and runs it fast (not on AMD's first two Zen generations,
// which take tens to hundreds of cycles for it). The lookups give the same attack sets either
// way; a test program clears it to run the engine on the multiplier path. Only the 64-bit
// program has this path: split into two 32-bit halves, the extraction costs as much as the
// multipliers.
constexpr bool BIT_EXTRACT_BUILT = sizeof(void*) == 8;
extern uint8_t use_bit_extract;
extern uint8_t processor_bit_extract;  // what the processor offers; use_bit_extract starts as this

// The bits of b under mask, packed into the low bits of the result in square order. Only for
// use_bit_extract.
inline uint32_t bit_extract_hardware(Bitboard b, Bitboard mask) {
#if defined(__x86_64__)
    uint64_t n;
    __asm__("pextq %2, %1, %0" : "=r"(n) : "r"(b), "rm"(mask));
    return uint32_t(n);
#else
    (void)b, (void)mask;
    return 0;
#endif
}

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
