#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "evaluation/evaluation.h"
#include "position/position.h"
#include "position/tables.h"
#include "protocol/uci.h"
#include "search/history.h"
#include "search/transposition_table.h"
#include "tests/support/engine_startup.h"
#include "tests/support/perft.h"
#include "tests/support/position_setup.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class PositionInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
    void SetUp() override { new_game(); }

    // The "position" command as the dispatcher hands it over.
    static void position(const std::string& text) {
        std::vector<char> line(text.begin(), text.end());
        line.push_back('\0');
        handle_position(line.data());
    }
    static int records_above_root() { return int(current_record - ply_stack); }
    static std::string placement() {
        std::string s;
        for (int sq = 0; sq < 64; ++sq) s += ".KPNBRQ.kpnbrq"[board[sq]];
        return s;
    }
};

// ---------------------------------------------------------------------------------------------
// FEN texts that are read

TEST_F(PositionInput, StartFenMatchesNewGameAndKeepsKeyHistoryIndex) {
    const uint64_t start_key = ply_stack[0].key;
    key_history_index = 5;
    parse_fen(START);
    EXPECT_EQ(position_ready, 1);
    EXPECT_EQ(std::memcmp(board, initial_board, sizeof board), 0);
    EXPECT_EQ(current_record, &ply_stack[0]);
    EXPECT_EQ(ply_stack[0].castling, 15);
    EXPECT_EQ(ply_stack[0].ep_square, 0);
    EXPECT_EQ(ply_stack[0].fifty, 0);
    EXPECT_EQ(ply_stack[0].key, start_key);
    EXPECT_EQ(white_to_move, 1);
    EXPECT_EQ(key_history_index, 5);
}

TEST_F(PositionInput, FieldsAsWritten) {
    struct Case {
        const char* fen;
        int white_to_move, castling, ep_square;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0, 15, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", 0, 15, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 37 80", 1, 15, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 1", 1, 9, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Qk - 0 1", 1, 6, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 1, 0, 0},
        // Missing castling and en-passant fields read as none.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 1, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", 1, 15, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq ", 0, 15, 0},
        // A right whose king or rook has left its home square is dropped.
        {"rnbqkbn1/pppppppr/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 11, 0},
        {"rnbqkbnr/pppppppp/8/8/8/5K2/PPPPPPPP/RNBQ1BNR w KQkq - 0 1", 1, 12, 0},
        {"1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 7, 0},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 1, 0, 0},
        // En passant: kept where it fits, dropped otherwise.
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", 1, 15, SQ_D6},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, 15, SQ_E3},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", 1, 15, 0},  // wrong rank
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1", 0, 15, 0},    // no pawn in front
        {"rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1", 0, 15, 0}, // target taken
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPPNPPP/RNBQKB1R b KQkq e3 0 1", 0, 15, 0},  // behind taken
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq i3 0 1", 0, 15, 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e", 0, 15, 0},
    };
    for (const Case& c : cases) {
        new_game();
        parse_fen(c.fen);
        ASSERT_EQ(position_ready, 1) << c.fen;
        EXPECT_EQ(white_to_move, c.white_to_move) << c.fen;
        EXPECT_EQ(ply_stack[0].castling, c.castling) << c.fen;
        EXPECT_EQ(ply_stack[0].ep_square, c.ep_square) << c.fen;
        EXPECT_EQ(ply_stack[0].fifty, 0) << c.fen;
    }
}

TEST_F(PositionInput, EnPassantSquareEntersTheKeyWithoutACapturer) {
    parse_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    const uint64_t without = ply_stack[0].key;
    parse_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(ply_stack[0].ep_square, SQ_E3);
    EXPECT_EQ(ply_stack[0].key, without ^ zobrist_ep_file[4]);
}

