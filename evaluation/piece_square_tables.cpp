// Piece-square bonuses and capture-skip tables, both built once at start-up.
#include "evaluation/piece_square_tables.h"

#include "evaluation/material_table.h"
#include "position/types.h"

// Rows are piece codes and columns are squares, with a1 = 0 and h8 = 63. All entries are
// White-relative: a good square for Black holds a negative score. Only White's half boards are
// written out, so a change to one of them reaches both colours.
PackedScore piece_square_table[14][64];
int32_t capture_skip_value[3][36];
// Each margin entry is its value entry with the added constant doubled: 50 and 100 for pawns, 80
// and 160 for knights and rooks, 100 and 200 for bishops.
int32_t capture_skip_margin[3][36];

namespace {

struct Pair {
    int mg, eg;
};

// White's half boards as (mg, eg): one rank per line, rank 8 first, files a to d;
// files e to h repeat files d to a.
// clang-format off
constexpr Pair KING_HALF[8][4] = {
    {{ 10, -106}, { 20,  -60}, {-40,  -28}, {-80,  -16}},
    {{ 30,  -70}, { 40,  -20}, {-20,    4}, {-60,   16}},
    {{ 50,  -48}, { 60,   -6}, {  0,   24}, {-40,   36}},
    {{ 60,  -36}, { 70,    6}, { 10,   36}, {-30,   54}},
    {{ 70,  -46}, { 80,   -4}, { 20,   26}, {-20,   44}},
    {{ 76,  -58}, { 86,  -16}, { 26,   14}, {-14,   26}},
    {{ 82,  -80}, { 92,  -30}, { 32,   -6}, { -8,    6}},
    {{ 88, -146}, { 98, -100}, { 38,  -68}, { -2,  -56}},
};

// The rank 8 and rank 1 lines are zero because no pawn ever stands there.
constexpr Pair PAWN_HALF[8][4] = {
    {{  0,   0}, {  0,   0}, {  0,   0}, {  0,   0}},
    {{-34,  -4}, {-10,  -8}, {  2, -12}, { 16, -16}},
    {{-36,  -8}, {-12, -12}, {  0, -16}, { 14, -20}},
    {{-38, -10}, {-14, -14}, { -2, -18}, { 12, -22}},
    {{-42, -12}, {-18, -16}, { -6, -20}, {  8, -24}},
    {{-44, -14}, {-20, -18}, { -8, -22}, {  6, -26}},
    {{-46, -14}, {-22, -18}, {-10, -22}, {  4, -26}},
    {{  0,   0}, {  0,   0}, {  0,   0}, {  0,   0}},
};

// The rank 1 line lies 44 middle-game points below rank 2 on every file, which rewards
// development.
constexpr Pair KNIGHT_HALF[8][4] = {
    {{-240, -30}, {-42, -20}, {-20, -10}, {-12,  -4}},
    {{ -32, -16}, {  0,  -2}, { 22,   6}, { 30,  10}},
    {{ -14,  -6}, { 18,   6}, { 40,  16}, { 48,  20}},
    {{ -10,  -8}, { 22,   2}, { 44,  12}, { 52,  20}},
    {{ -22, -12}, { 10,  -2}, { 32,   8}, { 40,  16}},
    {{ -40, -20}, { -8,  -8}, { 14,   2}, { 22,   6}},
    {{ -72, -30}, {-40, -16}, {-18,  -8}, {-10,  -4}},
    {{-116, -44}, {-84, -34}, {-62, -24}, {-54, -18}},
};

// Symmetric between the two halves of the board except that rank 1 is 10 middle-game points below
// rank 8.
constexpr Pair BISHOP_HALF[8][4] = {
    {{ -4,  0}, { -6, -2}, {-12, -4}, {-16, -4}},
    {{ -6, -2}, {  6,  2}, {  0,  0}, { -4,  0}},
    {{-12, -4}, {  0,  0}, { 14,  6}, { 12,  4}},
    {{-16, -4}, { -4,  0}, { 12,  4}, { 30, 10}},
    {{-16, -4}, { -4,  0}, { 12,  4}, { 30, 10}},
    {{-12, -4}, {  0,  0}, { 14,  6}, { 12,  4}},
    {{ -6, -2}, {  6,  2}, {  0,  0}, { -4,  0}},
    {{-14,  0}, {-16, -2}, {-22, -4}, {-26, -4}},
};

// The middle-game value depends on the file alone and the end-game value on the rank alone.
constexpr Pair ROOK_HALF[8][4] = {
    {{ -8, -4}, {  0, -4}, {  8, -4}, { 16, -4}},
    {{ -8,  2}, {  0,  2}, {  8,  2}, { 16,  2}},
    {{ -8,  2}, {  0,  2}, {  8,  2}, { 16,  2}},
    {{ -8,  2}, {  0,  2}, {  8,  2}, { 16,  2}},
    {{ -8,  0}, {  0,  0}, {  8,  0}, { 16,  0}},
    {{ -8,  0}, {  0,  0}, {  8,  0}, { 16,  0}},
    {{ -8,  0}, {  0,  0}, {  8,  0}, { 16,  0}},
    {{ -8,  0}, {  0,  0}, {  8,  0}, { 16,  0}},
};

constexpr Pair QUEEN_HALF[8][4] = {
    {{-22, -30}, {-14, -20}, { -8, -16}, { -4, -14}},
    {{-14, -20}, { -2, -10}, {  2,  -6}, {  6,  -4}},
    {{ -8, -16}, {  2,  -6}, { 10,   0}, { 12,   4}},
    {{ -4, -14}, {  6,  -4}, { 12,   4}, { 18,  10}},
    {{ -4, -14}, {  6,  -4}, { 12,   4}, { 18,  10}},
    {{ -8, -16}, {  2,  -6}, { 10,   0}, { 12,   4}},
    {{-14, -20}, { -2, -10}, {  2,  -6}, {  6,  -4}},
    {{-32, -30}, {-24, -20}, {-18, -16}, {-14, -14}},
};
// clang-format on

void fill_white_row(int piece, const Pair (&half)[8][4]) {
    for (int line = 0; line < 8; ++line) {
        const int rank = 7 - line; // the first line is rank 8
        for (int file = 0; file < 8; ++file) {
            // Files e to h fold back onto d to a: file 6 reads column 1.
            const Pair& p = half[line][file < 4 ? file : 7 - file];
            piece_square_table[piece][rank * 8 + file] = pack_score(p.mg, p.eg);
        }
    }
}

// The four lanes of a phase value whose lanes are all non-negative.
int lane(uint64_t packed, int k) { return int(uint16_t(packed >> (16 * k))); }

// Lane 0 is the knot at phase 32 and lane 3 the one at phase 0, the argument order blend_phase4
// expects. Lanes are read unsigned, so a negative lane would come back as a large positive number.
int blend_lanes(uint64_t packed, int phase) {
    return blend_phase4(lane(packed, 0), lane(packed, 1), lane(packed, 2), lane(packed, 3), phase);
}

} // namespace

