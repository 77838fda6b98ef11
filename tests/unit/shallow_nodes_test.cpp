// Shallow nodes, in check and not: forced results on small positions, each also run on its
// colour mirror through the other twin, the exits and the null move with their exact margins,
// what the routines leave in the table, and the horizon allowance, which the
// principal-variation node spends by the same rule.
#include <gtest/gtest.h>

#include <string>

#include "position/make_move.h"
#include "protocol/time_control.h"
#include "search/deep_nodes.h"
#include "search/history.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/shallow_nodes.h"
#include "search/transposition_table.h"
#include "tests/support/node_watch.h"
#include "tests/support/position_setup.h"
#include "tests/support/search_node_tests.h"

namespace {

class ShallowNodes : public SearchNodeTest {
  protected:
    void SetUp() override {
        SearchNodeTest::SetUp();
        tt_clear();
        no_time_limit = 0;
    }
};


struct Outcome {
    int score;
    uint64_t nodes;
};
Outcome run_shallow(int beta, int depth) {
    uint64_t before = node_count;
    int s = white_to_move ? search_shallow_white(beta, depth) : search_shallow_black(beta, depth);
    return {s, node_count - before};
}
Outcome run_shallow_check(int beta, int depth) {
    uint64_t before = node_count;
    int s = white_to_move ? search_shallow_check_white(beta, depth) : search_shallow_check_black(beta, depth);
    return {s, node_count - before};
}

Move parse(const char* t, int side) {
    int from = t[0] - 'a' + 8 * (t[1] - '1'), to = t[2] - 'a' + 8 * (t[3] - '1');
    if (side) from ^= 56, to ^= 56;
    return make_move_word(from, to, MOVE_NORMAL);
}

struct Case {
    const char* fen;
    int beta_over_eval;
    int depth;
    bool in_check;
    bool fail_high;
    const char* why;
};

const Case cases[] = {
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 2000, 3, false, true,
     "the back-rank mate is found among the quiet checks of the captures-only sequence"},
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 10, 4, false, true,
     "the back-rank mate is found by the full sequence"},
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", 500, 2, false, true, "a hanging queen is taken"},
    {"4k3/8/8/3q4/8/8/8/R3K3 w - - 0 1", 500, 2, false, false, "nothing hangs"},
    {"r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 5, false, true, "rook trade position near the static score"},
    {"4r2k/8/8/8/8/8/3P4/4K3 w - - 0 1", 300, 3, true, false, "in check, a rook down: the pawn does not save it"},
    {"k7/8/8/8/8/8/2N2PPP/r5K1 w - - 0 1", 0, 3, true, true, "the knight takes the checking rook"},
    {"r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4", -25000, 4, true,
     false, "the scholar's mate"},
};

TEST_F(ShallowNodes, ForcedResultsAndColourMirrors) {
    for (const Case& c : cases) {
        Outcome runs[2];
        for (int side = 0; side < 2; side++) {
            ASSERT_TRUE(set_fresh_position(c.fen, side)) << c.fen;
            const std::string before = current_fen();
            int beta = current_record->eval + c.beta_over_eval;
            if (c.beta_over_eval <= -MATE_BOUND) beta = c.beta_over_eval;
            runs[side] = c.in_check ? run_shallow_check(beta, c.depth) : run_shallow(beta, c.depth);
            EXPECT_EQ(runs[side].score >= beta, c.fail_high) << c.why << " side " << side;
            EXPECT_EQ(current_fen(), before) << c.why;
        }
        EXPECT_EQ(runs[0].score, runs[1].score) << c.why;
        EXPECT_EQ(runs[0].nodes, runs[1].nodes) << c.why;
    }
}

TEST_F(ShallowNodes, MatesCountThePly) {
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(set_fresh_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", side));
        current_record->ply = 2;
        EXPECT_EQ(run_shallow(current_record->eval + 2000, 3).score, MATE_SCORE - 3);
        const TtEntry* e = stored_entry();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->lower_depth, 3);
        EXPECT_EQ(e->move, parse("a1a8", side));

        // Checkmated: the mated score at this ply, stored as an upper bound of depth 1.
        ASSERT_TRUE(set_fresh_position("r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4", side));
        current_record->ply = 3;
        EXPECT_EQ(run_shallow_check(0, 0).score, 3 - MATE_SCORE);
        e = stored_entry();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->upper_depth, 1);
        EXPECT_EQ(e->lower_depth, 0);
        EXPECT_EQ(e->upper_score, -MATE_SCORE);
    }
}

