#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gen_test_support.h"

using namespace gen_test;

namespace {

// clang-format off
const char* const rich_positions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4k3/8/8/2q5/8/2B5/1N1R4/4K3 w - - 0 1",
    "2r3k1/1q3ppp/8/3B4/8/5N2/1Q3PPP/3R2K1 b - - 0 1",
    "1k6/1b6/8/3P4/4N3/8/1R2p3/4K2B b - - 0 1",
};
// clang-format on

std::vector<MoveEntry> legal_moves() {
    std::vector<MoveEntry> out;
    const std::vector<MoveEntry> list = side_to_move_in_check() ? evasions() : captures_and_quiets();
    for (MoveEntry e : list) {
        make(entry_move(e));
        if (!mover_in_check()) out.push_back(e);
        unmake(entry_move(e));
    }
    return out;
}

// Walks random games from the rich positions and calls `visit` in every position that is not in check.
template <class Visit> void for_random_positions(int plies_per_game, int games_per_start, Visit visit) {
    Rng rng(0x5eed1234abcdull);
    for (const char* fen : rich_positions) {
        for (int game = 0; game < games_per_start; ++game) {
            ASSERT_TRUE(setup(fen)) << fen;
            std::vector<Move> line;
            for (int ply = 0; ply < plies_per_game; ++ply) {
                if (!side_to_move_in_check()) visit();
                const std::vector<MoveEntry> legal = legal_moves();
                if (legal.empty()) break;
                const Move m = entry_move(legal[rng.next() % legal.size()]);
                make(m);
                line.push_back(m);
            }
            while (!line.empty()) {
                unmake(line.back());
                line.pop_back();
            }
        }
    }
}

bool contains(const std::vector<Move>& v, Move m) { return std::find(v.begin(), v.end(), m) != v.end(); }

// Every listed move is a pseudo-legal move of the position, lands on neither an own piece nor a
// target, and, when legal, gives check.
TEST(CheckGenerators, EveryListedMoveGivesCheck) {
    Rng target_rng(77);
    int listed = 0;
    for_random_positions(50, 10, [&] {
        const Bitboard theirs = bitboards[white_to_move ? BLACK_PIECES : WHITE_PIECES];
        const Bitboard target_sets[] = {theirs, 0, theirs & target_rng.next()};
        const std::vector<Move> all = moves_of(captures_and_quiets());
        for (Bitboard targets : target_sets) {
            for (MoveEntry e : checks(targets)) {
                const Move m = entry_move(e);
                SCOPED_TRACE(move_text(m));
                ASSERT_EQ(e, m) << "bare move word";
                ASSERT_EQ(move_kind(m), MOVE_NORMAL);
                ASSERT_FALSE(targets & (1ull << move_to(m)));
                ASSERT_TRUE(contains(all, m));
                make(m);
                if (!mover_in_check()) {
                    EXPECT_TRUE(side_to_move_in_check());
                    ++listed;
                }
                unmake(m);
            }
        }
    });
    EXPECT_GT(listed, 500);
}

// The discovered checks of pawns, knights, bishops, rooks and the king and the checking pawn
// captures are complete: every such legal move is listed (pushes with targets = all enemy pieces,
// captures of pieces outside an empty target set).
TEST(CheckGenerators, DiscoveredChecksAndPawnCaptureChecksAreComplete) {
    int found = 0;
    for_random_positions(50, 10, [&] {
        const int offset = white_to_move ? 0 : 7;
        const Bitboard theirs = bitboards[white_to_move ? BLACK_PIECES : WHITE_PIECES];
        const std::vector<Move> quiet_checks = moves_of(checks(theirs));
        const std::vector<Move> any_checks = moves_of(checks(0));
        for (MoveEntry e : captures_and_quiets()) {
            const Move m = entry_move(e);
            if (move_kind(m) != MOVE_NORMAL) continue;
            const int piece = board[move_from(m)] - offset;
            const bool capture = board[move_to(m)] != EMPTY;
            make(m);
            const bool legal = !mover_in_check();
            const Bitboard checkers = white_to_move ? current_record->white_king_checkers : current_record->black_king_checkers;
            unmake(m);
            if (!legal || !checkers) continue;
            const bool discovered = (checkers & ~(1ull << move_to(m))) != 0;
            SCOPED_TRACE(move_text(m));
            if (discovered && piece != WHITE_QUEEN) {
                EXPECT_TRUE(contains(any_checks, m));
                if (!capture) {
                    EXPECT_TRUE(contains(quiet_checks, m));
                }
                ++found;
            } else if (piece == WHITE_PAWN && capture) {
                EXPECT_TRUE(contains(any_checks, m));
                ++found;
            }
        }
    });
    EXPECT_GT(found, 50);
}

