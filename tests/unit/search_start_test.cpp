// The search start and the root driver seen from outside: the table after a search and a new
// game, the first clocked search of a game, the repetition keys without a clock, the draw
// values, and the principal-variation node's exits, each on a position and its colour mirror.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "position/make_move.h"
#include "protocol/time_control.h"
#include "protocol/uci.h"
#include "search/deep_nodes.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/position_setup.h"
#include "tests/support/search_node_tests.h"

namespace {

void command(const char* text) {
    std::vector<char> line(text, text + std::strlen(text) + 1);
    dispatch_command(line.data());
}

// A command whose output (a search's lines) is not wanted here.
void quiet_command(const char* text) {
    ::testing::internal::CaptureStdout();
    command(text);
    ::testing::internal::GetCapturedStdout();
}

// A search of the current position by the "go" line, one ply deep, its output dropped.
void search_one_ply(const char* go_line) {
    std::vector<char> go(go_line, go_line + std::strlen(go_line) + 1);
    parse_go(go.data());
    max_depth = 1; // one iteration is enough to start and end a search
    ::testing::internal::CaptureStdout();
    think();
    ::testing::internal::GetCapturedStdout();
}

class SearchStart : public SearchNodeTest {
  protected:
    void TearDown() override {
        stop_search = 0;
        SearchNodeTest::TearDown();
    }
};

size_t nonzero_table_bytes() {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(tt);
    size_t nonzero = 0;
    for (size_t i = 0; i < size_t(tt_entries) * sizeof(TtEntry); i++) nonzero += bytes[i] != 0;
    return nonzero;
}

// The reset runs at the first "position" or "go" after "ucinewgame", or earlier, at an
// "isready" that comes while no search runs.
TEST_F(SearchStart, NewGameAfterASearchLeavesTheTableAllZero) {
    for (const char* reset_by : {"position startpos", "isready"}) {
        quiet_command("ucinewgame");
        quiet_command("position startpos moves e2e4 c7c5");
        quiet_command("go depth 6");
        EXPECT_EQ(tt_untouched, 0);
        quiet_command("ucinewgame");
        EXPECT_EQ(new_game_pending, 1);
        quiet_command(reset_by);
        EXPECT_EQ(new_game_pending, 0) << reset_by;
        EXPECT_EQ(nonzero_table_bytes(), 0u) << reset_by;
        EXPECT_EQ(tt_generation, 0u) << reset_by;
    }
}

// "isready" during a search is answered at once; the reset waits for the search to end.
TEST_F(SearchStart, IsreadyDuringASearchLeavesTheResetPending) {
    quiet_command("position startpos moves e2e4");
    quiet_command("go depth 4");
    quiet_command("ucinewgame");
    searching = 1;
    ::testing::internal::CaptureStdout();
    command("isready");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "readyok\n");
    searching = 0;
    EXPECT_EQ(new_game_pending, 1);
    EXPECT_NE(nonzero_table_bytes(), 0u);
    quiet_command("isready");
    EXPECT_EQ(new_game_pending, 0);
    EXPECT_EQ(nonzero_table_bytes(), 0u);
}

TEST_F(SearchStart, FirstClockedSearchOfAGameGetsMoreTimeOnce) {
    quiet_command("ucinewgame");
    quiet_command("position startpos");
    std::vector<int64_t> targets;
    for (int i = 0; i < 3; i++) {
        search_one_ply("go wtime 60000 btime 60000");
        targets.push_back(time_target_us);
        EXPECT_EQ(first_search_of_game, 0);
    }
    EXPECT_EQ(targets[0], 4 * targets[1] / 3);
    EXPECT_EQ(targets[1], targets[2]);
}

// Near the fifty-move limit (counter above 50, its bit of value 2 clear) the root cuts every
// stored depth to 1 before a search of more than a second: with a clock, by its target time;
// without one, by its move time; with neither, the search has no limit.
TEST_F(SearchStart, DepthClipOnlyBeforeASearchOfMoreThanASecond) {
    struct Case {
        int counter; // fifty-move counter at the root, reached by knight moves
        const char* go;
        bool clips;
    } cases[] = {
        {52, "go depth 1", true},
        {52, "go movetime 5", false},
        {52, "go movetime 1000", false},
        {52, "go movetime 1001", true},
        {52, "go depth 1 movetime 50", false},
        {52, "go wtime 60000 btime 60000", true},  // target 1.19 s
        {52, "go wtime 10000 btime 10000", false}, // target 0.19 s
        {52, "go wtime 10000 btime 10000 movetime 5000", false},
        {50, "go depth 1", false},
        {54, "go depth 1", false}, // its bit of value 2 is set
        {56, "go depth 1", true},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            std::string line = side ? "position startpos moves e2e4" : "position startpos moves";
            for (int ply = 0; ply < c.counter; ply += 2) {
                const bool out = ply % 4 == 0;
                line += side ? (out ? " g8f6 g1f3" : " f6g8 f3g1") : (out ? " g1f3 g8f6" : " f3g1 f6g8");
            }
            quiet_command(line.c_str());
            ASSERT_EQ(current_record->fifty, c.counter);
            first_search_of_game = 0;
            // A deep entry far from anything a search of one ply stores.
            TtEntry& planted = tt[tt_entries - 1];
            planted = TtEntry{};
            planted.lock = 0x9e3779b9u;
            planted.lower_depth = planted.upper_depth = 20;
            search_one_ply(c.go);
            const int due = c.clips ? 1 : 20;
            EXPECT_EQ(planted.lower_depth, due) << c.go << ", counter " << c.counter << ", side " << side;
            EXPECT_EQ(planted.upper_depth, due) << c.go << ", counter " << c.counter << ", side " << side;
        }
    }
}

