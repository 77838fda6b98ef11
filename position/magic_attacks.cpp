// Magic slider attacks: per square a mask, a multiplier used as two 32-bit halves, a shift and
// an offset turn the occupied squares into an index into one attack array per slider kind.
#include "position/tables.h"

namespace {
constexpr MagicMultiplier M(uint64_t v) { return {uint32_t(v), uint32_t(v >> 32)}; }
}  // namespace

// clang-format off
// Multipliers as 64-bit values (high half multiplies the high 32 bits of the occupancy);
// rank 1 first, a-file to h-file.
const MagicMultiplier bishop_magic[64] = {
    M(0x54142844c6a22981), M(0x710358a6ea25c19e), M(0x704f746d63a4a8dc), M(0xbfed1a0b80f838c5),  // rank 1
    M(0x90561d5631e62110), M(0x2804260376e60944), M(0x84a656409aa76871), M(0xf0267f64c28b6197),
    M(0x70764ebb762f0585), M(0x92aa09e0cfe161de), M(0x41ee1f6bb266f60e), M(0xddcbf04f6039c444),  // rank 2
    M(0x5a3fab7bac0d988a), M(0xd3727877fa4eaa03), M(0xd988402d868ddaae), M(0x812b291afa075c7c),
    M(0x94faf987b685a932), M(0x3ed867d8470d08db), M(0x92517660b8901de8), M(0x2d97e43e058814b4),  // rank 3
    M(0x880a10c220b25582), M(0xc7c6520d1f1a0477), M(0xdbfc7fbcd7656aa6), M(0x78b1b9bfb1a2b84f),
    M(0x2f20037f112a0bc1), M(0x657171ea2269a916), M(0xc08302b07142210e), M(0x0880a4403064080b),  // rank 4
    M(0x3602420842208c00), M(0x852800dc7e0b6602), M(0x595a3fbbaa0f03b2), M(0x9f01411558159d5e),
    M(0x2b4a4a5f88b394f2), M(0x4afcbffc292dd03a), M(0x4a4094a3b3f10522), M(0xb06f00b491f30048),  // rank 5
    M(0xd5b3820280d77004), M(0x8b2e01e7c8e57a75), M(0x2d342794e886c2e6), M(0xc302c410cde21461),
    M(0x111f426f1379c274), M(0xe0569220abb31588), M(0x5026d3064d453324), M(0xe2076040c343cd8a),  // rank 6
    M(0x93efd1e1738021ee), M(0xb680804bed143132), M(0x44e361b21986944c), M(0x44c60170ef5c598c),
    M(0xf4da475c195c9c94), M(0xa3afbb5f72060b1d), M(0xbc75f410e41c4ffc), M(0xb51c099390520922),  // rank 7
    M(0x902c011f8f8ec368), M(0x950b56b3d6f5490a), M(0x3909e0635bf202d0), M(0x5744f90206ec10cc),
    M(0xdc59fd76317abbc1), M(0x881c7c67fcbfc4f6), M(0x47ca41e7e440d423), M(0xeb0c88112048d004),  // rank 8
    M(0x51c60e04359aef1a), M(0x1aa1fe0e957a5554), M(0xdd9448db4f5e3104), M(0xdc01f6dca4bebbdc),
};

