// King safety, threats and passed pawns, run after the piece terms. Every term is White-relative:
// White's are added to the accumulator, Black's subtracted.
#include "evaluation/king_safety.h"

#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"

namespace {

// A term of side Us, into the White-relative accumulator.
template <Color Us> inline void add_term(EvalTerms& t, PackedScore s) {
    if constexpr (Us == WHITE)
        t.acc = packed_add(t.acc, s);
    else
        t.acc = packed_sub(t.acc, s);
}

// What the piece terms gathered for side Us.
template <Color Us> inline Bitboard pawn_attacks_of(const EvalTerms& t) {
    return Us == WHITE ? t.white_pawn_attacks : t.black_pawn_attacks;
}
template <Color Us> inline Bitboard minor_rook_attacks_of(const EvalTerms& t) {
    return Us == WHITE ? t.white_minor_rook_attacks : t.black_minor_rook_attacks;
}
template <Color Us> inline Bitboard queen_attacks_of(const EvalTerms& t) {
    return Us == WHITE ? t.white_queen_attacks : t.black_queen_attacks;
}
template <Color Us> inline int attack_count_of(const EvalTerms& t) {
    return Us == WHITE ? t.white_attack_count : t.black_attack_count;
}
template <Color Us> inline int attack_weight_of(const EvalTerms& t) {
    return Us == WHITE ? t.white_attack_weight : t.black_attack_weight;
}
template <Color Us> inline int& threats_of(EvalTerms& t) {
    if constexpr (Us == WHITE) return t.white_threats;
    else return t.black_threats;
}
template <Color Us> inline bool queen_in_zone_of(const EvalTerms& t) {
    return Us == WHITE ? t.white_queen_in_zone : t.black_queen_in_zone;
}

template <Color Us> inline int own_king_square() {
    if constexpr (Us == WHITE) return white_king_square;
    else return black_king_square;
}
template <Color Us> inline Bitboard own_king_checkers(const PlyRecord* r) {
    return Us == WHITE ? r->white_king_checkers : r->black_king_checkers;
}
template <Color Us> inline Bitboard own_king_blockers(const PlyRecord* r) {
    return Us == WHITE ? r->white_king_blockers : r->black_king_blockers;
}
// The threat level of the king that side Us attacks.
template <Color Us> inline uint8_t& enemy_king_threat(PlyRecord* r) {
    if constexpr (Us == WHITE) return r->king_threat_black;
    else return r->king_threat_white;
}
// Shelter penalty of the king that side Us attacks.
template <Color Us> inline int enemy_shelter(const PawnEntry* pawn) {
    return Us == WHITE ? pawn->black_shelter : pawn->white_shelter;
}

// Pawns of side Us next to the enemy king that nothing of Us defends are the king's to take:
// once against the pawn defence alone, once more against all of Us's attacks.
template <Color Us> void pawn_proximity(EvalTerms& t, PlyRecord* r) {
    using S = Side<Us>;
    const Bitboard near = bitboards[S::PAWN] & king_area[enemy_king_square<Us>()];
    if (near & ~pawn_attacks_of<Us>(t))
        add_term<S::THEM>(t, pack_score(0, 10));
    if (near & ~attacks_of<Us>(r))
        add_term<S::THEM>(t, pack_score(0, 10));
}

// The contact test of side Us against the enemy king: a queen landing next to the king on a
// square that another unit covers and no enemy unit defends. Raises the enemy king's threat
// level, and returns the White-relative mate score when the landing mates with Us to move, else 0.
template <Color Us> int queen_contact(EvalTerms& t, PlyRecord* r) {
    using S = Side<Us>;
    constexpr Color Them = S::THEM;
    const int their_king = enemy_king_square<Us>();
    const Bitboard zone = king_area[their_king];
    const Bitboard support = pawn_attacks_of<Us>(t) | minor_rook_attacks_of<Us>(t);

    // Squares of the zone that only the enemy king defends, reached by a queen and covered by
    // a second unit, not occupied by our own pieces.
    const Bitboard undefended = zone & attacks_of<Us>(r) &
                                ~(queen_attacks_of<Them>(t) | minor_rook_attacks_of<Them>(t) |
                                  pawn_attacks_of<Them>(t));
    const Bitboard landing = undefended & queen_attacks_of<Us>(t) & support & ~bitboards[S::PIECES];
    if (!landing)
        return 0;

    add_term<Us>(t, pack_score(10, 14));
    threats_of<Us>(t)++;
    enemy_king_threat<Us>(r) = 1;
    const Bitboard escape = zone & ~support & ~bitboards[S::THEIR_PIECES];

    const Bitboard all = bitboards[ALL_PIECES];
    const Bitboard their_orthogonal = bitboards[S::THEIR_ROOK] | bitboards[S::THEIR_QUEEN];
    const Bitboard their_diagonal = bitboards[S::THEIR_BISHOP] | bitboards[S::THEIR_QUEEN];
    for (Bitboard b = landing; b; b &= b - 1) {
        const int q = lsb(b);
        // The queen on q must cover every escape by itself; the enemy king no longer blocks.
        const Bitboard cover = queen_attacks_from(q, all & ~square_bit[their_king]);
        if (escape & ~cover)
            continue;
        for (const int8_t* s = piece_list + piece_list_start[S::QUEEN]; *s >= 0; s++) {
            const int from = *s;
            if (!(queen_attacks_from(from, all) & square_bit[q]))
                continue;
            if (own_king_blockers<Us>(r) & square_bit[from])
                continue; // pinned to its own king
            // Lines that open behind the queen as it leaves its square.
            const Bitboard vacated = all & ~square_bit[from];
            if ((rook_attacks_from(q, vacated) & their_orthogonal) ||
                (bishop_attacks_from(q, vacated) & their_diagonal))
                continue;
            const bool us_to_move = (white_to_move != 0) == (Us == WHITE);
            if (us_to_move && own_king_checkers<Us>(r) == 0) {
                const int mate = MATE_SCORE - 1 - r->ply;
                return Us == WHITE ? mate : -mate;
            }
            enemy_king_threat<Us>(r) = 2;
            add_term<Us>(t, pack_score(16, 24));
        }
    }
    return 0;
}

// Side Us's attack on the enemy king: the contact test, then the danger from the attack units
// and the enemy king's shelter, in the middle game only. Returns a mate score or 0.
template <Color Us> int king_attack(EvalTerms& t, PlyRecord* r) {
    using S = Side<Us>;
    const int count = attack_count_of<Us>(t);
    if (queen_in_zone_of<Us>(t) && count >= 2) {
        const int mate = queen_contact<Us>(t, r);
        if (mate != 0)
            return mate;
    }
    int danger = attack_weight_of<Us>(t) * KING_ATTACK_SCALE[count] / 8 + enemy_shelter<Us>(t.pawn);
    if (bitboards[S::QUEEN] == 0) {
        // Without a queen the attack weighs by the pieces left to carry it.
        const int pieces = popcount(bitboards[S::KNIGHT] | bitboards[S::BISHOP] | bitboards[S::ROOK]);
        danger = (danger * pieces) >> 3;
    }
    add_term<Us>(t, pack_score(2 * danger, 0));
    return 0;
}

// A rook of side Us shut in the corner by its own king, with an own pawn in front of it: the
// closer the pawn, the worse. Of two such rooks White takes the lower square, Black the higher.
template <Color Us> void boxed_rook(EvalTerms& t) {
    using S = Side<Us>;
    const Bitboard rooks = ROOK_BOXED_BY_KING[own_king_square<Us>()] & bitboards[S::ROOK];
    if (!rooks)
        return;
    const int rook = Us == WHITE ? lsb(rooks) : msb(rooks);
    const Bitboard pawns = (Us == WHITE ? front_span_white[rook] : front_span_black[rook]) &
                           bitboards[S::PAWN];
    if (!pawns)
        return;
    const int pawn = Us == WHITE ? lsb(pawns) : msb(pawns); // the nearest one
    const int rank = Us == WHITE ? pawn / 8 : 7 - pawn / 8;
    add_term<Us>(t, pack_score(20 * rank - 120, 0));
}

// The enemy king of side Us on an edge file with a rook or queen of Us on the next file.
template <Color Us> void edge_king(EvalTerms& t) {
    using S = Side<Us>;
    const Bitboard next_file = EDGE_KING_NEXT_FILE[enemy_king_square<Us>() & 7];
    if (!(next_file & (bitboards[S::ROOK] | bitboards[S::QUEEN])))
        return;
    add_term<Us>(t, pack_score(0, 10));
    if (!(next_file & (bitboards[WHITE_PAWN] | bitboards[BLACK_PAWN])))
        add_term<Us>(t, pack_score(10, 30));
}

// The extras of side Us's passed and candidate pawns: the most advanced pawn of each passed
// file, from its fourth rank on.
template <Color Us> void passed_pawns(EvalTerms& t, const PlyRecord* r) {
    using S = Side<Us>;
    const uint8_t files = Us == WHITE ? t.pawn->white_passed_files : t.pawn->black_passed_files;
    const int flags = r->material_flags;
    const Bitboard own_attacks = Us == WHITE ? r->white_attacks : r->black_attacks;
    const Bitboard their_attacks = Us == WHITE ? r->black_attacks : r->white_attacks;
    // The passed files in ascending order, by their bits.
    for (unsigned rest = files; rest; rest &= rest - 1) {
        const int f = __builtin_ctz(rest);
        const Bitboard on_file = bitboards[S::PAWN] & file_mask[f];
        const int p = Us == WHITE ? msb(on_file) : lsb(on_file);
        const int rank = Us == WHITE ? p / 8 : 7 - p / 8;
        if (rank <= 2)
            continue;
        const Bitboard path = Us == WHITE ? front_span_white[p] : front_span_black[p];

        if (flags & MAT_ROOKS_ONLY) {
            // An own rook in front of the pawn is in the wrong place.
            if (path & bitboards[S::ROOK]) {
                if (rank == 6)
                    add_term<Us>(t, packed_neg(pack_score(200, 200)));
                else if (rank == 5)
                    add_term<Us>(t, packed_neg(pack_score(50, 50)));
            }
            // The own king on the path, cut off by an enemy rook on the next file.
            if ((path & bitboards[S::KING]) &&
                (EDGE_KING_NEXT_FILE[own_king_square<Us>() & 7] & bitboards[S::THEIR_ROOK]))
                add_term<Us>(t, packed_neg(pack_score(0, 1 << rank)));
        }

        if (board[p + S::UP] == EMPTY)
            add_term<Us>(t, PASSED_PAWN_BONUS[PASSED_STOP_EMPTY][rank]);
        if (!(path & bitboards[S::PIECES]))
            add_term<Us>(t, PASSED_PAWN_BONUS[PASSED_OWN_PATH_FREE][rank]);
        if (!(path & bitboards[S::THEIR_PIECES]))
            add_term<Us>(t, PASSED_PAWN_BONUS[PASSED_ENEMY_PATH_FREE][rank]);
        if (!(path & their_attacks & ~own_attacks))
            add_term<Us>(t, PASSED_PAWN_BONUS[PASSED_PATH_SAFE][rank]);

        if (flags & MAT_QUEENS_ONLY) {
            if (rank == 6 && (path & bitboards[S::QUEEN]))
                add_term<Us>(t, packed_neg(pack_score(20, 20)));
            add_term<Us>(t, PASSED_PAWN_BONUS[PASSED_QUEEN_ENDING][rank]);
        }
    }
}

} // namespace

int eval_king_safety(EvalTerms& t) {
    PlyRecord* r = current_record;

    pawn_proximity<BLACK>(t, r);
    pawn_proximity<WHITE>(t, r);

    // Black's attack first: a Black mate ends the evaluation before White's test.
    if (const int mate = king_attack<BLACK>(t, r))
        return mate;
    if (const int mate = king_attack<WHITE>(t, r))
        return mate;

    // Two or more threats at once cannot all be parried.
    if (t.white_threats >= 2)
        t.acc = packed_add(t.acc, pack_score(30, 50));
    if (t.black_threats >= 2)
        t.acc = packed_sub(t.acc, pack_score(30, 50));

    boxed_rook<WHITE>(t);
    boxed_rook<BLACK>(t);
    edge_king<WHITE>(t);
    edge_king<BLACK>(t);

    passed_pawns<WHITE>(t, r);
    passed_pawns<BLACK>(t, r);
    return 0;
}
