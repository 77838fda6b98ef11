// The endgame scorer table and the scorers that decide technical endings: a lone minor piece
// with pawns, a side without moves, bare minor pieces, bishop and knight against king, king
// and pawn against king, and pawn races.
#include "evaluation/endgame_scorers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "evaluation/attack_maps.h"
#include "evaluation/drawing_scorers.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"

EndgameScorer endgame_scorers[ENDGAME_SCORER_SLOTS];

const uint8_t KBNK_KING_DISTANCE[8] = {0, 0, 100, 80, 40, 20, 0, 0};

// clang-format off
const int32_t KBNK_CORNER[64] = {   // rank 1 first, files a-h
    200, 180, 160, 140, 120, 100,  80,  60,
    180, 160, 140, 120, 100,  80,  60,  80,
    160, 140, 110,  80,  80,  50,  80, 100,
    140, 120,  80,  40,  20,  80, 100, 120,
    120, 100,  80,  20,  40,  80, 120, 140,
    100,  80,  50,  80,  80, 110, 140, 160,
     80,  60,  80, 100, 120, 140, 160, 180,
     60,  80, 100, 120, 140, 160, 180, 200,
};
// clang-format on

namespace {

constexpr int rank_of(int s) { return s >> 3; }
constexpr int file_of(int s) { return s & 7; }
inline int chebyshev(int a, int b) {
    return std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
}
inline Bitboard bit(int s) { return Bitboard(1) << s; }
inline int eg_half(PackedScore s) { return int16_t(uint16_t(uint32_t(s) & 0xffff)); }

template <Color Us> int king_square() {
    return Us == WHITE ? white_king_square : black_king_square;
}
template <Color Us> bool to_move() { return (white_to_move != 0) == (Us == WHITE); }

// The pawn of side Us that has gone least far.
template <Color Us> int rearmost(Bitboard pawns) { return Us == WHITE ? lsb(pawns) : msb(pawns); }

// ---------------------------------------------------------------------------------------------
// Slots 1 and 2: the stronger side's only piece is one knight or bishop.

template <Color Us> int minor_pawns(int score) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    const Bitboard ours = bitboards[S::PAWN], theirs = bitboards[S::THEIR_PAWN];
    const Bitboard area = king_area[king_square<Them>()];
    const PlyRecord* r = current_record;
    const Bitboard our_attacks = Us == WHITE ? r->white_attacks : r->black_attacks;
    auto rel = [](int sq) { return S::rel(sq); };

    if (ours == 0)
        return 0;
    const bool one_pawn = popcount(ours) == 1;
    if (one_pawn && to_move<Them>() && (ours & area) && !(ours & our_attacks))
        score = 0;

    if (bitboards[S::KNIGHT]) {
        const int knight = lsb(bitboards[S::KNIGHT]);
        // The knight's square colour is read on the real board for both colours: the mirror of
        // these corner cases does not exchange it.
        const bool dark = (DARK_SQUARES & bit(knight)) != 0;
        const bool light = !dark;
        const int our_king = king_square<Us>(), their_king = king_square<Them>();
        if (ours == bit(rel(SQ_A7))) {
            if (area & bit(rel(SQ_A8)))
                score = 0;
            if (our_king == rel(SQ_A8)) {
                if (their_king == rel(SQ_C7))
                    return dark == to_move<Them>() ? score : 0;
                if (their_king == rel(SQ_C8))
                    return dark == to_move<Us>() ? score : 0;
            }
        } else if (ours == bit(rel(SQ_H7))) {
            if (area & bit(rel(SQ_H8)))
                score = 0;
            if (our_king == rel(SQ_H8)) {
                if (their_king == rel(SQ_F7))
                    return light == to_move<Them>() ? score : 0;
                if (their_king == rel(SQ_F8))
                    return light == to_move<Us>() ? score : 0;
            }
        }
        return score;
    }

