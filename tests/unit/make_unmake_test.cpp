// Board set-up, make and unmake, and the null move: the start position's derived fields, the
// key composition rules, every incremental field against a from-scratch recompute after each
// make of random legal games, the exact restore after each unmake, and the edge cases of
// castling rights, en passant, promotions and list order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "evaluation/material_table.h"
#include "naive_board.h"
#include "position/null_move.h"
#include "search/history.h"

using namespace naive;

namespace {

// Fixture shared by the tests below. SetUp puts the engine back at the start position, so a test
// may leave another position loaded, but it must itself put back globals such as the clock and the
// time limits.
class Board : public ::testing::Test {
  protected:
    void SetUp() override {
        init_engine_for_tests();
        new_game();
        // Slot 0 of the key history holds the root key. The repetition check in NullMoveDraws
        // looks back to it, so it has to match the record the game starts from.
        key_history[0] = ply_stack[0].key;
    }
};

// Builds a move word from square names. The kind isn't worked out from the board, so castling, en
// passant and promotions must pass theirs, and unmake must get the same word as make.
Move mv(const char* from, const char* to, Move kind = MOVE_NORMAL) {
    return make_move_word(square_of(from), square_of(to), kind);
}

TEST_F(Board, StartPositionFields) {
    const PlyRecord* r = current_record;
    EXPECT_EQ(r, &ply_stack[0]);
    EXPECT_EQ(r->castling, 15);
    EXPECT_EQ(r->ep_square, 0);
    EXPECT_EQ(r->fifty, 0);
    // The signature is the table index shifted left by 8 with a phase sum in the low byte:
    // 0x06683F is 419903 and 0x20 is 32. The phase counts 1 per minor, 3 per rook and 6 per queen:
    // 8 + 12 + 12 = 32.
    EXPECT_EQ(r->material_signature, 0x06683F20u);
    EXPECT_EQ(r->material_signature & 0xff, 32u);
    // 419903 is the last index of the table, since the start position has each piece count at the
    // highest value its digit can hold.
    EXPECT_EQ(material_index(r->material_signature), 419903u);
    EXPECT_EQ(position_ready, 1);
    EXPECT_EQ(position_record, r);
    EXPECT_EQ(white_to_move, 1);
    EXPECT_EQ(white_king_square, SQ_E1);
    EXPECT_EQ(black_king_square, SQ_E8);
    EXPECT_EQ(key_history_index, 0);
    // Groups in square order: b1 and g1 knights, then the -1.
    EXPECT_EQ(piece_list[1], SQ_B1);
    EXPECT_EQ(piece_list[2], SQ_G1);
    EXPECT_EQ(piece_list[3], -1);
    // A group with a single piece has the same form: the square, then the -1 that ends a walk over
    // the group.
    EXPECT_EQ(piece_list[77], SQ_D8);
    EXPECT_EQ(piece_list[78], -1);
    expect_incremental_state();
}

// Rebuilds both keys from the board. The full key takes in every piece, the castling rights and,
// with White to move, the side key. The pawn key takes pawns, both kings, the rights and a seed,
// but not the side to move.
TEST_F(Board, StartKeyComposition) {
    const PlyRecord* r = current_record;
    uint64_t pawns = 0, pieces = 0;
    for (int s = 0; s < 64; s++) {
        if (board[s] == WHITE_PAWN || board[s] == BLACK_PAWN) pawns ^= zobrist_piece[board[s]][s];
        if (board[s] != EMPTY) pieces ^= zobrist_piece[board[s]][s];
    }
    EXPECT_EQ(r->pawn_key ^ pawns,
              zobrist_piece[WHITE_KING][SQ_E1] ^ zobrist_piece[BLACK_KING][SQ_E8] ^ zobrist_castle[15] ^ PAWN_KEY_SEED);
    EXPECT_EQ(r->key, pieces ^ zobrist_castle[15] ^ zobrist_side);
}

TEST_F(Board, InitMemoryAndNewGameResetTables) {
    // Each table gets a value it can't hold after a reset, so a table that new_game skipped would
    // show up below.
    history_table[WHITE_KNIGHT][SQ_F3] = 7;
    gain_table[WHITE_KNIGHT][100] = 5;
    eval_cache[123] = 99;
    tt_generation = 3;
    new_game();
    // History starts from 2048 rather than zero, unlike the gains and the evaluation cache.
    EXPECT_EQ(history_table[WHITE_KNIGHT][SQ_F3], 2048);
    EXPECT_EQ(gain_table[WHITE_KNIGHT][100], 0);
    EXPECT_EQ(eval_cache[123], 0u);
    EXPECT_EQ(tt_generation, 0u);
    EXPECT_NE(pawn_hash, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pawn_hash) % 64, 0u);
}

