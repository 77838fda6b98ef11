// Times the inner loop of everything: make, the attack maps of the new position, unmake.
// A perft-style walk from the start position with a plain move list built from the attack
// tables (no castling, no en passant, queen promotions only), each move made, its legality
// read from the checkers, and unmade. Prints the node count and the time per make/unmake pair.
#include <chrono>
#include <cstdio>

#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/tables.h"
#include "search/history.h"
#include "search/transposition_table.h"
#include "tests/support/engine_startup.h"

// Counts illegal moves too, as they are also made and unmade; the printed times are divided by
// this, not by the leaves.
static uint64_t pairs = 0;

// Fills `list` with pseudo-legal moves and returns their number. Moves that leave the own king
// attacked are included; walk drops them after making them. Nothing here checks the list's
// capacity.
template <Color Us> static int plain_moves(Move* list) {
    using S = Side<Us>;
    int n = 0;
    Bitboard own = bitboards[S::PIECES], enemy = bitboards[S::THEIR_PIECES] & ~bitboards[S::THEIR_KING];
    Bitboard occupied = bitboards[ALL_PIECES];
    auto add_targets = [&](int from, Bitboard targets) {
        // Each step clears the lowest set bit: 0b10100 gives 0b10000, then 0, which ends the loop.
        for (; targets; targets &= targets - 1) list[n++] = make_move_word(from, lsb(targets));
    };
    for (Bitboard b = bitboards[S::KNIGHT]; b; b &= b - 1) add_targets(lsb(b), knight_attacks[lsb(b)] & ~own & ~bitboards[S::THEIR_KING]);
    for (Bitboard b = bitboards[S::BISHOP]; b; b &= b - 1) add_targets(lsb(b), bishop_attacks_from(lsb(b), occupied) & ~own & ~bitboards[S::THEIR_KING]);
    for (Bitboard b = bitboards[S::ROOK]; b; b &= b - 1) add_targets(lsb(b), rook_attacks_from(lsb(b), occupied) & ~own & ~bitboards[S::THEIR_KING]);
    for (Bitboard b = bitboards[S::QUEEN]; b; b &= b - 1) add_targets(lsb(b), queen_attacks_from(lsb(b), occupied) & ~own & ~bitboards[S::THEIR_KING]);
    add_targets(lsb(bitboards[S::KING]), king_attacks[lsb(bitboards[S::KING])] & ~own & ~bitboards[S::THEIR_KING]);
    for (Bitboard b = bitboards[S::PAWN]; b; b &= b - 1) {
        int from = lsb(b);
        Bitboard targets = (Us == WHITE ? pawn_attacks_white[from] : pawn_attacks_black[from]) & enemy;
        int push = from + S::UP;
        // The double push is tested inside the single one because both squares must be empty.
        if (board[push] == EMPTY) {
            targets |= square_bit[push];
            // XOR with 56 mirrors the rank, so one test serves both colours: a black pawn on 52
            // gives 52 ^ 56 = 12, and 12 >> 3 = 1.
            int relative_rank = (Us == WHITE ? from : from ^ 56) >> 3;
            if (relative_rank == 1 && board[push + S::UP] == EMPTY) targets |= square_bit[push + S::UP];
        }
        for (; targets; targets &= targets - 1) {
            int to = lsb(targets);
            bool last_rank = (Us == WHITE ? to >> 3 : (to ^ 56) >> 3) == 7;
            list[n++] = make_move_word(from, to, last_rank ? MOVE_PROMOTE_QUEEN : MOVE_NORMAL);
        }
    }
    return n;
}

// Returns the number of legal move sequences of length `depth`, which must be at least 1. A side
// without legal moves adds 0.
template <Color Us> static uint64_t walk(int depth) {
    // Each level needs its own list, since the loop goes on reading it after the deeper walk
    // returns.
    Move list[MOVE_LIST_SIZE];
    int n = plain_moves<Us>(list);
    uint64_t leaves = 0;
    for (int i = 0; i < n; i++) {
        make_move_body<Us>(list[i]);
        start_attack_maps(current_record);
        compute_attack_info();
        // The mover's own king is tested, so a non-zero value means the move was illegal and is
        // not followed further.
        Bitboard own_checkers = Us == WHITE ? current_record->white_king_checkers : current_record->black_king_checkers;
        if (!own_checkers) leaves += depth > 1 ? walk<~Us>(depth - 1) : 1;
        // Runs for illegal moves as well: the rest of the list is valid only in the position it
        // was generated from.
        unmake_move_body<Us>(list[i]);
        pairs++;
    }
    return leaves;
}

int main() {
    init_engine_for_tests();

    // The clock starts after the engine's initialisation, but move generation inside the walk is
    // timed.
    auto start = std::chrono::steady_clock::now();
    uint64_t leaves = walk<WHITE>(5);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // For example, 5,000,000 pairs in 0.5 seconds print as 100.0 ns each and 10000000 per second.
    std::printf("leaves %llu, make/attack maps/unmake %llu, %.1f ns each, %.0f per second\n",
                static_cast<unsigned long long>(leaves), static_cast<unsigned long long>(pairs),
                seconds * 1e9 / double(pairs), double(pairs) / seconds);
    return 0;
}
