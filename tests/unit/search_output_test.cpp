#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "position/position.h"
#include "protocol/search_output.h"
#include "protocol/time_control.h"
#include "search/search.h"

namespace {

int64_t fake_ms = 0;
int64_t fake_clock() { return fake_ms; }

class SearchOutput : public ::testing::Test {
protected:
    void SetUp() override {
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