// The index has digits for at most two knights, two rooks, one queen and one bishop of each square
// shade per side. One more piece would carry into the next digit and name other material, so the
// signature gets the overflow flag instead.
TEST_F(Board, OverflowAtSetUp) {
    struct Case {
        const char* fen;
        bool overflow;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", false},     // c1 dark, f1 light
        {"4k3/8/8/8/8/8/8/2B1K1B1 w - - 0 1", true},     // c1 and g1 both dark
        {"4k3/8/8/8/8/8/8/3QKQ2 w - - 0 1", true},       // two queens
        {"4k3/8/8/8/8/8/8/1NN1KN2 w - - 0 1", true},     // three knights
        {"1nn1k3/8/8/8/8/8/8/4K3 w - - 0 1", false},     // two knights fit
        {"r1r1kr2/8/8/8/8/8/8/4K3 w - - 0 1", true},     // three Black rooks
        {"2b1kb2/8/8/8/8/8/8/4K3 w - - 0 1", false},     // c8 light, f8 dark
        {"1b1bk3/8/8/8/8/8/8/4K3 w - - 0 1", true},      // b8 and d8 both dark
    };
    for (const Case& c : cases) {
        load_fen(c.fen);
        EXPECT_EQ((current_record->material_signature & MATERIAL_OVERFLOW) != 0, c.overflow) << c.fen;
        expect_incremental_state();
    }
}

// The entries by square shade are the piece's own, except a bishop on a dark square, which
// takes its dark-bishop code's; every code that stands on the board.
TEST(MaterialDelta, ByShadeFollowsThePieceCodes) {
    // The first subscript is the shade of the square, 0 for light and 1 for dark. The second is
    // the plain piece code, so a caller need not pick the dark-bishop code itself.
    for (int code = 0; code <= BLACK_QUEEN; code++) {
        EXPECT_EQ(material_delta_by_shade[0][code], material_delta[code]) << code;
        const int dark = code == WHITE_BISHOP ? WHITE_DARK_BISHOP : code == BLACK_BISHOP ? BLACK_DARK_BISHOP : code;
        EXPECT_EQ(material_delta_by_shade[1][code], material_delta[dark]) << code;
    }
}

// e2-e4 sets no en-passant square (no Black pawn beside e4); after e4 d5 e5 f5 it is f6.
TEST_F(Board, EnPassantSquareOnlyWithACapturer) {
    uint64_t start = current_record->key;
    make_move_white(mv("e2", "e4"));
    EXPECT_EQ(current_record->ep_square, 0);
    // The key changes by the pawn's two squares and the side to move alone. With no capturer there
    // is no en-passant term, so the same position reached by single steps has the same key.
    EXPECT_EQ(current_record->key,
              start ^ zobrist_piece[WHITE_PAWN][SQ_E2] ^ zobrist_piece[WHITE_PAWN][SQ_E4] ^ zobrist_side);
    make_move_black(mv("d7", "d5"));
    EXPECT_EQ(current_record->ep_square, 0); // no White pawn on c5 or e5
    make_move_white(mv("e4", "e5"));
    make_move_black(mv("f7", "f5"));
    // The White pawn on e5 stands beside f5, so the double step now leaves a target square, f6,
    // behind the pawn.
    EXPECT_EQ(current_record->ep_square, SQ_F6);
    expect_incremental_state();
    uint64_t with_ep = current_record->key;
    make_move_white(mv("e5", "f6", MOVE_EN_PASSANT));
    EXPECT_EQ(board[SQ_F5], EMPTY);
    // The record shows no captured piece although a pawn has gone from f5. Unmake has to learn of
    // it from the move kind, and puts it back beside the destination rather than on it.
    EXPECT_EQ(current_record->captured, 0);
    expect_incremental_state();
    unmake_move_white(mv("e5", "f6", MOVE_EN_PASSANT));
    EXPECT_EQ(board[SQ_F5], BLACK_PAWN);
    EXPECT_EQ(current_record->key, with_ep);
    // Without the en-passant square the key would lack exactly the f-file key.
    PlyRecord without_ep = *current_record;
    // Works on a copy of the record, so the live one keeps its f6 square. File numbers start at 0
    // for the a-file, which makes the f-file 5.
    without_ep.ep_square = 0;
    EXPECT_EQ(with_ep, recompute(&without_ep).key ^ zobrist_ep_file[5]);
}

