// The material table: built once at start-up, read by the evaluation with one indexed load.
#include "evaluation/material_table.h"

#include "evaluation/packed_score.h"
#include "position/bit_helpers.h"
#include "position/large_pages.h"
#include "position/position.h"
#include "position/tables.h"

// On a huge-page boundary: the linker then starts the zero-initialised globals on one too, so
// that huge pages can hold this table and the other hot ones around it.
alignas(LARGE_PAGE_BYTES) MaterialEntry material_table[MATERIAL_TABLE_SIZE];

namespace {

// Endgame scorer slots the entries select (the scorers themselves live with the scorer table).
constexpr unsigned SLOT_NONE = 0;
constexpr unsigned SLOT_DRAW = 5;
constexpr unsigned SLOT_KBNK = 6;
constexpr unsigned SLOT_KPK = 7;
constexpr unsigned SLOT_PAWN_RACE = 8;
constexpr unsigned SLOT_KRKP_BLACK_PAWN = 9;
constexpr unsigned SLOT_KRKP_WHITE_PAWN = 10;
constexpr unsigned SLOT_KQKR_FORTRESS_BLACK = 11;
constexpr unsigned SLOT_KQKR_FORTRESS_WHITE = 12;
constexpr unsigned SLOT_KQKP = 13;
constexpr unsigned SLOT_BISHOP_VS_PAWN = 14;
constexpr unsigned SLOT_SAME_BISHOPS_PAWN = 15;
constexpr unsigned SLOT_OPPOSITE_BISHOPS_PAWN = 16;
constexpr unsigned SLOT_BISHOP_VS_TWO_PAWNS = 17;
constexpr unsigned SLOT_OPPOSITE_BISHOPS_TWO_PAWNS = 18;
constexpr unsigned SLOT_KRP_VS_KB = 19;

// Tenths of the material score an entry keeps: s* counts are the strong side's, w* the weak's.
inline int scale_class(int sP, int sN, int sB, int sBl, int sR, int sQ,
                       int wP, int wN, int wB, int wBl, int wR, int wQ) {
    const int A = 4 * sQ + 2 * sR + sN + sB;  // strong side's units
    const int w = 4 * wQ + 2 * wR + wN + wB;  // weak side's units
    const int w_minors = wN + wB;

    if (sP >= 2)
        return 10;

    if (sP == 1) {
        if (w == 1) {
            if (A == 1)
                return 3;
            if (A == 2 && sR == 1)
                return 7;
            if (A == 2 && sN == 2)
                return wP > 0 ? 5 : 3;
            return 10;
        }
        if (w == 2 && wR == 1)
            return A == 2 && sR == 1 ? 8 : 10;
        if (w == 2)
            return A == 2 ? 4 : 10;
        if (w == 0)
            return 10;
        if (A != w)
            return 10;
        if (wQ == 1 && wR == 0 && w_minors == 0)
            return 7;
        if (w_minors == 0)
            return 5;
        return 3;
    }

    // No strong pawns from here on.
    switch (A) {
    case 0:
        return 10;
    case 1:
        return 0;
    case 2:
        if (w == 0)
            return sN == 2 ? (wP > 0 ? 1 : 0) : 10;
        if (w == 1)
            return sB == 2 && wN == 1 ? 8 : 1;
        if (w == 2)
            return 1;
        return 10;
    case 3:
        if (sR == 1) { // rook and a minor
            if (w == 2 && wR == 1)
                return 1;
            if (w == 2) {
                if (sB == 1 && wN == 2)
                    return 6;
                if (wN == 1 && wB == 1 && sB == 1 && sBl != wBl)
                    return 7;
                return 2;
            }
            return w == 3 ? 2 : 10;
        }
        // three minors
        if (w == 2 && wR == 1)
            return sB == 2 ? 7 : 2;
        if (w == 2)
            return sB == 2 && wN == 2 ? 4 : 2;
        return w == 3 ? 2 : 10;
    case 4:
        if (sQ == 1) {
            if (w == 2) {
                if (wN == 2)
                    return 2;
                if (wN == 1)
                    return 8;
                return 7; // a rook or two bishops
            }
            return w == 3 || w == 4 ? 1 : 10;
        }
        if (sR == 2) {
            if (w == 2)
                return wR == 1 ? 10 : 7;
            if (w == 3)
                return 2;
            return w == 4 ? 1 : 10;
        }
        if (sR == 1) { // rook and two minors
            if (w == 3)
                return wR == 1 ? 3 : 2;
            return w == 4 ? 2 : 10;
        }
        // four minors
        if (w == 3)
            return wR == 1 ? 4 : 2;
        if (w == 4)
            return wQ == 1 ? 8 : 1;
        return 10;
    case 5:
        if (sQ == 1) { // queen and a minor
            if (w == 4) {
                if (wR == 2)
                    return sB == 1 ? 7 : 3;
                return 2;
            }
            return w == 5 ? 1 : 10;
        }
        if (sR == 1) { // rook and three minors
            if (w == 4) {
                if (wR == 2)
                    return 7;
                if (wR == 1)
                    return 3;
                if (wQ == 1)
                    return 9;
                return 1;
            }
            return w == 5 ? 2 : 10;
        }
        // two rooks and a minor
        if (w == 4) {
            if (wR == 2)
                return 3;
            if (wR == 1)
                return 2;
            if (wQ == 1)
                return sN == 1 ? 7 : 8;
            return 1;
        }
        return w == 5 ? 1 : 10;
    case 6:
        if (sQ == 0 && sR == 1) { // rook and four minors
            if (w == 5) {
                if (wR == 2)
                    return 3;
                if (wR == 1)
                    return 2;
                return 9; // a queen and a minor
            }
            if (w == 6) {
                if (wQ == 0)
                    return 1;
                return wR == 1 ? 4 : 2;
            }
            return 10;
        }
        if (sR == 2) { // two rooks and two minors
            if (w == 5) {
                if (wR == 1)
                    return 1;
                if (wR == 2)
                    return 2;
                return 7;
            }
            return w == 6 ? 1 : 10;
        }
        if (sR == 1) { // queen and rook
            if (w == 4) {
                if (w_minors == 4)
                    return 2;
                if (wR == 1)
                    return 6;
                if (wR == 2)
                    return 3;
                return 10; // a queen
            }
            if (w == 5)
                return wR > 0 || wQ > 0 ? 1 : 10;
            return w == 6 ? 1 : 10;
        }
        // queen and two minors
        if (w == 4)
            return w_minors == 4 ? 5 : 10;
        if (w == 5) {
            if (wR == 2)
                return 2;
            if (wR == 1)
                return 1;
            return 2; // a queen and a minor
        }
        return w == 6 ? 1 : 10;
    default: {
        const int d = (3 * sN + 3 * sB + 5 * sR + 9 * sQ) - (3 * wN + 3 * wB + 5 * wR + 9 * wQ);
        if (d < 2)
            return 1;
        if (d == 2)
            return 2;
        if (d == 3)
            return 4;
        if (d == 4)
            return 7;
        return 9;
    }
    }
}


inline int draw_scale(int wP, int wN, int wB, int wBl, int wR, int wQ,
                      int bP, int bN, int bB, int bBl, int bR, int bQ) {
    const int m = wP > bP ? wP : bP;
    const int bishops = wB + bB, rooks = wR + bR, queens = wQ + bQ;
    const bool different_colours = wBl != bBl;

    if (wN == 1 && bN == 1 && bishops + rooks + queens == 0)
        return 128 + m;
    if (wN + bN > 0)
        return 128;
    if (bishops == 0 && rooks == 0 && wQ == 1 && bQ == 1)
        return 112 + m;
    if (bishops == 0 && queens == 0 && wR == 1 && bR == 1)
        return 96 + 2 * m;
    if (bishops + rooks + queens == 0)
        return 192 - 8 * m;
    if (wR == 1 && bR == 1 && wB == 1 && bB == 1 && queens == 0)
        return different_colours ? 112 + m : 128;
    if (wB == 1 && bB == 1 && rooks + queens == 0)
        return different_colours ? 48 + 4 * m : 120 + 2 * m;
    return SCALE_NEUTRAL;
}

// Flags and slot, decided with non-short-circuit logic and selects: the conditions change with
// every piece combination. Pawn counts matter here only by pawn_class.
inline void flags_and_slot(MaterialEntry* entry, int wP, int wN, int wB, int wBl, int wR, int wQ,
                           int bP, int bN, int bB, int bBl, int bR, int bQ) {
    const int w_pieces = wN + wB + wR + wQ, b_pieces = bN + bB + bR + bQ;
    const bool w_bare = w_pieces == 0, b_bare = b_pieces == 0;
    const bool w_one = w_pieces == 1, b_one = b_pieces == 1;
    const bool w_lone_minor = w_one & (wR + wQ == 0);
    const bool b_lone_minor = b_one & (bR + bQ == 0);
    const bool few_pawns = (wP <= 4) & (bP <= 4);
    const bool one_each = w_one & b_one;

    // Flags.
    unsigned flags = 0;
    flags |= (!b_bare & !(b_lone_minor & few_pawns)) ? MAT_BLACK_MAY_NULL : 0;
    flags |= (!w_bare & !(w_lone_minor & few_pawns)) ? MAT_WHITE_MAY_NULL : 0;
    flags |= (one_each & (wQ == 1) & (bQ == 1)) ? MAT_QUEENS_ONLY : 0;
    flags |= (one_each & (wR == 1) & (bR == 1)) ? MAT_ROOKS_ONLY : 0;
    flags |= w_bare ? MAT_WHITE_BARE : 0;
    flags |= b_bare ? MAT_BLACK_BARE : 0;
    flags |= w_lone_minor ? MAT_WHITE_LONE_MINOR : 0;
    flags |= b_lone_minor ? MAT_BLACK_LONE_MINOR : 0;

    // Scorer slot: later rules replace earlier ones.
    const bool w_no_pawn = wP == 0, b_no_pawn = bP == 0;
    const bool w_only_bishop = w_one & (wB == 1) & w_no_pawn;
    const bool b_only_bishop = b_one & (bB == 1) & b_no_pawn;
    const bool w_only_queen = w_one & (wQ == 1) & w_no_pawn;
    const bool b_only_queen = b_one & (bQ == 1) & b_no_pawn;
    const bool w_only_rook = w_one & (wR == 1) & w_no_pawn;
    const bool b_only_rook = b_one & (bR == 1) & b_no_pawn;
    const bool bishops = one_each & (wB == 1) & (bB == 1);
    const bool same_colours = wBl == bBl;
    unsigned slot = SLOT_NONE;

    slot = (w_no_pawn & b_no_pawn & (wR + bR + wQ + bQ == 0) & (wN + wB <= 1) & (bN + bB <= 1))
               ? SLOT_DRAW : slot;
    slot = (((wP == 1) & w_bare & b_only_bishop) | ((bP == 1) & b_bare & w_only_bishop))
               ? SLOT_BISHOP_VS_PAWN : slot;
    slot = (((wP == 2) & w_bare & b_only_bishop) | ((bP == 2) & b_bare & w_only_bishop))
               ? SLOT_BISHOP_VS_TWO_PAWNS : slot;
    slot = (bishops & same_colours & (wP + bP == 1)) ? SLOT_SAME_BISHOPS_PAWN : slot;
    slot = (bishops & !same_colours & (wP <= 1) & (bP <= 1) & (wP + bP >= 1))
               ? SLOT_OPPOSITE_BISHOPS_PAWN : slot;
    slot = (bishops & !same_colours & (((wP == 2) & (bP <= 2)) | ((bP == 2) & (wP <= 2))))
               ? SLOT_OPPOSITE_BISHOPS_TWO_PAWNS : slot;
    slot = (one_each & (((wR == 1) & (bB == 1) & (wP == 1) & b_no_pawn) |
                        ((bR == 1) & (wB == 1) & (bP == 1) & w_no_pawn)))
               ? SLOT_KRP_VS_KB : slot;
    slot = ((w_only_queen & b_bare & (bP == 1)) | (b_only_queen & w_bare & (wP == 1)))
               ? SLOT_KQKP : slot;
    // The fortress slots also take the null move away from the defender.
    const bool fortress_black = w_only_queen & b_one & (bR == 1) & (bP <= 2);
    const bool fortress_white = b_only_queen & w_one & (wR == 1) & (wP <= 2);
    slot = fortress_black ? SLOT_KQKR_FORTRESS_BLACK : slot;
    flags &= fortress_black ? ~unsigned(MAT_BLACK_MAY_NULL) : ~0u;
    slot = fortress_white ? SLOT_KQKR_FORTRESS_WHITE : slot;
    flags &= fortress_white ? ~unsigned(MAT_WHITE_MAY_NULL) : ~0u;
    const bool krkp_white_pawn = b_only_rook & w_bare & (wP == 1);
    slot = krkp_white_pawn ? SLOT_KRKP_WHITE_PAWN : slot;
    slot = (!krkp_white_pawn & w_only_rook & b_bare & (bP == 1)) ? SLOT_KRKP_BLACK_PAWN : slot;
    slot = (w_bare & b_bare) ? (wP + bP == 1 ? SLOT_KPK : SLOT_PAWN_RACE) : slot;
    slot = (((w_pieces == 2) & (wN == 1) & (wB == 1) & w_no_pawn & b_bare & b_no_pawn) |
            ((b_pieces == 2) & (bN == 1) & (bB == 1) & b_no_pawn & w_bare & w_no_pawn))
               ? SLOT_KBNK : slot;

    entry->flags = uint8_t(flags);
    entry->scorer = uint8_t(slot);
}

// The pawn counts that flags and slots tell apart: 0, 1, 2, 3 to 4, and 5 or more, numbered
// 0..4; PAWN_CLASS_COUNT is the smallest count of each class.
constexpr int PAWN_CLASSES = 5;
constexpr int PAWN_CLASS_COUNT[PAWN_CLASSES] = {0, 1, 2, 3, 5};
constexpr int pawn_class(int pawns) { return pawns <= 3 ? pawns : pawns <= 4 ? 3 : 4; }

// Combinations of the piece digits alone (knights to queens): the pawn digits count whole
// rows of this many entries, one row per pair of pawn counts.
constexpr int PIECE_COMBINATIONS = MATERIAL_WEIGHT_WHITE_PAWN;

// Lane k of a phase value (k = 0..3: phase 32, 24, 8, 0); every packed lane is non-negative.
constexpr int lane_of(uint64_t packed, int k) { return int((packed >> (16 * k)) & 0xffff); }

// The terms of the lane sum that are not a piece value times a count, lane by lane.
constexpr int ROOK_PAIR[4] = {32, 40, 56, 64};
constexpr int HEAVY_PAIR[4] = {16, 20, 28, 32};
constexpr int MINOR_MAJORITY[4] = {40, 30, 20, 10};
// Rooks gain and knights lose as pawns leave the board.
constexpr int ROOK_PER_PAWN[4] = {10, 8, 4, 0};
constexpr int KNIGHT_PER_PAWN[4] = {0, 4, 8, 10};

// The lane sum is defined on the packed word: the terms are added modulo 2^64, a negative lane
// borrowing from the lane above, and read back lane by lane, each lane taking back the borrow
// of the lane below by looking at that lane's decoded sign only. With the plain sums t0..t3 of
// each lane's terms (always far inside 16 bits, below 10,000 in size) that reading comes to:
//   lane 0 = t0, lane 1 = t1 (bit 15 returns exactly the borrow of a negative t0),
//   lane 2 = t2 - 1 when t1 = 0 and t0 < 0 (the borrow passed on through a zero lane 1 is
//            never returned: lanes -6, 0, 68 read as -6, 0, 67), else t2,
//   lane 3 = t3 - 1 when t2 = 0 and t1 < 0, else t3.
// So the builder keeps the four lanes apart in 16-bit arrays, where a row of entries is plain
// arithmetic that the compiler can run on several entries at once.
//
// What an entry needs from its piece counts alone is gathered once per piece combination, so
// that the walk over the 81 rows only looks it up:
// - lanes: every term is linear in the pawn counts, so t_k = piece_lane + wP * per_white_pawn
//   + bP * per_black_pawn (piece_lane takes the -5 of the rook-pawn and knight-pawn terms);
// - interpolation: blend_phase4's three ranges as one weighted sum of the four lanes over 16,
//   the weights of the ranges that divide by 8 doubled (truncating 2n/16 is truncating n/8);
// - scale class: it looks at the strong side's pawns only as 0, 1 or more (more always gives
//   10) and at the weak side's only as none or some, so two times two classes per side cover
//   every row;
// - draw scale: its rule is chosen by the pieces alone and every rule is linear in the larger
//   pawn count m, so its value at m = 0 and its step per pawn give it for every m;
// - flags and slot: only a combination where a side has at most one piece has flags other
//   than both may-null bits or a slot (few_pieces lists them), and they tell pawn counts apart
//   only by pawn_class, so the 25 pairs of classes cover every row.
// A side has at most one piece in 6 of its 72 combinations: none, a knight, a bishop of either
// colour, a rook or a queen.
constexpr int FEW_PIECE_COMBINATIONS = 2 * 6 * 72 - 6 * 6;

struct FewPieces {
    uint16_t combo;
    uint8_t flags[PAWN_CLASSES][PAWN_CLASSES]; // [White's pawn class][Black's pawn class]
    uint8_t scorer[PAWN_CLASSES][PAWN_CLASSES];
};

struct PieceFacts {
    int16_t piece_lane[4][PIECE_COMBINATIONS];
    int16_t per_white_pawn[4][PIECE_COMBINATIONS];
    int16_t per_black_pawn[4][PIECE_COMBINATIONS];
    int16_t blend_weight[4][PIECE_COMBINATIONS];
    uint8_t class_white_strong[2][2][PIECE_COMBINATIONS]; // [White's pawns][Black has pawns]
    uint8_t class_black_strong[2][2][PIECE_COMBINATIONS]; // [Black's pawns][White has pawns]
    uint8_t tens[PIECE_COMBINATIONS]; // the class of two or more strong pawns
    uint8_t scale_base[PIECE_COMBINATIONS];
    int8_t scale_per_pawn[PIECE_COMBINATIONS];
    FewPieces few_pieces[FEW_PIECE_COMBINATIONS];
    int few_pieces_count;
};
PieceFacts piece_facts;

// The piece counts of a combination, in the digit order of the index.
struct PieceCounts {
    int wN, bN, wBl, bBl, wBd, bBd, wR, bR, wQ, bQ;
    int wB() const { return wBl + wBd; }
    int bB() const { return bBl + bBd; }
};

PieceCounts piece_counts(int combo) {
    PieceCounts c;
    c.wN = combo % 3, combo /= 3;
    c.bN = combo % 3, combo /= 3;
    c.wBl = combo % 2, combo /= 2;
    c.bBl = combo % 2, combo /= 2;
    c.wBd = combo % 2, combo /= 2;
    c.bBd = combo % 2, combo /= 2;
    c.wR = combo % 3, combo /= 3;
    c.bR = combo % 3, combo /= 3;
    c.wQ = combo % 2, combo /= 2;
    c.bQ = combo;
    return c;
}

// The combination with White's and Black's counts exchanged digit by digit. A bishop keeps its
// square colour: scale_class compares the sides' bishops as they stand, so the class with Black
// strong is the class with White strong of this combination.
int colours_exchanged(int combo) {
    const PieceCounts c = piece_counts(combo);
    return c.bN * MATERIAL_WEIGHT_WHITE_KNIGHT + c.wN * MATERIAL_WEIGHT_BLACK_KNIGHT +
           c.bBl * MATERIAL_WEIGHT_WHITE_LIGHT_BISHOP + c.wBl * MATERIAL_WEIGHT_BLACK_LIGHT_BISHOP +
           c.bBd * MATERIAL_WEIGHT_WHITE_DARK_BISHOP + c.wBd * MATERIAL_WEIGHT_BLACK_DARK_BISHOP +
           c.bR * MATERIAL_WEIGHT_WHITE_ROOK + c.wR * MATERIAL_WEIGHT_BLACK_ROOK +
           c.bQ * MATERIAL_WEIGHT_WHITE_QUEEN + c.wQ * MATERIAL_WEIGHT_BLACK_QUEEN;
}

// The piece phase values, lane by lane.
struct PhaseValues {
    int pawn[4], knight[4], bishop[4], bishop_pair[4], rook[4], queen[4];
};

void unpack(uint64_t packed, int lane[4]) {
    for (int k = 0; k < 4; ++k)
        lane[k] = lane_of(packed, k);
}

void gather_piece_facts(int combo, const PhaseValues& v) {
    const PieceCounts c = piece_counts(combo);
    const int wN = c.wN, bN = c.bN, wB = c.wB(), bB = c.bB(), wBl = c.wBl, bBl = c.bBl;
    const int wR = c.wR, bR = c.bR, wQ = c.wQ, bQ = c.bQ;
    const int minor_majority = (wN + wB > bN + bB) - (wN + wB < bN + bB);

    for (int k = 0; k < 4; ++k) {
        const int piece_lane =
            (wN - bN) * v.knight[k] + (wB - bB) * v.bishop[k] +
            (wB / 2 - bB / 2) * v.bishop_pair[k] + (wR - bR) * v.rook[k] +
            (wQ - bQ) * v.queen[k] + ((bR == 2) - (wR == 2)) * ROOK_PAIR[k] +
            ((bR + bQ > 1) - (wR + wQ > 1)) * HEAVY_PAIR[k] + minor_majority * MINOR_MAJORITY[k] +
            5 * (wR - bR) * ROOK_PER_PAWN[k] + 5 * (bN - wN) * KNIGHT_PER_PAWN[k];
        piece_facts.piece_lane[k][combo] = int16_t(piece_lane);
        piece_facts.per_white_pawn[k][combo] =
            int16_t(v.pawn[k] - wR * ROOK_PER_PAWN[k] + wN * KNIGHT_PER_PAWN[k]);
        piece_facts.per_black_pawn[k][combo] =
            int16_t(-v.pawn[k] + bR * ROOK_PER_PAWN[k] - bN * KNIGHT_PER_PAWN[k]);
    }

    const int phase = wN + bN + wB + bB + 3 * (wR + bR) + 6 * (wQ + bQ);
    piece_facts.blend_weight[0][combo] = int16_t(phase >= 25 ? 2 * (phase - 24) : 0);
    piece_facts.blend_weight[1][combo] =
        int16_t(phase >= 25 ? 2 * (32 - phase) : phase >= 9 ? phase - 8 : 0);
    piece_facts.blend_weight[2][combo] =
        int16_t(phase >= 25 ? 0 : phase >= 9 ? 24 - phase : 2 * phase);
    piece_facts.blend_weight[3][combo] = int16_t(phase >= 9 ? 0 : 2 * (8 - phase));

    // Black as the strong side comes from the colour-exchanged combination afterwards.
    for (int strong_pawns = 0; strong_pawns <= 1; ++strong_pawns)
        for (int weak_pawns = 0; weak_pawns <= 1; ++weak_pawns)
            piece_facts.class_white_strong[strong_pawns][weak_pawns][combo] = uint8_t(scale_class(
                strong_pawns, wN, wB, wBl, wR, wQ, weak_pawns, bN, bB, bBl, bR, bQ));
    piece_facts.tens[combo] = 10;

    const int no_pawns = draw_scale(0, wN, wB, wBl, wR, wQ, 0, bN, bB, bBl, bR, bQ);
    const int one_pawn = draw_scale(1, wN, wB, wBl, wR, wQ, 0, bN, bB, bBl, bR, bQ);
    piece_facts.scale_base[combo] = uint8_t(no_pawns);
    piece_facts.scale_per_pawn[combo] = int8_t(one_pawn - no_pawns);

    if (wN + wB + wR + wQ <= 1 || bN + bB + bR + bQ <= 1) {
        FewPieces& few = piece_facts.few_pieces[piece_facts.few_pieces_count++];
        few.combo = uint16_t(combo);
        for (int white_class = 0; white_class < PAWN_CLASSES; ++white_class)
            for (int black_class = 0; black_class < PAWN_CLASSES; ++black_class) {
                MaterialEntry entry;
                flags_and_slot(&entry, PAWN_CLASS_COUNT[white_class], wN, wB, wBl, wR, wQ,
                               PAWN_CLASS_COUNT[black_class], bN, bB, bBl, bR, bQ);
                few.flags[white_class][black_class] = entry.flags;
                few.scorer[white_class][black_class] = entry.scorer;
            }
    }
}

// One row of entries in the making, field by field.
struct RowFields {
    int16_t score[PIECE_COMBINATIONS];
    uint8_t scale[PIECE_COMBINATIONS];
};

// Score before the scale class, and scale, of every entry of the row of pawn counts wP, bP.
// The lanes and their products with the pawn counts fit 16 bits; only the weighted sum needs
// 32.
void blend_row(RowFields& out, int wP, int bP) {
    const PieceFacts& f = piece_facts;
    const int16_t white_pawns = int16_t(wP), black_pawns = int16_t(bP);
    const int8_t most_pawns = int8_t(wP > bP ? wP : bP);
    for (int combo = 0; combo < PIECE_COMBINATIONS; ++combo) {
        int16_t t[4];
        for (int k = 0; k < 4; ++k)
            t[k] = int16_t(f.piece_lane[k][combo] + white_pawns * f.per_white_pawn[k][combo] +
                           black_pawns * f.per_black_pawn[k][combo]);
        const int16_t lane2 = int16_t(t[2] - ((t[1] == 0) & (t[0] < 0)));
        const int16_t lane3 = int16_t(t[3] - ((t[2] == 0) & (t[1] < 0)));
        const int n = f.blend_weight[0][combo] * t[0] + f.blend_weight[1][combo] * t[1] +
                      f.blend_weight[2][combo] * lane2 + f.blend_weight[3][combo] * lane3;
        out.score[combo] = int16_t(n / 16);
        out.scale[combo] = uint8_t(f.scale_base[combo] + f.scale_per_pawn[combo] * most_pawns);
    }
}

// Stores a blended row with its scale classes applied; flags and slot as for combinations
// with at least two pieces on each side (fill_few_piece_flags sets the others). When both
// sides have two pawns or more (ALL_TENS), whichever side is strong keeps ten tenths and the
// score is the blend itself.
template <bool ALL_TENS>
void store_row(MaterialEntry* row, const RowFields& fields, int wP, int bP) {
    // The classes with White (b >= 1) and with Black as the strong side.
    const uint8_t* const strong_class[2] = {
        wP >= 2 ? piece_facts.tens : piece_facts.class_white_strong[wP][bP > 0],
        bP >= 2 ? piece_facts.tens : piece_facts.class_black_strong[bP][wP > 0]};
    for (int combo = 0; combo < PIECE_COMBINATIONS; ++combo) {
        const int b = fields.score[combo];
        MaterialEntry& entry = row[combo];
        if (ALL_TENS) {
            entry.score = int16_t(b);
        } else {
            const int tenths = strong_class[b < 1][combo];
            entry.score = int16_t(b * tenths / 10);
        }
        entry.scale = fields.scale[combo];
        entry.flags = MAT_WHITE_MAY_NULL | MAT_BLACK_MAY_NULL;
        entry.scorer = SLOT_NONE;
    }
}

// Flags and slots of one row, for the combinations where a side has at most one piece.
void fill_few_piece_flags(MaterialEntry* row, int wP, int bP) {
    const int white_class = pawn_class(wP), black_class = pawn_class(bP);
    for (int i = 0; i < piece_facts.few_pieces_count; ++i) {
        const FewPieces& few = piece_facts.few_pieces[i];
        row[few.combo].flags = few.flags[white_class][black_class];
        row[few.combo].scorer = few.scorer[white_class][black_class];
    }
}

} // namespace

