// Make and unmake of a move for each side, and the draw test of a freshly pushed record.
// The bodies are inline templates so that the search can carry them in place; the real
// functions make_move_white ... unmake_move_black (make_move.cpp) are what everything else calls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "evaluation/evaluation.h"
#include "evaluation/piece_square_tables.h"
#include "position/debug_checks.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"
#include "protocol/time_control.h"
#include "search/search.h"
#include "search/transposition_table.h"

// ---------------------------------------------------------------------------------------------
// Constant tables (make_move.cpp)

extern const uint8_t castle_mask[64];         // rights that survive a move from or to the square
extern const Bitboard ep_adjacent_white[8];   // by file: rank-4 neighbours of a White double push
extern const Bitboard ep_adjacent_black[8];   // by file: rank-5 neighbours of a Black double push
extern const int8_t promotion_piece_white[8]; // by move kind
extern const int8_t promotion_piece_black[8];

constexpr int PAWN_ENTRY_BYTES = 32; // one pawn-hash entry; the hash holds 65,536 of them

void make_move_white(Move m);
void make_move_black(Move m);
void unmake_move_white(Move m);
void unmake_move_black(Move m);
void make_castle_rook_white(int king_to);
void make_castle_rook_black(int king_to);
void unmake_castle_rook_white(int king_to);
void unmake_castle_rook_black(int king_to);

// Bridges for template code: make_move<C>(m) is a direct call of the routine of colour C.
template <Color C> inline void make_move(Move m) {
    if constexpr (C == WHITE) make_move_white(m);
    else make_move_black(m);
}
template <Color C> inline void unmake_move(Move m) {
    if constexpr (C == WHITE) unmake_move_white(m);
    else unmake_move_black(m);
}
template <Color C> inline void make_castle_rook(int king_to) {
    if constexpr (C == WHITE) make_castle_rook_white(king_to);
    else make_castle_rook_black(king_to);
}
template <Color C> inline void unmake_castle_rook(int king_to) {
    if constexpr (C == WHITE) unmake_castle_rook_white(king_to);
    else unmake_castle_rook_black(king_to);
}

// ---------------------------------------------------------------------------------------------
// Helpers shared with set-up and the null move

// First slot behind the group of a piece code: where the next group starts, or the end of the
// list for the Black queens. The last slot of a group is always kept for its -1.
constexpr int piece_list_group_end(int code) {
    return code == WHITE_QUEEN ? 44 : code == BLACK_QUEEN ? 96 : code == WHITE_ROOK ? 34
         : code == WHITE_BISHOP ? 23 : code == WHITE_KNIGHT ? 12 : code == BLACK_ROOK ? 77
         : code == BLACK_BISHOP ? 66 : code == BLACK_KNIGHT ? 55 : 0;
}

// The draw test of a record just pushed by make or the null move, with its key and `fifty`
// (already stored in it) and the key stored at key_history[key_history_index]: the fifty-move
// counter past 100, or the same key an even number of plies back, at least four and not before
// the last irreversible move.
inline void draw_test(PlyRecord* n, uint64_t key, int fifty) {
    int i = key_history_index;
    n->draw = fifty >= 101 ? 1 : 0;
    if (fifty >= 4 && i >= 4) {
        for (int d = 4; d <= fifty && d <= i; d += 2) {
            if (key_history[i - d] == key) {
                n->draw = 1;
                break;
            }
        }
    }
}
inline void draw_test(PlyRecord* n) { draw_test(n, n->key, n->fifty); }

// Takes the piece in list slot s out of its group: every later entry moves one slot down, the
// -1 included. Returns the slot where the -1 now stands.
inline int piece_list_remove(int s) {
    int8_t* entry = &piece_list[s];
    int next;
    while ((next = entry[1]) >= 0) {
        entry[0] = int8_t(next);
        piece_slot[next] = int8_t(entry - piece_list);
        entry++;
    }
    entry[0] = int8_t(next);
    return int(entry - piece_list);
}