const MagicMultiplier rook_magic[64] = {
    M(0xd7445cdec88002c0), M(0xd0a505c1f2001722), M(0xe065d1c896002182), M(0x9a8c41e75a000892),  // rank 1
    M(0x8900b10c89002aa8), M(0x9b28d1c1d60005a2), M(0x015d6c88de002d9a), M(0xb1dbfc802e8016a9),
    M(0x149a1042d9d60029), M(0xb9c08050599e002f), M(0x132208c3af300403), M(0xc1000ce2e9c50070),  // rank 2
    M(0x9d9aa13c99020012), M(0xb6b078daf71e0046), M(0x9d880182fb6e002e), M(0x52889f467e850037),
    M(0xda6dc008d19a8480), M(0x468286034f902420), M(0x7140ac09dc54c020), M(0xd76ffffa39548808),  // rank 3
    M(0xea901c4141500808), M(0xc91004093f953a02), M(0x02882afa8f6bb402), M(0xaebe335692442c01),
    M(0x0e904a22079fb91e), M(0x13a514851055f606), M(0x76c782018c8fe632), M(0x1dc012a9d116da06),  // rank 4
    M(0x3c9e0037264fffa6), M(0x2036002853c6e4a2), M(0xe3fe08500afb47d4), M(0xf38af25c86b025c2),
    M(0xc0800e2182cf9a40), M(0x72002480d1f60673), M(0x2500200bae6e9b53), M(0xc60018c1eefca252),  // rank 5
    M(0x0600590473e3608a), M(0x46002c4ab3fe51b2), M(0xa200011486bcc8d2), M(0xb680078095784c63),
    M(0x2742002639bf11ae), M(0xc7d60021a5bdb142), M(0xc8c04016bb83d820), M(0xbd520028123b4842),  // rank 6
    M(0x9d1600344ac2a832), M(0x6a808005631c8a05), M(0x604600a148d5389a), M(0xe2e40103d40dea65),
    M(0x945b5a0087c62a81), M(0x012dc200cd82d28e), M(0x2431c600b5f9ef76), M(0xfb142a006a9b314a),  // rank 7
    M(0x06870e00a1c97d62), M(0x2a9db2004a2689a2), M(0xd3594600caf5d1a2), M(0xee0e4900439344a7),
    M(0x89c4d266ca25007a), M(0x3e0013a2743f97e3), M(0x0180e31a0431378a), M(0x3a9e465a4d42a512),  // rank 8
    M(0x98d0a11a0c0d9cc2), M(0x8e711c1aba19b01e), M(0x8dcdc836dd201142), M(0x5ac08a4735370479),
};

// 32 minus the number of mask squares; rank 1 first.
const uint8_t bishop_shift[64] = {
    26, 27, 27, 27, 27, 27, 27, 26,
    27, 27, 27, 27, 27, 27, 27, 27,
    27, 27, 25, 25, 25, 25, 27, 27,
    27, 27, 25, 23, 23, 25, 27, 27,
    27, 27, 25, 23, 23, 25, 27, 27,
    27, 27, 25, 25, 25, 25, 27, 27,
    27, 27, 27, 27, 27, 27, 27, 27,
    26, 27, 27, 27, 27, 27, 27, 26,
};

const uint8_t rook_shift[64] = {
    20, 21, 21, 21, 21, 21, 21, 20,
    21, 22, 22, 22, 22, 22, 22, 21,
    21, 22, 22, 22, 22, 22, 22, 21,
    21, 22, 22, 22, 22, 22, 22, 21,
    21, 22, 22, 22, 22, 22, 22, 21,
    21, 22, 22, 22, 22, 22, 22, 21,
    21, 22, 22, 22, 22, 22, 22, 21,
    20, 21, 21, 21, 21, 21, 21, 20,
};
// clang-format on

