// Static exchange test: a table of moves with their verdicts, each also checked on the colour
// mirror through the Black twin.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/position_setup.h"
#include "position/movegen.h"

namespace {

// One exchange to judge. The verdict is 1 when White does not come out behind, so an even trade
// counts as 1: the e3e4 push guarded from f3 swaps pawn for pawn. It is 0 when the move loses
// material.
struct SeeCase {
    const char* fen;  // White to move
    const char* move;
    int verdict;
    const char* why;
};

// Many rows come in near twins that differ by one piece, so a flipped verdict points at one rule.
// With a knight on f6, d1d5 is 0; a bishop on c3 pins that knight to h8 and makes it 1. Rows must
// have White to move, as the loop derives the Black side itself.
const SeeCase see_cases[] = {
    {"4k3/8/8/8/8/1N6/8/4K3 w - - 0 1", "b3c5", 1, "destination not attacked"},
    {"4k3/8/3p4/8/8/1N6/8/4K3 w - - 0 1", "b3c5", 0, "knight to a square a pawn attacks"},
    {"4k3/8/8/3p4/8/4PP2/8/4K3 w - - 0 1", "e3e4", 1, "pawn push guarded by a pawn against a pawn"},
    {"4k3/8/8/3p4/8/4P3/8/4K3 w - - 0 1", "e3e4", 0, "unguarded pawn push against a pawn"},
    {"4k3/8/2p5/3b4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, "rook takes a bishop a pawn guards"},
    {"4k3/8/8/3b4/8/8/8/3RK3 w - - 0 1", "d1d5", 1, "rook takes an unguarded bishop"},
    {"4k3/8/5n2/3b4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, "rook takes a bishop a knight guards"},
    // Pinned defenders.
    {"7k/8/5n2/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, "a knight retakes the rook"},
    {"7k/8/5n2/3p4/8/2B5/8/3RK3 w - - 0 1", "d1d5", 1, "the knight is pinned to its king"},
    {"7k/8/5n2/3p4/3Q4/8/8/4K3 w - - 0 1", "d4d5", 0, "the pinner itself moves: the knight is free"},
    {"7k/6p1/8/8/3B2N1/8/8/4K3 w - - 0 1", "g4f6", 0, "pinned pawn takes along the pin line"},
    {"7k/6p1/8/5N2/3B4/8/8/4K3 w - - 0 1", "f5h6", 1, "pinned pawn cannot take off the line"},
    {"7k/6p1/8/5N2/8/8/8/4K3 w - - 0 1", "f5h6", 0, "the same pawn unpinned takes"},
    // X-rays behind the first attacker.
    {"3r2k1/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 1, "doubled rooks win the pawn"},
    {"3r2k1/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, "a single rook loses to the rook behind the pawn"},
    {"3q2k1/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 0, "a queen behind the defending rook"},
    {"6k1/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 1, "the same without the queen"},
    // Squares guarded by the enemy king.
    {"4k3/8/8/2N5/8/8/8/4K3 w - - 0 1", "c5d7", 0, "only the king guards d7: the knight is lost"},
    {"4k3/8/8/2N5/8/8/8/3RK3 w - - 0 1", "c5d7", 1, "the rook covers d7: the king cannot take"},
    // A winning start that the opponent's recapture turns.
    {"r1q1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8", 0, "the queen retakes and nothing answers"},
    {"r1q1k3/1P6/8/8/8/8/8/R3K3 w - - 0 1", "b7a8", 1, "the a1 rook answers the queen"},
    // Losing first captures decided early by a bishop.
    {"4k3/8/8/3p4/2b5/8/8/3QK3 w - - 0 1", "d1d5", 0, "queen takes a pawn a bishop guards"},
};

class Exchange : public ::testing::Test {
  protected:
    void SetUp() override { init_engine_for_tests(); }
};

// Reads just the two squares, numbered file + 8 * rank from a1 = 0: b3c5 gives 17 and 34. A
// promotion such as b7a8 therefore passes no promotion kind.
Move parse(const char* text) {
    return make_move_word(text[0] - 'a' + 8 * (text[1] - '1'), text[2] - 'a' + 8 * (text[3] - '1'));
}

TEST_F(Exchange, VerdictTableAndColourMirror) {
    for (const SeeCase& c : see_cases) {
        ASSERT_TRUE(set_position(c.fen)) << c.fen;
        Move m = parse(c.move);
        EXPECT_EQ(see_ok_white(m), c.verdict) << c.fen << " " << c.move << ": " << c.why;
        ASSERT_TRUE(set_position(mirror_fen(c.fen).c_str())) << c.fen;
        // XOR with 56 flips the rank and keeps the file, in step with the mirrored board: b3 (17)
        // becomes b6 (41).
        Move mirrored = make_move_word(move_from(m) ^ 56, move_to(m) ^ 56);
        EXPECT_EQ(see_ok_black(mirrored), c.verdict) << "mirror of " << c.fen << " " << c.move;
    }
}

TEST_F(Exchange, OnlyTheSquareBitsOfTheWordCount) {
    ASSERT_TRUE(set_position("4k3/8/3p4/8/8/1N6/8/4K3 w - - 0 1"));
    Move m = parse("b3c5");
    // The from and to squares fill the low 12 bits, so this sets the bits above them. A verdict
    // that read a move kind or sort key out of the word could change here.
    EXPECT_EQ(see_ok_white(m | 0xfffff000u), see_ok_white(m));
}

}  // namespace