TEST_F(Board, CastlingRightsAndKeys) {
    load_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    uint64_t key = current_record->key, pawn_key = current_record->pawn_key;

    make_move_white(mv("e1", "e2"));
    // White's two rights are the low bits: 15 without 3 leaves 12. The keys change by the table
    // entry for the set of rights lost, here entry 3, not by one entry out and another in.
    EXPECT_EQ(current_record->castling, 12);
    EXPECT_EQ(current_record->key ^ key,
              zobrist_castle[3] ^ zobrist_piece[WHITE_KING][SQ_E1] ^ zobrist_piece[WHITE_KING][SQ_E2] ^ zobrist_side);
    EXPECT_EQ(current_record->pawn_key ^ pawn_key,
              zobrist_castle[3] ^ zobrist_piece[WHITE_KING][SQ_E1] ^ zobrist_piece[WHITE_KING][SQ_E2]);
    // Losing castling rights doesn't reset the counter: a plain king move still counts as
    // reversible.
    EXPECT_EQ(current_record->fifty, 1);
    unmake_move_white(mv("e1", "e2"));

    make_move_white(mv("h1", "h5"));
    EXPECT_EQ(current_record->castling, 15 & ~CASTLE_WHITE_KINGSIDE);
    // Rooks are not part of the pawn key, so a rook move alters it through the lost right alone.
    EXPECT_EQ(current_record->pawn_key ^ pawn_key, zobrist_castle[CASTLE_WHITE_KINGSIDE]);
    unmake_move_white(mv("h1", "h5"));

    make_move_white(mv("a1", "a8"));
    // One move can cost both sides a right: the rook leaves a1 and captures on a8, so both corner
    // squares must be looked at.
    EXPECT_EQ(current_record->castling, 15 & ~CASTLE_WHITE_QUEENSIDE & ~CASTLE_BLACK_QUEENSIDE);
    EXPECT_EQ(current_record->captured, BLACK_ROOK);
    EXPECT_EQ(current_record->fifty, 0);
    expect_incremental_state();
    unmake_move_white(mv("a1", "a8"));

    // Castling both ways for both sides resets the counter and moves the rook.
    struct Castle {
        bool white;
        const char* from;
        const char* to;
        const char* rook_from;
        const char* rook_to;
        int rights_left;
    } castles[] = {
        {true, "e1", "g1", "h1", "f1", 12},
        {true, "e1", "c1", "a1", "d1", 12},
        {false, "e8", "g8", "h8", "f8", 3},
        {false, "e8", "c8", "a8", "d8", 3},
    };
    for (const Castle& c : castles) {
        load_fen(c.white ? "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1" : "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 1");
        // Gives the counter a value other than zero, so that the reset by castling can be seen. It
        // comes before the snapshot because unmake has to bring back the 7.
        current_record->fifty = 7;
        Snapshot before = Snapshot::take();
        Move m = mv(c.from, c.to, MOVE_CASTLE);
        make(m);
        EXPECT_EQ(current_record->fifty, 0);
        EXPECT_EQ(current_record->castling, c.rights_left);
        EXPECT_EQ(board[square_of(c.rook_to)], c.white ? WHITE_ROOK : BLACK_ROOK);
        EXPECT_EQ(board[square_of(c.rook_from)], EMPTY);
        expect_incremental_state();
        unmake(m);
        before.expect_restored();
    }
}