// A check of the side to move from anything but the pawn that made the double push drops the
// en-passant square, and its key with it; either way the generators and the move-list replay
// agree on the en-passant capture. Each case also on its colour mirror.
TEST_F(PositionInput, EnPassantSquareOnlyWhereThePushCanHaveBeenTheLastMove) {
    struct Case {
        const char* fen;
        bool kept;
        const char* why;
    };
    const Case cases[] = {
        {"5b2/8/8/3pP3/1K6/8/8/7k w - d6 0 1", false, "a bishop checks; the capture would block it"},
        {"8/8/8/3pP3/8/8/2n5/K6k w - d6 0 1", false, "a knight checks"},
        {"8/r6K/8/3pP3/8/8/8/7k w - d6 0 1", false, "the push uncovered a rook's check"},
        {"8/8/8/3pP3/2K5/8/8/7k w - d6 0 1", true, "the pushed pawn itself checks"},
        {"3r4/8/8/3pP3/8/8/8/3K3k w - d6 0 1", true, "the pushed pawn blocks the rook"},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; ++side) {
            const std::string fen = side ? mirror_fen(c.fen) : std::string(c.fen);
            const std::string token = side ? "e4d3" : "e5d6";
            SCOPED_TRACE(fen + ": " + c.why);
            std::string without = fen;
            without.replace(without.find(side ? " d3 " : " d6 "), 4, " - ");
            parse_fen(without.c_str());
            ASSERT_EQ(position_ready, 1);
            const uint64_t key = ply_stack[0].key;

            parse_fen(fen.c_str());
            ASSERT_EQ(position_ready, 1);
            EXPECT_EQ(ply_stack[0].ep_square, c.kept ? (side ? SQ_D3 : SQ_D6) : 0);
            EXPECT_EQ(ply_stack[0].key, c.kept ? key ^ zobrist_ep_file[3] : key);
            bool generated = false;
            perft_divide(1, [&](Move m, uint64_t) { generated = generated || move_text(m) == token; });
            EXPECT_EQ(generated, c.kept);
            play_move_list(token.c_str());
            EXPECT_EQ(records_above_root(), generated ? 1 : 0);
            if (generated) {
                EXPECT_EQ(move_kind(current_record->move), MOVE_EN_PASSANT);
            }
        }
    }
}

TEST_F(PositionInput, PlacementCharacters) {
    // A character above "8" that is no piece letter fills one empty square.
    parse_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN9 w KQkq - 0 1");
    ASSERT_EQ(position_ready, 1);
    EXPECT_EQ(board[SQ_H1], EMPTY);
    EXPECT_EQ(board[SQ_G1], WHITE_KNIGHT);
    EXPECT_EQ(ply_stack[0].castling, 14); // the h1 rook's right goes with it
    parse_fen("4k3/8/8/8/8/8/8/R3K2x w Q - 0 1");
    ASSERT_EQ(position_ready, 1);
    std::string expected(64, '.');
    expected[SQ_A1] = 'R', expected[SQ_E1] = 'K', expected[SQ_E8] = 'k';
    EXPECT_EQ(placement(), expected);
    EXPECT_EQ(ply_stack[0].castling, CASTLE_WHITE_QUEENSIDE);
    // Digits that add up to eight in pieces.
    parse_fen("4k3/8/8/8/8/8/8/1111K111 w - - 0 1");
    ASSERT_EQ(position_ready, 1);
    EXPECT_EQ(white_king_square, SQ_E1);
}

// ---------------------------------------------------------------------------------------------
// FEN texts that are refused

