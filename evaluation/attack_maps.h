// Attack maps, checkers and king blockers of the current record. The attack-map start runs
// first in every evaluation; then every knight, bishop, rook and queen adds its part, either
// inside the piece terms of the full evaluation or all at once through compute_attack_info.
#pragma once

#include "position/position.h"
#include "position/tables.h"

// Slider line kinds, as line_type bits.
constexpr uint8_t LINES_BISHOP = LINE_ANTIDIAGONAL | LINE_DIAGONAL;
constexpr uint8_t LINES_ROOK = LINE_RANK | LINE_FILE;
constexpr uint8_t LINES_QUEEN = LINES_BISHOP | LINES_ROOK;

// Squares attacked by a set of pawns of side Us.
template <Color Us> inline Bitboard pawn_attack_set(Bitboard pawns) {
    if constexpr (Us == WHITE)
        return ((pawns & ~file_mask[0]) << 7) | ((pawns & ~file_mask[7]) << 9);
    else
        return ((pawns & ~file_mask[0]) >> 9) | ((pawns & ~file_mask[7]) >> 7);
}

// The record's sets for the pieces of side Us: its attack set, and the checkers, blockers and
// blocker sliders of the enemy king.
template <Color Us> inline Bitboard& attacks_of(PlyRecord* r) {
    if constexpr (Us == WHITE) return r->white_attacks;
    else return r->black_attacks;
}
template <Color Us> inline Bitboard& enemy_king_checkers(PlyRecord* r) {
    if constexpr (Us == WHITE) return r->black_king_checkers;
    else return r->white_king_checkers;
}
template <Color Us> inline Bitboard& enemy_king_blockers(PlyRecord* r) {
    if constexpr (Us == WHITE) return r->black_king_blockers;
    else return r->white_king_blockers;
}
template <Color Us> inline int8_t* enemy_king_blocker_slider(PlyRecord* r) {
    if constexpr (Us == WHITE) return r->black_king_blocker_slider;
    else return r->white_king_blocker_slider;
}
template <Color Us> inline int enemy_king_square() {
    if constexpr (Us == WHITE) return black_king_square;
    else return white_king_square;
}

// Attack-map start: pawn and king attacks, pawn checkers, the touching-kings rule; both
// blocker sets and both king-threat levels cleared.
inline void start_attack_maps(PlyRecord* r) {
    Bitboard wpa = pawn_attack_set<WHITE>(bitboards[WHITE_PAWN]);
    Bitboard bpa = pawn_attack_set<BLACK>(bitboards[BLACK_PAWN]);
    int wk = white_king_square, bk = black_king_square;
    r->white_attacks = king_attacks[wk] | wpa;
    r->black_attacks = king_attacks[bk] | bpa;
    // A White pawn checks from the squares diagonally below the Black king, and vice versa.
    r->black_king_checkers = bitboards[WHITE_PAWN] & pawn_attacks_black[bk];
    r->white_king_checkers = bitboards[BLACK_PAWN] & pawn_attacks_white[wk];
    // Touching kings: whichever side has just moved is seen to have left its king in check.
    if (king_area[bk] & square_bit[wk]) {
        r->black_king_checkers |= square_bit[wk];
        r->white_king_checkers |= square_bit[bk];
    }
    r->black_king_blockers = 0;
    r->white_king_blockers = 0;
    r->king_threat_white = 0;
    r->king_threat_black = 0;
}

// The checks of side Us's knights: a knight checks from the squares a knight on the enemy
// king's square would reach, so one intersection finds them all.
template <Color Us> inline void add_knight_checks(PlyRecord* r) {
    const Bitboard knights = bitboards[Us == WHITE ? WHITE_KNIGHT : BLACK_KNIGHT];
    enemy_king_checkers<Us>(r) |= knights & knight_attacks[enemy_king_square<Us>()];
}

// A knight of side Us on s: adds its attacks. Returns its attack set; its check comes from
// add_knight_checks.
template <Color Us> inline Bitboard add_knight_attack_info(PlyRecord* r, int s) {
    Bitboard att = knight_attacks[s];
    attacks_of<Us>(r) |= att;
    return att;
}

// A slider of side Us on s that lies on a line through the enemy king, k, along which it moves:
// with nothing between, a checker; with one piece between, that piece becomes a blocker with s
// behind it. Returns the blocker's square, or -1 when the slider made no blocker.
template <Color Us> inline int add_aligned_slider_info(PlyRecord* r, int k, int s) {
    Bitboard b = between[k][s] & bitboards[ALL_PIECES];
    if (b == 0) {
        enemy_king_checkers<Us>(r) |= square_bit[s];
        return -1;
    }
    if (b & (b - 1)) return -1;
    int blocker = lsb(b);
    enemy_king_blockers<Us>(r) |= b;
    enemy_king_blocker_slider<Us>(r)[blocker] = int8_t(s);
    return blocker;
}

// The same for any slider of side Us on s moving along `lines` (LINES_*).
template <Color Us> inline int add_slider_line_info(PlyRecord* r, int s, uint8_t lines) {
    int k = enemy_king_square<Us>();
    if (!(line_type[k][s] & lines)) return -1;
    return add_aligned_slider_info<Us>(r, k, s);
}

// Every knight, bishop, rook and queen of both sides on the current record, scoring nothing.
// Expects start_attack_maps to have run on the record in the same evaluation.
void compute_attack_info();
