// The draw mark of a pushed record: the fifty-move counter past 100 and repetitions at even
// distances of at least four plies, within the counter and within key_history.
#include <gtest/gtest.h>

#include <set>

#include "naive_board.h"

using namespace naive;

namespace {

class Draw : public ::testing::Test {
  protected:
    void SetUp() override {
        init_engine_for_tests();
        new_game();
        key_history[0] = ply_stack[0].key; // as the search start rebuilds it
    }
};

Move mv(const char* from, const char* to) { return make_move_word(square_of(from), square_of(to)); }

// The test itself on crafted histories: where the equal key lies, and the counter.
TEST_F(Draw, DistancesAndCounter) {
    struct Case {
        int index, fifty, equal_at; // equal_at: distance back of the one equal key, 0 for none
        int draw;
    } cases[] = {
        {10, 4, 4, 1},   {10, 6, 6, 1},   {10, 5, 6, 0},    // beyond the counter
        {10, 10, 5, 0},  {10, 10, 2, 0},  {10, 10, 10, 1},  // odd distance; too near; at the counter
        {3, 10, 3, 0},   {4, 10, 4, 1},   {6, 10, 8, 0},    // not before the start of key_history
        {12, 3, 0, 0},   {12, 100, 0, 0}, {12, 101, 0, 1},  // counter alone
        {200, 120, 0, 1}, {200, 100, 100, 1}, {200, 100, 102, 0},
    };
    for (const Case& c : cases) {
        for (int i = 0; i <= c.index; i++) key_history[i] = 0x1000 + uint64_t(i);
        PlyRecord n = {};
        n.key = 0xabcdef;
        n.fifty = int8_t(c.fifty);
        n.draw = 7;
        if (c.equal_at && c.index - c.equal_at >= 0) key_history[c.index - c.equal_at] = n.key;
        key_history[c.index] = n.key;
        key_history_index = c.index;
        draw_test(&n);
        EXPECT_EQ(n.draw, c.draw) << "index " << c.index << " fifty " << c.fifty << " at " << c.equal_at;
    }
    key_history_index = 0;
    key_history[0] = ply_stack[0].key;
}

// Knights out and back by both sides: the fourth record repeats the start.
TEST_F(Draw, KnightsOutAndBack) {
    Move line[] = {mv("g1", "f3"), mv("g8", "f6"), mv("f3", "g1"), mv("f6", "g8"),
                   mv("g1", "f3"), mv("g8", "f6"), mv("f3", "g1"), mv("f6", "g8")};
    int expected_draw[] = {0, 0, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 8; i++) {
        make(line[i]);
        EXPECT_EQ(current_record->fifty, i + 1);
        EXPECT_EQ(current_record->draw, expected_draw[i]) << "ply " << i + 1;
    }
    for (int i = 7; i >= 0; i--) unmake(line[i]);

    // A game position dropped from key_history (as the search start does without a clock for
    // positions that do not come back in the game line) does not count.
    key_history[0] = 0;
    for (int i = 0; i < 4; i++) make(line[i]);
    EXPECT_EQ(current_record->draw, 0);
    for (int i = 3; i >= 0; i--) unmake(line[i]);
}

// Kings walking round a pawn move: the start recurs at record 4, the position after the pawn
// move at record 9; nothing else repeats.
TEST_F(Draw, RepetitionsAroundAPawnMove) {
    load_fen("4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
    Move line[] = {mv("e1", "d1"), mv("e8", "d8"), mv("d1", "e1"), mv("d8", "e8"), mv("a2", "a3"),
                   mv("e8", "d8"), mv("e1", "d1"), mv("d8", "e8"), mv("d1", "e1")};
    for (Move m : line) {
        make(m);
        EXPECT_EQ(current_record->draw, (current_record == &ply_stack[4] || current_record == &ply_stack[9]) ? 1 : 0) << "ply " << (current_record - ply_stack);
    }
    for (int i = 8; i >= 0; i--) unmake(line[i]);
    expect_incremental_state();
}

// 100 reversible plies without a repetition leave the mark clear; the 101st sets it.
TEST_F(Draw, FiftyMoveCounterThroughMake) {
    load_fen("rn2k1nr/8/8/8/8/8/8/RN2K1NR w - - 0 1");
    Random rnd(1234);
    std::set<uint64_t> seen = {current_record->key};
    std::vector<Move> line;
    for (int ply = 1; ply <= 101; ply++) {
        std::vector<Move> candidates;
        for (Move m : legal_moves()) {
            if (board[move_to(m)] != EMPTY) continue; // no pawns: every other move is reversible
            make(m);
            bool fresh = !seen.count(current_record->key);
            unmake(m);
            if (fresh) candidates.push_back(m);
        }
        ASSERT_FALSE(candidates.empty());
        Move m = candidates[size_t(rnd.below(int(candidates.size())))];
        make(m);
        line.push_back(m);
        seen.insert(current_record->key);
        EXPECT_EQ(current_record->fifty, ply);
        EXPECT_EQ(current_record->draw, ply >= 101 ? 1 : 0) << "ply " << ply;
    }
    while (!line.empty()) {
        unmake(line.back());
        line.pop_back();
    }
}

} // namespace
