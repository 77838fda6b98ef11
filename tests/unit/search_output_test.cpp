#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "position/position.h"
#include "protocol/search_output.h"
#include "protocol/time_control.h"
#include "protocol/uci.h"
#include "search/search.h"
#include "tests/support/engine_startup.h"

namespace {

bool set_position(const char* fen) {
    key_history_index = 0;
    parse_fen(fen);
    return position_ready;
}

int64_t fake_ms = 0;
int64_t fake_clock() { return fake_ms; }

class SearchOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // The printed line is checked against the position it is played from.
        init_engine_for_tests();
        set_position(start_fen);
        saved_clock = ms_clock_source;
        ms_clock_source = fake_clock;
        std::memset(root_pv, 0, sizeof root_pv);
        best_move = best_score = best_depth = 0;
        ponder_move = 0;
        node_count = 0;
        fake_ms = 1000;
        search_start_us = fake_ms * 1000;
    }
    void TearDown() override { ms_clock_source = saved_clock; }

    // best_move and root_pv[1..] as the root iteration leaves them.
    static void set_line(std::initializer_list<Move> moves) {
        int i = 0;
        for (Move m : moves) root_pv[i++] = m;
        root_pv[i] = 0;
        best_move = int32_t(root_pv[0]);
    }
    static std::string captured(void (*print)()) {
        ::testing::internal::CaptureStdout();
        print();
        return ::testing::internal::GetCapturedStdout();
    }
    int64_t (*saved_clock)() = nullptr;
};

TEST_F(SearchOutput, MoveTexts) {
    struct Case {
        Move move;
        const char* text;
    } cases[] = {
        {0, "a1a1"},
        {make_move_word(SQ_E1, SQ_G1, MOVE_CASTLE), "e1g1"},
        {make_move_word(SQ_E7, SQ_E8, MOVE_PROMOTE_QUEEN), "e7e8q"},
        {make_move_word(SQ_E7, SQ_E8, MOVE_PROMOTE_KNIGHT), "e7e8n"},
        {make_move_word(SQ_B2, SQ_A1, MOVE_PROMOTE_BISHOP), "b2a1b"},
        {make_move_word(SQ_H7, SQ_H8, MOVE_PROMOTE_ROOK), "h7h8r"},
        {make_move_word(SQ_E5, SQ_D6, MOVE_EN_PASSANT), "e5d6"},
        {make_move_word(SQ_H8, SQ_A1), "h8a1"},
    };
    for (const Case& c : cases) {
        char buf[64];
        EXPECT_STREQ(move_to_text(c.move, buf), c.text);
    }
}

TEST_F(SearchOutput, ScoreTexts) {
    struct Case {
        int value;
        const char* text;
    } cases[] = {
        {29999, "mate 1"},  {29997, "mate 2"},  {-29998, "mate -1"}, {-29996, "mate -2"},
        {28977, "mate 512"}, {28976, "cp 28976"}, {-28976, "cp -28976"}, {0, "cp 0"}, {-7, "cp -7"},
    };
    for (const Case& c : cases) EXPECT_STREQ(format_score(c.value), c.text) << c.value;
}

TEST_F(SearchOutput, DisplayValues) {
    // 100 over three moves ending with a White double push: (100 / 4) * 5 + 3 + 3 * 2.
    set_line({make_move_word(SQ_G1, SQ_F3), make_move_word(SQ_G8, SQ_F6), make_move_word(SQ_E2, SQ_E4)});
    best_score = 100;
    EXPECT_EQ(pv_display_value(), 134);
    // -250 with one move one rank down: (-250 / 8) * 9 + 1 - 3, truncating toward zero.
    set_line({make_move_word(SQ_E7, SQ_E6)});
    best_score = -250;
    EXPECT_EQ(pv_display_value(), -281);
    // Mate scores are shown as they are.
    best_score = 28977;
    EXPECT_EQ(pv_display_value(), 28977);
    best_score = -199; // below 200 in size: the 5/4 scale, (-199 / 4) * 5 = -245
    EXPECT_EQ(pv_display_value(), -245 + 1 - 3);
}