    // Bishop: the rules are written for a bishop on light squares as seen from Us; a bishop on
    // the other colour takes the same rules with the files mirrored.
    const int bishop = lsb(bitboards[S::BISHOP]);
    const bool rel_light = (LIGHT_SQUARES & bit(rel(bishop))) != 0;
    const int flip = rel_light ? 0 : 7;
    auto t = [&](int sq) { return rel(sq) ^ flip; };
    auto on = [](Bitboard b, int sq) { return (b & bit(sq)) != 0; };
    const Bitboard file_h = file_mask[file_of(t(SQ_H1))], file_a = file_mask[file_of(t(SQ_A1))];
    const Bitboard file_g = file_mask[file_of(t(SQ_G1))], file_b = file_mask[file_of(t(SQ_B1))];

    // (a) rook's pawns that cannot drive the king out of the queening corner
    if (!(ours & ~file_h) && on(area, t(SQ_H8)) &&
        !(on(ours, t(SQ_H5)) && on(theirs, t(SQ_H6)) && on(theirs, t(SQ_G7))))
        score = 0;
    // (b) a knight's pawn on the sixth with the bishop in the corner's way
    if (ours == bit(t(SQ_G6)) && bishop == t(SQ_H7) && on(area, t(SQ_H8)))
        score = 0;
    // (c) the far rook's pawn blocked, unless the defender's knight's pawns can be won
    if (!(ours & ~file_a) && on(ours, t(SQ_A6)) && on(theirs, t(SQ_A7)) && on(area, t(SQ_B8))) {
        const Bitboard their_b = theirs & file_b;
        if (their_b == 0 || rank_of(rel(rearmost<Us>(ours & file_a))) >=
                                rank_of(rel(rearmost<Them>(their_b))))
            score = 0;
    }
    // (d) knight's pawns blocked on the sixth
    if (!(ours & ~file_g) && on(ours, t(SQ_G6)) && on(theirs, t(SQ_G7)) &&
        (on(area, t(SQ_F8)) || on(area, t(SQ_G8))))
        score = 0;
    // (e) the far knight's pawn blocked on the sixth
    if (ours == bit(t(SQ_B6)) && on(theirs, t(SQ_B7)) && (on(area, t(SQ_B8)) || on(area, t(SQ_C8))))
        score = 0;
    return score;
}

// ---------------------------------------------------------------------------------------------
// Slots 3 and 4: the side to move has king and pawns only; does it have a move at all?

template <Color Us> int no_moves(int score) {
    using S = Side<Us>;
    const PlyRecord* r = current_record;
    const Bitboard their_attacks = Us == WHITE ? r->black_attacks : r->white_attacks;
    const Bitboard pawns = bitboards[S::PAWN];
    if (king_attacks[king_square<Us>()] & ~bitboards[S::PIECES] & ~their_attacks)
        return score;
    if (S::push(pawns) & ~bitboards[ALL_PIECES])
        return score;
    if (pawn_attack_set<Us>(pawns) & bitboards[S::THEIR_PIECES])
        return score;
    // An en-passant capture may be the one move left; this test does not look for it.
    if (r->ep_square != 0)
        return score;
    const Bitboard checkers = Us == WHITE ? r->white_king_checkers : r->black_king_checkers;
    if (checkers == 0)
        return 0; // stalemate
    return Us == WHITE ? r->ply - MATE_SCORE : MATE_SCORE - r->ply;
}

// ---------------------------------------------------------------------------------------------
// Slot 8: pawn races.

