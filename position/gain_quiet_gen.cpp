// Quiet moves whose average positional gain reaches a threshold, keyed by that gain. Checking
// moves of the pieces are left out (the check generator supplies them); checking pawn pushes stay.
#include "evaluation/evaluation.h"
#include "position/movegen.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"

namespace {

// Appends the moves of `piece` from `from` to each square of `to_set` that reach the threshold.
inline MoveEntry* emit_gains(MoveEntry* out, int piece, int from, Bitboard to_set, int threshold) {
    // The low twelve bits of the move word pick the entry in the piece's row, so flags in higher
    // bits would not disturb the lookup.
    const int16_t* gains = gain_table[piece];
    while (to_set) {
        const int to = lsb(to_set);
        to_set &= to_set - 1;
        const Move m = make_move_word(from, to);
        const int g = gains[m & 0xfff];
        // The shift binds tighter than the bitwise or, so the gain fills the upper 16 bits and the
        // move the lower. A gain of 20 is stored as 0x0014 there, and -5 as 0xfffb.
        if (g >= threshold) *out++ = m | MoveEntry(uint16_t(g)) << 16;
    }
    return out;
}

// Writes a list ended by a zero entry, so the buffer needs room for one entry more than the moves.
// Destinations are restricted to empty squares, and pins are not examined.
template <Color Us> MoveEntry* quiet_gain_body(MoveEntry* out, int threshold) {
    using S = Side<Us>;
    const PlyRecord* r = current_record;
    const int k = Us == WHITE ? black_king_square : white_king_square;
    const int our_king = Us == WHITE ? white_king_square : black_king_square;
    const Bitboard their_attacks = Us == WHITE ? r->black_attacks : r->white_attacks;
    const Bitboard occ = bitboards[ALL_PIECES];
    const Bitboard empty = ~occ;

    // Pawn pushes below the seventh rank, each double push just before its pawn's single push.
    const int16_t* pawn_gains = gain_table[S::PAWN];
    // Pawns on the seventh rank are masked out before the push, so no promotion can appear here.
    for (Bitboard b = S::push(bitboards[S::PAWN] & ~S::RANK_7) & empty; b; b &= b - 1) {
        const int to = lsb(b);
        // A single push that lands on the third rank came from the second, so the pawn may go on
        // if the next square is empty too. For White, a pawn on 12 reaches 20 and then 28.
        if ((square_bit[to] & S::RANK_3) && (S::push(square_bit[to]) & empty)) {
            const Move m = make_move_word(to - S::UP, to + S::UP);
            const int g = pawn_gains[m & 0xfff];
            if (g >= threshold) *out++ = m | MoveEntry(uint16_t(g)) << 16;
        }
        const Move m = make_move_word(to - S::UP, to);
        const int g = pawn_gains[m & 0xfff];
        // Both pushes face the threshold separately, so a double push can be listed while its
        // single push is dropped.
        if (g >= threshold) *out++ = m | MoveEntry(uint16_t(g)) << 16;
    }

    // The condition is the union of both piece sets. Without rooks or queens the lookup is
    // skipped, and no loop below then needs the result.
    const Bitboard king_rook_lines = bitboards[S::ROOK] | bitboards[S::QUEEN] ? rook_attacks_from(k, occ) : 0;
    const Bitboard king_bishop_lines = bitboards[S::BISHOP] | bitboards[S::QUEEN] ? bishop_attacks_from(k, occ) : 0;

    for (int i = piece_list_start[S::KNIGHT]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        // Knight attacks are symmetric: the squares a knight reaches from the enemy king are those
        // from which it would give check.
        out = emit_gains(out, S::KNIGHT, from, knight_attacks[from] & ~knight_attacks[k] & empty, threshold);
    }
    for (int i = piece_list_start[S::BISHOP]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        out = emit_gains(out, S::BISHOP, from, bishop_attacks_from(from, occ) & ~king_bishop_lines & empty, threshold);
    }
    for (int i = piece_list_start[S::ROOK]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        out = emit_gains(out, S::ROOK, from, rook_attacks_from(from, occ) & ~king_rook_lines & empty, threshold);
    }
    for (int i = piece_list_start[S::QUEEN]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        // A queen checks along either kind of line, so both sets are removed.
        const Bitboard to_set = queen_attacks_from(from, occ) & ~(king_rook_lines | king_bishop_lines);
        out = emit_gains(out, S::QUEEN, from, to_set & empty, threshold);
    }
    out = emit_gains(out, S::KING, our_king, king_attacks[our_king] & ~their_attacks & empty, threshold);
    *out = 0;
    // The returned pointer stands on the terminating zero, not past it.
    return out;
}

} // namespace

MoveEntry* gen_quiet_gain_white(MoveEntry* out, int threshold) { return quiet_gain_body<WHITE>(out, threshold); }
MoveEntry* gen_quiet_gain_black(MoveEntry* out, int threshold) { return quiet_gain_body<BLACK>(out, threshold); }
