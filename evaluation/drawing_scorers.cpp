// Drawing rules for endings that the material alone would call won. Each rule is written once
// for the side it is about and mirrored through Side<Us>: relative squares (Side::rel) for
// ranks, real squares for everything the record holds (attack maps, checkers, blockers).
#include "evaluation/drawing_scorers.h"

#include <algorithm>
#include <cstdlib>

#include "evaluation/attack_maps.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"

namespace {

// Squares by name, a1 = 0.
enum : int {
    A1 = 0, B1, C1, D1, E1, F1, G1, H1,
    A2 = 8, B2, C2, D2, E2, F2, G2, H2,
    A6 = 40, B6, C6, D6, E6, F6, G6, H6,
    A7 = 48, B7, C7, D7, E7, F7, G7, H7,
    A8 = 56, B8, C8, D8, E8, F8, G8, H8,
};

constexpr Bitboard DIAGONAL_A1H8 = 0x8040201008040201ull;
constexpr Bitboard DIAGONAL_A8H1 = 0x0102040810204080ull;

inline int rank_of_square(int s) { return s >> 3; }
inline int file_of_square(int s) { return s & 7; }
inline int chebyshev(int a, int b) {
    return std::max(std::abs(file_of_square(a) - file_of_square(b)),
                    std::abs(rank_of_square(a) - rank_of_square(b)));
}

template <Color Us> inline int king_of() {
    if constexpr (Us == WHITE) return white_king_square;
    else return black_king_square;
}
template <Color Us> inline bool to_move() { return (white_to_move != 0) == (Us == WHITE); }
template <Color Us> inline Bitboard attacks_by(const PlyRecord* r) {
    if constexpr (Us == WHITE) return r->white_attacks;
    else return r->black_attacks;
}
// The pieces giving check to the king of side Us, and the pieces pinned to it or uncovering
// a check on it.
template <Color Us> inline Bitboard checkers_of(const PlyRecord* r) {
    if constexpr (Us == WHITE) return r->white_king_checkers;
    else return r->black_king_checkers;
}
template <Color Us> inline Bitboard blockers_of(const PlyRecord* r) {
    if constexpr (Us == WHITE) return r->white_king_blockers;
    else return r->black_king_blockers;
}
// The file squares a pawn of side Us still has to cross.
template <Color Us> inline Bitboard front_span(int s) {
    if constexpr (Us == WHITE) return front_span_white[s];
    else return front_span_black[s];
}
// The square named from the view of side Us, as a set.
template <Color Us> inline Bitboard rel_bit(int s) { return square_bit[Side<Us>::rel(s)]; }

inline Bitboard bishop_attacks_here(int s) { return bishop_attacks_from(s, bitboards[ALL_PIECES]); }
// A bishop controls what it attacks and the square it stands on.
inline Bitboard bishop_control(int s) { return bishop_attacks_here(s) | square_bit[s]; }

// Rook against the pawn of side Us: the rook cannot win when the defending king stays close
// to its pawn and the rook's king comes too late.
template <Color Us> int krkp(int s) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    const PlyRecord* r = current_record;
    const int p = lsb(bitboards[S::PAWN]);
    const int rook = lsb(bitboards[S::THEIR_ROOK]);
    const int wk = king_of<Us>(), bk = king_of<Them>();
    const int btm = to_move<Them>() ? 1 : 0;
    const int q = S::rel(A8 + file_of_square(p));

    // The rook's king already stands in front of the pawn.
    if (king_area[bk] & front_span<Us>(p)) return s;
    const int rp = rank_of_square(S::rel(p));
    const int rwk = rank_of_square(S::rel(wk)), rbk = rank_of_square(S::rel(bk));
    if (rp < 5 && rwk < rp) return s;
    // The pawn's king must support its pawn.
    const int dw = chebyshev(wk, p);
    const int lim = btm && (attacks_by<Them>(r) & square_bit[p]) ? 1 : 2;
    if (dw > lim) return s;

