// Start-up tables: every geometry table against an independent coordinate definition, the bit
// helpers, the Mersenne Twister stream behind the Zobrist keys, and the magic lookups against a
// ray walk for every occupancy of every mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "position/tables.h"

namespace {

// Tables are built on the first call and then shared by every later test in the process, so a test
// that writes to one of them would change what the following tests read.
void ensure_tables() {
    static bool built = false;
    if (!built) {
        init_bitboards();
        built = true;
    }
}

// Any test that reads a start-up table has to use this fixture. A plain TEST does not run SetUp
// and could meet tables that have not been filled yet.
class Tables : public ::testing::Test {
  protected:
    void SetUp() override { ensure_tables(); }
};

// Squares count along the ranks from a1, so 28 gives file 4 and rank 3, which is e4. Every
// expected value below is derived from these two coordinates rather than from shifts, so nothing
// can wrap around the board edge.
int fl(int s) { return s % 8; }
int rk(int s) { return s / 8; }
Bitboard bb(int s) { return Bitboard(1) << s; }
// The fold starts from an empty set, so a call without squares gives 0, and a repeated square
// counts once.
template <typename... Sq> Bitboard bbs(Sq... s) { return (Bitboard(0) | ... | bb(s)); }

// True for two different squares on one file, rank or diagonal. The inequality is needed because a
// square compared with itself has df and dr both 0 and would pass the other tests.
bool aligned(int a, int b) {
    int df = fl(b) - fl(a), dr = rk(b) - rk(a);
    return a != b && (df == 0 || dr == 0 || std::abs(df) == std::abs(dr));
}

// All squares t for which pred(df, dr) holds, with df, dr measured from s to t.
template <typename Pred> Bitboard where(int s, Pred pred) {
    // The loop also offers s itself, as df = 0 and dr = 0, so a predicate must rule that pair out
    // whenever the own square does not belong to the expected set.
    Bitboard b = 0;
    for (int t = 0; t < 64; t++)
        if (pred(fl(t) - fl(s), rk(t) - rk(s))) b |= bb(t);
    return b;
}

// Looks at all 64 positions one by one and shares no code with the functions under test, which is
// what makes it usable as the reference.
int naive_popcount(Bitboard b) {
    int n = 0;
    for (int i = 0; i < 64; i++) n += int((b >> i) & 1);
    return n;
}

// A small deterministic generator for test sets (xorshift64*).
struct TestRandom {
    // The state must not be zero, since the shifts and xors would then yield zero for ever. The
    // fixed seed gives every run the same sets, so a failing one can be reproduced.
    uint64_t x = 0x2545f4914f6cdd1dull;
    uint64_t next() {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return x * 0x2545f4914f6cdd1dull;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bit helpers

// The counts on either path: the processor's instruction (where it has one) and the portable
// computation.
class BitCountPaths : public ::testing::TestWithParam<int> {
protected:
    // The flag is saved before the possible skip because GoogleTest runs TearDown after a skipped
    // SetUp too. Saved later, it would be put back as 0 and switch the hardware path off for the
    // tests that follow.
    void SetUp() override {
        saved = use_hardware_popcount;
        if (GetParam() && !saved) GTEST_SKIP() << "the processor has no popcount instruction";
        use_hardware_popcount = uint8_t(GetParam());
    }
    void TearDown() override { use_hardware_popcount = saved; }
    uint8_t saved = 0;
};

// The two half-word constants check that each 32-bit half is counted on its own. Odd rounds
// intersect two random words, which brings the average from 32 bits down to 16.
TEST_P(BitCountPaths, PopcountExactOnEdgesAndRandomSets) {
    EXPECT_EQ(popcount(0), 0);
    EXPECT_EQ(popcount(~Bitboard(0)), 64);
    EXPECT_EQ(popcount(0xffffffffull), 32);
    EXPECT_EQ(popcount(0xffffffff00000000ull), 32);
    TestRandom rng;
    for (int i = 0; i < 20000; i++) {
        Bitboard b = rng.next();
        if (i & 1) b &= rng.next();  // sparser sets too
        ASSERT_EQ(popcount(b), naive_popcount(b)) << std::hex << b;
    }
}

// Above 15 bits popcount15 gives the value of its own computation: the nibble counts of both
// halves summed per nibble, folded by a 32-bit multiply whose carry out of bit 31 is lost.
TEST_P(BitCountPaths, Popcount15ExactUpTo15AndDefinedAbove) {
    TestRandom rng;
    for (int i = 0; i < 20000; i++) {
        Bitboard b = rng.next();
        // The reference fold: nibble j of the product is the running sum of nibbles 0..j.
        uint64_t folded = 0, running = 0;
        // A running sum can exceed 15 and then carries into the next nibble, just as the multiply
        // does. For 0xffff the sums are 4, 8, 12 and then 16 five times: the first 16 leaves 0 and
        // carries 1, each later one becomes 17, and the top nibble ends as 1.
        for (int j = 0; j < 8; j++) {
            running += uint64_t(naive_popcount((b >> (4 * j)) & 15) + naive_popcount((b >> (32 + 4 * j)) & 15));
            folded += running << (4 * j);
        }
        // The mask drops everything above bit 31 and the shift keeps nibble 7, the sum over all
        // eight nibbles. With at most 15 bits set no sum overflows its nibble, so this is the
        // plain count.
        ASSERT_EQ(popcount15(b), int((folded & 0xffffffffull) >> 28)) << std::hex << b;
        // Thin the set down to at most 15 bits: then the count is exact.
        while (naive_popcount(b) > 15) b &= b - 1;
        ASSERT_EQ(popcount15(b), naive_popcount(b)) << std::hex << b;
    }
    EXPECT_EQ(popcount15(0x7fff), 15);
    EXPECT_EQ(popcount15(0x7full | 0xffull << 32), 15);
    // Sixteen bits wrap to 0 or 1, depending on how they fall on the halves.
    EXPECT_EQ(popcount15(0xffff), 1);
    EXPECT_EQ(popcount15(0xffull | 0xffull << 32), 1);
    // The running sums here are 4, 8, 8, 8, 8, 8, 12, 16. Only the top nibble overflows and no
    // carry reaches it from below, so 16 wraps to 0 instead of 1.
    EXPECT_EQ(popcount15(0xffull << 24 | 0xffull << 32), 0);
}

// The parameter becomes the value of use_hardware_popcount, so each TEST_P above runs once per
// path, and the name generator makes a failure show which path it was.
INSTANTIATE_TEST_SUITE_P(BitHelpers, BitCountPaths, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param ? "Hardware" : "Portable");
                         });

// The two paths agree bit for bit, popcount15's wrap above 15 included: every set of up to 64
// bits built up one bit at a time in random orders, the edges and random sets of every density.
TEST(BitHelpers, HardwareAndPortableCountsAgreeOnEveryInput) {
    if (!use_hardware_popcount) GTEST_SKIP() << "the processor has no popcount instruction";
    // A failed ASSERT returns from the lambda only, so the loops below go on with the next set.
    // The second and third comparisons go through the dispatching functions, so the choice of path
    // is covered as well as the two computations.
    auto check = [](Bitboard b) {
        ASSERT_EQ(popcount_hardware(b), popcount_software(b)) << std::hex << b;
        ASSERT_EQ(popcount(b), popcount_software(b)) << std::hex << b;
        ASSERT_EQ(popcount15(b), popcount15_software(b)) << std::hex << b;
    };
    for (Bitboard b : {Bitboard(0), ~Bitboard(0), Bitboard(0xffffffff), ~Bitboard(0xffffffff),
                       Bitboard(0xffff), Bitboard(0xffff) << 24, Bitboard(0xff) | Bitboard(0xff) << 32,
                       Bitboard(0x7fff), Bitboard(1) << 31, Bitboard(1) << 32, Bitboard(1) << 63})
        check(b);
    TestRandom rng;
    for (int order = 0; order < 2000; order++) {
        int squares[64];
        for (int i = 0; i < 64; i++) squares[i] = i;
        // A Fisher-Yates shuffle: position i is swapped with one from 0 to i, itself included, so
        // the array stays a permutation and each square is added exactly once below.
        for (int i = 63; i > 0; i--) std::swap(squares[i], squares[rng.next() % uint64_t(i + 1)]);
        Bitboard b = 0;
        // The set grows inside the call, so each order checks every size from 1 to 64 and ends
        // with the full board.
        for (int s : squares) check(b |= Bitboard(1) << s);
    }
    for (int i = 0; i < 100000; i++) {
        Bitboard b = rng.next();
        // Up to three more words are mixed in. Odd rounds intersect, for about 32, 16, 8 or 4 bits
        // on average; even rounds unite, for about 32, 48, 56 or 60.
        for (int k = int(rng.next() % 4); k > 0; k--) b = (i & 1) ? b & rng.next() : b | rng.next();
        check(b);
    }
}

// Zero is left out throughout, because the compiler builtins used as the reference have no defined
// result for it.
TEST(BitHelpers, LsbAndMsb) {
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(lsb(bb(s)), s);
        EXPECT_EQ(msb(bb(s)), s);
    }
    TestRandom rng;
    for (int i = 0; i < 10000; i++) {
        // The random right shift spreads the highest bit over the whole board. Unshifted words
        // would nearly always have it among the top few squares, and msb would hardly be tested on
        // the lower ones.
        Bitboard b = rng.next() >> (rng.next() & 63);
        if (!b) continue;
        ASSERT_EQ(lsb(b), __builtin_ctzll(b));
        ASSERT_EQ(msb(b), 63 - __builtin_clzll(b));
    }
    // Squares 31 and 32 lie on either side of the border between the 32-bit halves, where an
    // implementation working by halves has to pick the correct one.
    EXPECT_EQ(lsb(bb(31) | bb(32)), 31);
    EXPECT_EQ(msb(bb(31) | bb(32)), 32);
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST_F(Tables, PieceLetters) {
    // The order of the letters is the order of the piece codes, counted up from WHITE_KING and
    // from BLACK_KING, so N, at index 2, expects WHITE_KING + 2.
    const char* letters = "KPNBRQ";
    for (int c = 0; c < 256; c++) {
        // Code 0 is kept away from strchr, which would find the string's terminator and return a
        // non-null pointer. A space has the same effect in the lower-case lookup, where 32 - 'a' +
        // 'A' is 0, so the range tests below are needed as well as the pointers.
        const char* w = c ? std::strchr(letters, c) : nullptr;
        const char* b = c ? std::strchr(letters, c - 'a' + 'A') : nullptr;
        int expected = 0;
        if (c >= 'A' && c <= 'Z' && w) expected = WHITE_KING + int(w - letters);
        if (c >= 'a' && c <= 'z' && b) expected = BLACK_KING + int(b - letters);
        EXPECT_EQ(piece_letter[c], expected) << "character " << c;
    }
    EXPECT_EQ(piece_letter['k'], BLACK_KING);
    EXPECT_EQ(piece_letter['Q'], WHITE_QUEEN);
    EXPECT_EQ(piece_letter['/'], 0);
    EXPECT_EQ(piece_letter['8'], 0);
}

TEST_F(Tables, SquareTables) {
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(square_bit[s], bb(s));
        EXPECT_EQ(square_clear[s], ~bb(s));
        // a1 has coordinate sum 0 and is dark, so an even sum means dark; h1 has sum 7 and is
        // light.
        EXPECT_EQ(dark_square[s], (fl(s) + rk(s)) % 2 == 0 ? 1 : 0) << s;
        EXPECT_EQ(file_mask[fl(s)] & bb(s), bb(s));
        EXPECT_EQ(rank_mask[rk(s)] & bb(s), bb(s));
    }
    EXPECT_EQ(DARK_SQUARES, ~LIGHT_SQUARES);
    EXPECT_EQ(dark_square[SQ_A1], 1);
    EXPECT_EQ(dark_square[SQ_H1], 0);
}

