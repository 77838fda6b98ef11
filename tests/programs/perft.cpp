// perft 'FEN' DEPTH: one "move: count" line per legal root move, then "Nodes searched: N",
// in the format of the usual UCI "go perft" so that the two can be compared.
#include <cstdio>
#include <cstdlib>

#include "tests/support/perft.h"
#include "tests/support/position_setup.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s 'FEN' DEPTH\n", argv[0]);
        return 2;
    }
    init_engine_for_tests();
    if (!set_position(argv[1])) {
        std::fprintf(stderr, "position refused\n");
        return 1;
    }
    int depth = std::atoi(argv[2]);
    if (depth < 1) depth = 1;
    uint64_t nodes = perft_divide(depth, [](Move m, uint64_t n) {
        std::printf("%s: %llu\n", move_text(m).c_str(), (unsigned long long)n);
    });
    std::printf("\nNodes searched: %llu\n", (unsigned long long)nodes);
    return 0;
}
