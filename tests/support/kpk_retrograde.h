// King and pawn against king solved by retrograde analysis: what the engine's constant
// bitbase was generated from, and what the tests check it against.
#pragma once

#include <cstdint>
#include <cstring>

#include "evaluation/endgame_scorers.h"
#include "position/tables.h"

namespace kpk_retrograde {

constexpr int rank_of(int s) { return s >> 3; }
constexpr int file_of(int s) { return s & 7; }
inline Bitboard bit(int s) { return Bitboard(1) << s; }


enum KpkState : uint8_t { KPK_UNKNOWN, KPK_WIN, KPK_DRAW, KPK_INVALID };

inline int kpk_index(int defender_to_move, int a, int d, int p) {
    return ((defender_to_move * 64 + a) * 64 + d) * 64 + p;
}

// After a promotion on q with the defender to move: does the new piece win? It fails when
// the defender takes it or has no move without being in check.
inline bool promotion_wins(int a, int d, int q) {
    if ((king_attacks[d] & bit(q)) && !(king_attacks[a] & bit(q)))
        return false;
    for (int kind = 0; kind < 2; kind++) { // queen, then rook against the stalemate
        const Bitboard occupied = bit(a) | bit(q);
        const Bitboard att = kind == 0 ? queen_attacks_from(q, occupied) : rook_attacks_from(q, occupied);
        const Bitboard escapes = king_attacks[d] & ~att & ~king_attacks[a] & ~bit(a);
        if (escapes || (att & bit(d)))
            return true;
    }
    return false;
}

inline KpkState kpk_attacker_move(const uint8_t* state, int a, int d, int p) {
    bool unknown = false;
    for (Bitboard m = king_attacks[a] & ~king_area[d] & ~bit(p); m; m &= m - 1) {
        const uint8_t s = state[kpk_index(1, lsb(m), d, p)];
        if (s == KPK_WIN)
            return KPK_WIN;
        unknown |= s == KPK_UNKNOWN;
    }
    const int up = p + 8;
    if (up != a && up != d) {
        if (rank_of(up) == 7) {
            if (promotion_wins(a, d, up))
                return KPK_WIN;
        } else {
            const uint8_t s = state[kpk_index(1, a, d, up)];
            if (s == KPK_WIN)
                return KPK_WIN;
            unknown |= s == KPK_UNKNOWN;
            const int up2 = p + 16;
            if (rank_of(p) == 1 && up2 != a && up2 != d) {
                const uint8_t s2 = state[kpk_index(1, a, d, up2)];
                if (s2 == KPK_WIN)
                    return KPK_WIN;
                unknown |= s2 == KPK_UNKNOWN;
            }
        }
    }
    return unknown ? KPK_UNKNOWN : KPK_DRAW;
}

inline KpkState kpk_defender_move(const uint8_t* state, int a, int d, int p) {
    const Bitboard moves = king_attacks[d] & ~king_area[a] & ~pawn_attacks_white[p];
    if (moves == 0)
        return (pawn_attacks_white[p] & bit(d)) ? KPK_WIN : KPK_DRAW;
    bool unknown = false;
    for (Bitboard m = moves; m; m &= m - 1) {
        const int to = lsb(m);
        if (to == p)
            return KPK_DRAW; // the pawn falls (it is not guarded: guarded squares are excluded)
        const uint8_t s = state[kpk_index(0, a, to, p)];
        if (s == KPK_DRAW)
            return KPK_DRAW;
        unknown |= s == KPK_UNKNOWN;
    }
    return unknown ? KPK_UNKNOWN : KPK_WIN;
}


// Fills out (KPK_BITBASE_SIZE bytes, laid out as kpk_bitbase) with the attacker's wins.
inline void build_kpk_bitbase(uint8_t* out) {
    static uint8_t state[2 * 64 * 64 * 64];
    std::memset(state, KPK_UNKNOWN, sizeof state);
    for (int stm = 0; stm < 2; stm++)
        for (int a = 0; a < 64; a++)
            for (int d = 0; d < 64; d++)
                for (int p = 0; p < 64; p++) {
                    const bool invalid = rank_of(p) == 0 || rank_of(p) == 7 || a == d || a == p ||
                                         d == p || (king_attacks[a] & bit(d)) ||
                                         (stm == 0 && (pawn_attacks_white[p] & bit(d)));
                    if (invalid)
                        state[kpk_index(stm, a, d, p)] = KPK_INVALID;
                }
    for (bool changed = true; changed;) {
        changed = false;
        for (int stm = 0; stm < 2; stm++)
            for (int a = 0; a < 64; a++)
                for (int d = 0; d < 64; d++)
                    for (int p = 8; p < 56; p++) {
                        uint8_t& s = state[kpk_index(stm, a, d, p)];
                        if (s != KPK_UNKNOWN)
                            continue;
                        const KpkState n = stm == 0 ? kpk_attacker_move(state, a, d, p)
                                                    : kpk_defender_move(state, a, d, p);
                        if (n != KPK_UNKNOWN) {
                            s = n;
                            changed = true;
                        }
                    }
    }
    // Whatever is still undecided cannot be forced: a draw.
    std::memset(out, 0, KPK_BITBASE_SIZE);
    for (int stm = 0; stm < 2; stm++)
        for (int a = 0; a < 64; a++) {
            if (file_of(a) >= 4)
                continue;
            for (int d = 0; d < 64; d++)
                for (int p = 8; p < 56; p++)
                    if (state[kpk_index(stm, a, d, p)] == KPK_WIN)
                        out[384 * a + 1536 * stm + 6 * d + rank_of(p) - 1] |=
                            uint8_t(1u << file_of(p));
        }
}


} // namespace kpk_retrograde
