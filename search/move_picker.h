// The staged move picker of the nodes that are neither in check nor in the quiescence search.
//
// A node keeps one MovePicker on its own stack, sets the stage that starts a sequence (and the
// fields that sequence reads) and then asks for one move at a time. Nothing is generated before
// it is needed: a hash move that cuts off costs no generation, captures are selected one per
// call, quiet lists are sorted once. After each call the stage names the class of the move just
// returned, which the nodes use for their reductions and pruning.
//
// Sequences (stage values only move forward within one):
//   full:          PICK_START -> hash move, good captures, killer 1, killer 2, quiet moves by
//                  history, then the captures held back by the exchange test;
//   captures-only: PICK_Q_START -> hash move, captures of `targets`, then checking moves;
//   low-depth:     PICK_LOW_START -> hash move, all captures, quiet checks, then quiet moves
//                  whose gain reaches `gain_margin`;
//   own list:      PICK_LIST -> the node's 0-terminated list in `moves`, from `cursor` on.
// The result is the whole list entry (key and mark bit included) or, for the hash move and the
// killers, the bare move; 0 when the sequence is exhausted, after which the node must not call
// again.
#pragma once

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "position/debug_checks.h"
#include "position/movegen.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"
#include "position/types.h"

// Stage values; after a call the value names the class of the returned move.
constexpr uint32_t PICK_START = 0;            // full sequence: set by the node
constexpr uint32_t PICK_HASH = 1;
constexpr uint32_t PICK_GOOD_CAPTURES = 2;
constexpr uint32_t PICK_KILLER1 = 3;          // also: killer 1's turn has passed
constexpr uint32_t PICK_KILLER2 = 4;          // also: killer 2's turn has passed
constexpr uint32_t PICK_QUIETS = 5;
constexpr uint32_t PICK_BAD_CAPTURES = 6;     // final stage of the full sequence
constexpr uint32_t PICK_Q_START = 7;          // captures-only sequence: set by the node
constexpr uint32_t PICK_Q_HASH = 8;
constexpr uint32_t PICK_Q_CAPTURES = 9;
constexpr uint32_t PICK_Q_CHECKS = 10;        // final stage
constexpr uint32_t PICK_LIST = 11;            // the node's own list: set by the node
constexpr uint32_t PICK_LOW_START = 12;       // low-depth sequence: set by the node
constexpr uint32_t PICK_LOW_HASH = 13;
constexpr uint32_t PICK_LOW_CAPTURES = 14;
constexpr uint32_t PICK_LOW_CHECKS = 15;
constexpr uint32_t PICK_LOW_GAIN_QUIETS = 16; // final stage

constexpr int BAD_CAPTURE_LIST_SIZE = 64;

struct MovePicker {
    uint32_t stage;
    int32_t gain_margin;    // low-depth sequence: least gain_table value of a quiet move
    MoveEntry* cursor;      // next entry of the list being walked
    MoveEntry* bad_end;     // next free slot of bad_captures
    uint32_t hash_move;     // 0 for none
    uint32_t killer1;       // copies of the current record's killers, taken at their stages
    uint32_t killer2;
    uint64_t targets;       // captures-only sequence: the enemy pieces worth capturing
    MoveEntry moves[MOVE_LIST_SIZE];
    MoveEntry bad_captures[BAD_CAPTURE_LIST_SIZE]; // captures held back by the exchange test
};

static_assert(offsetof(MovePicker, gain_margin) > offsetof(MovePicker, stage) &&
                  offsetof(MovePicker, cursor) > offsetof(MovePicker, gain_margin) &&
                  offsetof(MovePicker, bad_end) > offsetof(MovePicker, cursor) &&
                  offsetof(MovePicker, hash_move) > offsetof(MovePicker, bad_end) &&
                  offsetof(MovePicker, killer1) > offsetof(MovePicker, hash_move) &&
                  offsetof(MovePicker, killer2) > offsetof(MovePicker, killer1) &&
                  offsetof(MovePicker, targets) > offsetof(MovePicker, killer2) &&
                  offsetof(MovePicker, moves) > offsetof(MovePicker, targets) &&
                  offsetof(MovePicker, bad_captures) > offsetof(MovePicker, moves),
              "MovePicker fields keep their order");

uint32_t next_move_white(MovePicker* picker);
uint32_t next_move_black(MovePicker* picker);

