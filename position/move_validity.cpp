// Validity test of stored moves (hash moves, killers): is the word a pseudo-legal move of the
// side to move, judged from the board alone, so that make can play it? Every move a generator
// can produce in the position passes.
#include "position/movegen.h"
#include "position/side.h"

namespace {

template <Color Us> int move_is_valid_body(uint32_t move) {
    using S = Side<Us>;
    constexpr Color Them = ~Us;
    constexpr Bitboard KINGSIDE_PATH = Us == WHITE ? 0x60ull : 0x60ull << 56;
    constexpr Bitboard QUEENSIDE_EMPTY = Us == WHITE ? 0x0eull : 0x0eull << 56;
    constexpr Bitboard QUEENSIDE_SAFE = Us == WHITE ? 0x0cull : 0x0cull << 56;

    const int from = move_from(move), to = move_to(move);
    const Move kind = move_kind(move);
    const int p = board[from], v = board[to];
    PlyRecord* r = current_record;
    const Bitboard occ = bitboards[ALL_PIECES];

    if (p < S::KING || p > S::QUEEN) return 0;
    if (v != EMPTY && (v <= S::THEIR_KING || v > S::THEIR_QUEEN)) return 0;

    if (p == S::PAWN) {
        if ((square_bit[to] & S::RANK_8) && !(move & MOVE_PROMOTION)) return 0;
        // A capture must land on a neighbouring file: f + 7 from the a-file would wrap to the
        // h-file of the same rank.
        const int file_step = (to & 7) - (from & 7);
        const bool diagonal = (to == from + S::UP - 1 || to == from + S::UP + 1) &&
                              (file_step == 1 || file_step == -1);
        // An en-passant kind is playable only onto the en-passant square: make empties the
        // square behind the target, which unmake would not restore otherwise.
        if (kind == MOVE_EN_PASSANT) return diagonal && r->ep_square != 0 && to == r->ep_square;
        if (diagonal) return v != EMPTY;
        if (to == from + S::UP) return v == EMPTY;
        if (to == from + 2 * S::UP && (square_bit[from] & S::RANK_2))
            return board[from + S::UP] == EMPTY && v == EMPTY;
        return 0;
    }

    if ((move & MOVE_PROMOTION) || kind == MOVE_EN_PASSANT) return 0;
    const Bitboard enemy_attacks = attacks_of<Them>(r);
    switch (p - S::OFFSET) {
    case WHITE_KNIGHT: return (knight_attacks[from] >> to) & 1;
    case WHITE_BISHOP: return (line_type[from][to] & 3) != 0 && (between[from][to] & occ) == 0;
    default: break;
    }
    if (kind == MOVE_CASTLE) {
        if (p != S::KING) return 0;
        if (to == S::rel(SQ_G1))
            return (r->castling & S::CASTLE_KINGSIDE) && (occ & KINGSIDE_PATH) == 0 &&
                   (enemy_attacks & KINGSIDE_PATH) == 0;
        if (to == S::rel(SQ_C1))
            return (r->castling & S::CASTLE_QUEENSIDE) && (occ & QUEENSIDE_EMPTY) == 0 &&
                   (enemy_attacks & QUEENSIDE_SAFE) == 0;
        // Any other destination: judged as a plain king step below.
    }
    switch (p - S::OFFSET) {
    case WHITE_ROOK: return (line_type[from][to] & 12) != 0 && (between[from][to] & occ) == 0;
    case WHITE_QUEEN: return line_type[from][to] != 0 && (between[from][to] & occ) == 0;
    case WHITE_KING: return ((king_attacks[from] & ~enemy_attacks) >> to) & 1;
    default: return 0;
    }
}

}  // namespace

int move_is_valid_white(uint32_t move) { return move_is_valid_body<WHITE>(move); }
int move_is_valid_black(uint32_t move) { return move_is_valid_body<BLACK>(move); }
