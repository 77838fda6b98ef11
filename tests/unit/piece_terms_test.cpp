// The piece terms: hand-worked positions for the single terms, the hand-over to king safety,
// the early exit on an illegal position, the colour mirror over random game lines, and a plain
// square-by-square reference of every term compared on random positions.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "evaluation/piece_terms.h"
#include "naive_board.h"
#include "position/position.h"
#include "position/tables.h"

namespace {

struct Result {
    bool legal;
    EvalTerms terms;
};

// The piece terms alone on the position, starting from a zero accumulator and the given entry.
Result piece_terms_of(const std::string& fen, const PawnEntry& entry = PawnEntry{}) {
    naive::load_fen(fen);
    start_attack_maps(current_record);
    Result res{};
    res.terms.pawn = &entry;
    res.legal = eval_piece_terms(res.terms);
    return res;
}

// Colours exchanged and the board turned top to bottom; no castling or en passant.
std::string mirror_fen(const std::string& fen) {
    const size_t space = fen.find(' ');
    std::vector<std::string> ranks;
    std::string cur;
    for (size_t i = 0; i < space; i++) {
        if (fen[i] == '/') {
            ranks.push_back(cur);
            cur.clear();
        } else {
            const char ch = fen[i];
            cur += std::isupper(ch) ? char(std::tolower(ch)) : std::islower(ch) ? char(std::toupper(ch)) : ch;
        }
    }
    ranks.push_back(cur);
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) out += ranks[i] + (i ? "/" : "");
    out += fen[space + 1] == 'w' ? " b - - 0 1" : " w - - 0 1";
    return out;
}

// The current position as FEN placement and side (no castling or en passant).
std::string current_fen() {
    std::string out;
    const char* letters = ".KPNBRQ.kpnbrq";
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int p = board[8 * rank + file];
            if (p == EMPTY) {
                empty++;
                continue;
            }
            if (empty) out += char('0' + empty);
            empty = 0;
            out += letters[p];
        }
        if (empty) out += char('0' + empty);
        if (rank) out += '/';
    }
    out += white_to_move ? " w - - 0 1" : " b - - 0 1";
    return out;
}

Bitboard flipped(Bitboard b) { return __builtin_bswap64(b); }

class PieceTerms : public ::testing::Test {
  protected:
    void SetUp() override { init_engine_for_tests(); }
};

