#include "position/bit_helpers.h"

#include <cpuid.h>

// The instruction's flag in the processor's feature bits (leaf 1, ecx bit 23).
static uint8_t processor_has_popcount() {
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_POPCNT) ? 1 : 0;
}

uint8_t use_hardware_popcount = processor_has_popcount();

// BMI2 (leaf 7, ebx bit 8), except on AMD families before 0x19, where pext is microcoded.
static uint8_t processor_has_fast_bit_extract() {
#if defined(__x86_64__)
    unsigned a, b, c, d;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & bit_BMI2)) return 0;
    unsigned vendor[3];
    if (!__get_cpuid(0, &a, &vendor[0], &vendor[2], &vendor[1])) return 0;
    const bool amd = vendor[0] == 0x68747541u && vendor[1] == 0x69746e65u && vendor[2] == 0x444d4163u;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    const unsigned family = ((a >> 8) & 0xf) + (((a >> 8) & 0xf) == 0xf ? (a >> 20) & 0xff : 0);
    return amd && family < 0x19 ? 0 : 1;
#else
    return 0;
#endif
}

uint8_t processor_bit_extract = processor_has_fast_bit_extract();
uint8_t use_bit_extract = processor_bit_extract;

int popcount_portable(Bitboard b) { return popcount_software(b); }
int popcount15_portable(Bitboard b) { return popcount15_software(b); }