TEST_F(SearchOutput, PvLineFieldsAndPonderMove) {
    set_line({make_move_word(SQ_E2, SQ_E4), make_move_word(SQ_E7, SQ_E5)});
    best_score = 20; // shown as (20 / 4) * 5 + 2 - 3 * 2 after Black's e7e5
    best_depth = 12;
    node_count = 5000;
    fake_ms += 250;
    EXPECT_EQ(captured([] { print_final_pv_info(); }),
              "info depth 6 score cp 21 time 250 nodes 5000 nps 20000 pv e2e4 e7e5\n");
    EXPECT_EQ(ponder_move, make_move_word(SQ_E7, SQ_E5));

    // A search of 0 ms reports 0 nodes per second; a one-move line has no ponder move.
    set_line({make_move_word(SQ_E2, SQ_E4)});
    fake_ms = search_start_us / 1000;
    EXPECT_EQ(captured([] { print_final_pv_info(); }),
              "info depth 6 score cp 32 time 0 nodes 5000 nps 0 pv e2e4\n");
    EXPECT_EQ(ponder_move, 0u);
}

// A line may carry a move that is not legal where it stands (a drawn child is scored before
// its legality is known): the printed line and the ponder move stop before it.
TEST_F(SearchOutput, LineCutBeforeTheFirstIllegalMove) {
    ASSERT_TRUE(set_position("4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1"));
    int8_t board_before[64];
    std::memcpy(board_before, board, sizeof board);
    const PlyRecord* const record = current_record;
    const uint64_t key = current_record->key;
    struct Case {
        std::initializer_list<Move> line;
        const char* printed;
    } cases[] = {
        // White's king is in check from e2: a1a2 is no evasion.
        {{make_move_word(SQ_E1, SQ_E2), make_move_word(SQ_E8, SQ_D7)}, "pv e1e2 e8d7\n"},
        {{make_move_word(SQ_E1, SQ_E2), make_move_word(SQ_E8, SQ_E7), make_move_word(SQ_E2, SQ_E3)},
         "pv e1e2 e8e7 e2e3\n"},
        // Black steps next to White's king: illegal, cut with all that follows.
        {{make_move_word(SQ_E1, SQ_E2), make_move_word(SQ_E8, SQ_E7), make_move_word(SQ_E2, SQ_D3),
          make_move_word(SQ_E7, SQ_D4), make_move_word(SQ_D3, SQ_C3)},
         "pv e1e2 e8e7 e2d3\n"},
        {{make_move_word(SQ_E1, SQ_E2), make_move_word(SQ_A1, SQ_A2)}, "pv e1e2\n"},
    };
    best_score = 10;
    for (const Case& c : cases) {
        set_line(c.line);
        const std::string out = captured([] { print_final_pv_info(); });
        EXPECT_EQ(out.substr(out.find("pv ")), c.printed);
        EXPECT_EQ(ponder_move, root_pv[1]);
        EXPECT_EQ(std::memcmp(board, board_before, sizeof board), 0);
        EXPECT_EQ(current_record, record);
        EXPECT_EQ(current_record->key, key);
        EXPECT_EQ(white_to_move, 1);
    }
}

TEST_F(SearchOutput, PvInfoOnlyInsideTheWindow) {
    set_line({make_move_word(SQ_E2, SQ_E4)});
    best_score = 50;
    struct Case {
        int alpha, beta;
        bool printed;
    } cases[] = {{49, 51, true}, {50, 60, false}, {40, 50, false}, {-30000, 30000, true}};
    for (const Case& c : cases) {
        static int alpha, beta;
        alpha = c.alpha;
        beta = c.beta;
        EXPECT_EQ(!captured([] { print_pv_info(alpha, beta); }).empty(), c.printed) << c.alpha << " " << c.beta;
    }
    best_move = 0;
    root_pv[0] = 0;
    EXPECT_TRUE(captured([] { print_pv_info(-30000, 30000); }).empty());
}

TEST_F(SearchOutput, DepthAndCurrmoveLines) {
    EXPECT_EQ(captured([] { print_info_depth(14); }), "info depth 7\n");
    EXPECT_EQ(captured([] { print_currmove(make_move_word(SQ_G1, SQ_F3), 0); }),
              "info currmove g1f3 currmovenumber 1\n");
}

} // namespace
