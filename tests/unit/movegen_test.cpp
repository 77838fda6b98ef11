// Move generators and the stored-move validity test: perft on published positions and their
// colour mirrors, exact lists (order, keys, marks) on small positions, colour symmetry of
// every list, and the validity test against every generated move and all 32,768 move words.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/perft.h"
#include "tests/support/position_setup.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int DEPTH_CUT = 1;  // the sanitizer build is an order of magnitude slower
#else
constexpr int DEPTH_CUT = 0;
#endif

class Movegen : public ::testing::Test {
  protected:
    void SetUp() override {
        init_engine_for_tests();
        for (auto& row : history_table)
            for (auto& h : row) h = 2048;
    }
};

std::vector<MoveEntry> captures() {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_captures_white(list, bitboards[BLACK_PIECES])
                                   : gen_captures_black(list, bitboards[WHITE_PIECES]);
    EXPECT_EQ(*end, 0u);
    return std::vector<MoveEntry>(list, end);
}
std::vector<MoveEntry> captures_of(Bitboard targets) {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_captures_white(list, targets) : gen_captures_black(list, targets);
    return std::vector<MoveEntry>(list, end);
}
std::vector<MoveEntry> quiets() {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_quiets_white(list) : gen_quiets_black(list);
    EXPECT_EQ(*end, 0u);
    return std::vector<MoveEntry>(list, end);
}
std::vector<std::string> texts(const std::vector<MoveEntry>& list) {
    std::vector<std::string> out;
    for (MoveEntry e : list) out.push_back(move_text(entry_move(e)));
    return out;
}
MoveEntry mirror_entry(MoveEntry e) { return (e & ~0xfffu) | (move_from(e) ^ 56) << 6 | (move_to(e) ^ 56); }
int is_valid(Move m) { return white_to_move ? move_is_valid_white(m) : move_is_valid_black(m); }
bool in_check() {
    return white_to_move ? current_record->white_king_checkers != 0 : current_record->black_king_checkers != 0;
}

// ---------------------------------------------------------------------------------------------
// Perft

struct PerftCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};
const PerftCase perft_cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
};
// Shallower counts of the same positions, for the mirrors and the sanitizer build.
const PerftCase perft_shallow[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
};

TEST_F(Movegen, PerftPublishedPositions) {
    const PerftCase* cases = DEPTH_CUT ? perft_shallow : perft_cases;
    for (int i = 0; i < 6; i++) {
        ASSERT_TRUE(set_position(cases[i].fen)) << cases[i].fen;
        EXPECT_EQ(perft_count(cases[i].depth), cases[i].nodes) << cases[i].fen;
    }
}

TEST_F(Movegen, PerftColourMirrors) {
    for (const PerftCase& c : perft_shallow) {
        const int depth = c.depth - DEPTH_CUT;
        std::string m = mirror_fen(c.fen);
        ASSERT_TRUE(set_position(c.fen));
        const uint64_t original = perft_count(depth);
        if (!DEPTH_CUT) {
            EXPECT_EQ(original, c.nodes) << c.fen;
        }
        ASSERT_TRUE(set_position(m.c_str())) << m;
        EXPECT_EQ(perft_count(depth), original) << m;
    }
}

