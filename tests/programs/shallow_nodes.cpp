// shallow_nodes: runs the shallow zero-window nodes (in check and not) on a fixed set of
// positions over a range of windows and depths and prints, per search, the score and the nodes
// it counted, then the total. The 64-bit and the 32-bit programs must print the same lines. A
// search that does not leave the position as it found it is reported as "position changed" and
// the program fails.
#include <cstdio>

#include "position/make_move.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/shallow_nodes.h"
#include "search/transposition_table.h"
#include "tests/support/node_count_programs.h"

static const int offsets[] = {-400, -150, -25, 0, 15, 60, 150, 300, 1200};

int main() {
    return run_node_count_program([](const char* fen, uint64_t& total, int& failures) {
        const bool in_check = side_to_move_in_check();
        const PositionBefore before;
        const int e = current_record->eval;
        // Once with a fresh table per search and once with the bounds of the earlier searches.
        for (int keep_table = 0; keep_table < 2; keep_table++) {
            tt_clear();
            for (int offset : offsets) {
                for (int depth = in_check ? 0 : 2; depth <= 7; depth++) {
                    if (!keep_table) tt_clear();
                    const uint64_t start = node_count;
                    const int beta = e + offset;
                    int score;
                    if (in_check)
                        score = white_to_move ? search_shallow_check_white(beta, depth)
                                              : search_shallow_check_black(beta, depth);
                    else
                        score = white_to_move ? search_shallow_white(beta, depth) : search_shallow_black(beta, depth);
                    const uint64_t nodes = node_count - start;
                    total += nodes;
                    std::printf("%s | %d %d %d | %d %llu\n", fen, keep_table, offset, depth, score,
                                (unsigned long long)nodes);
                    if (before.changed()) failures++;
                }
            }
        }
    });
}
