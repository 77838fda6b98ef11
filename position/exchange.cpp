// Static exchange test: after a move (not yet made), can the opponent win more than SEE_MARGIN
// on its destination by captures there? A threshold test that stops as soon as the outcome
// relative to the margin is known; s is the balance from the mover's side.
#include "position/movegen.h"
#include "position/side.h"

// clang-format off
const int32_t see_value[16] = {
    0, 9999, 100, 325, 325, 500, 975,  // EMPTY, WHITE_KING .. WHITE_QUEEN
    0, 9999, 100, 325, 325, 500, 975,  // 7, BLACK_KING .. BLACK_QUEEN
    0, 0,
};
// clang-format on

namespace {

constexpr int PAWN_DOWN_MARGIN = SEE_MARGIN - 100;    // a pawn's capture alone sinks it
constexpr int MINOR_DOWN_MARGIN = SEE_MARGIN - 325;   // a knight's or bishop's capture alone
constexpr int KING_TOOK = 9999;                       // a king's capture stands only unanswered

struct Exchange {
    int t;
    Bitboard occ;        // occupancy with every piece that has captured (and the mover) lifted
    Bitboard attackers;  // pieces of both sides still able to capture on t
    Bitboard diagonal;   // diagonal sliders allowed to take part
    Bitboard straight;   // straight sliders allowed to take part
};

// Lift the least valuable attacker of colour C (pawn, knight, bishop, rook, queen; of one kind
// the lowest square) and add the sliders it uncovers. Returns its value, 0 when only the king
// is left.
template <Color C> inline int take_least_valuable(Exchange& x) {
    using S = Side<C>;
    for (int piece = S::PAWN; piece <= S::QUEEN; piece++) {
        Bitboard b = x.attackers & bitboards[piece];
        if (!b) continue;
        const int sq = lsb(b);
        x.attackers &= ~square_bit[sq];
        if (piece == S::KNIGHT) return see_value[piece];
        x.occ &= ~square_bit[sq];
        const bool diagonal_ray = piece != S::ROOK && (piece != S::QUEEN || (line_type[sq][x.t] & 3));
        if (diagonal_ray) x.attackers |= bishop_attacks_from(x.t, x.occ) & x.diagonal & x.occ;
        else x.attackers |= rook_attacks_from(x.t, x.occ) & x.straight & x.occ;
        return see_value[piece];
    }
    return 0;
}

// The test past its first step, out of line so that the common unattacked case saves no
// registers.
template <Color Us> [[gnu::noinline]] int see_exchange(uint32_t move) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    const int f = move_from(move), t = move_to(move);
    PlyRecord* r = current_record;

    int s = see_value[board[t]] - see_value[board[f]];

    // Defenders pinned to their king sit out, unless the mover is the pinner or the
    // destination lies on the pin line.
    const int k = gen::king_square_of<Them>();
    const int8_t* pinner = enemy_king_blocker_slider<Us>(r);
    Bitboard pinned = 0;
    for (Bitboard b = enemy_king_blockers<Us>(r) & bitboards[S::THEIR_PIECES]; b; b &= b - 1) {
        const int c = lsb(b);
        if (pinner[c] == f || line_type[t][c] == line_type[c][k]) continue;
        pinned |= square_bit[c];
    }

    // The first reply, decided early when a pawn, knight or bishop alone sinks the move.
    const Bitboard their_pawns = gen::pawn_attacks_of<Us>(t) & bitboards[S::THEIR_PAWN] & ~pinned;
    if (s < PAWN_DOWN_MARGIN && their_pawns) return 0;
    const Bitboard knights = knight_attacks[t] & ((bitboards[S::THEIR_KNIGHT] & ~pinned) | bitboards[S::KNIGHT]);
    if (s < MINOR_DOWN_MARGIN && (knights & bitboards[S::THEIR_KNIGHT])) return 0;

    Exchange x;
    x.t = t;
    x.occ = bitboards[ALL_PIECES] & ~square_bit[f] & ~square_bit[t];
    x.diagonal = ((bitboards[S::THEIR_BISHOP] | bitboards[S::THEIR_QUEEN]) & ~pinned) | bitboards[S::BISHOP] |
                 bitboards[S::QUEEN];
    x.attackers = knights | (bishop_attacks_from(t, x.occ) & x.diagonal);
    if (s < MINOR_DOWN_MARGIN && (x.attackers & bitboards[S::THEIR_BISHOP])) return 0;

    x.straight = ((bitboards[S::THEIR_ROOK] | bitboards[S::THEIR_QUEEN]) & ~pinned) | bitboards[S::ROOK] |
                 bitboards[S::QUEEN];
    x.attackers |= (rook_attacks_from(t, x.occ) & x.straight) |
                   (king_attacks[t] & (bitboards[WHITE_KING] | bitboards[BLACK_KING])) | their_pawns |
                   (gen::pawn_attacks_of<Them>(t) & bitboards[S::PAWN]);
    x.attackers &= x.occ;
    if (!(x.attackers & bitboards[S::THEIR_PIECES])) return 1;

    for (;;) {
        // The opponent captures.
        if (int value = take_least_valuable<Them>(x)) {
            s += value;
            if (s < SEE_MARGIN) return 0;  // even if we retake, we stay below the margin
        } else {
            if (s == -KING_TOOK) return 0;  // our king took last onto a guarded square
            s = KING_TOOK;
        }
        // We recapture.
        if (!(x.attackers & bitboards[S::PIECES])) return 0;
        if (int value = take_least_valuable<Us>(x)) {
            s -= value;
            if (s >= SEE_MARGIN) return 1;  // even if they retake, we stay within the margin
        } else {
            if (s == KING_TOOK) return 1;  // their king took onto a guarded square
            s = -KING_TOOK;
        }
        if (!(x.attackers & bitboards[S::THEIR_PIECES])) return 1;
    }
}

template <Color Us> inline int see_ok_body(uint32_t move) {
    const int f = move_from(move), t = move_to(move);
    if (!((square_bit[f] | square_bit[t]) & attacks_of<~Us>(current_record))) return 1;
    return see_exchange<Us>(move);
}

}  // namespace

int see_ok_white(uint32_t move) { return see_ok_body<WHITE>(move); }
int see_ok_black(uint32_t move) { return see_ok_body<BLACK>(move); }
