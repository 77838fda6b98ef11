// The material table: built once at start-up, read by the evaluation with one indexed load.
#include "evaluation/material_table.h"

#include "evaluation/packed_score.h"
#include "position/bit_helpers.h"
#include "position/position.h"
#include "position/tables.h"

MaterialEntry material_table[MATERIAL_TABLE_SIZE];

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

// A phase value whose lanes are small and non-negative, packed without scaling.
constexpr uint64_t lanes(uint64_t l0, uint64_t l1, uint64_t l2, uint64_t l3) {
    return l0 | l1 << 16 | l2 << 32 | l3 << 48;
}

// count times a packed phase value, modulo 2^64: a negative lane borrows from the lane above.
inline uint64_t times(int count, uint64_t packed) { return uint64_t(int64_t(count)) * packed; }

// Reads a lane sum back. Each lane takes back the borrow of the lane below by looking at that
// lane's decoded sign only, so a borrow that a negative lane passed on through a zero lane is
// never returned (lanes -6, 0, 68 read as -6, 0, 67): the table's values are defined by this
// reading.
inline void read_lanes(uint64_t sum, int lane[4]) {
    lane[0] = int16_t(uint16_t(sum));
    lane[1] = int16_t(uint16_t((sum >> 16) + ((sum >> 15) & 1)));
    lane[2] = int16_t(uint16_t((sum >> 32) + (lane[1] < 0 ? 1 : 0)));
    lane[3] = int16_t(uint16_t((sum >> 48) + (lane[2] < 0 ? 1 : 0)));
}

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
// every step of the builder's walk. Pawn counts matter here only by pawn_class.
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

// The pawn counts that flags and slots tell apart: 0, 1, 2, 3 to 4, and 5 or more. Each class
// is named by its smallest count.
constexpr int pawn_class(int pawns) { return pawns <= 3 ? pawns : pawns <= 4 ? 3 : 5; }

// Combinations of the piece digits alone (knights to queens): the pawn digits count whole
// rows of this many entries, one row per pair of pawn counts.
constexpr int PIECE_COMBINATIONS = MATERIAL_WEIGHT_WHITE_PAWN;