TEST_F(Board, PromotionsAndOverflow) {
    struct Case {
        const char* fen;
        Move kind;
        const char* from;
        const char* to;
        // Make uses a coarser test than set-up: it sets the flag if the side already has a piece
        // of the promoted kind, even where the index has room. Bishops on f1 and b8 differ in
        // shade and would fit at set-up, yet promoting to the second one sets the flag.
        bool overflow;
    } cases[] = {
        {"1n2k3/P7/8/8/8/8/8/3QK3 w - - 0 1", MOVE_PROMOTE_QUEEN, "a7", "a8", true},   // queen already there
        {"1n2k3/P7/8/8/8/8/8/3QK3 w - - 0 1", MOVE_PROMOTE_KNIGHT, "a7", "a8", false}, // first knight
        {"1n2k3/P7/8/8/8/8/8/3QK3 w - - 0 1", MOVE_PROMOTE_ROOK, "a7", "b8", false},   // capturing
        {"4k3/P7/8/8/8/8/8/4KB2 w - - 0 1", MOVE_PROMOTE_BISHOP, "a7", "a8", true},    // f1 light, a8 light
        {"4k3/1P6/8/8/8/8/8/4KB2 w - - 0 1", MOVE_PROMOTE_BISHOP, "b7", "b8", true},   // b8 dark: any bishop
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", MOVE_PROMOTE_BISHOP, "b7", "b8", false},
        {"4k3/8/8/8/8/8/6p1/2q1K3 b - - 0 1", MOVE_PROMOTE_QUEEN, "g2", "g1", true},
        {"4k3/8/8/8/8/8/6p1/4K2R b - - 0 1", MOVE_PROMOTE_KNIGHT, "g2", "h1", false},  // takes the rook
    };
    for (const Case& c : cases) {
        load_fen(c.fen);
        Snapshot before = Snapshot::take();
        Move m = mv(c.from, c.to, c.kind);
        make(m);
        EXPECT_EQ((current_record->material_signature & MATERIAL_OVERFLOW) != 0, c.overflow) << c.fen;
        EXPECT_EQ(current_record->fifty, 0);
        expect_incremental_state();
        unmake(m);
        before.expect_restored();
    }
}

// A captured piece goes back to the end of its group.
TEST_F(Board, CaptureOfTheMiddlePieceOfAGroup) {
    load_fen("4k3/8/8/8/8/2n1n1n1/3P4/4K3 w - - 0 1");
    EXPECT_EQ(piece_list[44], SQ_C3);
    EXPECT_EQ(piece_list[45], SQ_E3);
    EXPECT_EQ(piece_list[46], SQ_G3);
    Snapshot before = Snapshot::take();
    Move m = mv("d2", "e3");
    make_move_white(m);
    EXPECT_EQ(current_record->captured, BLACK_KNIGHT);
    // The last piece of the group fills the gap: g3 moves from slot 46 to 45, and 46 takes the -1.
    // The record keeps 46, the slot the victim returns to on unmake.
    EXPECT_EQ(current_record->captured_slot, 46);
    EXPECT_EQ(piece_list[44], SQ_C3);
    EXPECT_EQ(piece_list[45], SQ_G3);
    EXPECT_EQ(piece_list[46], -1);
    expect_incremental_state();
    unmake_move_white(m);
    before.expect_restored();
    // Unmake restores the set of squares but not their order: c3, e3, g3 has become c3, g3, e3.
    // Code that walks a group across a make and unmake can't rely on a piece keeping its slot, and
    // the snapshot comparison has to allow for this.
    EXPECT_EQ(piece_list[44], SQ_C3);
    EXPECT_EQ(piece_list[45], SQ_G3);
    EXPECT_EQ(piece_list[46], SQ_E3);
    EXPECT_EQ(piece_list[47], -1);
}

