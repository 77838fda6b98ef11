// Move-ordering statistics and the null-move sizing rules: the history bonus and malus, the
// killer update, the evasion ordering of the in-check nodes, the null-move depth and the guard
// that the null move consults when the side to move has no clock.
//
// Every rule reads the moving piece from `board` at the move's from-square, so it must run
// while the position is the one the move is made from (before the make or after the unmake).
#pragma once

#include <cstdint>

#include "position/debug_checks.h"
#include "position/position.h"
#include "position/types.h"

// [piece code][to-square]; rows 0 and 7 are never used. Every entry starts at 2048.
extern uint16_t history_table[14][64];
// sqrt_table[i] = round(sqrt(i) * 256); only entries 1..225 are read.
extern int32_t sqrt_table[256];

constexpr uint16_t HISTORY_START = 2048;
constexpr uint32_t HISTORY_CEILING = 65280; // 0xff00: a bonus approaches it and never passes it

void init_sqrt_table();

// A quiet move failed high: its history entry moves toward the ceiling by depth/256 of the
// distance, and the move becomes the first killer of the current ply.
inline void history_bonus(Move m, int depth) {
    QUARVEL_DEBUG_CHECK(depth >= 0 && depth < 256);
    uint16_t& entry = history_table[board[move_from(m)]][move_to(m)];
    uint32_t h = entry;
    entry = uint16_t(h + ((uint32_t(depth) * (HISTORY_CEILING - h)) >> 8));
    PlyRecord* r = current_record;
    if (m != r->killer1) {
        r->killer2 = r->killer1;
        r->killer1 = uint16_t(m);
    }
}

// A quiet move failed low: its history entry shrinks by depth/256 of itself.
inline void history_malus(Move m, int depth) {
    QUARVEL_DEBUG_CHECK(depth >= 0 && depth < 256);
    uint16_t& entry = history_table[board[move_from(m)]][move_to(m)];
    uint32_t h = entry;
    entry = uint16_t(h - ((uint32_t(depth) * h) >> 8));
}

// Keys and sorts an evasion list [begin, end) best first. The hash move either leads
// (DropHash false) or, for nodes that searched it apart from the list, becomes the 0 entry
// that sorts last and so ends the list (DropHash true). Captures keep their generator keys,
// the killers get 0x7fff and 0x7ffe, every other evasion ORs half its history value into
// its small generator key. Equal entries keep their generator order.
template <bool DropHash>
inline void score_and_sort_evasions(MoveEntry* end, MoveEntry* begin, Move hash_move) {
    const PlyRecord* r = current_record;
    const long n = long(end - begin);
    for (long i = n - 1; i >= 0; --i) {
        MoveEntry e = begin[i];
        Move m = entry_move(e);
        if (m == hash_move) {
            if constexpr (DropHash)
                e = 0;
            else
                e |= 0xffff0000u;
        } else if (e >= 0x80000000u) {
            // a capture: its generator key already ranks it
        } else if (m == r->killer1) {
            e = (e & 0xffffu) | 0x7fff0000u;
        } else if (m == r->killer2) {
            e = (e & 0xffffu) | 0x7ffe0000u;
        } else {
            e |= MoveEntry(history_table[board[move_from(m)]][move_to(m)] & 0xfffe) << 15;
        }
        // Insertion into the sorted tail: pass only entries strictly greater.
        long j = i;
        while (j + 1 < n && begin[j + 1] > e) {
            begin[j] = begin[j + 1];
            ++j;
        }
        begin[j] = e;
    }
}

// The principal-variation nodes' form: the hash move first.
inline void score_and_sort_moves(MoveEntry* end, MoveEntry* begin, Move hash_move) {
    score_and_sort_evasions<false>(end, begin, hash_move);
}
// The zero-window in-check nodes' form: the hash move, already searched, drops out.
inline void score_and_sort_moves_drop_hash(MoveEntry* end, MoveEntry* begin, Move hash_move) {
    score_and_sort_evasions<true>(end, begin, hash_move);
}

// Depth of the null-move search at depth `depth`, where `excess` (not negative) is how far
// the quiescence probe of the null-move position came out above beta. The reduction is at
// least 8 half-plies and grows with the depth and, more slowly, with the excess.
inline int null_move_depth(int excess, int depth) {
    int e = excess / 2;
    if (e < 1) e = 1;
    if (e > 225) e = 225;
    int b = 46 * depth + 794;
    if (b < 2048) b = 2048;
    int reduction = (b + (sqrt_table[e] >> 3)) >> 8;
    return reduction > depth ? 0 : depth - reduction;
}

// 1 when at least two of the side to move's pieces (the king among them, pawns never) have a
// move to a square that is neither own-occupied nor attacked; a pinned piece counts only when
// it can move along its pin. Reads the current record's attack maps and king blockers.
int has_two_mobile_pieces_white();
int has_two_mobile_pieces_black();