TEST_F(Tables, PieceAttacks) {
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(knight_attacks[s], where(s, [](int df, int dr) {
                      return (std::abs(df) == 1 && std::abs(dr) == 2) || (std::abs(df) == 2 && std::abs(dr) == 1);
                  })) << s;
        // The larger of the two coordinate distances being 1 gives the neighbouring squares
        // without the centre. king_area differs from king_attacks only in that it adds the king's
        // own square.
        Bitboard king = where(s, [](int df, int dr) { return std::max(std::abs(df), std::abs(dr)) == 1; });
        EXPECT_EQ(king_attacks[s], king) << s;
        EXPECT_EQ(king_area[s], king | bb(s)) << s;
        // Pawn attacks are defined for every square, the first and last ranks included. Where the
        // next rank would lie off the board the set is empty, as for a white pawn on e8.
        EXPECT_EQ(pawn_attacks_white[s], where(s, [](int df, int dr) { return std::abs(df) == 1 && dr == 1; })) << s;
        EXPECT_EQ(pawn_attacks_black[s], where(s, [](int df, int dr) { return std::abs(df) == 1 && dr == -1; })) << s;
    }
    EXPECT_EQ(popcount(knight_attacks[SQ_A1]), 2);
    EXPECT_EQ(popcount(knight_attacks[SQ_D4]), 8);
    EXPECT_EQ(pawn_attacks_white[SQ_E8], 0u);
    EXPECT_EQ(pawn_attacks_black[SQ_E1], 0u);
    EXPECT_EQ(pawn_attacks_white[SQ_A2], bb(SQ_B3));
}

