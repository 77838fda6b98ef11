// The search start and the root driver seen from outside: the table after a search and a new
// game, the first clocked search of a game, the repetition keys without a clock, the draw
// values, the easy move, and the principal-variation node's exits; the principal-variation
// node and the root traced like the zero-window nodes: the child depths by move count and for a
// checking move, and the aspiration windows. Each on a position and its colour mirror.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "position/make_move.h"
#include "protocol/time_control.h"
#include "protocol/uci.h"
#include "search/deep_nodes.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/shallow_nodes.h"
#include "search/transposition_table.h"
#include "tests/support/node_watch.h"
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
// stored depth to 1 before a search that may take more than a second: with a clock, by its
// target time and its hard limit both; without one, by its move time; with neither, the search
// has no limit.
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
        // A large increment gives a target of seconds, but a short clock bounds the hard limit.
        {52, "go wtime 60 btime 60 winc 2000 binc 2000", false},   // hard 0.018 s
        {52, "go wtime 3000 btime 3000 winc 2000 binc 2000", false}, // hard 0.9 s
        {52, "go wtime 3400 btime 3400 winc 2000 binc 2000", true},  // hard 1.02 s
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

// ---------------------------------------------------------------------------------------------
// The principal-variation node and the root, traced

class PvAndRoot : public NodeWatchTest {};

Move parse(const char* t, int side) {
    int from = t[0] - 'a' + 8 * (t[1] - '1'), to = t[2] - 'a' + 8 * (t[3] - '1');
    if (side) from ^= 56, to ^= 56;
    return make_move_word(from, to, MOVE_NORMAL);
}

std::vector<Move> made_moves() {
    std::vector<Move> moves;
    for (const MadeMove& m : watch.made) moves.push_back(m.move);
    return moves;
}

// 21 quiet moves, none a check, a capture, a passed-pawn push or a threat on the Black king.
const char* const QUIET_21 = "k7/8/8/8/8/2N2N2/8/B3K3 w - - 0 1";

// Runs the principal-variation node at `depth` on the current position, with the child after
// moves[i] decided by a bound stored at depths[i] (it cuts on it when searched no deeper) and a
// stored move that fits no piece as deep as the node (so no internal deepening). Returns the
// nodes counted; the watch holds the moves made and their children's depths.
uint64_t run_pv_with_children(const std::vector<Move>& moves, const std::vector<int>& depths, int depth) {
    const int alpha = current_record->eval, beta = alpha + 100;
    tt_store_lower(current_record->key, UNPLAYABLE_MOVE, 60, alpha - 5000, 0);
    for (size_t i = 0; i < moves.size(); i++) seed_child(moves[i], depths[i], -alpha, true);
    watch.made.clear();
    uint32_t line[PV_LINE_SIZE];
    const uint64_t before = node_count;
    pv_search(alpha, beta, depth, line);
    return node_count - before;
}

// A quiet move of the principal-variation node goes with the zero window to depth - 2 - r,
// r = floor(log2(count - 4)) from count 8 on (2 up to count 11, 3 up to 19, 4 from 20), never
// below 2 and only where depth - 2 is at least 3. A child given a bound of its depth cuts on it;
// one half-ply less and it searches.
TEST_F(PvAndRoot, PvChildDepthByMoveCount) {
    struct Case {
        int depth;
        std::vector<int> child_depths; // by count 0 to 20
    };
    auto by_count = [](int upto7, int upto11, int upto19, int at20) {
        std::vector<int> v(8, upto7);
        v.insert(v.end(), 4, upto11);
        v.insert(v.end(), 8, upto19);
        v.push_back(at20);
        return v;
    };
    const Case cases[] = {
        {14, by_count(12, 10, 9, 8)}, // the zero-window child is expected-cut from 10, shallow below
        {12, by_count(10, 8, 7, 6)},
        {5, by_count(3, 2, 2, 2)},
        {4, by_count(2, 2, 2, 2)},
    };
    const size_t around_thresholds[] = {7, 8, 11, 12, 19, 20};
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = "depth " + std::to_string(c.depth) + " side " + char('0' + side);
            // The order the node makes its moves in, every child cut by a deep bound.
            ASSERT_TRUE(watch_position(QUIET_21, side));
            const std::vector<Move> legal = legal_moves_here();
            run_pv_with_children(legal, std::vector<int>(legal.size(), 60), c.depth);
            const std::vector<Move> order = made_moves();
            ASSERT_EQ(order.size(), c.child_depths.size()) << what;

            // Each child bound at its depth: every child cuts on it, and nothing is searched.
            ASSERT_TRUE(watch_position(QUIET_21, side));
            uint64_t nodes = run_pv_with_children(order, c.child_depths, c.depth);
            EXPECT_EQ(made_moves(), order) << what;
            EXPECT_EQ(nodes, order.size()) << what;
            // One half-ply less for one child around each threshold: that one searches.
            for (size_t i : around_thresholds) {
                ASSERT_TRUE(watch_position(QUIET_21, side));
                std::vector<int> shallower = c.child_depths;
                shallower[i]--;
                nodes = run_pv_with_children(order, shallower, c.depth);
                ASSERT_EQ(watch.made.size(), order.size()) << what;
                EXPECT_GT(watch.made[i].child_depth, shallower[i]) << what << ": count " << i << " searched";
                EXPECT_GT(nodes, order.size()) << what;
            }
        }
    }
}