    // Race of the pawn (R) against the rook's king (B) to the queening square.
    const int R = chebyshev(wk, q) - rp + 5 + (file_of_square(rook) == file_of_square(p) ? 1 : 0);
    int B = chebyshev(bk, q) - btm;
    const int fp = file_of_square(p), fw = file_of_square(wk), fb = file_of_square(bk);
    if (((fw < fp && fb < fp) || (fw > fp && fb > fp)) && rbk <= rwk) B++;
    if (((fb < fw && fw < fp) || (fp < fw && fw < fb)) && rbk <= rwk) B++;
    if (B <= R) return s;

    const int dB = chebyshev(bk, p) - btm;
    if (dw < dB) return 0;
    if (rp > rbk + btm) return 0;
    return s;
}

// Queen against rook and pawns of side Us (the defender): the rook on its third rank guarded
// by a pawn, the king behind beside that pawn, and the queen's king kept out.
template <Color Us> int kqkr_fortress(int s) {
    using S = Side<Us>;
    if (Us == WHITE ? !(s < 0) : !(s > 0)) return s;
    const int dk = king_of<Us>(), ak = king_of<~Us>();
    if (S::rel(ak) < 24) return s; // below a4, seen from the defender
    if (S::rel(dk) >= 16) return s;
    const Bitboard second = bitboards[S::PAWN] & S::RANK_2;
    if (!(bitboards[S::ROOK] & S::RANK_3 & pawn_attack_set<Us>(second))) return s;
    if (!(king_attacks[dk] & second)) return s;
    return 0;
}

// Queen of side Us against a pawn on its seventh rank (the defender's second): the rook's
// and bishop's pawns draw when the queen's king is too far away.
template <Color Us> int kqkp(int s) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    const PlyRecord* r = current_record;
    // n maps real squares to squares from the queen side's view, and back.
    int n = S::rel(0);
    int p = lsb(bitboards[S::THEIR_PAWN]) ^ n;
    if (p != A2 && p != C2 && p != F2 && p != H2) return s;
    const bool qtm = to_move<Us>();
    const int lim = qtm && (attacks_by<Us>(r) & square_bit[p ^ n]) ? 1 : 2;
    int q = lsb(bitboards[S::QUEEN]) ^ n;
    if (q == p - 8) return s;
    int bk = king_of<Them>() ^ n, wk = king_of<Us>() ^ n;
    if (rank_of_square(bk) > lim) return s;
    if (chebyshev(bk, p) > lim && !(p == C2 && bk == A1) && !(p == F2 && bk == H1)) return s;

    // The f- and h-pawns as c- and a-pawns.
    if (file_of_square(p) == 5 || file_of_square(p) == 7) {
        n ^= 7;
        p ^= 7;
        q ^= 7;
        bk ^= 7;
        wk ^= 7;
    }

    // The queen's king too far away to help.
    const int fwk = file_of_square(wk);
    if (p == A2) {
        if (fwk > 4 || wk > 35) s = 0;
    } else if (file_of_square(bk) <= 1) {
        if ((fwk > 4 || wk > 26) && (chebyshev(bk, p) < 2 || fwk == 7 || wk > 35)) s = 0;
    } else {
        if (fwk == 7 || wk > 35) s = 0;
    }

    if (qtm || checkers_of<Them>(r)) return s;
    const int promotion = p - 8;
    if (chebyshev(bk, promotion) == 1) return 0;
    if (file_of_square(q) == file_of_square(p)) return s;
    return attacks_by<Us>(r) & square_bit[promotion ^ n] ? s : 0;
}

