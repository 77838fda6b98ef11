// The null move: the side to move passes, for the search's null-move pruning. Unlike a real
// move it fills the evaluation fields of the new record from the parent's, so no evaluation
// follows it.
#pragma once

#include <cstddef>
#include <cstring>

#include "position/make_move.h"

// What the null move copies from the parent: the head, the attack sets and the blocker sets;
// the two slider arrays too when a blocker set is non-empty (they mean nothing otherwise).
constexpr size_t NULL_MOVE_COPY_BYTES = offsetof(PlyRecord, black_king_blocker_slider);
constexpr size_t NULL_MOVE_COPY_WITH_SLIDERS_BYTES = offsetof(PlyRecord, eval);

void make_null_move();
void unmake_null_move();

// The key after a null move from record r: the side changes and an en-passant file goes.
inline uint64_t null_move_key(const PlyRecord* r) {
    uint64_t key = r->key ^ zobrist_side;
    if (r->ep_square) key ^= zobrist_ep_file[r->ep_square & 7];
    return key;
}

// A node that may try a null move asks for its child's table bucket before its own probe, so
// that the two memory reads overlap instead of following one another (always inline, as
// tt_prefetch says why).
template <uint8_t MAY_NULL> [[gnu::always_inline]] inline void prefetch_null_child(const PlyRecord* r, int beta) {
    if (r->eval >= beta && (r->material_flags & MAY_NULL)) tt_prefetch(null_move_key(r));
}

// The bodies, for the search routines that carry them in place.
inline void make_null_move_body() {
    PlyRecord* p = current_record;
    PlyRecord* n = p + 1;
    QUARVEL_DEBUG_CHECK(n < ply_stack + PLY_STACK_SIZE);
    // Two fixed sizes, so that each copy is a few register moves and not a string copy.
    if (p->black_king_blockers | p->white_king_blockers)
        std::memcpy(static_cast<void*>(n), static_cast<const void*>(p), NULL_MOVE_COPY_WITH_SLIDERS_BYTES);
    else
        std::memcpy(static_cast<void*>(n), static_cast<const void*>(p), NULL_MOVE_COPY_BYTES);
    current_record = n;
    null_move_count += 1;

    const uint64_t key = null_move_key(p);
    white_to_move ^= 1;
    n->ep_square = 0;
    const int fifty = int8_t(p->fifty + 1);
    n->key = key;
    // The parent's score, seen from the side now to move, less a tempo.
    n->eval = -p->eval - 10;
    n->eval_positional = p->eval_positional;
    n->ply = int8_t(p->ply + 1);
    n->fifty = int8_t(fifty);
    n->move = 0;
    n->reduced = 0;
    n->material_flags = 0; // no second null move in a row
    n->captured = 0;

    QUARVEL_DEBUG_CHECK(key_history_index + 1 < KEY_HISTORY_SIZE);
    key_history_index += 1;
    key_history[key_history_index] = key;
    draw_test(n, key, fifty);
}

inline void unmake_null_move_body() {
    current_record -= 1;
    key_history_index -= 1;
    white_to_move ^= 1;
}