namespace picker_detail {

// Takes the largest entry of the rest of the list and swaps it to the cursor; 0 when the list
// is used up. Entries of one list are distinct, so the order of the rest does not matter.
inline MoveEntry select_best(MovePicker* p) {
    MoveEntry* c = p->cursor;
    MoveEntry best = *c;
    if (!best) return 0;
    MoveEntry* at = c;
    for (MoveEntry* e = c + 1; *e; ++e)
        if (*e > best) {
            best = *e;
            at = e;
        }
    *at = *c;
    *c = best;
    p->cursor = c + 1;
    return best;
}

// Sorts a 0-terminated list descending. The entries are distinct, so each one's place follows
// from the number of entries below it, counted four at a time without a branch on the keys (an
// insertion sort mispredicts about once per entry).
inline void sort_descending(MoveEntry* begin, MoveEntry* end) {
    QUARVEL_DEBUG_CHECK(*end == 0);
    const int n = int(end - begin);
    // A copy with the sign bit flipped, so that signed compares order it unsigned; padded to a
    // whole block of sixteen with the flipped 0, which is above nothing.
    alignas(16) int32_t key[MOVE_LIST_SIZE + 16];
    for (int i = 0; i < n; ++i) key[i] = int32_t(begin[i] ^ 0x80000000u);
    for (int i = n; i < n + 16; ++i) key[i] = INT32_MIN;
    const __m128i* blocks = reinterpret_cast<const __m128i*>(key);
    const __m128i* blocks_end = blocks + (n + 15) / 16 * 4;
    // Counted are the slots below the entry (a true compare adds -1): the padding is among them,
    // the entry itself is not.
    const int slots_less_one = int(blocks_end - blocks) * 4 - 1;
    for (int i = 0; i < n; ++i) {
        const __m128i e = _mm_set1_epi32(key[i]);
        __m128i below = _mm_setzero_si128();
        for (const __m128i* b = blocks; b != blocks_end; b += 4) {
            const __m128i c01 = _mm_add_epi32(_mm_cmpgt_epi32(e, _mm_load_si128(b)),
                                              _mm_cmpgt_epi32(e, _mm_load_si128(b + 1)));
            const __m128i c23 = _mm_add_epi32(_mm_cmpgt_epi32(e, _mm_load_si128(b + 2)),
                                              _mm_cmpgt_epi32(e, _mm_load_si128(b + 3)));
            below = _mm_add_epi32(below, _mm_add_epi32(c01, c23));
        }
        below = _mm_add_epi32(below, _mm_shuffle_epi32(below, 0x4e));
        below = _mm_add_epi32(below, _mm_shuffle_epi32(below, 0xb1));
        begin[slots_less_one + _mm_cvtsi128_si32(below)] = MoveEntry(key[i]) ^ 0x80000000u;
    }
    for (int i = 1; i < n; ++i) QUARVEL_DEBUG_CHECK(begin[i - 1] > begin[i]);  // they were distinct
}

// The next sorted quiet move that is not the hash move or a killer; 0 at the end of the list.
inline MoveEntry next_quiet(MovePicker* p) {
    for (MoveEntry e; (e = *p->cursor);) {
        p->cursor++;
        const Move m = entry_move(e);
        if (m == p->hash_move || m == p->killer1 || m == p->killer2) continue;
        return e;
    }
    return 0;
}

// A capture worth playing before the quiet moves: safe by its key, uncovering a check on the
// enemy king, or passing the exchange test.
template <Color Us> inline bool good_capture(MoveEntry e) {
    if (e & CAPTURE_SAFE_MASK) return true;
    const PlyRecord* r = current_record;
    const Bitboard their_king_blockers = Us == WHITE ? r->black_king_blockers : r->white_king_blockers;
    const int their_king = Us == WHITE ? black_king_square : white_king_square;
    const int from = move_from(e), to = move_to(e);
    if ((their_king_blockers & square_bit[from]) && line_type[from][to] != line_type[from][their_king])
        return true;
    return see_ok<Us>(e) != 0;
}

// A stored killer is offered when it is set, is not the hash move, goes to an empty square
// (a killer that now captures comes with the captures) and fits the position.
template <Color Us> inline bool killer_playable(uint32_t killer, uint32_t hash_move) {
    return killer && killer != hash_move && board[move_to(killer)] == EMPTY && move_is_valid<Us>(killer);
}

} // namespace picker_detail