TEST_F(Tables, FileAndRankTables) {
    for (int i = 0; i < 8; i++) {
        // The index i stands for a file in the first three sets and for a rank in the other two.
        // The own file or rank is in none of them, so not_ranks_above and not_ranks_below both
        // contain rank i.
        Bitboard adj = 0, right = 0, left = 0, above = 0, below = 0;
        for (int t = 0; t < 64; t++) {
            if (std::abs(fl(t) - i) == 1) adj |= bb(t);
            if (fl(t) > i) right |= bb(t);
            if (fl(t) < i) left |= bb(t);
            if (rk(t) > i) above |= bb(t);
            if (rk(t) < i) below |= bb(t);
        }
        EXPECT_EQ(adjacent_files[i], adj) << i;
        EXPECT_EQ(files_right[i], right) << i;
        EXPECT_EQ(files_left[i], left) << i;
        EXPECT_EQ(ranks_above[i], above) << i;
        EXPECT_EQ(ranks_below[i], below) << i;
        EXPECT_EQ(not_ranks_above[i], ~above) << i;
        EXPECT_EQ(not_ranks_below[i], ~below) << i;
    }
    EXPECT_EQ(ranks_above[7], 0u);
    EXPECT_EQ(ranks_below[0], 0u);
    EXPECT_EQ(adjacent_files[0], file_mask[1]);
    EXPECT_EQ(adjacent_files[7], file_mask[6]);
}

