#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "position/position.h"
#include "position/tables.h"
#include "evaluation/evaluation.h"
#include "search/deep_nodes.h"
#include "search/history.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/shallow_nodes.h"
#include "search/transposition_table.h"
#include "tests/support/engine_startup.h"
#include "tests/support/position_setup.h"
#include "tests/support/search_node_tests.h"

namespace {

struct HistoryTest : ::testing::Test {
    static void SetUpTestSuite() {
        init_bitboards();
        init_sqrt_table();
    }
    void SetUp() override {
        std::memset(board, 0, sizeof board);
        for (auto& row : history_table)
            for (auto& h : row) h = HISTORY_START;
        std::memset(ply_stack, 0, sizeof(PlyRecord) * 4);
        // The current record is the second one, so a test can check that the records before and
        // after it stay untouched.
        current_record = &ply_stack[1];
    }
};

TEST_F(HistoryTest, SqrtTableValues) {
    // Entries are 256 * sqrt(i) rounded to the nearest integer: 255 gives 4087.99 and must be
    // stored as 4088, which truncation would miss.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 256}, {2, 362}, {3, 443}, {4, 512}, {50, 1810},
                                         {100, 2560}, {225, 3840}, {255, 4088}};
    for (auto [i, v] : cases) EXPECT_EQ(sqrt_table[i], v) << i;
}

TEST_F(HistoryTest, BonusAndMalusArithmetic) {
    // The move word holds no piece, so the history row is found through the board: the knight has
    // to stand on g1.
    board[SQ_G1] = WHITE_KNIGHT;
    const Move m = make_move_word(SQ_G1, SQ_F3);
    uint16_t& h = history_table[WHITE_KNIGHT][SQ_F3];
    // {start value, depth, after bonus, after malus}
    struct Case { uint16_t start; int depth; uint16_t bonus; uint16_t malus; };
    // With a ceiling of 65280, a bonus adds depth * (65280 - h) >> 8 and a malus takes off depth *
    // h >> 8. From 2048 at depth 10 that is 632320 >> 8 = 2470, giving 4518, and 20480 >> 8 = 80,
    // giving 1968. Near the ends the shift rounds the step to 0, so a bonus leaves 65279 alone and
    // a malus leaves 1 alone.
    const Case cases[] = {
        {2048, 10, 4518, 1968},
        {4518, 10, 6891, 4342},
        {2048, 0, 2048, 2048},
        {65279, 199, 65279, 14535},
        {65280, 255, 65280, 255},
        {1, 255, 65025, 1},
        {0, 2, 510, 0},
    };
    for (const Case& c : cases) {
        h = c.start;
        history_bonus(m, c.depth);
        EXPECT_EQ(h, c.bonus) << c.start << " depth " << c.depth;
        h = c.start;
        history_malus(m, c.depth);
        EXPECT_EQ(h, c.malus) << c.start << " depth " << c.depth;
    }
    // Repeated bonuses approach the ceiling and never pass it; maluses never go below 0.
    h = 2048;
    for (int i = 0; i < 1000; ++i) {
        history_bonus(m, 199);
        ASSERT_LE(h, HISTORY_CEILING);
    }
    // The climb stalls at 65279, where 199 * 1 >> 8 is 0, so the test does not ask for the ceiling
    // itself.
    EXPECT_GT(h, 65000);
    for (int i = 0; i < 1000; ++i) {
        history_malus(m, 199);
        ASSERT_LE(h, HISTORY_CEILING);
    }
    EXPECT_LE(h, 1); // 199 * h >> 8 is 0 from here on
    // Only the moving piece's entry for the to-square changes.
    EXPECT_EQ(history_table[WHITE_KNIGHT][SQ_E2], HISTORY_START);
    EXPECT_EQ(history_table[BLACK_KNIGHT][SQ_F3], HISTORY_START);
}

