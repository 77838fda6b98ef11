/*
 * Holds the one global position the engine works on and rebuilds whatever is derived from it.
 * init_memory clears the state and allocates the pawn hash; new_game lays out the starting board,
 * fills the first ply record and calls setup_position_state. That function takes the board, the
 * side to move and the record's castling and en passant fields as given and recomputes keys,
 * scores, piece lists, bitboards and king squares, so those inputs must be in place before it
 * runs.
 */
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "evaluation/evaluation.h"
#include "position/large_pages.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/tables.h"
#include "protocol/time_control.h"
#include "search/history.h"
#include "search/search.h"
#include "search/transposition_table.h"

int8_t board[64];
int8_t piece_slot[64];
// Each listed kind has a run of squares beginning at its piece_list_start index and ended by a
// negative entry. White knights own indexes 1 to 11: room for ten, two originals plus eight
// promotions, and the end mark.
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
constexpr int32_t material_delta[16] = {
    0,        0,        0x144000, 0x101,   0x901,   0x9003,  0x51006,  // EMPTY, WHITE_KING .. WHITE_QUEEN
    0,        0,        0xb64000, 0x301,   0x1201,  0x1b003, 0xa2006,  // 7, BLACK_KING .. BLACK_QUEEN
    0x2401,   0x4801,                                                   // WHITE_DARK_BISHOP, BLACK_DARK_BISHOP
};
// clang-format on
// The entry of each piece code on a light and on a dark square: a bishop on a dark square has
// the entry of its dark-square code.
constexpr std::array<std::array<int32_t, 16>, 2> material_delta_by_shade = [] {
    std::array<std::array<int32_t, 16>, 2> entries{};
    for (int code = 0; code < 16; code++) entries[0][code] = entries[1][code] = material_delta[code];
    // Row 1 is the dark squares. A white bishop there adds 0x2401 instead of 0x901, radix 36
    // instead of 9, so the two shades are counted separately while the phase unit stays 1.
    entries[1][WHITE_BISHOP] = material_delta[WHITE_DARK_BISHOP];
    entries[1][BLACK_BISHOP] = material_delta[BLACK_DARK_BISHOP];
    return entries;
}();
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


constexpr size_t PAWN_HASH_BYTES = size_t(65536) * PAWN_ENTRY_BYTES;

// The resting value is 2048, not zero, so a memset cannot produce it.
static void reset_history_table() {
    for (auto& row : history_table)
        for (auto& entry : row) entry = 2048;
}

void init_memory() {
    std::memset(board, 0, sizeof board);
    std::memset(piece_slot, 0, sizeof piece_slot);
    // Zero is a valid square (a1), not an end mark; the lists become walkable only once
    // setup_position_state refills them with -1.
    std::memset(piece_list, 0, sizeof piece_list);
    std::memset(bitboards, 0, sizeof bitboards);
    white_king_square = 0;
    black_king_square = 0;
    white_to_move = 0;
    key_history_index = 0;
    current_record = nullptr;
    pawn_hash = nullptr;
    node_count = 0;
    null_move_count = 0;

    pawn_hash = alloc_pawn_hash();
    std::memset(key_history, 0, sizeof key_history);
    reset_history_table();
    clear_gain_table();
}

// A zeroed block on a 2 MB boundary, on one huge page where the system has them. Its pages are
// mapped here, at start-up, so that no search takes their first-touch faults.
PawnEntry* alloc_pawn_hash() {
    void* block = alloc_large_pages(PAWN_HASH_BYTES);
    if (block == nullptr) {
        std::printf("Cannot to allocate memory\n");
        std::fflush(stdout);
        std::exit(1); // a fatal failure must not report success
    }
    map_large_pages(block, PAWN_HASH_BYTES);
    return static_cast<PawnEntry*>(block);
}

void new_game() {
    std::memcpy(board, initial_board, sizeof board);
    std::memset(static_cast<void*>(ply_stack), 0, sizeof ply_stack);
    PlyRecord* r = &ply_stack[0];
    r->castling = 15;
    r->ep_square = 0;
    r->fifty = 0;
    current_record = r;
    first_search_of_game = 1;
    white_to_move = 1;
    easy_move_allowed = 0;
    key_history_index = 0;
    setup_position_state();
    tt_clear();
    clear_eval_cache();
    reset_history_table();
    clear_gain_table();
}

