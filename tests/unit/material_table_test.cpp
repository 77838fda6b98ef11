#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "evaluation/material_table.h"
#include "evaluation/packed_score.h"
#include "position/position.h"

namespace {

// Piece counts of one material index; bishops by square colour.
struct Counts {
    int wP, wN, wBl, wBd, wR, wQ;
    int bP, bN, bBl, bBd, bR, bQ;
};

int index_of(const Counts& c) {
    return c.wN * MATERIAL_WEIGHT_WHITE_KNIGHT + c.bN * MATERIAL_WEIGHT_BLACK_KNIGHT +
           c.wBl * MATERIAL_WEIGHT_WHITE_LIGHT_BISHOP + c.bBl * MATERIAL_WEIGHT_BLACK_LIGHT_BISHOP +
           c.wBd * MATERIAL_WEIGHT_WHITE_DARK_BISHOP + c.bBd * MATERIAL_WEIGHT_BLACK_DARK_BISHOP +
           c.wR * MATERIAL_WEIGHT_WHITE_ROOK + c.bR * MATERIAL_WEIGHT_BLACK_ROOK +
           c.wQ * MATERIAL_WEIGHT_WHITE_QUEEN + c.bQ * MATERIAL_WEIGHT_BLACK_QUEEN +
           c.wP * MATERIAL_WEIGHT_WHITE_PAWN + c.bP * MATERIAL_WEIGHT_BLACK_PAWN;
}

Counts counts_of(int k) {
    Counts c;
    c.wN = k % 3, k /= 3;
    c.bN = k % 3, k /= 3;
    c.wBl = k % 2, k /= 2;
    c.bBl = k % 2, k /= 2;
    c.wBd = k % 2, k /= 2;
    c.bBd = k % 2, k /= 2;
    c.wR = k % 3, k /= 3;
    c.bR = k % 3, k /= 3;
    c.wQ = k % 2, k /= 2;
    c.bQ = k % 2, k /= 2;
    c.wP = k % 9, k /= 9;
    c.bP = k;
    return c;
}

// The same material with the colours exchanged. The board turns over with them, so a White
// bishop on light squares becomes a Black bishop on dark squares.
Counts colour_mirror(const Counts& c) {
    return {c.bP, c.bN, c.bBd, c.bBl, c.bR, c.bQ, c.wP, c.wN, c.wBd, c.wBl, c.wR, c.wQ};
}

uint8_t mirror_flags(uint8_t f) {
    uint8_t r = f & (MAT_QUEENS_ONLY | MAT_ROOKS_ONLY);
    if (f & MAT_WHITE_MAY_NULL) r |= MAT_BLACK_MAY_NULL;
    if (f & MAT_BLACK_MAY_NULL) r |= MAT_WHITE_MAY_NULL;
    if (f & MAT_WHITE_BARE) r |= MAT_BLACK_BARE;
    if (f & MAT_BLACK_BARE) r |= MAT_WHITE_BARE;
    if (f & MAT_WHITE_LONE_MINOR) r |= MAT_BLACK_LONE_MINOR;
    if (f & MAT_BLACK_LONE_MINOR) r |= MAT_WHITE_LONE_MINOR;
    return r;
}

// Scorer slots that name the side they are for: 9/10 (rook against pawn), 11/12 (queen
// against rook). The others serve either side.
int mirror_slot(int s) {
    switch (s) {
    case 9: return 10;
    case 10: return 9;
    case 11: return 12;
    case 12: return 11;
    default: return s;
    }
}

// The entries whose score the lane read-back lowers by one: lane 1 sums to 0 over a negative
// lane 0, so lane 2 does not take back the borrow it lent. Their colour mirrors, whose lanes
// carry no such borrow, keep the plain value.
constexpr int READ_BACK_ENTRIES[] = {
    140354, 149187, 149214, 149241, 149268, 149295, 149322,
    185496, 185550, 197170, 197197, 197224, 197251, 197278,
};

bool is_read_back_entry(int k) {
    return std::find(std::begin(READ_BACK_ENTRIES), std::end(READ_BACK_ENTRIES), k) !=
           std::end(READ_BACK_ENTRIES);
}

class MaterialTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_material_table(); }
};

