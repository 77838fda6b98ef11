/*
 * Compares the quiet-move generator that filters by gain with a slow reference filter during
 * random play, then checks its exact output order on small boards. Both sides read the global
 * gain_table, so it must be filled before generating. The random walk keeps its moves in a list
 * and takes them back from the end, since the position is global too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gen_test_support.h"

using namespace gen_test;

namespace {

void fill_gains(int16_t value) {
    for (auto& row : gain_table)
        for (int16_t& g : row) g = value;
}

// Gains run from -300 to 300, so the thresholds used with them cut the list in different places
// and 301 lets nothing through.
void fill_random_gains(Rng& rng) {
    for (auto& row : gain_table)
        for (int16_t& g : row) g = int16_t(int(rng.next() % 601) - 300);
}

std::vector<std::string> texts(const std::vector<MoveEntry>& v) {
    std::vector<std::string> out;
    for (MoveEntry e : v) out.push_back(move_text(entry_move(e)));
    return out;
}

// The brute-force filter: every quiet move of the full generator except castling and promotions,
// without the knight and slider moves that check the enemy king directly (found by walking rays).
std::vector<MoveEntry> brute_force(int threshold) {
    const int k = white_to_move ? black_king_square : white_king_square;
    // Black piece codes are White's plus 7, so subtracting the offset lets one switch serve both
    // colours.
    const int offset = white_to_move ? 0 : 7;
    std::vector<MoveEntry> out;
    for (MoveEntry e : captures_and_quiets()) {
        const Move m = entry_move(e);
        const int from = move_from(m), to = move_to(m);
        if (move_kind(m) != MOVE_NORMAL || board[to] != EMPTY) continue;
        const int piece = board[from];
        // The mover is lifted off its from square because the rays are walked as the board stands
        // after the move. Only the moved piece's own attacks are tested, so a discovered check
        // passes the filter.
        const Bitboard occ = bitboards[ALL_PIECES] & ~(1ull << from);
        bool checks = false;
        switch (piece - offset) {
        case WHITE_KNIGHT: checks = knight_attacks[to] & (1ull << k); break;
        case WHITE_BISHOP: checks = slider_attacks(to, occ, bishop_directions) & (1ull << k); break;
        case WHITE_ROOK: checks = slider_attacks(to, occ, rook_directions) & (1ull << k); break;
        case WHITE_QUEEN:
            checks = (slider_attacks(to, occ, bishop_directions) | slider_attacks(to, occ, rook_directions)) & (1ull << k);
            break;
        default: break;
        }
        if (checks) continue;
        // The low 12 bits of the move word, from and to, index the piece's row. The gain then goes
        // into the upper 16 bits of the entry as its 16-bit pattern: -120 is kept as 0xff88.
        const int g = gain_table[piece][m & 0xfff];
        if (g >= threshold) out.push_back(m | MoveEntry(uint16_t(g)) << 16);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GainQuiets, MatchBruteForceFilterWithRandomGains) {
    // clang-format off
    const char* const starts[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    };
    // clang-format on
    Rng rng(2024);
    int compared = 0;
    for (const char* fen : starts) {
        ASSERT_TRUE(setup(fen));
        std::vector<Move> line;
        for (int ply = 0; ply < 60; ++ply) {
            // Positions in check are played through but not compared, because the reference filter
            // starts from a list that is complete only out of check.
            if (!side_to_move_in_check()) {
                fill_random_gains(rng);
                for (int threshold : {1, 120, -120, 301}) {
                    std::vector<MoveEntry> got = gain_quiets(threshold);
                    std::sort(got.begin(), got.end());
                    ASSERT_EQ(got, brute_force(threshold)) << fen << " ply " << ply << " threshold " << threshold;
                    ++compared;
                }
            }
            // Random legal move; stop at mate or stalemate.
            std::vector<Move> legal;
            for (MoveEntry e : side_to_move_in_check() ? evasions() : captures_and_quiets()) {
                make(entry_move(e));
                if (!mover_in_check()) legal.push_back(entry_move(e));
                unmake(entry_move(e));
            }
            if (legal.empty()) break;
            line.push_back(legal[rng.next() % legal.size()]);
            make(line.back());
        }
        while (!line.empty()) {
            unmake(line.back());
            line.pop_back();
        }
    }
    // At most 5 * 60 * 4 = 1200 comparisons are possible; the floor of 200 stops the test from
    // passing when the walks end early.
    EXPECT_GT(compared, 200);
    fill_gains(0);
}

TEST(GainQuiets, EmissionOrderAndExclusions) {
    // Start position: pawns (double push before single), then knights.
    ASSERT_TRUE(setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    fill_gains(7);
    const std::vector<MoveEntry> start = gain_quiets(1);
    EXPECT_EQ(texts(start), (std::vector<std::string>{
                                "a2a4", "a2a3", "b2b4", "b2b3", "c2c4", "c2c3", "d2d4", "d2d3", "e2e4", "e2e3",
                                "f2f4", "f2f3", "g2g4", "g2g3", "h2h4", "h2h3", "b1a3", "b1c3", "g1f3", "g1h3"}));
    // Shifting by 15 instead of 16 keeps bit 15 in view: key 7 gives 14, and a set bit 15 would
    // make it 15.
    for (MoveEntry e : start) EXPECT_EQ(e >> 15, 7u << 1) << "key 7, bit 15 clear";
    EXPECT_TRUE(gain_quiets(8).empty()) << "threshold above every gain";

    // A checking pawn push stays, a knight's checking move and a push to the last rank do not.
    ASSERT_TRUE(setup("8/P7/4k3/8/3P4/8/4N3/K7 w - - 0 1"));
    fill_gains(100);
    EXPECT_EQ(texts(gain_quiets(1)),
              (std::vector<std::string>{"d4d5", "e2c1", "e2g1", "e2c3", "e2g3", "a1b1", "a1a2", "a1b2"}));
    // The mirror for Black.
    ASSERT_TRUE(setup(mirror_fen("8/P7/4k3/8/3P4/8/4N3/K7 w - - 0 1")));
    fill_gains(100);
    // Knight and king destinations rise by square number for both colours, so this is not White's
    // list mirrored move by move: c6 comes before c8 here, while c1 comes before c3 above.
    EXPECT_EQ(texts(gain_quiets(1)),
              (std::vector<std::string>{"d5d4", "e7c6", "e7g6", "e7c8", "e7g8", "a8a7", "a8b7", "a8b8"}));

    // A fresh game has all gains 0: nothing reaches a threshold of 1.
    fill_gains(0);
    ASSERT_TRUE(setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_TRUE(gain_quiets(1).empty());
}

} // namespace
