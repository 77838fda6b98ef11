// The printed line of best play must hold only legal moves: a drawn child is scored before its
// legality is known, so a line can carry a move that leaves the king in check. The line is
// walked on the position and cut there; the position, the record stack and the counters are
// restored byte for byte, so printing changes nothing the search sees.
#include <cstring>

#include "evaluation/attack_maps.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/position.h"
#include "search/search.h"

namespace {

struct BoardSnapshot {
    int8_t board[64];
    int8_t piece_slot[64];
    int8_t piece_list[96];
    Bitboard bitboards[15];
    int8_t white_king_square, black_king_square;
    uint8_t white_to_move;
    PlyRecord* current_record;
    int32_t key_history_index;
};

// Records and keys above the current ones that the walk may overwrite.
PlyRecord saved_records[ROOT_PV_SIZE];
uint64_t saved_keys[ROOT_PV_SIZE];

template <Color Us> bool is_legal_here(Move m) {
    MoveEntry list[MOVE_LIST_SIZE];
    const Bitboard own_checkers = Us == WHITE ? current_record->white_king_checkers : current_record->black_king_checkers;
    if (own_checkers) gen_evasions<Us>(list, ~Bitboard(0));
    else gen_quiets<Us>(gen_captures<Us>(list, bitboards[Side<Us>::THEIR_PIECES]));
    bool listed = false;
    for (MoveEntry* e = list; *e && !listed; e++) listed = entry_move(*e) == m;
    if (!listed) return false;
    make_move<Us>(m);
    start_attack_maps(current_record);
    compute_attack_info();
    return (Us == WHITE ? current_record->white_king_checkers : current_record->black_king_checkers) == 0;
}

} // namespace

void settle_root_pv() {
    if (root_pv[0] != uint32_t(best_move)) {
        root_pv[0] = uint32_t(best_move);
        root_pv[1] = 0;
    }
    BoardSnapshot s;
    std::memcpy(s.board, board, sizeof board);
    std::memcpy(s.piece_slot, piece_slot, sizeof piece_slot);
    std::memcpy(s.piece_list, piece_list, sizeof piece_list);
    std::memcpy(s.bitboards, bitboards, sizeof bitboards);
    s.white_king_square = white_king_square;
    s.black_king_square = black_king_square;
    s.white_to_move = white_to_move;
    s.current_record = current_record;
    s.key_history_index = key_history_index;
    // Room for a whole line above the current record and key, or the walk stops short.
    int room = int(ply_stack + PLY_STACK_SIZE - 1 - current_record);
    if (KEY_HISTORY_SIZE - 1 - key_history_index < room) room = KEY_HISTORY_SIZE - 1 - key_history_index;
    if (room > ROOT_PV_SIZE) room = ROOT_PV_SIZE;
    std::memcpy(static_cast<void*>(saved_records), current_record + 1, sizeof(PlyRecord) * size_t(room));
    std::memcpy(saved_keys, key_history + key_history_index + 1, sizeof(uint64_t) * size_t(room));

    int i = 0;
    while (i < room && i < ROOT_PV_SIZE - 1 && root_pv[i] != 0 &&
           (white_to_move ? is_legal_here<WHITE>(root_pv[i]) : is_legal_here<BLACK>(root_pv[i])))
        i++;
    root_pv[i] = 0;

    std::memcpy(board, s.board, sizeof board);
    std::memcpy(piece_slot, s.piece_slot, sizeof piece_slot);
    std::memcpy(piece_list, s.piece_list, sizeof piece_list);
    std::memcpy(bitboards, s.bitboards, sizeof bitboards);
    white_king_square = s.white_king_square;
    black_king_square = s.black_king_square;
    white_to_move = s.white_to_move;
    current_record = s.current_record;
    key_history_index = s.key_history_index;
    std::memcpy(static_cast<void*>(current_record + 1), saved_records, sizeof(PlyRecord) * size_t(room));
    std::memcpy(key_history + key_history_index + 1, saved_keys, sizeof(uint64_t) * size_t(room));
}
