// Quiet move generators: every move the capture generators leave out, keyed by history and
// marked when it gives direct check. Used only when the side to move is not in check.
#include "position/movegen.h"
#include "position/side.h"
#include "search/history.h"

namespace {

template <Color Us> MoveEntry* gen_quiets_body(MoveEntry* out) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    constexpr int LEFT = S::UP - 1;
    constexpr int RIGHT = S::UP + 1;
    // Castling squares, mirrored onto the eighth rank for Black.
    constexpr Bitboard KINGSIDE_PATH = Us == WHITE ? 0x60ull : 0x60ull << 56;     // f, g
    constexpr Bitboard QUEENSIDE_EMPTY = Us == WHITE ? 0x0eull : 0x0eull << 56;   // b, c, d
    constexpr Bitboard QUEENSIDE_SAFE = Us == WHITE ? 0x0cull : 0x0cull << 56;    // c, d
    constexpr Move KINGSIDE_CASTLE = Us == WHITE ? 0x1106 : 0x1f3e;
    constexpr Move QUEENSIDE_CASTLE = Us == WHITE ? 0x1102 : 0x1f3a;

    PlyRecord* r = current_record;
    const Bitboard occ = bitboards[ALL_PIECES];
    const Bitboard enemy_attacks = attacks_of<Them>(r);
    const int k = gen::king_square_of<Them>();
    const Bitboard pawns = bitboards[S::PAWN];
    auto key = [](int piece, int to) { return MoveEntry(history_table[piece][to]) << 16; };

    // Direct-check sets, from the enemy king with the movers still on their squares.
    const Bitboard pawn_checks = gen::pawn_attacks_of<Them>(k);
    const Bitboard knight_checks = knight_attacks[k];
    const Bitboard rook_checks =
        (bitboards[S::ROOK] | bitboards[S::QUEEN]) ? rook_attacks_from(k, occ) : 0;
    const Bitboard bishop_checks =
        (bitboards[S::BISHOP] | bitboards[S::QUEEN]) ? bishop_attacks_from(k, occ) : 0;
    auto mark = [](Bitboard checks, int to) { return (checks >> to & 1) ? ENTRY_CHECK : 0; };

    // Castling; the king's own square is not tested (not in check) nor the rook (the right
    // implies it).
    if ((r->castling & S::CASTLE_KINGSIDE) && ((occ | enemy_attacks) & KINGSIDE_PATH) == 0)
        *out++ = KINGSIDE_CASTLE | key(S::KING, move_to(KINGSIDE_CASTLE));
    if ((r->castling & S::CASTLE_QUEENSIDE) && (occ & QUEENSIDE_EMPTY) == 0 &&
        (enemy_attacks & QUEENSIDE_SAFE) == 0)
        *out++ = QUEENSIDE_CASTLE | key(S::KING, move_to(QUEENSIDE_CASTLE));

    // Pawn pushes; a double push comes just before the single push of the same pawn.
    for (Bitboard b = S::push(pawns & ~S::RANK_7) & ~occ; b; b &= b - 1) {
        int to = lsb(b);
        int from = to - S::UP;
        if ((square_bit[to] & S::RANK_3) && board[to + S::UP] == EMPTY) {
            int to2 = to + S::UP;
            *out++ = make_move_word(from, to2) | mark(pawn_checks, to2) | key(S::PAWN, to2);
        }
        *out++ = make_move_word(from, to) | mark(pawn_checks, to) | key(S::PAWN, to);
    }

    auto piece_moves = [&](int piece, Bitboard checks, auto attacks) {
        for (int i = piece_list_start[piece]; piece_list[i] >= 0; i++) {
            int from = piece_list[i];
            for (Bitboard a = attacks(from) & ~occ; a; a &= a - 1) {
                int to = lsb(a);
                *out++ = make_move_word(from, to) | mark(checks, to) | key(piece, to);
            }
        }
    };
    piece_moves(S::QUEEN, rook_checks | bishop_checks, [occ](int s) { return queen_attacks_from(s, occ); });
    piece_moves(S::ROOK, rook_checks, [occ](int s) { return rook_attacks_from(s, occ); });
    piece_moves(S::BISHOP, bishop_checks, [occ](int s) { return bishop_attacks_from(s, occ); });

    const int king = gen::king_square_of<Us>();
    for (Bitboard a = king_attacks[king] & ~occ & ~enemy_attacks; a; a &= a - 1) {
        int to = lsb(a);
        *out++ = make_move_word(king, to) | key(S::KING, to);
    }

    piece_moves(S::KNIGHT, knight_checks, [](int s) { return knight_attacks[s]; });

    // Promotions left out by the capture generator: knight (unless it checks), rook, bishop.
    const Bitboard enemies = bitboards[S::THEIR_PIECES];
    auto under_promotions = [&](int from, int to) {
        MoveEntry base = make_move_word(from, to) | key(S::PAWN, to);
        if (!(knight_attacks[to] & bitboards[S::THEIR_KING])) *out++ = base | MOVE_PROMOTE_KNIGHT;
        *out++ = base | MOVE_PROMOTE_ROOK;
        *out++ = base | MOVE_PROMOTE_BISHOP;
    };
    for (Bitboard b = pawns & S::RANK_7; b; b &= b - 1) {
        int s = lsb(b);
        if (board[s + S::UP] == EMPTY) under_promotions(s, s + S::UP);
        if ((s & 7) != 0 && (enemies & square_bit[s + LEFT])) under_promotions(s, s + LEFT);
        if ((s & 7) != 7 && (enemies & square_bit[s + RIGHT])) under_promotions(s, s + RIGHT);
    }
    *out = 0;
    return out;
}

}  // namespace

MoveEntry* gen_quiets_white(MoveEntry* out) { return gen_quiets_body<WHITE>(out); }
MoveEntry* gen_quiets_black(MoveEntry* out) { return gen_quiets_body<BLACK>(out); }