TEST_F(ShallowNodes, PlyLimitAnswersTheStaticScore) {
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(set_fresh_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", side));
        expect_ply_limit_answer([](int beta) { return run_shallow(beta, 3).score; }, current_record->eval + 2000);
        ASSERT_TRUE(set_fresh_position("k7/8/8/8/8/8/2N2PPP/r5K1 w - - 0 1", side));
        expect_ply_limit_answer([](int beta) { return run_shallow_check(beta, 0).score; }, 0);
    }
}

TEST_F(ShallowNodes, HopelessAndReverseFutilityExits) {
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(set_fresh_position("4k3/8/8/3q4/8/8/8/R3K3 w - - 0 1", side));
        const int e = current_record->eval;
        // Hopeless: beyond 2250 below beta, before the probe.
        Outcome o = run_shallow(e + 2251, 2);
        EXPECT_EQ(o.score, e + 2250);
        EXPECT_EQ(o.nodes, 0u);
        EXPECT_EQ(stored_entry(), nullptr);
        o = run_shallow(e + 2250, 2);
        EXPECT_LT(o.score, e + 2250);
        EXPECT_NE(stored_entry(), nullptr);

        // Reverse futility: 20d + 140 above beta returns the static score, one less goes on
        // (here to a null move whose fail high is stored).
        for (int d : {2, 9}) {
            ASSERT_TRUE(set_fresh_position("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", side));
            const int q = current_record->eval;
            EXPECT_EQ(run_shallow(q - (20 * d + 140), d).score, q) << d;
            EXPECT_EQ(stored_entry(), nullptr) << d;
            Outcome n = run_shallow(q - (20 * d + 139), d);
            EXPECT_GE(n.score, q - (20 * d + 139)) << d;
            const TtEntry* s = stored_entry();
            ASSERT_NE(s, nullptr) << d;
            EXPECT_EQ(s->lower_depth, d) << "the null move's fail high at the node's depth";
            EXPECT_EQ(s->move, 0) << "no hash move to carry";
            EXPECT_EQ(n.nodes, 0u) << "the null move's quiescence search stands pat";
        }
    }
}

// A reduced node whose null move loses more than 100 fails low without a move searched.
TEST_F(ShallowNodes, NullMoveInAReducedNode) {
    const char* fen = "4k3/8/8/2p5/3Q4/8/8/4K3 w - - 0 1"; // a pawn attacks the queen
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(set_fresh_position(fen, side));
        const int e = current_record->eval;
        current_record->reduced = 1;
        Outcome r = run_shallow(e, 2);
        EXPECT_EQ(r.score, e - 1);
        EXPECT_EQ(stored_entry(), nullptr);
        EXPECT_LE(r.nodes, 1u) << "only the null move's quiescence search ran";
        current_record->reduced = 0;
        Outcome plain = run_shallow(e, 2);
        EXPECT_GT(plain.nodes, 0u) << "without the mark the moves are searched";

        // The margin exactly: the null move's quiescence search answered from the table with
        // beta - 101 fails low at once, with beta - 100 the moves are searched.
        for (int below : {101, 100}) {
            ASSERT_TRUE(set_fresh_position(fen, side));
            tt_store_lower(current_record->key ^ zobrist_side, 0, 1, below - e, 0);
            current_record->reduced = 1;
            Outcome m = run_shallow(e, 2);
            current_record->reduced = 0;
            EXPECT_EQ(m.nodes == 0, below == 101) << below;
            if (below == 101) {
                EXPECT_EQ(m.score, e - 1);
                EXPECT_EQ(stored_entry(), nullptr);
            }
        }
    }
}

// Stalemate scores the opponent's draw after the full sequence only.
TEST_F(ShallowNodes, NoLegalMove) {
    for (int side = 0; side < 2; side++) {
        draw_value_white = side ? 7 : -7;
        draw_value_black = side ? -7 : 7;
        ASSERT_TRUE(set_fresh_position("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", side));
        // The side to move is not in check and has no move; beta close to the score.
        const int e = current_record->eval;
        const int own_opponent_draw = white_to_move ? draw_value_black : draw_value_white;
        EXPECT_EQ(run_shallow(e + 1, 4).score, -own_opponent_draw);
        EXPECT_EQ(stored_entry(), nullptr);
        // Far below beta the captures-only sequence ends empty and stores its best.
        Outcome far = run_shallow(e + 1000, 4);
        EXPECT_EQ(far.score, e);
        EXPECT_NE(stored_entry(), nullptr);
    }
}

