// Capture and promotion generators with their ordering keys.
//
// Key high byte = 0xa0 + 8 * victim class (pawn 1 .. queen 5) + attacker bonus (pawn 8, knight 7,
// bishop 6, rook 5, queen 4, king 3): most valuable victim first, then the cheapest attacker.
// Bits 20-21 say the capture needs no exchange test: 0x200000 when the victim is worth more
// than the attacker (or the attacker is the king, which only takes undefended pieces),
// 0x100000 when both are worth the same.
#include "position/movegen.h"
#include "position/side.h"

// clang-format off
// Columns: codes 0-15 of the victim; only empty (0) and the enemy pawn .. queen are non-zero.
const uint32_t capture_key_white[6][16] = {
    // 0           1  2  3  4  5  6  7  8  9 pawn       10 knight    11 bishop    12 rook      13 queen     14 15
    {0x07000000u, 0, 0, 0, 0, 0, 0, 0, 0, 0xab200000u, 0xb3200000u, 0xbb200000u, 0xc3200000u, 0xcb200000u, 0, 0}, // king
    {0x06008000u, 0, 0, 0, 0, 0, 0, 0, 0, 0xb0100000u, 0xb8200000u, 0xc0200000u, 0xc8200000u, 0xd0200000u, 0, 0}, // pawn
    {0x05008000u, 0, 0, 0, 0, 0, 0, 0, 0, 0xaf000000u, 0xb7100000u, 0xbf100000u, 0xc7200000u, 0xcf200000u, 0, 0}, // knight
    {0x04008000u, 0, 0, 0, 0, 0, 0, 0, 0, 0xae000000u, 0xb6100000u, 0xbe100000u, 0xc6200000u, 0xce200000u, 0, 0}, // bishop
    {0x03008000u, 0, 0, 0, 0, 0, 0, 0, 0, 0xad000000u, 0xb5000000u, 0xbd000000u, 0xc5100000u, 0xcd200000u, 0, 0}, // rook
    {0x02008000u, 0, 0, 0, 0, 0, 0, 0, 0, 0xac000000u, 0xb4000000u, 0xbc000000u, 0xc4000000u, 0xcc100000u, 0, 0}, // queen
};
const uint32_t capture_key_black[6][16] = {
    // 0           1  2 pawn       3 knight     4 bishop     5 rook       6 queen      7 .. 15
    {0x07000000u, 0, 0xab200000u, 0xb3200000u, 0xbb200000u, 0xc3200000u, 0xcb200000u, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // king
    {0x06008000u, 0, 0xb0100000u, 0xb8200000u, 0xc0200000u, 0xc8200000u, 0xd0200000u, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // pawn
    {0x05008000u, 0, 0xaf000000u, 0xb7100000u, 0xbf100000u, 0xc7200000u, 0xcf200000u, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // knight
    {0x04008000u, 0, 0xae000000u, 0xb6100000u, 0xbe100000u, 0xc6200000u, 0xce200000u, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // bishop
    {0x03008000u, 0, 0xad000000u, 0xb5000000u, 0xbd000000u, 0xc5100000u, 0xcd200000u, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // rook
    {0x02008000u, 0, 0xac000000u, 0xb4000000u, 0xbc000000u, 0xc4000000u, 0xcc100000u, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // queen
};
// clang-format on

static_assert(WHITE_KING + KEY_ROW_PAWN == WHITE_PAWN && WHITE_KING + KEY_ROW_QUEEN == WHITE_QUEEN,
              "key rows follow the piece codes");

namespace {

inline MoveEntry capture_entry(int from, int to, uint32_t value) { return MoveEntry(to | from << 6) | value; }

// Captures by the knights, bishops, rooks or queens of Us (Row names the kind), in piece-list
// order, destinations ascending.
template <Color Us, int Row> inline MoveEntry* piece_captures(MoveEntry* out, Bitboard targets, Bitboard occ) {
    const int piece = Side<Us>::KING + Row;
    const uint32_t(&keys)[6][16] = gen::capture_keys<Us>();
    for (int i = piece_list_start[piece]; piece_list[i] >= 0; i++) {
        int from = piece_list[i];
        Bitboard a;
        if constexpr (Row == KEY_ROW_KNIGHT) a = knight_attacks[from];
        else if constexpr (Row == KEY_ROW_BISHOP) a = bishop_attacks_from(from, occ);
        else if constexpr (Row == KEY_ROW_ROOK) a = rook_attacks_from(from, occ);
        else a = queen_attacks_from(from, occ);
        for (a &= targets; a; a &= a - 1) {
            int to = lsb(a);
            *out++ = capture_entry(from, to, keys[Row][board[to]]);
        }
    }
    return out;
}

template <Color Us> MoveEntry* gen_captures_body(MoveEntry* out, Bitboard targets) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    constexpr int LEFT = S::UP - 1;   // a pawn's capture toward the a-file
    constexpr int RIGHT = S::UP + 1;  // toward the h-file
    const uint32_t(&keys)[6][16] = gen::capture_keys<Us>();
    PlyRecord* r = current_record;
    const Bitboard pawns = bitboards[S::PAWN];
    const Bitboard occ = bitboards[ALL_PIECES];

    // En passant: the pawn on the file to the right of the target first.
    if (int e = r->ep_square) {
        Bitboard c = gen::pawn_attacks_of<Them>(e) & pawns;
        if (c) {
            int hi = msb(c), lo = lsb(c);
            if ((hi & 7) > (e & 7)) *out++ = capture_entry(hi, e, EP_CAPTURE_VALUE | MOVE_EN_PASSANT);
            if ((lo & 7) < (e & 7)) *out++ = capture_entry(lo, e, EP_CAPTURE_VALUE | MOVE_EN_PASSANT);
        }
    }

    // One AND skips every ordinary capture when no target is attacked.
    if (targets & attacks_of<Us>(r)) {
        const Bitboard movers = pawns & ~S::RANK_7;  // seventh-rank pawns are promotions below
        for (Bitboard b = gen::shift<LEFT>(movers & ~file_mask[0]) & targets; b; b &= b - 1) {
            int to = lsb(b);
            *out++ = capture_entry(to - LEFT, to, keys[KEY_ROW_PAWN][board[to]]);
        }
        for (Bitboard b = gen::shift<RIGHT>(movers & ~file_mask[7]) & targets; b; b &= b - 1) {
            int to = lsb(b);
            *out++ = capture_entry(to - RIGHT, to, keys[KEY_ROW_PAWN][board[to]]);
        }
        out = piece_captures<Us, KEY_ROW_KNIGHT>(out, targets, occ);
        out = piece_captures<Us, KEY_ROW_BISHOP>(out, targets, occ);
        out = piece_captures<Us, KEY_ROW_ROOK>(out, targets, occ);
        out = piece_captures<Us, KEY_ROW_QUEEN>(out, targets, occ);
        const int king = gen::king_square_of<Us>();
        for (Bitboard b = king_attacks[king] & targets & ~attacks_of<Them>(r); b; b &= b - 1) {
            int to = lsb(b);
            *out++ = capture_entry(king, to, keys[KEY_ROW_KING][board[to]]);
        }
    }

    // Promotions to queen, and to knight when the knight checks; any victim, whatever targets.
    const Bitboard enemies = bitboards[S::THEIR_PIECES];
    const Bitboard their_king = bitboards[S::THEIR_KING];
    for (Bitboard b = pawns & S::RANK_7; b; b &= b - 1) {
        int s = lsb(b);
        int to = s + S::UP;
        if (board[to] == EMPTY) {
            *out++ = capture_entry(s, to, PUSH_QUEEN_VALUE | MOVE_PROMOTE_QUEEN);
            if (knight_attacks[to] & their_king)
                *out++ = capture_entry(s, to, PUSH_KNIGHT_CHECK_VALUE | MOVE_PROMOTE_KNIGHT);
        }
        if ((s & 7) != 0 && (enemies & square_bit[s + LEFT])) {
            to = s + LEFT;
            uint32_t value = keys[KEY_ROW_PAWN][board[to]];
            *out++ = capture_entry(s, to, (value + CAPTURE_QUEEN_BONUS) | MOVE_PROMOTE_QUEEN);
            if (knight_attacks[to] & their_king)
                *out++ = capture_entry(s, to, (value + CAPTURE_KNIGHT_CHECK_BONUS) | MOVE_PROMOTE_KNIGHT);
        }
        if ((s & 7) != 7 && (enemies & square_bit[s + RIGHT])) {
            to = s + RIGHT;
            uint32_t value = keys[KEY_ROW_PAWN][board[to]];
            *out++ = capture_entry(s, to, (value + CAPTURE_QUEEN_BONUS) | MOVE_PROMOTE_QUEEN);
            if (knight_attacks[to] & their_king)
                *out++ = capture_entry(s, to, (value + CAPTURE_KNIGHT_CHECK_BONUS) | MOVE_PROMOTE_KNIGHT);
        }
    }
    *out = 0;
    return out;
}

}  // namespace

MoveEntry* gen_captures_white(MoveEntry* out, Bitboard targets) { return gen_captures_body<WHITE>(out, targets); }
MoveEntry* gen_captures_black(MoveEntry* out, Bitboard targets) { return gen_captures_body<BLACK>(out, targets); }