constexpr int ANY = -1; // value not checked

struct Case {
    const char* name;
    Counts counts;
    int index; // ANY: not checked
    int score, scale, flags, scorer;
};

// clang-format off
const Case CASES[] = {
    // name                          wP wN wBl wBd wR wQ  bP bN bBl bBd bR bQ
    {"start position",             { 8, 2, 1, 1, 2, 1,   8, 2, 1, 1, 2, 1}, 419903,    0, 128, 0x03,  0},
    {"bare kings",                 { 0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0},      0,    0, 192, 0x90,  8},
    {"KPK",                        { 1, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0},   5184,  232, 184, 0x90,  7},
    {"KKP",                        { 0, 0, 0, 0, 0, 0,   1, 0, 0, 0, 0, 0},    ANY, -232, 184, 0x90,  7},
    {"KRPKR",                      { 1, 0, 0, 0, 1, 0,   0, 0, 0, 0, 1, 0},   5760,  166,  98, 0x0b,  0},
    {"KQKR",                       { 0, 0, 0, 0, 0, 1,   0, 0, 0, 0, 1, 0},   1728,  688, 128, 0x02, 11},
    {"KRKQ",                       { 0, 0, 0, 0, 1, 0,   0, 0, 0, 0, 0, 1},    ANY, -688, 128, 0x01, 12},
    {"KQKRPP keeps the fortress",  { 0, 0, 0, 0, 0, 1,   2, 0, 0, 0, 1, 0},    ANY,  ANY, ANY, 0x02, 11},
    {"KQKRPPP is no fortress",     { 0, 0, 0, 0, 0, 1,   3, 0, 0, 0, 1, 0},    ANY,  ANY, ANY, 0x03,  0},
    {"KNK",                        { 0, 1, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0},      1,    0, 128, 0x30,  5},
    {"KNNK",                       { 0, 2, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0},      2,    0, 128, 0x12,  0},
    {"KBNK, dark bishop",          { 0, 1, 0, 1, 0, 0,   0, 0, 0, 0, 0, 0},     37, 1325, 128, 0x12,  6},
    {"KKBN, light bishop",         { 0, 0, 0, 0, 0, 0,   0, 1, 1, 0, 0, 0},    ANY,-1325, 128, 0x81,  6},
    {"KNKB",                       { 0, 1, 0, 0, 0, 0,   0, 0, 1, 0, 0, 0},    ANY,  ANY, 128, 0x60,  5},
    {"three pawns against a bishop",{3, 0, 0, 0, 0, 0,   0, 0, 1, 0, 0, 0},  15570,    0, 128, 0xc0,  0},
    {"KBKP",                       { 0, 0, 1, 0, 0, 0,   1, 0, 0, 0, 0, 0},    ANY,  ANY, ANY, 0x30, 14},
    {"KPKB",                       { 1, 0, 0, 0, 0, 0,   0, 0, 0, 1, 0, 0},    ANY,  ANY, ANY, 0xc0, 14},
    {"KPPKB",                      { 2, 0, 0, 0, 0, 0,   0, 0, 0, 1, 0, 0},    ANY,  ANY, ANY, 0xc0, 17},
    {"KBKPP",                      { 0, 0, 0, 1, 0, 0,   2, 0, 0, 0, 0, 0},    ANY,  ANY, ANY, 0x30, 17},
    {"KBPKB, same colour",         { 1, 0, 1, 0, 0, 0,   0, 0, 1, 0, 0, 0},    ANY,  ANY, 122, 0x60, 15},
    {"KBKBP, same colour",         { 0, 0, 0, 1, 0, 0,   1, 0, 0, 1, 0, 0},    ANY,  ANY, 122, 0x60, 15},
    {"KBPKB, other colour",        { 1, 0, 1, 0, 0, 0,   0, 0, 0, 1, 0, 0},    ANY,  ANY,  52, 0x60, 16},
    {"KBPKBP, other colour",       { 1, 0, 1, 0, 0, 0,   1, 0, 0, 1, 0, 0},    ANY,  ANY,  52, 0x60, 16},
    {"KBPPKBP, other colour",      { 2, 0, 1, 0, 0, 0,   1, 0, 0, 1, 0, 0},    ANY,  ANY,  56, 0x60, 18},
    {"KBPPKBPPP, other colour",    { 2, 0, 1, 0, 0, 0,   3, 0, 0, 1, 0, 0},    ANY,  ANY,  60, 0x60,  0},
    {"KBKB",                       { 0, 0, 1, 0, 0, 0,   0, 0, 0, 1, 0, 0},    ANY,    0,  48, 0x60,  5},
    {"KRPKB",                      { 1, 0, 0, 0, 1, 0,   0, 0, 1, 0, 0, 0},    ANY,  ANY, ANY, 0x42, 19},
    {"KBKRP",                      { 0, 0, 0, 1, 0, 0,   1, 0, 0, 0, 1, 0},    ANY,  ANY, ANY, 0x21, 19},
    {"KQKP",                       { 0, 0, 0, 0, 0, 1,   1, 0, 0, 0, 0, 0},    ANY,  ANY, ANY, 0x12, 13},
    {"KPKQ",                       { 1, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 1},    ANY,  ANY, ANY, 0x81, 13},
    {"KRKP",                       { 0, 0, 0, 0, 1, 0,   1, 0, 0, 0, 0, 0},    ANY,  ANY, ANY, 0x12,  9},
    {"KPKR",                       { 1, 0, 0, 0, 0, 0,   0, 0, 0, 0, 1, 0},    ANY,  ANY, ANY, 0x81, 10},
    {"pawns only: race",           { 2, 0, 0, 0, 0, 0,   3, 0, 0, 0, 0, 0},    ANY,  ANY, 168, 0x90,  8},
    {"KQKQ",                       { 2, 0, 0, 0, 0, 1,   1, 0, 0, 0, 0, 1},    ANY,  ANY, 114, 0x07,  0},
    {"KNK with five pawns",        { 5, 1, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0},    ANY,  ANY, 128, 0x32,  0},
    {"KNK with four pawns",        { 4, 1, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0},    ANY,  ANY, 128, 0x30,  0},
    // Lane read-back: lanes (-6, 0, 68, 20) read as (-6, 0, 67, 20); phase 12 gives 50, not 51.
    {"read-back entry",            { 0, 2, 0, 0, 2, 0,   3, 2, 1, 1, 0, 0}, 140354,   50, 128, 0x03,  0},
};
// clang-format on