// A checking move costs half a ply in every role: its child is searched at depth - 1, in the
// principal-variation node and at the root with the zero window (after a first move at the
// root), never reduced. Children decided by stored bounds as above.
TEST_F(PvAndRoot, CheckingMoveDepthByRole) {
    enum Role { PV, ROOT, CUT, ALL, EXCLUDED, SHALLOW };
    const char* const names[] = {"pv", "root", "cut", "all", "excluded", "shallow"};
    // Ra1 and Rb8 give check; Rb8 loses the rook.
    const char* const fen = "k7/8/8/8/8/8/8/1R2K3 w - - 0 1";
    struct Case {
        Role role;
        int depth;
        int check_child_depth;
    };
    const Case cases[] = {
        {PV, 12, 11},  {PV, 10, 9},        {ROOT, 12, 11},    {ROOT, 10, 9},    {CUT, 12, 11},
        {CUT, 10, 9},  {ALL, 12, 11},      {ALL, 10, 9},      {EXCLUDED, 12, 11}, {SHALLOW, 5, 4},
        {SHALLOW, 3, 2},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            for (int less = 0; less < 2; less++) {
                const std::string what = std::string(names[c.role]) + " depth " + std::to_string(c.depth) + " side " +
                                         char('0' + side) + (less ? ", check bound one half-ply short" : "");
                ASSERT_TRUE(watch_position(fen, side));
                const int eval = current_record->eval;
                std::vector<Move> checks, others;
                for (Move m : legal_moves_here()) {
                    white_to_move ? make_move_white(m) : make_move_black(m);
                    refresh_attack_data();
                    const bool check = (white_to_move ? current_record->white_king_checkers
                                                      : current_record->black_king_checkers) != 0;
                    white_to_move ? unmake_move_black(m) : unmake_move_white(m);
                    (check ? checks : others).push_back(m);
                }
                ASSERT_EQ(checks.size(), 2u) << what;
                // Every child fails high on its bound, whatever its window.
                for (Move m : checks) seed_child(m, c.check_child_depth - less, 19900, true);
                for (Move m : others) seed_child(m, 60, 19900, true);
                // No internal deepening: a stored move that fits no piece.
                if (c.role == PV || c.role == CUT)
                    tt_store_lower(current_record->key, UNPLAYABLE_MOVE, 60, eval - 5000, 0);
                watch.made.clear();
                uint32_t line[PV_LINE_SIZE];
                const bool w = white_to_move;
                const int beta = eval + 1;
                switch (c.role) {
                case PV: pv_search(eval, eval + 100, c.depth, line); break;
                case ROOT: {
                    // A plain move first, searched with the full window; the checks after it.
                    std::vector<MoveEntry> list(others.begin(), others.begin() + 1);
                    list.insert(list.end(), checks.begin(), checks.end());
                    list.push_back(0);
                    best_score = 0;
                    ::testing::internal::CaptureStdout();
                    w ? root_iteration_white(list.data(), c.depth) : root_iteration_black(list.data(), c.depth);
                    ::testing::internal::GetCapturedStdout();
                    break;
                }
                case CUT: w ? search_cut_white(beta, c.depth) : search_cut_black(beta, c.depth); break;
                case ALL: w ? search_all_white(beta, c.depth) : search_all_black(beta, c.depth); break;
                case EXCLUDED:
                    w ? search_all_excluded_white(beta, c.depth, others[0]) : search_all_excluded_black(beta, c.depth, others[0]);
                    break;
                case SHALLOW: w ? search_shallow_white(beta, c.depth) : search_shallow_black(beta, c.depth); break;
                }
                int seen = 0;
                for (const MadeMove& m : watch.made) {
                    if (std::find(checks.begin(), checks.end(), m.move) == checks.end()) continue;
                    seen++;
                    if (less) EXPECT_GT(m.child_depth, c.check_child_depth - 1) << what << ": searched";
                    else EXPECT_EQ(m.child_depth, c.check_child_depth) << what;
                }
                EXPECT_GE(seen, 1) << what << ": a check was made";
            }
        }
    }
}

