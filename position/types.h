// Shared types of the engine: piece codes, squares, moves, list entries, scores.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;
using Square = int;          // 0..63 = rank * 8 + file, a1 = 0, h8 = 63
using Move = uint32_t;       // a 16-bit move word carried in 32-bit integers
using MoveEntry = uint32_t;  // move in bits 0-14, generator mark in bit 15, ordering key in bits 16-31
using PackedScore = int32_t; // mg * 65536 + eg

enum Color : int { WHITE = 0, BLACK = 1 };
constexpr Color operator~(Color c) { return Color(c ^ 1); }

// Piece codes: Black = White + 7. Indices 0, 7 and 14 of `bitboards` hold colour and
// occupancy sets; 14 and 15 also name dark-square bishops in the material signature.
enum : int {
    EMPTY = 0,
    WHITE_KING = 1, WHITE_PAWN, WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK, WHITE_QUEEN,
    BLACK_KING = 8, BLACK_PAWN, BLACK_KNIGHT, BLACK_BISHOP, BLACK_ROOK, BLACK_QUEEN,
    WHITE_DARK_BISHOP = 14, BLACK_DARK_BISHOP = 15,
};
enum : int { WHITE_PIECES = 0, BLACK_PIECES = 7, ALL_PIECES = 14 };

enum : int {
    SQ_A1, SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1, SQ_H1,
    SQ_A2, SQ_B2, SQ_C2, SQ_D2, SQ_E2, SQ_F2, SQ_G2, SQ_H2,
    SQ_A3, SQ_B3, SQ_C3, SQ_D3, SQ_E3, SQ_F3, SQ_G3, SQ_H3,
    SQ_A4, SQ_B4, SQ_C4, SQ_D4, SQ_E4, SQ_F4, SQ_G4, SQ_H4,
    SQ_A5, SQ_B5, SQ_C5, SQ_D5, SQ_E5, SQ_F5, SQ_G5, SQ_H5,
    SQ_A6, SQ_B6, SQ_C6, SQ_D6, SQ_E6, SQ_F6, SQ_G6, SQ_H6,
    SQ_A7, SQ_B7, SQ_C7, SQ_D7, SQ_E7, SQ_F7, SQ_G7, SQ_H7,
    SQ_A8, SQ_B8, SQ_C8, SQ_D8, SQ_E8, SQ_F8, SQ_G8, SQ_H8,
};

// Move word: to in bits 0-5, from in bits 6-11, kind in bits 12-14.
constexpr Move MOVE_NORMAL = 0;
constexpr Move MOVE_CASTLE = 0x1000;          // the king's two-square move
constexpr Move MOVE_EN_PASSANT = 0x3000;
constexpr Move MOVE_PROMOTE_KNIGHT = 0x4000;
constexpr Move MOVE_PROMOTE_BISHOP = 0x5000;
constexpr Move MOVE_PROMOTE_ROOK = 0x6000;
constexpr Move MOVE_PROMOTE_QUEEN = 0x7000;
constexpr Move MOVE_PROMOTION = 0x4000;       // set for every promotion
constexpr Move MOVE_KIND_MASK = 0x7000;
constexpr Move MOVE_NOT_QUIET_MASK = 0x6000;  // en passant and every promotion
constexpr MoveEntry ENTRY_CHECK = 0x8000;         // quiet lists: the move gives check
constexpr MoveEntry ENTRY_INTERPOSITION = 0x8000; // evasion lists: the move blocks the check

constexpr int move_to(Move m) { return int(m & 63); }
constexpr int move_from(Move m) { return int((m >> 6) & 63); }
constexpr Move move_kind(Move m) { return m & MOVE_KIND_MASK; }
constexpr Move make_move_word(int from, int to, Move kind = MOVE_NORMAL) {
    return Move(from) << 6 | Move(to) | kind;
}
constexpr Move entry_move(MoveEntry e) { return e & 0x7fff; }

// Castling rights.
constexpr int CASTLE_WHITE_KINGSIDE = 1;
constexpr int CASTLE_WHITE_QUEENSIDE = 2;
constexpr int CASTLE_BLACK_KINGSIDE = 4;
constexpr int CASTLE_BLACK_QUEENSIDE = 8;

constexpr uint32_t MATERIAL_OVERFLOW = 0x80000000u;
constexpr uint64_t PAWN_KEY_SEED = 0x965e742a8bfd3c01ull;

constexpr int MATE_SCORE = 30000;
constexpr int MATE_BOUND = 25000;

constexpr int PLY_STACK_SIZE = 1024;
constexpr int KEY_HISTORY_SIZE = 2048;
constexpr int MOVE_LIST_SIZE = 256; // entries of a caller's move list