// A lone bishop of side Us against one pawn: drawn once the bishop holds the pawn's path.
template <Color Us> int bishop_vs_pawn(int s) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    const PlyRecord* r = current_record;
    const int b = lsb(bitboards[S::BISHOP]);
    const int p = lsb(bitboards[S::THEIR_PAWN]);
    const Bitboard att = bishop_attacks_here(b);
    if (to_move<Us>() && (att & square_bit[p])) s = 0;
    if ((att | square_bit[b]) & front_span<Them>(p)) {
        if (to_move<Us>()) return 0;
        // The pawn side to move may take an undefended bishop.
        if ((attacks_by<Them>(r) & square_bit[b]) && !(attacks_by<Us>(r) & square_bit[b])) return s;
        return 0;
    }
    return s;
}

// A lone bishop of side Us against two pawns: drawn when each pawn is held by the king in
// front of it or by the bishop on its path.
template <Color Us> int bishop_vs_two_pawns(int s) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    const Bitboard control = bishop_control(lsb(bitboards[S::BISHOP]));
    const Bitboard king = square_bit[king_of<Us>()];
    for (Bitboard pawns = bitboards[S::THEIR_PAWN]; pawns; pawns &= pawns - 1) {
        const Bitboard path = front_span<Them>(lsb(pawns));
        if (!(path & king) && !(path & control)) return s;
    }
    return 0;
}

// Opposite bishops, the pawn of side Us against at most one: the defending bishop or king on
// the pawn's path holds the draw.
template <Color Us> int opposite_bishops_pawn(int s) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    const PlyRecord* r = current_record;
    const int p = lsb(bitboards[S::PAWN]);
    const int b = lsb(bitboards[S::THEIR_BISHOP]);
    const int dk = king_of<Them>();
    if (rank_of_square(S::rel(p)) <= 4) return 0;
    const Bitboard path = front_span<Us>(p);
    if ((path & square_bit[dk]) && dark_square[dk] == dark_square[b]) return 0;
    const Bitboard att = bishop_attacks_here(b);
    if ((att | square_bit[b]) & path) {
        if (to_move<Them>()) return 0;
        if ((attacks_by<Us>(r) & square_bit[b]) && !(attacks_by<Them>(r) & square_bit[b])) return s;
        return 0;
    }
    if (to_move<Us>()) return s;
    if (checkers_of<Them>(r)) return s;
    if (att & square_bit[p]) return 0;
    return s;
}

// Same-coloured bishops, the one pawn belongs to side Us. Squares are turned so that the pawn
// moves up and the bishops stand on dark squares.
template <Color Us> int same_bishops_pawn(int s) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    const PlyRecord* r = current_record;
    const int p = lsb(bitboards[S::PAWN]);
    const bool dark = dark_square[lsb(bitboards[S::BISHOP])] != 0;
    int n;
    if constexpr (Us == WHITE) n = dark ? 0 : 7;
    else n = dark ? 63 : 56;
    const int np = p ^ n, nd = king_of<Them>() ^ n, na = king_of<Us>() ^ n;
    const int m = to_move<Them>() ? 1 : 0;

    // The defender takes the pawn with a bishop that is free to move.
    if (m && !checkers_of<Them>(r)) {
        for (Bitboard bs = bitboards[S::THEIR_BISHOP] & ~blockers_of<Them>(r); bs; bs &= bs - 1)
            if (bishop_attacks_here(lsb(bs)) & square_bit[p]) return 0;
    }
    // The defending king blockades on a square the bishops cannot reach.
    const int fd = file_of_square(nd), rd = rank_of_square(nd);
    if (fd == file_of_square(np) && rd > rank_of_square(np) && ((fd + rd) & 1)) return 0;

    // The defending king beside and behind the pawn, the other king no nearer than it, except
    // with the pawn on squares from which it wins anyway.
    // h4; a5 g5 h5; a6 b6 f6 g6 h6; a7 b7 c7 e7 f7 g7 h7; the whole eighth rank.
    constexpr Bitboard WINNING_SQUARES = 0xfff7e3c180000000ull;
    if (chebyshev(np, nd) == 1 && rd < rank_of_square(np) && std::abs(fd - file_of_square(na)) <= m &&
        !(WINNING_SQUARES & square_bit[np]))
        return 0;
    return s;
}

