// The evaluation frame: the arithmetic of its steps as tables of worked values, then evaluate
// itself on positions: the cache, the lazy exits and their boundaries, the gain statistics with
// their excluded cases, the material overflow path, the attack data left by every path along
// random game lines, and the colour mirror.
//
// The tests that run evaluate check relations that hold whatever the positional terms add (the
// lazy estimate, the cache word, the scale and draw-factor steps measured against the same
// position without them), so they stay valid as the terms grow.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "evaluation/evaluation.h"
#include "naive_board.h"
#include "position/position.h"
#include "position/tables.h"
#include "position/make_move.h"
#include "search/history.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Positions

// A position as set-up input: the board, the side to move, rights, en passant and the counter.
struct PositionSpec {
    int8_t squares[64];
    bool white;
    int castling;
    int ep;
    int fifty;
};

PositionSpec from_fen(const std::string& fen) {
    PositionSpec s{};
    size_t i = naive::read_placement(fen, s.squares);
    s.white = fen[++i] == 'w';
    i += 2;
    for (; fen[i] != ' '; i++) {
        if (fen[i] == 'K') s.castling |= CASTLE_WHITE_KINGSIDE;
        if (fen[i] == 'Q') s.castling |= CASTLE_WHITE_QUEENSIDE;
        if (fen[i] == 'k') s.castling |= CASTLE_BLACK_KINGSIDE;
        if (fen[i] == 'q') s.castling |= CASTLE_BLACK_QUEENSIDE;
    }
    i++;
    if (fen[i] != '-') {
        s.ep = (fen[i] - 'a') + 8 * (fen[i + 1] - '1');
        i += 2;
    } else {
        i++;
    }
    s.fifty = std::stoi(fen.substr(i + 1));
    return s;
}

// Colours exchanged and the board turned top to bottom.
PositionSpec mirrored(const PositionSpec& s) {
    PositionSpec m{};
    for (int sq = 0; sq < 64; sq++) {
        const int p = s.squares[sq];
        m.squares[sq ^ 56] = int8_t(p == EMPTY ? EMPTY : p < BLACK_PIECES ? p + 7 : p - 7);
    }
    m.white = !s.white;
    m.castling = (s.castling & 3) << 2 | (s.castling >> 2);
    m.ep = s.ep ? s.ep ^ 56 : 0;
    m.fifty = s.fifty;
    return m;
}

// Sets the position up as record 0; set-up evaluates it with move 0 and no lazy margin.
void set_up(const PositionSpec& s) {
    std::memcpy(board, s.squares, sizeof board);
    white_to_move = s.white ? 1 : 0;
    current_record = &ply_stack[0];
    current_record->castling = uint8_t(s.castling);
    current_record->ep_square = uint8_t(s.ep);
    current_record->fifty = int8_t(s.fifty);
    current_record->lazy_depth = 0;
    current_record->ply = 0;
    key_history_index = 0;
    setup_position_state();
}

void set_up(const std::string& fen) { set_up(from_fen(fen)); }

PositionSpec current_setup() {
    PositionSpec s{};
    std::memcpy(s.squares, board, sizeof s.squares);
    s.white = white_to_move != 0;
    s.castling = current_record->castling;
    s.ep = current_record->ep_square;
    s.fifty = current_record->fifty;
    return s;
}

void make(Move m) {
    if (white_to_move)
        make_move_white(m);
    else
        make_move_black(m);
}

// Undoes the move of the current record, made by the side that is not to move now.
void unmake(Move m) {
    if (white_to_move)
        unmake_move_black(m);
    else
        unmake_move_white(m);
}

bool cache_holds(const PlyRecord* r) {
    return ((eval_cache[r->key & (EVAL_CACHE_SIZE - 1)] ^ r->key) & EVAL_CACHE_KEY_MASK) == 0;
}

void forget_cached(const PlyRecord* r) { eval_cache[r->key & (EVAL_CACHE_SIZE - 1)] = 0; }

// The side that has just moved left its own king in check.
bool mover_in_check() {
    const PlyRecord* r = current_record;
    return white_to_move ? r->black_king_checkers != 0 : r->white_king_checkers != 0;
}

// ---------------------------------------------------------------------------------------------
// A plain pseudo-legal move list for walking random lines (castling and en passant included).