TEST_F(Tables, SpansAndPawnMasks) {
    for (int s = 0; s < 64; s++) {
        auto adj = [](int df) { return std::abs(df) == 1; };
        // This set reaches two ranks both up and down and includes the squares directly beside s.
        EXPECT_EQ(adjacent_near[s], where(s, [&](int df, int dr) { return adj(df) && std::abs(dr) <= 2; })) << s;
        EXPECT_EQ(attack_span_white[s], where(s, [&](int df, int dr) { return adj(df) && dr > 0; })) << s;
        EXPECT_EQ(attack_span_black[s], where(s, [&](int df, int dr) { return adj(df) && dr < 0; })) << s;
        // Unlike the attack spans, these two sets include the rank of s, so together they cover
        // both adjacent files completely and overlap in the squares beside s.
        EXPECT_EQ(adjacent_upto_rank[s], where(s, [&](int df, int dr) { return adj(df) && dr <= 0; })) << s;
        EXPECT_EQ(adjacent_from_rank[s], where(s, [&](int df, int dr) { return adj(df) && dr >= 0; })) << s;
        EXPECT_EQ(front_span_white[s], where(s, [](int df, int dr) { return df == 0 && dr > 0; })) << s;
        EXPECT_EQ(front_span_black[s], where(s, [](int df, int dr) { return df == 0 && dr < 0; })) << s;
        EXPECT_EQ(passed_mask_white[s], where(s, [](int df, int dr) { return std::abs(df) <= 1 && dr > 0; })) << s;
        EXPECT_EQ(passed_mask_black[s], where(s, [](int df, int dr) { return std::abs(df) <= 1 && dr < 0; })) << s;
        // At most one square, on the same rank. It is empty for the a and b files, where a shift
        // without a file guard would land on the rank below.
        EXPECT_EQ(two_files_left[s], where(s, [](int df, int dr) { return df == -2 && dr == 0; })) << s;
        EXPECT_EQ(file_rest[s], where(s, [](int df, int dr) { return df == 0 && dr != 0; })) << s;
    }
    EXPECT_EQ(two_files_left[SQ_B3], 0u);
    EXPECT_EQ(two_files_left[SQ_C3], bb(SQ_A3));
}

TEST_F(Tables, InnerDiagonals) {
    for (int s = 0; s < 64; s++) {
        // The rays run towards the farther side edge: to the right from files a to d, to the left
        // from e to h. From e4 that gives d5 to a8 and d3 to b1, and nothing on files f to h.
        int toward = fl(s) <= 3 ? 1 : -1;
        EXPECT_EQ(inner_diagonals[s], where(s, [&](int df, int dr) {
                      return df * toward > 0 && std::abs(df) == std::abs(dr);
                  })) << s;
    }
    EXPECT_EQ(inner_diagonals[SQ_A1], bbs(SQ_B2, SQ_C3, SQ_D4, SQ_E5, SQ_F6, SQ_G7, SQ_H8));
    EXPECT_EQ(inner_diagonals[SQ_E4], bbs(SQ_D5, SQ_C6, SQ_B7, SQ_A8, SQ_D3, SQ_C2, SQ_B1));
}

TEST_F(Tables, QueeningZones) {
    for (int s = 0; s < 64; s++) {
        int f = fl(s), r = rk(s);
        // The band is the two adjacent files plus the own file, except that on the a and h files
        // the own file is left out. That is why a6 yields only b7 and b8.
        auto in_band = [&](int tf) { return std::abs(tf - f) == 1 || (tf == f && f != 0 && f != 7); };
        Bitboard white = 0, black = 0;
        for (int t = 0; t < 64; t++) {
            if (!in_band(fl(t))) continue;
            // From rank index 5 upwards the zone covers the last two ranks, from index 4 only the
            // seventh, and below that it is empty: d5 gives c7, d7 and e7, d4 gives nothing.
            // Black's condition is the same with the ranks mirrored.
            if ((r >= 5 && rk(t) >= 6) || (r == 4 && rk(t) == 6)) white |= bb(t);
            if ((r <= 2 && rk(t) <= 1) || (r == 3 && rk(t) == 1)) black |= bb(t);
        }
        EXPECT_EQ(queening_zone_white[s], white) << s;
        EXPECT_EQ(queening_zone_black[s], black) << s;
    }
    EXPECT_EQ(queening_zone_white[SQ_A6], bbs(SQ_B7, SQ_B8));
    EXPECT_EQ(queening_zone_white[SQ_D5], bbs(SQ_C7, SQ_D7, SQ_E7));
    EXPECT_EQ(queening_zone_white[SQ_D4], 0u);
    EXPECT_EQ(queening_zone_black[SQ_H3], bbs(SQ_G2, SQ_G1));
    EXPECT_EQ(queening_zone_black[SQ_E4], bbs(SQ_D2, SQ_E2, SQ_F2));
}

// Checks whether t lies on the infinite line through a and b (a != b, aligned).
static bool collinear(int a, int b, int t) {
    // A zero cross product means that t lies in the direction of b or directly opposite, at any
    // distance. If a and b were equal both sides would be 0 and every square would pass, so
    // callers check that first.
    int bf = fl(b) - fl(a), br = rk(b) - rk(a), tf = fl(t) - fl(a), tr = rk(t) - rk(a);
    return bf * tr == br * tf;
}

