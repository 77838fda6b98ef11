#include "evaluation/attack_maps.h"

#include "position/side.h"

template <Color Us> static inline void add_side_attack_info(PlyRecord* r) {
    using S = Side<Us>;
    const int k = enemy_king_square<Us>();
    add_knight_checks<Us>(r);
    const Bitboard occupied = bitboards[ALL_PIECES];
    Bitboard attacks = attacks_of<Us>(r);
    for (const int8_t* s = piece_list + piece_list_start[S::KNIGHT]; *s >= 0; s++)
        attacks |= knight_attacks[*s];
    for (const int8_t* s = piece_list + piece_list_start[S::BISHOP]; *s >= 0; s++)
        attacks |= bishop_attacks_from(*s, occupied);
    for (const int8_t* s = piece_list + piece_list_start[S::ROOK]; *s >= 0; s++)
        attacks |= rook_attacks_from(*s, occupied);
    for (const int8_t* s = piece_list + piece_list_start[S::QUEEN]; *s >= 0; s++)
        attacks |= queen_attacks_from(*s, occupied);
    attacks_of<Us>(r) = attacks;

    // Checks and blockers: only the sliders on the enemy king's lines are looked at, found all at
    // once instead of by a test per slider, whose outcome the branch predictor misses. Each
    // blocker has one slider behind it, so the order does not matter.
    const Bitboard queens = bitboards[S::QUEEN];
    Bitboard aligned = (bishop_lines[k] & (bitboards[S::BISHOP] | queens)) |
                       (rook_lines[k] & (bitboards[S::ROOK] | queens));
    for (; aligned; aligned &= aligned - 1)
        add_aligned_slider_info<Us>(r, k, lsb(aligned));
}

// The two sides write disjoint fields of the record, so their order does not matter.
void compute_attack_info() {
    PlyRecord* r = current_record;
    add_side_attack_info<WHITE>(r);
    add_side_attack_info<BLACK>(r);
}