void add_pawn_moves(std::vector<Move>& list, int from, int to, bool last_rank) {
    if (last_rank) {
        list.push_back(make_move_word(from, to, MOVE_PROMOTE_QUEEN));
        list.push_back(make_move_word(from, to, MOVE_PROMOTE_KNIGHT));
        list.push_back(make_move_word(from, to, MOVE_PROMOTE_ROOK));
        list.push_back(make_move_word(from, to, MOVE_PROMOTE_BISHOP));
    } else {
        list.push_back(make_move_word(from, to));
    }
}

std::vector<Move> pseudo_legal_moves() {
    std::vector<Move> list;
    const bool white = white_to_move != 0;
    const Bitboard own = bitboards[white ? WHITE_PIECES : BLACK_PIECES];
    const Bitboard enemy = bitboards[white ? BLACK_PIECES : WHITE_PIECES];
    const Bitboard occupied = bitboards[ALL_PIECES];
    const Bitboard enemy_king = bitboards[white ? BLACK_KING : WHITE_KING];
    const PlyRecord* r = current_record;
    for (int from = 0; from < 64; from++) {
        const int p = board[from];
        if (p == EMPTY || (p < BLACK_PIECES) != white)
            continue;
        const int kind = white ? p : p - 7;
        Bitboard targets = 0;
        if (kind == WHITE_PAWN) {
            const int up = white ? 8 : -8;
            const int rank = from / 8, file = from % 8;
            const int to = from + up;
            const bool last = (to / 8) == (white ? 7 : 0);
            if (board[to] == EMPTY) {
                add_pawn_moves(list, from, to, last);
                if (rank == (white ? 1 : 6) && board[to + up] == EMPTY)
                    list.push_back(make_move_word(from, to + up));
            }
            for (int df = -1; df <= 1; df += 2) {
                if (file + df < 0 || file + df > 7)
                    continue;
                const int t = to + df;
                if ((enemy & ~enemy_king) & (Bitboard(1) << t))
                    add_pawn_moves(list, from, t, last);
                else if (r->ep_square != 0 && t == r->ep_square)
                    list.push_back(make_move_word(from, t, MOVE_EN_PASSANT));
            }
            continue;
        }
        if (kind == WHITE_KNIGHT)
            targets = knight_attacks[from];
        else if (kind == WHITE_BISHOP)
            targets = bishop_attacks_from(from, occupied);
        else if (kind == WHITE_ROOK)
            targets = rook_attacks_from(from, occupied);
        else if (kind == WHITE_QUEEN)
            targets = queen_attacks_from(from, occupied);
        else if (kind == WHITE_KING)
            targets = king_attacks[from];
        targets &= ~own & ~enemy_king;
        for (; targets; targets &= targets - 1)
            list.push_back(make_move_word(from, lsb(targets)));
    }
    // Castling: rights, empty squares, king not in check and not passing an attacked square.
    const Bitboard attacked = white ? r->black_attacks : r->white_attacks;
    const bool in_check = white ? r->white_king_checkers != 0 : r->black_king_checkers != 0;
    const int base = white ? 0 : 56;
    const int kingside = white ? CASTLE_WHITE_KINGSIDE : CASTLE_BLACK_KINGSIDE;
    const int queenside = white ? CASTLE_WHITE_QUEENSIDE : CASTLE_BLACK_QUEENSIDE;
    auto free = [&](int a, int b) {
        for (int s = a; s <= b; s++)
            if (board[base + s] != EMPTY)
                return false;
        return true;
    };
    auto safe = [&](int a, int b) {
        for (int s = a; s <= b; s++)
            if (attacked & (Bitboard(1) << (base + s)))
                return false;
        return true;
    };
    if (!in_check && (r->castling & kingside) && free(5, 6) && safe(5, 6))
        list.push_back(make_move_word(base + 4, base + 6, MOVE_CASTLE));
    if (!in_check && (r->castling & queenside) && free(1, 3) && safe(2, 3))
        list.push_back(make_move_word(base + 4, base + 2, MOVE_CASTLE));
    return list;
}

// Everything that the attack-map part of an evaluation leaves in the record.
struct AttackFields {
    uint64_t white_attacks, black_attacks;
    uint64_t white_king_checkers, black_king_checkers;
    uint64_t white_king_blockers, black_king_blockers;
    int8_t white_slider[64], black_slider[64]; // only at blocker squares, else 0

