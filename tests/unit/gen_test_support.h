// Small helpers shared by the generator tests: set up a position, make and unmake with the
// attack data, collect lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/position.h"
#include "position/tables.h"
#include "tests/support/perft.h"
#include "tests/support/position_setup.h"

namespace gen_test {

// Sets up a position and its attack data.
inline bool setup(const std::string& fen) {
    init_engine_for_tests();
    if (!set_position(fen.c_str())) return false;
    refresh_attack_data();
    return true;
}

inline void make(Move m) {
    if (white_to_move) make_move_white(m); else make_move_black(m);
    evaluate(-30000, 30000, 0, m);
    // The generators read the attack data; recomputed here so that the tests see complete
    // maps also where the evaluation stops early on an illegal move.
    refresh_attack_data();
}

// The side that has just moved left its own king in check.
inline bool mover_in_check() {
    return (white_to_move ? current_record->black_king_checkers : current_record->white_king_checkers) != 0;
}

inline bool side_to_move_in_check() {
    return (white_to_move ? current_record->white_king_checkers : current_record->black_king_checkers) != 0;
}

inline void unmake(Move m) {
    if (white_to_move) unmake_move_black(m); else unmake_move_white(m);
}

inline std::vector<MoveEntry> collect(const MoveEntry* begin, const MoveEntry* end) {
    return std::vector<MoveEntry>(begin, end);
}

inline std::vector<MoveEntry> evasions(Bitboard targets = ~0ull) {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_evasions_white(list, targets) : gen_evasions_black(list, targets);
    return collect(list, end);
}

inline std::vector<MoveEntry> checks(Bitboard targets) {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_checks_white(list, targets) : gen_checks_black(list, targets);
    return collect(list, end);
}

inline std::vector<MoveEntry> gain_quiets(int threshold) {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_quiet_gain_white(list, threshold) : gen_quiet_gain_black(list, threshold);
    return collect(list, end);
}

// Captures and quiet moves: every pseudo-legal move when the side to move is not in check.
inline std::vector<MoveEntry> captures_and_quiets() {
    MoveEntry list[2 * MOVE_LIST_SIZE];
    MoveEntry* end;
    if (white_to_move) end = gen_quiets_white(gen_captures_white(list, bitboards[BLACK_PIECES]));
    else end = gen_quiets_black(gen_captures_black(list, bitboards[WHITE_PIECES]));
    return collect(list, end);
}

inline std::vector<Move> moves_of(const std::vector<MoveEntry>& entries) {
    std::vector<Move> out;
    for (MoveEntry e : entries) out.push_back(entry_move(e));
    return out;
}

// The moves of a list that do not leave the mover's king in check, sorted.
inline std::vector<Move> legal_subset(const std::vector<MoveEntry>& entries) {
    std::vector<Move> out;
    for (MoveEntry e : entries) {
        const Move m = entry_move(e);
        make(m);
        if (!mover_in_check()) out.push_back(m);
        unmake(m);
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline Move mirror_move(Move m) {
    return make_move_word(move_from(m) ^ 56, move_to(m) ^ 56, move_kind(m));
}

// A tiny deterministic generator for random play and random tables.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
};

} // namespace gen_test