TEST_F(Board, MakeUnmakeCountsANode) {
    uint64_t nodes = node_count;
    Snapshot before = Snapshot::take();
    make_move_white(mv("g1", "f3"));
    EXPECT_EQ(key_history_index, 1);
    EXPECT_EQ(current_record, &ply_stack[1]);
    EXPECT_EQ(current_record->ply, 1);
    EXPECT_EQ(current_record->move, mv("g1", "f3"));
    EXPECT_EQ(current_record->fifty, 1);
    unmake_move_white(mv("g1", "f3"));
    before.expect_restored();
    // The pair adds one node in total, however many fields it touches.
    EXPECT_EQ(node_count, nodes + 1);
}

// Stands still at 1000 ms, so the elapsed time in the test below doesn't depend on how fast the
// machine runs.
int64_t frozen_clock_ms() { return 1000; }

// Every poll_mask + 1 nodes of a search, unmake runs the time check: here the hard limit is
// already past, so the check raises the stop (and returns before reading any input).
TEST_F(Board, UnmakePollsTheClock) {
    // The clock source, the mask and the limit are globals that outlive this test, so they are
    // saved here and put back at the end.
    int64_t (*saved_clock)() = ms_clock_source;
    ms_clock_source = frozen_clock_ms;
    int32_t saved_mask = poll_mask;
    int64_t saved_hard = time_hard_us;
    poll_mask = 1023;
    search_start_us = 0;
    time_hard_us = 10; // elapsed is 1,000,000 us
    pondering = 0;
    stop_search = 0;

    struct Case {
        // Traced with the mask 1023: counts of 1022, 1023 and 2047 become 1023, 1024 and 2048. The
        // check falls due at 1024 and 2048, so the first case doesn't stop. The third reaches 1024
        // too, but with no search running nothing is polled.
        uint8_t searching;
        uint64_t nodes_before;
        uint8_t stop;
    } cases[] = {{1, 1022, 0}, {1, 1023, 1}, {0, 1023, 0}, {1, 2047, 1}};
    for (const Case& c : cases) {
        searching = c.searching;
        node_count = c.nodes_before;
        // Cleared for each case, or the stop raised by the second case would still be set in the
        // third.
        stop_search = 0;
        make_move_white(mv("e2", "e4"));
        unmake_move_white(mv("e2", "e4"));
        EXPECT_EQ(node_count, c.nodes_before + 1);
        EXPECT_EQ(stop_search, c.stop) << c.nodes_before;
    }
    // The last case leaves both flags set. Left on, they would let unmake in later tests poll the
    // clock as if a search were running.
    searching = 0;
    stop_search = 0;
    poll_mask = saved_mask;
    time_hard_us = saved_hard;
    ms_clock_source = saved_clock;
}

// The rook routines on their own: board, list and the current record's key and sum.
TEST_F(Board, CastleRookRoutines) {
    RandomPieceSquares psq;
    load_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    struct Case {
        bool white;
        int king_to, rook_from, rook_to;
    } cases[] = {{true, SQ_G1, SQ_H1, SQ_F1}, {true, SQ_C1, SQ_A1, SQ_D1},
                 {false, SQ_G8, SQ_H8, SQ_F8}, {false, SQ_C8, SQ_A8, SQ_D8}};
    for (const Case& c : cases) {
        uint64_t key = current_record->key;
        PackedScore sum = current_record->psq_score;
        int rook = c.white ? WHITE_ROOK : BLACK_ROOK;
        // The routines are told where the king lands and derive the rook's squares from it: g1
        // means h1 to f1, c1 means a1 to d1.
        if (c.white) make_castle_rook_white(c.king_to);
        else make_castle_rook_black(c.king_to);
        EXPECT_EQ(board[c.rook_to], rook);
        EXPECT_EQ(board[c.rook_from], EMPTY);
        // The list and the slot table must stay inverse to each other: the slot stored for the
        // rook's new square has to hold that square.
        EXPECT_EQ(piece_list[piece_slot[c.rook_to]], c.rook_to);
        EXPECT_EQ(current_record->key, key ^ zobrist_piece[rook][c.rook_from] ^ zobrist_piece[rook][c.rook_to]);
        EXPECT_EQ(current_record->psq_score,
                  packed_add(sum, packed_sub(piece_square_table[rook][c.rook_to], piece_square_table[rook][c.rook_from])));
        if (c.white) unmake_castle_rook_white(c.king_to);
        else unmake_castle_rook_black(c.king_to);
        // The undo routines are relied on for the board and the list alone. Key and sum belong to
        // the record, which a full unmake leaves by stepping back, so here they are put back by
        // hand before the state is checked.
        current_record->key = key;
        current_record->psq_score = sum;
        expect_incremental_state();
    }
    // Any other square does nothing.
    Snapshot before = Snapshot::take();
    // Neither e1 nor d8 is a square a castling king lands on, so both calls must leave the
    // position as it was.
    make_castle_rook_white(SQ_E1);
    unmake_castle_rook_black(SQ_D8);
    before.expect_restored();
}