// The picker body, written once for both colours; out of line, with next_move below serving
// the walks of ready lists without it.
template <Color Us> [[gnu::noinline]] uint32_t next_move_staged(MovePicker* p) {
    using namespace picker_detail;
    constexpr int THEIR_PIECES = Side<Us>::THEIR_PIECES;
    MoveEntry e;
    switch (p->stage) {
    // Full sequence.
    case PICK_START:
        p->stage = PICK_HASH;
        if (p->hash_move && move_is_valid<Us>(p->hash_move)) return p->hash_move;
        [[fallthrough]];
    case PICK_HASH:
        p->stage = PICK_GOOD_CAPTURES;
        p->cursor = p->moves;
        p->bad_end = p->bad_captures;
        gen_captures<Us>(p->moves, bitboards[THEIR_PIECES]);
        [[fallthrough]];
    case PICK_GOOD_CAPTURES:
        while ((e = select_best(p))) {
            if (entry_move(e) == p->hash_move) continue;
            // A full held-back list (only contrived positions get there) plays the rest at once.
            if (good_capture<Us>(e) || p->bad_end == p->bad_captures + BAD_CAPTURE_LIST_SIZE - 1) return e;
            *p->bad_end++ = e;
        }
        p->stage = PICK_KILLER1;
        p->killer1 = current_record->killer1;
        if (killer_playable<Us>(p->killer1, p->hash_move)) return p->killer1;
        [[fallthrough]];
    case PICK_KILLER1:
        p->stage = PICK_KILLER2;
        p->killer2 = current_record->killer2;
        if (killer_playable<Us>(p->killer2, p->hash_move)) return p->killer2;
        [[fallthrough]];
    case PICK_KILLER2: {
        p->stage = PICK_QUIETS;
        p->cursor = p->moves;
        MoveEntry* end = gen_quiets<Us>(p->moves);
        sort_descending(p->moves, end);
    }
        [[fallthrough]];
    case PICK_QUIETS:
        if ((e = next_quiet(p))) return e;
        p->stage = PICK_BAD_CAPTURES;
        *p->bad_end = 0;
        p->cursor = p->bad_captures;
        [[fallthrough]];
    case PICK_BAD_CAPTURES:
        return *p->cursor++;

    // Captures-only sequence.
    case PICK_Q_START:
        p->stage = PICK_Q_HASH;
        if (p->hash_move && move_is_valid<Us>(p->hash_move)) return p->hash_move;
        [[fallthrough]];
    case PICK_Q_HASH:
        p->stage = PICK_Q_CAPTURES;
        p->cursor = p->moves;
        gen_captures<Us>(p->moves, p->targets);
        [[fallthrough]];
    case PICK_Q_CAPTURES:
        while ((e = select_best(p)))
            if (entry_move(e) != p->hash_move) return e;
        p->stage = PICK_Q_CHECKS;
        p->cursor = p->moves;
        gen_checks<Us>(p->moves, p->targets);
        [[fallthrough]];
    case PICK_Q_CHECKS:
        return *p->cursor++;

    // The node's own list.
    case PICK_LIST:
        return *p->cursor++;

    // Low-depth sequence.
    case PICK_LOW_START:
        p->stage = PICK_LOW_HASH;
        if (p->hash_move && move_is_valid<Us>(p->hash_move)) return p->hash_move;
        [[fallthrough]];
    case PICK_LOW_HASH:
        p->stage = PICK_LOW_CAPTURES;
        p->cursor = p->moves;
        gen_captures<Us>(p->moves, bitboards[THEIR_PIECES]);
        [[fallthrough]];
    case PICK_LOW_CAPTURES:
        while ((e = select_best(p)))
            if (entry_move(e) != p->hash_move) return e;
        p->stage = PICK_LOW_CHECKS;
        p->cursor = p->moves;
        gen_checks<Us>(p->moves, bitboards[THEIR_PIECES]);
        [[fallthrough]];
    case PICK_LOW_CHECKS:
        if ((e = *p->cursor)) {
            p->cursor++;
            return e;
        }
        {
            p->stage = PICK_LOW_GAIN_QUIETS;
            p->cursor = p->moves;
            MoveEntry* end = gen_quiet_gain<Us>(p->moves, p->gain_margin);
            sort_descending(p->moves, end);
        }
        [[fallthrough]];
    case PICK_LOW_GAIN_QUIETS:
        return *p->cursor++;

    default:
        return 0;
    }
}

// Most calls only step through a list that is already in place (sorted quiet moves, held-back
// captures, checks, the node's own list): those need no registers saved and no stage change.
template <Color Us> inline uint32_t next_move(MovePicker* p) {
    switch (p->stage) {
    case PICK_QUIETS:
        if (MoveEntry e = picker_detail::next_quiet(p)) return e;
        break;  // the staged body moves on to the held-back captures
    case PICK_BAD_CAPTURES:
    case PICK_Q_CHECKS:
    case PICK_LIST:
    case PICK_LOW_GAIN_QUIETS:
        return *p->cursor++;
    default:
        break;
    }
    return next_move_staged<Us>(p);
}