TEST_F(HistoryTest, KillerUpdate) {
    board[SQ_G1] = WHITE_KNIGHT;
    board[SQ_B1] = WHITE_KNIGHT;
    board[SQ_E2] = WHITE_PAWN;
    const Move a = make_move_word(SQ_G1, SQ_F3), b = make_move_word(SQ_B1, SQ_C3),
               c = make_move_word(SQ_E2, SQ_E4);
    PlyRecord* r = current_record;
    history_bonus(a, 4);
    EXPECT_EQ(r->killer1, a);
    EXPECT_EQ(r->killer2, 0);
    history_bonus(b, 4);
    EXPECT_EQ(r->killer1, b);
    EXPECT_EQ(r->killer2, a);
    history_bonus(b, 4); // already killer1: unchanged
    EXPECT_EQ(r->killer1, b);
    EXPECT_EQ(r->killer2, a);
    history_bonus(a, 4); // killer2: the two swap
    EXPECT_EQ(r->killer1, a);
    EXPECT_EQ(r->killer2, b);
    history_bonus(c, 4); // a new move pushes killer1 down and drops killer2
    EXPECT_EQ(r->killer1, c);
    EXPECT_EQ(r->killer2, a);
    // The killers belong to the current record only; the malus never touches them.
    history_malus(b, 4);
    EXPECT_EQ(r->killer1, c);
    EXPECT_EQ(ply_stack[0].killer1, 0);
    EXPECT_EQ(ply_stack[2].killer1, 0);
}

// At excess 0 the reduction is 8, so depth 20 leaves 12 and depth 9 leaves 1. A larger excess can
// cut deeper: 200 at depth 40 leaves 29. The result stops at 0 instead of going negative, as the
// row with depth 0 shows.
TEST_F(HistoryTest, NullMoveDepthTable) {
    // {excess, depth, null-move depth}
    const int cases[][3] = {
        {200, 10, 1},    {200, 40, 29},   {0, 8, 0},      {200, 8, 0},     {1, 8, 0},
        {0, 20, 12},     {1, 20, 12},     {2, 20, 12},    {450, 30, 20},   {10000, 30, 20},
        {100, 100, 79},  {0, 0, 0},       {0, 9, 1},      {449, 30, 20},   {60, 26, 18},
    };
    for (const auto& c : cases) EXPECT_EQ(null_move_depth(c[0], c[1]), c[2]) << c[0] << " " << c[1];
    // The reduction is at least 8 and never shrinks as depth or excess grow.
    for (int d = 0; d < 200; ++d) {
        // Starts again for each depth, so growth is checked along the excess with the depth held
        // fixed.
        int previous = 0;
        for (int x = 0; x < 600; x += 7) {
            int reduction = d - null_move_depth(x, d);
            // A result of 0 has been cut off and says nothing about the reduction: at depth 5 the
            // difference would be just 5.
            if (null_move_depth(x, d) > 0) {
                EXPECT_GE(reduction, 8);
                EXPECT_GE(reduction, previous);
                previous = reduction;
            }
        }
    }
}

// The keyed entry as the ordering describes it, for cross-checking the sort.
class EvasionOrdering : public HistoryTest {
protected:
    // Takes the list by value, as the sort works in place, and appends the closing 0 that the end
    // pointer refers to. That 0 must still be last afterwards. Dropping the hash move leaves a
    // second 0 before it, so the returned list keeps its length.
    std::vector<MoveEntry> sorted(std::vector<MoveEntry> list, Move hash, bool drop) {
        list.push_back(0);
        if (drop)
            score_and_sort_moves_drop_hash(list.data() + list.size() - 1, list.data(), hash);
        else
            score_and_sort_moves(list.data() + list.size() - 1, list.data(), hash);
        EXPECT_EQ(list.back(), 0u);
        list.pop_back();
        return list;
    }
};

