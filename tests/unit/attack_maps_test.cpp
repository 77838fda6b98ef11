// Attack maps, checkers and king blockers against a square-by-square scan of the board, on
// the positions of random legal games (illegal positions after a move included), and the
// cases of pins, discovered checks, touching kings and batteries.
#include <gtest/gtest.h>

#include "evaluation/attack_maps.h"
#include "naive_board.h"

using namespace naive;

namespace {

class AttackMaps : public ::testing::Test {
  protected:
    void SetUp() override {
        init_engine_for_tests();
        new_game();
    }
};

void compute() {
    start_attack_maps(current_record);
    compute_attack_info();
}

// Squares of the side's pieces (king and pawns included) that attack square k.
Bitboard naive_attackers(int k, int white) {
    Bitboard found = 0;
    for (int s = 0; s < 64; s++) {
        int p = board[s];
        if (!of_side(p, white)) continue;
        // Lift every other piece of the side off the board: attacked_by then answers for p alone.
        int8_t saved[64];
        std::memcpy(saved, board, sizeof saved);
        for (int t = 0; t < 64; t++)
            if (t != s && of_side(board[t], white)) board[t] = int8_t(white ? BLACK_PAWN : WHITE_PAWN);
        // A placeholder of the other colour keeps the square occupied without attacking for p's side.
        if (attacked_by(k, white)) found |= Bitboard(1) << s;
        std::memcpy(board, saved, sizeof saved);
    }
    return found;
}

struct NaiveBlockers {
    Bitboard blockers = 0;
    int slider[64];
};

NaiveBlockers naive_blockers(int k, int slider_white) {
    NaiveBlockers b;
    int kf = file_of(k), kr = rank_of(k);
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++) {
            if (!df && !dr) continue;
            bool diagonal = df && dr;
            int between = 0, first = -1;
            for (int i = 1; on_board(kf + i * df, kr + i * dr); i++) {
                int s = (kr + i * dr) * 8 + kf + i * df;
                int p = board[s];
                if (p == EMPTY) continue;
                int kind = kind_of(p);
                bool slides_here = of_side(p, slider_white) &&
                                   (kind == WHITE_QUEEN || kind == (diagonal ? WHITE_BISHOP : WHITE_ROOK));
                if (slides_here && between == 1) {
                    b.blockers |= Bitboard(1) << first;
                    b.slider[first] = s;
                }
                between++;
                if (between == 1) first = s;
                if (between > 2) break;
            }
        }
    return b;
}

void expect_maps_match_scan() {
    compute();
    const PlyRecord* r = current_record;
    Bitboard white = 0, black = 0;
    for (int s = 0; s < 64; s++) {
        if (attacked_by(s, 1)) white |= Bitboard(1) << s;
        if (attacked_by(s, 0)) black |= Bitboard(1) << s;
    }
    EXPECT_EQ(r->white_attacks, white);
    EXPECT_EQ(r->black_attacks, black);
    int wk = king_square_of(1), bk = king_square_of(0);
    EXPECT_EQ(r->black_king_checkers, naive_attackers(bk, 1));
    EXPECT_EQ(r->white_king_checkers, naive_attackers(wk, 0));
    NaiveBlockers nb = naive_blockers(bk, 1), nw = naive_blockers(wk, 0);
    EXPECT_EQ(r->black_king_blockers, nb.blockers);
    EXPECT_EQ(r->white_king_blockers, nw.blockers);
    for (int s = 0; s < 64; s++) {
        if (nb.blockers >> s & 1) {
            EXPECT_EQ(r->black_king_blocker_slider[s], nb.slider[s]) << s;
        }
        if (nw.blockers >> s & 1) {
            EXPECT_EQ(r->white_king_blocker_slider[s], nw.slider[s]) << s;
        }
    }
}

TEST_F(AttackMaps, RandomGamesAgainstScan) {
    Random rnd(77);
    int positions = 0, with_blockers = 0, in_check = 0;
    for (const std::string& fen : test_positions()) {
        load_fen(fen);
        std::vector<Move> line;
        for (int ply = 0; ply < 100; ply++) {
            SCOPED_TRACE(fen + " ply " + std::to_string(ply));
            expect_maps_match_scan();
            positions++;
            if (current_record->black_king_blockers | current_record->white_king_blockers) with_blockers++;
            if (current_record->black_king_checkers | current_record->white_king_checkers) in_check++;
            // Every pseudo-legal move, legal or not: the checkers must tell which ones are illegal.
            for (Move m : pseudo_moves()) {
                int mover_white = white_to_move;
                make(m);
                compute();
                Bitboard own_checkers =
                    mover_white ? current_record->white_king_checkers : current_record->black_king_checkers;
                EXPECT_EQ(own_checkers != 0, attacked_by(king_square_of(mover_white), !mover_white)) << m;
                if (ply % 10 == 0) expect_maps_match_scan();
                unmake(m);
                if (::testing::Test::HasFailure()) return;
            }
            std::vector<Move> moves = legal_moves();
            if (moves.empty()) break;
            Move m = moves[size_t(rnd.below(int(moves.size())))];
            make(m);
            line.push_back(m);
        }
        while (!line.empty()) {
            unmake(line.back());
            line.pop_back();
        }
    }
    EXPECT_GT(positions, 500);
    EXPECT_GT(with_blockers, 50);
    EXPECT_GT(in_check, 10);
}