TEST_F(PositionInput, RefusedFensLeaveNoPositionAndTheNextGoodOneWorks) {
    const char* const refused[] = {
        "",
        " ",
        "w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",               // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",    // nine ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",     // nine squares
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // "9" is one square: short
        "rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // seven squares
        "rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",      // seven squares on rank 1
        "rnbqkbnr/pppppppp/53/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1",    // "/" after rank 1
        "rnbqkbnr/pppppppp/36/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // a digit past the rank end
        "rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/4 4/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp//8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR_w KQkq - 0 1",      // no blank after rank 1
        "rnbqkbnr/pppppppp/8/8/8/8/PPPP",                                 // the text ends early
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN",
        "8/8/8/8/8/8/8/8 w - - 0 1",                                      // no kings
        "4k3/8/8/8/8/8/8/8 w - - 0 1",                                    // no White king
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                                 // two White kings
        "4k2k/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2P w - - 0 1",                                 // pawn on rank 1
        "3pk3/8/8/8/8/8/8/4K3 w - - 0 1",                                 // pawn on rank 8
        "4k3/8/8/8/8/8/8/P3K3 b - - 0 1",
        "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",                          // nine White pawns
        "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",                          // nine Black pawns
        "4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1",                         // eight pawns, an extra queen
        "4k3/8/8/8/8/8/PPPPPPPP/NNN1K3 w - - 0 1",                        // eight pawns, a third knight
        "4k3/8/8/8/8/8/PPPPPPPP/B1B1K3 w - - 0 1",                        // eight pawns, two dark bishops
        "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k3K3 w - - 0 1",                     // sixteen queens
        "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",                                // Black in check, White to move
        "4k3/8/8/8/8/8/8/4K2r b - - 0 1",                                 // White in check, Black to move
        "8/8/8/8/8/3k4/3K4/8 w - - 0 1",                                  // kings side by side
        "4k3/8/8/8/8/8/5p2/4K3 b - - 0 1",                                // a pawn checks the side not to move
        "4k3/8/8/8/8/8/8/4\xff" "3 w - - 0 1",                          // a negative byte
    };
    for (const char* fen : refused) {
        new_game();
        parse_fen(fen);
        EXPECT_EQ(position_ready, 0) << "'" << fen << "'";
        // The moves that follow a refused FEN are not played on whatever stands.
        const int8_t before = board[SQ_E2];
        play_move_list("e2e4");
        EXPECT_EQ(position_ready, 0);
        EXPECT_EQ(board[SQ_E2], before);
        parse_fen("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
        EXPECT_EQ(position_ready, 1) << "after '" << fen << "'";
        EXPECT_EQ(white_king_square, SQ_E1);
        EXPECT_EQ(black_king_square, SQ_E8);
        EXPECT_EQ(white_to_move, 0);
    }
}

TEST_F(PositionInput, ReachableMaterialLimits) {
    const char* const accepted[] = {
        "4k3/8/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1",          // seven pawns and a promoted queen
        "4k3/8/8/8/8/8/8/QQQQK3 w - - 0 1",
        "QQQQQQQQ/Q7/8/8/8/8/8/k3K3 b - - 0 1",             // nine queens: eight promoted
        "4k3/8/8/8/8/8/PPPPPPPP/BB2K3 w - - 0 1",           // a light and a dark bishop
        "4k3/8/8/8/8/8/PPPPPP2/B1B1K3 w - - 0 1",           // two dark bishops, a pawn gone
        "nnnnnnnn/nn6/8/8/8/8/8/k3K3 b - - 0 1",            // ten knights
        "4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",       // a full set
    };
    for (const char* fen : accepted) {
        new_game();
        parse_fen(fen);
        EXPECT_EQ(position_ready, 1) << fen;
    }
}

// ---------------------------------------------------------------------------------------------
// Move lists

TEST_F(PositionInput, MoveListsAsListed) {
    position("position startpos moves e2e4 e7e5 g1f3");
    EXPECT_EQ(records_above_root(), 3);
    EXPECT_EQ(ply_stack[1].ep_square, 0); // no Black pawn beside e4
    EXPECT_EQ(board[SQ_F3], WHITE_KNIGHT);
    EXPECT_EQ(white_to_move, 0);
    EXPECT_EQ(position_record, &ply_stack[2]);

    position("position startpos moves   e2e4    e7e5  ");
    EXPECT_EQ(records_above_root(), 2);

    position("position startpos moves e2e4 d7d5 e4d5 d8d5");
    EXPECT_EQ(records_above_root(), 4);
    EXPECT_EQ(board[SQ_D5], BLACK_QUEEN);
    EXPECT_EQ(ply_stack[4].captured, WHITE_PAWN);

    // Castling, en passant and an under-promotion get their kinds.
    position("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8");
    EXPECT_EQ(records_above_root(), 2);
    EXPECT_EQ(board[SQ_F1], WHITE_ROOK);
    EXPECT_EQ(board[SQ_H1], EMPTY);
    EXPECT_EQ(board[SQ_D8], BLACK_ROOK);
    EXPECT_EQ(ply_stack[1].move, MOVE_CASTLE | make_move_word(SQ_E1, SQ_G1));

    position("position fen rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3 moves e5d6");
    EXPECT_EQ(records_above_root(), 1);
    EXPECT_EQ(board[SQ_D5], EMPTY);
    EXPECT_EQ(board[SQ_D6], WHITE_PAWN);
    EXPECT_EQ(ply_stack[1].move, MOVE_EN_PASSANT | make_move_word(SQ_E5, SQ_D6));

    position("position fen 8/4P3/8/8/8/8/8/k3K3 w - - 0 1 moves e7e8n");
    EXPECT_EQ(records_above_root(), 1);
    EXPECT_EQ(board[SQ_E8], WHITE_KNIGHT);

    // A CR LF line end leaves a CR behind the last move: it is no move.
    position("position startpos moves e2e4 e7e5\r");
    EXPECT_EQ(records_above_root(), 2);
    EXPECT_EQ(board[SQ_E5], BLACK_PAWN);
}

TEST_F(PositionInput, ReplayStopsAtTheFirstBadToken) {
    struct Case {
        const char* line;
        int played;
    };
    const Case cases[] = {
        {"position startpos moves e2e4 e7e5 e4e5 g1f3", 2},         // blocked pawn
        {"position startpos moves e2e4 e7e5 e1e3", 2},              // no king move
        {"position startpos moves e7e5", 0},                        // the other side's piece
        {"position startpos moves e2e4 e2e4", 1},
        {"position startpos moves e2e4 e7e5 d1h5 f7f6", 3},         // opens a line to the king
        {"position startpos moves e2e4 f7f6 d1h5 g8h6", 3},         // leaves the king in check
        {"position startpos moves e2e4 e7e5 e1e2 e8e7 e2e3 e7e6 e3d4", 6},  // into check
        {"position startpos moves e2e4q", 0},                       // promotion letter on a push
        {"position startpos moves e2e4 E7E5", 1},
        {"position startpos moves e2e4 e7e", 1},
        {"position startpos moves e2e4 e7", 1},
        {"position startpos moves e2e4 e7e5x", 1},
        {"position startpos moves e2e4 e7e5qq", 1},
        {"position startpos moves e2e4 e7-e5", 1},
        {"position startpos moves e2e4 e9e5", 1},
        {"position startpos moves e2e4 i7i5", 1},
        {"position startpos moves e2e4\te7e5", 0},
        {"position startpos moves e2e4 a1a1", 1},
        {"position startpos moves e2e4 \r e7e5", 1},
        {"position startpos moves e2e4 e7e5\r\r", 2},
        {"position startpos moves e2e4 \xff\xfe", 1},
        // A pawn reaching the last rank must name its piece in lower case.
        {"position fen 8/4P3/8/8/8/8/8/k3K3 w - - 0 1 moves e7e8", 0},
        {"position fen 8/4P3/8/8/8/8/8/k3K3 w - - 0 1 moves e7e8Q", 0},
        {"position fen 8/4P3/8/8/8/8/8/k3K3 w - - 0 1 moves e7e8q a1b1", 2},
        {"position fen 8/4P3/8/8/8/8/8/k3K3 w - - 0 1 moves e7e8k", 0},
        // Castling: out of check, through an attacked square, without the right.
        {"position fen 4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1 moves e1g1", 0},
        {"position fen 4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1 moves e1c1", 0},
        {"position fen r3k2r/8/8/8/3r4/8/8/R3K2R w KQkq - 0 1 moves e1c1", 0},
        {"position fen r3k2r/8/8/8/3r4/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8 a2a3", 2},
        {"position fen r3k2r/8/8/8/4b3/8/8/R3K2R w KQkq - 0 1 moves e1c1", 1},  // only b1 attacked
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8 g1g2 c8b8 f1f2 d8d7 g2g1 b8c8 g1e1", 8},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1 moves e1g1", 0},
        // En passant only right after the double push.
        {"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6", 5},
        {"position startpos moves e2e4 a7a6 e4e5 d7d5 a2a3 a6a5 e5d6", 6},
    };
    for (const Case& c : cases) {
        position(c.line);
        EXPECT_EQ(position_ready, 1) << c.line;
        EXPECT_EQ(records_above_root(), c.played) << c.line;
        EXPECT_EQ(white_to_move, (c.played & 1) == 0) << c.line;
        // The position reached is whole and the next good "position" works.
        position("position startpos moves d2d4");
        EXPECT_EQ(records_above_root(), 1);
        EXPECT_EQ(board[SQ_D4], WHITE_PAWN);
        EXPECT_EQ(board[SQ_E2], WHITE_PAWN);
        EXPECT_EQ(board[SQ_E7], BLACK_PAWN);
    }
}

