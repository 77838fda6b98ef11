#include "evaluation/pawn_structure.h"

#include <algorithm>

#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"

namespace {

// The set of files holding a pawn of `pawns`, bit f for file f.
inline unsigned pawn_files(Bitboard pawns) {
    pawns |= pawns >> 32;
    pawns |= pawns >> 16;
    pawns |= pawns >> 8;
    return unsigned(pawns & 0xff);
}

// Each square of b with every square above it on its file (toward rank 8), or below it.
inline Bitboard fill_up(Bitboard b) {
    b |= b << 8;
    b |= b << 16;
    return b | b << 32;
}
inline Bitboard fill_down(Bitboard b) {
    b |= b >> 8;
    b |= b >> 16;
    return b | b >> 32;
}
// The same toward the opponent of Us, or toward Us's own side.
template <Color Us> inline Bitboard fill_forward(Bitboard b) { return Us == WHITE ? fill_up(b) : fill_down(b); }
template <Color Us> inline Bitboard fill_backward(Bitboard b) { return Us == WHITE ? fill_down(b) : fill_up(b); }

// The squares of a set of files, bit f for file f.
inline Bitboard files_set(unsigned files) {
    const uint32_t half = files * 0x01010101u;
    return Bitboard(half) << 32 | half;
}

// The squares one file to either side of the squares of b.
inline Bitboard beside(Bitboard b) { return ((b & ~file_mask[7]) << 1) | ((b & ~file_mask[0]) >> 1); }

// n times the term s: what n single sums give.
inline PackedScore packed_times(int n, PackedScore s) { return PackedScore(uint32_t(n) * uint32_t(s)); }

// Rank index of a square counted from the side of Us.
template <Color Us> constexpr int rank_index(int sq) { return Us == WHITE ? sq >> 3 : 7 - (sq >> 3); }

// The pawn of `set` nearest to Us's first rank; set must not be empty.
template <Color Us> inline int nearest(Bitboard set) { return Us == WHITE ? lsb(set) : msb(set); }

template <Color Us> int king_shelter(int king) {
    constexpr bool W = Us == WHITE;
    using S = Side<Us>;
    const int f = king & 7, r = king >> 3;
    const Bitboard own = bitboards[S::PAWN] & (W ? not_ranks_below[r] : not_ranks_above[r]);
    const Bitboard storm = bitboards[S::THEIR_PAWN];

    int shelter_rank[3];
    int penalty = 0;
    for (int role = 0; role < 3; role++) {
        const Bitboard b = own & file_mask[SHELTER_FILE[role][f]];
        shelter_rank[role] = b ? rank_index<Us>(nearest<Us>(b)) : 0;
        penalty += SHELTER_PENALTY[role][shelter_rank[role]];
    }
    // Three unmoved pawns still leave a little: no shelter is perfect.
    if (penalty == 0) penalty = 10;

    const Bitboard diagonal = own & inner_diagonals[king];
    penalty += SHELTER_DIAGONAL_PENALTY[std::min(f, 7 - f)][diagonal ? rank_index<Us>(nearest<Us>(diagonal)) : 0];

    for (int role = 0; role < 3; role++) {
        const Bitboard b = storm & file_mask[SHELTER_FILE[role][f]];
        const int storm_rank = b ? rank_index<Us>(nearest<Us>(b)) : 0;
        int p = STORM_PENALTY[role][storm_rank];
        // An enemy pawn standing right in front of the shelter pawn is blocked by it.
        if (storm_rank == shelter_rank[role] + 1) p >>= 1;
        penalty += p;
    }
    return penalty;
}

// The terms of Us's pawns from Us's own view; fills Us's fields of the entry. u and v keep the
// White and the Black king's distance to the nearest pawn of either colour.
template <Color Us> PackedScore pawn_terms(PawnEntry* e, int& u, int& v) {
    constexpr bool W = Us == WHITE;
    using S = Side<Us>;
    constexpr int UP = S::UP;
    // Ranks toward the opponent count double for both sides' distances.
    const auto& dist = W ? distance_wide : distance_wide_forward;
    const Bitboard* passed_mask = W ? passed_mask_white : passed_mask_black;
    const Bitboard* attacks = W ? pawn_attacks_white : pawn_attacks_black;       // squares Us's pawn attacks
    const Bitboard* attacked_from = W ? pawn_attacks_black : pawn_attacks_white; // where Us's defenders stand
    const int own_king = W ? white_king_square : black_king_square;
    const int enemy_king = W ? black_king_square : white_king_square;

    const Bitboard own = bitboards[S::PAWN];
    const Bitboard enemy = bitboards[S::THEIR_PAWN];

    PackedScore acc = 0;

    // Pawn islands
    const unsigned files = pawn_files(own);
    acc = packed_sub(acc, pack_score(0, 6 * popcount(files & ~(files << 1))));

    // The pawns by kind, each kind as one set: open (no pawn in front on the file), doubled (an
    // own pawn elsewhere on the file), isolated (no own pawn on a neighbouring file), behind (all
    // neighbours further up) and the right pawns of split pairs (a partner two files left and the
    // file between empty from this rank on). Which pawn is of which kind is as good as random:
    // sets and counts, not a jump per pawn.
    const Bitboard ahead_of_own = fill_forward<Us>(S::push(own));   // in front of an own pawn
    const Bitboard behind_own = fill_backward<Us>(W ? own >> 8 : own << 8);
    const Bitboard behind_enemy = fill_backward<Us>(W ? enemy >> 8 : enemy << 8);
    const Bitboard open = own & ~(behind_own | behind_enemy);
    const Bitboard doubled = own & (ahead_of_own | behind_own);
    const Bitboard isolated = own & files_set(files & ~((files << 1) | (files >> 1)));
    const Bitboard behind = own & ~isolated & ~beside(own | ahead_of_own);
    const Bitboard split = own & ((own & ~(file_mask[6] | file_mask[7])) << 2) &
                           ~(((own | behind_own) & ~file_mask[7]) << 1);
    const Bitboard doubled_isolated = doubled & isolated;
    acc = packed_sub(acc, packed_times(popcount(split), pack_score(2, 4)));
    acc = packed_sub(acc, packed_times(popcount(doubled & open), pack_score(8, 16)));
    acc = packed_sub(acc, packed_times(popcount(doubled & ~open), pack_score(4, 8)));
    acc = packed_sub(acc, packed_times(popcount(isolated & open), pack_score(30, 40)));
    acc = packed_sub(acc, packed_times(popcount(isolated & ~open), pack_score(10, 16)));
    acc = packed_sub(acc, packed_times(popcount(doubled_isolated & open), pack_score(12, 20)));
    acc = packed_sub(acc, packed_times(popcount(doubled_isolated & ~open), pack_score(4, 8)));

    // A pawn whose neighbours all stand further up is backward when an enemy pawn controls
    // a square of its path before it can get level with them.
    for (Bitboard b = behind; b; b &= b - 1) {
        const int s = lsb(b);
        bool backward;
        if (enemy & attacks[s + UP])
            backward = true;
        else if (own & attacks[s])
            backward = false;
        else if (enemy & attacks[s + 2 * UP])
            backward = true;
        else if (own & attacks[s + UP])
            backward = false;
        else
            backward = (enemy & attacks[s + 3 * UP]) != 0;
        if (backward) acc = packed_sub(acc, (open & square_bit[s]) ? pack_score(20, 30) : pack_score(10, 10));
    }

    int light = 0, dark = 0;
    for (Bitboard b = own; b; b &= b - 1) {
        const int s = lsb(b);

        u = std::min(u, int(dist[white_king_square][s]));
        v = std::min(v, int(dist[black_king_square][s]));

        // Bishop-colour count; a blocked pawn counts double.
        const int w = PAWN_SQUARE_WEIGHT[s] * ((enemy & square_bit[s + UP]) ? 2 : 1);
        // The colour of a pawn's square is as good as random: a mask, not a jump.
        const int on_dark = -int(dark_square[s]);
        dark += w & on_dark;
        light += w & ~on_dark;
    }

    // Passed or candidate, among the open pawns
    unsigned passed_files = 0;
    Bitboard passers = 0; // passed and candidate pawns found so far
    for (Bitboard b = open; b; b &= b - 1) {
        const int s = lsb(b);
        const int f = s & 7;
        const int r = rank_index<Us>(s);
        const Bitboard stoppers = enemy & passed_mask[s];
        const Bitboard levers = enemy & attacks[s];
        const Bitboard defenders = own & attacked_from[s];
        if (stoppers && ((stoppers & ~levers) || popcount(defenders) < popcount(levers))) {
            acc = packed_add(acc, PAWN_RANK_TERMS[0][r]);
            continue;
        }
        acc = packed_add(acc, PAWN_RANK_TERMS[1][r]);
        if (defenders) acc = packed_add(acc, PAWN_RANK_TERMS[2][r]);
        if (!(enemy & files_left[f]) || !(enemy & files_right[f]))
            acc = packed_add(acc, PAWN_RANK_TERMS[3][r]);
        for (Bitboard c = passers & adjacent_near[s]; c; c &= c - 1) {
            acc = packed_add(acc, PAWN_RANK_TERMS[4][r]);
            acc = packed_add(acc, PAWN_RANK_TERMS[4][rank_index<Us>(lsb(c))]);
        }
        passers |= square_bit[s];
        passed_files |= 1u << f;
        if (r >= 3)
            acc = packed_add(acc, pack_score(0, dist[enemy_king][s + UP] * PAWN_RANK_TERMS[6][r] -
                                                    dist[own_king][s + UP] * PAWN_RANK_TERMS[5][r]));
    }

    // Draw factors: few files, and few of them free of enemy pawns, make a lead hard to use.
    const unsigned enemy_files = pawn_files(enemy);
    const int draw_factor = FILE_SPREAD_FACTOR[popcount(files)] * FILE_SPREAD_FACTOR[popcount(files & ~enemy_files)];

    if constexpr (W) {
        e->white_light = int8_t(light);
        e->white_dark = int8_t(dark);
        e->white_passed_files = uint8_t(passed_files);
        e->white_draw_factor = int8_t(draw_factor);
    } else {
        e->black_light = int8_t(light);
        e->black_dark = int8_t(dark);
        e->black_passed_files = uint8_t(passed_files);
        e->black_draw_factor = int8_t(draw_factor);
    }
    return acc;
}

// Shelter of Us's king: where it stands, or a castling square still allowed, whichever is
// better; each allowed castling earns a bonus of its own. Returns the bonus from Us's view.
template <Color Us> PackedScore castling_shelter(PawnEntry* e) {
    using S = Side<Us>;
    constexpr bool W = Us == WHITE;
    const int castling = current_record->castling;
    int shelter = king_shelter<Us>(W ? white_king_square : black_king_square);
    PackedScore bonus = 0;
    if (castling & S::CASTLE_KINGSIDE) {
        bonus = packed_add(bonus, pack_score(10, 0));
        shelter = std::min(shelter, king_shelter<Us>(S::rel(SQ_G1)) + CASTLING_SHELTER_EXTRA);
    }
    if (castling & S::CASTLE_QUEENSIDE) {
        bonus = packed_add(bonus, pack_score(10, 0));
        shelter = std::min(shelter, king_shelter<Us>(S::rel(SQ_C1)) + CASTLING_SHELTER_EXTRA);
    }
    (W ? e->white_shelter : e->black_shelter) = shelter;
    return bonus;
}

} // namespace

int king_shelter_white(int king) { return king_shelter<WHITE>(king); }
int king_shelter_black(int king) { return king_shelter<BLACK>(king); }

void eval_pawn_structure(PawnEntry* entry) {
    *entry = PawnEntry{};
    int u = NO_PAWN_DISTANCE, v = NO_PAWN_DISTANCE;

    PackedScore score = packed_sub(pawn_terms<WHITE>(entry, u, v), pawn_terms<BLACK>(entry, u, v));

    // King proximity: the king nearer to the pawns is the better placed for the end game.
    if (u != NO_PAWN_DISTANCE)
        score = packed_add(score, pack_score(0, KING_PROXIMITY_WEIGHT * (v - u)));

    score = packed_add(score, castling_shelter<WHITE>(entry));
    score = packed_sub(score, castling_shelter<BLACK>(entry));

    entry->key = current_record->pawn_key;
    entry->score = score;
}
