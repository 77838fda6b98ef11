// Checking moves that a capture list has not covered: discovered checks, direct checks by the
// pieces onto squares where they do not simply lose material, checking pawn captures and pushes.
// The list is walked unsorted, so the order of the sections is the order of the search.
#include "position/movegen.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"

namespace {

constexpr Bitboard FILE_A = file_mask[0];
constexpr Bitboard FILE_H = file_mask[7];

// Squares from which an enemy pawn attacks s.
template <Color Us> inline Bitboard their_pawn_attackers_of(int s) {
    return Us == WHITE ? pawn_attacks_white[s] : pawn_attacks_black[s];
}

inline MoveEntry* emit_all(MoveEntry* out, int from, Bitboard to_set) {
    while (to_set) {
        const int to = lsb(to_set);
        to_set &= to_set - 1;
        *out++ = make_move_word(from, to);
    }
    return out;
}

template <Color Us> MoveEntry* checks_body(MoveEntry* out, Bitboard targets) {
    using S = Side<Us>;
    const PlyRecord* r = current_record;
    const int k = Us == WHITE ? black_king_square : white_king_square;
    const Bitboard blockers = Us == WHITE ? r->black_king_blockers : r->white_king_blockers;
    const Bitboard our_attacks = Us == WHITE ? r->white_attacks : r->black_attacks;
    const Bitboard their_attacks = Us == WHITE ? r->black_attacks : r->white_attacks;
    const Bitboard occ = bitboards[ALL_PIECES];
    const Bitboard pawns = bitboards[S::PAWN];
    const Bitboard their_pieces = bitboards[S::THEIR_PIECES];

    const Bitboard allowed = ~bitboards[S::PIECES] & ~targets;
    const Bitboard pinned = blockers & their_pieces;
    const Bitboard free_pawns = bitboards[S::THEIR_PAWN] & ~pinned;
    const Bitboard free_knights = bitboards[S::THEIR_KNIGHT] & ~pinned;

    const Bitboard pawn_checks = Us == WHITE ? pawn_attacks_black[k] : pawn_attacks_white[k];
    const Bitboard king_rook_lines = bitboards[S::ROOK] | bitboards[S::QUEEN] ? rook_attacks_from(k, occ) : 0;
    const Bitboard king_bishop_lines = bitboards[S::BISHOP] | bitboards[S::QUEEN] ? bishop_attacks_from(k, occ) : 0;

    // Discovered checks: any move that takes a blocker off its line, with no exchange test.
    for (Bitboard d_set = blockers & bitboards[S::PIECES]; d_set;) {
        const int d = lsb(d_set);
        d_set &= d_set - 1;
        switch (board[d] - S::OFFSET) {
        case WHITE_PAWN: {
            if (square_bit[d] & S::RANK_7) break; // its pushes promote: the capture lists have them
            if ((d ^ k) & 7) {                    // on the king's file a push keeps the line closed
                const Bitboard single = S::push(square_bit[d]) & ~occ;
                if (single) {
                    *out++ = make_move_word(d, d + S::UP);
                    if ((square_bit[d] & S::RANK_2) && (S::push(single) & ~occ))
                        *out++ = make_move_word(d, d + 2 * S::UP);
                }
            }
            // Captures toward the h-file first (the higher square for both colours).
            Bitboard caps = (Us == WHITE ? pawn_attacks_white[d] : pawn_attacks_black[d]) & their_pieces & allowed;
            while (caps) {
                const int to = msb(caps);
                caps ^= square_bit[to];
                *out++ = make_move_word(d, to);
            }
            break;
        }
        case WHITE_KNIGHT:
            out = emit_all(out, d, knight_attacks[d] & allowed);
            break;
        // A bishop can only block a rank or file and a rook only a diagonal: every move leaves the line.
        case WHITE_BISHOP:
            out = emit_all(out, d, bishop_attacks_from(d, occ) & allowed);
            break;
        case WHITE_ROOK:
            out = emit_all(out, d, rook_attacks_from(d, occ) & allowed);
            break;
        case WHITE_KING: {
            const Bitboard off_line = line_type[d][k] & 12 ? not_rook_lines[k] : not_bishop_lines[k];
            out = emit_all(out, d, king_attacks[d] & off_line & allowed & ~their_attacks);
            break;
        }
        default: // a queen leaves no line it blocks uncovered for certain
            break;
        }
    }

    // Checking pawn captures of pieces outside the targets, toward the a-file first.
    const Bitboard check_victims = pawn_checks & their_pieces & allowed;
    const Bitboard capturers = pawns & ~S::RANK_7;
    if constexpr (Us == WHITE) {
        for (Bitboard b = ((capturers & ~FILE_A) << 7) & check_victims; b; b &= b - 1)
            *out++ = make_move_word(lsb(b) - 7, lsb(b));
        for (Bitboard b = ((capturers & ~FILE_H) << 9) & check_victims; b; b &= b - 1)
            *out++ = make_move_word(lsb(b) - 9, lsb(b));
    } else {
        for (Bitboard b = ((capturers & ~FILE_A) >> 9) & check_victims; b; b &= b - 1)
            *out++ = make_move_word(lsb(b) + 9, lsb(b));
        for (Bitboard b = ((capturers & ~FILE_H) >> 7) & check_victims; b; b &= b - 1)
            *out++ = make_move_word(lsb(b) + 7, lsb(b));
    }

    // Direct checks by the pieces. Cheap pre-tests reject squares an unpinned enemy pawn (or,
    // for the heavy pieces, knight) covers before the exchange test runs.
    for (int i = piece_list_start[S::QUEEN]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        Bitboard b = queen_attacks_from(from, occ) & (king_rook_lines | king_bishop_lines) & allowed;
        for (; b; b &= b - 1) {
            const int to = lsb(b);
            if ((their_pawn_attackers_of<Us>(to) & free_pawns) || (knight_attacks[to] & free_knights)) continue;
            const Move m = make_move_word(from, to);
            if (see_ok<Us>(m)) *out++ = m;
        }
    }
    for (int i = piece_list_start[S::ROOK]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        for (Bitboard b = rook_attacks_from(from, occ) & king_rook_lines & allowed; b; b &= b - 1) {
            const int to = lsb(b);
            if ((their_pawn_attackers_of<Us>(to) & free_pawns) || (knight_attacks[to] & free_knights)) continue;
            const Move m = make_move_word(from, to);
            if (see_ok<Us>(m)) *out++ = m;
        }
    }
    for (int i = piece_list_start[S::BISHOP]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        for (Bitboard b = bishop_attacks_from(from, occ) & king_bishop_lines & allowed; b; b &= b - 1) {
            const int to = lsb(b);
            if (their_pawn_attackers_of<Us>(to) & free_pawns) continue;
            const Move m = make_move_word(from, to);
            if (see_ok<Us>(m)) *out++ = m;
        }
    }
    for (int i = piece_list_start[S::KNIGHT]; piece_list[i] >= 0; ++i) {
        const int from = piece_list[i];
        for (Bitboard b = knight_attacks[from] & knight_attacks[k] & allowed; b; b &= b - 1) {
            const int to = lsb(b);
            if (their_pawn_attackers_of<Us>(to) & free_pawns) continue;
            const Move m = make_move_word(from, to);
            if (see_ok<Us>(m)) *out++ = m;
        }
    }

    // Checking pawn pushes, the square on the file to the king's right first (the higher one
    // for both colours), only onto squares the pusher's side still defends after the push.
    if (!(square_bit[k] & (S::RANK_1 | S::RANK_2 | S::RANK_3))) {
        const Bitboard heavy = bitboards[S::ROOK] | bitboards[S::QUEEN];
        for (Bitboard b = pawn_checks & ~occ; b;) {
            const int to = msb(b);
            b ^= square_bit[to];
            int from;
            if (pawns & square_bit[to - S::UP]) {
                from = to - S::UP;
            } else if ((square_bit[k] & S::RANK_5) && !(occ & square_bit[to - S::UP]) &&
                       (pawns & square_bit[to - 2 * S::UP])) {
                from = to - 2 * S::UP;
            } else {
                continue;
            }
            const bool defended = (our_attacks & square_bit[to]) || (rook_attacks_from(to, occ & ~square_bit[from]) & heavy);
            const Move m = make_move_word(from, to);
            if (defended && see_ok<Us>(m)) *out++ = m;
        }
    }
    *out = 0;
    return out;
}

} // namespace

MoveEntry* gen_checks_white(MoveEntry* out, Bitboard targets) { return checks_body<WHITE>(out, targets); }
MoveEntry* gen_checks_black(MoveEntry* out, Bitboard targets) { return checks_body<BLACK>(out, targets); }
