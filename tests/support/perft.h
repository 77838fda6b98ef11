// Move-path enumeration through the engine's own machinery: the legal moves of a node are the
// evasions in check and the capture and quiet lists otherwise, each move made, its attack data
// computed as the evaluation does, and kept when the mover's king is not in check afterwards;
// every counted leaf pays make, evaluation and unmake (no bulk counting at the leaves).
#pragma once

#include <cstdint>
#include <functional>

#include "evaluation/attack_maps.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/position.h"
#include "position/side.h"

template <Color C> inline Bitboard checkers_of(const PlyRecord* r) {
    return C == WHITE ? r->white_king_checkers : r->black_king_checkers;
}

// Pseudo-legal moves of the side to move (not made yet), ended by 0: the evasions in check,
// captures and quiet moves otherwise.
template <Color Us> inline MoveEntry* perft_candidates(MoveEntry* list) {
    if (checkers_of<Us>(current_record)) return gen_evasions<Us>(list, ~Bitboard(0));
    MoveEntry* end = gen_captures<Us>(list, bitboards[Side<Us>::THEIR_PIECES]);
    return gen_quiets<Us>(end);
}

// The new position's attack maps, checkers and blockers, as every evaluation leaves them.
inline void refresh_attack_data() {
    start_attack_maps(current_record);
    compute_attack_info();
}

// Make m and compute the new position's attack data; true when the move was legal. The caller
// unmakes in any case.
template <Color Us> inline bool perft_try(Move m) {
    make_move<Us>(m);
    refresh_attack_data();
    return checkers_of<Us>(current_record) == 0;
}

template <Color Us> uint64_t perft(int depth) {
    MoveEntry list[MOVE_LIST_SIZE];
    perft_candidates<Us>(list);
    uint64_t nodes = 0;
    for (MoveEntry* e = list; *e; e++) {
        Move m = entry_move(*e);
        if (perft_try<Us>(m)) nodes += depth > 1 ? perft<~Us>(depth - 1) : 1;
        unmake_move<Us>(m);
    }
    return nodes;
}

// Divide at the root: visit(move, count) for each legal root move in list order; returns the sum.
template <Color Us> uint64_t perft_divide(int depth, const std::function<void(Move, uint64_t)>& visit) {
    MoveEntry list[MOVE_LIST_SIZE];
    perft_candidates<Us>(list);
    uint64_t nodes = 0;
    for (MoveEntry* e = list; *e; e++) {
        Move m = entry_move(*e);
        if (perft_try<Us>(m)) {
            uint64_t n = depth > 1 ? perft<~Us>(depth - 1) : 1;
            visit(m, n);
            nodes += n;
        }
        unmake_move<Us>(m);
    }
    return nodes;
}

inline uint64_t perft_divide(int depth, const std::function<void(Move, uint64_t)>& visit) {
    return white_to_move ? perft_divide<WHITE>(depth, visit) : perft_divide<BLACK>(depth, visit);
}
inline uint64_t perft_count(int depth) {
    if (depth <= 0) return 1;
    return white_to_move ? perft<WHITE>(depth) : perft<BLACK>(depth);
}