    explicit AttackFields(const PlyRecord* r)
        : white_attacks(r->white_attacks), black_attacks(r->black_attacks),
          white_king_checkers(r->white_king_checkers), black_king_checkers(r->black_king_checkers),
          white_king_blockers(r->white_king_blockers), black_king_blockers(r->black_king_blockers),
          white_slider(), black_slider() {
        for (int s = 0; s < 64; s++) {
            if (white_king_blockers & (Bitboard(1) << s))
                white_slider[s] = r->white_king_blocker_slider[s];
            if (black_king_blockers & (Bitboard(1) << s))
                black_slider[s] = r->black_king_blocker_slider[s];
        }
    }
    bool operator==(const AttackFields& o) const {
        return white_attacks == o.white_attacks && black_attacks == o.black_attacks &&
               white_king_checkers == o.white_king_checkers &&
               black_king_checkers == o.black_king_checkers &&
               white_king_blockers == o.white_king_blockers &&
               black_king_blockers == o.black_king_blockers &&
               std::memcmp(white_slider, o.white_slider, 64) == 0 &&
               std::memcmp(black_slider, o.black_slider, 64) == 0;
    }
};

class Evaluate : public ::testing::Test {
  protected:
    void SetUp() override {
        init_engine_for_tests();
        clear_eval_cache();
        clear_gain_table();
    }
};

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// ---------------------------------------------------------------------------------------------
// The arithmetic of the steps