TEST_F(MaterialTable, ListedEntries) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const int k = index_of(c.counts);
        if (c.index != ANY) {
            EXPECT_EQ(k, c.index);
        }
        const MaterialEntry& e = material_table[k];
        if (c.score != ANY) {
            EXPECT_EQ(e.score, c.score);
        }
        if (c.scale != ANY) {
            EXPECT_EQ(e.scale, c.scale);
        }
        if (c.flags != ANY) {
            EXPECT_EQ(e.flags, c.flags);
        }
        if (c.scorer != ANY) {
            EXPECT_EQ(e.scorer, c.scorer);
        }
    }
}

TEST_F(MaterialTable, StepsOfListedEntries) {
    // King, rook and pawn against king and rook: phase 6, blend 208, class 8.
    EXPECT_EQ(blend_phase4(138, 159, 200, 232, 6), 208);
    EXPECT_EQ(material_scale_class(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0), 8);
    // Queen against rook: class 7. A lone strong minor without pawns: class 0.
    EXPECT_EQ(material_scale_class(0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0), 7);
    EXPECT_EQ(material_scale_class(0, 0, 1, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0), 0);
    // Three White pawns against a lone Black bishop: 3 x pawn - bishop - (40, 30, 20, 10) for
    // Black's extra minor gives lanes (-149, -111, -50, -25), which blend to -28 at phase 1.
    EXPECT_EQ(blend_phase4(-149, -111, -50, -25, 1), -28);
}