// The best race value of Us's passed pawns, 0 when none races.
template <Color Us> int race_value(const PawnEntry* pawn) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    unsigned files = Us == WHITE ? pawn->white_passed_files : pawn->black_passed_files;
    const int our_king = king_square<Us>(), their_king = king_square<Them>();
    const int tempo = to_move<Us>() ? 1 : 0;
    int best = 0;
    for (; files; files &= files - 1) {
        const int f = lsb(files);
        const Bitboard on_file = bitboards[S::PAWN] & file_mask[f];
        if (on_file == 0)
            continue;
        const int p = Us == WHITE ? msb(on_file) : lsb(on_file);
        const int r = Us == WHITE ? rank_of(p) : 7 - rank_of(p);
        const int q = Us == WHITE ? 56 + f : f;
        const Bitboard zone = Us == WHITE ? queening_zone_white[p] : queening_zone_black[p];
        if (!(zone & bit(our_king)) && chebyshev(their_king, q) <= 8 - r - tempo)
            continue;
        const Bitboard front = Us == WHITE ? front_span_white[p] : front_span_black[p];
        int v = (front & bitboards[S::PIECES]) ? r - 1 : r;
        if (queen_attacks_from(q, bitboards[ALL_PIECES] & ~bit(p)) & bit(their_king))
            v++;
        best = std::max(best, v);
    }
    return best;
}

// Pawns of side Us beyond the rank its opponent's new queen controls in time. An index off
// the tables (a race value of 1 with the move) takes the whole board.
inline Bitboard ranks_below_or_all(int rank) { return rank >= 8 ? ~Bitboard(0) : ranks_below[rank]; }
inline Bitboard ranks_above_or_all(int rank) { return rank < 0 ? ~Bitboard(0) : ranks_above[rank]; }

// Positions that stay drawn although Us, the side with the better race, is ahead: the
// defending king holds a rook's or knight's pawn corner.
template <Color Us> bool drawn_corner() {
    using S = Side<Us>;
    const Bitboard ours = bitboards[S::PAWN], theirs = bitboards[S::THEIR_PAWN];
    const Bitboard area = king_area[king_square<~Us>()];
    auto rel = [](int sq) { return S::rel(sq); };
    auto on = [](Bitboard b, int sq) { return (b & bit(sq)) != 0; };
    if (ours == 0)
        return true;
    if (!(ours & ~file_mask[7]) && on(area, rel(SQ_H8)))
        return true;
    if (!(ours & ~file_mask[0]) && on(area, rel(SQ_A8)))
        return true;
    if (!(ours & ~file_mask[1]) && on(ours, rel(SQ_B6)) && on(theirs, rel(SQ_B7)) &&
        (on(area, rel(SQ_B8)) || on(area, rel(SQ_C8))))
        return true;
    if (!(ours & ~file_mask[6]) && on(ours, rel(SQ_G6)) && on(theirs, rel(SQ_G7)) &&
        (on(area, rel(SQ_F8)) || on(area, rel(SQ_G8))))
        return true;
    return false;
}

} // namespace

int eg_minor_pawns_white(int score, int, const PawnEntry*) { return minor_pawns<WHITE>(score); }
int eg_minor_pawns_black(int score, int, const PawnEntry*) { return minor_pawns<BLACK>(score); }
int eg_no_moves_white(int score, int, const PawnEntry*) { return no_moves<WHITE>(score); }
int eg_no_moves_black(int score, int, const PawnEntry*) { return no_moves<BLACK>(score); }

int eg_draw(int, int, const PawnEntry*) {
    current_record->eval_exact = 1;
    return 0;
}

int eg_kbnk(int, int, const PawnEntry*) {
    const int d = chebyshev(white_king_square, black_king_square);
    if (bitboards[WHITE_KNIGHT]) {
        const bool dark = (bitboards[WHITE_BISHOP] & DARK_SQUARES) != 0;
        const int c = dark ? black_king_square : black_king_square ^ 7;
        return 1200 + KBNK_KING_DISTANCE[d] + KBNK_CORNER[c];
    }
    const bool dark = (bitboards[BLACK_BISHOP] & DARK_SQUARES) != 0;
    const int c = dark ? white_king_square : white_king_square ^ 7;
    return -(1200 + KBNK_KING_DISTANCE[d] + KBNK_CORNER[c]);
}

