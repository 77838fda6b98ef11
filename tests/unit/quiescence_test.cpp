// Zero-window quiescence, in check and not: forced results on small positions, each also run on
// its colour mirror through the other twin, and what the routines leave in the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "position/make_move.h"
#include "search/node_rules.h"
#include "search/quiescence.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/position_setup.h"
#include "tests/support/search_node_tests.h"

namespace {

class Quiescence : public SearchNodeTest {
  protected:
    void SetUp() override {
        SearchNodeTest::SetUp();
        tt_clear();
    }
};

bool setup(const std::string& fen) {
    if (!set_position(fen.c_str())) return false;
    tt_clear();
    return true;
}

// The twin of the side to move, with the nodes it counted.
struct Outcome {
    int score;
    uint64_t nodes;
};
Outcome run_qsearch(int beta, int depth) {
    uint64_t before = node_count;
    int s = white_to_move ? qsearch_white(beta, depth) : qsearch_black(beta, depth);
    return {s, node_count - before};
}
Outcome run_qsearch_check(int beta, int depth) {
    uint64_t before = node_count;
    int s = white_to_move ? qsearch_check_white(beta, depth) : qsearch_check_black(beta, depth);
    return {s, node_count - before};
}

Move parse(const char* t) {
    Move kind = MOVE_NORMAL;
    if (t[4] == 'q') kind = MOVE_PROMOTE_QUEEN;
    return make_move_word(t[0] - 'a' + 8 * (t[1] - '1'), t[2] - 'a' + 8 * (t[3] - '1'), kind);
}
Move mirror_move(Move m) {
    return make_move_word(move_from(m) ^ 56, move_to(m) ^ 56, move_kind(m));
}

// Each case runs on its position and on the colour mirror, with beta given relative to the
// static score of the side to move; both twins must agree on the score and the node count.
struct Case {
    const char* fen;
    int beta_over_eval;
    int depth;
    bool in_check;
    enum { FAIL_HIGH, FAIL_LOW } outcome;
    int expected_over_eval; // checked when `exact_relative`
    bool exact_relative;
    const char* why;
};

const Case cases[] = {
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", 300, 0, false, Case::FAIL_HIGH, 0, false,
     "a hanging queen taken by a pawn lifts the score past beta"},
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", 2500, 0, false, Case::FAIL_LOW, 0, false,
     "no capture reaches a far beta"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 5, 0, false, Case::FAIL_HIGH, 10, true,
     "stand pat: eval + 10 at or above beta is the result"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 50, 0, false, Case::FAIL_LOW, 10, true,
     "nothing to capture, no check: the stand-pat score fails low"},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 600, 0, false,
     Case::FAIL_LOW, 198, true, "a dropped, attacked pawn at phase 32 gives eval + 198"},
    {"rnbqkbnr/pppppppp/1N6/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1", 1000, 0, false,
     Case::FAIL_LOW, 875, true, "pawns, minors and rooks dropped, no checks: the rook's estimate"},
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 100, 0, false, Case::FAIL_HIGH, 0, false,
     "the back-rank mate is found through the checks"},
    {"4r2k/8/8/8/8/8/8/4K3 w - - 0 1", 21, -1, true, Case::FAIL_LOW, 20, true,
     "in check with d = 21: only captures, the king's escape is not seen"},
    {"k7/8/8/8/8/8/5PPP/r5K1 w - - 0 1", 20, -1, true, Case::FAIL_LOW, 0, false,
     "mated with d = 20"},
    {"k7/8/8/8/8/8/2N2PPP/r5K1 w - - 0 1", 20, -1, true, Case::FAIL_HIGH, 0, false,
     "the knight takes the checking rook"},
};