// The knights' round trip: back to the start position every four plies.
std::string knight_shuffle(int rounds) {
    std::string s;
    for (int i = 0; i < rounds; ++i) s += " g1f3 g8f6 f3g1 f6g8";
    return s;
}

TEST_F(PositionInput, LongLinesStayOnTheStack) {
    const uint64_t start_key = ply_stack[0].key;
    // Far more plies than the stack has records, all reversible.
    position("position startpos moves" + knight_shuffle(300));
    EXPECT_EQ(position_ready, 1);
    EXPECT_GE(current_record, &ply_stack[0]);
    EXPECT_LT(current_record, &ply_stack[PLY_STACK_SIZE]);
    EXPECT_EQ(std::memcmp(board, initial_board, sizeof board), 0);
    EXPECT_EQ(current_record->key, start_key);
    EXPECT_EQ(white_to_move, 1);
    EXPECT_EQ(key_history_index, records_above_root());

    // A line whose re-basing falls just after a pawn move: the records back to it are kept, and
    // the repetition across the re-basing point is still seen.
    std::string line = "position startpos moves" + knight_shuffle(250) + " e2e3 e7e6" + knight_shuffle(5);
    // 1000 + 2 + 20 plies so far; three more reach record 1023, the fourth needs a re-base.
    line += " g1f3 g8f6 f3g1 f6g8";
    position(line);
    EXPECT_EQ(records_above_root(), 24);
    EXPECT_EQ(current_record->fifty, 24);
    EXPECT_EQ(current_record->draw, 1);
    EXPECT_EQ(board[SQ_E3], WHITE_PAWN);
    EXPECT_EQ(board[SQ_E6], BLACK_PAWN);
    EXPECT_EQ(key_history_index, records_above_root());
    for (int i = 0; i <= records_above_root(); ++i) EXPECT_EQ(key_history[i], ply_stack[i].key);

    // Repeated "position" commands start the key history again each time.
    for (int i = 0; i < 5; ++i) position("position startpos moves" + knight_shuffle(200));
    EXPECT_EQ(key_history_index, 800);
}