std::vector<std::string> texts(const std::vector<MoveEntry>& v) {
    std::vector<std::string> out;
    for (MoveEntry e : v) out.push_back(move_text(entry_move(e)));
    return out;
}

struct CheckCase {
    const char* name;
    const char* fen;
    bool all_targets; // targets = all enemy pieces, else none
    std::vector<std::string> moves;
};

// clang-format off
const CheckCase check_cases[] = {
    // A pawn on the king's file blocking a rook is not pushed; its capture off the file is listed.
    {"pawn on the king's file", "4k3/8/8/3n4/4P3/8/8/K3R3 w - - 0 1", false, {"e4d5"}},
    {"pawn on the king's file, captures covered", "4k3/8/8/3n4/4P3/8/8/K3R3 w - - 0 1", true, {}},
    // A knight blocking a bishop: all its moves, then again the two that check directly.
    {"knight discovery", "8/6k1/8/8/3N4/8/1B6/7K w - - 0 1", true,
     {"d4c2", "d4e2", "d4b3", "d4f3", "d4b5", "d4f5", "d4c6", "d4e6", "d4f5", "d4e6"}},
    // A checking pawn push from an undefended square is not listed...
    {"undefended push", "8/8/4k3/8/3P4/8/8/K7 w - - 0 1", true, {}},
    // ...the same push with a rook behind the pawn is (after the rook's own check).
    {"push with a rook behind", "8/8/4k3/8/3P4/8/8/K2R4 w - - 0 1", true, {"d1e1", "d4d5"}},
    // Double push that checks, defended by a queen behind it.
    {"double push", "8/8/8/4k3/8/8/3P4/K2Q4 w - - 0 1", true, {"d1e1", "d1e2", "d1h5", "d2d4"}},
};
// clang-format on

TEST(CheckGenerators, ListsInEmissionOrder) {
    for (const CheckCase& c : check_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setup(c.fen));
        const Bitboard targets = c.all_targets ? bitboards[white_to_move ? BLACK_PIECES : WHITE_PIECES] : 0;
        EXPECT_EQ(texts(checks(targets)), c.moves);
        // The colour mirror lists the mirrored moves.
        std::vector<std::string> expected;
        for (MoveEntry e : checks(targets)) expected.push_back(move_text(mirror_move(entry_move(e))));
        ASSERT_TRUE(setup(mirror_fen(c.fen)));
        const Bitboard mirrored_targets = c.all_targets ? bitboards[white_to_move ? BLACK_PIECES : WHITE_PIECES] : 0;
        std::vector<std::string> got = texts(checks(mirrored_targets));
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
}

// A queen check onto a square an enemy pawn covers is dropped, unless that pawn is pinned.
TEST(CheckGenerators, PawnPreTestIgnoresPinnedPawns) {
    ASSERT_TRUE(setup("4k3/3p4/8/8/8/7Q/8/K7 w - - 0 1"));
    std::vector<Move> free_pawn = moves_of(checks(bitboards[BLACK_PIECES]));
    EXPECT_FALSE(contains(free_pawn, make_move_word(SQ_H3, SQ_E6)));
    EXPECT_TRUE(contains(free_pawn, make_move_word(SQ_H3, SQ_H5)));
    ASSERT_TRUE(setup("4k3/3p4/8/8/B7/7Q/8/K7 w - - 0 1"));
    std::vector<Move> pinned_pawn = moves_of(checks(bitboards[BLACK_PIECES]));
    EXPECT_TRUE(contains(pinned_pawn, make_move_word(SQ_H3, SQ_E6)));
}

} // namespace