TEST_F(MaterialTable, PieceValueLanes) {
    struct Row {
        int v[4], num, den, lanes[4];
    };
    const Row rows[] = {
        {{80, 90, 110, 125}, 93, 100, {148, 167, 204, 232}},
        {{265, 280, 320, 355}, 313, 325, {510, 539, 616, 683}},
        {{280, 295, 325, 360}, 321, 325, {553, 582, 642, 711}},
        {{35, 40, 50, 55}, 42, 50, {58, 67, 84, 92}},
        {{405, 450, 550, 610}, 491, 500, {795, 883, 1080, 1198}},
        {{800, 875, 1025, 1150}, 995, 975, {1632, 1785, 2092, 2347}},
    };
    for (const Row& r : rows) {
        const uint64_t packed = pack_phase_values(r.v[0], r.v[1], r.v[2], r.v[3], r.num, r.den);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(int(uint16_t(packed >> (16 * k))), r.lanes[k]) << r.v[0] << " lane " << k;
    }
}

// Swapping the sides' material negates the score and swaps the side-specific flags and slots;
// the scale is the same. The only exceptions are the read-back entries, one below the plain
// value while their mirrors keep it.
TEST_F(MaterialTable, ColourMirror) {
    int mismatches = 0;
    for (int k = 0; k < MATERIAL_TABLE_SIZE; ++k) {
        const int m = index_of(colour_mirror(counts_of(k)));
        const MaterialEntry& a = material_table[k];
        const MaterialEntry& b = material_table[m];
        const int expected_sum = is_read_back_entry(k) || is_read_back_entry(m) ? -1 : 0;
        const bool ok = a.score + b.score == expected_sum && a.scale == b.scale &&
                        mirror_flags(a.flags) == b.flags && mirror_slot(a.scorer) == b.scorer;
        if (!ok && ++mismatches <= 10)
            ADD_FAILURE() << "entry " << k << " against " << m << ": score " << a.score << "/"
                          << b.score << " scale " << int(a.scale) << "/" << int(b.scale)
                          << " flags " << int(a.flags) << "/" << int(b.flags) << " scorer "
                          << int(a.scorer) << "/" << int(b.scorer);
    }
    EXPECT_EQ(mismatches, 0);
}