// Board, bitboards and piece lists agree with each other, and the key with a recount.
void expect_consistent(const char* what) {
    uint64_t key = 0;
    Bitboard boards[15] = {};
    for (int s = 0; s < 64; s++) {
        int p = board[s];
        if (!p) continue;
        ASSERT_TRUE((p >= 1 && p <= 6) || (p >= 8 && p <= 13)) << what;
        boards[p] |= square_bit[s];
        key ^= zobrist_piece[p][s];
        if (piece_list_start[p]) {
            ASSERT_EQ(piece_list[piece_slot[s]], s) << what;
        }
    }
    for (int p = 1; p <= 6; p++) boards[WHITE_PIECES] |= boards[p];
    for (int p = 8; p <= 13; p++) boards[BLACK_PIECES] |= boards[p];
    boards[ALL_PIECES] = boards[WHITE_PIECES] | boards[BLACK_PIECES];
    for (int i = 0; i < 15; i++) ASSERT_EQ(bitboards[i], boards[i]) << what << " bitboard " << i;
    for (int p = 1; p < 14; p++) {
        if (!piece_list_start[p]) continue;
        int n = 0;
        for (int i = piece_list_start[p]; piece_list[i] >= 0; i++, n++) ASSERT_EQ(board[piece_list[i]], p) << what;
        ASSERT_EQ(n, popcount(boards[p])) << what;
    }
    ASSERT_EQ(popcount(boards[WHITE_KING]), 1) << what;
    ASSERT_EQ(popcount(boards[BLACK_KING]), 1) << what;
    ASSERT_EQ(white_king_square, lsb(boards[WHITE_KING])) << what;
    ASSERT_EQ(black_king_square, lsb(boards[BLACK_KING])) << what;
    const PlyRecord* r = current_record;
    key ^= zobrist_castle[r->castling];
    if (r->ep_square) key ^= zobrist_ep_file[r->ep_square & 7];
    if (white_to_move) key ^= zobrist_side;
    ASSERT_EQ(r->key, key) << what;
}

// ---------------------------------------------------------------------------------------------
// Exact lists

TEST_F(Movegen, StartPositionQuiets) {
    set_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::vector<std::string> expected = {"a2a4", "a2a3", "b2b4", "b2b3", "c2c4", "c2c3", "d2d4",
                                         "d2d3", "e2e4", "e2e3", "f2f4", "f2f3", "g2g4", "g2g3",
                                         "h2h4", "h2h3", "b1a3", "b1c3", "g1f3", "g1h3"};
    std::vector<MoveEntry> q = quiets();
    EXPECT_EQ(texts(q), expected);
    for (MoveEntry e : q) EXPECT_EQ(e & 0xffff8000u, 2048u << 16);
    EXPECT_TRUE(captures().empty());
}

TEST_F(Movegen, CapturesOrderKeysAndPromotions) {
    // En passant, a queen push with a checking knight push, a capture-promotion of a rook.
    set_position("r7/1P6/2k5/3pP3/8/8/8/4K3 w - d6 0 1");
    std::vector<MoveEntry> expected = {
        make_move_word(SQ_E5, SQ_D6, MOVE_EN_PASSANT) | 0xb0100000u,
        make_move_word(SQ_B7, SQ_B8, MOVE_PROMOTE_QUEEN) | 0xd8000000u,
        make_move_word(SQ_B7, SQ_B8, MOVE_PROMOTE_KNIGHT) | 0xc2000000u,
        make_move_word(SQ_B7, SQ_A8, MOVE_PROMOTE_QUEEN) | 0xf0200000u,
    };
    EXPECT_EQ(captures(), expected);
    // With no targets at all, en passant and the promotions stay.
    EXPECT_EQ(captures_of(0), expected);
    // Quiets: the push, king steps, then the under-promotions (no knight on b8: it
    // would check and belongs to the capture list).
    std::vector<MoveEntry> q = quiets();
    EXPECT_EQ(texts(q), (std::vector<std::string>{"e5e6", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "b7b8r",
                                                  "b7b8b", "b7a8n", "b7a8r", "b7a8b"}));
    for (MoveEntry e : q) EXPECT_EQ(e & ENTRY_CHECK, 0u) << move_text(entry_move(e));

    // The Black twin lists the mirrored moves in the same order with the same keys.
    set_position(mirror_fen("r7/1P6/2k5/3pP3/8/8/8/4K3 w - d6 0 1").c_str());
    std::vector<MoveEntry> mirrored;
    for (MoveEntry e : expected) mirrored.push_back(mirror_entry(e));
    EXPECT_EQ(captures(), mirrored);
}

TEST_F(Movegen, CaptureListOrderAndSafeBits) {
    // Pawn captures toward the a-file before those toward the h-file, then the queen, then the
    // king, which takes the undefended knight but not the rook the e5 pawn guards.
    set_position("4k3/8/8/2p1p3/3P1r2/3nK3/8/q6Q w - - 0 1");
    std::vector<MoveEntry> expected = {
        make_move_word(SQ_D4, SQ_C5) | 0xb0100000u,
        make_move_word(SQ_D4, SQ_E5) | 0xb0100000u,
        make_move_word(SQ_H1, SQ_A1) | 0xcc100000u,
        make_move_word(SQ_E3, SQ_D3) | 0xb3200000u,
    };
    EXPECT_EQ(captures(), expected);
    // Only the pieces asked for: the queen alone.
    EXPECT_EQ(captures_of(square_bit[SQ_A1]), std::vector<MoveEntry>{expected[2]});
}