// Opposite bishops, two pawns of side Us against at most two: blockades and corner fortresses.
template <Color Us> int opposite_bishops_two_pawns(int s) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    constexpr int sign = Us == WHITE ? 1 : -1;
    const PlyRecord* r = current_record;
    const Bitboard pawns = bitboards[S::PAWN];
    // c the less and c2 the more advanced pawn, by square number.
    const int c = Us == WHITE ? lsb(pawns) : msb(pawns);
    const int c2 = Us == WHITE ? msb(pawns) : lsb(pawns);
    const int b = lsb(bitboards[S::THEIR_BISHOP]);
    const int dk = king_of<Them>();
    const int V = sign * (40 - 20 * std::min(popcount(bitboards[S::THEIR_PAWN]), 2));

    const int fd = std::abs(file_of_square(c) - file_of_square(c2));
    if (fd > 2) return s;
    if (fd == 2 && rank_of_square(S::rel(c)) == 6 && rank_of_square(S::rel(c2)) == 6) return s;

    // One pawn blockaded by the king, the other's next square held by the bishop.
    const int L = sign * 8 * (rank_of_square(S::rel(c)) + rank_of_square(S::rel(c2)));
    const Bitboard control = bishop_control(b);
    const bool king_on_bishop_colour = dark_square[dk] == dark_square[b];
    if (dk == c + S::UP && king_on_bishop_colour && (control & square_bit[c2 + S::UP])) return L;
    if (dk == c2 + S::UP && king_on_bishop_colour && (control & square_bit[c + S::UP])) return L;

    // Connected pawns: the king takes the front pawn.
    if (fd <= 1 && to_move<Them>() && (king_attacks[dk] & square_bit[c2]) && (control & square_bit[c2]) &&
        !(checkers_of<Them>(r) & ~square_bit[c2]))
        return V;

    // Rook's and knight's pawns on the sixth, the corner held.
    const Bitboard king_zone = king_area[dk];
    if (pawns == (rel_bit<Us>(A6) | rel_bit<Us>(B6)) && (control & rel_bit<Us>(A8)) && (king_zone & rel_bit<Us>(B8)))
        return V;
    if (pawns == (rel_bit<Us>(G6) | rel_bit<Us>(H6)) && (control & rel_bit<Us>(H8)) && (king_zone & rel_bit<Us>(G8)))
        return V;

    // Corner fortresses. The long diagonals swap under the rank mirror.
    const Bitboard long_diagonal = Us == WHITE ? DIAGONAL_A1H8 : DIAGONAL_A8H1;
    const Bitboard other_diagonal = Us == WHITE ? DIAGONAL_A8H1 : DIAGONAL_A1H8;
    const Bitboard king = square_bit[dk];
    bool corner_i;
    // White's pattern asks only for the rear pawn on g6; Black's names both of its pawns.
    if constexpr (Us == WHITE) corner_i = c == G6;
    else corner_i = pawns == (rel_bit<Us>(G6) | rel_bit<Us>(H7)) || pawns == (rel_bit<Us>(G6) | rel_bit<Us>(H6));
    if ((long_diagonal & square_bit[b]) && corner_i && (king & (rel_bit<Us>(G8) | rel_bit<Us>(F8)))) return V;
    if (b == S::rel(F8) && pawns == (rel_bit<Us>(G6) | rel_bit<Us>(H6)) && (king & (rel_bit<Us>(G8) | rel_bit<Us>(H8))))
        return V;
    if ((other_diagonal & square_bit[b]) &&
        (pawns == (rel_bit<Us>(B6) | rel_bit<Us>(A7)) || pawns == (rel_bit<Us>(B6) | rel_bit<Us>(A6))) &&
        (king & (rel_bit<Us>(B8) | rel_bit<Us>(C8))))
        return V;
    if (b == S::rel(C8) && pawns == (rel_bit<Us>(B6) | rel_bit<Us>(A6)) && (king & (rel_bit<Us>(A8) | rel_bit<Us>(B8))))
        return V;
    return s;
}