const int rook_directions[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
const int bishop_directions[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

Bitboard rook_mask[64];
Bitboard bishop_mask[64];
int32_t rook_offset[64];
int32_t bishop_offset[64];
Bitboard rook_attacks[ROOK_ATTACK_ENTRIES];
Bitboard bishop_attacks[BISHOP_ATTACK_ENTRIES];
Bitboard rook_attacks_extracted[ROOK_ATTACK_ENTRIES];
Bitboard bishop_attacks_extracted[BISHOP_ATTACK_ENTRIES];

// Constant-initialised so that lookups work even before main's first step sets them again.
const MagicMultiplier* rook_magic_ptr = rook_magic;
const MagicMultiplier* bishop_magic_ptr = bishop_magic;

namespace {

// The squares whose occupancy can change the attack set: each ray without its edge square.
Bitboard relevant_mask(int s, const int (*directions)[2]) {
    Bitboard mask = 0;
    for (int d = 0; d < 4; d++) {
        int df = directions[d][0], dr = directions[d][1];
        for (int f = (s & 7) + df, r = (s >> 3) + dr;; f += df, r += dr) {
            if (df && (f < 1 || f > 6)) break;
            if (dr && (r < 1 || r > 6)) break;
            mask |= square_bit[r * 8 + f];
        }
    }
    return mask;
}

// The attack set along one direction: step from s while on the board (only the coordinate the
// direction changes is tested), up to and including the first occupied square.
Bitboard ray_attacks(int s, Bitboard occupied, const int direction[2]) {
    Bitboard attacks = 0;
    int df = direction[0], dr = direction[1];
    for (int f = (s & 7) + df, r = (s >> 3) + dr;; f += df, r += dr) {
        if (df && (f < 0 || f > 7)) break;
        if (dr && (r < 0 || r > 7)) break;
        attacks |= square_bit[r * 8 + f];
        if (occupied & square_bit[r * 8 + f]) break;
    }
    return attacks;
}

}  // namespace

Bitboard slider_attacks(int s, Bitboard occupied, const int (*directions)[2]) {
    Bitboard attacks = 0;
    for (int d = 0; d < 4; d++) attacks |= ray_attacks(s, occupied, directions[d]);
    return attacks;
}

void build_magic_table(const MagicMultiplier* multipliers, Bitboard* attacks, int32_t* offsets,
                       Bitboard* masks, const uint8_t* shifts, const int (*directions)[2]) {
    int32_t total = 0;
    for (int s = 0; s < 64; s++) {
        Bitboard mask = masks[s] = relevant_mask(s, directions);
        offsets[s] = total;
        // A subset of the mask is one subset of each ray's part of the mask, and the attacks
        // along a ray depend only on the occupancy of that ray. So every subset is built as a
        // combination of ray subsets, and its attack set, the union of their attack sets along
        // their rays, is the set slider_attacks walks for it. The order of the writes does not
        // matter: the multipliers give an index of its own to every subset whose attack set
        // differs from the others'.
        Bitboard ray_subsets[4][64], ray_attack_sets[4][64];
        int ray_subset_count[4];
        for (int d = 0; d < 4; d++) {
            Bitboard part = mask & ray_attacks(s, 0, directions[d]);
            // Every subset of the part, from the empty set round to the empty set again.
            Bitboard subset = 0;
            int n = 0;
            do {
                ray_subsets[d][n] = subset;
                ray_attack_sets[d][n] = ray_attacks(s, subset, directions[d]);
                n++;
                subset = (subset - part) & part;
            } while (subset);
            ray_subset_count[d] = n;
        }

        const uint32_t lo = multipliers[s].lo, hi = multipliers[s].hi;
        const int shift = shifts[s];
        Bitboard* slice = attacks + total;
        for (int i0 = 0; i0 < ray_subset_count[0]; i0++)
            for (int i1 = 0; i1 < ray_subset_count[1]; i1++)
                for (int i2 = 0; i2 < ray_subset_count[2]; i2++) {
                    const Bitboard subset012 =
                        ray_subsets[0][i0] | ray_subsets[1][i1] | ray_subsets[2][i2];
                    const Bitboard attacks012 =
                        ray_attack_sets[0][i0] | ray_attack_sets[1][i1] | ray_attack_sets[2][i2];
                    for (int i3 = 0; i3 < ray_subset_count[3]; i3++) {
                        const Bitboard subset = subset012 | ray_subsets[3][i3];
                        const uint32_t p = uint32_t(subset) * lo ^ uint32_t(subset >> 32) * hi;
                        slice[p >> shift] = attacks012 | ray_attack_sets[3][i3];
                    }
                }
        total += int32_t(1) << (32 - shifts[s]);
    }
}

namespace {

// pext gathers a subset of the mask into its rank among the mask's subsets in numeric order,
// the order in which the subsets come round from the empty set: the k-th one goes to offset + k,
// copied from the finished multiplier table.
void build_extracted_table(Bitboard* extracted, const Bitboard* attacks, int (*attack_index)(int, Bitboard),
                           const int32_t* offsets, const Bitboard* masks) {
    for (int s = 0; s < 64; s++) {
        const Bitboard mask = masks[s];
        Bitboard subset = 0;
        int k = 0;
        do {
            extracted[offsets[s] + k++] = attacks[attack_index(s, subset)];
            subset = (subset - mask) & mask;
        } while (subset);
    }
}

}  // namespace

void init_magic_attacks() {
    build_magic_table(rook_magic_ptr, rook_attacks, rook_offset, rook_mask, rook_shift, rook_directions);
    build_magic_table(bishop_magic_ptr, bishop_attacks, bishop_offset, bishop_mask, bishop_shift,
                      bishop_directions);
    if (processor_bit_extract) {
        build_extracted_table(rook_attacks_extracted, rook_attacks, rook_attack_index, rook_offset,
                              rook_mask);
        build_extracted_table(bishop_attacks_extracted, bishop_attacks, bishop_attack_index, bishop_offset,
                              bishop_mask);
    }
}