TEST_F(PieceTerms, ColourMirror) {
    naive::Random rng(77);
    int compared = 0;
    for (const std::string& start : naive::test_positions()) {
        for (int line = 0; line < 6; line++) {
            naive::load_fen(start);
            for (int ply = 0; ply < 40; ply++) {
                std::vector<Move> moves = naive::legal_moves();
                if (moves.empty()) break;
                naive::make(moves[size_t(rng.below(int(moves.size())))]);
                const std::string fen = current_fen();
                PawnEntry entry{};
                entry.white_light = int8_t(rng.below(20));
                entry.black_light = int8_t(rng.below(20));
                entry.white_dark = int8_t(rng.below(20));
                entry.black_dark = int8_t(rng.below(20));
                PawnEntry mirror_entry = entry;
                // Turning the board top to bottom also exchanges the square colours.
                mirror_entry.white_light = entry.black_dark;
                mirror_entry.black_light = entry.white_dark;
                mirror_entry.white_dark = entry.black_light;
                mirror_entry.black_dark = entry.white_light;
                const Result a = piece_terms_of(fen, entry);
                const Result b = piece_terms_of(mirror_fen(fen), mirror_entry);
                naive::load_fen(fen); // back on the line, for the next move
                compared++;
                ASSERT_EQ(a.legal, b.legal) << fen;
                EXPECT_EQ(score_mg(a.terms.acc), -score_mg(b.terms.acc)) << fen;
                EXPECT_EQ(score_eg(a.terms.acc), -score_eg(b.terms.acc)) << fen;
                if (!a.legal) continue; // the hand-over is incomplete
                const EvalTerms& t = a.terms;
                const EvalTerms& m = b.terms;
                EXPECT_EQ(t.white_pawn_attacks, flipped(m.black_pawn_attacks)) << fen;
                EXPECT_EQ(t.black_pawn_attacks, flipped(m.white_pawn_attacks)) << fen;
                EXPECT_EQ(t.white_minor_rook_attacks, flipped(m.black_minor_rook_attacks)) << fen;
                EXPECT_EQ(t.black_minor_rook_attacks, flipped(m.white_minor_rook_attacks)) << fen;
                EXPECT_EQ(t.white_queen_attacks, flipped(m.black_queen_attacks)) << fen;
                EXPECT_EQ(t.black_queen_attacks, flipped(m.white_queen_attacks)) << fen;
                EXPECT_EQ(t.white_attack_count, m.black_attack_count) << fen;
                EXPECT_EQ(t.black_attack_count, m.white_attack_count) << fen;
                EXPECT_EQ(t.white_attack_weight, m.black_attack_weight) << fen;
                EXPECT_EQ(t.black_attack_weight, m.white_attack_weight) << fen;
                EXPECT_EQ(t.white_threats, m.black_threats) << fen;
                EXPECT_EQ(t.black_threats, m.white_threats) << fen;
                EXPECT_EQ(t.white_queen_in_zone, m.black_queen_in_zone) << fen;
                EXPECT_EQ(t.black_queen_in_zone, m.white_queen_in_zone) << fen;
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

// Whole accumulators of small positions, worked by hand term by term (neutral pawn entry).
TEST_F(PieceTerms, WorkedPositions) {
    struct Case {
        const char* fen;
        int mg, eg;
        const char* why;
    } cases[] = {
        // Bishop on a7: mobility b8 (10, 10), the undefended pawn (6, 8), target b6 (0, 4); the
        // trap (-80, -80) skips the pawn-locked mobility.
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -64, -58, "bishop trapped by b6"},
        // With c7 the pawn on b6 is defended (no pawn terms) and the second trap square counts.
        {"4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", -150, -150, "bishop trapped by b6 and c7"},
        // An own pawn on b6 traps it just the same: mobility (10, 10) and the trap.
        {"4k3/B7/1P6/8/8/8/8/4K3 w - - 0 1", -70, -70, "bishop trapped by its own pawn"},
        // Bishop c1 behind b4 and c3 with d2 closing the diagonal: (-160, -160), after near
        // its king (4, 2) and 2 squares (20, 20). Mirrored, the Black bishop on c8 is shut in by
        // b5, c6 and d7 alike.
        {"4k3/8/8/8/1P6/2P5/3P4/2B1K3 w - - 0 1", -136, -138, "bishop shut in by a chain"},
        // Knight d5: mobility 4 x (12, 16), outpost (4, 6) + (4, 6) defended by c4, undefended
        // knight hit on rank 5 (14, 14), centre file (6, 6). Black knight f6: near its king
        // (8, 4), mobility 4 x (12, 16) (d5 counts: a White piece stands there).
        {"7k/8/5n2/3N4/2P5/8/8/K7 w - - 0 1", 20, 28, "defended knight outpost"},
        // Without c4: the outpost's first part only.
        {"7k/8/5n2/3N4/8/8/8/K7 w - - 0 1", -4, 2, "undefended knight outpost"},
        // Rook a1: near its king (6, 2), 11 squares (44, 66), open file (46, 32).
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 96, 100, "rook on an open file"},
        // Behind its own pawn: near its king (6, 2), 4 squares (16, 24), no file term.
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", 22, 26, "rook behind its own pawn"},
        // The file's only pawn a6 can be defended from b7: (6, 12); a6 itself is not a mobility
        // square (8 of 9 count) nor a target.
        {"4k3/1p6/p7/8/8/8/8/R3K3 w - - 0 1", 44, 62, "half-open file, defended pawn"},
        // a6 alone: all 9 squares (36, 54), undefended pawn (4, 6), half-open file (16, 22).
        {"4k3/8/p7/8/8/8/8/R3K3 w - - 0 1", 62, 84, "half-open file, lone pawn"},
        // Rook b7: 13 squares (b6 is attacked by a7) (52, 78), pawn a7 (4, 6), open file
        // (46, 32), seventh rank with the king behind it (20, 60).
        {"4k3/pR6/8/8/8/8/8/4K3 w - - 0 1", 122, 176, "rook on the seventh"},
        // Queen d4: near its king (10, 4), 26 squares counted exactly (104, 104).
        {"4k3/8/8/8/3Q4/8/8/K7 w - - 0 1", 114, 108, "queen mobility above 15"},
        // Bishop e4 between its rook and the Black king: the rook's row scores (6, 10) for the
        // discovered-check candidate. Bishop: near its king (4, 2), 7 squares ahead (70, 70).
        // Rook: (6, 10), near its king (6, 2), 10 squares (40, 60), open file (46, 32) with
        // the Black king on it (30, 0).
        {"4k3/8/8/8/4B3/8/8/K3R3 w - - 0 1", 202, 176, "discovered-check candidate"},
        // Black rook d7 pinned by the bishop on a4: (30, 50), plus mobility 3 x (10, 10) and
        // the rook hit (14, 20). Black rook: near its king (6, 2), 13 squares (d1 is covered
        // by the bishop) (52, 78), open file (46, 32).
        {"4k3/3r4/8/8/B7/8/8/K7 w - - 0 1", -30, -12, "pinned rook"},
    };
    for (const Case& c : cases) {
        const Result r = piece_terms_of(c.fen);
        ASSERT_TRUE(r.legal) << c.why;
        EXPECT_EQ(score_mg(r.terms.acc), c.mg) << c.why;
        EXPECT_EQ(score_eg(r.terms.acc), c.eg) << c.why;
        // The same position with colours exchanged gives the negated accumulator.
        const Result m = piece_terms_of(mirror_fen(c.fen));
        EXPECT_EQ(score_mg(m.terms.acc), -c.mg) << c.why << " (mirrored)";
        EXPECT_EQ(score_eg(m.terms.acc), -c.eg) << c.why << " (mirrored)";
    }
}

// What king safety receives: attack units, queen flag, threats, unions.
TEST_F(PieceTerms, HandOver) {
    {
        // The rook reaches d7, e7 and f7 in the Black king zone: one unit of weight 25.
        const EvalTerms t = piece_terms_of("4k3/pR6/8/8/8/8/8/4K3 w - - 0 1").terms;
        EXPECT_EQ(t.white_attack_count, 1);
        EXPECT_EQ(t.white_attack_weight, 25);
        EXPECT_EQ(t.black_attack_count, 0);
        EXPECT_EQ(t.white_minor_rook_attacks, rook_attacks_from(SQ_B7, bitboards[ALL_PIECES]));
        EXPECT_EQ(t.black_pawn_attacks, square_bit[SQ_B6]);
    }
    {
        // Queen in the zone: weight 40 and the flag; a White pawn on the zone starts the count at 1.
        const EvalTerms t = piece_terms_of("4k3/8/8/8/3Q4/8/8/K7 w - - 0 1").terms;
        EXPECT_TRUE(t.white_queen_in_zone);
        EXPECT_FALSE(t.black_queen_in_zone);
        EXPECT_EQ(t.white_attack_count, 1);
        EXPECT_EQ(t.white_attack_weight, 40);
        EXPECT_EQ(t.white_queen_attacks, queen_attacks_from(SQ_D4, bitboards[ALL_PIECES]));
        EXPECT_EQ(t.white_minor_rook_attacks, 0u);
        const EvalTerms p = piece_terms_of("4k3/3P4/8/8/8/8/8/K7 b - - 0 1").terms;
        EXPECT_EQ(p.white_attack_count, 1);
        EXPECT_EQ(p.white_attack_weight, 0);
    }
    {
        // A knight forking rook and queen: one bonus, two threats.
        const Result fork = piece_terms_of("7k/8/8/1r3q2/3N4/8/8/K7 w - - 0 1");
        const Result one = piece_terms_of("7k/8/8/1r6/3N4/8/8/K7 w - - 0 1");
        EXPECT_EQ(fork.terms.white_threats, 2);
        EXPECT_EQ(one.terms.white_threats, 1);
        EXPECT_EQ(fork.terms.black_threats, 0);
        // A pawn attack on a piece is a threat for the pawn's side.
        EXPECT_EQ(piece_terms_of("7k/8/8/8/3N4/2p5/8/K7 w - - 0 1").terms.black_threats, 0);
        EXPECT_EQ(piece_terms_of("7k/8/8/2p5/3N4/8/8/K7 w - - 0 1").terms.black_threats, 1);
    }
}

// White to move with the Black king attacked: the evaluation stops before the Black queens.
TEST_F(PieceTerms, IllegalPositionStopsBeforeTheBlackQueens) {
    const std::string fen = "4k3/8/8/8/8/8/q7/4R1K1";
    const Result white = piece_terms_of(fen + " w - - 0 1");
    EXPECT_FALSE(white.legal);
    EXPECT_EQ(current_record->black_attacks & square_bit[SQ_A3], 0u);
    EXPECT_EQ(white.terms.black_queen_attacks, 0u);
    const Result black = piece_terms_of(fen + " b - - 0 1");
    EXPECT_TRUE(black.legal);
    EXPECT_NE(current_record->black_attacks & square_bit[SQ_A3], 0u);
    // Black to move with the White king attacked after all pieces: illegal too.
    EXPECT_FALSE(piece_terms_of("4k3/8/8/8/8/8/8/r5K1 b - - 0 1").legal);
    EXPECT_TRUE(piece_terms_of("4k3/8/8/8/8/8/8/r5K1 w - - 0 1").legal);
}

// ---------------------------------------------------------------------------------------------
// The reference: every term worked out square by square on `board`, with its own geometry and
// its own copies of the constant tables, for each side as the rules are written for White and
// mirrored for Black.

namespace ref {

struct Sc {
    int mg = 0, eg = 0;
};

struct Terms {
    Sc acc;
    bool legal = true;
    uint64_t pawn_attacks[2] = {0, 0};
    uint64_t minor_rook[2] = {0, 0}; // XW, XB
    uint64_t queen[2] = {0, 0};      // QW, QB
    int count[2] = {0, 0}, weight[2] = {0, 0}, threats[2] = {0, 0};
    bool queen_in_zone[2] = {false, false};
};

constexpr int W = 0, B = 1;
int file(int s) { return s % 8; }
int rank(int s) { return s / 8; }
bool inside(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
uint64_t bit(int s) { return uint64_t(1) << s; }
int count_of(uint64_t b) {
    int n = 0;
    for (int s = 0; s < 64; s++) n += (b >> s) & 1;
    return n;
}
int square(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Piece codes by side: kind 1 king .. 6 queen.
int code(int side, int kind) { return side == W ? kind : kind + 7; }
bool is(int s, int side, int kind) { return board[s] == code(side, kind); }
bool of(int s, int side) {
    const int p = board[s];
    return side == W ? p >= 1 && p <= 6 : p >= 8 && p <= 13;
}
uint64_t pieces(int side, int kind = 0) {
    uint64_t b = 0;
    for (int s = 0; s < 64; s++)
        if (kind ? is(s, side, kind) : of(s, side)) b |= bit(s);
    return b;
}
uint64_t all_pawns() { return pieces(W, 2) | pieces(B, 2); }

// The rank as seen from `side`: 0 is its own first rank.
int rel_rank(int s, int side) { return side == W ? rank(s) : 7 - rank(s); }
// Squares ahead of rank index r for `side` (above for White, below for Black).
uint64_t ahead_ranks(int r, int side) {
    uint64_t b = 0;
    for (int s = 0; s < 64; s++)
        if (side == W ? rank(s) > r : rank(s) < r) b |= bit(s);
    return b;
}

uint64_t king_zone(int side) {
    for (int s = 0; s < 64; s++)
        if (is(s, side, 1)) {
            uint64_t z = 0;
            for (int df = -1; df <= 1; df++)
                for (int dr = -1; dr <= 1; dr++)
                    if (inside(file(s) + df, rank(s) + dr)) z |= bit(s + df + 8 * dr);
            return z;
        }
    return 0;
}
int king_square(int side) {
    for (int s = 0; s < 64; s++)
        if (is(s, side, 1)) return s;
    return -1;
}

uint64_t pawn_attacks(int side) {
    uint64_t a = 0;
    const int up = side == W ? 1 : -1;
    for (int s = 0; s < 64; s++)
        if (is(s, side, 2))
            for (int df : {-1, 1})
                if (inside(file(s) + df, rank(s) + up)) a |= bit(s + df + 8 * up);
    return a;
}

uint64_t knight_from(int s) {
    static const int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    uint64_t a = 0;
    for (auto& j : jumps)
        if (inside(file(s) + j[0], rank(s) + j[1])) a |= bit(s + j[0] + 8 * j[1]);
    return a;
}

// Slider attacks along the given directions, stopping at the first square in `blocking`.
uint64_t slide(int s, uint64_t blocking, bool diagonal) {
    uint64_t a = 0;
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++) {
            if ((df == 0 && dr == 0) || (df != 0 && dr != 0) != diagonal) continue;
            for (int f = file(s) + df, r = rank(s) + dr; inside(f, r); f += df, r += dr) {
                a |= bit(f + 8 * r);
                if (blocking & bit(f + 8 * r)) break;
            }
        }
    return a;
}
uint64_t occupied() {
    uint64_t b = 0;
    for (int s = 0; s < 64; s++)
        if (board[s]) b |= bit(s);
    return b;
}

// The squares strictly between a and b when they share a line of the kind (diagonal or not),
// or -1 when they do not.
int between_count(int a, int b, bool diagonal, int& only) {
    const int df = file(b) - file(a), dr = rank(b) - rank(a);
    if (a == b) return -1;
    const bool diag = df != 0 && dr != 0 && (df == dr || df == -dr);
    const bool line = df == 0 || dr == 0;
    if (diagonal ? !diag : !line) return -1;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    int n = 0;
    for (int f = file(a) + sf, r = rank(a) + sr; f != file(b) || r != rank(b); f += sf, r += sr)
        if (board[f + 8 * r]) {
            n++;
            only = f + 8 * r;
        }
    return n;
}

// The table of pins and discovered-check candidates: rows White bishop, Black bishop, White
// rook, Black rook, White queen on a diagonal, Black queen on a diagonal, White queen on a rank
// or file, Black queen on a rank or file; columns by the code of the piece in between.
Sc pin_value(int row, int piece) {
    static const int table[8][14][2] = {
        {{0, 0}, {6, 10}, {6, 10}, {6, 10}, {0, 0}, {6, 10}, {0, 0},
         {0, 0}, {0, 0}, {4, 10}, {4, 10}, {0, 0}, {30, 50}, {20, 40}},
        {{0, 0}, {0, 0}, {4, 10}, {4, 10}, {0, 0}, {30, 50}, {20, 40},
         {0, 0}, {6, 10}, {6, 10}, {6, 10}, {0, 0}, {6, 10}, {0, 0}},
        {{0, 0}, {6, 10}, {0, 0}, {6, 10}, {6, 10}, {0, 0}, {0, 0},
         {0, 0}, {0, 0}, {4, 10}, {4, 10}, {4, 10}, {0, 0}, {20, 40}},
        {{0, 0}, {0, 0}, {4, 10}, {4, 10}, {4, 10}, {0, 0}, {20, 40},
         {0, 0}, {6, 10}, {0, 0}, {6, 10}, {6, 10}, {0, 0}, {0, 0}},
        {{0, 0}, {4, 8}, {2, 4}, {4, 8}, {0, 0}, {4, 8}, {0, 0},
         {0, 0}, {0, 0}, {0, 0}, {4, 10}, {0, 0}, {4, 10}, {0, 0}},
        {{0, 0}, {0, 0}, {0, 0}, {4, 10}, {0, 0}, {4, 10}, {0, 0},
         {0, 0}, {4, 8}, {2, 4}, {4, 8}, {0, 0}, {4, 8}, {0, 0}},
        {{0, 0}, {4, 8}, {0, 0}, {4, 8}, {4, 8}, {0, 0}, {0, 0},
         {0, 0}, {0, 0}, {0, 0}, {4, 10}, {4, 10}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 0}, {0, 0}, {4, 10}, {4, 10}, {0, 0}, {0, 0},
         {0, 0}, {4, 8}, {0, 0}, {4, 8}, {4, 8}, {0, 0}, {0, 0}},
    };
    return {table[row][piece][0], table[row][piece][1]};
}

// Trapped bishops: bishop square, first pawn square, second pawn square ("" for none).
struct Trap {
    const char *bishop, *first, *second;
};
const std::vector<Trap>& traps(int side) {
    static const std::vector<Trap> white = {
        {"b1", "c2", "b3"}, {"g1", "f2", "g3"}, {"a2", "b3", "c2"}, {"h2", "g3", "f2"}, {"a6", "b5", "c6"},
        {"h6", "g5", "f6"}, {"a7", "b6", "c7"}, {"h7", "g6", "f7"}, {"a8", "b7", ""},   {"b8", "c7", "b6"},
        {"g8", "f7", "g6"}, {"h8", "g7", ""},
    };
    static const std::vector<Trap> black = {
        {"a1", "b2", ""},   {"b1", "c2", "b3"}, {"g1", "f2", "g3"}, {"h1", "g2", ""},   {"a2", "b3", "c2"},
        {"h2", "g3", "f2"}, {"a3", "b4", "c3"}, {"h3", "g4", "f3"}, {"a7", "b6", "c7"}, {"h7", "g6", "f7"},
        {"b8", "c7", "b6"}, {"g8", "f7", "g6"},
    };
    return side == W ? white : black;
}
// The second square is shared by both colours' bishops on a square.
int second_trap_square(int s) {
    for (int side : {W, B})
        for (const Trap& t : traps(side))
            if (square(t.bishop) == s && t.second[0]) return square(t.second);
    return -1;
}

struct Sides {
    int us, them;
};

// Adds v for White, subtracts for Black.
void add(Terms& t, int side, int mg, int eg, int times = 1) {
    const int sign = side == W ? 1 : -1;
    t.acc.mg += sign * mg * times;
    t.acc.eg += sign * eg * times;
}

// The adjacent files ahead of s for `side`, ranks strictly ahead.
uint64_t adjacent_ahead(int s, int side) {
    uint64_t b = 0;
    for (int q = 0; q < 64; q++) {
        const int df = file(q) - file(s);
        const bool ahead = side == W ? rank(q) > rank(s) : rank(q) < rank(s);
        if ((df == 1 || df == -1) && ahead) b |= bit(q);
    }
    return b;
}
// The squares of s's own file ahead of it for `side`.
uint64_t file_ahead(int s, int side) {
    uint64_t b = 0;
    for (int q = 0; q < 64; q++)
        if (file(q) == file(s) && (side == W ? rank(q) > rank(s) : rank(q) < rank(s))) b |= bit(q);
    return b;
}
bool outpost_square(int s, int side) {
    const int r = rel_rank(s, side);
    return file(s) >= 1 && file(s) <= 6 && r >= 3 && r <= 5 && !(pieces(1 - side, 2) & adjacent_ahead(s, side));
}
// The nearest square of b ahead of `side`'s pieces: the lowest for White, the highest for Black.
int nearest(uint64_t b, int side) {
    if (side == W) {
        for (int s = 0; s < 64; s++)
            if (b & bit(s)) return s;
    } else {
        for (int s = 63; s >= 0; s--)
            if (b & bit(s)) return s;
    }
    return -1;
}
uint64_t rel_rank_mask(int r, int side) {
    uint64_t b = 0;
    for (int s = 0; s < 64; s++)
        if (rel_rank(s, side) == r) b |= bit(s);
    return b;
}
bool dark(int s) { return (file(s) + rank(s)) % 2 == 0; }

// The pin or check line of a slider on s toward the enemy king: the row's value for a single
// piece in between.
void pin_term(Terms& t, int side, int s, bool diagonal, int row) {
    int only = -1;
    if (between_count(s, king_square(1 - side), diagonal, only) == 1) {
        const Sc v = pin_value(row, board[only]);
        add(t, side, v.mg, v.eg);
    }
}

void bishops(Terms& t, int us, const PawnEntry& entry, uint64_t mob) {
    const int them = 1 - us;
    const uint64_t their_pa = t.pawn_attacks[them];
    const uint64_t enemy_zone = king_zone(them), own_zone = king_zone(us);
    for (int s = 0; s < 64; s++) {
        if (!is(s, us, 4)) continue;
        const uint64_t att = slide(s, occupied(), true);
        const uint64_t xray = slide(s, occupied() & ~pieces(us, 6), true);
        if (xray & enemy_zone) t.count[us]++, t.weight[us] += 15;
        t.minor_rook[us] |= xray;
        pin_term(t, us, s, true, us == W ? 0 : 1);
        if (att & own_zone) add(t, us, 4, 2);
        add(t, us, 10, 10, count_of(att & ahead_ranks(rank(s), us) & mob));
        if (att & pieces(them, 2) & ~their_pa) add(t, us, 6, 8);
        if (att & pieces(them, 3) & ~their_pa) add(t, us, 10, 10);
        if (att & (pieces(them, 5) | pieces(them, 6))) add(t, us, 14, 20), t.threats[us]++;
        if (their_pa & bit(s)) add(t, us, -10, -14), t.threats[them]++;
        const int white_count = dark(s) ? entry.white_dark : entry.white_light;
        const int black_count = dark(s) ? entry.black_dark : entry.black_light;
        const int own = us == W ? white_count : black_count, enemy = us == W ? black_count : white_count;
        add(t, us, -2, -2, own + enemy / 2);
        uint64_t targets = 0;
        for (int q = 0; q < 64; q++)
            if (is(q, them, 2) && (us == W ? rank(q) < rank(s) : rank(q) > rank(s)) && dark(q) == dark(s) &&
                !(their_pa & bit(q)))
                targets |= bit(q);
        add(t, us, 0, 4, count_of(targets));
        if (outpost_square(s, us) && (t.pawn_attacks[us] & bit(s))) {
            add(t, us, 2, 4);
            if ((att & pieces(them) & ~their_pa) || (att & enemy_zone)) add(t, us, 6, 8);
        }
        // Trapped, first form.
        bool trapped = false;
        for (const Trap& tr : traps(us))
            if (square(tr.bishop) == s && (all_pawns() & bit(square(tr.first)))) {
                add(t, us, -80, -80);
                const int second = second_trap_square(s);
                if (second >= 0 && (all_pawns() & bit(second))) add(t, us, -80, -80);
                trapped = true;
            }
        if (trapped) continue;
        // Trapped, second form: squares written for White, turned top to bottom for Black.
        auto at = [us](const char* name) { return bit(us == W ? square(name) : square(name) ^ 56); };
        const bool queenside = bool((at("a1") | at("c1") | at("b2") | at("a3")) & bit(s));
        const bool kingside = bool((at("f1") | at("h1") | at("g2") | at("h3")) & bit(s));
        const uint64_t chain = queenside ? at("c3") | at("b4") : at("f3") | at("g4");
        const uint64_t third = queenside ? at("d2") | at("e3") : at("e2") | at("d3");
        if ((queenside || kingside) && (all_pawns() & chain) == chain) {
            if (all_pawns() & third) add(t, us, -160, -160);
            else add(t, us, -80, -80);
            continue;
        }
        const uint64_t free = slide(s, all_pawns(), true) & ~pieces(us, 2) & ~their_pa;
        const int n = count_of(free);
        if (n == 0) add(t, us, -60, -80);
        if (n == 1) add(t, us, -20, -30);
    }
}

void knights(Terms& t, int us, uint64_t mob) {
    const int them = 1 - us;
    const uint64_t their_pa = t.pawn_attacks[them];
    const uint64_t enemy_zone = king_zone(them), own_zone = king_zone(us);
    for (int s = 0; s < 64; s++) {
        if (!is(s, us, 3)) continue;
        const uint64_t att = knight_from(s);
        if (att & enemy_zone) t.count[us]++, t.weight[us] += 15;
        t.minor_rook[us] |= att;
        if (att & own_zone) add(t, us, 8, 4);
        add(t, us, 12, 16, count_of(att & ahead_ranks(rank(s), us) & mob));
        if (att & pieces(them, 2) & ~their_pa) add(t, us, 6, 8);
        if (att & pieces(them, 4) & ~their_pa) add(t, us, 10, 10);
        const int safe = count_of(att & ~pieces(us, 2) & ~their_pa);
        if (safe == 0) add(t, us, -40, -60);
        if (safe == 1) add(t, us, -10, -20);
        const int heavy = count_of(att & (pieces(them, 5) | pieces(them, 6)));
        if (heavy) add(t, us, 14, 20), t.threats[us] += heavy >= 2 ? 2 : 1;
        if (their_pa & bit(s)) add(t, us, -10, -14), t.threats[them]++;
        if (outpost_square(s, us)) {
            add(t, us, 4, 6);
            if (t.pawn_attacks[us] & bit(s)) {
                add(t, us, 4, 6);
                if ((att & pieces(them) & ~their_pa) || (att & enemy_zone)) {
                    if (rel_rank(s, us) == 4) add(t, us, 14, 14);
                    else add(t, us, 10, 10);
                    if (file(s) == 3 || file(s) == 4) add(t, us, 6, 6);
                }
            }
        }
    }
}

void rooks(Terms& t, int us, uint64_t their_minors) {
    const int them = 1 - us;
    const uint64_t their_pa = t.pawn_attacks[them];
    const uint64_t enemy_zone = king_zone(them), own_zone = king_zone(us);
    const uint64_t own_heavy = pieces(us, 5) | pieces(us, 6);
    for (int s = 0; s < 64; s++) {
        if (!is(s, us, 5)) continue;
        const uint64_t att = slide(s, occupied(), false);
        const uint64_t xray = slide(s, occupied() & ~own_heavy, false);
        if (xray & enemy_zone) t.count[us]++, t.weight[us] += 25;
        t.minor_rook[us] |= xray;
        pin_term(t, us, s, false, us == W ? 2 : 3);
        if (att & own_zone) add(t, us, 6, 2);
        add(t, us, 4, 6, count_of(att & ~pieces(us, 2) & ~their_pa & ~their_minors));
        if (att & pieces(them, 2) & ~their_pa) add(t, us, 4, 6);
        if (att & (pieces(them, 3) | pieces(them, 4)) & ~their_pa) add(t, us, 8, 10);
        if (att & pieces(them, 6)) add(t, us, 10, 10), t.threats[us]++;
        if (their_pa & bit(s)) add(t, us, -14, -20), t.threats[them]++;
        const uint64_t ahead = file_ahead(s, us);
        if (!(pieces(us, 2) & ahead)) {
            const uint64_t minors_hit = (pieces(them, 3) | pieces(them, 4)) & their_pa & ahead;
            if (pieces(them, 2) & ahead) {
                const int q = nearest(pieces(them, 2) & ahead, us);
                if (pieces(them, 2) & adjacent_ahead(q, us)) add(t, us, 6, 12);
                else add(t, us, 16, 22);
            } else if (minors_hit) {
                const int q = nearest(minors_hit, us);
                if (pieces(us, 2) & adjacent_ahead(q, them)) add(t, us, 36, 22);
                else add(t, us, 26, 12);
            } else {
                add(t, us, 46, 32);
            }
            if (pieces(them, 1) & ahead) add(t, us, 30, 0);
        }
        if (outpost_square(s, us) && (t.pawn_attacks[us] & bit(s))) {
            const uint64_t targets = (pieces(them) & ~their_pa) | enemy_zone;
            if (att & rel_rank_mask(rel_rank(s, us), us) & targets) add(t, us, 8, 12);
            else add(t, us, 2, 4);
        }
        const int rr = rel_rank(s, us);
        const uint64_t pawns_or_king = pieces(them, 2) | pieces(them, 1);
        const uint64_t r6 = rel_rank_mask(5, us), r7 = rel_rank_mask(6, us), r8 = rel_rank_mask(7, us);
        if (rr == 7 && (pieces(them, 1) & r8)) add(t, us, 10, 20);
        if (rr == 6 && (pawns_or_king & (r7 | r8))) {
            add(t, us, 20, 60);
            if ((pieces(them, 1) & r8) && (att & own_heavy & r7)) add(t, us, 20, 40);
        }
        if (rr == 5 && (pawns_or_king & (r6 | r7 | r8))) add(t, us, 10, 30);
    }
}

void queens(Terms& t, int us) {
    const int them = 1 - us;
    const uint64_t their_pa = t.pawn_attacks[them];
    const uint64_t enemy_zone = king_zone(them), own_zone = king_zone(us);
    for (int s = 0; s < 64; s++) {
        if (!is(s, us, 6)) continue;
        const uint64_t att = slide(s, occupied(), true) | slide(s, occupied(), false);
        pin_term(t, us, s, true, us == W ? 4 : 5);
        pin_term(t, us, s, false, us == W ? 6 : 7);
        t.queen[us] |= att;
        if (att & enemy_zone) t.count[us]++, t.weight[us] += 40, t.queen_in_zone[us] = true;
        if (att & own_zone) add(t, us, 10, 4);
        add(t, us, 4, 4, count_of(att & ~pieces(us) & ~their_pa & ~t.minor_rook[them]));
        if (att & pieces(them) & ~their_pa) add(t, us, 8, 8);
        if (their_pa & bit(s)) add(t, us, -16, -24), t.threats[them]++;
        const uint64_t r7 = rel_rank_mask(6, us), r8 = rel_rank_mask(7, us);
        if (rel_rank(s, us) == 6 && ((pieces(them, 2) | pieces(them, 1)) & (r7 | r8))) {
            add(t, us, 10, 50);
            if ((pieces(them, 1) & r8) && (att & pieces(us, 5) & r7)) add(t, us, 20, 30);
        }
    }
}

// Is the king of `side` attacked by the other side's pieces?
bool king_attacked(int side) {
    const int k = king_square(side), them = 1 - side;
    if (pawn_attacks(them) & bit(k)) return true;
    for (int s = 0; s < 64; s++) {
        if (!of(s, them)) continue;
        const int kind = board[s] - (them == W ? 0 : 7);
        uint64_t att = 0;
        if (kind == 1) att = king_zone(them) & ~bit(s);
        if (kind == 3) att = knight_from(s);
        if (kind == 4 || kind == 6) att |= slide(s, occupied(), true);
        if (kind == 5 || kind == 6) att |= slide(s, occupied(), false);
        if (att & bit(k)) return true;
    }
    return false;
}

Terms piece_terms(const PawnEntry& entry) {
    Terms t;
    t.pawn_attacks[W] = pawn_attacks(W);
    t.pawn_attacks[B] = pawn_attacks(B);
    uint64_t mob[2];
    for (int us : {W, B}) {
        const int them = 1 - us;
        mob[us] = (~t.pawn_attacks[them] & ~pieces(us)) | (pieces(them) & ~pieces(them, 2));
        t.count[us] = (t.pawn_attacks[us] & king_zone(them)) ? 1 : 0;
    }
    // Blocked pawns.
    for (int s = 0; s < 64; s++) {
        if (is(s, W, 2) && s + 8 < 64 && board[s + 8]) add(t, W, -6, -20);
        if (is(s, B, 2) && s - 8 >= 0 && board[s - 8]) add(t, B, -6, -20);
    }
    bishops(t, W, entry, mob[W]);
    knights(t, W, mob[W]);
    bishops(t, B, entry, mob[B]);
    knights(t, B, mob[B]);
    const uint64_t minors[2] = {t.minor_rook[W], t.minor_rook[B]};
    rooks(t, W, minors[B]);
    rooks(t, B, minors[W]);
    queens(t, W);
    if (white_to_move && king_attacked(B)) {
        t.legal = false;
        return t;
    }
    queens(t, B);
    t.legal = !(!white_to_move && king_attacked(W));
    return t;
}

} // namespace ref

// Random positions: both kings, up to eight pawns a side, a few of each piece, and now and then
// a bishop on a square where a pawn can trap it.
std::string random_position(std::mt19937& rng) {
    char sq[64];
    std::fill(sq, sq + 64, '.');
    auto free_square = [&](int lo, int hi) {
        for (;;) {
            const int s = lo + int(rng() % unsigned(hi - lo));
            if (sq[s] == '.') return s;
        }
    };
    sq[free_square(0, 64)] = 'K';
    for (;;) {
        const int s = free_square(0, 64);
        int k = 0;
        while (sq[k] != 'K') k++;
        if (std::abs(k % 8 - s % 8) > 1 || std::abs(k / 8 - s / 8) > 1) {
            sq[s] = 'k';
            break;
        }
    }
    if (rng() % 3 == 0) {
        const int side = int(rng() % 2);
        const std::vector<ref::Trap>& traps = ref::traps(side);
        const int s = ref::square(traps[rng() % traps.size()].bishop);
        if (sq[s] == '.') sq[s] = side ? 'b' : 'B';
    }
    for (const char* side : {"PNBRQ", "pnbrq"}) {
        const int limits[5] = {9, 3, 3, 3, 2};
        for (int kind = 0; kind < 5; kind++) {
            const int n = int(rng() % unsigned(limits[kind]));
            for (int i = 0; i < n; i++) sq[kind == 0 ? free_square(8, 56) : free_square(0, 64)] = side[kind];
        }
    }
    std::string fen;
    for (int r = 7; r >= 0; r--) {
        int gap = 0;
        for (int f = 0; f < 8; f++) {
            const char c = sq[8 * r + f];
            if (c == '.') {
                gap++;
                continue;
            }
            if (gap) fen += char('0' + gap), gap = 0;
            fen += c;
        }
        if (gap) fen += char('0' + gap);
        if (r) fen += '/';
    }
    return fen + (rng() % 2 ? " w - - 0 1" : " b - - 0 1");
}

TEST_F(PieceTerms, RandomPositionsMatchTheReference) {
    std::mt19937 rng(20261231);
    int legal = 0;
    for (int i = 0; i < 6000 && !HasFailure(); i++) {
        const std::string fen = random_position(rng);
        PawnEntry entry{};
        entry.white_light = int8_t(rng() % 20);
        entry.black_light = int8_t(rng() % 20);
        entry.white_dark = int8_t(rng() % 20);
        entry.black_dark = int8_t(rng() % 20);
        const Result got = piece_terms_of(fen, entry);
        const ref::Terms want = ref::piece_terms(entry);
        // The positions whose side not to move is in check test the early end.
        legal += want.legal;
        ASSERT_EQ(got.legal, want.legal) << fen;
        EXPECT_EQ(score_mg(got.terms.acc), want.acc.mg) << fen;
        EXPECT_EQ(score_eg(got.terms.acc), want.acc.eg) << fen;
        const EvalTerms& t = got.terms;
        EXPECT_EQ(t.white_pawn_attacks, want.pawn_attacks[0]) << fen;
        EXPECT_EQ(t.black_pawn_attacks, want.pawn_attacks[1]) << fen;
        EXPECT_EQ(t.white_minor_rook_attacks, want.minor_rook[0]) << fen;
        EXPECT_EQ(t.black_minor_rook_attacks, want.minor_rook[1]) << fen;
        EXPECT_EQ(t.white_queen_attacks, want.queen[0]) << fen;
        EXPECT_EQ(t.black_queen_attacks, want.queen[1]) << fen;
        EXPECT_EQ(t.white_attack_count, want.count[0]) << fen;
        EXPECT_EQ(t.black_attack_count, want.count[1]) << fen;
        EXPECT_EQ(t.white_attack_weight, want.weight[0]) << fen;
        EXPECT_EQ(t.black_attack_weight, want.weight[1]) << fen;
        EXPECT_EQ(t.white_threats, want.threats[0]) << fen;
        EXPECT_EQ(t.black_threats, want.threats[1]) << fen;
        EXPECT_EQ(t.white_queen_in_zone, want.queen_in_zone[0]) << fen;
        EXPECT_EQ(t.black_queen_in_zone, want.queen_in_zone[1]) << fen;
    }
    EXPECT_GT(legal, 3000);
}

} // namespace
