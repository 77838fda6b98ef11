// Square-geometry tables, built once at start-up.
#include <cstdlib>
#include <cstring>

#include "position/tables.h"

// Indexed by the letter as an unsigned char; zero marks a character that is no piece letter.
uint8_t piece_letter[256];
Bitboard square_bit[64];
Bitboard square_clear[64];
uint8_t dark_square[64];
Bitboard knight_attacks[64];
Bitboard king_attacks[64];
Bitboard king_area[64];
Bitboard pawn_attacks_white[64];
Bitboard pawn_attacks_black[64];
// Indexed by file, 0 to 7, unlike the tables of 64 entries, which are indexed by square.
Bitboard adjacent_files[8];
Bitboard adjacent_near[64];
// Above means a higher rank index for both colours.
Bitboard ranks_above[8];
Bitboard ranks_below[8];
Bitboard not_ranks_above[8];
Bitboard not_ranks_below[8];
Bitboard attack_span_white[64];
Bitboard attack_span_black[64];
Bitboard adjacent_upto_rank[64];
Bitboard adjacent_from_rank[64];
Bitboard front_span_white[64];
Bitboard front_span_black[64];
Bitboard passed_mask_white[64];
Bitboard passed_mask_black[64];
Bitboard two_files_left[64];
Bitboard inner_diagonals[64];
Bitboard file_rest[64];
Bitboard queening_zone_white[64];
Bitboard queening_zone_black[64];
// The king's square comes first, the checker's second.
Bitboard king_escape[64][64];
Bitboard files_right[8];
Bitboard files_left[8];
Bitboard between[64][64];
// The whole line from edge to edge, both squares included; empty when they are not aligned.
Bitboard line_through[64][64];
Bitboard rook_lines[64];
Bitboard bishop_lines[64];
Bitboard not_rook_lines[64];
Bitboard not_bishop_lines[64];
uint8_t line_type[64][64];
// Not symmetric: swapping the two squares can change the distance.
uint8_t distance_wide[64][64];
uint8_t distance_wide_forward[64][64];

