// Piece terms and mobility: the first half of the full evaluation. Scores every knight, bishop,
// rook and queen of both sides while it completes the attack maps, and gathers for king safety
// the attack units on each king zone, the threat counters and the attack unions.
#include "evaluation/piece_terms.h"

#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"

// clang-format off
namespace {
// Constexpr, so the table below is built at compile time from readable (mg, eg) pairs.
constexpr PackedScore S(int mg, int eg) { return pack_score(mg, eg); }
// Marks the blockers that earn nothing, and the unused columns 0 and 7.
constexpr PackedScore Z = 0;
} // namespace

// Columns: 0, K P N B R Q, 7, k p n b r q.
const PackedScore PIN_PENALTY[8][14] = {
    // White bishop
    { Z, S(6, 10), S(6, 10), S(6, 10), Z, S(6, 10), Z,
      Z, Z, S(4, 10), S(4, 10), Z, S(30, 50), S(20, 40) },
    // Black bishop
    { Z, Z, S(4, 10), S(4, 10), Z, S(30, 50), S(20, 40),
      Z, S(6, 10), S(6, 10), S(6, 10), Z, S(6, 10), Z },
    // White rook
    { Z, S(6, 10), Z, S(6, 10), S(6, 10), Z, Z,
      Z, Z, S(4, 10), S(4, 10), S(4, 10), Z, S(20, 40) },
    // Black rook
    { Z, Z, S(4, 10), S(4, 10), S(4, 10), Z, S(20, 40),
      Z, S(6, 10), Z, S(6, 10), S(6, 10), Z, Z },
    // White queen on a diagonal
    { Z, S(4, 8), S(2, 4), S(4, 8), Z, S(4, 8), Z,
      Z, Z, Z, S(4, 10), Z, S(4, 10), Z },
    // Black queen on a diagonal
    { Z, Z, Z, S(4, 10), Z, S(4, 10), Z,
      Z, S(4, 8), S(2, 4), S(4, 8), Z, S(4, 8), Z },
    // White queen on a rank or file
    { Z, S(4, 8), Z, S(4, 8), S(4, 8), Z, Z,
      Z, Z, Z, S(4, 10), S(4, 10), Z, Z },
    // Black queen on a rank or file
    { Z, Z, Z, S(4, 10), S(4, 10), Z, Z,
      Z, S(4, 8), Z, S(4, 8), S(4, 8), Z, Z },
};

// Rank 1 first, a-file first within each rank.
const int8_t BISHOP_TRAP_WHITE[64] = {
    0,     SQ_C2, 0, 0, 0, 0, SQ_F2, 0,
    SQ_B3, 0,     0, 0, 0, 0, 0,     SQ_G3,
    0,     0,     0, 0, 0, 0, 0,     0,
    0,     0,     0, 0, 0, 0, 0,     0,
    0,     0,     0, 0, 0, 0, 0,     0,
    SQ_B5, 0,     0, 0, 0, 0, 0,     SQ_G5,
    SQ_B6, 0,     0, 0, 0, 0, 0,     SQ_G6,
    SQ_B7, SQ_C7, 0, 0, 0, 0, SQ_F7, SQ_G7,
};
// The White table mirrored top to bottom: White's a6 with b5 becomes a3 with b4 here. Zero can
// mean "no trap" although it is also the number of a1, because no pawn ever stands on a1.
const int8_t BISHOP_TRAP_BLACK[64] = {
    SQ_B2, SQ_C2, 0, 0, 0, 0, SQ_F2, SQ_G2,
    SQ_B3, 0,     0, 0, 0, 0, 0,     SQ_G3,
    SQ_B4, 0,     0, 0, 0, 0, 0,     SQ_G4,
    0,     0,     0, 0, 0, 0, 0,     0,
    0,     0,     0, 0, 0, 0, 0,     0,
    0,     0,     0, 0, 0, 0, 0,     0,
    SQ_B6, 0,     0, 0, 0, 0, 0,     SQ_G6,
    0,     SQ_C7, 0, 0, 0, 0, SQ_F7, 0,
};
// Shared by both colours and read only after the first trap square was found occupied. A bishop on
// a7 behind a pawn on b6 loses 80, and a pawn on c7 as well makes it 160.
const int8_t BISHOP_TRAP_SECOND[64] = {
    0,     SQ_B3, 0, 0, 0, 0, SQ_G3, 0,
    SQ_C2, 0,     0, 0, 0, 0, 0,     SQ_F2,
    SQ_C3, 0,     0, 0, 0, 0, 0,     SQ_F3,
    0,     0,     0, 0, 0, 0, 0,     0,
    0,     0,     0, 0, 0, 0, 0,     0,
    SQ_C6, 0,     0, 0, 0, 0, 0,     SQ_F6,
    SQ_C7, 0,     0, 0, 0, 0, 0,     SQ_F7,
    0,     SQ_B6, 0, 0, 0, 0, SQ_G6, 0,
};
// clang-format on

