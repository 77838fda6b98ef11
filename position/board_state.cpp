#include <cstring>

#include "position/position.h"

int8_t board[64];
int8_t piece_slot[64];
int8_t piece_list[96];
// clang-format off
const int8_t piece_list_start[16] = {
    0, 0, 0, 1, 12, 23, 34,   // EMPTY, WHITE_KING .. WHITE_QUEEN
    0, 0, 0, 44, 55, 66, 77,  // 7, BLACK_KING .. BLACK_QUEEN
    0, 0,
};
// Rank 1 first.
const int8_t initial_board[64] = {
    WHITE_ROOK, WHITE_KNIGHT, WHITE_BISHOP, WHITE_QUEEN, WHITE_KING, WHITE_BISHOP, WHITE_KNIGHT, WHITE_ROOK,
    WHITE_PAWN, WHITE_PAWN,   WHITE_PAWN,   WHITE_PAWN,  WHITE_PAWN, WHITE_PAWN,   WHITE_PAWN,   WHITE_PAWN,
    EMPTY,      EMPTY,        EMPTY,        EMPTY,       EMPTY,      EMPTY,        EMPTY,        EMPTY,
    EMPTY,      EMPTY,        EMPTY,        EMPTY,       EMPTY,      EMPTY,        EMPTY,        EMPTY,
    EMPTY,      EMPTY,        EMPTY,        EMPTY,       EMPTY,      EMPTY,        EMPTY,        EMPTY,
    EMPTY,      EMPTY,        EMPTY,        EMPTY,       EMPTY,      EMPTY,        EMPTY,        EMPTY,
    BLACK_PAWN, BLACK_PAWN,   BLACK_PAWN,   BLACK_PAWN,  BLACK_PAWN, BLACK_PAWN,   BLACK_PAWN,   BLACK_PAWN,
    BLACK_ROOK, BLACK_KNIGHT, BLACK_BISHOP, BLACK_QUEEN, BLACK_KING, BLACK_BISHOP, BLACK_KNIGHT, BLACK_ROOK,
};
// Each entry: the piece's material-index radix << 8 plus its phase units.
const int32_t material_delta[16] = {
    0,        0,        0x144000, 0x101,   0x901,   0x9003,  0x51006,  // EMPTY, WHITE_KING .. WHITE_QUEEN
    0,        0,        0xb64000, 0x301,   0x1201,  0x1b003, 0xa2006,  // 7, BLACK_KING .. BLACK_QUEEN
    0x2401,   0x4801,                                                   // WHITE_DARK_BISHOP, BLACK_DARK_BISHOP
};
// clang-format on
Bitboard bitboards[15];
int8_t white_king_square;
int8_t black_king_square;
uint8_t white_to_move;
uint64_t key_history[KEY_HISTORY_SIZE];
int32_t key_history_index;
PlyRecord* current_record;
PlyRecord* position_record;
PlyRecord ply_stack[PLY_STACK_SIZE];
uint8_t position_ready;
uint64_t node_count;
uint64_t null_move_count;
PawnEntry* pawn_hash;

// Stand-in until the board-state work lands: the start position without derived state.
void init_memory() {}
void new_game() {
    std::memcpy(board, initial_board, sizeof board);
    current_record = &ply_stack[0];
    white_to_move = 1;
    position_ready = 1;
}
void setup_position_state() { position_ready = 1; }
