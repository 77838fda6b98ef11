/*
 * Walks both sides' piece lists so that each knight, bishop, rook and queen merges its attacks,
 * checks and blockers into the current record.
 */
#include "evaluation/attack_maps.h"

#include "position/side.h"

template <Color Us> static inline void add_side_attack_info(PlyRecord* r) {
    using S = Side<Us>;
    // A negative entry ends each list; square 0 is a1, a real square, so the test must be >= 0.
    for (const int8_t* s = piece_list + piece_list_start[S::KNIGHT]; *s >= 0; s++)
        add_knight_attack_info<Us>(r, *s);
    for (const int8_t* s = piece_list + piece_list_start[S::BISHOP]; *s >= 0; s++)
        add_bishop_attack_info<Us>(r, *s);
    for (const int8_t* s = piece_list + piece_list_start[S::ROOK]; *s >= 0; s++)
        add_rook_attack_info<Us>(r, *s);
    for (const int8_t* s = piece_list + piece_list_start[S::QUEEN]; *s >= 0; s++)
        add_queen_attack_info<Us>(r, *s);
}

// The two sides write disjoint fields of the record, so their order does not matter.
void compute_attack_info() {
    PlyRecord* r = current_record;
    add_side_attack_info<WHITE>(r);
    add_side_attack_info<BLACK>(r);
}