TEST_F(EvasionOrdering, HashCapturesKillersThenHistory) {
    // White king on e1 in check; evasions made by a few pieces.
    board[SQ_E1] = WHITE_KING;
    board[SQ_D2] = WHITE_BISHOP;
    board[SQ_B1] = WHITE_KNIGHT;
    board[SQ_H2] = WHITE_PAWN;
    const Move k_f1 = make_move_word(SQ_E1, SQ_F1), k_d1 = make_move_word(SQ_E1, SQ_D1),
               b_e3 = make_move_word(SQ_D2, SQ_E3), n_c3 = make_move_word(SQ_B1, SQ_C3),
               b_xa5 = make_move_word(SQ_D2, SQ_A5), n_xd2 = make_move_word(SQ_B1, SQ_A3),
               p_h3 = make_move_word(SQ_H2, SQ_H3);
    history_table[WHITE_KING][SQ_F1] = 9000;
    history_table[WHITE_KING][SQ_D1] = 9001; // halved like 9000: the move word breaks the tie
    history_table[WHITE_BISHOP][SQ_E3] = 65279;
    history_table[WHITE_PAWN][SQ_H3] = 100;
    current_record->killer1 = uint16_t(n_c3);
    current_record->killer2 = uint16_t(p_h3);

    // The two entries with the top bit set rank as captures although a5 and a3 are empty on this
    // board, and outside the hash slot they keep the keys given here.
    const std::vector<MoveEntry> list = {
        k_f1 | 0x00010000u,
        b_e3 | ENTRY_INTERPOSITION,
        n_c3 | ENTRY_INTERPOSITION,
        0x80050000u | b_xa5,
        0x80070000u | n_xd2,
        k_d1,
        p_h3,
    };
    // Hash move first (a capture that would not lead on its own key).
    std::vector<MoveEntry> got = sorted(list, b_xa5, false);
    // The upper 16 bits set the tiers: 0xffff for the hash move, 0x8000 and up for captures,
    // 0x7fff and 0x7ffe for the killers, then half the history score. A score of 65280 halves to
    // 0x7f80 and so stays below the killers. For f1, 9000 << 15 is 4500 << 16, and the 0x00010000
    // its entry came with lifts it above d1.
    const std::vector<MoveEntry> want = {
        0xffff0000u | b_xa5,
        0x80070000u | n_xd2,
        0x7fff0000u | ENTRY_INTERPOSITION | n_c3,
        0x7ffe0000u | p_h3,
        (MoveEntry(65278) << 15) | ENTRY_INTERPOSITION | b_e3,
        (MoveEntry(9000) << 15) | 0x00010000u | k_f1,
        (MoveEntry(9000) << 15) | k_d1,
    };
    EXPECT_EQ(got, want);

    // Hash move dropped: its entry becomes the 0 that ends the list.
    got = sorted(list, n_c3, true);
    ASSERT_EQ(got.size(), list.size());
    EXPECT_EQ(got.back(), 0u);
    EXPECT_EQ(got[0], 0x80070000u | n_xd2);
    EXPECT_EQ(got[1], 0x80050000u | b_xa5);
    EXPECT_EQ(got[2], 0x7ffe0000u | p_h3);
    EXPECT_EQ(got[3], (MoveEntry(65278) << 15) | ENTRY_INTERPOSITION | b_e3);

    // A quiet hash move leads every capture; no hash move leaves the list whole.
    got = sorted(list, k_d1, false);
    EXPECT_EQ(got[0], 0xffff0000u | k_d1);
    // A hash move of 0 matches no entry, so nothing is dropped and the last place still holds a
    // move.
    got = sorted(list, 0, true);
    EXPECT_EQ(got[0], 0x80070000u | n_xd2);
    EXPECT_NE(got.back(), 0u);
    // An empty list stays empty.
    EXPECT_TRUE(sorted({}, 0, false).empty());
}