// Every entry against a plain recomputation: the lanes summed as four separate integers, the
// class and the score, and the scale, flags and slot straight from material_entry_info.
// Exactly the read-back entries differ, each by one.
TEST_F(MaterialTable, EveryEntryAgainstPlainLaneSums) {
    const int PAWN[4] = {148, 167, 204, 232}, KNIGHT[4] = {510, 539, 616, 683};
    const int BISHOP[4] = {553, 582, 642, 711}, PAIR[4] = {58, 67, 84, 92};
    const int ROOK[4] = {795, 883, 1080, 1198}, QUEEN[4] = {1632, 1785, 2092, 2347};
    const int ROOK_PAIR[4] = {32, 40, 56, 64}, HEAVY[4] = {16, 20, 28, 32};
    const int MINORS[4] = {40, 30, 20, 10}, ROOK_PAWN[4] = {10, 8, 4, 0};
    const int KNIGHT_PAWN[4] = {0, 4, 8, 10};
    int score_differs = 0, other_differs = 0;
    for (int k = 0; k < MATERIAL_TABLE_SIZE; ++k) {
        const Counts c = counts_of(k);
        const int wB = c.wBl + c.wBd, bB = c.bBl + c.bBd;
        const int minor_sign = (c.wN + wB > c.bN + bB) - (c.wN + wB < c.bN + bB);
        int l[4];
        for (int i = 0; i < 4; ++i)
            l[i] = (c.wP - c.bP) * PAWN[i] + (c.wN - c.bN) * KNIGHT[i] + (wB - bB) * BISHOP[i] +
                   (wB / 2 - bB / 2) * PAIR[i] + (c.wR - c.bR) * ROOK[i] + (c.wQ - c.bQ) * QUEEN[i] +
                   ((c.bR == 2) - (c.wR == 2)) * ROOK_PAIR[i] +
                   ((c.bR + c.bQ > 1) - (c.wR + c.wQ > 1)) * HEAVY[i] + minor_sign * MINORS[i] -
                   (c.wP - 5) * c.wR * ROOK_PAWN[i] + (c.bP - 5) * c.bR * ROOK_PAWN[i] +
                   (c.wP - 5) * c.wN * KNIGHT_PAWN[i] - (c.bP - 5) * c.bN * KNIGHT_PAWN[i];
        const int phase = c.wN + c.bN + wB + bB + 3 * (c.wR + c.bR) + 6 * (c.wQ + c.bQ);
        const int b = blend_phase4(l[0], l[1], l[2], l[3], phase);
        const int tenths =
            b >= 1 ? material_scale_class(c.wP, c.wN, wB, c.wBl, c.wBd, c.wR, c.wQ,
                                          c.bP, c.bN, bB, c.bBl, c.bBd, c.bR, c.bQ)
                   : material_scale_class(c.bP, c.bN, bB, c.bBl, c.bBd, c.bR, c.bQ,
                                          c.wP, c.wN, wB, c.wBl, c.wBd, c.wR, c.wQ);
        const int plain = b * tenths / 10;
        const MaterialEntry& e = material_table[k];
        if (is_read_back_entry(k)) {
            EXPECT_EQ(e.score, plain - 1) << "entry " << k;
            ++score_differs;
        } else if (e.score != plain && ++score_differs <= 10) {
            ADD_FAILURE() << "entry " << k << ": score " << e.score << ", plain sums " << plain;
        }
        MaterialEntry info{};
        material_entry_info(&info, c.wP, c.wN, wB, c.wBl, c.wBd, c.wR, c.wQ,
                            c.bP, c.bN, bB, c.bBl, c.bBd, c.bR, c.bQ);
        if ((info.scale != e.scale || info.flags != e.flags || info.scorer != e.scorer) &&
            ++other_differs <= 10)
            ADD_FAILURE() << "entry " << k << ": scale/flags/scorer " << int(e.scale) << "/"
                          << int(e.flags) << "/" << int(e.scorer) << ", entry info "
                          << int(info.scale) << "/" << int(info.flags) << "/" << int(info.scorer);
    }
    EXPECT_EQ(score_differs, 14);
    EXPECT_EQ(other_differs, 0);
}

// The substitute material for signatures that overflow the index.
TEST(MaterialBalance, FromPieceBitboards) {
    auto bit = [](int sq) { return Bitboard(1) << sq; };
    struct Case {
        const char* name;
        Bitboard pieces[14];
        int expected;
    };
    Case cases[] = {
        // Two White queens and a bishop pair against a rook and two pawns.
        {"queens and pair", {}, 200 * -2 + 620 * 2 + 1000 * -1 + 1900 * 2 + 90},
        // Three White knights against Black's bishop pair.
        {"knights against pair", {}, 600 * 3 - 620 * 2 - 90},
        // Two White bishops on dark squares are no pair.
        {"two dark bishops", {}, 620 * 2},
        {"empty", {}, 0},
    };
    cases[0].pieces[WHITE_QUEEN] = bit(SQ_D1) | bit(SQ_E1);
    cases[0].pieces[WHITE_BISHOP] = bit(SQ_C1) | bit(SQ_F1);
    cases[0].pieces[BLACK_ROOK] = bit(SQ_A8);
    cases[0].pieces[BLACK_PAWN] = bit(SQ_A7) | bit(SQ_B7);
    cases[1].pieces[WHITE_KNIGHT] = bit(SQ_B1) | bit(SQ_G1) | bit(SQ_C3);
    cases[1].pieces[BLACK_BISHOP] = bit(SQ_C8) | bit(SQ_F8);
    cases[2].pieces[WHITE_BISHOP] = bit(SQ_C1) | bit(SQ_E1);

    Bitboard saved[15];
    std::memcpy(saved, bitboards, sizeof saved);
    for (const Case& c : cases) {
        std::memset(bitboards, 0, sizeof bitboards);
        std::memcpy(bitboards, c.pieces, sizeof c.pieces);
        EXPECT_EQ(material_balance(), c.expected) << c.name;
    }
    std::memcpy(bitboards, saved, sizeof saved);
}

} // namespace