TEST_F(Tables, BetweenAndLines) {
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            Bitboard strictly = 0, line = 0;
            if (aligned(a, b)) {
                int bf = fl(b) - fl(a), br = rk(b) - rk(a), len = bf * bf + br * br;
                for (int t = 0; t < 64; t++) {
                    if (!collinear(a, b, t)) continue;
                    line |= bb(t);
                    // The projection of t onto the line is 0 at a and len at b, so strict bounds
                    // leave out both ends. From e1 to h4, len is 18: f2 gives 6, g3 gives 12, and
                    // h4 itself gives 18 and is excluded.
                    int dot = (fl(t) - fl(a)) * bf + (rk(t) - rk(a)) * br;
                    if (dot > 0 && dot < len) strictly |= bb(t);
                }
            } else if (a == b) {
                // A square paired with itself yields its whole rank in line_through, while between
                // stays empty and line_type is 0. Code that uses line_through to test for
                // alignment must therefore handle equal squares separately.
                line = rank_mask[rk(a)];
            }
            ASSERT_EQ(between[a][b], strictly) << a << " " << b;
            ASSERT_EQ(line_through[a][b], line) << a << " " << b;

            int df = fl(b) - fl(a), dr = rk(b) - rk(a);
            // One bit per direction: 8 file, 4 rank, 2 diagonal, 1 antidiagonal, and 0 when no
            // line joins the squares. Swapping a and b negates both differences, so the type stays
            // the same.
            int type = !aligned(a, b) ? 0 : df == 0 ? 8 : dr == 0 ? 4 : df == dr ? 2 : 1;
            ASSERT_EQ(line_type[a][b], type) << a << " " << b;
        }
    EXPECT_EQ(between[SQ_E1][SQ_H4], bbs(SQ_F2, SQ_G3));
    EXPECT_EQ(between[SQ_E1][SQ_E2], 0u);
    EXPECT_EQ(between[SQ_A1][SQ_B3], 0u);
    EXPECT_EQ(line_through[SQ_B2][SQ_B2], rank_mask[1]);
    // The line extends to both board edges, not just from a1 to c3: the constant has all eight
    // squares from a1 to h8.
    EXPECT_EQ(line_through[SQ_A1][SQ_C3], 0x8040201008040201ull);
    EXPECT_EQ(line_type[SQ_A1][SQ_A8], LINE_FILE);
    EXPECT_EQ(line_type[SQ_H1][SQ_A8], LINE_ANTIDIAGONAL);
    EXPECT_EQ(line_type[SQ_A8][SQ_H1], LINE_ANTIDIAGONAL);
    EXPECT_EQ(line_type[SQ_C3][SQ_A1], LINE_DIAGONAL);
}

TEST_F(Tables, RookAndBishopLines) {
    for (int s = 0; s < 64; s++) {
        // Exactly one difference may be zero, which leaves out s itself as well as everything off
        // its rank and file.
        Bitboard rook = where(s, [](int df, int dr) { return (df == 0) != (dr == 0); });
        Bitboard bishop = where(s, [](int df, int dr) { return df != 0 && std::abs(df) == std::abs(dr); });
        EXPECT_EQ(rook_lines[s], rook) << s;
        EXPECT_EQ(bishop_lines[s], bishop) << s;
        EXPECT_EQ(not_rook_lines[s], ~rook) << s;
        EXPECT_EQ(not_bishop_lines[s], ~bishop) << s;
    }
}

TEST_F(Tables, KingEscape) {
    for (int k = 0; k < 64; k++)
        for (int c = 0; c < 64; c++) {
            Bitboard expected = 0;
            if (k != c) {
                for (int t = 0; t < 64; t++) {
                    if (!(king_attacks[k] & bb(t))) continue;
                    // On the checking line next to the king: blocked, unless it is the checker.
                    bool on_check_line = aligned(k, c) && collinear(k, c, t);
                    // The square behind the king is dropped too, because a slider's attack
                    // continues through the square the king leaves. A checker that is not aligned,
                    // such as a knight, removes nothing, and an adjacent checker stays in the set
                    // as a possible capture.
                    if (!on_check_line || t == c) expected |= bb(t);
                }
            }
            ASSERT_EQ(king_escape[k][c], expected) << k << " " << c;
        }
    // On the first rank the line has only one neighbour on the board, so a check from e8 removes
    // just e2.
    EXPECT_EQ(king_escape[SQ_E1][SQ_E8], bbs(SQ_D1, SQ_F1, SQ_D2, SQ_F2));
    EXPECT_EQ(king_escape[SQ_E1][SQ_E2], bbs(SQ_D1, SQ_F1, SQ_D2, SQ_E2, SQ_F2));
    EXPECT_EQ(king_escape[SQ_E1][SQ_F3], king_attacks[SQ_E1]);
    EXPECT_EQ(king_escape[SQ_E4][SQ_E4], 0u);
    // A pawn checker on f5 (diagonally adjacent) stays capturable; d3 behind the king is dropped.
    EXPECT_EQ(king_escape[SQ_E4][SQ_F5], king_attacks[SQ_E4] & ~bb(SQ_D3));
    // A bishop check from a distance removes both diagonal neighbours on its line.
    EXPECT_EQ(king_escape[SQ_E4][SQ_H7], king_attacks[SQ_E4] & ~bbs(SQ_F5, SQ_D3));
}

TEST_F(Tables, Distances) {
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            // distance_wide doubles files and upward ranks and counts downward ranks once;
            // distance_wide_forward doubles the downward ones instead. From d4 to d8 they give 8
            // and 4, from d4 to d1 they give 3 and 6. Neither is symmetric, and swapping the
            // squares turns one into the other.
            int df = std::abs(fl(b) - fl(a)), dr = rk(b) - rk(a);
            ASSERT_EQ(distance_wide[a][b], std::max(2 * df, dr > 0 ? 2 * dr : -dr)) << a << " " << b;
            ASSERT_EQ(distance_wide_forward[a][b], std::max(2 * df, dr < 0 ? -2 * dr : dr)) << a << " " << b;
        }
    EXPECT_EQ(distance_wide[SQ_D4][SQ_D8], 8);
    EXPECT_EQ(distance_wide[SQ_D4][SQ_D1], 3);
    EXPECT_EQ(distance_wide_forward[SQ_D4][SQ_D8], 4);
    EXPECT_EQ(distance_wide_forward[SQ_D4][SQ_D1], 6);
}

// ---------------------------------------------------------------------------------------------
// Zobrist keys and the Mersenne Twister

