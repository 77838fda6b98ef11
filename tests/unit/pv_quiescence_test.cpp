// Principal-variation quiescence, in check and not: the line of best play and the score on small
// positions, each also run on its colour mirror through the other twin with the same node count,
// the mates at their ply, and what the routines read from and leave in the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/node_rules.h"
#include "search/pv_quiescence.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/position_setup.h"
#include "tests/support/search_node_tests.h"

namespace {

class PvQuiescence : public SearchNodeTest {};

// Fresh table and gain statistics, so that a position and its mirror start alike.
bool setup(const std::string& fen) {
    if (!set_position(fen.c_str())) return false;
    tt_clear();
    clear_gain_table();
    return true;
}

bool side_in_check() {
    return (white_to_move ? current_record->white_king_checkers : current_record->black_king_checkers) != 0;
}

struct Outcome {
    int score;
    uint64_t nodes;
    std::vector<std::string> line; // as played on the position searched
};

// The routine of the side to move (the in-check one when it is in check), with the nodes it
// counted and its line; the position must come back unchanged.
Outcome run(int alpha, int beta, int depth) {
    uint32_t pv[PV_LINE_SIZE];
    pv[0] = 0xdead; // must be overwritten
    const uint64_t key = current_record->key;
    const std::string before = current_fen();
    const uint64_t start = node_count;
    int s;
    if (side_in_check())
        s = white_to_move ? qsearch_pv_check_white(alpha, beta, depth, pv) : qsearch_pv_check_black(alpha, beta, depth, pv);
    else
        s = white_to_move ? qsearch_pv_white(alpha, beta, depth, pv) : qsearch_pv_black(alpha, beta, depth, pv);
    Outcome o{s, node_count - start, {}};
    EXPECT_EQ(current_record->key, key);
    EXPECT_EQ(current_fen(), before);
    for (int i = 0; i < PV_LINE_SIZE && pv[i] != 0; i++) o.line.push_back(move_text(pv[i]));
    return o;
}

Move parse(const std::string& t) {
    Move kind = MOVE_NORMAL;
    if (t.size() > 4 && t[4] == 'q') kind = MOVE_PROMOTE_QUEEN;
    return make_move_word(t[0] - 'a' + 8 * (t[1] - '1'), t[2] - 'a' + 8 * (t[3] - '1'), kind);
}
std::string mirror_text(const std::string& t) {
    std::string m = t;
    m[1] = char('1' + '8' - t[1]);
    m[3] = char('1' + '8' - t[3]);
    return m;
}
Move side_move(int side, const std::string& t) { return parse(side ? mirror_text(t) : t); }

std::string joined(const std::vector<std::string>& line) {
    std::string s;
    for (const std::string& m : line) s += (s.empty() ? "" : " ") + m;
    return s;
}

// Each line is checked on its position and on the colour mirror; both twins must agree on the
// score and the node count. The window is given relative to the static score of the side to move.
struct LineCase {
    const char* fen;
    int alpha_over_eval, beta_over_eval;
    int depth;
    const char* line; // White's moves in the original position
    const char* why;
};

const LineCase line_cases[] = {
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", -50, 5000, 1, "e4d5", "a hanging queen is won"},
    {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", -50, 2000, 1, "e4d5 c6d5",
     "the knight is taken and the pawn recaptures"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", -50, 2000, 1, "", "nothing to do: the stand pat stands"},
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", -50, 30000, 1, "a1a8", "the back-rank mate through a quiet check"},
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", -50, 30000, -3, "", "no checks below depth -2"},
    {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", -50, 5000, 1, "e1d2",
     "in check, the king takes the checking queen"},
};

TEST_F(PvQuiescence, LinesOfBestPlayAndColourMirrors) {
    for (const LineCase& c : line_cases) {
        Outcome runs[2];
        for (int side = 0; side < 2; side++) {
            std::string fen = side ? mirror_fen(c.fen) : std::string(c.fen);
            ASSERT_TRUE(setup(fen)) << fen;
            const int e = current_record->eval;
            runs[side] = run(e + c.alpha_over_eval, e + c.beta_over_eval, c.depth);
            std::vector<std::string> expected;
            std::string l = c.line;
            for (size_t at = 0; at < l.size();) {
                size_t sp = l.find(' ', at);
                if (sp == std::string::npos) sp = l.size();
                std::string m = l.substr(at, sp - at);
                expected.push_back(side ? mirror_text(m) : m);
                at = sp + 1;
            }
            EXPECT_EQ(joined(runs[side].line), joined(expected)) << c.why << " " << fen;
        }
        EXPECT_EQ(runs[0].score, runs[1].score) << c.why;
        EXPECT_EQ(runs[0].nodes, runs[1].nodes) << c.why;
    }
}

// Mates: found at the ply they happen, stored as distances from the position.
TEST_F(PvQuiescence, MatesAtTheirPly) {
    for (int side = 0; side < 2; side++) {
        std::string fen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        current_record->ply = 2;
        int e = current_record->eval;
        Outcome mate = run(e, MATE_SCORE, 1);
        EXPECT_EQ(mate.score, MATE_SCORE - 3);
        EXPECT_EQ(joined(mate.line), side ? mirror_text("a1a8") : "a1a8");

        // The side to move is mated: with alpha <= eval + 20 every evasion is tried, none exists.
        fen = "k7/8/8/8/8/8/5PPP/r5K1 w - - 0 1";
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        current_record->ply = 5;
        e = current_record->eval;
        Outcome mated = run(e + 20, e + 100, 0);
        EXPECT_EQ(mated.score, 5 - MATE_SCORE);
        EXPECT_TRUE(mated.line.empty());
        const TtEntry* s = stored_entry();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->upper_depth, 1);
        EXPECT_EQ(s->lower_depth, 0);
        EXPECT_EQ(s->upper_score, -MATE_SCORE);
        current_record->ply = 3;
        EXPECT_EQ(run(e + 20, e + 100, 0).score, 3 - MATE_SCORE) << "read back two plies nearer";

        // With alpha above eval + 20 only captures are tried: no mate is seen.
        tt_clear();
        current_record->ply = 5;
        EXPECT_EQ(run(e + 21, e + 100, 0).score, e + 20);
    }
}

TEST_F(PvQuiescence, MateDistanceBoundsComeFirst) {
    ASSERT_TRUE(setup("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1"));
    current_record->ply = 4;
    Outcome high = run(MATE_SCORE - 4, MATE_SCORE, 1);
    EXPECT_EQ(high.score, MATE_SCORE - 4);
    Outcome low = run(-MATE_SCORE, 4 - MATE_SCORE, 1);
    EXPECT_EQ(low.score, 4 - MATE_SCORE);
    EXPECT_TRUE(high.line.empty() && low.line.empty());
    EXPECT_EQ(high.nodes + low.nodes, 0u);
    EXPECT_EQ(stored_entry(), nullptr);
    EXPECT_GT(run(MATE_SCORE - 5, MATE_SCORE, 1).nodes, 0u) << "one below the bound goes on";
    ASSERT_TRUE(setup("4r2k/8/8/8/8/8/3B4/4K3 w - - 0 1"));
    current_record->ply = 4;
    EXPECT_EQ(run(MATE_SCORE - 4, MATE_SCORE, 1).score, MATE_SCORE - 4);
}

// The line stays empty too.
TEST_F(PvQuiescence, PlyLimitAnswersTheStaticScore) {
    for (const char* fen : {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "4r2k/8/8/8/8/8/3B4/4K3 w - - 0 1"}) {
        for (int side = 0; side < 2; side++) {
            ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
            bool lines_empty = true;
            expect_ply_limit_answer(
                [&](int beta) {
                    Outcome o = run(beta - 280, beta, 1);
                    if (current_record->ply == MAX_SEARCH_PLY) lines_empty = lines_empty && o.line.empty();
                    return o.score;
                },
                current_record->eval + 300);
            EXPECT_TRUE(lines_empty) << fen;
        }
    }
}

// The table: an exact entry of any depth, a lower bound at beta or above and an upper bound at
// alpha or below answer before anything is generated; a move that raised alpha leaves an exact
// entry, a fail high a lower bound, a fail low an upper bound, a stand-pat cutoff nothing.
TEST_F(PvQuiescence, TableRules) {
    const std::string fen = "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        const int e = current_record->eval;
        const uint64_t key = current_record->key;
        const Move take = side_move(side, "e4d5");

        Outcome pat = run(e - 100, e + 5, 1);
        EXPECT_EQ(pat.score, e + 10);
        EXPECT_EQ(pat.nodes, 0u);
        EXPECT_EQ(stored_entry(), nullptr) << "stand pat stores nothing";

        Outcome exact = run(e, e + 5000, 1);
        EXPECT_GT(exact.score, e + 500);
        const TtEntry* s = stored_entry();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->flags, TT_EXACT);
        EXPECT_EQ(s->lower_depth, 1);
        EXPECT_EQ(s->upper_depth, 1);
        EXPECT_EQ(s->move, take);
        EXPECT_EQ(s->lower_score, exact.score);
        // The exact entry answers whatever the window.
        Outcome again = run(e - 3000, e + 3000, 1);
        EXPECT_EQ(again.score, exact.score);
        EXPECT_EQ(again.nodes, 0u);
        EXPECT_TRUE(again.line.empty());