// Rook and pawn of side Us against a lone bishop: the blockade in front of a c- or f-pawn, and
// the rook's pawn with the bishop of the wrong colour for the pawn side.
template <Color Us> int krp_vs_kb(int s) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    constexpr int sign = Us == WHITE ? 1 : -1;
    const PlyRecord* r = current_record;
    const int p = lsb(bitboards[S::PAWN]);
    const int b = lsb(bitboards[S::THEIR_BISHOP]);
    const Bitboard king_zone = king_area[king_of<Them>()];
    const Bitboard att = bishop_attacks_here(b);
    const int rp = S::rel(p);
    if (rp == F6 || rp == C6) {
        const Bitboard front = square_bit[p + S::UP];
        if (((att & front) || checkers_of<Us>(r) || to_move<Them>()) && (king_zone & front)) return sign * 100;
    }
    // Square colours seen from side Us: the rank mirror turns dark squares light.
    const bool relative_dark = dark_square[S::rel(b)] != 0;
    if (file_of_square(p) == 0 && rank_of_square(rp) >= 4 && relative_dark && (king_zone & rel_bit<Us>(B7)) &&
        (att & rel_bit<Us>(A7)))
        return sign * 100;
    if (file_of_square(p) == 7 && rank_of_square(rp) >= 4 && !relative_dark && (king_zone & rel_bit<Us>(G7)) &&
        (att & rel_bit<Us>(H7)))
        return sign * 100;
    return s;
}

} // namespace

int eg_krkp_black_pawn(int score, int, const PawnEntry*) { return krkp<BLACK>(score); }
int eg_krkp_white_pawn(int score, int, const PawnEntry*) { return krkp<WHITE>(score); }
int eg_kqkr_fortress_black(int score, int, const PawnEntry*) { return kqkr_fortress<BLACK>(score); }
int eg_kqkr_fortress_white(int score, int, const PawnEntry*) { return kqkr_fortress<WHITE>(score); }

// The side with the queen is read from the board: the score's sign could name a side that has
// no queen.
int eg_kqkp(int score, int, const PawnEntry*) {
    return bitboards[WHITE_QUEEN] ? kqkp<WHITE>(score) : kqkp<BLACK>(score);
}
int eg_bishop_vs_pawn(int score, int, const PawnEntry*) {
    return bitboards[WHITE_BISHOP] ? bishop_vs_pawn<WHITE>(score) : bishop_vs_pawn<BLACK>(score);
}
int eg_same_bishops_pawn(int score, int, const PawnEntry*) {
    return bitboards[WHITE_PAWN] ? same_bishops_pawn<WHITE>(score) : same_bishops_pawn<BLACK>(score);
}
int eg_opposite_bishops_pawn(int score, int, const PawnEntry*) {
    if (bitboards[WHITE_PAWN] && score > 0) return opposite_bishops_pawn<WHITE>(score);
    if (bitboards[BLACK_PAWN] && score < 0) return opposite_bishops_pawn<BLACK>(score);
    return score;
}
int eg_bishop_vs_two_pawns(int score, int, const PawnEntry*) {
    return bitboards[WHITE_BISHOP] ? bishop_vs_two_pawns<WHITE>(score) : bishop_vs_two_pawns<BLACK>(score);
}
int eg_opposite_bishops_two_pawns(int score, int, const PawnEntry*) {
    if (popcount(bitboards[WHITE_PAWN]) >= 2 && score > 0) return opposite_bishops_two_pawns<WHITE>(score);
    if (popcount(bitboards[BLACK_PAWN]) >= 2 && score < 0) return opposite_bishops_two_pawns<BLACK>(score);
    return score;
}
int eg_krp_vs_kb(int score, int, const PawnEntry*) {
    return bitboards[WHITE_ROOK] ? krp_vs_kb<WHITE>(score) : krp_vs_kb<BLACK>(score);
}