TEST_F(Board, EnPassantNeighbourTables) {
    for (int f = 0; f < 8; f++) {
        // A White double step lands on rank 4, index 3, and a Black pawn able to capture it stands
        // on a neighbouring file of that rank. For the e-file that gives d4 and f4; the a-file has
        // b4 alone.
        EXPECT_EQ(ep_adjacent_white[f], adjacent_files[f] & rank_mask[3]) << f;
        EXPECT_EQ(ep_adjacent_black[f], adjacent_files[f] & rank_mask[4]) << f;
    }
}

// Random legal games from every test position: after each make every incremental field equals
// a recompute; after each unmake the position equals the snapshot taken before the make. All
// legal moves of every position along the line are made and unmade, then one is played.
TEST_F(Board, RandomGamesAgainstRecompute) {
    RandomPieceSquares psq;
    // The fixed seed gives the same games on each run, so a failure can be reproduced.
    Random rnd(20261221);
    std::map<Move, int> kinds_seen;
    int captures_of_home_rooks = 0;
    for (int round = 0; round < 3; round++) {
        for (const std::string& fen : test_positions()) {
            load_fen(fen);
            std::vector<Move> line;
            for (int ply = 0; ply < 120; ply++) {
                std::vector<Move> moves = legal_moves();
                if (moves.empty()) break;
                for (Move m : moves) {
                    Snapshot before = Snapshot::take();
                    // Make moves on to the next record and leaves this one alone, so the parent's
                    // fields can still be read after the move.
                    const PlyRecord* p = current_record;
                    // Read before the move changes the board. For en passant the destination is
                    // empty, so the victim counts as none, in line with the captured field.
                    int victim = board[move_to(m)];
                    // The flag is inherited: a later capture doesn't clear it, even when the
                    // remaining material would fit the index again.
                    uint32_t expected_overflow = p->material_signature & MATERIAL_OVERFLOW;
                    if (m & MOVE_PROMOTION) {
                        // The promotion kinds carry 4 to 7 in their top bits, knight to queen.
                        // Taking off 4 gives the offset from the side's knight code, so piece
                        // codes and promotion kinds must keep the same order.
                        int q = (white_to_move ? WHITE_KNIGHT : BLACK_KNIGHT) + int((move_kind(m) >> 12) - 4);
                        if (bitboards[q]) expected_overflow = MATERIAL_OVERFLOW;
                    }
                    int to = move_to(m);
                    if ((to == SQ_A1 || to == SQ_H1 || to == SQ_A8 || to == SQ_H8) && kind_of(victim) == WHITE_ROOK)
                        captures_of_home_rooks++;
                    kinds_seen[move_kind(m)]++;
                    make(m);
                    SCOPED_TRACE(fen + " ply " + std::to_string(ply) + " move " + std::to_string(m));
                    expect_incremental_state();
                    const PlyRecord* n = current_record;
                    EXPECT_EQ(n->material_signature & MATERIAL_OVERFLOW, expected_overflow);
                    EXPECT_EQ(n->ply, int8_t(p->ply + 1));
                    EXPECT_EQ(n->move, m);
                    EXPECT_EQ(n->captured, move_kind(m) == MOVE_EN_PASSANT ? 0 : victim);
                    // The board is read after the move, so the destination holds the piece that
                    // moved. A promoted pawn is no longer a pawn there, which is why promotions
                    // need their own term; en passant is covered by the pawn.
                    bool irreversible = victim != EMPTY || kind_of(board[to]) == WHITE_PAWN ||
                                        (m & MOVE_PROMOTION) || move_kind(m) == MOVE_CASTLE;
                    EXPECT_EQ(n->fifty, irreversible ? 0 : p->fifty + 1);
                    unmake(m);
                    before.expect_restored();
                    // Stops at the first bad move. Later moves would start from a damaged position
                    // and bury the cause under further failures.
                    if (::testing::Test::HasFailure()) return;
                }
                Move m = moves[size_t(rnd.below(int(moves.size())))];
                make(m);
                line.push_back(m);
                // Ends the game while the counter is still below the 100 plies of the fifty-move
                // rule.
                if (current_record->fifty > 90) break;
            }
            // Moves are taken back last first, because each unmake needs the exact position its
            // own make left.
            while (!line.empty()) {
                unmake(line.back());
                line.pop_back();
            }
            EXPECT_EQ(current_record, &ply_stack[0]);
            EXPECT_EQ(key_history_index, 0);
            expect_incremental_state();
        }
    }
    // Guards the test itself: random games could miss a rare kind of move, and the checks above
    // would then pass without having tried it.
    for (Move kind : {MOVE_NORMAL, MOVE_CASTLE, MOVE_EN_PASSANT, MOVE_PROMOTE_KNIGHT, MOVE_PROMOTE_BISHOP,
                      MOVE_PROMOTE_ROOK, MOVE_PROMOTE_QUEEN})
        EXPECT_GT(kinds_seen[kind], 0) << "no move of kind " << kind;
    EXPECT_GT(captures_of_home_rooks, 0);
}