        tt_clear();
        Outcome high = run(e, e + 300, 1);
        EXPECT_GE(high.score, e + 300);
        s = stored_entry();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->flags, 0);
        EXPECT_EQ(s->lower_depth, 1);
        EXPECT_EQ(s->upper_depth, 0);
        EXPECT_EQ(s->move, take);
        EXPECT_EQ(joined(high.line), side ? mirror_text("e4d5") : "e4d5");

        tt_clear();
        Outcome low = run(e + 2500, e + 2600, 1);
        EXPECT_LT(low.score, e + 2500);
        s = stored_entry();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->upper_depth, 1);
        EXPECT_EQ(s->lower_depth, 0);
        EXPECT_EQ(s->upper_score, low.score);

        // Bounds of any depth answer when they decide the window, and only then.
        tt_clear();
        tt_store_upper(key, 9, e - 300, 0);
        EXPECT_EQ(run(e - 300, e + 100, 1).score, e - 300);
        EXPECT_GT(run(e - 301, e + 100, 1).nodes, 0u);
        tt_clear();
        tt_store_lower(key, 0, 9, e + 500, 0);
        EXPECT_EQ(run(e, e + 500, 1).score, e + 500);
        EXPECT_EQ(run(e, e + 500, 1).nodes, 0u);

        // In check the same rules hold.
        std::string cfen = "4r2k/8/8/8/8/8/3B4/4K3 w - - 0 1";
        ASSERT_TRUE(setup(side ? mirror_fen(cfen) : cfen));
        tt_store_exact(current_record->key, 0, 1, 77);
        Outcome c = run(-1000, 1000, 1);
        EXPECT_EQ(c.score, 77);
        EXPECT_EQ(c.nodes, 0u);
    }
}