// Hand-built positions for the null-move guard: the attack maps and king blockers are
// worked out here by a plain scan, as the evaluation would leave them in the record.
class MobileGuard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_bitboards(); }

    // Squares attacked by one piece of either colour. Black codes drop by 7 to share the switch,
    // but the pawn step tests the full code, since only a White pawn attacks upwards.
    static Bitboard piece_attacks(int piece, int s, Bitboard occupied) {
        int kind = piece > 7 ? piece - 7 : piece;
        int file = s & 7;
        switch (kind) {
        case WHITE_KING: return king_attacks[s];
        case WHITE_KNIGHT: return knight_attacks[s];
        case WHITE_BISHOP: return slider_attacks(s, occupied, bishop_directions);
        case WHITE_ROOK: return slider_attacks(s, occupied, rook_directions);
        case WHITE_QUEEN:
            return slider_attacks(s, occupied, bishop_directions) | slider_attacks(s, occupied, rook_directions);
        case WHITE_PAWN: {
            Bitboard a = 0;
            int up = piece == WHITE_PAWN ? 8 : -8;
            int t = s + up;
            if (t < 0 || t > 63) return 0;
            // The file tests stop a wrap to the other board edge: a White pawn on a2 (8) has t =
            // 16 and attacks only b3 (17), not 15, which is h2.
            if (file > 0) a |= square_bit[t - 1];
            if (file < 7) a |= square_bit[t + 1];
            return a;
        }
        }
        return 0;
    }

    // Pieces as (square, code); the king blockers of both kings are derived.
    void set_up(std::vector<std::pair<int, int>> pieces) {
        std::memset(board, 0, sizeof board);
        std::memset(bitboards, 0, sizeof bitboards);
        std::memset(piece_list, -1, sizeof piece_list);
        std::memset(ply_stack, 0, sizeof(PlyRecord) * 2);
        current_record = &ply_stack[0];
        for (auto [s, p] : pieces) {
            board[s] = int8_t(p);
            bitboards[p] |= square_bit[s];
            bitboards[p > 7 ? BLACK_PIECES : WHITE_PIECES] |= square_bit[s];
            bitboards[ALL_PIECES] |= square_bit[s];
            if (p == WHITE_KING) white_king_square = int8_t(s);
            if (p == BLACK_KING) black_king_square = int8_t(s);
            // A start index of 0 means that the piece has no list. Otherwise it takes the first
            // free slot, marked by the -1 from the memset above.
            if (piece_list_start[p]) {
                int slot = piece_list_start[p];
                while (piece_list[slot] >= 0) ++slot;
                piece_list[slot] = int8_t(s);
            }
        }
        PlyRecord* r = current_record;
        const Bitboard occ = bitboards[ALL_PIECES];
        for (int s = 0; s < 64; ++s) {
            int p = board[s];
            if (!p) continue;
            (p > 7 ? r->black_attacks : r->white_attacks) |= piece_attacks(p, s, occ);
        }
        r->white_king_blockers = blockers(white_king_square, BLACK_PIECES);
        r->black_king_blockers = blockers(black_king_square, WHITE_PIECES);
    }

    // Finds pieces of either colour that stand alone between the king and an enemy slider of the
    // fitting line; enemy is BLACK_PIECES or WHITE_PIECES. With the king on e1 and a rook on e8, a
    // knight on e2 is a blocker, but with a second piece on e5 neither is. An empty line is a
    // check and adds nothing.
    static Bitboard blockers(int king, int enemy) {
        Bitboard result = 0;
        for (int s = 0; s < 64; ++s) {
            int p = board[s];
            if (!p || (p > 7) != (enemy == BLACK_PIECES)) continue;
            int kind = p > 7 ? p - 7 : p;
            bool rook_line = (line_type[king][s] & 12) != 0, bishop_line = (line_type[king][s] & 3) != 0;
            bool slides = (rook_line && (kind == WHITE_ROOK || kind == WHITE_QUEEN)) ||
                          (bishop_line && (kind == WHITE_BISHOP || kind == WHITE_QUEEN));
            if (!slides) continue;
            Bitboard inside = between[king][s] & bitboards[ALL_PIECES];
            if (inside && !(inside & (inside - 1))) result |= inside;
        }
        return result;
    }
};

// The expected value is 1 when at least two pieces, the king included, can move; pawns do not
// count.
struct GuardCase {
    const char* what;
    std::vector<std::pair<int, int>> pieces; // White to move
    int expected;
};