// The legal moves of the current position, by making every generated move.
template <Color Us> std::vector<Move> legal_moves() {
    std::vector<Move> legal;
    MoveEntry list[MOVE_LIST_SIZE];
    refresh_attack_data();
    perft_candidates<Us>(list);
    for (MoveEntry* e = list; *e; ++e) {
        Move m = entry_move(*e);
        if (perft_try<Us>(m)) legal.push_back(m);
        unmake_move<Us>(m);
    }
    return legal;
}

std::string move_text(Move m) {
    std::string t;
    t += char('a' + move_from(m) % 8), t += char('1' + move_from(m) / 8);
    t += char('a' + move_to(m) % 8), t += char('1' + move_to(m) / 8);
    if (m & MOVE_PROMOTION) t += "nbrq"[(move_kind(m) >> 12) - 4];
    return t;
}

// Every token that starts on a square of the side to move (and a few that do not), in positions
// with castling, en passant, promotions, pins and checks: played exactly when it names a legal
// move, and then as that move with its kind.
TEST_F(PositionInput, TokensArePlayedExactlyWhenLegal) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "8/8/8/2k5/3Pp3/8/8/4K2B b - d3 0 1",
        "r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1",
    };
    uint32_t seed = 12345;
    auto next_random = [&seed]() { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    int positions = 0;
    for (const char* fen : fens) {
        parse_fen(fen);
        ASSERT_EQ(position_ready, 1) << fen;
        for (int step = 0; step < 6; ++step, ++positions) {
            const std::vector<Move> legal = white_to_move ? legal_moves<WHITE>() : legal_moves<BLACK>();
            const Bitboard own = bitboards[white_to_move ? WHITE_PIECES : BLACK_PIECES];
            const Bitboard froms = own | square_bit[next_random() % 64];
            int played_count = 0;
            for (int from = 0; from < 64; ++from) {
                if (!(froms & square_bit[from])) continue;
                for (int to = 0; to < 64; ++to) {
                    for (const char* promotion : {"", "b", "n", "r", "q"}) {
                        std::string token;
                        token += char('a' + from % 8), token += char('1' + from / 8);
                        token += char('a' + to % 8), token += char('1' + to / 8);
                        token += promotion;
                        Move expected = 0;
                        for (Move m : legal)
                            if (move_text(m) == token) expected = m;
                        PlyRecord* before = current_record;
                        play_move_list(token.c_str());
                        if (current_record == before) {
                            EXPECT_EQ(expected, 0u) << fen << " step " << step << ": " << token;
                            continue;
                        }
                        ++played_count;
                        EXPECT_EQ(current_record->move, expected) << fen << " step " << step << ": " << token;
                        if (white_to_move) unmake_move_black(current_record->move);
                        else unmake_move_white(current_record->move);
                        ASSERT_EQ(current_record, before);
                    }
                }
            }
            EXPECT_EQ(played_count, int(legal.size())) << fen << " step " << step;
            if (legal.empty()) break;
            play_move_list(move_text(legal[next_random() % legal.size()]).c_str());
        }
    }
    EXPECT_GT(positions, 30);
}

TEST_F(PositionInput, CompleteMoveKind) {
    parse_fen("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQK2R w KQkq d6 0 3");
    EXPECT_EQ(complete_move_kind(0), 0u);
    EXPECT_EQ(complete_move_kind(make_move_word(SQ_E1, SQ_G1)), MOVE_CASTLE | make_move_word(SQ_E1, SQ_G1));
    EXPECT_EQ(complete_move_kind(make_move_word(SQ_E1, SQ_F1)), make_move_word(SQ_E1, SQ_F1));
    EXPECT_EQ(complete_move_kind(make_move_word(SQ_E5, SQ_D6)), MOVE_EN_PASSANT | make_move_word(SQ_E5, SQ_D6));
    EXPECT_EQ(complete_move_kind(make_move_word(SQ_E5, SQ_E6)), make_move_word(SQ_E5, SQ_E6));
    // Only a pawn takes the en-passant kind, only a king the castling kind.
    EXPECT_EQ(complete_move_kind(make_move_word(SQ_D1, SQ_D6)), make_move_word(SQ_D1, SQ_D6));
    EXPECT_EQ(complete_move_kind(make_move_word(SQ_H1, SQ_F1)), make_move_word(SQ_H1, SQ_F1));
}

} // namespace