TEST_F(Quiescence, ForcedResultsAndColourMirrors) {
    for (const Case& c : cases) {
        Outcome runs[2];
        for (int side = 0; side < 2; side++) {
            std::string fen = side ? mirror_fen(c.fen) : std::string(c.fen);
            ASSERT_TRUE(setup(fen)) << fen;
            int e = current_record->eval;
            int beta = e + c.beta_over_eval;
            runs[side] = c.in_check ? run_qsearch_check(beta, c.depth) : run_qsearch(beta, c.depth);
            int s = runs[side].score;
            if (c.outcome == Case::FAIL_HIGH) {
                EXPECT_GE(s, beta) << c.why << " " << fen;
            } else {
                EXPECT_LT(s, beta) << c.why << " " << fen;
            }
            if (c.exact_relative) {
                EXPECT_EQ(s, e + c.expected_over_eval) << c.why << " " << fen;
            }
        }
        EXPECT_EQ(runs[0].score, runs[1].score) << c.why;
        EXPECT_EQ(runs[0].nodes, runs[1].nodes) << c.why;
    }
}

// Mates: found at the ply they happen and kept in the table as distances from the position.
TEST_F(Quiescence, MateScoresCountThePly) {
    for (int side = 0; side < 2; side++) {
        // The side to move is mated: with d = 20 every evasion is tried and none exists.
        std::string fen = "k7/8/8/8/8/8/5PPP/r5K1 w - - 0 1";
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        current_record->ply = 5;
        int beta = current_record->eval + 20;
        EXPECT_EQ(run_qsearch_check(beta, -1).score, 5 - MATE_SCORE);
        const TtEntry* e = stored_entry();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->upper_depth, 1);
        EXPECT_EQ(e->lower_depth, 0);
        EXPECT_EQ(e->upper_score, -MATE_SCORE);
        // Read back two plies nearer the root, the same mate is two plies nearer.
        current_record->ply = 3;
        EXPECT_EQ(run_qsearch_check(beta, -1).score, 3 - MATE_SCORE);

        // The back-rank mate given from ply 2 is a mate at ply 3.
        fen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        current_record->ply = 2;
        EXPECT_EQ(run_qsearch(current_record->eval + 100, 0).score, MATE_SCORE - 3);
    }
}

TEST_F(Quiescence, MateDistanceBoundsComeFirst) {
    ASSERT_TRUE(setup("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1"));
    current_record->ply = 4;
    Outcome low = run_qsearch(4 - MATE_SCORE, 0);
    EXPECT_EQ(low.score, 4 - MATE_SCORE);
    Outcome high = run_qsearch(MATE_SCORE - 4, 0);
    EXPECT_EQ(high.score, MATE_SCORE - 5);
    EXPECT_EQ(low.nodes + high.nodes, 0u);
    EXPECT_EQ(stored_entry(), nullptr);
    EXPECT_EQ(run_qsearch_check(MATE_SCORE - 4, -1).score, MATE_SCORE - 5);
}

TEST_F(Quiescence, PlyLimitAnswersTheStaticScore) {
    const std::string fen = "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1";
    const std::string check_fen = "k7/8/8/8/8/8/2N2PPP/r5K1 w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        expect_ply_limit_answer([](int beta) { return run_qsearch(beta, 0).score; }, current_record->eval + 300);
        ASSERT_TRUE(setup(side ? mirror_fen(check_fen) : check_fen));
        expect_ply_limit_answer([](int beta) { return run_qsearch_check(beta, -1).score; },
                                current_record->eval + 20);
    }
}