// Puts a piece on square sq into the first free slot of the group of `code`.
inline void piece_list_add(int code, int sq) {
    int s = piece_list_start[code];
    while (piece_list[s] >= 0) s++;
    QUARVEL_DEBUG_CHECK(s + 1 < piece_list_group_end(code));
    piece_list[s] = int8_t(sq);
    piece_slot[sq] = int8_t(s);
}

// Material-signature entry of a piece on a square: bishops on dark squares count apart.
inline int32_t material_delta_on(int code, int sq) {
    return material_delta_by_shade[dark_square[sq]][code];
}

// ---------------------------------------------------------------------------------------------
// Bodies

// The rook squares of a castling king arriving on king_to (g or c file of the back rank);
// false for any other square.
template <Color Us> inline bool castle_rook_squares(int king_to, int& rook_from, int& rook_to) {
    using S = Side<Us>;
    if (king_to == S::rel(SQ_G1)) {
        rook_from = S::rel(SQ_H1);
        rook_to = S::rel(SQ_F1);
        return true;
    }
    if (king_to == S::rel(SQ_C1)) {
        rook_from = S::rel(SQ_A1);
        rook_to = S::rel(SQ_D1);
        return true;
    }
    return false;
}

// Moves the side's castling rook from one square to the other on the board, in its list slot
// and in the bitboards (both ways: castling and its unmake).
template <Color Us> inline void shift_castle_rook(int from, int to) {
    using S = Side<Us>;
    board[from] = EMPTY;
    board[to] = int8_t(S::ROOK);
    int slot = piece_slot[from];
    piece_slot[to] = int8_t(slot);
    piece_list[slot] = int8_t(to);
    Bitboard both = square_bit[from] | square_bit[to];
    bitboards[S::PIECES] ^= both;
    bitboards[S::ROOK] ^= both;
    bitboards[ALL_PIECES] ^= both;
}

// The rook of a castling king arriving on king_to; any other square does nothing. The rook
// enters the key and the piece-square sum, not the pawn key.
template <Color Us> inline void castle_rook_body(int king_to, PackedScore& psq, uint64_t& key) {
    using S = Side<Us>;
    int rook_from, rook_to;
    if (!castle_rook_squares<Us>(king_to, rook_from, rook_to)) return;
    shift_castle_rook<Us>(rook_from, rook_to);
    psq = packed_add(psq, packed_sub(piece_square_table[S::ROOK][rook_to],
                                     piece_square_table[S::ROOK][rook_from]));
    key ^= zobrist_piece[S::ROOK][rook_from] ^ zobrist_piece[S::ROOK][rook_to];
}

template <Color Us> inline void uncastle_rook_body(int king_to) {
    int rook_from, rook_to;
    if (!castle_rook_squares<Us>(king_to, rook_from, rook_to)) return;
    shift_castle_rook<Us>(rook_to, rook_from);
}

