// The "position" command's texts: a FEN text and a list of coordinate moves. Both come from
// outside (a GUI or a user), so neither is trusted: a FEN is read into scratch state and only
// a position the engine can hold is committed; a move list is replayed only as far as its
// moves are well-formed and legal.
#include <cstring>

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"

namespace {

// A FEN text read but not yet committed.
struct FenScratch {
    int8_t board[64];
    Bitboard bitboards[15];
    uint8_t white_to_move;
    uint8_t castling;
    uint8_t ep_square;
};

int8_t piece_color_offset(int piece) { return piece >= BLACK_KING ? 7 : 0; }

// The pieces of the side whose codes start at `offset` (0 White, 7 Black) that attack `sq`,
// on the given piece sets.
Bitboard square_attackers(const Bitboard* bb, int sq, int offset) {
    const Bitboard occupied = bb[ALL_PIECES];
    // pawn_attacks_black[sq]: where White pawns stand that attack sq, and the mirror.
    const Bitboard pawn_sources = offset == 0 ? pawn_attacks_black[sq] : pawn_attacks_white[sq];
    const Bitboard queens = bb[WHITE_QUEEN + offset];
    return (pawn_sources & bb[WHITE_PAWN + offset]) | (knight_attacks[sq] & bb[WHITE_KNIGHT + offset]) |
           (king_attacks[sq] & bb[WHITE_KING + offset]) |
           (rook_attacks_from(sq, occupied) & (bb[WHITE_ROOK + offset] | queens)) |
           (bishop_attacks_from(sq, occupied) & (bb[WHITE_BISHOP + offset] | queens));
}

bool square_attacked(const Bitboard* bb, int sq, int offset) { return square_attackers(bb, sq, offset) != 0; }

// The placement field: eight ranks of exactly eight squares, "/" between them. A character
// above "8" that is no piece letter stands for one empty square.
bool read_placement(const char*& p, int8_t* squares) {
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        while (file < 8) {
            signed char c = static_cast<signed char>(*p);
            if (c >= '1' && c <= '8') {
                file += c - '0';
                if (file > 8) return false;
            } else if (c > '8') {
                squares[rank * 8 + file] = int8_t(piece_letter[uint8_t(c)]);
                ++file;
            } else {
                return false; // the end of the text, "/" or a blank inside a rank, "0", ...
            }
            ++p;
        }
        if (rank > 0) {
            if (*p != '/') return false;
            ++p;
        }
    }
    if (*p == ' ') ++p;
    else if (*p != '\0') return false;
    return true;
}

// Material a game can reach: at most eight pawns, and no more pieces beyond the starting set
// than pawns that are missing. Also keeps every piece_list group within its capacity.
bool material_reachable(const Bitboard* bb, int offset) {
    int pawns = popcount(bb[WHITE_PAWN + offset]);
    if (pawns > 8) return false;
    auto beyond = [](int count, int start) { return count > start ? count - start : 0; };
    Bitboard bishops = bb[WHITE_BISHOP + offset];
    int extra = beyond(popcount(bb[WHITE_KNIGHT + offset]), 2) +
                beyond(popcount(bishops & LIGHT_SQUARES), 1) +
                beyond(popcount(bishops & DARK_SQUARES), 1) +
                beyond(popcount(bb[WHITE_ROOK + offset]), 2) +
                beyond(popcount(bb[WHITE_QUEEN + offset]), 1);
    return pawns + extra <= 8;
}