TEST_F(AttackMaps, PinsBatteriesAndTouchingKings) {
    struct Case {
        const char* fen;
        Bitboard black_checkers, black_blockers, white_checkers, white_blockers;
    } cases[] = {
        // Rook behind its queen on the king's file: the queen checks and blocks for the rook.
        {"4k3/8/8/8/4Q3/8/4R3/K7 b - - 0 1", square_bit[SQ_E4], square_bit[SQ_E4], 0, 0},
        // Two pieces between slider and king: no blocker.
        {"4k3/4n3/4p3/8/8/8/4R3/K7 b - - 0 1", 0, 0, 0, 0},
        // A pinned Black knight (e-file) and a White discovered-check candidate (diagonal).
        {"4k3/4n3/2N5/8/B7/8/8/K3R3 b - - 0 1", 0, square_bit[SQ_E7] | square_bit[SQ_C6], 0, 0},
        // A bishop on the king's rank and a rook on its diagonal neither check nor pin.
        {"B3k3/8/2R5/8/8/8/8/K7 b - - 0 1", 0, 0, 0, 0},
        // Touching kings: each king is a checker of the other.
        {"8/8/8/3k4/3K4/8/8/8 w - - 0 1", square_bit[SQ_D4], 0, square_bit[SQ_D5], 0},
        // Pawn checks both ways (the b3 pawn attacks c4, not the king); then a Black queen
        // pinning a White pawn on the diagonal.
        {"8/8/8/3k4/2P5/1P6/3P4/3K4 w - - 0 1", square_bit[SQ_C4], 0, 0, 0},
        {"8/8/8/3k4/8/8/2p5/3K4 w - - 0 1", 0, 0, square_bit[SQ_C2], 0},
        {"7k/8/8/8/q7/8/2P5/3K4 w - - 0 1", 0, 0, 0, square_bit[SQ_C2]},
    };
    for (const Case& c : cases) {
        load_fen(c.fen);
        SCOPED_TRACE(c.fen);
        compute();
        const PlyRecord* r = current_record;
        EXPECT_EQ(r->black_king_checkers, c.black_checkers);
        EXPECT_EQ(r->black_king_blockers, c.black_blockers);
        EXPECT_EQ(r->white_king_checkers, c.white_checkers);
        EXPECT_EQ(r->white_king_blockers, c.white_blockers);
        expect_maps_match_scan();
    }
    load_fen("4k3/4n3/2N5/8/B7/8/8/K3R3 b - - 0 1");
    compute();
    EXPECT_EQ(current_record->black_king_blocker_slider[SQ_E7], SQ_E1);
    EXPECT_EQ(current_record->black_king_blocker_slider[SQ_C6], SQ_A4);
}

// A king counts as occupied: the square behind it on the checking line is not attacked.
TEST_F(AttackMaps, SquareBehindTheKingIsNotAttacked) {
    load_fen("4k3/8/8/8/8/8/8/K3R3 b - - 0 1");
    compute();
    EXPECT_TRUE(current_record->white_attacks & square_bit[SQ_E8]);
    EXPECT_TRUE(current_record->white_attacks & square_bit[SQ_E7]);
    load_fen("8/8/8/8/4k3/8/8/K3R3 b - - 0 1");
    compute();
    EXPECT_FALSE(current_record->white_attacks & square_bit[SQ_E5]);
}

TEST_F(AttackMaps, StartClearsBlockersAndThreats) {
    current_record->black_king_blockers = ~0ull;
    current_record->white_king_blockers = ~0ull;
    current_record->king_threat_white = 2;
    current_record->king_threat_black = 1;
    start_attack_maps(current_record);
    EXPECT_EQ(current_record->black_king_blockers, 0u);
    EXPECT_EQ(current_record->white_king_blockers, 0u);
    EXPECT_EQ(current_record->king_threat_white, 0);
    EXPECT_EQ(current_record->king_threat_black, 0);
    EXPECT_EQ(current_record->white_attacks, king_attacks[SQ_E1] | rank_mask[2]);
    EXPECT_EQ(current_record->black_attacks, king_attacks[SQ_E8] | rank_mask[5]);
}

} // namespace
