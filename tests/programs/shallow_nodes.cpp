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
#include "tests/support/position_setup.h"

static const char* const positions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
    // In check.
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "4k3/8/8/2q5/8/2B5/1N1R4/4K3 w - - 0 1",
    "1k6/1b6/8/3P4/4N3/8/1R2p3/4K2B b - - 0 1",
    "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",
};

static const int offsets[] = {-400, -150, -25, 0, 15, 60, 150, 300, 1200};

int main() {
    init_engine_for_tests();
    searching = 0;
    draw_value_white = -7;
    draw_value_black = 7;
    uint64_t total = 0;
    int failures = 0;
    for (const char* fen : positions) {
        if (!set_position(fen)) {
            std::printf("position refused: %s\n", fen);
            return 1;
        }
        const bool in_check =
            (white_to_move ? current_record->white_king_checkers : current_record->black_king_checkers) != 0;
        const std::string before = current_fen();
        const uint64_t key = current_record->key;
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
                    if (current_fen() != before || current_record->key != key) {
                        std::printf("position changed\n");
                        failures++;
                    }
                }
            }
        }
    }
    std::printf("total nodes %llu\n", (unsigned long long)total);
    return failures ? 1 : 0;
}