void setup_position_state() {
    PlyRecord* r = current_record;
    for (int i = 0; i < ALL_PIECES; i++) bitboards[i] = 0;
    position_record = r;
    r->key = r->pawn_key = 0;
    position_ready = 0;
    r->psq_score = 0;
    r->material_signature = 0;
    // Every byte becomes -1, the end mark that list walks stop at. This has to precede the loop
    // below, which adds the pieces.
    std::memset(piece_list, -1, sizeof piece_list);

    for (int s = 0; s < 64; s++) {
        int p = board[s];
        if (p == EMPTY) continue;
        r->psq_score = packed_add(r->psq_score, piece_square_table[p][s]);
        r->key ^= zobrist_piece[p][s];
        if (p == WHITE_PAWN || p == BLACK_PAWN) r->pawn_key ^= zobrist_piece[p][s];
        // The sum is a mixed-radix count. Two white knights give 2 * 0x101 = 0x202, index 2; a
        // third would give index 3, the same as one black knight (0x301), which is why larger
        // counts are flagged below.
        r->material_signature += uint32_t(material_delta_on(p, s));
        bitboards[p] |= square_bit[s];
        // A start of 0 marks a code without a list, here the kings and pawns; they are found
        // through their bitboards.
        if (piece_list_start[p] != 0) piece_list_add(p, s);
        else piece_slot[s] = 0;
    }

    bitboards[WHITE_PIECES] = bitboards[WHITE_KING] | bitboards[WHITE_PAWN] | bitboards[WHITE_KNIGHT] |
                              bitboards[WHITE_BISHOP] | bitboards[WHITE_ROOK] | bitboards[WHITE_QUEEN];
    bitboards[BLACK_PIECES] = bitboards[BLACK_KING] | bitboards[BLACK_PAWN] | bitboards[BLACK_KNIGHT] |
                              bitboards[BLACK_BISHOP] | bitboards[BLACK_ROOK] | bitboards[BLACK_QUEEN];
    bitboards[ALL_PIECES] = bitboards[WHITE_PIECES] | bitboards[BLACK_PIECES];

    // Counts the material index cannot express.
    if (popcount(bitboards[WHITE_QUEEN]) > 1 || popcount(bitboards[BLACK_QUEEN]) > 1 ||
        popcount(bitboards[WHITE_KNIGHT]) > 2 || popcount(bitboards[BLACK_KNIGHT]) > 2 ||
        popcount(bitboards[WHITE_ROOK]) > 2 || popcount(bitboards[BLACK_ROOK]) > 2 ||
        popcount(bitboards[WHITE_BISHOP] & LIGHT_SQUARES) > 1 ||
        popcount(bitboards[WHITE_BISHOP] & DARK_SQUARES) > 1 ||
        popcount(bitboards[BLACK_BISHOP] & LIGHT_SQUARES) > 1 ||
        popcount(bitboards[BLACK_BISHOP] & DARK_SQUARES) > 1)
        r->material_signature |= MATERIAL_OVERFLOW;

    // lsb has no defined result for an empty set, so both kings must be on the board before the
    // next two scans.
    QUARVEL_DEBUG_CHECK(bitboards[WHITE_KING] != 0 && bitboards[BLACK_KING] != 0);
    white_king_square = int8_t(lsb(bitboards[WHITE_KING]));
    black_king_square = int8_t(lsb(bitboards[BLACK_KING]));

    r->key ^= zobrist_castle[r->castling];
    // Only the file enters the key: e3 is square 20, and 20 & 7 = 4. Zero can mean "none" because
    // a1 is never an en passant target.
    if (r->ep_square) r->key ^= zobrist_ep_file[r->ep_square & 7];
    // With the pawns added in the loop, this key depends on pawns, king squares and castling
    // rights alone; moving a knight leaves it unchanged.
    r->pawn_key ^= zobrist_castle[r->castling] ^ zobrist_piece[WHITE_KING][white_king_square] ^
                   zobrist_piece[BLACK_KING][black_king_square] ^ PAWN_KEY_SEED;
    if (white_to_move) r->key ^= zobrist_side;

    // The result is dropped, so the call matters only for its side effects. It comes after the
    // sets, keys and king squares are complete, and position_ready stays 0 until it returns.
    evaluate(-30000, 30000, 0, 0);
    position_ready = 1;
}
