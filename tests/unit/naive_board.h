// Test-only helpers for the board-state tests: a small FEN loader, a naive
// legal move lister working square by square on `board`, a from-scratch recompute of every
// incremental field, and a snapshot of the position globals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "evaluation/piece_square_tables.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/tables.h"
#include "search/transposition_table.h"
#include "tests/support/engine_startup.h"

namespace naive {

// A small deterministic generator (xorshift64*).
struct Random {
    uint64_t x;
    // A zero state would stay zero under shifts and xors, so seed 0 becomes 1.
    explicit Random(uint64_t seed) : x(seed ? seed : 1) {}
    uint64_t next() {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return x * 0x2545f4914f6cdd1dull;
    }
    // The shift keeps the top 31 bits of the output; the result lies in 0..n-1 and n must be
    // positive.
    int below(int n) { return int((next() >> 33) % uint64_t(n)); }
};

// Fills the piece-square table with random packed values obeying its colour symmetry, so that
// the incremental sums are tested on values that tell every square apart; restores on exit.
struct RandomPieceSquares {
    PackedScore saved[14][64];
    // Build it before loading a position: recompute reads the table live, so a psq_score summed
    // from the old values would no longer match.
    RandomPieceSquares() {
        std::memcpy(saved, piece_square_table, sizeof saved);
        Random rnd(0x51ed2701u);
        for (int p = WHITE_KING; p <= WHITE_QUEEN; p++)
            for (int s = 0; s < 64; s++) {
                int mg = rnd.below(401) - 200, eg = rnd.below(401) - 200;
                piece_square_table[p][s] = pack_score(mg, eg);
                // The Black twin sits seven codes later, on the square turned by half a circle,
                // with the sign reversed: a White value on e1 (4) is negated for Black on d8 (59).
                piece_square_table[p + 7][63 - s] = packed_neg(pack_score(mg, eg));
            }
    }
    ~RandomPieceSquares() { std::memcpy(piece_square_table, saved, sizeof saved); }
};

// Squares run from a1 = 0 along the ranks to h8 = 63, so the low three bits are the file and the
// rest the rank.
inline int file_of(int s) { return s & 7; }
inline int rank_of(int s) { return s >> 3; }
inline bool on_board(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
inline bool is_white(int p) { return p >= WHITE_KING && p <= WHITE_QUEEN; }
inline bool is_black(int p) { return p >= BLACK_KING && p <= BLACK_QUEEN; }
inline bool of_side(int p, int white) { return white ? is_white(p) : is_black(p); }
inline int kind_of(int p) { return p > 7 ? p - 7 : p; } // White code of the piece

// Needs a lower-case file letter and a rank digit: e3 gives 4 + 8 * 2 = 20.
inline int square_of(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Puts the pieces of a FEN placement (its first field) on `squares` (a1 first); the empty
// squares it names are left as they are. Returns the index of the character after it.
inline size_t read_placement(const std::string& fen, int8_t* squares) {
    size_t i = 0;
    int rank = 7, file = 0;
    for (; i < fen.size() && fen[i] != ' '; i++) {
        char c = fen[i];
        if (c == '/') {
            rank--;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            // A digit only moves the file on, which is why load_fen clears the board before the
            // call.
            file += c - '0';
        } else {
            const char* letters = "KPNBRQ";
            int code = 0;
            for (int k = 0; k < 6; k++) {
                if (c == letters[k]) code = WHITE_KING + k;
                if (c == letters[k] - 'A' + 'a') code = BLACK_KING + k;
            }
            squares[rank * 8 + file] = int8_t(code);
            file++;
        }
    }
    return i;
}

// Sets up a position from FEN (placement, side, castling, en-passant square as written).
inline void load_fen(const std::string& fen) {
    std::memset(board, 0, sizeof board);
    size_t i = read_placement(fen, board);
    std::memset(static_cast<void*>(ply_stack), 0, sizeof ply_stack);
    current_record = &ply_stack[0];
    // i is on the space after the placement, so the side letter is next and i + 3 is the first
    // castling character.
    white_to_move = fen[i + 1] == 'w';
    i += 3;
    int castling = 0;
    for (; i < fen.size() && fen[i] != ' '; i++) {
        if (fen[i] == 'K') castling |= CASTLE_WHITE_KINGSIDE;
        if (fen[i] == 'Q') castling |= CASTLE_WHITE_QUEENSIDE;
        if (fen[i] == 'k') castling |= CASTLE_BLACK_KINGSIDE;
        if (fen[i] == 'q') castling |= CASTLE_BLACK_QUEENSIDE;
    }
    i++;
    ply_stack[0].castling = uint8_t(castling);
    // Zero stands for no en-passant square, which a1 can never be; the size test lets a FEN end
    // after the castling field.
    ply_stack[0].ep_square = (i < fen.size() && fen[i] != '-') ? uint8_t(square_of(&fen[i])) : 0;
    ply_stack[0].fifty = 0;
    key_history_index = 0;
    // The keys and sums depend on the board, side, rights and en-passant square, so all of those
    // are set first; the finished key then becomes the first history entry, where
    // expect_incremental_state looks for it.
    setup_position_state();
    key_history[0] = ply_stack[0].key;
}

// Is square s attacked by a piece of the given side, walking the board square by square?
inline bool attacked_by(int s, int white) {
    int f = file_of(s), r = rank_of(s);
    // Pawns are searched backwards from the target: White attacks e4 (28) from d3 (19) or f3 (21),
    // one rank below; Black from one rank above.
    int pr = white ? r - 1 : r + 1;
    for (int df = -1; df <= 1; df += 2)
        if (on_board(f + df, pr) && board[pr * 8 + f + df] == (white ? WHITE_PAWN : BLACK_PAWN))
            return true;
    static const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (auto& d : knight)
        if (on_board(f + d[0], r + d[1]) && board[(r + d[1]) * 8 + f + d[0]] == (white ? WHITE_KNIGHT : BLACK_KNIGHT))
            return true;
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++) {
            if (!df && !dr) continue;
            if (on_board(f + df, r + dr) && board[(r + dr) * 8 + f + df] == (white ? WHITE_KING : BLACK_KING))
                return true;
            bool diagonal = df && dr;
            // Only the first piece on the ray counts: it attacks if it is of the given side and
            // moves along this kind of line, and whatever it is, it hides the pieces behind it.
            for (int k = 1; on_board(f + k * df, r + k * dr); k++) {
                int p = board[(r + k * dr) * 8 + f + k * df];
                if (p == EMPTY) continue;
                if (of_side(p, white)) {
                    int kind = kind_of(p);
                    if (kind == WHITE_QUEEN || kind == (diagonal ? WHITE_BISHOP : WHITE_ROOK)) return true;
                }
                break;
            }
        }
    return false;
}

// Returns -1 without a king; attacked_by needs a real square, so legal_moves relies on the mover
// having one.
inline int king_square_of(int white) {
    for (int s = 0; s < 64; s++)
        if (board[s] == (white ? WHITE_KING : BLACK_KING)) return s;
    return -1;
}

// Pseudo-legal moves of the side to move, castling only through unattacked squares.
inline std::vector<Move> pseudo_moves() {
    std::vector<Move> moves;
    int white = white_to_move;
    const PlyRecord* r = current_record;
    auto add = [&](int from, int to, Move kind) { moves.push_back(make_move_word(from, to, kind)); };
    auto add_pawn = [&](int from, int to) {
        if (rank_of(to) == 0 || rank_of(to) == 7) {
            for (Move k : {MOVE_PROMOTE_KNIGHT, MOVE_PROMOTE_BISHOP, MOVE_PROMOTE_ROOK, MOVE_PROMOTE_QUEEN})
                add(from, to, k);
        } else {
            add(from, to, MOVE_NORMAL);
        }
    };
    for (int s = 0; s < 64; s++) {
        int p = board[s];
        if (!of_side(p, white)) continue;
        int f = file_of(s), rk = rank_of(s), kind = kind_of(p);
        // The enemy king is never a target, so no listed move captures it; pieces that slide stop
        // in front of it.
        auto target_ok = [&](int t) {
            int q = board[t];
            return q == EMPTY || (of_side(q, !white) && kind_of(q) != WHITE_KING);
        };
        if (kind == WHITE_PAWN) {
            int dir = white ? 1 : -1;
            int t = s + 8 * dir;
            if (board[t] == EMPTY) {
                add_pawn(s, t);
                // Nested under the single step because a double step needs both squares empty; it
                // is an ordinary MOVE_NORMAL, tried from rank index 1 for White and 6 for Black.
                if (rk == (white ? 1 : 6) && board[t + 8 * dir] == EMPTY) add(s, t + 8 * dir, MOVE_NORMAL);
            }
            for (int df = -1; df <= 1; df += 2) {
                if (!on_board(f + df, rk + dir)) continue;
                int c = t + df;
                int q = board[c];
                if (q != EMPTY && of_side(q, !white) && kind_of(q) != WHITE_KING) add_pawn(s, c);
                // The test against 0 matters on a1: a Black pawn on b2 looks at square 0, and with
                // a1 empty and no en-passant square the two zeros would match.
                if (q == EMPTY && r->ep_square != 0 && c == r->ep_square) add(s, c, MOVE_EN_PASSANT);
            }
        } else if (kind == WHITE_KNIGHT) {
            static const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
            for (auto& d : knight)
                if (on_board(f + d[0], rk + d[1]) && target_ok((rk + d[1]) * 8 + f + d[0]))
                    add(s, (rk + d[1]) * 8 + f + d[0], MOVE_NORMAL);
        } else if (kind == WHITE_KING) {
            for (int df = -1; df <= 1; df++)
                for (int dr = -1; dr <= 1; dr++)
                    if ((df || dr) && on_board(f + df, rk + dr) && target_ok((rk + dr) * 8 + f + df))
                        add(s, (rk + dr) * 8 + f + df, MOVE_NORMAL);
            int home = white ? SQ_E1 : SQ_E8;
            // Moves the mover's rights to bits 0 (kingside) and 1 (queenside); Black's pair lies
            // two bits above White's.
            int rights = r->castling >> (white ? 0 : 2);
            if (s == home && !attacked_by(home, !white)) {
                if ((rights & 1) && board[home + 1] == EMPTY && board[home + 2] == EMPTY &&
                    board[home + 3] == (white ? WHITE_ROOK : BLACK_ROOK) && !attacked_by(home + 1, !white) &&
                    !attacked_by(home + 2, !white))
                    add(s, home + 2, MOVE_CASTLE);
                // The b-file square, home - 3, has to be empty for the rook but may be attacked,
                // as the king does not cross it.
                if ((rights & 2) && board[home - 1] == EMPTY && board[home - 2] == EMPTY &&
                    board[home - 3] == EMPTY && board[home - 4] == (white ? WHITE_ROOK : BLACK_ROOK) &&
                    !attacked_by(home - 1, !white) && !attacked_by(home - 2, !white))
                    add(s, home - 2, MOVE_CASTLE);
            }
        } else {
            for (int df = -1; df <= 1; df++)
                for (int dr = -1; dr <= 1; dr++) {
                    if (!df && !dr) continue;
                    bool diagonal = df && dr;
                    if (kind == WHITE_BISHOP && !diagonal) continue;
                    if (kind == WHITE_ROOK && diagonal) continue;
                    for (int k = 1; on_board(f + k * df, rk + k * dr); k++) {
                        int t = (rk + k * dr) * 8 + f + k * df;
                        if (!target_ok(t)) break;
                        add(s, t, MOVE_NORMAL);
                        if (board[t] != EMPTY) break;
                    }
                }
        }
    }
    return moves;
}

inline void make(Move m) {
    if (white_to_move) make_move_white(m);
    else make_move_black(m);
}
inline void unmake(Move m) {
    if (white_to_move) unmake_move_black(m); // the side to move now is the other one
    else unmake_move_white(m);
}

// Legal moves: the pseudo-legal ones that do not leave the mover's king attacked.
inline std::vector<Move> legal_moves() {
    std::vector<Move> legal;
    for (Move m : pseudo_moves()) {
        int white = white_to_move;
        // The trial moves are not meant to count: node_count ends as it began.
        uint64_t saved_nodes = node_count;
        make(m);
        bool ok = !attacked_by(king_square_of(white), !white);
        unmake(m);
        node_count = saved_nodes;
        if (ok) legal.push_back(m);
    }
    return legal;
}

// Counts the leaves exactly depth plies down, leaving the position as it was. The start position
// gives 20 at depth 1 (16 pawn and 4 knight moves) and 400 at depth 2; lines that end earlier in
// mate or stalemate add 0.
inline uint64_t perft(int depth) {
    if (depth == 0) return 1;
    uint64_t n = 0;
    for (Move m : legal_moves()) {
        make(m);
        n += perft(depth - 1);
        unmake(m);
    }
    return n;
}

// Every incremental field computed from `board`, the side to move and the rights.
struct Recomputed {
    uint64_t key = 0, pawn_key = 0;
    uint32_t signature = 0; // without the overflow bit
    PackedScore psq = 0;
    Bitboard bitboards[15] = {};
    int white_king = -1, black_king = -1;
};

// Takes castling and ep_square from r as given, without checking them, and the side from
// white_to_move; everything else comes from the board, so the stored keys and sums cannot
// influence the result they are compared with.
inline Recomputed recompute(const PlyRecord* r) {
    Recomputed c;
    int counts[16] = {};
    for (int s = 0; s < 64; s++) {
        int p = board[s];
        if (p == EMPTY) continue;
        c.key ^= zobrist_piece[p][s];
        if (kind_of(p) == WHITE_PAWN) c.pawn_key ^= zobrist_piece[p][s];
        c.psq = packed_add(c.psq, piece_square_table[p][s]);
        c.bitboards[p] |= Bitboard(1) << s;
        c.bitboards[is_white(p) ? WHITE_PIECES : BLACK_PIECES] |= Bitboard(1) << s;
        if (p == WHITE_KING) c.white_king = s;
        if (p == BLACK_KING) c.black_king = s;
        // a1 (0 + 0) is dark, so an even sum of file and rank means a dark square.
        bool dark = (file_of(s) + rank_of(s)) % 2 == 0;
        // Dark-squared bishops are counted under their own codes, which leaves
        // counts[WHITE_BISHOP] and counts[BLACK_BISHOP] with the light-squared ones; the bitboards
        // above keep both kinds together.
        counts[(p == WHITE_BISHOP && dark) ? WHITE_DARK_BISHOP : (p == BLACK_BISHOP && dark) ? BLACK_DARK_BISHOP : p]++;
    }
    c.bitboards[ALL_PIECES] = c.bitboards[WHITE_PIECES] | c.bitboards[BLACK_PIECES];
    c.key ^= zobrist_castle[r->castling];
    if (r->ep_square) c.key ^= zobrist_ep_file[r->ep_square & 7];
    if (white_to_move) c.key ^= zobrist_side;
    // The pawn key also covers the castling rights and both king squares, because pawn entries
    // hold shelter and king-distance values that change with them.
    c.pawn_key ^= zobrist_castle[r->castling] ^ PAWN_KEY_SEED;
    if (c.white_king >= 0) c.pawn_key ^= zobrist_piece[WHITE_KING][c.white_king];
    if (c.black_king >= 0) c.pawn_key ^= zobrist_piece[BLACK_KING][c.black_king];
    // A minor piece counts 1, a rook 3 and a queen 6, so the full starting set gives 8 + 12 + 12 =
    // 32.
    int phase = counts[WHITE_KNIGHT] + counts[BLACK_KNIGHT] + counts[WHITE_BISHOP] + counts[BLACK_BISHOP] +
                counts[WHITE_DARK_BISHOP] + counts[BLACK_DARK_BISHOP] +
                3 * (counts[WHITE_ROOK] + counts[BLACK_ROOK]) + 6 * (counts[WHITE_QUEEN] + counts[BLACK_QUEEN]);
    // A mixed-radix number: each weight is the previous one times the values the previous count
    // normally takes, 3 for knights and rooks, 2 for queens and for bishops of one square colour,
    // 9 for pawns. The starting set gives 419903, the top of this range; promoted extras run into
    // the next digit, so two White queens weigh as much as one Black queen.
    int index = counts[WHITE_KNIGHT] + 3 * counts[BLACK_KNIGHT] + 9 * counts[WHITE_BISHOP] +
                18 * counts[BLACK_BISHOP] + 36 * counts[WHITE_DARK_BISHOP] + 72 * counts[BLACK_DARK_BISHOP] +
                144 * counts[WHITE_ROOK] + 432 * counts[BLACK_ROOK] + 1296 * counts[WHITE_QUEEN] +
                2592 * counts[BLACK_QUEEN] + 5184 * counts[WHITE_PAWN] + 46656 * counts[BLACK_PAWN];
    c.signature = uint32_t(index) << 8 | uint32_t(phase);
    return c;
}

// The piece lists as the sets of squares they hold, after checking that every group is
// terminated inside its bounds and that piece_slot points back at each entry.
inline void expect_lists_consistent() {
    for (int code : {WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK, WHITE_QUEEN, BLACK_KNIGHT, BLACK_BISHOP, BLACK_ROOK,
                     BLACK_QUEEN}) {
        std::set<int> listed;
        int s = piece_list_start[code];
        for (; piece_list[s] >= 0; s++) {
            // An ASSERT, because the loop stops only at a negative entry: leaving at once keeps it
            // from running into the next group. The slot after s must still lie in the group, to
            // hold the terminator.
            ASSERT_LT(s + 1, piece_list_group_end(code));
            int sq = piece_list[s];
            EXPECT_EQ(board[sq], code) << "slot " << s;
            // Also catches a square listed twice, which the set would hide: piece_slot can equal
            // only one of the two slots.
            EXPECT_EQ(piece_slot[sq], s) << "square " << sq;
            listed.insert(sq);
        }
        std::set<int> on_board_squares;
        for (int sq = 0; sq < 64; sq++)
            if (board[sq] == code) on_board_squares.insert(sq);
        EXPECT_EQ(listed, on_board_squares) << "group of code " << code;
    }
    for (int sq = 0; sq < 64; sq++)
        if (board[sq] != EMPTY && piece_list_start[board[sq]] == 0) {
            EXPECT_EQ(piece_slot[sq], 0) << sq;
        }
}

// Checks every incremental field of the current record and the board globals.
inline void expect_incremental_state() {
    const PlyRecord* r = current_record;
    Recomputed c = recompute(r);
    EXPECT_EQ(r->key, c.key);
    EXPECT_EQ(r->pawn_key, c.pawn_key);
    EXPECT_EQ(r->material_signature & ~MATERIAL_OVERFLOW, c.signature);
    EXPECT_EQ(r->psq_score, c.psq);
    for (int i = 0; i < 15; i++) EXPECT_EQ(bitboards[i], c.bitboards[i]) << "bitboard " << i;
    EXPECT_EQ(white_king_square, c.white_king);
    EXPECT_EQ(black_king_square, c.black_king);
    EXPECT_EQ(key_history[key_history_index], r->key);
    expect_lists_consistent();
}

// The position globals that unmake must restore exactly (list order aside).
struct Snapshot {
    int8_t board[64];
    Bitboard bitboards[15];
    int8_t white_king, black_king;
    uint8_t white_to_move;
    int32_t key_history_index;
    // Both the pointer and the contents are kept, so unmake must return to the same record and
    // leave it unchanged.
    PlyRecord* record;
    PlyRecord record_copy;
    std::set<std::pair<int, int>> list_entries; // (code, square)

    static Snapshot take() {
        Snapshot s;
        std::memcpy(s.board, ::board, sizeof s.board);
        std::memcpy(s.bitboards, ::bitboards, sizeof s.bitboards);
        s.white_king = white_king_square;
        s.black_king = black_king_square;
        s.white_to_move = ::white_to_move;
        s.key_history_index = ::key_history_index;
        s.record = current_record;
        std::memcpy(static_cast<void*>(&s.record_copy), current_record, sizeof(PlyRecord));
        for (int code = 0; code < 16; code++) {
            if (!piece_list_start[code]) continue;
            for (int i = piece_list_start[code]; piece_list[i] >= 0; i++) s.list_entries.insert({code, piece_list[i]});
        }
        return s;
    }

    // Plain names are the saved members and names after :: are the live globals; dropping the ::
    // would compare a member with itself.
    void expect_restored() const {
        EXPECT_EQ(std::memcmp(board, ::board, sizeof board), 0);
        for (int i = 0; i < 15; i++) EXPECT_EQ(bitboards[i], ::bitboards[i]) << "bitboard " << i;
        EXPECT_EQ(white_king, white_king_square);
        EXPECT_EQ(black_king, black_king_square);
        EXPECT_EQ(white_to_move, ::white_to_move);
        EXPECT_EQ(key_history_index, ::key_history_index);
        EXPECT_EQ(record, current_record);
        // Compares bytes, padding included; take copied with memcpy, so even padding matches if
        // the record was not touched.
        EXPECT_EQ(std::memcmp(&record_copy, current_record, sizeof(PlyRecord)), 0);
        Snapshot now = take();
        EXPECT_EQ(list_entries, now.list_entries);
        expect_lists_consistent();
    }
};

// Published test positions, rich in castling, en passant, promotions and pins.
inline const std::vector<std::string>& test_positions() {
    static const std::vector<std::string> fens = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    };
    return fens;
}

} // namespace naive