namespace {

// Per-evaluation values, by colour. An attack count or weight is the side's attack on the
// enemy king zone; a threat counter counts the threats the side holds.
struct PieceContext {
    // White-relative running total. It starts from the score the caller passes in.
    PackedScore acc;
    Bitboard occupied;
    Bitboard pawn_attacks[2];
    // Squares that count for bishop and knight mobility; eval_piece_terms builds them once, before
    // any piece is scored.
    Bitboard mobility_area[2];
    Bitboard king_zone[2];     // the zone around each side's own king
    Bitboard minor_rook[2];    // grows as the loops run
    Bitboard minor[2];         // the union before any rook joins it
    // Kept apart from minor_rook, so queen attacks never reduce the other side's mobility here.
    Bitboard queen_attacks[2];
    // Counts attacking pieces, not attacked squares. Pawns together contribute at most one and add
    // no weight.
    int attack_count[2];
    int attack_weight[2];
    int threats[2];
    bool queen_in_zone[2];
    // Must point to a filled entry: the bishop terms read its pawn counts by square colour.
    const PawnEntry* pawn;
};

// Terms are scored for side Us: added for White, subtracted for Black.
template <Color Us> inline void score(PieceContext& c, PackedScore v) {
    // Callers always pass the value from the view of Us, with a negative value for a drawback; the
    // sign for Black is applied here and nowhere else.
    c.acc = Us == WHITE ? packed_add(c.acc, v) : packed_sub(c.acc, v);
}
// One multiplication scales both halves, since (mg * 65536 + eg) * n wraps to the packed form of
// (mg * n, eg * n). S(-2, -2) taken 9 times is S(-18, -18). The end-game half must stay within 16
// signed bits to be read back correctly.
template <Color Us> inline void score(PieceContext& c, PackedScore v, int times) {
    score<Us>(c, PackedScore(uint32_t(v) * uint32_t(times)));
}

// True for two or more bits; an empty set gives false, so callers test for zero first where the
// difference matters.
inline bool several(Bitboard b) { return (b & (b - 1)) != 0; }

// Bit counts with the processor's instruction (Hw) or the portable fold, chosen once per
// evaluation instead of at every count. The knight, bishop and rook sets never exceed 15
// squares, where popcount15 is the exact count: with the instruction it is that count itself.
template <bool Hw> inline int count_all(Bitboard b) { return Hw ? popcount_hardware(b) : popcount_portable(b); }
template <bool Hw> inline int count_upto15(Bitboard b) { return Hw ? popcount_hardware(b) : popcount15_portable(b); }

// Mirrored geometry: "above" is toward the enemy's side.
template <Color Us> inline int relative_rank(int s) { return Us == WHITE ? s >> 3 : 7 - (s >> 3); }
template <Color Us> inline Bitboard ranks_ahead(int s) {
    return Us == WHITE ? ranks_above[s >> 3] : ranks_below[s >> 3];
}
template <Color Us> inline Bitboard front_span(int s) {
    return Us == WHITE ? front_span_white[s] : front_span_black[s];
}
template <Color Us> inline Bitboard attack_span(int s) {
    return Us == WHITE ? attack_span_white[s] : attack_span_black[s];
}
// The set must not be empty. Callers pass squares of a single file, where the lowest square is the
// nearest for White and the highest the nearest for Black.
template <Color Us> inline int nearest_ahead(Bitboard b) { return Us == WHITE ? lsb(b) : msb(b); }
template <Color Us> inline Bitboard outposts() { return Us == WHITE ? OUTPOSTS_WHITE : OUTPOSTS_BLACK; }

// An outpost of side Us: on the side's outpost squares, out of reach of every enemy pawn.
template <Color Us> inline bool outpost_square(int s) {
    // The span reaches beyond the present pawn attacks: an enemy pawn that could still advance to
    // attack the square also rules it out.
    return (outposts<Us>() & square_bit[s]) && !(bitboards[Side<Us>::THEIR_PAWN] & attack_span<Us>(s));
}

template <Color Us, bool Hw> void score_bishops(PieceContext& c, PlyRecord* r) {
    using Sd = Side<Us>;
    constexpr Color Them = Sd::THEM;
    const Bitboard their_pawn_attacks = c.pawn_attacks[Them];
    const Bitboard enemy_zone = c.king_zone[Them];
    const Bitboard their_pieces = bitboards[Sd::THEIR_PIECES];
    const Bitboard pawns = bitboards[WHITE_PAWN] | bitboards[BLACK_PAWN];
    for (const int8_t* p = piece_list + piece_list_start[Sd::BISHOP]; *p >= 0; p++) {
        const int s = *p;
        const Bitboard att = bishop_attacks_from(s, c.occupied);
        attacks_of<Us>(r) |= att;

        // King attack, seen through the own queens: the same set unless the bishop sees one.
        const Bitboard own_queens = bitboards[Sd::QUEEN];
        const Bitboard xray = (att & own_queens) ? bishop_attacks_from(s, c.occupied & ~own_queens) : att;
        if (xray & enemy_zone) {
            c.attack_count[Us]++;
            c.attack_weight[Us] += 15;
        }
        c.minor_rook[Us] |= xray;

        // Pin or discovered-check candidate
        const int blocker = add_slider_line_info<Us>(r, s, LINES_BISHOP);
        if (blocker >= 0) score<Us>(c, PIN_PENALTY[PIN_ROW_BISHOP + Us][board[blocker]]);

        if (att & c.king_zone[Us]) score<Us>(c, S(4, 2));
        score<Us>(c, S(10, 10), count_upto15<Hw>(att & ranks_ahead<Us>(s) & c.mobility_area[Us]));

        // Attacks on enemy pieces
        if (att & bitboards[Sd::THEIR_PAWN] & ~their_pawn_attacks) score<Us>(c, S(6, 8));
        if (att & bitboards[Sd::THEIR_KNIGHT] & ~their_pawn_attacks) score<Us>(c, S(10, 10));
        if (att & (bitboards[Sd::THEIR_ROOK] | bitboards[Sd::THEIR_QUEEN])) {
            score<Us>(c, S(14, 20));
            c.threats[Us]++;
        }
        if (their_pawn_attacks & square_bit[s]) {
            score<Us>(c, S(-10, -14));
            c.threats[Them]++;
        }

        // Bad bishop and pawn targets on its square colour
        const bool dark = dark_square[s] != 0;
        const int white_count = dark ? c.pawn->white_dark : c.pawn->white_light;
        const int black_count = dark ? c.pawn->black_dark : c.pawn->black_light;
        const int own = Us == WHITE ? white_count : black_count;
        const int enemy = Us == WHITE ? black_count : white_count;
        score<Us>(c, S(-2, -2), own + enemy / 2);
        const Bitboard colour = dark ? DARK_SQUARES : LIGHT_SQUARES;
        const Bitboard behind = Us == WHITE ? ranks_below[s >> 3] : ranks_above[s >> 3];
        score<Us>(c, S(0, 4), count_all<Hw>(bitboards[Sd::THEIR_PAWN] & behind & colour & ~their_pawn_attacks));

        // Outpost
        if (outpost_square<Us>(s) && (c.pawn_attacks[Us] & square_bit[s])) {
            score<Us>(c, S(2, 4));
            if ((att & their_pieces & ~their_pawn_attacks) || (att & enemy_zone)) score<Us>(c, S(6, 8));
        }

        // Trapped by a pawn on the square it must leave through
        const int8_t* trap = Us == WHITE ? BISHOP_TRAP_WHITE : BISHOP_TRAP_BLACK;
        if (trap[s] && (pawns & square_bit[trap[s]])) {
            score<Us>(c, S(-80, -80));
            if (BISHOP_TRAP_SECOND[s] && (pawns & square_bit[BISHOP_TRAP_SECOND[s]])) score<Us>(c, S(-80, -80));
            continue;
        }
        // Shut in behind a pawn chain on either wing; a third pawn on the diagonal out of the
        // corner closes the last exit.
        constexpr auto at = [](int sq) { return Bitboard(1) << Sd::rel(sq); };
        constexpr Bitboard queenside = at(SQ_A1) | at(SQ_C1) | at(SQ_B2) | at(SQ_A3);
        constexpr Bitboard kingside = at(SQ_F1) | at(SQ_H1) | at(SQ_G2) | at(SQ_H3);
        if ((queenside | kingside) & square_bit[s]) {
            const bool on_queenside = (queenside & square_bit[s]) != 0;
            const Bitboard chain = on_queenside ? at(SQ_C3) | at(SQ_B4) : at(SQ_F3) | at(SQ_G4);
            const Bitboard third = on_queenside ? at(SQ_D2) | at(SQ_E3) : at(SQ_E2) | at(SQ_D3);
            if ((pawns & chain) == chain) {
                score<Us>(c, (pawns & third) ? S(-160, -160) : S(-80, -80));
                continue;
            }
        }

        // Mobility left by the pawns alone. Fewer blockers only widen the attack set, so two
        // free squares in the real one already rule the terms out.
        const Bitboard blocked = bitboards[Sd::PAWN] | their_pawn_attacks;
        if (!several(att & ~blocked)) {
            const Bitboard free_squares = bishop_attacks_from(s, pawns) & ~blocked;
            if (free_squares == 0)
                score<Us>(c, S(-60, -80));
            else if (!several(free_squares))
                score<Us>(c, S(-20, -30));
        }
    }
}

template <Color Us, bool Hw> void score_knights(PieceContext& c, PlyRecord* r) {
    using Sd = Side<Us>;
    constexpr Color Them = Sd::THEM;
    const Bitboard their_pawn_attacks = c.pawn_attacks[Them];
    const Bitboard enemy_zone = c.king_zone[Them];
    add_knight_checks<Us>(r);
    for (const int8_t* p = piece_list + piece_list_start[Sd::KNIGHT]; *p >= 0; p++) {
        const int s = *p;
        const Bitboard att = add_knight_attack_info<Us>(r, s);

        if (att & enemy_zone) {
            c.attack_count[Us]++;
            c.attack_weight[Us] += 15;
        }
        c.minor_rook[Us] |= att;

        if (att & c.king_zone[Us]) score<Us>(c, S(8, 4));
        score<Us>(c, S(12, 16), count_upto15<Hw>(att & ranks_ahead<Us>(s) & c.mobility_area[Us]));

        if (att & bitboards[Sd::THEIR_PAWN] & ~their_pawn_attacks) score<Us>(c, S(6, 8));
        if (att & bitboards[Sd::THEIR_BISHOP] & ~their_pawn_attacks) score<Us>(c, S(10, 10));

        // Few safe squares
        const Bitboard safe = att & ~bitboards[Sd::PAWN] & ~their_pawn_attacks;
        if (safe == 0)
            score<Us>(c, S(-40, -60));
        else if (!several(safe))
            score<Us>(c, S(-10, -20));

        // Attacks on rooks and queens: a fork of two counts as two threats
        const Bitboard heavy = att & (bitboards[Sd::THEIR_ROOK] | bitboards[Sd::THEIR_QUEEN]);
        if (heavy) {
            score<Us>(c, S(14, 20));
            c.threats[Us] += several(heavy) ? 2 : 1;
        }
        if (their_pawn_attacks & square_bit[s]) {
            score<Us>(c, S(-10, -14));
            c.threats[Them]++;
        }

        // Outpost
        if (outpost_square<Us>(s)) {
            score<Us>(c, S(4, 6));
            if (c.pawn_attacks[Us] & square_bit[s]) {
                score<Us>(c, S(4, 6));
                if ((att & bitboards[Sd::THEIR_PIECES] & ~their_pawn_attacks) || (att & enemy_zone)) {
                    score<Us>(c, relative_rank<Us>(s) == 4 ? S(14, 14) : S(10, 10));
                    const int file = s & 7;
                    if (file == 3 || file == 4) score<Us>(c, S(6, 6));
                }
            }
        }
    }
}

template <Color Us, bool Hw> void score_rooks(PieceContext& c, PlyRecord* r) {
    using Sd = Side<Us>;
    constexpr Color Them = Sd::THEM;
    const Bitboard their_pawn_attacks = c.pawn_attacks[Them];
    const Bitboard enemy_zone = c.king_zone[Them];
    const Bitboard their_pawns = bitboards[Sd::THEIR_PAWN];
    const Bitboard their_king = bitboards[Sd::THEIR_KING];
    const Bitboard own_heavy = bitboards[Sd::ROOK] | bitboards[Sd::QUEEN];
    for (const int8_t* p = piece_list + piece_list_start[Sd::ROOK]; *p >= 0; p++) {
        const int s = *p;
        const Bitboard att = rook_attacks_from(s, c.occupied);
        attacks_of<Us>(r) |= att;

        // King attack, seen through the own rooks and queens: the same set unless the rook
        // sees one.
        const Bitboard xray = (att & own_heavy) ? rook_attacks_from(s, c.occupied & ~own_heavy) : att;
        if (xray & enemy_zone) {
            c.attack_count[Us]++;
            c.attack_weight[Us] += 25;
        }
        c.minor_rook[Us] |= xray;

        const int blocker = add_slider_line_info<Us>(r, s, LINES_ROOK);
        if (blocker >= 0) score<Us>(c, PIN_PENALTY[PIN_ROW_ROOK + Us][board[blocker]]);

        if (att & c.king_zone[Us]) score<Us>(c, S(6, 2));
        // Both colours' rooks see the enemy union of bishops and knights only.
        score<Us>(c, S(4, 6),
                  count_upto15<Hw>(att & ~bitboards[Sd::PAWN] & ~their_pawn_attacks & ~c.minor[Them]));

        if (att & their_pawns & ~their_pawn_attacks) score<Us>(c, S(4, 6));
        if (att & (bitboards[Sd::THEIR_KNIGHT] | bitboards[Sd::THEIR_BISHOP]) & ~their_pawn_attacks)
            score<Us>(c, S(8, 10));
        if (att & bitboards[Sd::THEIR_QUEEN]) {
            score<Us>(c, S(10, 10));
            c.threats[Us]++;
        }
        if (their_pawn_attacks & square_bit[s]) {
            score<Us>(c, S(-14, -20));
            c.threats[Them]++;
        }

        // Half-open and open files
        const Bitboard file_ahead = front_span<Us>(s);
        if (!(bitboards[Sd::PAWN] & file_ahead)) {
            const Bitboard minors_hit =
                (bitboards[Sd::THEIR_KNIGHT] | bitboards[Sd::THEIR_BISHOP]) & their_pawn_attacks & file_ahead;
            if (their_pawns & file_ahead) {
                const int q = nearest_ahead<Us>(their_pawns & file_ahead);
                score<Us>(c, (their_pawns & attack_span<Us>(q)) ? S(6, 12) : S(16, 22));
            } else if (minors_hit) {
                const int q = nearest_ahead<Us>(minors_hit);
                score<Us>(c, (bitboards[Sd::PAWN] & attack_span<Them>(q)) ? S(36, 22) : S(26, 12));
            } else {
                score<Us>(c, S(46, 32));
            }
            if (their_king & file_ahead) score<Us>(c, S(30, 0));
        }

        // Outpost
        if (outpost_square<Us>(s) && (c.pawn_attacks[Us] & square_bit[s])) {
            const Bitboard targets = (bitboards[Sd::THEIR_PIECES] & ~their_pawn_attacks) | enemy_zone;
            score<Us>(c, (att & rank_mask[s >> 3] & targets) ? S(8, 12) : S(2, 4));
        }

        // The last three ranks; most rooks stand below them.
        const int rr = relative_rank<Us>(s);
        if (rr < 5) continue;
        const Bitboard pawns_or_king = their_pawns | their_king;
        if (rr == 7) {
            if (their_king & Sd::RANK_8) score<Us>(c, S(10, 20));
        } else if (rr == 6) {
            if (pawns_or_king & (Sd::RANK_7 | Sd::RANK_8)) {
                score<Us>(c, S(20, 60));
                if ((their_king & Sd::RANK_8) && (att & own_heavy & Sd::RANK_7)) score<Us>(c, S(20, 40));
            }
        } else if (rr == 5) {
            if (pawns_or_king & (Sd::RANK_6 | Sd::RANK_7 | Sd::RANK_8)) score<Us>(c, S(10, 30));
        }
    }
}

template <Color Us, bool Hw> void score_queens(PieceContext& c, PlyRecord* r) {
    using Sd = Side<Us>;
    constexpr Color Them = Sd::THEM;
    const Bitboard their_pawn_attacks = c.pawn_attacks[Them];
    const Bitboard enemy_zone = c.king_zone[Them];
    const int k = enemy_king_square<Us>();
    for (const int8_t* p = piece_list + piece_list_start[Sd::QUEEN]; *p >= 0; p++) {
        const int s = *p;
        const Bitboard att = queen_attacks_from(s, c.occupied);
        attacks_of<Us>(r) |= att;

        const int blocker = add_slider_line_info<Us>(r, s, LINES_QUEEN);
        if (blocker >= 0) {
            const int row = (line_type[k][s] & LINES_BISHOP) ? PIN_ROW_QUEEN_DIAGONAL : PIN_ROW_QUEEN_LINE;
            score<Us>(c, PIN_PENALTY[row + Us][board[blocker]]);
        }

        c.queen_attacks[Us] |= att;
        if (att & enemy_zone) {
            c.attack_count[Us]++;
            c.attack_weight[Us] += 40;
            c.queen_in_zone[Us] = true;
        }

        if (att & c.king_zone[Us]) score<Us>(c, S(10, 4));
        // Can exceed 15 squares: the exact count.
        score<Us>(c, S(4, 4),
                  count_all<Hw>(att & ~bitboards[Sd::PIECES] & ~their_pawn_attacks & ~c.minor_rook[Them]));

        if (att & bitboards[Sd::THEIR_PIECES] & ~their_pawn_attacks) score<Us>(c, S(8, 8));
        if (their_pawn_attacks & square_bit[s]) {
            score<Us>(c, S(-16, -24));
            c.threats[Them]++;
        }

        if (relative_rank<Us>(s) == 6 &&
            ((bitboards[Sd::THEIR_PAWN] | bitboards[Sd::THEIR_KING]) & (Sd::RANK_7 | Sd::RANK_8))) {
            score<Us>(c, S(10, 50));
            if ((bitboards[Sd::THEIR_KING] & Sd::RANK_8) && (att & bitboards[Sd::ROOK] & Sd::RANK_7))
                score<Us>(c, S(20, 30));
        }
    }
}

void hand_over(const PieceContext& c, EvalTerms& terms) {
    // Assigned, not added: the context's total already contains the score that came in with the
    // terms.
    terms.acc = c.acc;
    terms.white_pawn_attacks = c.pawn_attacks[WHITE];
    terms.black_pawn_attacks = c.pawn_attacks[BLACK];
    terms.white_minor_rook_attacks = c.minor_rook[WHITE];
    terms.black_minor_rook_attacks = c.minor_rook[BLACK];
    terms.white_queen_attacks = c.queen_attacks[WHITE];
    terms.black_queen_attacks = c.queen_attacks[BLACK];
    terms.white_attack_count = c.attack_count[WHITE];
    terms.white_attack_weight = c.attack_weight[WHITE];
    terms.black_attack_count = c.attack_count[BLACK];
    terms.black_attack_weight = c.attack_weight[BLACK];
    terms.white_threats = c.threats[WHITE];
    terms.black_threats = c.threats[BLACK];
    terms.white_queen_in_zone = c.queen_in_zone[WHITE];
    terms.black_queen_in_zone = c.queen_in_zone[BLACK];
}

template <bool Hw> bool piece_terms(EvalTerms& terms) {
    PlyRecord* r = current_record;
    PieceContext c{};
    c.acc = terms.acc;
    c.pawn = terms.pawn;
    c.occupied = bitboards[ALL_PIECES];
    c.pawn_attacks[WHITE] = pawn_attack_set<WHITE>(bitboards[WHITE_PAWN]);
    c.pawn_attacks[BLACK] = pawn_attack_set<BLACK>(bitboards[BLACK_PAWN]);
    c.mobility_area[WHITE] = (~c.pawn_attacks[BLACK] & ~bitboards[WHITE_PIECES]) |
                             (bitboards[BLACK_PIECES] & ~bitboards[BLACK_PAWN]);
    c.mobility_area[BLACK] = (~c.pawn_attacks[WHITE] & ~bitboards[BLACK_PIECES]) |
                             (bitboards[WHITE_PIECES] & ~bitboards[WHITE_PAWN]);
    c.king_zone[WHITE] = king_area[white_king_square];
    c.king_zone[BLACK] = king_area[black_king_square];
    c.attack_count[WHITE] = (c.pawn_attacks[WHITE] & c.king_zone[BLACK]) ? 1 : 0;
    c.attack_count[BLACK] = (c.pawn_attacks[BLACK] & c.king_zone[WHITE]) ? 1 : 0;

    // Blocked pawns
    score<WHITE>(c, pack_score(-6, -20), count_all<Hw>((bitboards[WHITE_PAWN] << 8) & c.occupied));
    score<BLACK>(c, pack_score(-6, -20), count_all<Hw>((bitboards[BLACK_PAWN] >> 8) & c.occupied));

    score_bishops<WHITE, Hw>(c, r);
    score_knights<WHITE, Hw>(c, r);
    score_bishops<BLACK, Hw>(c, r);
    score_knights<BLACK, Hw>(c, r);
    c.minor[WHITE] = c.minor_rook[WHITE];
    c.minor[BLACK] = c.minor_rook[BLACK];
    score_rooks<WHITE, Hw>(c, r);
    score_rooks<BLACK, Hw>(c, r);
    score_queens<WHITE, Hw>(c, r);
    // White to move with the Black king in check: Black's last move was illegal. The side to
    // move alternates from node to node: both tests are combined into one well-predicted jump.
    const bool white_moves = white_to_move != 0;
    if (white_moves & (r->black_king_checkers != 0)) {
        hand_over(c, terms);
        return false;
    }
    score_queens<BLACK, Hw>(c, r);
    hand_over(c, terms);
    return white_moves | (r->white_king_checkers == 0);
}

} // namespace

bool eval_piece_terms(EvalTerms& terms) {
    return use_hardware_popcount ? piece_terms<true>(terms) : piece_terms<false>(terms);
}