// Reads the four leading fields into `s`; false when the text does not give a position the
// engine can hold. The half-move clock and the move number are not read.
bool read_fen(const char* text, FenScratch& s) {
    std::memset(&s, 0, sizeof s);
    const char* p = text;
    if (!read_placement(p, s.board)) return false;

    for (int sq = 0; sq < 64; ++sq) {
        int piece = s.board[sq];
        if (piece == EMPTY) continue;
        s.bitboards[piece] |= square_bit[sq];
        s.bitboards[piece_color_offset(piece)] |= square_bit[sq];
    }
    s.bitboards[ALL_PIECES] = s.bitboards[WHITE_PIECES] | s.bitboards[BLACK_PIECES];
    const Bitboard* bb = s.bitboards;
    if (popcount(bb[WHITE_KING]) != 1 || popcount(bb[BLACK_KING]) != 1) return false;
    if ((bb[WHITE_PAWN] | bb[BLACK_PAWN]) & (rank_mask[0] | rank_mask[7])) return false;
    if (!material_reachable(bb, 0) || !material_reachable(bb, 7)) return false;

    // Side to move: "w" is White, anything else Black.
    s.white_to_move = *p == 'w';
    for (int i = 0; i < 2 && *p; ++i) ++p; // the letter and the blank

    // The side that is not to move must not be in check.
    const int their_king = lsb(bb[s.white_to_move ? BLACK_KING : WHITE_KING]);
    if (square_attacked(bb, their_king, s.white_to_move ? 0 : 7)) return false;

    // Castling: "-", or any of K, Q, k, q in this order. A right whose king or rook is not on
    // its home square is dropped.
    if (*p == '-') {
        ++p;
    } else {
        const struct { char letter; int right; int king; int rook; int king_piece; int rook_piece; } rights[4] = {
            {'K', CASTLE_WHITE_KINGSIDE, SQ_E1, SQ_H1, WHITE_KING, WHITE_ROOK},
            {'Q', CASTLE_WHITE_QUEENSIDE, SQ_E1, SQ_A1, WHITE_KING, WHITE_ROOK},
            {'k', CASTLE_BLACK_KINGSIDE, SQ_E8, SQ_H8, BLACK_KING, BLACK_ROOK},
            {'q', CASTLE_BLACK_QUEENSIDE, SQ_E8, SQ_A8, BLACK_KING, BLACK_ROOK},
        };
        for (const auto& r : rights) {
            if (*p != r.letter) continue;
            ++p;
            if (s.board[r.king] == r.king_piece && s.board[r.rook] == r.rook_piece)
                s.castling |= uint8_t(r.right);
        }
    }
    if (*p) ++p; // the blank

    // En passant: kept only where a pawn of the side not to move has just made a double push
    // and no other piece gives check. Such a check stood before the push (no game reaches that)
    // or was uncovered by it, which the capture never answers; the evasion generator relies on
    // it, and the move-list replay must agree with the generators.
    if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8') {
        int ep = (p[0] - 'a') + 8 * (p[1] - '1');
        int pawn = s.white_to_move ? ep - 8 : ep + 8; // where the pawn stands now
        int origin = s.white_to_move ? ep + 8 : ep - 8;
        const int own_king = lsb(bb[s.white_to_move ? WHITE_KING : BLACK_KING]);
        bool fits = (s.white_to_move ? ep >> 3 == 5 : ep >> 3 == 2) &&
                    s.board[pawn] == (s.white_to_move ? BLACK_PAWN : WHITE_PAWN) &&
                    s.board[ep] == EMPTY && s.board[origin] == EMPTY &&
                    (square_attackers(bb, own_king, s.white_to_move ? 7 : 0) & ~square_bit[pawn]) == 0;
        if (fits) s.ep_square = uint8_t(ep);
    }
    return true;
}

} // namespace

void parse_fen(const char* text) {
    FenScratch s;
    if (!read_fen(text, s)) {
        position_ready = 0; // nothing to search until a good position arrives
        return;
    }
    std::memcpy(board, s.board, sizeof board);
    std::memset(ply_stack, 0, sizeof ply_stack);
    current_record = position_record = &ply_stack[0];
    white_to_move = s.white_to_move;
    ply_stack[0].castling = s.castling;
    ply_stack[0].ep_square = s.ep_square;
    ply_stack[0].fifty = 0;
    setup_position_state();
}

Move complete_move_kind(Move m) {
    if (m == 0) return 0;
    const int from = move_from(m), to = move_to(m);
    const int piece = board[from];
    if ((piece == WHITE_KING || piece == BLACK_KING) && (to - from == 2 || to - from == -2))
        m |= MOVE_CASTLE;
    if (to != 0 && to == position_record->ep_square && (piece == WHITE_PAWN || piece == BLACK_PAWN))
        m |= MOVE_EN_PASSANT;
    return m;
}

