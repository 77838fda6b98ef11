// deep_check_nodes: runs the deep zero-window nodes in check (expected-cut, expected-all, and
// expected-all without its first evasion) on the in-check positions of the shared list over a
// range of windows and depths, and prints per search the score and the nodes it counted, then
// the total. The 64-bit and the 32-bit programs must print the same lines. A search that does
// not leave the position as it found it is reported as "position changed" and the program fails.
#include <cstdio>

#include "position/make_move.h"
#include "search/deep_nodes.h"
#include "search/evasion_sequence.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/node_count_programs.h"

static const int offsets[] = {-300, -40, 0, 25, 200};
static const int depths[] = {10, 13, 16};

// The move the excluded-move searches leave out: the first evasion in the nodes' own order.
template <Color Us> static Move first_evasion() {
    EvasionSequence<Us> moves(0);
    return entry_move(moves.next());
}

static const char* const role_names[] = {"cut", "all", "all-x"};

// Role 0: expected-cut; 1: expected-all; 2: expected-all without `excluded`.
static int run(int role, int beta, int depth, Move excluded) {
    if (role == 0) return white_to_move ? search_cut_check_white(beta, depth) : search_cut_check_black(beta, depth);
    const Move x = role == 2 ? excluded : 0;
    return white_to_move ? search_all_check_white(beta, depth, x) : search_all_check_black(beta, depth, x);
}

int main() {
    return run_node_count_program([](const char* fen, uint64_t& total, int& failures) {
        if (!side_to_move_in_check()) return;
        const PositionBefore before;
        const int e = current_record->eval;
        const Move excluded = white_to_move ? first_evasion<WHITE>() : first_evasion<BLACK>();
        // Once with a fresh table per search and once with the bounds of the earlier searches.
        for (int keep_table = 0; keep_table < 2; keep_table++) {
            tt_clear();
            for (int role = 0; role < 3; role++) {
                for (int offset : offsets) {
                    for (int depth : depths) {
                        if (!keep_table) tt_clear();
                        const uint64_t start = node_count;
                        const int beta = e + offset;
                        const int score = run(role, beta, depth, excluded);
                        const uint64_t nodes = node_count - start;
                        total += nodes;
                        std::printf("%s | %d %s %d %d | %d %llu\n", fen, keep_table, role_names[role], offset,
                                    depth, score, (unsigned long long)nodes);
                        if (before.changed()) failures++;
                    }
                }
            }
        }
    });
}