int eg_kpk(int, int, const PawnEntry*) {
    const bool white_pawn = bitboards[WHITE_PAWN] != 0;
    int a, d, p, attacker_to_move;
    if (white_pawn) {
        a = white_king_square;
        d = black_king_square;
        p = lsb(bitboards[WHITE_PAWN]);
        attacker_to_move = white_to_move ? 1 : 0;
    } else {
        a = 63 - black_king_square;
        d = 63 - white_king_square;
        p = 63 - lsb(bitboards[BLACK_PAWN]);
        attacker_to_move = white_to_move ? 0 : 1;
    }
    if (file_of(a) >= 4) {
        a ^= 7;
        d ^= 7;
        p ^= 7;
    }
    const int index = 384 * a + 6 * d + rank_of(p) - 1 + (attacker_to_move ? 0 : 1536);
    if (!((kpk_bitbase[index] >> file_of(p)) & 1)) {
        current_record->eval_exact = 1;
        return 0;
    }
    const int value = 1150 + 50 * rank_of(p);
    const int e = eg_half(current_record->psq_score);
    return white_pawn ? value + e : -value + e;
}

int eg_pawn_race(int score, int scale, const PawnEntry* pawn) {
    const int g = race_value<WHITE>(pawn), h = race_value<BLACK>(pawn);
    int base = scale * (score + eg_half(pawn->score) + eg_half(current_record->psq_score)) /
               SCALE_NEUTRAL;
    if (h < g) {
        const int g2 = g + (white_to_move ? 1 : 0);
        if ((bitboards[BLACK_PAWN] & ranks_below_or_all(9 - g2)) && popcount(pawn->black_passed_files) >= 2)
            base += 50 * g2 + 300;
        else
            base += 100 * g2 + 600;
    }
    if (g < h) {
        const int h2 = h + (white_to_move ? 0 : 1);
        if ((bitboards[WHITE_PAWN] & ranks_above_or_all(h2 - 2)) && popcount(pawn->white_passed_files) >= 2)
            base -= 50 * h2 + 300;
        else
            base -= 100 * h2 + 600;
    }
    if (base > 0 && drawn_corner<WHITE>())
        return 0;
    if (base < 0 && drawn_corner<BLACK>())
        return 0;
    return base;
}

void init_endgame_scorers() {
    endgame_scorers[0] = nullptr;
    endgame_scorers[SCORER_MINOR_PAWNS_WHITE] = eg_minor_pawns_white;
    endgame_scorers[SCORER_MINOR_PAWNS_BLACK] = eg_minor_pawns_black;
    endgame_scorers[SCORER_NO_MOVES_WHITE] = eg_no_moves_white;
    endgame_scorers[SCORER_NO_MOVES_BLACK] = eg_no_moves_black;
    endgame_scorers[SCORER_DRAW] = eg_draw;
    endgame_scorers[SCORER_KBNK] = eg_kbnk;
    endgame_scorers[SCORER_KPK] = eg_kpk;
    endgame_scorers[SCORER_PAWN_RACE] = eg_pawn_race;
    endgame_scorers[9] = eg_krkp_black_pawn;
    endgame_scorers[10] = eg_krkp_white_pawn;
    endgame_scorers[11] = eg_kqkr_fortress_black;
    endgame_scorers[12] = eg_kqkr_fortress_white;
    endgame_scorers[13] = eg_kqkp;
    endgame_scorers[14] = eg_bishop_vs_pawn;
    endgame_scorers[15] = eg_same_bishops_pawn;
    endgame_scorers[16] = eg_opposite_bishops_pawn;
    endgame_scorers[17] = eg_bishop_vs_two_pawns;
    endgame_scorers[18] = eg_opposite_bishops_two_pawns;
    endgame_scorers[19] = eg_krp_vs_kb;
}