uint64_t pack_phase_values(int v32, int v24, int v8, int v0, int num, int den) {
    const int value[4] = {v32, v24, v8, v0};
    uint64_t packed = 0;
    for (int k = 0; k < 4; ++k)
        packed |= uint64_t(uint16_t(value[k] * 2 * num / den)) << (16 * k);
    return packed;
}

int material_scale_class(int sP, int sN, int sB, int sBl, int /*sBd*/, int sR, int sQ,
                         int wP, int wN, int wB, int wBl, int /*wBd*/, int wR, int wQ) {
    return scale_class(sP, sN, sB, sBl, sR, sQ, wP, wN, wB, wBl, wR, wQ);
}

int material_draw_scale(int wP, int wN, int wB, int wBl, int /*wBd*/, int wR, int wQ,
                        int bP, int bN, int bB, int bBl, int /*bBd*/, int bR, int bQ) {
    return draw_scale(wP, wN, wB, wBl, wR, wQ, bP, bN, bB, bBl, bR, bQ);
}

void material_entry_info(MaterialEntry* entry,
                         int wP, int wN, int wB, int wBl, int /*wBd*/, int wR, int wQ,
                         int bP, int bN, int bB, int bBl, int /*bBd*/, int bR, int bQ) {
    entry->scale = uint8_t(draw_scale(wP, wN, wB, wBl, wR, wQ, bP, bN, bB, bBl, bR, bQ));
    flags_and_slot(entry, wP, wN, wB, wBl, wR, wQ, bP, bN, bB, bBl, bR, bQ);
}