const std::vector<GuardCase>& guard_cases() {
    // Squares the enemy attacks do not count for a knight: from a1 it has b3 and c2, and rooks on
    // b8 and c8 cover both, so only the king is mobile and the result is 0. Without the c8 rook,
    // c2 is open and the result is 1.
    static const std::vector<GuardCase> cases = {
        // The king and one knight: the king's count and the knight's make two.
        {"king and knight", {{SQ_E1, WHITE_KING}, {SQ_B1, WHITE_KNIGHT}, {SQ_E8, BLACK_KING}}, 1},
        {"king alone with pawns", {{SQ_E1, WHITE_KING}, {SQ_A2, WHITE_PAWN}, {SQ_H2, WHITE_PAWN},
                                   {SQ_E8, BLACK_KING}}, 0},
        {"pinned knight", {{SQ_E1, WHITE_KING}, {SQ_E2, WHITE_KNIGHT}, {SQ_E8, BLACK_ROOK},
                           {SQ_A8, BLACK_KING}}, 0},
        {"rook pinned on a file moves along it",
         {{SQ_E1, WHITE_KING}, {SQ_E2, WHITE_ROOK}, {SQ_E8, BLACK_ROOK}, {SQ_A8, BLACK_KING}}, 1},
        {"rook pinned on a diagonal is stuck",
         {{SQ_E1, WHITE_KING}, {SQ_D2, WHITE_ROOK}, {SQ_B4, BLACK_BISHOP}, {SQ_A8, BLACK_KING}}, 0},
        {"bishop pinned on a diagonal moves along it",
         {{SQ_E1, WHITE_KING}, {SQ_D2, WHITE_BISHOP}, {SQ_B4, BLACK_BISHOP}, {SQ_A8, BLACK_KING}}, 1},
        {"two knights, king boxed in",
         {{SQ_A1, WHITE_KING}, {SQ_A2, WHITE_PAWN}, {SQ_B2, WHITE_PAWN}, {SQ_B1, WHITE_KNIGHT},
          {SQ_G1, WHITE_KNIGHT}, {SQ_C8, BLACK_ROOK}, {SQ_H8, BLACK_KING}}, 1},
        {"king boxed in, one knight",
         {{SQ_A1, WHITE_KING}, {SQ_A2, WHITE_PAWN}, {SQ_B2, WHITE_PAWN}, {SQ_B1, WHITE_KNIGHT},
          {SQ_C8, BLACK_ROOK}, {SQ_H8, BLACK_KING}}, 0},
        {"knight whose every square is covered",
         {{SQ_E1, WHITE_KING}, {SQ_A1, WHITE_KNIGHT}, {SQ_B8, BLACK_ROOK}, {SQ_C8, BLACK_ROOK},
          {SQ_H8, BLACK_KING}}, 0},
        {"knight with one square left",
         {{SQ_E1, WHITE_KING}, {SQ_A1, WHITE_KNIGHT}, {SQ_B8, BLACK_ROOK}, {SQ_H8, BLACK_KING}}, 1},
        {"king and bishop stuck, only the rook moves",
         {{SQ_A1, WHITE_KING}, {SQ_A2, WHITE_PAWN}, {SQ_B1, WHITE_BISHOP}, {SQ_C2, WHITE_PAWN},
          {SQ_B2, WHITE_ROOK}, {SQ_C8, BLACK_ROOK}, {SQ_H8, BLACK_KING}}, 0},
        {"queen and rook, king boxed in",
         {{SQ_A1, WHITE_KING}, {SQ_A2, WHITE_PAWN}, {SQ_B2, WHITE_PAWN}, {SQ_B1, WHITE_ROOK},
          {SQ_D4, WHITE_QUEEN}, {SQ_G8, BLACK_KING}, {SQ_C7, BLACK_ROOK}}, 1},
    };
    return cases;
}

