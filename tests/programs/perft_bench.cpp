// Perft speed: leaf nodes per second of the start position to depth 6 and Kiwipete to depth 5,
// every leaf paying make, evaluation (attack data) and unmake.
#include <chrono>
#include <cstdio>

#include "tests/support/perft.h"
#include "tests/support/position_setup.h"

int main() {
    init_engine_for_tests();
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        uint64_t expected;
    } cases[] = {
        {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324ull},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690ull},
    };
    int status = 0;
    for (const Case& c : cases) {
        set_position(c.fen);
        auto start = std::chrono::steady_clock::now();
        uint64_t nodes = perft_count(c.depth);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-9s depth %d: %llu leaves in %.2f s, %.0f leaves/s%s\n", c.name, c.depth,
                    (unsigned long long)nodes, seconds, nodes / seconds,
                    nodes == c.expected ? "" : "  WRONG COUNT");
        if (nodes != c.expected) status = 1;
    }
    return status;
}
