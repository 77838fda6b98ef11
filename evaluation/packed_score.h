// PackedScore: a middle-game and an end-game value in one 32-bit word, mg * 65536 + eg.
// The packing and the sums go through unsigned arithmetic: the wrap-around is the point of
// the format, and signed overflow or shifts of negative values would be undefined.
#pragma once

#include <cstdint>

#include "position/types.h"

constexpr int PHASE_MAX = 32; // full material

constexpr PackedScore pack_score(int mg, int eg) {
    return PackedScore(uint32_t(mg) * 65536u + uint32_t(eg));
}

// eg is the low half read as signed; a negative eg has borrowed one from the high half.
constexpr int score_eg(PackedScore s) { return int16_t(uint16_t(uint32_t(s) & 0xffffu)); }
constexpr int score_mg(PackedScore s) { return (s >> 16) + (score_eg(s) < 0 ? 1 : 0); }

constexpr PackedScore packed_add(PackedScore a, PackedScore b) {
    return PackedScore(uint32_t(a) + uint32_t(b));
}
constexpr PackedScore packed_sub(PackedScore a, PackedScore b) {
    return PackedScore(uint32_t(a) - uint32_t(b));
}
constexpr PackedScore packed_neg(PackedScore a) { return PackedScore(0u - uint32_t(a)); }

// One value from a PackedScore by the phase out of 32 (32 gives mg, 0 gives eg).
constexpr int blend_phase(PackedScore s, int phase) {
    return (phase * score_mg(s) + (PHASE_MAX - phase) * score_eg(s)) / PHASE_MAX;
}

// Interpolation between four knots: the values at phase 32 (l0), 24 (l1), 8 (l2) and 0 (l3).
constexpr int blend_phase4(int l0, int l1, int l2, int l3, int phase) {
    if (phase <= 8)
        return (phase * l2 + (8 - phase) * l3) / 8;
    if (phase <= 24)
        return (l1 * (phase - 8) + (24 - phase) * l2) / 16;
    return (l0 * (phase - 24) + (32 - phase) * l1) / 8;
}