std::vector<std::pair<int, int>> mirrored(const std::vector<std::pair<int, int>>& pieces) {
    std::vector<std::pair<int, int>> m;
    // XOR with 56 turns the rank and the code moves by 7 to the other colour: a White knight (3)
    // on e2 (12) becomes a Black knight (10) on e7 (52).
    for (auto [s, p] : pieces) m.push_back({s ^ 56, p > 7 ? p - 7 : p + 7});
    return m;
}

// Black's pieces of each case stand on their colour-mirrored squares, so each case checks
// both twins.
TEST_F(MobileGuard, CasesAndMirrors) {
    for (const GuardCase& c : guard_cases()) {
        set_up(c.pieces);
        EXPECT_EQ(has_two_mobile_pieces_white(), c.expected) << c.what;
        set_up(mirrored(c.pieces));
        EXPECT_EQ(has_two_mobile_pieces_black(), c.expected) << c.what << " (Black)";
    }
}

// The same cases set up from FEN text, with the attack maps and king blockers the evaluation
// leaves in the record.
class MobileGuardFromFen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
    // Writes the ranks from 8 down to 1, as FEN wants. The letter string is indexed by piece code,
    // with dots at the unused 0 and 7. A run of empty squares becomes a digit before the next
    // piece or at the end of the rank, so a lone king on e1 gives 4K3.
    static std::string fen_of(const std::vector<std::pair<int, int>>& pieces, char side) {
        char squares[64];
        std::memset(squares, 0, sizeof squares);
        for (auto [s, p] : pieces) squares[s] = ".KPNBRQ.kpnbrq"[p];
        std::string fen;
        for (int rank = 7; rank >= 0; --rank) {
            int empty = 0;
            for (int file = 0; file < 8; ++file) {
                char c = squares[rank * 8 + file];
                if (!c) {
                    ++empty;
                    continue;
                }
                if (empty) fen += char('0' + empty), empty = 0;
                fen += c;
            }
            if (empty) fen += char('0' + empty);
            if (rank) fen += '/';
        }
        return fen + " " + side + " - - 0 1";
    }
};

TEST_F(MobileGuardFromFen, CasesAndMirrors) {
    for (const GuardCase& c : guard_cases()) {
        std::string fen = fen_of(c.pieces, 'w');
        // Nothing runs between parse_fen and the guard, so the record has to be complete when it
        // returns; position_ready tells whether the text was accepted.
        parse_fen(fen.c_str());
        ASSERT_EQ(position_ready, 1) << fen;
        EXPECT_EQ(has_two_mobile_pieces_white(), c.expected) << c.what << ": " << fen;
        fen = fen_of(mirrored(c.pieces), 'b');
        parse_fen(fen.c_str());
        ASSERT_EQ(position_ready, 1) << fen;
        EXPECT_EQ(has_two_mobile_pieces_black(), c.expected) << c.what << ": " << fen;
    }
}

// ---------------------------------------------------------------------------------------------
// Where the node routines apply the updates: after a quiet move's fail high (bonus at the node's
// depth and the killers), a capture's fail high (nothing), every quiet fail low while the node's
// static score lies within 100 of its bound (malus at the node's depth), and in the
// principal-variation node the quiet best move of an exact result (bonus and killers). The
// expected table is worked out here from the update formulas; the children's results are
// fixed by bounds stored for them, except where a principal-variation search runs for real.

enum class Node { PV, CUT, ALL, EXCLUDED, SHALLOW };
const char* const node_names[] = {"pv", "cut", "all", "excluded", "shallow"};
enum class Outcome { QUIET_CUTS, CAPTURE_CUTS, ALL_FAIL_LOW, EXACT_BEST };

uint16_t bonus_of(uint16_t h, int d) { return uint16_t(h + ((uint32_t(d) * (65280u - h)) >> 8)); }
uint16_t malus_of(uint16_t h, int d) { return uint16_t(h - ((uint32_t(d) * h) >> 8)); }

Move move_on(const char* t, int side) {
    int from = t[0] - 'a' + 8 * (t[1] - '1'), to = t[2] - 'a' + 8 * (t[3] - '1');
    if (side) from ^= 56, to ^= 56;
    return make_move_word(from, to, MOVE_NORMAL);
}