namespace {

// The 1998 reference generator, written the way it was published: 69069 seeding and the
// regeneration in three loops.
struct ReferenceMt {
    uint32_t mt[624];
    int mti = 625;
    explicit ReferenceMt(uint32_t seed) {
        mt[0] = seed;
        // The loop leaves mti at 624, so the first call of next() regenerates the state before it
        // gives out a word. Seed words are never output directly.
        for (mti = 1; mti < 624; mti++) mt[mti] = 69069u * mt[mti - 1];
    }
    uint32_t next() {
        static const uint32_t mag01[2] = {0, 0x9908b0dfu};
        uint32_t y;
        if (mti >= 624) {
            int kk;
            // The state is renewed in place and in ascending order. The first 227 words take their
            // partner 397 places ahead, still from the old state.
            for (kk = 0; kk < 624 - 397; kk++) {
                y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7fffffffu);
                mt[kk] = mt[kk + 397] ^ (y >> 1) ^ mag01[y & 1];
            }
            // From word 227 on the partner lies 227 places back and has already been renewed, so
            // the loops cannot be reordered or run on a copy of the old state.
            for (; kk < 623; kk++) {
                y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7fffffffu);
                mt[kk] = mt[kk + (397 - 624)] ^ (y >> 1) ^ mag01[y & 1];
            }
            // The last word has no successor and wraps round to word 0, which by now holds its new
            // value.
            y = (mt[623] & 0x80000000u) | (mt[0] & 0x7fffffffu);
            mt[623] = mt[396] ^ (y >> 1) ^ mag01[y & 1];
            mti = 0;
        }
        y = mt[mti++];
        // The tempering changes only the copy in y. Written back, it would corrupt the next
        // regeneration.
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }
    uint64_t next64() {
        // The first word becomes the upper half. It is drawn in a statement of its own because the
        // operands of | have no fixed order of evaluation, and two calls in one expression could
        // swap the halves.
        uint64_t hi = next();
        return hi << 32 | next();
    }
};

}  // namespace

TEST(MersenneTwister, PublishedReferenceOutputs) {
    ReferenceMt ref(4357);
    const uint32_t published[5] = {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u};
    for (uint32_t w : published) EXPECT_EQ(ref.next(), w);

    mt_seed(4357, mt_state);
    EXPECT_EQ(rand64(), uint64_t(3510405877u) << 32 | 4290933890u);
    EXPECT_EQ(rand64(), uint64_t(2191955339u) << 32 | 564929546u);
    // The list holds five words and each draw takes two, so only the upper half of the third draw
    // can be compared.
    EXPECT_EQ(rand64() >> 32, 152112058u);
}

// The state is used up after 312 draws; the 313th begins with a regeneration, and the stream
// goes on exactly as the reference generator's.
TEST(MersenneTwister, RegenerationBoundary) {
    ReferenceMt ref(ZOBRIST_SEED);
    mt_seed(ZOBRIST_SEED, mt_state);
    for (int i = 0; i < 312; i++) ASSERT_EQ(rand64(), ref.next64()) << "draw " << i + 1;
    // Each draw uses two words, so 312 draws use exactly 624. The index rests at the end because
    // the state is renewed only when the next word is wanted; that draw then takes two words and
    // leaves the index at 2.
    EXPECT_EQ(mt_index, MT_STATE_SIZE);
    EXPECT_EQ(rand64(), ref.next64());
    EXPECT_EQ(mt_index, 2);
    // These draws cross three more regenerations, after 311, 623 and 935 of them, so states that
    // were themselves regenerated are compared too.
    for (int i = 0; i < 1000; i++) ASSERT_EQ(rand64(), ref.next64());
}

TEST_F(Tables, ZobristKeysInDrawOrder) {
    EXPECT_EQ(zobrist_side, 0xd44a172c1385a127ull);
    ReferenceMt ref(ZOBRIST_SEED);
    EXPECT_EQ(zobrist_side, ref.next64());
    // The draw order is part of what the keys are: the side key, the four single castling rights,
    // all 16 piece codes with 64 squares each, then the en passant files, 1037 draws in all.
    // Adding, dropping or moving one draw changes every key after it.
    for (int bit = 1; bit <= 8; bit <<= 1) EXPECT_EQ(zobrist_castle[bit], ref.next64()) << bit;
    for (int p = 0; p < 16; p++)
        for (int s = 0; s < 64; s++) ASSERT_EQ(zobrist_piece[p][s], ref.next64()) << p << " " << s;
    for (int f = 0; f < 8; f++) EXPECT_EQ(zobrist_ep_file[f], ref.next64()) << f;
}

TEST_F(Tables, CastleComposites) {
    EXPECT_EQ(zobrist_castle[0], 0u);
    EXPECT_EQ(zobrist_castle[15], zobrist_castle[1] ^ zobrist_castle[2] ^ zobrist_castle[4] ^ zobrist_castle[8]);
    EXPECT_EQ(zobrist_castle[6], zobrist_castle[2] ^ zobrist_castle[4]);
    // The key of a set of rights is the xor of its single keys, so going from rights a to b takes
    // one xor with entry a ^ b. With a equal to b that entry is 0 and the position key stays as it
    // is.
    for (int a = 0; a < 16; a++)
        for (int b = 0; b < 16; b++)
            ASSERT_EQ(zobrist_castle[a] ^ zobrist_castle[b], zobrist_castle[a ^ b]) << a << " " << b;
}

