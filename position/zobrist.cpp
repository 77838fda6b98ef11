// Zobrist key tables, drawn at start-up from MT19937 (the 1998 generator with the 69069
// seeding; std::mt19937 seeds differently and would give other keys).
#include "position/tables.h"

uint64_t zobrist_piece[16][64];
uint64_t zobrist_castle[16];
uint64_t zobrist_ep_file[8];
uint64_t zobrist_side;

uint32_t mt_state[MT_STATE_SIZE];
int32_t mt_index;

namespace {
constexpr int MT_SHIFT = 397;
constexpr uint32_t MT_MATRIX = 0x9908b0dfu;
constexpr uint32_t MT_UPPER = 0x80000000u;
constexpr uint32_t MT_LOWER = 0x7fffffffu;

uint32_t temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}
}  // namespace

// In place and in index order: the later words read words already replaced.
void mt_regenerate(uint32_t* state) {
    for (int k = 0; k < MT_STATE_SIZE; k++) {
        uint32_t y = (state[k] & MT_UPPER) | (state[(k + 1) % MT_STATE_SIZE] & MT_LOWER);
        state[k] = state[(k + MT_SHIFT) % MT_STATE_SIZE] ^ (y >> 1) ^ ((y & 1) ? MT_MATRIX : 0);
    }
    mt_index = 0;
}

void mt_seed(uint32_t seed, uint32_t* state) {
    state[0] = seed;
    for (int i = 1; i < MT_STATE_SIZE; i++) state[i] = 69069u * state[i - 1];
    mt_regenerate(state);
}

uint64_t rand64() {
    if (mt_index > MT_STATE_SIZE - 2) mt_regenerate(mt_state);
    uint64_t w1 = temper(mt_state[mt_index++]);
    uint64_t w2 = temper(mt_state[mt_index++]);
    return w1 << 32 | w2;
}

void init_zobrist() {
    mt_seed(ZOBRIST_SEED, mt_state);
    zobrist_side = rand64();

    zobrist_castle[0] = 0;
    for (int bit = 1; bit <= 8; bit <<= 1) zobrist_castle[bit] = rand64();
    // Composite rights are the XOR of their single rights, so one XOR moves between any two.
    for (int m = 1; m < 16; m++) {
        uint64_t k = 0;
        for (int bit = 1; bit <= 8; bit <<= 1)
            if (m & bit) k ^= zobrist_castle[bit];
        zobrist_castle[m] = k;
    }

    for (int p = 0; p < 16; p++)
        for (int s = 0; s < 64; s++) zobrist_piece[p][s] = rand64();
    for (int f = 0; f < 8; f++) zobrist_ep_file[f] = rand64();
}