class HistoryInTheNodes : public SearchNodeTest {};

TEST_F(HistoryInTheNodes, UpdatesByRoleAndOutcome) {
    // Few pieces, no checks: Nxa3 the only capture, every quiet move safe.
    const char* const knight = "7k/6p1/8/8/8/p7/7P/1N4K1 w - - 0 1";
    const char* const back_rank = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"; // Ra8 mates
    const char* const queen_hangs = "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1";
    const char* const one_move = "1r5k/8/7p/7P/2p5/p7/P1P5/K7 w - - 0 1"; // only c2-c3
    struct Case {
        Node node;
        const char* fen;
        int depth;
        int gap; // beta - eval; in the principal-variation node alpha - eval, below eval - gap
        Outcome outcome;
        const char* hash; // the hash move, searched first; nullptr for none
        const char* moved; // the move whose bonus is expected
    };
    const Case cases[] = {
        {Node::PV, back_rank, 4, -100, Outcome::QUIET_CUTS, "a1a8", "a1a8"},
        {Node::PV, queen_hangs, 4, -100, Outcome::CAPTURE_CUTS, "e4d5", nullptr},
        {Node::PV, knight, 4, 99, Outcome::ALL_FAIL_LOW, nullptr, nullptr},
        {Node::PV, knight, 4, 100, Outcome::ALL_FAIL_LOW, nullptr, nullptr},
        {Node::PV, one_move, 4, -1000, Outcome::EXACT_BEST, nullptr, "c2c3"},
        {Node::CUT, knight, 10, 50, Outcome::QUIET_CUTS, "b1c3", "b1c3"},
        {Node::CUT, knight, 10, 50, Outcome::CAPTURE_CUTS, "b1a3", nullptr},
        {Node::CUT, knight, 17, 99, Outcome::ALL_FAIL_LOW, nullptr, nullptr},
        {Node::CUT, knight, 17, 100, Outcome::ALL_FAIL_LOW, nullptr, nullptr},
        {Node::ALL, knight, 10, 50, Outcome::QUIET_CUTS, "h2h4", "h2h4"},
        {Node::ALL, knight, 10, 50, Outcome::CAPTURE_CUTS, "b1a3", nullptr},
        {Node::ALL, knight, 17, 99, Outcome::ALL_FAIL_LOW, nullptr, nullptr},
        {Node::ALL, knight, 17, 100, Outcome::ALL_FAIL_LOW, nullptr, nullptr},
        {Node::EXCLUDED, knight, 10, 50, Outcome::QUIET_CUTS, "b1d2", "b1d2"},
        {Node::EXCLUDED, knight, 10, 50, Outcome::CAPTURE_CUTS, "b1a3", nullptr},
        {Node::EXCLUDED, knight, 17, 99, Outcome::ALL_FAIL_LOW, nullptr, nullptr},
        {Node::EXCLUDED, knight, 17, 100, Outcome::ALL_FAIL_LOW, nullptr, nullptr},
        {Node::SHALLOW, knight, 4, 50, Outcome::QUIET_CUTS, "g1g2", "g1g2"},
        {Node::SHALLOW, knight, 4, 50, Outcome::CAPTURE_CUTS, "b1a3", nullptr},
        {Node::SHALLOW, knight, 9, 99, Outcome::ALL_FAIL_LOW, nullptr, nullptr},
        {Node::SHALLOW, knight, 9, 100, Outcome::ALL_FAIL_LOW, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(node_names[int(c.node)]) + " d " + std::to_string(c.depth) + " gap " +
                                     std::to_string(c.gap) + " " + c.fen + " side " + char('0' + side);
            ASSERT_TRUE(set_fresh_position(c.fen, side, 64)) << what;
            PlyRecord* const node = current_record;
            const int eval = node->eval;
            const bool pv = c.node == Node::PV;
            const int alpha = eval + c.gap, beta = !pv ? eval + c.gap : c.gap < 0 ? eval - c.gap : alpha + 200;
            const Move hash = c.hash ? move_on(c.hash, side) : 0;
            const Move excluded = c.node == Node::EXCLUDED ? move_on("g1f1", side) : 0;
            // A killer from an earlier sibling, which fits no move here.
            const Move old_killer = move_on("e5e6", side);
            node->killer1 = uint16_t(old_killer);
            const uint64_t key = c.node == Node::EXCLUDED ? (white_to_move ? excluded_move_key<WHITE>(excluded)
                                                                           : excluded_move_key<BLACK>(excluded))
                                                          : node->key;
            if (hash) tt_store_lower(key, hash, 1, beta - 5000, 0);
            // Without a hash move the expected-cut node would search its position shallower
            // first; a stored move that fits no piece keeps it from that.
            else if (c.node == Node::CUT) tt_store_lower(key, UNPLAYABLE_MOVE, 1, beta - 5000, 0);

            // The children: the hash move's child fails low, every other child fails high (the
            // moves fail low), each on a bound deep enough for any search of it. A
            // principal-variation child searches for real.
            const std::vector<Move> legal = legal_moves_here();
            const int child_beta = pv ? -alpha : 1 - beta;
            const bool seeded = !(pv && c.outcome != Outcome::ALL_FAIL_LOW);
            if (seeded)
                for (Move m : legal) seed_child(m, 60, child_beta, m != hash);

            uint16_t expected[14][64];
            for (auto& row : expected)
                for (auto& h : row) h = HISTORY_START;
            Move killer1 = old_killer, killer2 = 0;
            if (c.moved) {
                const Move m = move_on(c.moved, side);
                uint16_t& h = expected[board[move_from(m)]][move_to(m)];
                h = bonus_of(h, c.depth);
                killer2 = killer1;
                killer1 = m;
            }
            if (c.outcome == Outcome::ALL_FAIL_LOW && c.gap < 100)
                for (Move m : legal) {
                    if (m == excluded || board[move_to(m)] != EMPTY) continue;
                    uint16_t& h = expected[board[move_from(m)]][move_to(m)];
                    h = malus_of(h, c.depth);
                }

            uint32_t line[PV_LINE_SIZE];
            int score = 0;
            const bool w = white_to_move;
            switch (c.node) {
            case Node::PV: score = w ? search_pv_white(alpha, beta, c.depth, line) : search_pv_black(alpha, beta, c.depth, line); break;
            case Node::CUT: score = w ? search_cut_white(beta, c.depth) : search_cut_black(beta, c.depth); break;
            case Node::ALL: score = w ? search_all_white(beta, c.depth) : search_all_black(beta, c.depth); break;
            case Node::EXCLUDED:
                score = w ? search_all_excluded_white(beta, c.depth, excluded) : search_all_excluded_black(beta, c.depth, excluded);
                break;
            case Node::SHALLOW: score = w ? search_shallow_white(beta, c.depth) : search_shallow_black(beta, c.depth); break;
            }
            switch (c.outcome) {
            case Outcome::QUIET_CUTS:
            case Outcome::CAPTURE_CUTS: EXPECT_GE(score, beta) << what; break;
            case Outcome::ALL_FAIL_LOW: EXPECT_LT(score, pv ? alpha + 1 : beta) << what; break;
            case Outcome::EXACT_BEST:
                EXPECT_GT(score, alpha) << what;
                EXPECT_LT(score, beta) << what;
                break;
            }
            // The mover's entries in full; the other side's too where no child searched.
            const int own = w ? WHITE_KING : BLACK_KING;
            for (int p = 0; p < 14; p++) {
                if (!seeded && (p < own || p >= own + 6)) continue;
                for (int s = 0; s < 64; s++)
                    EXPECT_EQ(history_table[p][s], expected[p][s]) << what << ": piece " << p << " square " << s;
            }
            EXPECT_EQ(node->killer1, killer1) << what;
            EXPECT_EQ(node->killer2, killer2) << what;
        }
    }
}

} // namespace