// ---------------------------------------------------------------------------------------------
// Magic slider attacks

namespace {

// Attack set by walking each ray until the board edge or the first occupied square.
Bitboard walk(int s, Bitboard occupied, bool rook) {
    static const int rook_dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static const int bishop_dirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const int(*dirs)[2] = rook ? rook_dirs : bishop_dirs;
    Bitboard attacks = 0;
    for (int d = 0; d < 4; d++) {
        int f = fl(s) + dirs[d][0], r = rk(s) + dirs[d][1];
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            attacks |= bb(r * 8 + f);
            // The test comes after the square is added, so the first occupied square counts as
            // attacked whatever its colour, and nothing behind it is reached.
            if (occupied & bb(r * 8 + f)) break;
            f += dirs[d][0];
            r += dirs[d][1];
        }
    }
    return attacks;
}

// The relevant squares: every ray square except the last one before the edge.
Bitboard expected_mask(int s, bool rook) {
    Bitboard m = 0;
    for (int t = 0; t < 64; t++) {
        int df = fl(t) - fl(s), dr = rk(t) - rk(s);
        bool on_ray = rook ? (df == 0) != (dr == 0) : df != 0 && std::abs(df) == std::abs(dr);
        if (!on_ray) continue;
        // An edge square is dropped only if the ray moves towards that edge. A rook on a1 keeps a2
        // to a7 although they lie on the a file, and with b1 to g1 this makes 12 squares.
        if (df != 0 && (fl(t) == 0 || fl(t) == 7)) continue;
        if (dr != 0 && (rk(t) == 0 || rk(t) == 7)) continue;
        m |= bb(t);
    }
    return m;
}

}  // namespace

TEST_F(Tables, MagicMasksShiftsAndOffsets) {
    int32_t rook_total = 0, bishop_total = 0;
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(rook_mask[s], expected_mask(s, true)) << s;
        EXPECT_EQ(bishop_mask[s], expected_mask(s, false)) << s;
        EXPECT_EQ(rook_shift[s], 32 - popcount(rook_mask[s])) << s;
        EXPECT_EQ(bishop_shift[s], 32 - popcount(bishop_mask[s])) << s;
        // The offsets are compared before the totals grow, so each square's block must start right
        // where the previous one ends. A rook on a1 has 12 mask bits, shift 20 and 4096 slots, so
        // b1 starts at 4096.
        EXPECT_EQ(rook_offset[s], rook_total) << s;
        EXPECT_EQ(bishop_offset[s], bishop_total) << s;
        rook_total += 1 << (32 - rook_shift[s]);
        bishop_total += 1 << (32 - bishop_shift[s]);
    }
    EXPECT_EQ(rook_total, ROOK_ATTACK_ENTRIES);
    EXPECT_EQ(bishop_total, BISHOP_ATTACK_ENTRIES);
    EXPECT_EQ(popcount(rook_mask[SQ_A1]), 12);
    EXPECT_EQ(popcount(rook_mask[SQ_D4]), 10);
    EXPECT_EQ(popcount(bishop_mask[SQ_D4]), 9);
    EXPECT_EQ(popcount(bishop_mask[SQ_A1]), 6);
    EXPECT_EQ(rook_magic_ptr, rook_magic);
    EXPECT_EQ(bishop_magic_ptr, bishop_magic);
    EXPECT_EQ(bishop_magic[SQ_A1].lo, 0xc6a22981u);
    EXPECT_EQ(bishop_magic[SQ_A1].hi, 0x54142844u);
    EXPECT_EQ(rook_magic[SQ_H8].lo, 0x35370479u);
    EXPECT_EQ(rook_magic[SQ_H8].hi, 0x5ac08a47u);
}

// Every subset of every mask, on the multiplier path and (where the processor has pext) the
// extracted-index path: the lookup equals the ray walk, and squares outside the mask never
// change the index. Every written slot of the multiplier tables is non-empty, so the non-zero
// count is the used count; the extracted tables use every slot.
TEST_F(Tables, MagicLookupsMatchRayWalkExhaustively) {
    const uint8_t saved = use_bit_extract;
    // The first pass uses the multiplier index; the second runs only if processor_bit_extract is
    // 1. The lookup functions read the flag on each call, so one loop body serves both paths.
    for (int extract = 0; extract <= processor_bit_extract; extract++) {
        use_bit_extract = uint8_t(extract);
        TestRandom rng;
        for (int rook = 0; rook < 2; rook++) {
            for (int s = 0; s < 64; s++) {
                Bitboard mask = rook ? rook_mask[s] : bishop_mask[s];
                Bitboard subset = 0;
                do {
                    // Random occupancy outside the mask must have no effect. It can include the
                    // slider's own square and the edge squares, which are attacked whether
                    // occupied or not once the ray gets that far.
                    Bitboard outside = rng.next() & ~mask;
                    if (rook) {
                        ASSERT_EQ(rook_attacks_from(s, subset | outside), walk(s, subset | outside, true))
                            << s << std::hex << " " << subset << " " << extract;
                        ASSERT_EQ(rook_attack_index(s, subset | outside), rook_attack_index(s, subset));
                        ASSERT_EQ(slider_attacks(s, subset, rook_directions), walk(s, subset, true));
                    } else {
                        ASSERT_EQ(bishop_attacks_from(s, subset | outside), walk(s, subset | outside, false))
                            << s << std::hex << " " << subset << " " << extract;
                        ASSERT_EQ(bishop_attack_index(s, subset | outside), bishop_attack_index(s, subset));
                        ASSERT_EQ(slider_attacks(s, subset, bishop_directions), walk(s, subset, false));
                    }
                    // Steps through the subsets in ascending order and returns to 0 after the full
                    // mask, which is why the test stands at the end of the loop. For mask 5 the
                    // sequence is 0, 1, 4, 5, then 0 again.
                    subset = (subset - mask) & mask;
                } while (subset);
            }
        }
    }
    use_bit_extract = saved;
    int rook_used = 0, bishop_used = 0;
    for (Bitboard a : rook_attacks) rook_used += a != 0;
    for (Bitboard a : bishop_attacks) bishop_used += a != 0;
    // The masks call for 102400 rook and 5248 bishop slots, so 640 and 170 stay empty: some
    // occupancies with equal attacks share an index. Other magic numbers could change these counts
    // while every lookup stayed correct.
    EXPECT_EQ(rook_used, 101760);
    EXPECT_EQ(bishop_used, 5078);
    if (processor_bit_extract) {
        for (Bitboard a : rook_attacks_extracted) ASSERT_NE(a, 0u);
        for (Bitboard a : bishop_attacks_extracted) ASSERT_NE(a, 0u);
    }
}

