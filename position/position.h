// The one position the engine holds, the stack of per-ply records and the routines that
// bring this state into being.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "position/types.h"

struct PawnEntry;

struct PlyRecord {
    // Head: copied from the parent by make.
    uint64_t key;
    uint64_t pawn_key;
    uint32_t material_signature;
    PackedScore psq_score;
    uint8_t phase;
    uint8_t castling;
    uint8_t ep_square;
    uint8_t horizon_allowance;
    uint8_t king_threat_white;
    uint8_t king_threat_black;
    uint8_t lazy_depth;
    // Written fresh for every record.
    uint64_t white_attacks;
    uint64_t black_attacks;
    uint64_t black_king_blockers;
    uint64_t white_king_blockers;
    int8_t black_king_blocker_slider[64];
    int8_t white_king_blocker_slider[64];
    int32_t eval;
    int32_t eval_positional;
    uint64_t white_king_checkers;
    uint64_t black_king_checkers;
    uint16_t killer1;
    uint16_t killer2;
    uint16_t move;
    uint8_t material_flags;
    int8_t ply;
    int8_t captured_slot;
    int8_t captured;
    int8_t fifty;
    uint8_t draw;
    uint8_t reduced;
    uint8_t eval_exact;
};

static_assert(sizeof(PlyRecord) == 232, "PlyRecord is 232 bytes");
static_assert(offsetof(PlyRecord, lazy_depth) < 32, "the head lies in the first 32 bytes");
static_assert(offsetof(PlyRecord, white_attacks) == 32, "the fields behind the head start at 32");
constexpr size_t PLY_RECORD_HEAD_BYTES = 32; // what make copies from the parent

// Board globals (board_state.cpp).
extern int8_t board[64];
extern int8_t piece_slot[64];
extern int8_t piece_list[96];
extern const int8_t piece_list_start[16];
extern Bitboard bitboards[15];
extern int8_t white_king_square;
extern int8_t black_king_square;
extern uint8_t white_to_move;
extern uint64_t key_history[KEY_HISTORY_SIZE];
extern int32_t key_history_index;
extern PlyRecord* current_record;
extern PlyRecord* position_record;
extern PlyRecord ply_stack[PLY_STACK_SIZE];
extern uint8_t position_ready;
extern const int8_t initial_board[64];
extern const int32_t material_delta[16];
extern const std::array<std::array<int32_t, 16>, 2> material_delta_by_shade; // [on a dark square][piece code]
extern uint64_t node_count;
extern uint64_t null_move_count;
extern PawnEntry* pawn_hash;

void init_memory();
PawnEntry* alloc_pawn_hash();
void new_game();
void setup_position_state();

// Position text input (position_input.cpp).
void parse_fen(const char* text);
void play_move_list(const char* text);
// m with MOVE_CASTLE or MOVE_EN_PASSANT added where the position calls for it.
Move complete_move_kind(Move m);