// Losing captures: at the horizon searched after the others, below it never, unless it is the
// hash move.
TEST_F(PvQuiescence, LosingCapturesOnlyAtTheHorizon) {
    // A knight for a defended pawn; nothing else to do.
    const std::string fen = "7k/8/4p3/3p4/1N6/8/8/K7 w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        const int e = current_record->eval;
        EXPECT_GT(run(e, e + 100, 1).nodes, 0u) << "depth 1 tries it last";
        tt_clear();
        Outcome below = run(e, e + 100, 0);
        EXPECT_EQ(below.nodes, 0u);
        EXPECT_EQ(below.score, e + 10);
        tt_clear();
        tt_store_lower(current_record->key, side_move(side, "b4d5"), 1, e - 500, 0);
        EXPECT_GT(run(e, e + 100, 0).nodes, 0u) << "the hash move is searched";
    }
}

// Quiet moves with a recorded gain are tried at depths 1 and 0 only, made and judged by their
// static score; one that cannot reach alpha is unmade at once.
TEST_F(PvQuiescence, QuietGainMoves) {
    const std::string fen = "7k/8/8/8/8/8/8/K7 w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        const int e = current_record->eval;
        const Move step = side_move(side, "a1b2");
        const int king = white_to_move ? WHITE_KING : BLACK_KING;
        gain_table[king][step & 0xfff] = 100;
        // Reached: the move is made and searched.
        Outcome at0 = run(e + 50, e + 60, 0);
        EXPECT_GE(at0.nodes, 1u);
        tt_clear();
        gain_table[king][step & 0xfff] = 100;
        EXPECT_EQ(run(e + 50, e + 60, -1).nodes, 0u) << "not below depth 0";
        tt_clear();
        gain_table[king][step & 0xfff] = 30;
        EXPECT_EQ(run(e + 50, e + 60, 0).nodes, 0u) << "the gain does not reach alpha - eval";
    }
}