TEST_F(Tables, MagicListedCases) {
    EXPECT_EQ(rook_attacks_from(SQ_A1, 0), (file_mask[0] | rank_mask[0]) & ~bb(SQ_A1));
    EXPECT_EQ(popcount(rook_attacks_from(SQ_A1, 0)), 14);
    EXPECT_EQ(rook_attacks_from(SQ_A1, bb(SQ_A4)), bbs(SQ_A2, SQ_A3, SQ_A4) | (rank_mask[0] & ~bb(SQ_A1)));
    EXPECT_EQ(bishop_attacks_from(SQ_D4, bbs(SQ_F6, SQ_B2)),
              bbs(SQ_C5, SQ_B6, SQ_A7, SQ_E5, SQ_F6, SQ_C3, SQ_B2, SQ_E3, SQ_F2, SQ_G1));
    // a8 is the last square of its ray and so not in the mask: a rook on a1 attacks it whether it
    // is occupied or not, and both occupancies must give the same index.
    EXPECT_EQ(rook_attack_index(SQ_A1, bb(SQ_A8)), rook_attack_index(SQ_A1, 0));
    EXPECT_EQ(queen_attacks_from(SQ_D4, 0), rook_lines[SQ_D4] | bishop_lines[SQ_D4]);
    // Full board: every slider sees just its neighbours on its lines.
    EXPECT_EQ(queen_attacks_from(SQ_D4, ~Bitboard(0)), king_attacks[SQ_D4]);
}

// ---------------------------------------------------------------------------------------------
// One checksum over every table and key: the 64-bit and the 32-bit programs must agree on it.

namespace {
// FNV-1a over the raw bytes: each byte is xored in before the multiplication. The argument must be
// the table itself, since for a pointer sizeof would cover only the address. The result depends on
// element width and byte order as well as on the values.
struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    template <typename T> void add(const T& table) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&table);
        for (size_t i = 0; i < sizeof table; i++) h = (h ^ p[i]) * 0x100000001b3ull;
    }
};
}  // namespace

TEST_F(Tables, ChecksumIsTheSameInBothBuilds) {
    // The sum depends on the order of the calls, so moving, adding or dropping a table changes it
    // even if no entry differs. The extracted-index tables are not part of it.
    Fnv c;
    c.add(piece_letter), c.add(square_bit), c.add(square_clear), c.add(dark_square);
    c.add(knight_attacks), c.add(king_attacks), c.add(king_area), c.add(pawn_attacks_white);
    c.add(pawn_attacks_black), c.add(adjacent_files), c.add(adjacent_near), c.add(ranks_above);
    c.add(ranks_below), c.add(not_ranks_above), c.add(not_ranks_below), c.add(attack_span_white);
    c.add(attack_span_black), c.add(adjacent_upto_rank), c.add(adjacent_from_rank);
    c.add(front_span_white), c.add(front_span_black), c.add(passed_mask_white), c.add(passed_mask_black);
    c.add(two_files_left), c.add(inner_diagonals), c.add(file_rest), c.add(queening_zone_white);
    c.add(queening_zone_black), c.add(king_escape), c.add(files_right), c.add(files_left);
    c.add(between), c.add(line_through), c.add(rook_lines), c.add(bishop_lines), c.add(not_rook_lines);
    c.add(not_bishop_lines), c.add(line_type), c.add(distance_wide), c.add(distance_wide_forward);
    c.add(zobrist_piece), c.add(zobrist_castle), c.add(zobrist_ep_file), c.add(zobrist_side);
    c.add(rook_magic), c.add(bishop_magic), c.add(rook_shift), c.add(bishop_shift);
    c.add(rook_mask), c.add(bishop_mask), c.add(rook_offset), c.add(bishop_offset);
    c.add(rook_attacks), c.add(bishop_attacks);
    // Printed before the comparison, so the new value can be read from the log even when the check
    // below fails.
    std::printf("start-up table checksum: %016llx\n", (unsigned long long)c.h);
    EXPECT_EQ(c.h, 0xda73a764c6caf795ull);
}