void init_material_table() {
    PhaseValues v;
    unpack(pack_phase_values(80, 90, 110, 125, 93, 100), v.pawn);
    unpack(pack_phase_values(265, 280, 320, 355, 313, 325), v.knight);
    unpack(pack_phase_values(280, 295, 325, 360, 321, 325), v.bishop);
    unpack(pack_phase_values(35, 40, 50, 55, 42, 50), v.bishop_pair);
    unpack(pack_phase_values(405, 450, 550, 610, 491, 500), v.rook);
    unpack(pack_phase_values(800, 875, 1025, 1150, 995, 975), v.queen);

    piece_facts.few_pieces_count = 0;
    for (int combo = 0; combo < PIECE_COMBINATIONS; ++combo)
        gather_piece_facts(combo, v);
    for (int combo = 0; combo < PIECE_COMBINATIONS; ++combo) {
        const int exchanged = colours_exchanged(combo);
        for (int strong_pawns = 0; strong_pawns <= 1; ++strong_pawns)
            for (int weak_pawns = 0; weak_pawns <= 1; ++weak_pawns)
                piece_facts.class_black_strong[strong_pawns][weak_pawns][combo] =
                    piece_facts.class_white_strong[strong_pawns][weak_pawns][exchanged];
    }

    // Index order: one row per pair of pawn counts, Black's pawns the most significant digit.
    static RowFields fields;
    MaterialEntry* row = material_table;
    for (int bP = 0; bP <= 8; ++bP)
        for (int wP = 0; wP <= 8; ++wP, row += PIECE_COMBINATIONS) {
            blend_row(fields, wP, bP);
            if (wP >= 2 && bP >= 2)
                store_row<true>(row, fields, wP, bP);
            else
                store_row<false>(row, fields, wP, bP);
            fill_few_piece_flags(row, wP, bP);
        }
}

int material_balance() {
    const int wP = popcount(bitboards[WHITE_PAWN]), bP = popcount(bitboards[BLACK_PAWN]);
    const int wN = popcount(bitboards[WHITE_KNIGHT]), bN = popcount(bitboards[BLACK_KNIGHT]);
    const int wB = popcount(bitboards[WHITE_BISHOP]), bB = popcount(bitboards[BLACK_BISHOP]);
    const int wR = popcount(bitboards[WHITE_ROOK]), bR = popcount(bitboards[BLACK_ROOK]);
    const int wQ = popcount(bitboards[WHITE_QUEEN]), bQ = popcount(bitboards[BLACK_QUEEN]);
    int balance = 200 * (wP - bP) + 600 * (wN - bN) + 620 * (wB - bB) + 1000 * (wR - bR) +
                  1900 * (wQ - bQ);
    const Bitboard white_bishops = bitboards[WHITE_BISHOP], black_bishops = bitboards[BLACK_BISHOP];
    if ((white_bishops & DARK_SQUARES) && (white_bishops & ~DARK_SQUARES))
        balance += 90;
    if ((black_bishops & DARK_SQUARES) && (black_bishops & ~DARK_SQUARES))
        balance -= 90;
    return balance;
}
