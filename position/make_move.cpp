#include "position/make_move.h"

// clang-format off
// Rank 1 first: a move from or to a king or rook home square drops the rights that need it.
const uint8_t castle_mask[64] = {
    13, 15, 15, 15, 12, 15, 15, 14,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
     7, 15, 15, 15,  3, 15, 15, 11,
};
// a-file first: the rank-4 squares beside the file.
const Bitboard ep_adjacent_white[8] = {
    0x0000000002000000ull, 0x0000000005000000ull, 0x000000000a000000ull, 0x0000000014000000ull,
    0x0000000028000000ull, 0x0000000050000000ull, 0x00000000a0000000ull, 0x0000000040000000ull,
};
// a-file first: the rank-5 squares beside the file.
const Bitboard ep_adjacent_black[8] = {
    0x0000000200000000ull, 0x0000000500000000ull, 0x0000000a00000000ull, 0x0000001400000000ull,
    0x0000002800000000ull, 0x0000005000000000ull, 0x000000a000000000ull, 0x0000004000000000ull,
};
const int8_t promotion_piece_white[8] = {
    0, 0, 0, 0, WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK, WHITE_QUEEN,
};
const int8_t promotion_piece_black[8] = {
    0, 0, 0, 0, BLACK_KNIGHT, BLACK_BISHOP, BLACK_ROOK, BLACK_QUEEN,
};
// clang-format on

void make_move_white(Move m) { make_move_body<WHITE>(m); }
void make_move_black(Move m) { make_move_body<BLACK>(m); }
void unmake_move_white(Move m) { unmake_move_body<WHITE>(m); }
void unmake_move_black(Move m) { unmake_move_body<BLACK>(m); }

// The rook alone, on the current record's key and piece-square sum.
template <Color Us> static void make_castle_rook_on_record(int king_to) {
    PlyRecord* r = current_record;
    PackedScore psq = r->psq_score;
    uint64_t key = r->key;
    castle_rook_body<Us>(king_to, psq, key);
    r->psq_score = psq;
    r->key = key;
}

void make_castle_rook_white(int king_to) { make_castle_rook_on_record<WHITE>(king_to); }
void make_castle_rook_black(int king_to) { make_castle_rook_on_record<BLACK>(king_to); }
void unmake_castle_rook_white(int king_to) { uncastle_rook_body<WHITE>(king_to); }
void unmake_castle_rook_black(int king_to) { uncastle_rook_body<BLACK>(king_to); }