// White's rows must be filled before the loop at the end, which derives Black's from them.
// Negating the packed word negates both halves at once: g1's (98, -100) becomes (-98, 100) on b8,
// square 63 - 6 = 57.
void init_piece_square_tables() {
    fill_white_row(WHITE_KING, KING_HALF);
    fill_white_row(WHITE_PAWN, PAWN_HALF);
    fill_white_row(WHITE_KNIGHT, KNIGHT_HALF);
    fill_white_row(WHITE_BISHOP, BISHOP_HALF);
    fill_white_row(WHITE_ROOK, ROOK_HALF);
    fill_white_row(WHITE_QUEEN, QUEEN_HALF);
    // Black's rows: the White row turned half a circle and negated.
    for (int piece = WHITE_KING; piece <= WHITE_QUEEN; ++piece)
        for (int sq = 0; sq < 64; ++sq)
            piece_square_table[piece + 7][63 - sq] = packed_neg(piece_square_table[piece][sq]);
}

void init_capture_skip_tables() {
    // The same piece values as the material table.
    const uint64_t pawn = pack_phase_values(80, 90, 110, 125, 93, 100);
    const uint64_t knight = pack_phase_values(265, 280, 320, 355, 313, 325);
    const uint64_t bishop = pack_phase_values(280, 295, 325, 360, 321, 325);
    const uint64_t rook = pack_phase_values(405, 450, 550, 610, 491, 500);

    // Phase 32 is a valid column, hence the inclusive bound.
    for (int phase = 0; phase <= PHASE_MAX; ++phase) {
        const int v = blend_lanes(pawn, phase);
        capture_skip_value[CAPTURE_SKIP_PAWN][phase] = v + 50;
        capture_skip_margin[CAPTURE_SKIP_PAWN][phase] = v + 100;
    }
    // This loop assigns the minor row outright, so it has to run before the bishop loop that
    // compares against it.
    for (int phase = 0; phase <= PHASE_MAX; ++phase) {
        const int v = blend_lanes(knight, phase);
        capture_skip_value[CAPTURE_SKIP_MINOR][phase] = v + 80;
        capture_skip_margin[CAPTURE_SKIP_MINOR][phase] = v + 160;
    }
    for (int phase = 0; phase <= PHASE_MAX; ++phase) {
        const int v = blend_lanes(rook, phase);
        capture_skip_value[CAPTURE_SKIP_ROOK][phase] = v + 80;
        capture_skip_margin[CAPTURE_SKIP_ROOK][phase] = v + 160;
    }
    // The minor row keeps the larger of the knight's and the bishop's figures.
    for (int phase = 0; phase <= PHASE_MAX; ++phase) {
        // With the present piece values the bishop wins in every column. At phase 8 its value is
        // 325 * 2 * 321 / 325 = 642, giving 742 with the 100 added, against about 696 for the
        // knight.
        const int v = blend_lanes(bishop, phase);
        // Value and margin are compared separately, so each could come from a different piece if
        // the figures were retuned.
        int32_t& value = capture_skip_value[CAPTURE_SKIP_MINOR][phase];
        int32_t& margin = capture_skip_margin[CAPTURE_SKIP_MINOR][phase];
        if (v + 100 > value)
            value = v + 100;
        if (v + 200 > margin)
            margin = v + 200;
    }
}