TEST(EvaluateSteps, DrawFactors) {
    struct Case {
        int s, white_factor, black_factor, expected;
    } cases[] = {
        {100, 36, 0, 44},     // 100 - 3600 / 64
        {-250, 0, 30, -157},  // the correction uses min(250, 200)
        {0, 36, 36, 0},       // 0 is left alone
        {300, 36, 36, 188},   // 300 - 200 * 36 / 64
        {-100, 0, 36, -44},   // -100 + 56
        {-100, 36, 0, -100},  // the White factor acts only on positive scores
        {100, 0, 36, 100},
        {1, 36, 0, 1},        // 36 / 64 truncates to 0
        {-1, 0, 36, -1},
        {200, 64, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_draw_factors(c.s, c.white_factor, c.black_factor), c.expected)
            << c.s << " " << c.white_factor << " " << c.black_factor;
}

TEST(EvaluateSteps, FiftyMoveScaling) {
    struct Case {
        int eval, fifty, expected;
    } cases[] = {
        {1000, 50, 1000},     // 50 and below: unchanged
        {1000, 51, 980},      // 251 / 256
        {-1000, 51, -980},    // truncation toward zero
        {1000, 75, 511},      // 131 / 256
        {1000, 100, 23},      // 6 / 256
        {-1000, 100, -23},
        {1000, 101, 3},       // 1 / 256
        {1000, 102, 0},       // the factor stops at 0 instead of flipping the sign
        {-1000, 127, 0},
        {24999, 100, 585},
        {25000, 100, 25000},  // mate scores are never scaled
        {-25000, 100, -25000},
        {29990, 80, 29990},
        {0, 90, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scale_for_fifty(c.eval, c.fifty), c.expected) << c.eval << " at " << c.fifty;
}

TEST(EvaluateSteps, GainStepRoundsDown) {
    struct Case {
        int g, d, expected;
    } cases[] = {
        {0, -9, -1},   // (-9 + 8) / 16 rounded toward minus infinity
        {0, 9, 1},
        {0, 7, 0},
        {0, 8, 1},
        {0, -8, 0},
        {0, -24, -1},
        {0, -25, -2},
        {100, 0, 94},  // -92 / 16 = -5.75 -> -6
        {-100, 0, -94},
        {50, 50, 50},
        {32767, 40000, -32317}, // only the low 16 bits of the sum are kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(gain_step(c.g, c.d), c.expected) << c.g << " toward " << c.d;
}

// ---------------------------------------------------------------------------------------------
// The cache

TEST_F(Evaluate, SecondEvaluationComesFromTheCache) {
    for (const char* fen : {START_FEN, "r3k2r/ppp2ppp/2nqbn2/3pp3/3PP3/2NQBN2/PPP2PPP/R3K2R b KQkq - 4 9",
                            // A won pawn ending: a drawn one is final and never cached.
                            "3k4/8/3K4/3P4/8/8/8/8 w - - 0 1"}) {
        clear_eval_cache();
        set_up(fen);
        const PlyRecord* r = current_record;
        ASSERT_TRUE(cache_holds(r)) << fen;
        const EvalCacheEntry word = eval_cache[r->key & (EVAL_CACHE_SIZE - 1)];
        const int white_view = white_to_move ? r->eval : -r->eval;
        EXPECT_EQ(int16_t(word & 0xffff), white_view);
        EXPECT_EQ((word >> 16) & 3, r->king_threat_white);
        EXPECT_EQ((word >> 18) & 3, r->king_threat_black);
        EXPECT_EQ((word >> 20) & 1, 0u);
        const int eval = r->eval, positional = r->eval_positional;
        const int threat_white = r->king_threat_white, threat_black = r->king_threat_black;
        const int flags = r->material_flags, phase = r->phase;

        evaluate(-30000, 30000, 0, 0);
        EXPECT_EQ(r->eval, eval) << fen;
        EXPECT_EQ(r->eval_positional, positional);
        EXPECT_EQ(r->king_threat_white, threat_white);
        EXPECT_EQ(r->king_threat_black, threat_black);
        EXPECT_EQ(r->material_flags, flags);
        EXPECT_EQ(r->phase, phase);
        EXPECT_EQ(r->lazy_depth, 0);
        EXPECT_EQ(r->eval_exact, 0);

        // The counter changes only the final scaling, also on a hit.
        for (int fifty : {51, 75, 100, 110}) {
            current_record->fifty = int8_t(fifty);
            evaluate(-30000, 30000, 0, 0);
            EXPECT_EQ(r->eval, scale_for_fifty(eval, fifty)) << fen << " at " << fifty;
            EXPECT_EQ(r->eval_positional, positional);
        }
    }
}

TEST_F(Evaluate, CacheHitReadsTheStoredWord) {
    set_up(START_FEN);
    PlyRecord* r = current_record;
    const uint64_t key_part = r->key & EVAL_CACHE_KEY_MASK;
    // A word with another score and threat levels: the hit takes all of it.
    eval_cache[r->key & (EVAL_CACHE_SIZE - 1)] = key_part | 2u << 16 | 1u << 18 | uint16_t(-77);
    evaluate(-30000, 30000, 0, 0);
    EXPECT_EQ(r->eval, -77); // White to move
    EXPECT_EQ(r->king_threat_white, 2);
    EXPECT_EQ(r->king_threat_black, 1);
    EXPECT_EQ(r->eval_positional, -77 - material_table[material_index(r->material_signature)].score);
    // Key bits 15-20 are not compared: a position whose key differs only there hits the word.
    eval_cache[r->key & (EVAL_CACHE_SIZE - 1)] = key_part | uint16_t(55);
    r->key ^= uint64_t(0x3f) << 15;
    evaluate(-30000, 30000, 0, 0);
    EXPECT_EQ(r->eval, 55);
    r->key ^= uint64_t(0x3f) << 15;
    // Any other key bit differing is a miss.
    eval_cache[r->key & (EVAL_CACHE_SIZE - 1)] = (key_part ^ (uint64_t(1) << 21)) | uint16_t(55);
    evaluate(-30000, 30000, 0, 0);
    EXPECT_NE(r->eval, 55);
    EXPECT_TRUE(cache_holds(r));
}

// A scorer's final result and a scorer's mate score are computed again on every call.
int scorer_calls = 0;
int exact_draw_scorer(int, int, const PawnEntry*) {
    scorer_calls++;
    current_record->eval_exact = 1;
    return 0;
}
int mated_scorer(int, int, const PawnEntry*) {
    scorer_calls++;
    return current_record->ply - MATE_SCORE; // White to move and mated
}

TEST_F(Evaluate, FinalAndPlyDependentResultsAreNotCached) {
    struct Case {
        const char* fen;
        int slot;
        EndgameScorer scorer;
        int white_view;
        int exact;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/3NK3 w - - 60 1", 5, exact_draw_scorer, 0, 1},        // king and knight
        {"4k3/8/8/8/8/8/4P3/4K2n w - - 60 1", 3, mated_scorer, -MATE_SCORE, 0}, // White bare, to move
    };
    for (const Case& c : cases) {
        const EndgameScorer saved = endgame_scorers[c.slot];
        endgame_scorers[c.slot] = c.scorer;
        scorer_calls = 0;
        clear_eval_cache();
        set_up(c.fen);
        const PlyRecord* r = current_record;
        EXPECT_EQ(scorer_calls, 1) << c.fen;
        EXPECT_EQ(r->eval, c.white_view); // unscaled despite the counter of 60
        EXPECT_EQ(r->eval_exact, c.exact);
        EXPECT_FALSE(cache_holds(r));
        evaluate(-30000, 30000, 0, 0);
        EXPECT_EQ(scorer_calls, 2);
        EXPECT_EQ(r->eval, c.white_view);
        EXPECT_EQ(r->eval_exact, c.exact);
        endgame_scorers[c.slot] = saved;
    }
}

// The scorer slots that replace the whole evaluation still leave complete attack data: the same
// as the full evaluation of the position leaves when the entry names no scorer.
TEST_F(Evaluate, ScorerSlotsLeaveCompleteAttackData) {
    struct Case {
        const char* fen;
        int slot;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/3NK3 b - - 0 1", 5},
        {"8/8/8/3k4/8/8/8/2BNK3 b - - 0 1", 6},
        {"8/8/8/3k4/8/8/3P4/4K3 b - - 0 1", 7},
        {"4k3/pp6/8/8/8/8/PP6/4K3 b - - 0 1", 8},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        PlyRecord* r = current_record;
        MaterialEntry& entry = material_table[material_index(r->material_signature)];
        ASSERT_EQ(entry.scorer, c.slot) << c.fen;
        const AttackFields by_scorer(r);
        const MaterialEntry saved = entry;
        entry.scorer = 0;
        clear_eval_cache();
        evaluate(-30000, 30000, 0, 0);
        EXPECT_TRUE(by_scorer == AttackFields(r)) << c.fen;
        entry = saved;
    }
}

// ---------------------------------------------------------------------------------------------
// Combination: the material scale and the draw factors act on the same position's score

TEST_F(Evaluate, ScaleAndDrawFactorsOfTheCombination) {
    for (const char* fen : {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
                            "4k3/pp3p2/8/3r4/8/2R5/PP3PPP/4K3 w - - 0 1",
                            "r3k3/ppp2ppp/8/8/8/8/PP3P2/R3K3 w - - 0 1"}) {
        clear_eval_cache();
        set_up(fen);
        PlyRecord* r = current_record;
        PawnEntry* pawn = &pawn_hash[r->pawn_key & (PAWN_HASH_SIZE - 1)];
        MaterialEntry& entry = material_table[material_index(r->material_signature)];
        ASSERT_EQ(pawn->key, r->pawn_key);
        ASSERT_EQ(entry.scorer, 0) << fen;
        ASSERT_EQ(r->material_flags & (MAT_WHITE_LONE_MINOR | MAT_BLACK_LONE_MINOR | MAT_WHITE_BARE), 0)
            << fen;
        const PawnEntry saved = *pawn;
        const MaterialEntry saved_entry = entry;
        auto evaluate_with = [&](int scale, int white_factor, int black_factor) {
            entry.scale = uint8_t(scale);
            pawn->white_draw_factor = int8_t(white_factor);
            pawn->black_draw_factor = int8_t(black_factor);
            forget_cached(r);
            evaluate(-30000, 30000, 0, 0);
            return r->eval; // White to move: the White-relative score
        };
        const int plain = evaluate_with(SCALE_NEUTRAL, 0, 0);
        EXPECT_NE(plain, 0) << fen;
        EXPECT_EQ(evaluate_with(SCALE_NEUTRAL, 36, 20), apply_draw_factors(plain, 36, 20)) << fen;
        EXPECT_EQ(evaluate_with(64, 0, 0), 64 * plain / 128) << fen;
        EXPECT_EQ(evaluate_with(200, 0, 0), 200 * plain / 128) << fen;
        EXPECT_EQ(r->eval_positional, r->eval - entry.score);
        const int scaled = 96 * plain / 128;
        EXPECT_EQ(evaluate_with(96, 30, 30), apply_draw_factors(scaled, 30, 30)) << fen;
        entry = saved_entry;
        *pawn = saved;
    }
}

// ---------------------------------------------------------------------------------------------
// Lazy exits

// The lazy estimate of the current record, from the side to move's view.
struct LazyEstimate {
    int pos, quick;
};
LazyEstimate lazy_estimate(Move m) {
    const PlyRecord* r = current_record;
    const PlyRecord* p = r - 1;
    const int piece = board[move_to(m)];
    PackedScore delta = packed_sub(piece_square_table[piece][move_to(m)],
                                   piece_square_table[piece][move_from(m)]);
    if (r->captured)
        delta = packed_sub(delta, piece_square_table[r->captured][move_to(m)]);
    const int material = material_table[material_index(r->material_signature)].score;
    const int pos = p->eval_positional + blend_phase(delta, r->phase);
    return {pos, white_to_move ? material + pos : -(material + pos)};
}

TEST_F(Evaluate, LazyExitBoundaries) {
    // beta side: quick + M + 32d < -beta exits with quick + 32d; alpha side: quick - M - 32d >
    // -alpha exits with quick - 32d; equality continues with the full evaluation.
    enum Side { BETA_SIDE, ALPHA_SIDE };
    struct Case {
        int margin, depth, parent_positional, side, beyond; // beyond: how far past the bound
        bool lazy;
    } cases[] = {
        {300, 0, 40, BETA_SIDE, 1, true},   {300, 0, 40, BETA_SIDE, 0, false},
        {600, 2, 40, BETA_SIDE, 1, true},   {600, 2, 40, BETA_SIDE, 0, false},
        {300, 0, 40, ALPHA_SIDE, 1, true},  {300, 0, 40, ALPHA_SIDE, 0, false},
        {600, 3, -90, ALPHA_SIDE, 1, true}, {600, 3, -90, ALPHA_SIDE, 0, false},
        {300, 1, 300, BETA_SIDE, 50, true}, {300, 1, -300, ALPHA_SIDE, 50, true},
        {300, 1, 301, BETA_SIDE, 5000, false}, {300, 1, -301, ALPHA_SIDE, 5000, false},
        {0, 0, 40, BETA_SIDE, 5000, false}, {0, 0, 40, ALPHA_SIDE, 5000, false},
    };
    const Move m = make_move_word(SQ_G1, SQ_F3);
    for (const Case& c : cases) {
        set_up(START_FEN);
        ply_stack[0].eval_positional = c.parent_positional;
        ply_stack[0].lazy_depth = uint8_t(c.depth);
        make(m);
        const LazyEstimate e = lazy_estimate(m);
        const int allowance = LAZY_STEP * c.depth;
        int alpha = -30000, beta = 30000;
        if (c.side == BETA_SIDE)
            beta = -(e.quick + c.margin + allowance + c.beyond);
        else
            alpha = -(e.quick - c.margin - allowance - c.beyond);
        clear_eval_cache();
        evaluate(alpha, beta, c.margin, m);
        const PlyRecord* r = current_record;
        if (c.lazy) {
            EXPECT_EQ(r->lazy_depth, c.depth + 1);
            EXPECT_EQ(r->eval, c.side == BETA_SIDE ? e.quick + allowance : e.quick - allowance);
            EXPECT_EQ(r->eval_positional, e.pos);
            EXPECT_FALSE(cache_holds(r)) << "a lazy result is not cached";
        } else {
            EXPECT_EQ(r->lazy_depth, 0) << c.margin << " " << c.depth << " " << c.parent_positional;
            EXPECT_TRUE(cache_holds(r));
        }
        unmake(m);
    }
}

TEST_F(Evaluate, LazyExitIsScaledByTheCounter) {
    set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 69 40");
    ply_stack[0].eval_positional = 200;
    ply_stack[0].lazy_depth = 0;
    const Move m = make_move_word(SQ_G1, SQ_F3);
    make(m);
    ASSERT_EQ(current_record->fifty, 70);
    const LazyEstimate e = lazy_estimate(m);
    evaluate(30000, 30000, 300, m); // far below the window: the alpha side exits
    EXPECT_EQ(current_record->lazy_depth, 1);
    EXPECT_EQ(current_record->eval, scale_for_fifty(e.quick, 70));
}

TEST_F(Evaluate, MaterialFlagsThatForbidTheLazyExit) {
    // White has only pawns: no lazy exit when White is to move, one when Black is.
    struct Case {
        const char* fen;
        Move move;
        bool lazy;
    } cases[] = {
        {"4k3/2r1p3/8/8/8/8/3PP3/4K3 b - - 0 1", make_move_word(SQ_C7, SQ_C6), false},
        {"4k3/2r1p3/8/8/8/8/3PP3/4K3 w - - 0 1", make_move_word(SQ_E1, SQ_F1), true},
        {"4k3/2n1p3/8/8/8/8/3PP3/4K3 w - - 0 1", make_move_word(SQ_E1, SQ_F1), false}, // lone minor, score <= 0
        {"4k3/4p3/8/8/8/8/3PP3/4K2N b - - 0 1", make_move_word(SQ_E8, SQ_F8), false},  // lone minor, score >= 0
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        ply_stack[0].eval_positional = 0;
        make(c.move);
        clear_eval_cache();
        evaluate(30000, 30000, 600, c.move);
        EXPECT_EQ(current_record->lazy_depth != 0, c.lazy) << c.fen;
        unmake(c.move);
    }
}

// ---------------------------------------------------------------------------------------------
// Gain statistics

TEST_F(Evaluate, GainUpdateAndItsExcludedCases) {
    struct Case {
        const char* fen;
        Move move;
        bool parent_lazy;
        bool pass_move; // false: evaluate with move 0
        bool updated;
    } cases[] = {
        {"4k3/1P6/8/3pP3/8/2p5/8/1N2K2R w K d6 0 1", make_move_word(SQ_B1, SQ_A3), false, true, true},
        {"4k3/1P6/8/3pP3/8/2p5/8/1N2K2R w K d6 0 1", make_move_word(SQ_E1, SQ_G1, MOVE_CASTLE), false, true, true},
        {"4k3/1P6/8/3pP3/8/2p5/8/1N2K2R w K d6 0 1", make_move_word(SQ_E5, SQ_D6, MOVE_EN_PASSANT), false, true, true},
        {"4k3/1P6/8/3pP3/8/2p5/8/1N2K2R w K d6 0 1", make_move_word(SQ_B1, SQ_C3), false, true, false},
        {"4k3/1P6/8/3pP3/8/2p5/8/1N2K2R w K d6 0 1", make_move_word(SQ_B7, SQ_B8, MOVE_PROMOTE_QUEEN), false, true, false},
        {"4k3/1P6/8/3pP3/8/2p5/8/1N2K2R w K d6 0 1", make_move_word(SQ_B1, SQ_A3), true, true, false},
        {"4k3/1P6/8/3pP3/8/2p5/8/1N2K2R w K d6 0 1", make_move_word(SQ_B1, SQ_A3), false, false, false},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 3", make_move_word(SQ_G8, SQ_F6), false, true, true},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        ply_stack[0].lazy_depth = c.parent_lazy ? 1 : 0;
        const int parent_positional = ply_stack[0].eval_positional;
        make(c.move);
        int16_t& g = gain_table[board[move_to(c.move)]][c.move & 0xfff];
        g = 40;
        evaluate(-30000, 30000, 0, c.pass_move ? c.move : 0);
        const PlyRecord* r = current_record;
        ASSERT_FALSE(mover_in_check()) << c.fen;
        int d = r->eval_positional - parent_positional;
        if (white_to_move)
            d = -d;
        const int16_t once = gain_step(40, d);
        EXPECT_EQ(g, c.updated ? once : 40) << c.fen << " move " << c.move;
        if (c.updated) {
            // A cache hit updates the statistics again.
            evaluate(-30000, 30000, 0, c.move);
            EXPECT_EQ(g, gain_step(once, d));
        }
        unmake(c.move);
    }
}

TEST_F(Evaluate, LazyExitAndIllegalMoveLeaveTheGainsAlone) {
    set_up(START_FEN);
    ply_stack[0].eval_positional = 0;
    const Move m = make_move_word(SQ_G1, SQ_F3);
    make(m);
    int16_t& g = gain_table[WHITE_KNIGHT][m & 0xfff];
    g = 40;
    evaluate(30000, 30000, 600, m);
    ASSERT_EQ(current_record->lazy_depth, 1);
    EXPECT_EQ(g, 40);
    unmake(m);

    // The pinned knight moves off the file: the evaluation stops, nothing is stored.
    set_up("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
    const Move illegal = make_move_word(SQ_E2, SQ_C3);
    make(illegal);
    int16_t& gi = gain_table[WHITE_KNIGHT][illegal & 0xfff];
    gi = 40;
    evaluate(-30000, 30000, 0, illegal);
    EXPECT_TRUE(mover_in_check());
    EXPECT_FALSE(cache_holds(current_record));
    EXPECT_EQ(gi, 40);
    unmake(illegal);
}

// ---------------------------------------------------------------------------------------------
// Material overflow

TEST_F(Evaluate, MaterialOverflowPath) {
    // Three Black queens with full pawns: the index would lie past the end of the table.
    set_up("qqq1k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1");
    const PlyRecord* r = current_record;
    EXPECT_TRUE(r->material_signature & MATERIAL_OVERFLOW);
    EXPECT_GT(material_index(r->material_signature), uint32_t(MATERIAL_TABLE_SIZE - 1));
    EXPECT_EQ(r->material_flags, MAT_BLACK_MAY_NULL);
    EXPECT_EQ(r->phase, 18);
    EXPECT_EQ(r->eval_positional, r->eval - material_balance());

    // Eight queens: the phase sum is limited to 32.
    set_up("4k3/8/8/8/8/8/8/QQQQKQQQ b - - 0 1");
    EXPECT_EQ(current_record->phase, PHASE_MAX);
    EXPECT_EQ(current_record->material_flags, MAT_WHITE_MAY_NULL);

    // The extra piece is gone again: the bit is cleared and the entry read.
    set_up(START_FEN);
    current_record->material_signature |= MATERIAL_OVERFLOW;
    clear_eval_cache();
    evaluate(-30000, 30000, 0, 0);
    EXPECT_EQ(current_record->material_signature & MATERIAL_OVERFLOW, 0u);
    EXPECT_EQ(current_record->material_flags, MAT_WHITE_MAY_NULL | MAT_BLACK_MAY_NULL);
}

// ---------------------------------------------------------------------------------------------
// Random game lines: every path leaves the same attack data; the colour mirror

struct LineStats {
    int nodes = 0, lazy = 0, mirrored = 0;
};

// Walks random lines from the start position; at each legal node the full evaluation, a cache
// hit and a lazy exit must leave identical attack, checker and blocker fields.
TEST_F(Evaluate, EveryPathLeavesTheSameAttackData) {
    std::mt19937 rng(20261221u);
    LineStats stats;
    std::vector<PositionSpec> positions;
    for (int line = 0; line < 24; line++) {
        set_up(START_FEN);
        for (int ply = 0; ply < 90; ply++) {
            std::vector<Move> moves = pseudo_legal_moves();
            bool moved = false;
            while (!moves.empty()) {
                const size_t i = rng() % moves.size();
                const Move m = moves[i];
                moves.erase(moves.begin() + long(i));
                make(m);
                forget_cached(current_record);
                evaluate(-30000, 30000, 0, m);
                if (mover_in_check()) {
                    unmake(m);
                    continue;
                }
                PlyRecord* r = current_record;
                stats.nodes++;
                const AttackFields full(r);
                const int eval = r->eval;
                const int threat_white = r->king_threat_white, threat_black = r->king_threat_black;

                evaluate(-30000, 30000, 0, m);
                EXPECT_TRUE(full == AttackFields(r)) << "cache hit, line " << line << " ply " << ply;
                EXPECT_EQ(r->eval, eval);
                EXPECT_EQ(r->king_threat_white, threat_white);
                EXPECT_EQ(r->king_threat_black, threat_black);

                forget_cached(r);
                evaluate(30000, 30000, 600, m);
                if (r->lazy_depth != 0) {
                    stats.lazy++;
                    EXPECT_TRUE(full == AttackFields(r)) << "lazy exit, line " << line << " ply " << ply;
                }
                // Leave the record as the full evaluation has it for the rest of the line.
                forget_cached(r);
                evaluate(-30000, 30000, 0, m);
                EXPECT_EQ(r->eval, eval);
                moved = true;
                break;
            }
            if (!moved || current_record->fifty > 100)
                break;
            if (ply % 7 == 3)
                positions.push_back(current_setup());
        }
    }
    EXPECT_GT(stats.nodes, 1000);
    EXPECT_GT(stats.lazy, 300);

    // Colour mirror: the same score from the side to move's view, cold cache, same counter.
    // The material table's lane read-back is not exactly antisymmetric in a few entries; those
    // positions are left out.
    for (const PositionSpec& s : positions) {
        clear_eval_cache();
        set_up(s);
        const int eval = current_record->eval;
        const int material = material_table[material_index(current_record->material_signature)].score;
        const bool overflow = current_record->material_signature & MATERIAL_OVERFLOW;
        const int threat_white = current_record->king_threat_white;
        const int threat_black = current_record->king_threat_black;
        clear_eval_cache();
        set_up(mirrored(s));
        const int mirror_material =
            material_table[material_index(current_record->material_signature)].score;
        if (!overflow && material != -mirror_material)
            continue;
        stats.mirrored++;
        EXPECT_EQ(current_record->eval, eval);
        EXPECT_EQ(current_record->king_threat_white, threat_black);
        EXPECT_EQ(current_record->king_threat_black, threat_white);
    }
    EXPECT_GT(stats.mirrored, 100);
}

} // namespace
