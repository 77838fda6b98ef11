/*
 * Defines the history and square-root tables and answers whether a side has at least two pieces,
 * king included and pawns left out, that can move to a safe square. That test reads the attack and
 * blocker sets of current_record, so these must match the board. The null-move gate asks it only
 * when there is no clock.
 */
#include "search/history.h"

#include <cmath>

#include "position/side.h"
#include "position/tables.h"

uint16_t history_table[14][64];
int32_t sqrt_table[256];

void init_sqrt_table() {
    // Fixed point with 8 fractional bits, rounded to nearest: i = 2 gives 362.04, stored as 362.
    for (int i = 0; i < 256; ++i) sqrt_table[i] = int32_t(std::sqrt(double(i)) * 256.0 + 0.5);
}

template <Color Us> static int has_two_mobile_pieces() {
    using S = Side<Us>;
    const PlyRecord* r = current_record;
    const int king = Us == WHITE ? white_king_square : black_king_square;
    const Bitboard their_attacks = Us == WHITE ? r->black_attacks : r->white_attacks;
    const Bitboard pinned = Us == WHITE ? r->white_king_blockers : r->black_king_blockers;
    // Squares held by enemy pieces stay in, so capturing an undefended piece counts as mobility.
    const Bitboard free_squares = ~(their_attacks | bitboards[S::PIECES]);
    const Bitboard occupied = bitboards[ALL_PIECES];

    // The king may supply one of the two, so a single mobile piece then suffices.
    int count = (king_attacks[king] & free_squares) ? 1 : 0;

    for (int slot = piece_list_start[S::KNIGHT]; piece_list[slot] >= 0; ++slot) {
        int s = piece_list[slot];
        if (pinned & square_bit[s]) continue; // a pinned knight never moves
        if (knight_attacks[s] & free_squares) {
            if (++count == 2) return 1;
        }
    }

    // Sliders: a pinned one still counts when it can move along its pin.
    auto counts = [&](int s, Bitboard attacks) {
        Bitboard a = attacks & free_squares;
        if (!a) return false;
        // The line through king and slider contains the pin, and moves along it keep the king
        // covered.
        if (pinned & square_bit[s]) return (a & line_through[king][s]) != 0;
        return true;
    };
    for (int slot = piece_list_start[S::BISHOP]; piece_list[slot] >= 0; ++slot) {
        int s = piece_list[slot];
        if (counts(s, bishop_attacks_from(s, occupied)) && ++count == 2) return 1;
    }
    for (int slot = piece_list_start[S::ROOK]; piece_list[slot] >= 0; ++slot) {
        int s = piece_list[slot];
        if (counts(s, rook_attacks_from(s, occupied)) && ++count == 2) return 1;
    }
    for (int slot = piece_list_start[S::QUEEN]; piece_list[slot] >= 0; ++slot) {
        int s = piece_list[slot];
        if (counts(s, queen_attacks_from(s, occupied)) && ++count == 2) return 1;
    }
    return 0;
}

int has_two_mobile_pieces_white() { return has_two_mobile_pieces<WHITE>(); }
int has_two_mobile_pieces_black() { return has_two_mobile_pieces<BLACK>(); }