// The aspiration window of a root iteration, pass by pass, seen through a root whose one move
// draws by the fifty-move rule and so scores the draw value without a search: each pass costs
// one node, and the iteration ends with that score once it falls inside the window. From the
// previous score s the first window is s -+ max(16, |s| / 24) (full up to depth 12, opened
// beyond 5000); a fail low moves alpha down by twice its step and makes the step 3 step - 12;
// a fail high likewise moves beta up, alpha going back to where the pass started.
TEST_F(PvAndRoot, AspirationWindowByPass) {
    const char* const fen = "k7/8/8/8/8/8/8/1R2K3 w - - 0 1";
    struct Case {
        int previous, depth, score;
        uint64_t passes;
        int best; // best_score after the iteration
    };
    const Case cases[] = {
        // Window 32..64, then 0..64, then -72..64, then -264..64.
        {48, 14, 33, 1, 33},   {48, 14, 32, 2, 32},   {48, 14, 1, 2, 1},      {48, 14, 0, 3, 0},
        {48, 14, -71, 3, -71}, {48, 14, -72, 4, -72}, {48, 14, -264, 5, -264},
        // Window 32..64, then 32..96, then 32..168.
        {48, 14, 63, 1, 63},   {48, 14, 64, 2, 64},   {48, 14, 95, 2, 95},    {48, 14, 96, 3, 96},
        // Full window up to depth 12.
        {48, 12, 500, 1, 500}, {48, 12, -500, 1, -500},
        // The step: 16 up to |s| = 407, 17 from 408.
        {407, 14, 423, 2, 423}, {408, 14, 424, 1, 424}, {408, 14, 425, 2, 425},
        {-407, 14, -423, 2, -423}, {-408, 14, -424, 1, -424}, {-408, 14, -425, 2, -425},
        // Bounds from 5000 on are opened: 4800 + 200 reaches it, 4799 + 199 does not.
        {4800, 14, 6000, 1, 6000}, {4799, 14, 6000, 2, 6000},
        {-4800, 14, -6000, 1, -6000}, {-4799, 14, -6000, 2, -6000},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = "previous " + std::to_string(c.previous) + " depth " + std::to_string(c.depth) +
                                     " score " + std::to_string(c.score) + " side " + char('0' + side);
            ASSERT_TRUE(watch_position(fen, side));
            current_record->fifty = 100; // Kd1 makes it 101: a draw
            MoveEntry list[2] = {parse("e1d1", side), 0};
            (side ? draw_value_black : draw_value_white) = c.score;
            best_score = prev_iteration_score = c.previous;
            const uint64_t before = node_count;
            ::testing::internal::CaptureStdout();
            side ? root_iteration_black(list, c.depth) : root_iteration_white(list, c.depth);
            ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(node_count - before, c.passes) << what;
            EXPECT_EQ(best_score, c.best) << what;
            EXPECT_EQ(best_move, int32_t(entry_move(list[0]))) << what;
            EXPECT_EQ(best_depth, c.depth) << what;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The easy move, under a clock that stands at the search start for its first reading and then
// `easy_clock_elapsed_ms` later for every other

int64_t easy_clock_elapsed_ms = 0;
int easy_clock_readings = 0;
int64_t easy_clock() { return WATCH_CLOCK_NOW_MS + (easy_clock_readings++ ? easy_clock_elapsed_ms : 0); }

// Every root move draws by the fifty-move rule, so each iteration costs a node per move and
// scores 0 for every move; the first root move stays the best. The budget: target 400 ms,
// quarter 100 ms, and "depth 9" ends the search after the 18-half-ply iteration.
const char* const ALL_MOVES_DRAW = "k7/8/8/8/8/8/8/1R2K3 w - - 0 1";

void easy_move_search(int side, int last_depth, int64_t elapsed_ms) {
    ASSERT_TRUE(set_position((side ? mirror_fen(ALL_MOVES_DRAW) : std::string(ALL_MOVES_DRAW)).c_str()));
    current_record->fifty = 100;
    first_search_of_game = 0;
    char go[] = "go wtime 20500 btime 20500 depth 9";
    parse_go(go);
    ASSERT_EQ(time_quarter_us, 100000);
    last_search_depth = last_depth;
    easy_clock_elapsed_ms = elapsed_ms;
    easy_clock_readings = 0;
    ms_clock_source = easy_clock;
    ::testing::internal::CaptureStdout();
    think();
    ::testing::internal::GetCapturedStdout();
    ms_clock_source = watch_clock;
}

enum class EasyBound { NONE, BELOW, AT }; // a stored bound one below the test's bound, or at it

// Stores under the key of the search without m a bound that answers a search of at most `depth`
// half-plies: one below `bound` (every other move stays below it) or at it.
void seed_without_move(Move m, int depth, int bound, EasyBound b) {
    const uint64_t k = white_to_move ? excluded_move_key<WHITE>(m) : excluded_move_key<BLACK>(m);
    if (b == EasyBound::BELOW) tt_store_upper(k, depth, bound - 1, 0);
    if (b == EasyBound::AT) tt_store_lower(k, UNPLAYABLE_MOVE, depth, bound, 0);
}

// After an iteration of 16 half-plies or more, once a quarter of the target has passed or the
// depth is within 2 of the last search's, the best move is played when no other move comes
// within 300 of its score (a search at half the depth, at most 12 less).
TEST_F(PvAndRoot, EasyMoveAfterAnIteration) {
    struct Case {
        int last_depth;
        int64_t elapsed_ms;
        EasyBound bound;
        int best_depth; // 16: the easy move ended the search; 18: the depth limit did
    };
    const Case cases[] = {
        {100, 100, EasyBound::BELOW, 16}, {100, 99, EasyBound::BELOW, 18}, {100, 100, EasyBound::AT, 18},
        {100, 100, EasyBound::NONE, 18},  {18, 0, EasyBound::BELOW, 16},   {19, 0, EasyBound::BELOW, 18},
    };
    for (int side = 0; side < 2; side++) {
        // The move the iterations settle on, and its score.
        easy_move_search(side, 100, 0);
        const Move best = Move(best_move);
        ASSERT_EQ(best_score, 0);
        ASSERT_EQ(best_depth, 18);
        for (const Case& c : cases) {
            const std::string what = "last depth " + std::to_string(c.last_depth) + " elapsed " +
                                     std::to_string(c.elapsed_ms) + " bound " + std::to_string(int(c.bound)) +
                                     " side " + char('0' + side);
            tt_clear();
            ASSERT_TRUE(set_position((side ? mirror_fen(ALL_MOVES_DRAW) : std::string(ALL_MOVES_DRAW)).c_str()));
            seed_without_move(best, 8, -300, c.bound);
            easy_move_search(side, c.last_depth, c.elapsed_ms);
            EXPECT_EQ(best_depth, c.best_depth) << what;
            EXPECT_EQ(best_move, int32_t(best)) << what;
            EXPECT_EQ(easy_move_allowed, c.best_depth == 16 ? 0 : 1) << what;
        }
    }
}

// Before the iterations: the last search's exact move, at least 6 half-plies short of that
// search's depth (18 or more), is played at once when no other move comes within 100 of its
// stored score, searched at the last depth less half of it (at most 12 less).
TEST_F(PvAndRoot, EasyMoveBeforeTheIterations) {
    struct Case {
        int last_depth;
        int exact_depth;
        int score;
        EasyBound bound;
        int best_depth; // the exact entry's when the easy move was played
    };
    const Case cases[] = {
        {20, 20, 0, EasyBound::BELOW, 20},    {20, 20, 0, EasyBound::AT, 18},      {20, 20, 0, EasyBound::NONE, 18},
        {20, 14, 0, EasyBound::BELOW, 14},    {20, 13, 0, EasyBound::BELOW, 18},   {18, 20, 0, EasyBound::BELOW, 20},
        {17, 20, 0, EasyBound::BELOW, 18},    {30, 24, 0, EasyBound::BELOW, 24},   {20, 20, 24999, EasyBound::BELOW, 20},
        {20, 20, 25000, EasyBound::BELOW, 18}, {20, 20, -24999, EasyBound::BELOW, 20},
    };
    for (int side = 0; side < 2; side++) {
        for (const Case& c : cases) {
            const std::string what = "last depth " + std::to_string(c.last_depth) + " exact depth " +
                                     std::to_string(c.exact_depth) + " score " + std::to_string(c.score) + " bound " +
                                     std::to_string(int(c.bound)) + " side " + char('0' + side);
            tt_clear();
            ASSERT_TRUE(set_position((side ? mirror_fen(ALL_MOVES_DRAW) : std::string(ALL_MOVES_DRAW)).c_str()));
            const Move m = parse("e1d1", side);
            tt_store_exact(current_record->key, m, c.exact_depth, c.score);
            seed_without_move(m, c.last_depth - std::min(c.last_depth / 2, 12), c.score - 100, c.bound);
            easy_move_allowed = 1;
            easy_move_search(side, c.last_depth, 0);
            EXPECT_EQ(best_depth, c.best_depth) << what;
            if (c.best_depth != 18) {
                EXPECT_EQ(best_move, int32_t(m)) << what;
            }
        }
    }
}

} // namespace
