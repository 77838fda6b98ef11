// cut_all_nodes: runs the expected-cut, expected-all and singular-test nodes on the positions
// of the node-count list whose side to move is not in check, over a few windows and depths,
// and prints, per search, the score and the nodes it counted, then the total. The 64-bit and
// the 32-bit programs must print the same lines. A search that does not leave the position as
// it found it is reported as "position changed" and the program fails.
#include <cstdio>

#include "position/make_move.h"
#include "search/deep_nodes.h"
#include "search/history.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/node_count_programs.h"

static const int offsets[] = {-300, -60, 0, 40, 200, 700};
static const int depths[] = {10, 13, 16, 20};

enum Role { CUT, ALL, EXCLUDED };
static const char* const role_names[] = {"cut", "all", "excluded"};

int main() {
    return run_node_count_program([](const char* fen, uint64_t& total, int& failures) {
        if (side_to_move_in_check()) return;
        const PositionBefore before;
        const int e = current_record->eval;
        // Once with a fresh table per search and once with the bounds of the earlier searches.
        for (int keep_table = 0; keep_table < 2; keep_table++) {
            tt_clear();
            for (int offset : offsets) {
                for (int depth : depths) {
                    Move excluded = 0;
                    for (int role = CUT; role <= EXCLUDED; role++) {
                        if (!keep_table) tt_clear();
                        const uint64_t start = node_count;
                        const int beta = e + offset;
                        int score;
                        if (role == CUT)
                            score = white_to_move ? search_cut_white(beta, depth) : search_cut_black(beta, depth);
                        else if (role == ALL)
                            score = white_to_move ? search_all_white(beta, depth) : search_all_black(beta, depth);
                        else
                            score = white_to_move ? search_all_excluded_white(beta, depth, excluded)
                                                  : search_all_excluded_black(beta, depth, excluded);
                        // The move the cut node ended on is the one the singular test leaves out.
                        if (role == CUT) excluded = child_record()->move;
                        const uint64_t nodes = node_count - start;
                        total += nodes;
                        std::printf("%s | %d %d %d %s %s | %d %llu\n", fen, keep_table, offset, depth,
                                    role_names[role], role == EXCLUDED ? move_text(excluded).c_str() : "-",
                                    score, (unsigned long long)nodes);
                        if (before.changed()) failures++;
                    }
                }
            }
        }
    });
}