// Make m for side Us: pushes the next record and brings every incremental part up to date.
// m must be pseudo-legal; nothing is checked.
template <Color Us> inline void make_move_body(Move m) {
    using S = Side<Us>;
    constexpr int OWN = S::PIECES, THEIRS = S::THEIR_PIECES;
    constexpr int PAWN = S::PAWN, KING = S::KING, THEIR_PAWN = S::THEIR_PAWN;

    PlyRecord* p = current_record;
    PlyRecord* n = p + 1;
    QUARVEL_DEBUG_CHECK(n < ply_stack + PLY_STACK_SIZE);
    std::memcpy(static_cast<void*>(n), static_cast<const void*>(p), PLY_RECORD_HEAD_BYTES);
    current_record = n;
    n->reduced = 0;
    n->move = uint16_t(m);
    n->ply = int8_t(p->ply + 1);
    n->fifty = int8_t(p->fifty + 1);

    int from = move_from(m), to = move_to(m);
    int mover = board[from], victim = board[to];
    uint64_t key = n->key, pawn_key = n->pawn_key;
    // The mover's code stands on its square at once; a promotion puts its piece there below.
    board[from] = EMPTY;
    board[to] = int8_t(mover);

    // Castling rights lost by a move from or to a king or rook home square.
    unsigned rights = n->castling & castle_mask[from] & castle_mask[to];
    if (rights != n->castling) {
        key ^= zobrist_castle[n->castling ^ rights];
        pawn_key ^= zobrist_castle[n->castling ^ rights];
        n->castling = uint8_t(rights);
    }
    if (n->ep_square) {
        key ^= zobrist_ep_file[n->ep_square & 7];
        n->ep_square = 0;
    }

    // The key of the new position, but for the moves that change it further below (castling,
    // en passant, promotions, a double push that gives an en-passant file): the table bucket
    // and the evaluation-cache entry are asked for now, while the rest of the position is
    // brought up to date.
    const uint64_t mover_keys = zobrist_piece[mover][from] ^ zobrist_piece[mover][to];
    key ^= mover_keys ^ zobrist_side;
    if (victim != EMPTY) key ^= zobrist_piece[victim][to];
    const uint64_t hinted_key = key;
    tt_prefetch(key);
    __builtin_prefetch(&eval_cache[key & (EVAL_CACHE_SIZE - 1)]);

    // The mover leaves from and arrives on to, which holds no piece of its own side.
    const Bitboard from_bit = square_bit[from], to_bit = square_bit[to];
    const Bitboard from_to = from_bit | to_bit;
    bitboards[OWN] ^= from_to;
    bitboards[mover] ^= from_to;
    PackedScore psq = packed_add(p->psq_score, packed_sub(piece_square_table[mover][to],
                                                          piece_square_table[mover][from]));
    n->captured = int8_t(victim);
    if (mover == PAWN || mover == KING) pawn_key ^= mover_keys;
    white_to_move ^= 1;

    // The victim leaves its list group (pawns have none).
    if (victim != EMPTY) {
        int slot = piece_slot[to];
        n->captured_slot = int8_t(slot != 0 ? piece_list_remove(slot) : 0);
    }

    int slot = piece_slot[from];
    piece_slot[to] = int8_t(slot);
    if (slot != 0) piece_list[slot] = int8_t(to);

    if (mover == KING) {
        if constexpr (Us == WHITE) white_king_square = int8_t(to);
        else black_king_square = int8_t(to);
        if (move_kind(m) == MOVE_CASTLE) {
            n->fifty = 0;
            castle_rook_body<Us>(to, psq, key);
        }
    }

    if (victim != EMPTY) {
        bitboards[THEIRS] ^= to_bit;
        bitboards[victim] ^= to_bit;
        bitboards[ALL_PIECES] ^= from_bit;
        n->material_signature -= uint32_t(material_delta_on(victim, to));
        psq = packed_sub(psq, piece_square_table[victim][to]);
        if (victim == THEIR_PAWN) pawn_key ^= zobrist_piece[victim][to];
        n->fifty = 0;
    } else {
        bitboards[ALL_PIECES] ^= from_to;
    }

    if (mover == PAWN) {
        n->fifty = 0;
        Move kind = move_kind(m);
        if (kind == MOVE_EN_PASSANT) {
            int e = to ^ 8;
            board[e] = EMPTY;
            bitboards[THEIR_PAWN] ^= square_bit[e];
            bitboards[THEIRS] ^= square_bit[e];
            bitboards[ALL_PIECES] ^= square_bit[e];
            n->material_signature -= uint32_t(material_delta[THEIR_PAWN]);
            psq = packed_sub(psq, piece_square_table[THEIR_PAWN][e]);
            key ^= zobrist_piece[THEIR_PAWN][e];
            pawn_key ^= zobrist_piece[THEIR_PAWN][e];
        } else if (m & MOVE_PROMOTION) {
            int q;
            if constexpr (Us == WHITE) q = promotion_piece_white[kind >> 12];
            else q = promotion_piece_black[kind >> 12];
            board[to] = int8_t(q);
            piece_list_add(q, to);
            // A second piece of the kind does not fit the material index (for bishops: any
            // second bishop, whatever the square colours).
            if (bitboards[q]) n->material_signature |= MATERIAL_OVERFLOW;
            bitboards[PAWN] ^= to_bit;
            bitboards[q] |= to_bit;
            n->material_signature += uint32_t(material_delta_on(q, to)) - uint32_t(material_delta[PAWN]);
            psq = packed_add(psq, packed_sub(piece_square_table[q][to], piece_square_table[PAWN][to]));
            key ^= zobrist_piece[q][to] ^ zobrist_piece[PAWN][to];
            pawn_key ^= zobrist_piece[PAWN][to];
        } else if (to - from == 2 * S::UP) {
            const Bitboard* adjacent;
            if constexpr (Us == WHITE) adjacent = ep_adjacent_white;
            else adjacent = ep_adjacent_black;
            if (bitboards[THEIR_PAWN] & adjacent[to & 7]) {
                n->ep_square = uint8_t(from + S::UP);
                key ^= zobrist_ep_file[to & 7];
            }
        }
    }

    n->psq_score = psq;
    n->key = key;
    n->pawn_key = pawn_key;

    QUARVEL_DEBUG_CHECK(key_history_index + 1 < KEY_HISTORY_SIZE);
    key_history_index += 1;
    key_history[key_history_index] = key;

    // The hints again where the key changed since, and the pawn entry's.
    if (key != hinted_key) {
        tt_prefetch(key);
        __builtin_prefetch(&eval_cache[key & (EVAL_CACHE_SIZE - 1)]);
    }
    __builtin_prefetch(reinterpret_cast<const void*>(
        reinterpret_cast<uintptr_t>(pawn_hash) + uintptr_t(pawn_key & 0xffff) * PAWN_ENTRY_BYTES));

    draw_test(n, key, n->fifty);
}

