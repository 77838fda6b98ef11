// Everything that mirrors between the two sides, folded at compile time, so that each
// twin routine is written once as a template and instantiated for White and Black.
#pragma once

#include "position/types.h"

template <Color Us> struct Side {
    static constexpr Color THEM = ~Us;
    static constexpr int OFFSET = Us == WHITE ? 0 : 7; // Black code = White code + 7
    static constexpr int THEIR_OFFSET = 7 - OFFSET;

    static constexpr int PIECES = WHITE_PIECES + OFFSET; // bitboards index of the side's pieces
    static constexpr int KING = WHITE_KING + OFFSET;
    static constexpr int PAWN = WHITE_PAWN + OFFSET;
    static constexpr int KNIGHT = WHITE_KNIGHT + OFFSET;
    static constexpr int BISHOP = WHITE_BISHOP + OFFSET;
    static constexpr int ROOK = WHITE_ROOK + OFFSET;
    static constexpr int QUEEN = WHITE_QUEEN + OFFSET;

    static constexpr int THEIR_PIECES = WHITE_PIECES + THEIR_OFFSET;
    static constexpr int THEIR_KING = WHITE_KING + THEIR_OFFSET;
    static constexpr int THEIR_PAWN = WHITE_PAWN + THEIR_OFFSET;
    static constexpr int THEIR_KNIGHT = WHITE_KNIGHT + THEIR_OFFSET;
    static constexpr int THEIR_BISHOP = WHITE_BISHOP + THEIR_OFFSET;
    static constexpr int THEIR_ROOK = WHITE_ROOK + THEIR_OFFSET;
    static constexpr int THEIR_QUEEN = WHITE_QUEEN + THEIR_OFFSET;

    static constexpr int UP = Us == WHITE ? 8 : -8; // a pawn's push

    static constexpr int CASTLE_KINGSIDE = Us == WHITE ? CASTLE_WHITE_KINGSIDE : CASTLE_BLACK_KINGSIDE;
    static constexpr int CASTLE_QUEENSIDE = Us == WHITE ? CASTLE_WHITE_QUEENSIDE : CASTLE_BLACK_QUEENSIDE;
    static constexpr int CASTLE_BOTH = CASTLE_KINGSIDE | CASTLE_QUEENSIDE;

    // Square and rank relative to the side: rel(SQ_E1) is e1 for White, e8 for Black.
    static constexpr int rel(int sq) { return Us == WHITE ? sq : sq ^ 56; }
    static constexpr Bitboard rank_bb(int relative_rank) {
        return 0xffull << (8 * (Us == WHITE ? relative_rank : 7 - relative_rank));
    }
    static constexpr Bitboard RANK_1 = rank_bb(0);
    static constexpr Bitboard RANK_2 = rank_bb(1);
    static constexpr Bitboard RANK_3 = rank_bb(2);
    static constexpr Bitboard RANK_4 = rank_bb(3);
    static constexpr Bitboard RANK_5 = rank_bb(4);
    static constexpr Bitboard RANK_6 = rank_bb(5);
    static constexpr Bitboard RANK_7 = rank_bb(6);
    static constexpr Bitboard RANK_8 = rank_bb(7);

    // Shift a set one rank toward the opponent.
    static constexpr Bitboard push(Bitboard b) { return Us == WHITE ? b << 8 : b >> 8; }
};
