// Evasions: the moves that can answer a check. King steps to squares the attack map shows
// safe (with the line through a slider checker closed behind the king), and against a single
// checker its captures and the interpositions on the line between checker and king.
#include "position/movegen.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"

namespace {

constexpr Bitboard FILE_A = file_mask[0];
constexpr Bitboard FILE_H = file_mask[7];

// A pawn push that interposes on the last rank: all four promotions, the queen keyed and marked.
constexpr MoveEntry PUSH_PROMOTION_QUEEN = 0x0600f000;
constexpr MoveEntry PAWN_INTERPOSITION = 0x06008000;
constexpr MoveEntry EN_PASSANT_ENTRY = EP_CAPTURE_VALUE | MOVE_EN_PASSANT;
// A capture of the checker that promotes keeps its capture key raised by this much.
constexpr MoveEntry CAPTURE_PROMOTION_QUEEN_BONUS = 0x20000000;

// After the queen, the other three promotions of the same step, unkeyed.
inline MoveEntry* under_promotions(MoveEntry* out, Move m) {
    *out++ = m | MOVE_PROMOTE_KNIGHT;
    *out++ = m | MOVE_PROMOTE_ROOK;
    *out++ = m | MOVE_PROMOTE_BISHOP;
    return out;
}

// The capture of the checker on `to` by the pawn on `from`.
template <Color Us> inline MoveEntry* pawn_capture(MoveEntry* out, int from, int to) {
    using S = Side<Us>;
    const MoveEntry value = gen::capture_keys<Us>()[KEY_ROW_PAWN][board[to]];
    const Move m = make_move_word(from, to);
    if (square_bit[to] & S::RANK_8) {
        *out++ = (value + CAPTURE_PROMOTION_QUEEN_BONUS) | m | MOVE_PROMOTE_QUEEN;
        out = under_promotions(out, m);
    } else {
        *out++ = value | m;
    }
    return out;
}

// Moves of one piece group onto the squares of `to_set`, keyed by the piece's row.
template <Color Us> inline MoveEntry* emit_to(MoveEntry* out, int from, Bitboard to_set, int row) {
    const uint32_t* keys = gen::capture_keys<Us>()[row];
    while (to_set) {
        const int to = lsb(to_set);
        to_set &= to_set - 1;
        *out++ = keys[board[to]] | make_move_word(from, to);
    }
    return out;
}

template <Color Us> MoveEntry* evasions_body(MoveEntry* out, Bitboard targets) {
    using S = Side<Us>;
    const PlyRecord* r = current_record;
    const int k = Us == WHITE ? white_king_square : black_king_square;
    const Bitboard checkers = Us == WHITE ? r->white_king_checkers : r->black_king_checkers;
    const Bitboard their_attacks = Us == WHITE ? r->black_attacks : r->white_attacks;
    const Bitboard occ = bitboards[ALL_PIECES];
    const Bitboard pawns = bitboards[S::PAWN];

    const int c1 = lsb(checkers);
    const Bitboard rest = checkers & (checkers - 1);

    // A pawn checker is diagonally adjacent, but the square behind the king is not covered by
    // it: every neighbour the attack map shows free is open to the king.
    Bitboard king_to = targets & ~(their_attacks | bitboards[S::PIECES]);
    king_to &= board[c1] == S::THEIR_PAWN ? king_attacks[k] : king_escape[k][c1];

    if (rest) {
        // Double check: only the king can move. A third checker cannot occur.
        const int c2 = lsb(rest);
        if (board[c2] != S::THEIR_PAWN) king_to &= king_escape[k][c2];
        out = emit_to<Us>(out, k, king_to, KEY_ROW_KING);
        *out = 0;
        return out;
    }

    const Bitboard block = targets & (square_bit[c1] | between[k][c1]);
    out = emit_to<Us>(out, k, king_to, KEY_ROW_KING);
    if (!block) {
        *out = 0;
        return out;
    }

    // Pawn captures of the checker: toward the h-file first, then toward the a-file.
    const Bitboard victims = block & bitboards[S::THEIR_PIECES];
    if constexpr (Us == WHITE) {
        if (Bitboard b = ((pawns & ~FILE_H) << 9) & victims) out = pawn_capture<Us>(out, lsb(b) - 9, lsb(b));
        if (Bitboard b = ((pawns & ~FILE_A) << 7) & victims) out = pawn_capture<Us>(out, lsb(b) - 7, lsb(b));
    } else {
        if (Bitboard b = ((pawns & ~FILE_H) >> 7) & victims) out = pawn_capture<Us>(out, lsb(b) + 7, lsb(b));
        if (Bitboard b = ((pawns & ~FILE_A) >> 9) & victims) out = pawn_capture<Us>(out, lsb(b) + 9, lsb(b));
    }

    // En passant removes a checking pawn that has just made its double step.
    const int e = r->ep_square;
    if (e != 0 && (block & square_bit[e - S::UP])) {
        // The pawns that attack e, lower square first.
        Bitboard b = (Us == WHITE ? pawn_attacks_black[e] : pawn_attacks_white[e]) & pawns;
        while (b) {
            const int from = lsb(b);
            b &= b - 1;
            *out++ = EN_PASSANT_ENTRY | make_move_word(from, e);
        }
    }

    // Pawn interpositions: single pushes (promoting on the last rank), then double pushes.
    Bitboard single = S::push(pawns) & ~occ;
    for (Bitboard b = single & block; b;) {
        const int to = lsb(b);
        b &= b - 1;
        const Move m = make_move_word(to - S::UP, to);
        if (square_bit[to] & S::RANK_8) {
            *out++ = m | PUSH_PROMOTION_QUEEN;
            out = under_promotions(out, m);
        } else {
            *out++ = m | PAWN_INTERPOSITION;
        }
    }
    for (Bitboard b = S::push(single & S::RANK_3) & ~occ & block; b;) {
        const int to = lsb(b);
        b &= b - 1;
        *out++ = make_move_word(to - 2 * S::UP, to) | PAWN_INTERPOSITION;
    }

    for (int i = piece_list_start[S::KNIGHT]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        out = emit_to<Us>(out, from, knight_attacks[from] & block, KEY_ROW_KNIGHT);
    }
    for (int i = piece_list_start[S::BISHOP]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        out = emit_to<Us>(out, from, bishop_attacks_from(from, occ) & block, KEY_ROW_BISHOP);
    }
    for (int i = piece_list_start[S::ROOK]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        out = emit_to<Us>(out, from, rook_attacks_from(from, occ) & block, KEY_ROW_ROOK);
    }
    for (int i = piece_list_start[S::QUEEN]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        out = emit_to<Us>(out, from, queen_attacks_from(from, occ) & block, KEY_ROW_QUEEN);
    }
    *out = 0;
    return out;
}

} // namespace

MoveEntry* gen_evasions_white(MoveEntry* out, Bitboard targets) { return evasions_body<WHITE>(out, targets); }
MoveEntry* gen_evasions_black(MoveEntry* out, Bitboard targets) { return evasions_body<BLACK>(out, targets); }