// The node count and, every poll_mask + 1 nodes of a search, the clock and input check.
inline void count_node_and_poll() {
    node_count += 1;
    if ((node_count & uint64_t(uint32_t(poll_mask))) == 0 && searching) check_time_and_input(0);
}

// Undo m, the move of the current record, made by side Us. Everything kept in the record
// comes back by popping it.
template <Color Us> inline void unmake_move_body(Move m) {
    using S = Side<Us>;
    constexpr int OWN = S::PIECES, THEIRS = S::THEIR_PIECES;

    PlyRecord* p = current_record;
    int from = move_from(m), to = move_to(m);
    int x = board[to];
    const int captured = p->captured;
    white_to_move ^= 1;

    int mover, slot;
    if (m & MOVE_PROMOTION) {
        bitboards[x] &= square_clear[to];
        piece_list_remove(piece_slot[to]);
        mover = S::PAWN;
        slot = 0;
    } else {
        mover = x;
        slot = piece_slot[to];
    }
    board[from] = int8_t(mover);
    board[to] = int8_t(captured);
    piece_slot[from] = int8_t(slot);
    if (slot != 0) piece_list[slot] = int8_t(from);

    if (captured != 0) {
        int cslot = p->captured_slot;
        if (cslot != 0) piece_list[cslot] = int8_t(to);
        piece_slot[to] = int8_t(cslot);
    }

    if (mover == S::KING) {
        if constexpr (Us == WHITE) white_king_square = int8_t(from);
        else black_king_square = int8_t(from);
        if (move_kind(m) == MOVE_CASTLE) uncastle_rook_body<Us>(to);
    }

    bitboards[OWN] = (bitboards[OWN] | square_bit[from]) & square_clear[to];
    bitboards[mover] = (bitboards[mover] | square_bit[from]) & square_clear[to];

    // The occupancy: from fills again, and to empties unless a victim comes back there.
    if (captured != 0) {
        bitboards[THEIRS] |= square_bit[to];
        bitboards[captured] |= square_bit[to];
        bitboards[ALL_PIECES] |= square_bit[from];
    } else {
        bitboards[ALL_PIECES] ^= square_bit[from] | square_bit[to];
        if (move_kind(m) == MOVE_EN_PASSANT) {
            int e = to ^ 8;
            board[e] = int8_t(S::THEIR_PAWN);
            bitboards[S::THEIR_PAWN] |= square_bit[e];
            bitboards[THEIRS] |= square_bit[e];
            bitboards[ALL_PIECES] |= square_bit[e];
            piece_slot[e] = 0;
        }
    }

    current_record = p - 1;
    key_history_index -= 1;
    count_node_and_poll();
}