TEST_F(Movegen, NoPawnCaptureWrapsAroundTheBoard) {
    // a4 + 7 is h4 and h5 + 9 is a7: neither is a capture.
    const char* fen = "4k3/n7/8/7P/P6n/8/8/4K3 w - - 0 1";
    set_position(fen);
    EXPECT_TRUE(captures().empty());
    set_position(mirror_fen(fen).c_str());
    EXPECT_TRUE(captures().empty());
}

TEST_F(Movegen, QuietMarksCastlingAndPushes) {
    // Nb1-c3 is no check; Nf5-d6 and Nf5-g7 check the king on e8; the rook's file move to e-file
    // squares checks; a bishop uncovering the rook does not carry the mark.
    set_position("4k3/8/8/5N2/8/8/4B3/R3K2R w KQ - 0 1");
    std::vector<MoveEntry> q = quiets();
    auto find = [&](const char* t) -> MoveEntry {
        for (MoveEntry e : q)
            if (move_text(entry_move(e)) == t) return e;
        ADD_FAILURE() << "missing " << t;
        return 0;
    };
    EXPECT_EQ(texts(q)[0], "e1g1");
    EXPECT_EQ(texts(q)[1], "e1c1");
    EXPECT_EQ(entry_move(q[0]), 0x1106u);
    EXPECT_EQ(entry_move(q[1]), 0x1102u);
    EXPECT_TRUE(find("f5d6") & ENTRY_CHECK);
    EXPECT_TRUE(find("f5g7") & ENTRY_CHECK);
    EXPECT_FALSE(find("f5h6") & ENTRY_CHECK);
    EXPECT_FALSE(find("e2d3") & ENTRY_CHECK);
    EXPECT_FALSE(find("e1d1") & ENTRY_CHECK);
    EXPECT_TRUE(find("a1a8") & ENTRY_CHECK);
    EXPECT_FALSE(find("a1a7") & ENTRY_CHECK);

    // A pawn push that checks is marked.
    set_position("4k3/8/3P4/8/8/8/8/4K3 w - - 0 1");
    q = quiets();
    EXPECT_TRUE(find("d6d7") & ENTRY_CHECK);
    // A knight that uncovers the rook's check is not marked; its direct checks are.
    set_position("4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1");
    q = quiets();
    EXPECT_FALSE(find("e4c3") & ENTRY_CHECK);
    EXPECT_TRUE(find("e4d6") & ENTRY_CHECK);
    EXPECT_TRUE(find("e4f6") & ENTRY_CHECK);

    // Attacked f1: no kingside castling; attacked b1 only: queenside still listed.
    set_position("4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1");  // the f2 rook hits f1
    std::vector<std::string> t = texts(quiets());
    EXPECT_EQ(std::count(t.begin(), t.end(), "e1g1"), 0);
    set_position("4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1");  // b2 rook hits b1
    t = texts(quiets());
    EXPECT_EQ(std::count(t.begin(), t.end(), "e1c1"), 1);
    set_position("4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1");  // d2 rook hits d1
    t = texts(quiets());
    EXPECT_EQ(std::count(t.begin(), t.end(), "e1c1"), 0);

    // A blocked pawn produces nothing; a pawn blocked two squares ahead only its single push.
    set_position("4k3/8/8/8/1p6/4n3/1P2P3/4K3 w - - 0 1");
    t = texts(quiets());
    EXPECT_EQ(std::count(t.begin(), t.end(), "e2e3"), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "e2e4"), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "b2b3"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "b2b4"), 0);
}

TEST_F(Movegen, HistoryKeys) {
    set_position("4k3/8/8/8/8/8/4P3/4K1N1 w - - 0 1");
    history_table[WHITE_PAWN][SQ_E4] = 7777;
    history_table[WHITE_KNIGHT][SQ_F3] = 65280;
    for (MoveEntry e : quiets()) {
        int p = board[move_from(e)];
        EXPECT_EQ(e >> 16, history_table[p][move_to(e)]) << move_text(entry_move(e));
    }
}

