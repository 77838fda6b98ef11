#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gen_test_support.h"

using namespace gen_test;

namespace {

// Perft that takes evasions in check nodes and, in each such node, checks that the evasions
// lose no legal move: their legal subset equals that of captures + quiets without castling.
struct EvasionWalk {
    uint64_t check_nodes = 0;
    std::string first_mismatch;

    uint64_t perft(int depth) {
        if (depth == 0) return 1;
        std::vector<MoveEntry> list;
        if (side_to_move_in_check()) {
            ++check_nodes;
            list = evasions();
            if (first_mismatch.empty()) compare_with_full_list(list);
        } else {
            list = captures_and_quiets();
        }
        uint64_t nodes = 0;
        for (MoveEntry e : list) {
            const Move m = entry_move(e);
            make(m);
            if (!mover_in_check()) nodes += perft(depth - 1);
            unmake(m);
        }
        return nodes;
    }

    void compare_with_full_list(const std::vector<MoveEntry>& ev) {
        std::vector<MoveEntry> full;
        for (MoveEntry e : captures_and_quiets())
            if (move_kind(entry_move(e)) != MOVE_CASTLE) full.push_back(e);
        const std::vector<Move> a = legal_subset(ev), b = legal_subset(full);
        if (a != b) {
            std::string s = "evasions:";
            for (Move m : a) s += " " + move_text(m);
            s += " | full:";
            for (Move m : b) s += " " + move_text(m);
            first_mismatch = s;
        }
    }
};

struct PerftCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};

// clang-format off
const PerftCase perft_cases[] = {
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3, 9467},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"4k3/3p1p2/8/4P3/4K3/8/8/8 b - - 0 1", 5, 25837},
    {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 5, 17879},
    {"8/8/3k4/8/3pP3/8/8/3K4 b - e3 0 1", 5, 19184},
};
// clang-format on

TEST(Evasions, PerftThroughEvasionsAndFullListAgreeInCheck) {
    for (const PerftCase& c : perft_cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setup(c.fen));
        EvasionWalk walk;
        EXPECT_EQ(walk.perft(c.depth), c.nodes);
        EXPECT_GT(walk.check_nodes, 0u);
        EXPECT_EQ(walk.first_mismatch, "");
    }
}

struct ListCase {
    const char* name;
    const char* fen;
    Bitboard targets;
    std::vector<MoveEntry> entries; // in emission order
};

// clang-format off
const ListCase list_cases[] = {
    // Rook check down the file: the king may not step back to the square the attack map shows
    // free only because the king itself stands in the way.
    {"rook on the file", "k3r3/8/8/8/8/8/8/4K3 w - - 0 1", ~0ull,
     {0x07000103, 0x07000105, 0x0700010b, 0x0700010d}},
    // Adjacent undefended rook: the king takes it; d2 and f2 are attacked.
    {"adjacent rook", "k7/8/8/8/8/8/4r3/4K3 w - - 0 1", ~0ull,
     {0x07000103, 0x07000105, 0xc320010c}},
    // Targets without the checker: no king capture of the excluded piece either.
    {"adjacent rook, excluded", "k7/8/8/8/8/8/4r3/4K3 w - - 0 1", ~(1ull << SQ_E2),
     {0x07000103, 0x07000105}},
    // A pawn checker: every free neighbour, including f3 on the line behind the king.
    {"pawn check", "7k/8/8/3p4/4K3/8/8/8 w - - 0 1", ~0ull,
     {0x07000713, 0x07000714, 0x07000715, 0x0700071b, 0x0700071d, 0xab200723, 0x07000724, 0x07000725}},
    // Knight and bishop: king moves only, though the rook could take the knight.
    {"double check", "4k3/8/8/8/1b6/5n1R/8/4K3 w - - 0 1", ~0ull,
     {0x07000103, 0x07000105, 0x0700010c, 0x0700010d}},
    // A double-stepped pawn gives check: king moves, then en passant.
    {"en passant", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", ~0ull,
     {0x07000899, 0x0700089a, 0xab20089b, 0x070008a1, 0x070008a3, 0x070008a9, 0x070008aa, 0x070008ab,
      0xb0103713}},
    // The en-passant square is set, but a rook gives check: no en passant.
    {"en passant, other checker", "4k3/8/8/3pP3/8/8/8/r3K3 w - d6 0 1", ~0ull,
     {0x0700010b, 0x0700010c, 0x0700010d}},
    // Interposing push on the last rank: queen keyed and marked, then knight, rook, bishop bare.
    {"promotion interposition", "K3r3/1P6/8/8/8/8/8/4k3 w - - 0 1", ~0ull,
     {0x07000e30, 0x0600fc79, 0x00004c79, 0x00006c79, 0x00005c79}},
    // Contact knight check: only its capture, no interpositions.
    {"knight contact", "4k3/8/8/8/8/3n4/4P3/R3K3 w - - 0 1", ~0ull,
     {0x07000103, 0x07000105, 0x0700010b, 0xb8200313}},
    // Queen on the long diagonal: king, pawn single then double push, knights, bishop capture, rook.
    {"interpositions", "4k3/8/1B6/q7/8/8/1PP5/1N1RK3 w - - 0 1", ~0ull,
     {0x07000105, 0x0700010c, 0x0700010d, 0x06008292, 0x06008259, 0x0500804b, 0x05008052, 0xce200a60,
      0x030080cb}},
    // Capture of the checker on the last rank: four promotions, toward the h-file first.
    {"capture promotions", "3rk3/2P1P3/8/8/8/8/8/3K4 w - - 0 1", ~0ull,
     {0x070000c2, 0x070000c4, 0x070000ca, 0x070000cc, 0xe8207cbb, 0x00004cbb, 0x00006cbb, 0x00005cbb,
      0xe8207d3b, 0x00004d3b, 0x00006d3b, 0x00005d3b}},
};
// clang-format on

std::string hex_list(const std::vector<MoveEntry>& v) {
    std::string s;
    char buf[16];
    for (MoveEntry e : v) {
        std::snprintf(buf, sizeof buf, " %08x", e);
        s += buf;
    }
    return s;
}

TEST(Evasions, ListsInEmissionOrder) {
    for (const ListCase& c : list_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setup(c.fen));
        ASSERT_TRUE(side_to_move_in_check());
        EXPECT_EQ(hex_list(evasions(c.targets)), hex_list(c.entries));
    }
}

// The same positions colour-mirrored give the mirrored entries (as a set: the ascending
// square order reverses under the mirror).
TEST(Evasions, ColourMirrorGivesMirroredEntries) {
    for (const ListCase& c : list_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setup(c.fen));
        std::vector<MoveEntry> expected;
        for (MoveEntry e : evasions(c.targets)) expected.push_back((e & 0xffff8000u) | mirror_move(entry_move(e)));
        Bitboard mirrored_targets = 0;
        for (int s = 0; s < 64; ++s)
            if (c.targets & (1ull << s)) mirrored_targets |= 1ull << (s ^ 56);
        ASSERT_TRUE(setup(mirror_fen(c.fen)));
        std::vector<MoveEntry> got = evasions(mirrored_targets);
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(hex_list(got), hex_list(expected));
    }
}

} // namespace