// The table: a deciding bound answers before the stand pat, whatever its depth; fail highs
// store a lower bound with the move, fail lows an upper bound, the stand pat nothing.
TEST_F(Quiescence, TableBoundsAndStores) {
    const std::string fen = "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        const int e = current_record->eval;
        const uint64_t key = current_record->key;
        const Move take = side ? mirror_move(parse("e4d5")) : parse("e4d5");

        EXPECT_EQ(run_qsearch(e - 50, 0).score, e + 10);
        EXPECT_EQ(stored_entry(), nullptr) << "stand pat stores nothing";

        Outcome high = run_qsearch(e + 300, 0);
        EXPECT_GE(high.score, e + 300);
        const TtEntry* s = stored_entry();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->lower_depth, 1);
        EXPECT_EQ(s->upper_depth, 0);
        EXPECT_EQ(s->flags, 0);
        EXPECT_EQ(s->move, take);
        EXPECT_EQ(s->lower_score, high.score);
        EXPECT_EQ(child_record()->move, take);
        // The stored lower bound now answers at once, and gives its move as the hash move.
        Outcome again = run_qsearch(e + 300, 0);
        EXPECT_EQ(again.score, high.score);
        EXPECT_EQ(again.nodes, 0u);
        EXPECT_EQ(child_record()->move, take);

        Outcome low = run_qsearch(e + 2500, 0);
        EXPECT_LT(low.score, e + 2500);
        EXPECT_EQ(s->upper_depth, 1);
        EXPECT_EQ(s->upper_score, low.score);
        EXPECT_EQ(s->move, take) << "an upper bound keeps the entry's move";

        // Bounds answer before the stand pat would.
        tt_clear();
        tt_store_upper(key, 1, e - 300, 0);
        EXPECT_EQ(run_qsearch(e - 100, 0).score, e - 300);
        EXPECT_EQ(run_qsearch_check(e - 100, -1).score, e - 300);
        tt_clear();
        tt_store_lower(key, 0, 1, e + 500, 0);
        EXPECT_EQ(run_qsearch(e + 400, 0).score, e + 500);
        EXPECT_EQ(run_qsearch_check(e + 400, -1).score, e + 500);
    }
}

// Which captures are made: a losing one never, unless it is the hash move or uncovers a check.
// Depth -2 keeps the checks out, so every node counted comes from a capture.
TEST_F(Quiescence, ExchangeFilterOfCaptures) {
    struct Filter {
        const char* fen;
        const char* move;
        bool made;
        const char* why;
    };
    const Filter filters[] = {
        {"7k/8/8/3p4/1N6/8/8/K7 w - - 0 1", "b4d5", true, "an undefended pawn is taken"},
        {"7k/8/4p3/3p4/1N6/8/8/K7 w - - 0 1", "b4d5", false, "a knight for a defended pawn"},
        {"8/2p4k/3p4/8/4N3/8/8/KB6 w - - 0 1", "e4d6", true, "the capture uncovers a check"},
        {"8/2p4k/3p4/8/4N3/8/8/K7 w - - 0 1", "e4d6", false, "the same capture without the bishop"},
    };
    for (const Filter& f : filters) {
        for (int side = 0; side < 2; side++) {
            std::string fen = side ? mirror_fen(f.fen) : std::string(f.fen);
            ASSERT_TRUE(setup(fen));
            int beta = current_record->eval + 11;
            Outcome r = run_qsearch(beta, -2);
            EXPECT_EQ(r.nodes > 0, f.made) << f.why << " " << fen;
            if (!f.made) {
                EXPECT_EQ(r.score, current_record->eval + 10) << f.why;
                // As the hash move the same capture is searched.
                Move m = side ? mirror_move(parse(f.move)) : parse(f.move);
                tt_clear();
                tt_store_lower(current_record->key, m, 1, beta - 100, 0);
                EXPECT_GT(run_qsearch(beta, -2).nodes, 0u) << f.why << " as the hash move";
            }
        }
    }
}

// Quiet checks are tried near the horizon only: at depth 0 up to a deficit of 584, at depth -1
// up to 392, never deeper.
TEST_F(Quiescence, ChecksNearTheHorizon) {
    const std::string fen = "7k/8/8/8/8/8/8/KR6 w - - 0 1";
    const struct {
        int deficit, depth;
        bool tried;
    } steps[] = {{584, 0, true}, {585, 0, false}, {392, -1, true}, {393, -1, false}, {11, -2, false}};
    for (int side = 0; side < 2; side++) {
        for (const auto& st : steps) {
            ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
            Outcome r = run_qsearch(current_record->eval + st.deficit, st.depth);
            EXPECT_EQ(r.nodes > 0, st.tried) << st.deficit << " " << st.depth;
        }
    }
}