// ---------------------------------------------------------------------------------------------
// Positions reached by random play from rich starts (castling, en passant, promotions, pins).

const char* rich_starts[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
};

std::vector<Move> legal_moves() {
    MoveEntry list[MOVE_LIST_SIZE];
    const bool white = white_to_move;
    if (white) perft_candidates<WHITE>(list);
    else perft_candidates<BLACK>(list);
    std::vector<Move> legal;
    for (MoveEntry* e = list; *e; e++) {
        Move m = entry_move(*e);
        bool ok = white ? perft_try<WHITE>(m) : perft_try<BLACK>(m);
        if (white) unmake_move<WHITE>(m);
        else unmake_move<BLACK>(m);
        if (ok) legal.push_back(m);
    }
    return legal;
}

std::vector<std::string> random_positions(int games, int plies, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    for (int g = 0; g < games; g++) {
        set_position(rich_starts[g % 6]);
        for (int ply = 0; ply < plies; ply++) {
            out.push_back(current_fen());
            std::vector<Move> legal = legal_moves();
            if (legal.empty()) break;
            Move m = legal[rng() % legal.size()];
            if (white_to_move) perft_try<WHITE>(m);
            else perft_try<BLACK>(m);
        }
    }
    return out;
}

TEST_F(Movegen, ListsAreColourSymmetric) {
    for (const std::string& fen : random_positions(24, 40, 1)) {
        set_position(fen.c_str());
        if (in_check()) continue;
        std::vector<MoveEntry> c = captures(), q = quiets();
        for (MoveEntry& e : c) e = mirror_entry(e);
        for (MoveEntry& e : q) e = mirror_entry(e);
        std::string m = mirror_fen(fen);
        set_position(m.c_str());
        std::vector<MoveEntry> mc = captures(), mq = quiets();
        std::sort(c.begin(), c.end());
        std::sort(q.begin(), q.end());
        std::sort(mc.begin(), mc.end());
        std::sort(mq.begin(), mq.end());
        EXPECT_EQ(mc, c) << fen;
        EXPECT_EQ(mq, q) << fen;
    }
}

TEST_F(Movegen, ListsHoldEachMoveOnceAndAllPassValidity) {
    for (const std::string& fen : random_positions(24, 40, 2)) {
        set_position(fen.c_str());
        std::vector<MoveEntry> all = captures();
        if (!in_check()) {
            std::vector<MoveEntry> q = quiets();
            all.insert(all.end(), q.begin(), q.end());
        }
        std::vector<Move> moves;
        for (MoveEntry e : all) {
            Move m = entry_move(e);
            moves.push_back(m);
            EXPECT_EQ(is_valid(m), 1) << fen << " " << move_text(m);
        }
        std::sort(moves.begin(), moves.end());
        EXPECT_TRUE(std::adjacent_find(moves.begin(), moves.end()) == moves.end()) << fen;
    }
}

// Every move word that passes can be made and unmade without corrupting the position, and
// names a from/to pair some generated move has.
TEST_F(Movegen, ValidityOverAllMoveWords) {
    std::vector<std::string> fens = random_positions(DEPTH_CUT ? 6 : 12, 30, 3);
    for (size_t i = 0; i < fens.size(); i += 3) {
        set_position(fens[i].c_str());
        std::vector<MoveEntry> all = captures();
        std::vector<MoveEntry> q = quiets();
        all.insert(all.end(), q.begin(), q.end());
        std::vector<int> pairs;
        for (MoveEntry e : all) pairs.push_back(int(e & 0xfff));
        EXPECT_EQ(is_valid(0), 0);
        for (Move m = 1; m < 0x8000; m++) {
            if (!is_valid(m)) continue;
            ASSERT_TRUE(std::find(pairs.begin(), pairs.end(), int(m & 0xfff)) != pairs.end())
                << move_text(m) << " kind " << (m >> 12);
            int8_t before[64];
            std::memcpy(before, board, sizeof board);
            Bitboard bb_before[15];
            std::memcpy(bb_before, bitboards, sizeof bitboards);
            PlyRecord* rec = current_record;
            bool white = white_to_move;
            if (white) make_move<WHITE>(m);
            else make_move<BLACK>(m);
            expect_consistent(move_text(m).c_str());
            if (white) unmake_move<WHITE>(m);
            else unmake_move<BLACK>(m);
            ASSERT_EQ(current_record, rec);
            ASSERT_EQ(std::memcmp(before, board, sizeof board), 0) << move_text(m);
            ASSERT_EQ(std::memcmp(bb_before, bitboards, sizeof bitboards), 0) << move_text(m);
        }
    }
}