namespace {

int file_of(int s) { return s & 7; }
int rank_of(int s) { return s >> 3; }
bool on_board(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// The squares from (f, r) stepping (df, dr) to the edge, the start excluded.
Bitboard ray(int f, int r, int df, int dr) {
    // The step must not be (0, 0), or the loop would never leave the board. From (0, 0) with step
    // (1, 1) it collects 9, 18 and so on up to 63.
    Bitboard b = 0;
    for (f += df, r += dr; on_board(f, r); f += df, r += dr) b |= 1ull << (r * 8 + f);
    return b;
}

// Unit step from a toward b when they are aligned, else (0, 0).
bool line_step(int a, int b, int& step_f, int& step_r) {
    // On a false return the step arguments are left unwritten, so callers may read them only after
    // a true one. From 0 to 27 both differences are 3, which gives the step (1, 1).
    int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
    if (a == b || !(df == 0 || dr == 0 || std::abs(df) == std::abs(dr))) return false;
    step_f = (df > 0) - (df < 0);
    step_r = (dr > 0) - (dr < 0);
    return true;
}

}  // namespace

// Must run before any move generation, because these tables hold only zeros until then. The order
// inside matters as well: later loops read square_bit, king_attacks and the file and rank tables
// built earlier.
void init_bitboards() {
    // FEN letters
    std::memset(piece_letter, 0, sizeof piece_letter);
    const char* letters = "KPNBRQ";
    for (int i = 0; i < 6; i++) {
        // The letters must stay in the order of the piece codes, since the position in the string
        // is added to the king's code.
        piece_letter[uint8_t(letters[i])] = uint8_t(WHITE_KING + i);
        piece_letter[uint8_t(letters[i] - 'A' + 'a')] = uint8_t(BLACK_KING + i);
    }

    for (int s = 0; s < 64; s++) {
        // Filled first because nearly all later loops build their sets from it.
        square_bit[s] = 1ull << s;
        dark_square[s] = (DARK_SQUARES >> s) & 1;
        square_clear[s] = ~square_bit[s];
    }

    // Knight targets: an offset counts when it stays within two files and two ranks of s.
    const int knight_offsets[8] = {6, 10, 15, 17, -6, -10, -15, -17};
    for (int s = 0; s < 64; s++) {
        knight_attacks[s] = 0;
        for (int off : knight_offsets) {
            int t = s + off;
            // The file test rejects offsets that wrap round the board edge: from 7, adding 10
            // gives 17, which is six files away.
            if (t >= 0 && t < 64 && std::abs(file_of(t) - file_of(s)) <= 2 &&
                std::abs(rank_of(t) - rank_of(s)) <= 2)
                knight_attacks[s] |= square_bit[t];
        }
    }

    for (int s = 0; s < 64; s++) {
        king_attacks[s] = 0;
        for (int dr = -1; dr <= 1; dr++)
            for (int df = -1; df <= 1; df++)
                if ((df || dr) && on_board(file_of(s) + df, rank_of(s) + dr))
                    king_attacks[s] |= square_bit[s + dr * 8 + df];
        // The attack set leaves out the king's own square; the area adds it back.
        king_area[s] = king_attacks[s] | square_bit[s];
    }

    for (int s = 0; s < 64; s++) {
        int f = file_of(s), r = rank_of(s);
        // Squares a pawn on s attacks, empty on the last rank of its direction. Read backwards,
        // the other colour's table gives the squares from which a pawn attacks s, as the evasion
        // generator does for en passant.
        pawn_attacks_white[s] = pawn_attacks_black[s] = 0;
        for (int df = -1; df <= 1; df += 2) {
            if (on_board(f + df, r + 1)) pawn_attacks_white[s] |= square_bit[s + 8 + df];
            if (on_board(f + df, r - 1)) pawn_attacks_black[s] |= square_bit[s - 8 + df];
        }
    }

    for (int f = 0; f < 8; f++)
        adjacent_files[f] = (f > 0 ? file_mask[f - 1] : 0) | (f < 7 ? file_mask[f + 1] : 0);
    for (int s = 0; s < 64; s++) {
        Bitboard near_ranks = 0;
        // The loop may start below rank 0 or end above rank 7; the test clips it before rank_mask
        // is read.
        for (int r = rank_of(s) - 2; r <= rank_of(s) + 2; r++)
            if (r >= 0 && r < 8) near_ranks |= rank_mask[r];
        adjacent_near[s] = adjacent_files[file_of(s)] & near_ranks;
    }

    for (int r = 0; r < 8; r++) {
        // The edge ranks keep an empty set: nothing lies above rank 7 or below rank 0.
        ranks_above[r] = ranks_below[r] = 0;
        for (int q = r + 1; q < 8; q++) ranks_above[r] |= rank_mask[q];
        for (int q = 0; q < r; q++) ranks_below[r] |= rank_mask[q];
        not_ranks_above[r] = ~ranks_above[r];
        not_ranks_below[r] = ~ranks_below[r];
    }

    // Files times ranks: the neighbour files or the own file, and the ranks above or below s
    // (the rank tables' complements include the rank of s).
    for (int s = 0; s < 64; s++) {
        int f = file_of(s), r = rank_of(s);
        // For s = 28 (e4), beside is the d- and f-files and ahead the fifth to eighth ranks, so
        // attack_span_white holds d5 to d8 and f5 to f8.
        Bitboard beside = adjacent_files[f], ahead = ranks_above[r], behind = ranks_below[r];
        attack_span_white[s] = beside & ahead;
        attack_span_black[s] = beside & behind;
        adjacent_upto_rank[s] = beside & not_ranks_above[r];
        adjacent_from_rank[s] = beside & not_ranks_below[r];
        front_span_white[s] = file_mask[f] & ahead;
        front_span_black[s] = file_mask[f] & behind;
        passed_mask_white[s] = (file_mask[f] | beside) & ahead;
        passed_mask_black[s] = (file_mask[f] | beside) & behind;
    }

    // Without the file test, square 8 on the a-file would map to 6, on the g-file of the rank
    // below.
    for (int s = 0; s < 64; s++) two_files_left[s] = file_of(s) >= 2 ? square_bit[s - 2] : 0;

    // The two diagonal rays that head toward the far side of the board.
    for (int s = 0; s < 64; s++) {
        int f = file_of(s), r = rank_of(s), toward = f < 4 ? 1 : -1;
        // From d4 the rays run right, to h8 and to g1; from the e-file onward they run left.
        inner_diagonals[s] = ray(f, r, toward, 1) | ray(f, r, toward, -1);
    }

    for (int s = 0; s < 64; s++) file_rest[s] = file_mask[file_of(s)] & ~square_bit[s];

    // On the a- and h-files the pawn's own file is not part of the band.
    for (int s = 0; s < 64; s++) {
        int f = file_of(s), r = rank_of(s);
        Bitboard band = adjacent_files[f] | (f >= 1 && f <= 6 ? file_mask[f] : 0);
        // Ranks count from 0, so a white pawn on e5 (r = 4) gets d7, e7 and f7, and one on e6 gets
        // d8, e8 and f8 as well. Black mirrors this, and pawns further back get nothing.
        queening_zone_white[s] = r >= 5   ? band & (rank_mask[6] | rank_mask[7])
                                 : r == 4 ? band & rank_mask[6]
                                          : 0;
        queening_zone_black[s] = r <= 2   ? band & (rank_mask[0] | rank_mask[1])
                                 : r == 3 ? band & rank_mask[1]
                                          : 0;
    }

    // A king in check from a slider cannot step along the checking line either way, except
    // onto an adjacent checker. Knight and pawn checkers leave the king squares as they are
    // (a pawn is diagonally adjacent, so it falls under the aligned rule).
    for (int k = 0; k < 64; k++)
        for (int c = 0; c < 64; c++) {
            int sf, sr;
            if (k == c) {
                // Equal squares need their own branch, since line_step rejects them and they would
                // otherwise get the full king set.
                king_escape[k][c] = 0;
            } else if (line_step(k, c, sf, sr)) {
                Bitboard e = king_attacks[k];
                int f = file_of(k), r = rank_of(k);
                // With the king on e1 and the checker on e8, e2 is removed and the square behind
                // is off the board, leaving d1, f1, d2 and f2.
                if (on_board(f + sf, r + sr)) e &= ~square_bit[(r + sr) * 8 + f + sf];
                if (on_board(f - sf, r - sr)) e &= ~square_bit[(r - sr) * 8 + f - sf];
                // An adjacent checker stands on the square just cleared, so it is put back to keep
                // its capture possible. The table does not know the checker's kind; for a pawn the
                // evasion generator uses king_attacks instead, because the square behind the king
                // stays open.
                if (king_attacks[k] & square_bit[c]) e |= square_bit[c];
                king_escape[k][c] = e;
            } else {
                king_escape[k][c] = king_attacks[k];
            }
        }

    for (int f = 0; f < 8; f++) {
        // Indexed by file; files_left[0] and files_right[7] stay empty.
        files_right[f] = files_left[f] = 0;
        for (int g = f + 1; g < 8; g++) files_right[f] |= file_mask[g];
        for (int g = 0; g < f; g++) files_left[f] |= file_mask[g];
    }

    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            int sf, sr;
            between[a][b] = 0;
            // Alignment guarantees that the walk lands exactly on b. From 0 to 27 the step is 9,
            // marking 9 and 18; neighbouring or unaligned squares give an empty set.
            if (line_step(a, b, sf, sr))
                for (int t = a + sr * 8 + sf; t != b; t += sr * 8 + sf) between[a][b] |= square_bit[t];
        }

    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            int sf, sr;
            // Equal squares define no direction, so the rank of the square is used.
            if (a == b)
                line_through[a][b] = rank_mask[rank_of(a)];
            else if (line_step(a, b, sf, sr))
                line_through[a][b] = ray(file_of(a), rank_of(a), sf, sr) |
                                     ray(file_of(a), rank_of(a), -sf, -sr) | square_bit[a];
            else
                line_through[a][b] = 0;
        }

    for (int s = 0; s < 64; s++) {
        int f = file_of(s), r = rank_of(s);
        bishop_lines[s] = ray(f, r, 1, 1) | ray(f, r, -1, 1) | ray(f, r, 1, -1) | ray(f, r, -1, -1);
        // Both line sets assume an empty board and leave out s, so the complements below include
        // it.
        rook_lines[s] = (file_mask[f] | rank_mask[r]) & ~square_bit[s];
        not_rook_lines[s] = ~rook_lines[s];
        not_bishop_lines[s] = ~bishop_lines[s];
    }

    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
            // Equality is tested first, as it would otherwise count as a file. Swapping the
            // squares negates both differences and keeps the type, so the exchange test can
            // compare types whichever way they are looked up.
            line_type[a][b] = a == b        ? 0
                              : df == 0     ? LINE_FILE
                              : dr == 0     ? LINE_RANK
                              : df == dr    ? LINE_DIAGONAL
                              : df == -dr   ? LINE_ANTIDIAGONAL
                                            : 0;
        }

    // Files count double; so do ranks in one direction: upward for distance_wide, downward for
    // distance_wide_forward.
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            // The result is the larger of the file and rank parts. From 0 to 17 (one file, two
            // ranks up) the parts are 2 and 4 in distance_wide but 2 and 2 in
            // distance_wide_forward, giving 4 and 2. The maximum is 14, which fits the byte.
            int df2 = 2 * std::abs(file_of(b) - file_of(a)), dr = rank_of(b) - rank_of(a);
            int up = dr > 0 ? 2 * dr : -dr, down = dr < 0 ? -2 * dr : dr;
            distance_wide[a][b] = uint8_t(df2 > up ? df2 : up);
            distance_wide_forward[a][b] = uint8_t(df2 > down ? df2 : down);
        }

    // Called last, when the geometry tables above are complete.
    init_zobrist();
    init_magic_attacks();
}
