// Move generators, the validity test of stored moves and the static exchange test.
//
// List conventions shared by every generator: a list is an array of MoveEntry words (move in
// bits 0-14, generator mark in bit 15, ordering key in bits 16-31). A generator appends at the
// address it is given, writes a 0 entry after its last entry and returns the address of that
// 0 entry, so another generator can append by being given it. Capacity is not checked: callers
// pass arrays of MOVE_LIST_SIZE entries. Lists are pseudo-legal except that king moves go only
// to squares the current record's attack map shows unattacked.
#pragma once

#include <cstdint>

#include "evaluation/attack_maps.h"
#include "position/position.h"
#include "position/tables.h"
#include "position/types.h"

// ---------------------------------------------------------------------------------------------
// Capture ordering keys (capture_gen.cpp)

// [attacker row][victim code]; row = attacker code - 1 for White (king, pawn, knight, bishop,
// rook, queen), attacker code - 8 for Black. Column 0 (empty square) serves the evasion lists.
enum : int { KEY_ROW_KING, KEY_ROW_PAWN, KEY_ROW_KNIGHT, KEY_ROW_BISHOP, KEY_ROW_ROOK, KEY_ROW_QUEEN };
extern const uint32_t capture_key_white[6][16];
extern const uint32_t capture_key_black[6][16];

constexpr uint32_t CAPTURE_SAFE_MASK = 0x300000;  // set: the picker plays it without an exchange test

// Entry values of the capture generators besides the table words.
constexpr uint32_t EP_CAPTURE_VALUE = 0xb0100000u;          // pawn takes pawn, even
constexpr uint32_t PUSH_QUEEN_VALUE = 0xd8000000u;
constexpr uint32_t PUSH_KNIGHT_CHECK_VALUE = 0xc2000000u;
constexpr uint32_t CAPTURE_QUEEN_BONUS = 0x28000000u;       // added to the pawn-row capture value
constexpr uint32_t CAPTURE_KNIGHT_CHECK_BONUS = 0x1a000000u;

// Captures of the pieces in `targets` (a subset of the enemy pieces), every en-passant
// capture, promotions to queen and checking promotions to knight (both whatever targets holds).
MoveEntry* gen_captures_white(MoveEntry* out, Bitboard targets);
MoveEntry* gen_captures_black(MoveEntry* out, Bitboard targets);

// Everything else for a side not in check: castling, non-promoting pushes, piece and king
// moves to empty squares, the remaining promotions. Key = history_table[piece][to]; direct
// checks by pawns, knights, bishops, rooks and queens carry ENTRY_CHECK (quiet_gen.cpp).
MoveEntry* gen_quiets_white(MoveEntry* out);
MoveEntry* gen_quiets_black(MoveEntry* out);

// Moves that answer a check of the side to move: king steps to squares the attack map shows
// safe (the line through a slider checker closed behind the king), and against one checker its
// captures and the interpositions (ENTRY_INTERPOSITION). Every destination lies in `targets`
// (all squares, or fewer in the quiescence searches) (evasion_gen.cpp).
MoveEntry* gen_evasions_white(MoveEntry* out, Bitboard targets);
MoveEntry* gen_evasions_black(MoveEntry* out, Bitboard targets);

// Checking moves for a side not in check that a capture stage over `targets` has not covered:
// discovered checks, direct checks that pass the exchange test, checking pawn captures and
// defended checking pushes; bare move words, walked unsorted (check_gen.cpp).
MoveEntry* gen_checks_white(MoveEntry* out, Bitboard targets);
MoveEntry* gen_checks_black(MoveEntry* out, Bitboard targets);

// Quiet moves whose gain_table entry reaches `threshold`, keyed by that gain; knight and slider
// moves that check directly are left out (gain_quiet_gen.cpp).
MoveEntry* gen_quiet_gain_white(MoveEntry* out, int threshold);
MoveEntry* gen_quiet_gain_black(MoveEntry* out, int threshold);

// 1 when a stored move (hash move, killer) is pseudo-legal for the side to move, so that make
// can play it; checks are not looked at (move_validity.cpp).
int move_is_valid_white(uint32_t move);
int move_is_valid_black(uint32_t move);

// ---------------------------------------------------------------------------------------------
// Static exchange test (exchange.cpp)

extern const int32_t see_value[16];
constexpr int SEE_MARGIN = -60;

// 1 unless the opponent can win more than SEE_MARGIN on the destination after the move (not
// yet made; only bits 0-11 are read).
int see_ok_white(uint32_t move);
int see_ok_black(uint32_t move);

// ---------------------------------------------------------------------------------------------
// Bridges for code written once per colour.

template <Color Us> inline MoveEntry* gen_captures(MoveEntry* out, Bitboard targets) {
    if constexpr (Us == WHITE) return gen_captures_white(out, targets);
    else return gen_captures_black(out, targets);
}
template <Color Us> inline MoveEntry* gen_quiets(MoveEntry* out) {
    if constexpr (Us == WHITE) return gen_quiets_white(out);
    else return gen_quiets_black(out);
}
template <Color Us> inline MoveEntry* gen_evasions(MoveEntry* out, Bitboard targets) {
    if constexpr (Us == WHITE) return gen_evasions_white(out, targets);
    else return gen_evasions_black(out, targets);
}
template <Color Us> inline MoveEntry* gen_checks(MoveEntry* out, Bitboard targets) {
    if constexpr (Us == WHITE) return gen_checks_white(out, targets);
    else return gen_checks_black(out, targets);
}
template <Color Us> inline MoveEntry* gen_quiet_gain(MoveEntry* out, int threshold) {
    if constexpr (Us == WHITE) return gen_quiet_gain_white(out, threshold);
    else return gen_quiet_gain_black(out, threshold);
}
template <Color Us> inline int move_is_valid(uint32_t move) {
    if constexpr (Us == WHITE) return move_is_valid_white(move);
    else return move_is_valid_black(move);
}
template <Color Us> inline int see_ok(uint32_t move) {
    if constexpr (Us == WHITE) return see_ok_white(move);
    else return see_ok_black(move);
}

// Per-colour helpers of the twin bodies (the record's sets per colour are in attack_maps.h).
namespace gen {
template <Color C> inline int king_square_of() { return C == WHITE ? white_king_square : black_king_square; }
// Squares a pawn of colour C on `sq` attacks.
template <Color C> inline Bitboard pawn_attacks_of(int sq) {
    return C == WHITE ? pawn_attacks_white[sq] : pawn_attacks_black[sq];
}
template <Color C> inline const uint32_t (&capture_keys())[6][16] {
    if constexpr (C == WHITE) return capture_key_white;
    else return capture_key_black;
}
// Shift a set by a signed number of squares.
template <int D> inline Bitboard shift(Bitboard b) {
    if constexpr (D > 0) return b << D;
    else return b >> -D;
}
}  // namespace gen