// Without a clock a position seen once before is not yet a repetition: its key is dropped from
// the history; a key that occurs again at an even distance before the root stays.
TEST_F(SearchStart, RepetitionKeysWithoutAClock) {
    for (int side = 0; side < 2; side++) {
        const std::string fen = side ? mirror_fen(start_fen) : std::string(start_fen);
        const char* moves = side ? "g8f6 g1f3 f6g8 f3g1 g8f6" : "g1f3 g8f6 f3g1 f6g8 g1f3";
        const std::string line = "position fen " + fen + " moves " + moves;
        quiet_command(line.c_str());
        const uint64_t start_key = ply_stack[0].key, after_first = ply_stack[1].key;
        quiet_command("go depth 1");
        EXPECT_EQ(key_history[0], start_key) << side;   // again four plies on
        EXPECT_EQ(key_history[1], 0u) << side;          // again only at the root
        EXPECT_EQ(key_history[5], after_first) << side; // the root's own key
    }
}

TEST_F(SearchStart, ContemptOnlyWithAClockAndPiecesOn) {
    struct Case {
        const char* fen;
        const char* go;
        int root_value;
    } cases[] = {
        {start_fen, "go wtime 60000 btime 60000", -40},
        {start_fen, "go depth 1", 0},
        // Phase 7, truncated: -280 / 32.
        {"4k3/pppp4/8/8/8/8/PPPP4/R3K1NR w - - 0 1", "go wtime 60000 btime 60000", -8},
        {"4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1", "go wtime 60000 btime 60000", 0}, // phase 6
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string fen = side ? mirror_fen(c.fen) : std::string(c.fen);
            ASSERT_TRUE(set_position(fen.c_str()));
            search_one_ply(c.go);
            EXPECT_EQ(side ? draw_value_black : draw_value_white, c.root_value) << fen << " " << c.go;
            EXPECT_EQ(side ? draw_value_white : draw_value_black, 0) << fen << " " << c.go;
        }
    }
}

// The principal-variation node's exits, for both twins.
int pv_search(int alpha, int beta, int depth, uint32_t* line) {
    return white_to_move ? search_pv_white(alpha, beta, depth, line) : search_pv_black(alpha, beta, depth, line);
}

TEST_F(SearchStart, PvNodeExits) {
    uint32_t line[PV_LINE_SIZE];
    for (int side = 0; side < 2; side++) {
        auto at = [&](const char* fen) {
            return set_position((side ? mirror_fen(fen) : std::string(fen)).c_str());
        };
        // A stop: beta at once and an empty line.
        ASSERT_TRUE(at(start_fen));
        stop_search = 1;
        line[0] = 123;
        EXPECT_EQ(pv_search(-50, 50, 6, line), 50);
        EXPECT_EQ(line[0], 0u);
        stop_search = 0;
        // Mate-distance bounds at ply 0: alpha at or above a mate now returns alpha.
        EXPECT_EQ(pv_search(MATE_SCORE, MATE_SCORE + 1, 6, line), MATE_SCORE);
        EXPECT_EQ(pv_search(-MATE_SCORE - 1, -MATE_SCORE, 6, line), -MATE_SCORE);
        // Mated in check, stalemated: nothing is stored, and however deep the search, the
        // answer comes at once (deepening a position without a move would search it again
        // and again, with no move made and so no poll: the alarm ends such a test).
        for (int depth : {6, MAX_NODE_DEPTH}) {
            alarm(60);
            tt_clear();
            ASSERT_TRUE(at("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"));
            EXPECT_EQ(pv_search(-100, 100, depth, line), -MATE_SCORE) << depth;
            EXPECT_EQ(stored_entry(), nullptr);
            draw_value_white = -7;
            draw_value_black = 7;
            ASSERT_TRUE(at("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"));
            // Black has no move: minus White's draw value; White stalemated: minus Black's.
            EXPECT_EQ(pv_search(-100, 100, depth, line), side ? -7 : 7) << depth;
            EXPECT_EQ(stored_entry(), nullptr);
            draw_value_white = draw_value_black = 0;
            alarm(0);
        }
    }
}

// An exact result leaves its move in the child slot and the line starts with it.
TEST_F(SearchStart, PvNodeLineAndSlot) {
    uint32_t line[PV_LINE_SIZE];
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(set_position((side ? mirror_fen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1")
                                       : std::string("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1")).c_str()));
        tt_clear();
        const int v = pv_search(-100, MATE_SCORE, 4, line);
        EXPECT_EQ(v, MATE_SCORE - 1);
        const Move mate = side ? make_move_word(SQ_A8, SQ_A1) : make_move_word(SQ_A1, SQ_A8);
        EXPECT_EQ(line[0], mate);
        EXPECT_EQ(line[1], 0u);
        EXPECT_EQ(child_record()->move, mate);
        const TtEntry* e = stored_entry();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->flags, TT_EXACT);
        EXPECT_EQ(e->move, mate);
    }
}

} // namespace