// The pawn-free terms of the lane sum and the pawn-free rules of an entry, gathered once per
// piece combination so that the walk over the 81 rows only looks them up:
// - lane sum: every term is linear in the pawn counts, modulo 2^64 like the sum itself, so a
//   sum splits exactly into a part of the pieces alone (piece_sum, which takes the -5 of the
//   rook-pawn and knight-pawn terms) and a part per pawn whose factors depend only on the
//   counts of knights and rooks (pawn_group, one of 81);
// - interpolation: blend_phase4's three ranges as one weighted sum of the four lanes over 16,
//   the weights of the ranges that divide by 8 doubled (truncating 2n/16 is truncating n/8);
// - scale class: it looks at the strong side's pawns only as 0, 1 or more (more always gives
//   10) and at the weak side's only as none or some, so two times two classes per side cover
//   every row;
// - draw scale: its rule is chosen by the pieces alone and every rule is linear in the larger
//   pawn count m, so its value at m = 0 and its step per pawn give it for every m;
// - flags and slot: only a combination where a side has at most one piece has flags other
//   than both may-null bits or a slot (few_pieces lists them).
struct PieceFacts {
    uint64_t piece_sum[PIECE_COMBINATIONS];
    uint8_t pawn_group[PIECE_COMBINATIONS]; // wN + 3 wR + 9 bN + 27 bR
    int8_t blend_weight[PIECE_COMBINATIONS][4];
    uint8_t class_white_strong[2][2][PIECE_COMBINATIONS]; // [White's pawns][Black has pawns]
    uint8_t class_black_strong[2][2][PIECE_COMBINATIONS]; // [Black's pawns][White has pawns]
    uint8_t tens[PIECE_COMBINATIONS];                     // the class of two or more strong pawns
    uint8_t scale_base[PIECE_COMBINATIONS];
    int8_t scale_per_pawn[PIECE_COMBINATIONS];
    uint16_t few_pieces[PIECE_COMBINATIONS];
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

struct PhaseValues {
    uint64_t pawn, knight, bishop, bishop_pair, rook, queen;
};

constexpr uint64_t ROOK_PAIR = lanes(32, 40, 56, 64);
constexpr uint64_t HEAVY_PAIR = lanes(16, 20, 28, 32);
constexpr uint64_t MINOR_MAJORITY = lanes(40, 30, 20, 10);
// Rooks gain and knights lose as pawns leave the board.
constexpr uint64_t ROOK_PER_PAWN = lanes(10, 8, 4, 0);
constexpr uint64_t KNIGHT_PER_PAWN = lanes(0, 4, 8, 10);

void gather_piece_facts(int combo, const PhaseValues& v) {
    const PieceCounts c = piece_counts(combo);
    const int wN = c.wN, bN = c.bN, wB = c.wB(), bB = c.bB(), wBl = c.wBl, bBl = c.bBl;
    const int wR = c.wR, bR = c.bR, wQ = c.wQ, bQ = c.bQ;

    uint64_t sum = times(wN - bN, v.knight) + times(wB - bB, v.bishop) +
                   times(wB / 2 - bB / 2, v.bishop_pair) + times(wR - bR, v.rook) +
                   times(wQ - bQ, v.queen);
    if (wR == 2)
        sum -= ROOK_PAIR;
    if (bR == 2)
        sum += ROOK_PAIR;
    if (wR + wQ > 1)
        sum -= HEAVY_PAIR;
    if (bR + bQ > 1)
        sum += HEAVY_PAIR;
    if (wN + wB > bN + bB)
        sum += MINOR_MAJORITY;
    else if (wN + wB < bN + bB)
        sum -= MINOR_MAJORITY;
    sum += times(5 * wR - 5 * bR, ROOK_PER_PAWN) + times(5 * bN - 5 * wN, KNIGHT_PER_PAWN);
    piece_facts.piece_sum[combo] = sum;
    piece_facts.pawn_group[combo] = uint8_t(wN + 3 * wR + 9 * bN + 27 * bR);

    const int phase = wN + bN + wB + bB + 3 * (wR + bR) + 6 * (wQ + bQ);
    int8_t* weight = piece_facts.blend_weight[combo];
    weight[0] = int8_t(phase >= 25 ? 2 * (phase - 24) : 0);
    weight[1] = int8_t(phase >= 25 ? 2 * (32 - phase) : phase >= 9 ? phase - 8 : 0);
    weight[2] = int8_t(phase >= 25 ? 0 : phase >= 9 ? 24 - phase : 2 * phase);
    weight[3] = int8_t(phase >= 9 ? 0 : 2 * (8 - phase));

    for (int strong_pawns = 0; strong_pawns <= 1; ++strong_pawns)
        for (int weak_pawns = 0; weak_pawns <= 1; ++weak_pawns) {
            piece_facts.class_white_strong[strong_pawns][weak_pawns][combo] = uint8_t(scale_class(
                strong_pawns, wN, wB, wBl, wR, wQ, weak_pawns, bN, bB, bBl, bR, bQ));
            piece_facts.class_black_strong[strong_pawns][weak_pawns][combo] = uint8_t(scale_class(
                strong_pawns, bN, bB, bBl, bR, bQ, weak_pawns, wN, wB, wBl, wR, wQ));
        }
    piece_facts.tens[combo] = 10;

    const int no_pawns = draw_scale(0, wN, wB, wBl, wR, wQ, 0, bN, bB, bBl, bR, bQ);
    const int one_pawn = draw_scale(1, wN, wB, wBl, wR, wQ, 0, bN, bB, bBl, bR, bQ);
    piece_facts.scale_base[combo] = uint8_t(no_pawns);
    piece_facts.scale_per_pawn[combo] = int8_t(one_pawn - no_pawns);

    if (wN + wB + wR + wQ <= 1 || bN + bB + bR + bQ <= 1)
        piece_facts.few_pieces[piece_facts.few_pieces_count++] = uint16_t(combo);
}

// Flags and slots of one row, for the combinations where a side has at most one piece. They
// tell pawn counts apart only by pawn_class: a row of other counts copies them from the row of
// its classes' own counts, which lies earlier in the walk.
void fill_few_piece_flags(MaterialEntry* row, int wP, int bP) {
    const int same_row_back = MATERIAL_WEIGHT_WHITE_PAWN * (wP - pawn_class(wP)) +
                              MATERIAL_WEIGHT_BLACK_PAWN * (bP - pawn_class(bP));
    for (int i = 0; i < piece_facts.few_pieces_count; ++i) {
        MaterialEntry* entry = row + piece_facts.few_pieces[i];
        if (same_row_back == 0) {
            const PieceCounts c = piece_counts(piece_facts.few_pieces[i]);
            flags_and_slot(entry, wP, c.wN, c.wB(), c.wBl, c.wR, c.wQ, bP, c.bN, c.bB(), c.bBl,
                           c.bR, c.bQ);
        } else {
            entry->flags = entry[-same_row_back].flags;
            entry->scorer = entry[-same_row_back].scorer;
        }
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
    v.pawn = pack_phase_values(80, 90, 110, 125, 93, 100);
    v.knight = pack_phase_values(265, 280, 320, 355, 313, 325);
    v.bishop = pack_phase_values(280, 295, 325, 360, 321, 325);
    v.bishop_pair = pack_phase_values(35, 40, 50, 55, 42, 50);
    v.rook = pack_phase_values(405, 450, 550, 610, 491, 500);
    v.queen = pack_phase_values(800, 875, 1025, 1150, 995, 975);

    piece_facts.few_pieces_count = 0;
    for (int combo = 0; combo < PIECE_COMBINATIONS; ++combo)
        gather_piece_facts(combo, v);

    // Index order: one row per pair of pawn counts, Black's pawns the most significant digit.
    MaterialEntry* row = material_table;
    for (int bP = 0; bP <= 8; ++bP)
        for (int wP = 0; wP <= 8; ++wP, row += PIECE_COMBINATIONS) {
            // The pawn part of the lane sum for each count of knights and rooks.
            uint64_t pawn_sum[81];
            for (int bR = 0; bR <= 2; ++bR)
                for (int bN = 0; bN <= 2; ++bN)
                    for (int wR = 0; wR <= 2; ++wR)
                        for (int wN = 0; wN <= 2; ++wN)
                            pawn_sum[wN + 3 * wR + 9 * bN + 27 * bR] =
                                times(wP - bP, v.pawn) + times(bP * bR - wP * wR, ROOK_PER_PAWN) +
                                times(wP * wN - bP * bN, KNIGHT_PER_PAWN);
            // The scale class with either side as the strong one.
            const uint8_t* strong_class[2] = {
                wP >= 2 ? piece_facts.tens : piece_facts.class_white_strong[wP][bP > 0],
                bP >= 2 ? piece_facts.tens : piece_facts.class_black_strong[bP][wP > 0]};
            const int most_pawns = wP > bP ? wP : bP;

            for (int combo = 0; combo < PIECE_COMBINATIONS; ++combo) {
                int lane[4];
                read_lanes(piece_facts.piece_sum[combo] + pawn_sum[piece_facts.pawn_group[combo]],
                           lane);
                const int8_t* weight = piece_facts.blend_weight[combo];
                const int b = (weight[0] * lane[0] + weight[1] * lane[1] + weight[2] * lane[2] +
                               weight[3] * lane[3]) / 16;
                const int tenths = strong_class[b < 1][combo];
                MaterialEntry* entry = row + combo;
                entry->score = int16_t(b * tenths / 10);
                entry->scale = uint8_t(piece_facts.scale_base[combo] +
                                       piece_facts.scale_per_pawn[combo] * most_pawns);
                entry->flags = MAT_WHITE_MAY_NULL | MAT_BLACK_MAY_NULL;
                entry->scorer = SLOT_NONE;
            }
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
