#include "position/bit_helpers.h"

#include <cpuid.h>

// The instruction's flag in the processor's feature bits (leaf 1, ecx bit 23).
static uint8_t processor_has_popcount() {
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_POPCNT) ? 1 : 0;
}

uint8_t use_hardware_popcount = processor_has_popcount();

int popcount_portable(Bitboard b) { return popcount_software(b); }
int popcount15_portable(Bitboard b) { return popcount15_software(b); }