namespace {

// Reads one move token at p: [a-h][1-8][a-h][1-8] and an optional lower-case promotion letter,
// ended by a blank or the end of the text. Returns the move word with its kind completed, or
// 0 when the token is malformed; `next` is set past the token.
Move read_move_token(const char* p, const char* end, const char*& next) {
    if (end - p < 4) return 0;
    if (p[0] < 'a' || p[0] > 'h' || p[1] < '1' || p[1] > '8' || p[2] < 'a' || p[2] > 'h' ||
        p[3] < '1' || p[3] > '8')
        return 0;
    Move m = Move((p[2] - 'a') + 8 * (p[3] - '1') + 64 * ((p[0] - 'a') + 8 * (p[1] - '1')));
    if (m == 0) return 0; // a1a1
    m = complete_move_kind(m);
    p += 4;
    if (p < end) {
        switch (*p) {
        case 'b': m |= MOVE_PROMOTE_BISHOP, ++p; break;
        case 'n': m |= MOVE_PROMOTE_KNIGHT, ++p; break;
        case 'r': m |= MOVE_PROMOTE_ROOK, ++p; break;
        case 'q': m |= MOVE_PROMOTE_QUEEN, ++p; break;
        default: break;
        }
    }
    if (p < end && *p != ' ') return 0;
    next = p;
    return m;
}

// Whether m is a legal move of the side to move: one of the generated moves, no castling out
// of check, and the mover's king not attacked after it. A legal m is left made.
template <Color Us> bool make_if_legal(Move m) {
    using S = Side<Us>;
    MoveEntry list[MOVE_LIST_SIZE];
    if constexpr (Us == WHITE)
        gen_quiets_white(gen_captures_white(list, bitboards[BLACK_PIECES]));
    else
        gen_quiets_black(gen_captures_black(list, bitboards[WHITE_PIECES]));
    bool generated = false;
    for (MoveEntry* e = list; *e; ++e) {
        if (entry_move(*e) == m) {
            generated = true;
            break;
        }
    }
    if (!generated) return false;
    const int king = Us == WHITE ? white_king_square : black_king_square;
    // The quiet generator trusts its caller not to be in check; castling out of check is not.
    if (move_kind(m) == MOVE_CASTLE && square_attacked(bitboards, king, S::THEIR_OFFSET)) return false;
    if constexpr (Us == WHITE) make_move_white(m); else make_move_black(m);
    const int king_after = Us == WHITE ? white_king_square : black_king_square;
    if (square_attacked(bitboards, king_after, S::THEIR_OFFSET)) {
        if constexpr (Us == WHITE) unmake_move_white(m); else unmake_move_black(m);
        return false;
    }
    return true;
}

// Moves the last records of the line down to the bottom of the stack so that the replay can
// go on: the current position and the positions back to the last irreversible move, which
// the repetition test still needs.
void rebase_game_line() {
    const int top = int(current_record - ply_stack);
    int keep = current_record->fifty;
    if (keep < 0) keep = 0;
    if (keep > top) keep = top;
    std::memmove(&ply_stack[0], &ply_stack[top - keep], sizeof(PlyRecord) * size_t(keep + 1));
    std::memset(&ply_stack[keep + 1], 0, sizeof(PlyRecord) * size_t(PLY_STACK_SIZE - keep - 1));
    current_record = position_record = &ply_stack[keep];
    for (int i = 0; i <= keep; ++i) key_history[i] = ply_stack[i].key;
    key_history_index = keep;
}

} // namespace

void play_move_list(const char* text) {
    if (!position_ready) return; // the FEN before the list was refused
    const char* p = text;
    const char* end = text + std::strlen(text);
    while (end > p && end[-1] == '\r') --end; // a CR LF line end leaves its CR here
    for (;;) {
        while (p < end && *p == ' ') ++p;
        if (p == end) return;
        if (current_record >= &ply_stack[PLY_STACK_SIZE - 1] || key_history_index >= KEY_HISTORY_SIZE - 1)
            rebase_game_line();
        // Also leaves the attack maps that the generators of the legality test read.
        evaluate(-30000, 30000, 0, 0);
        position_record = current_record;
        const char* next = p;
        Move m = read_move_token(p, end, next);
        if (!m) return;
        if (!(white_to_move ? make_if_legal<WHITE>(m) : make_if_legal<BLACK>(m))) return;
        p = next;
    }
}