// Perft with the naive lister through make and unmake, on published counts.
TEST_F(Board, NaivePerft) {
    struct Case {
        // The index picks an entry of test_positions(), so reordering that list breaks the pairing
        // with the counts.
        int index, depth;
        uint64_t nodes;
    } cases[] = {{0, 3, 8902}, {1, 2, 2039}, {2, 4, 43238}, {3, 3, 9467}, {5, 2, 1486}, {6, 2, 2079}};
    for (const Case& c : cases) {
        load_fen(test_positions()[size_t(c.index)]);
        EXPECT_EQ(perft(c.depth), c.nodes) << test_positions()[size_t(c.index)];
    }
}

// ---------------------------------------------------------------------------------------------
// Null move

TEST_F(Board, NullMoveClearsEnPassant) {
    make_move_white(mv("e2", "e4"));
    make_move_black(mv("a7", "a6"));
    make_move_white(mv("e4", "e5"));
    make_move_black(mv("d7", "d5"));
    ASSERT_EQ(current_record->ep_square, SQ_D6);
    // The null move hands the attack sets on to the next record rather than computing them, so
    // they must be built for this position first.
    start_attack_maps(current_record);
    compute_attack_info();
    current_record->eval = 37;
    current_record->eval_positional = -12;
    // The evaluation values and flags are set by hand to something other than zero, so that what
    // is negated, copied or cleared can be told apart below.
    current_record->material_flags = MAT_WHITE_MAY_NULL | MAT_BLACK_MAY_NULL;
    const PlyRecord* p = current_record;
    uint64_t nodes = node_count, nulls = null_move_count;
    Snapshot before = Snapshot::take();

    make_null_move();
    const PlyRecord* n = current_record;
    EXPECT_EQ(n, p + 1);
    EXPECT_EQ(n->ep_square, 0);
    // Passing changes the side and drops the en-passant square, here on the d-file, number 3. The
    // pawn key holds neither of these and stays as it is.
    EXPECT_EQ(n->key, p->key ^ zobrist_side ^ zobrist_ep_file[3]);
    EXPECT_EQ(n->pawn_key, p->pawn_key);
    EXPECT_EQ(n->material_signature, p->material_signature);
    EXPECT_EQ(n->psq_score, p->psq_score);
    EXPECT_EQ(n->white_attacks, p->white_attacks);
    EXPECT_EQ(n->black_attacks, p->black_attacks);
    // The score is turned to the other side's view and lowered by 10: 37 becomes -47. The
    // positional part is copied with its sign unchanged.
    EXPECT_EQ(n->eval, -37 - 10);
    EXPECT_EQ(n->eval_positional, -12);
    EXPECT_EQ(n->fifty, p->fifty + 1);
    EXPECT_EQ(n->ply, p->ply + 1);
    EXPECT_EQ(n->move, 0);
    EXPECT_EQ(n->material_flags, 0);
    EXPECT_EQ(n->captured, 0);
    EXPECT_EQ(n->reduced, 0);
    EXPECT_EQ(white_to_move, 0);
    EXPECT_EQ(key_history[key_history_index], n->key);
    expect_incremental_state();

    unmake_null_move();
    before.expect_restored();
    // A null move has its own counter and doesn't add to the nodes.
    EXPECT_EQ(node_count, nodes);
    EXPECT_EQ(null_move_count, nulls + 1);
}