// A checking move into a repetition scores the mover's draw value without an evaluation.
TEST_F(Quiescence, CheckIntoRepetitionScoresTheDrawValue) {
    const std::string fen = "7k/8/8/8/8/8/8/K2R4 w - - 0 1";
    const char* line[] = {"d1d8", "h8h7", "d8d1", "h7h8"};
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        for (const char* t : line) {
            Move m = side ? mirror_move(parse(t)) : parse(t);
            if (white_to_move) make_move_white(m);
            else make_move_black(m);
            evaluate(-MATE_SCORE, MATE_SCORE, 0, m);
        }
        // The repeating check is the only move that reaches this value.
        draw_value_white = draw_value_black = 3000;
        EXPECT_EQ(run_qsearch(current_record->eval + 100, 0).score, 3000);
        draw_value_white = draw_value_black = 0;
        tt_clear();
        EXPECT_LT(run_qsearch(current_record->eval + 100, 0).score, current_record->eval + 100);
    }
}

// In check: a losing interposition is skipped above the mate range and tried inside it; a
// node that skipped an evasion never reports a mate.
TEST_F(Quiescence, InterpositionPruning) {
    // The rook can block the queen's check only on a square the knight guards; the king's two
    // quiet steps have no gain on record.
    const std::string fen = "7k/3R4/8/8/8/2n5/8/q3K3 w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        const int e = current_record->eval;
        Outcome pruned = run_qsearch_check(e + 20, -1);
        int floor = std::min(e + 19, e + 20);
        EXPECT_EQ(pruned.score, floor);
        EXPECT_EQ(pruned.nodes, 0u);
        tt_clear();
        Outcome tried = run_qsearch_check(-MATE_BOUND, -1);
        EXPECT_GT(tried.nodes, 0u);
        // As the hash move the block is searched first and exempt from the pruning.
        tt_clear();
        const Move block = side ? mirror_move(parse("d7d1")) : parse("d7d1");
        tt_store_lower(current_record->key, block, 1, e - 500, 0);
        EXPECT_GT(run_qsearch_check(e + 20, -1).nodes, 0u);
    }
}

// A forced reply costs no depth: the only evasion's child is searched at the node's own depth,
// where it still tries its checks.
TEST_F(Quiescence, SingleEvasionKeepsTheDepth) {
    // Double check with one escape, a2, where the rook and the bishop can check again safely.
    const std::string fen = "7k/8/8/8/3b4/8/8/K6r w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        const Move step = side ? mirror_move(parse("a1a2")) : parse("a1a2");
        // The window puts the child 100 below its own beta: no stand pat, checks still allowed.
        if (side == 0) make_move_white(step);
        else make_move_black(step);
        evaluate(-MATE_SCORE, MATE_SCORE, 0, step);
        const int beta = 1 - (current_record->eval + 100);
        if (side == 0) unmake_move_white(step);
        else unmake_move_black(step);
        uint64_t child_nodes[2];
        for (int depth = -1; depth >= -2; depth--) {
            if (side == 0) make_move_white(step);
            else make_move_black(step);
            evaluate(beta, beta, 300, step);
            tt_clear();
            child_nodes[-1 - depth] = run_qsearch(1 - beta, depth).nodes;
            if (side == 0) unmake_move_white(step);
            else unmake_move_black(step);
        }
        ASSERT_NE(child_nodes[0], child_nodes[1]) << "the child's depth must show in its nodes";
        tt_clear();
        EXPECT_EQ(run_qsearch_check(beta, -1).nodes, child_nodes[0] + 1);
    }
}

} // namespace