TEST_F(Movegen, ValidityEdgeCases) {
    // Rook a5-h5 with a pawn on a5 is no pawn capture; en passant only onto the ep square.
    set_position("4k3/8/8/P6r/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_A5, SQ_H5)), 0);
    set_position("4k3/r7/8/7P/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_H5, SQ_A7)), 0);
    set_position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E5, SQ_D6, MOVE_EN_PASSANT)), 1);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E5, SQ_F6, MOVE_EN_PASSANT)), 0);
    set_position("4k3/8/5n2/3pP3/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E5, SQ_F6, MOVE_EN_PASSANT)), 0);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E5, SQ_F6)), 1);
    // Black twin: h-file pawn onto the a-file of the same rank.
    set_position("4k3/8/8/8/R6p/8/8/4K3 b - - 0 1");
    EXPECT_EQ(move_is_valid_black(make_move_word(SQ_H4, SQ_A4)), 0);
    // A push onto the enemy king.
    set_position("8/4k3/4P3/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E6, SQ_E7)), 0);

    set_position("r3k2r/1P6/8/8/8/8/6p1/R3K2R w KQkq - 0 1");
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_B7, SQ_B8)), 0);  // no promotion kind
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_B7, SQ_B8, MOVE_PROMOTE_ROOK)), 1);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_B7, SQ_A8, MOVE_PROMOTE_QUEEN)), 1);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_A1, SQ_E1)), 0);  // own piece
    EXPECT_EQ(move_is_valid_white(0x1106), 0);  // the g2 pawn attacks f1
    EXPECT_EQ(move_is_valid_white(0x1102), 1);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E1, SQ_D1, MOVE_CASTLE)), 1);  // a plain step
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_A1, SQ_A4, MOVE_CASTLE)), 0);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_A1, SQ_A8)), 1);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_A1, SQ_A8, MOVE_EN_PASSANT)), 0);
    set_position("r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq - 0 1");
    EXPECT_EQ(move_is_valid_black(0x1f3e), 1);
    EXPECT_EQ(move_is_valid_black(0x1f3a), 0);  // the b7 pawn attacks c8
    EXPECT_EQ(move_is_valid_black(make_move_word(SQ_G2, SQ_H1, MOVE_PROMOTE_KNIGHT)), 1);
    EXPECT_EQ(move_is_valid_black(make_move_word(SQ_G2, SQ_G1)), 0);
    // A lost right refuses castling; a piece on b1 refuses queenside castling.
    set_position("r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1");
    EXPECT_EQ(move_is_valid_white(0x1106), 0);
    EXPECT_EQ(move_is_valid_white(0x1102), 1);
    set_position("r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1");
    EXPECT_EQ(move_is_valid_white(0x1102), 0);
    // A destination holding the enemy king; a slider through a piece; pushes into pieces.
    set_position("4k3/8/8/8/8/8/3p4/R3K2R w - - 0 1");
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E1, SQ_D2)), 1);
    set_position("4k3/8/8/8/p7/8/8/R2QK3 w - - 0 1");
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_A1, SQ_A8)), 0);  // through the a4 pawn
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_A1, SQ_A4)), 1);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_D1, SQ_H5)), 1);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_D1, SQ_H6)), 0);  // no line
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_A1, SQ_E1)), 0);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_A1, SQ_C1)), 1);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_A1, SQ_D1)), 0);
    set_position("4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1");
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E2, SQ_E3)), 1);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E2, SQ_E4)), 0);
    set_position("4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1");
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E2, SQ_E3)), 0);
    EXPECT_EQ(move_is_valid_white(make_move_word(SQ_E2, SQ_E4)), 0);
}

}  // namespace