// A forced reply in check costs no depth: the single evasion's child keeps the node's depth.
TEST_F(PvQuiescence, SingleEvasionKeepsTheDepth) {
    // Double check, one escape to a2; the child (Black) still has checks to try at depth -2 but
    // none at -3.
    const std::string fen = "7k/8/8/8/3b4/8/8/K6r w - - 0 1";
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(setup(side ? mirror_fen(fen) : fen));
        const int e = current_record->eval;
        uint64_t n2 = run(e - 100, e + 100, -2).nodes;
        tt_clear();
        uint64_t n3 = run(e - 100, e + 100, -3).nodes;
        EXPECT_GT(n2, n3) << "the child searched at -2 tries its checks";
        EXPECT_GE(n3, 1u);
    }
}

// On busy positions every line returned is playable move by move, for both twins. (Here the
// mirror may search in another order: equal keys fall back to the move words, which differ.)
TEST_F(PvQuiescence, LinesArePlayable) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
        "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    const int offsets[] = {-300, -40, 0, 40, 300};
    size_t played = 0, longest = 0;
    for (const char* f : fens) {
        for (int side = 0; side < 2; side++) {
            std::string fen = side ? mirror_fen(f) : std::string(f);
            ASSERT_TRUE(setup(fen));
            for (int lo : offsets) {
                const int e = current_record->eval;
                Outcome o = run(e + lo, e + lo + 200, 1);
                played += o.line.size();
                longest = std::max(longest, o.line.size());
                // Play the line: every move valid for the side to move and legal.
                int made = 0;
                for (const std::string& t : o.line) {
                    Move m = parse(t);
                    for (int kind : {0x4000, 0x5000, 0x6000, 0x7000, 0x1000, 0x3000})
                        if (!(white_to_move ? move_is_valid_white(m) : move_is_valid_black(m)))
                            m = (m & 0xfff) | Move(kind);
                    ASSERT_TRUE(white_to_move ? move_is_valid_white(m) : move_is_valid_black(m)) << t << " in " << joined(o.line);
                    const bool white = white_to_move;
                    if (white) make_move_white(m);
                    else make_move_black(m);
                    evaluate(-MATE_SCORE, MATE_SCORE, 0, m);
                    made++;
                    EXPECT_EQ(white ? current_record->white_king_checkers : current_record->black_king_checkers, 0u)
                        << t << " leaves the king in check";
                }
                while (made--) {
                    Move m = current_record->move;
                    if (white_to_move) unmake_move_black(m);
                    else unmake_move_white(m);
                }
            }
        }
    }
    EXPECT_GT(played, 10u) << "the lines must hold moves to play";
    EXPECT_GE(longest, 3u) << "and some must reach below the first reply";
}

} // namespace
