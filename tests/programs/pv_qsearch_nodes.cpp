// pv_qsearch_nodes: runs the principal-variation quiescence search on a fixed set of positions
// over a range of windows and depths and prints, per search, the score, the nodes it counted and
// the line, then the total. The 64-bit and the 32-bit programs must print the same lines. A
// search that does not leave the position as it found it is reported as "position changed" and
// the program fails.
#include <cstdio>
#include <cstring>
#include <string>

#include "position/make_move.h"
#include "search/node_rules.h"
#include "search/pv_quiescence.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "tests/support/node_count_programs.h"

// alpha = eval + offset, beta = alpha + width
static const int offsets[] = {-600, -100, -25, 0, 15, 60, 300, 1200};
static const int widths[] = {1, 40, 400, 60000};

int main() {
    return run_node_count_program([](const char* fen, uint64_t& total, int& failures) {
        clear_gain_table();
        const bool in_check = side_to_move_in_check();
        const PositionBefore before;
        const int e = current_record->eval;
        // Once with a fresh table per search and once with the bounds of the earlier searches.
        for (int keep_table = 0; keep_table < 2; keep_table++) {
            tt_clear();
            for (int offset : offsets) {
                for (int width : widths) {
                    for (int depth = 1; depth >= -3; depth--) {
                        if (!keep_table) tt_clear();
                        const uint64_t start = node_count;
                        const int alpha = e + offset;
                        const int beta = alpha + width > MATE_SCORE ? MATE_SCORE : alpha + width;
                        uint32_t pv[PV_LINE_SIZE];
                        int score;
                        if (in_check)
                            score = white_to_move ? qsearch_pv_check_white(alpha, beta, depth, pv)
                                                  : qsearch_pv_check_black(alpha, beta, depth, pv);
                        else
                            score = white_to_move ? qsearch_pv_white(alpha, beta, depth, pv)
                                                  : qsearch_pv_black(alpha, beta, depth, pv);
                        const uint64_t nodes = node_count - start;
                        total += nodes;
                        std::string line;
                        for (int i = 0; i < PV_LINE_SIZE && pv[i] != 0; i++) line += " " + move_text(pv[i]);
                        std::printf("%s | %d %d %d %d | %d %llu |%s\n", fen, keep_table, offset, width, depth,
                                    score, (unsigned long long)nodes, line.c_str());
                        if (before.changed()) failures++;
                    }
                }
            }
        }
    });
}