// In check with only interpositions that lose material (each then mated): they are pruned and
// no mate is claimed, unless beta is itself a mate score, when every evasion is searched.
TEST_F(ShallowNodes, PrunedInterpositionsClaimNoMate) {
    const char* fen = "k7/8/8/8/8/4N3/6PP/r6K w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(set_fresh_position(fen, side));
        Outcome pruned = run_shallow_check(0, 3);
        EXPECT_EQ(pruned.score, -1);
        EXPECT_EQ(pruned.nodes, 0u);
        const TtEntry* e = stored_entry();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->upper_depth, 3);
        EXPECT_EQ(e->upper_score, -1);

        ASSERT_TRUE(set_fresh_position(fen, side));
        Outcome searched = run_shallow_check(-MATE_BOUND, 3);
        // The interpositions are made; far below their beta the replies' quiescence search
        // drops the knight from its targets, so the score is the material, not the mate.
        EXPECT_GT(searched.nodes, 0u);
        EXPECT_GT(searched.score, -MATE_BOUND);
        EXPECT_LT(searched.score, 0);
    }
}

// A stored move that does not fit the position is ignored: the search runs as without it.
TEST_F(ShallowNodes, RejectedHashMoveChangesNothing) {
    const char* fen = "4r2k/8/8/8/8/8/3P4/4K3 w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(set_fresh_position(fen, side));
        const int beta = current_record->eval + 300;
        Outcome plain = run_shallow_check(beta, 3);
        ASSERT_TRUE(set_fresh_position(fen, side));
        // A lower bound far below beta: it cannot cut, but it offers a move (a2-a4: no pawn).
        tt_store_lower(current_record->key, parse("a2a4", side), 5, beta - 1000, 0);
        Outcome with_bogus = run_shallow_check(beta, 3);
        EXPECT_EQ(with_bogus.score, plain.score);
        EXPECT_EQ(with_bogus.nodes, plain.nodes);
    }
}

// Near the horizon a quiet move that raises the threat on the enemy king above the level of
// the node's own position is searched two half-plies deep instead of by the quiescence search,
// once along a line: its child's allowance is spent. Each case makes the move the hash move,
// which comes first. Qd1-h5 backs the knight's Qxh7 mate (level 0 to 2), Qd1-f3 threatens
// nothing; in check from the rook, Qb3-b1 interposes with the same threat, Qb3-d1 without.
// The principal-variation node extends the threat by a half-ply to d' = 1 and then spends the
// allowance on a full-window search of its own role.
class HorizonAllowance : public NodeWatchTest {};

TEST_F(HorizonAllowance, SpentOnAQuietThreatOnTheKing) {
    enum Role { PV, SHALLOW, SHALLOW_CHECK };
    const char* const role_names[] = {"pv", "shallow", "shallow in check"};
    const char* const quiet = "r4rk1/pp3ppp/8/6N1/8/8/PP3PPP/3Q2K1 w - - 0 1";
    const char* const checked = "5rk1/pp3ppp/8/6N1/8/1Q6/P4PPP/r5K1 w - - 0 1";
    struct Case {
        Role role;
        const char* fen;
        const char* move;
        bool threat;
    };
    const Case cases[] = {
        {PV, quiet, "d1h5", true},
        {PV, quiet, "d1f3", false},
        {SHALLOW, quiet, "d1h5", true},
        {SHALLOW, quiet, "d1f3", false},
        {SHALLOW_CHECK, checked, "b3b1", true},
        {SHALLOW_CHECK, checked, "b3d1", false},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; side++) {
            const std::string what = std::string(role_names[c.role]) + " " + c.move + " side " + char('0' + side);
            ASSERT_TRUE(watch_position(c.fen, side));
            current_record->horizon_allowance = 1; // as at the root
            const int bound = current_record->eval + 150;
            const Move m = parse(c.move, side);
            tt_store_lower(current_record->key, m, 1, bound - 5000, 0);
            if (c.role == PV) {
                uint32_t line[PV_LINE_SIZE];
                white_to_move ? search_pv_white(bound, bound + 100, 2, line) : search_pv_black(bound, bound + 100, 2, line);
            } else {
                c.role == SHALLOW ? run_shallow(bound, 2) : run_shallow_check(bound, 2);
            }
            ASSERT_FALSE(watch.made.empty()) << what;
            const MadeMove& made = watch.made.front();
            ASSERT_EQ(made.move, m) << what << ": the hash move comes first";
            if (c.threat) {
                EXPECT_EQ(made.child_depth, 2) << what;
                EXPECT_EQ(made.child_allowance, 0) << what;
                // The principal-variation child's bound carries that role's flags.
                const bool pv_bound = made.child_flags & (TT_EXACT | TT_PV_LOWER | TT_PV_UPPER);
                EXPECT_EQ(pv_bound, c.role == PV) << what;
            } else {
                EXPECT_LT(made.child_depth, 2) << what;
                EXPECT_EQ(made.child_allowance, 1) << what;
            }
        }
    }
}

} // namespace