// The slider arrays travel with the null move only when a blocker set holds something.
TEST_F(Board, NullMoveCopiesSlidersWithBlockers) {
    load_fen("4k3/4n3/8/8/8/8/8/4RK2 b - - 0 1"); // the e7 knight is pinned by the e1 rook
    start_attack_maps(current_record);
    compute_attack_info();
    ASSERT_EQ(current_record->black_king_blockers, square_bit[SQ_E7]);
    // Wipes the entry in the next record, so that finding e1 there afterwards proves it was
    // copied.
    ply_stack[1].black_king_blocker_slider[SQ_E7] = 0;
    make_null_move();
    EXPECT_EQ(current_record->black_king_blockers, square_bit[SQ_E7]);
    EXPECT_EQ(current_record->black_king_blocker_slider[SQ_E7], SQ_E1);
    unmake_null_move();

    load_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    start_attack_maps(current_record);
    compute_attack_info();
    ply_stack[0].black_king_blocker_slider[SQ_E7] = 5;
    ply_stack[1].black_king_blocker_slider[SQ_E7] = 9;
    make_null_move();
    // An entry of the slider array has meaning only for a square in the blocker set. Elsewhere it
    // may be left over from an earlier position, so the set must be tested first.
    EXPECT_EQ(current_record->black_king_blocker_slider[SQ_E7], 9); // not copied
    unmake_null_move();
}

TEST_F(Board, NullMoveDraws) {
    // A null move at fifty 100 gives 101: drawn.
    load_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    current_record->fifty = 100;
    make_null_move();
    EXPECT_EQ(current_record->fifty, 101);
    EXPECT_EQ(current_record->draw, 1);
    unmake_null_move();
    // From 99 the null move gives 100, which isn't yet a draw: the counter has to go beyond 100.
    current_record->fifty = 99;
    make_null_move();
    EXPECT_EQ(current_record->draw, 0);
    unmake_null_move();

    // Two passes and two knight moves that return: the fourth record repeats the start.
    new_game();
    key_history[0] = current_record->key;
    make_move_white(mv("g1", "f3"));
    make_null_move();
    EXPECT_EQ(current_record->draw, 0);
    make_move_white(mv("f3", "g1"));
    // The pieces are back on their start squares, but Black is to move. The side key makes the two
    // keys differ, so this is no repetition.
    EXPECT_EQ(current_record->draw, 0);
    make_null_move();
    EXPECT_EQ(current_record->fifty, 4);
    EXPECT_EQ(current_record->key, ply_stack[0].key);
    // A single earlier occurrence is enough for the draw flag. The null moves raised the counter
    // as well, so its value of 4 reaches back to the start position in slot 0.
    EXPECT_EQ(current_record->draw, 1);
    unmake_null_move();
    unmake_move_white(mv("f3", "g1"));
    unmake_null_move();
    unmake_move_white(mv("g1", "f3"));
    EXPECT_EQ(key_history_index, 0);
    EXPECT_EQ(white_to_move, 1);
    expect_incremental_state();
}

} // namespace
