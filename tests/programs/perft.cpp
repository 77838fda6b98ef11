// perft 'FEN' DEPTH: one "move: count" line per legal root move, then "Nodes searched: N",
// in the format of the usual UCI "go perft" so that the two can be compared.
// perft - DEPTH: the same for every FEN line read from standard input, one block each.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/perft.h"
#include "tests/support/position_setup.h"

static int divide(const char* fen, int depth) {
    if (!set_position(fen)) {
        std::printf("position refused\n\nNodes searched: 0\n");
        return 1;
    }
    uint64_t nodes = perft_divide(depth, [](Move m, uint64_t n) {
        std::printf("%s: %llu\n", move_text(m).c_str(), (unsigned long long)n);
    });
    std::printf("\nNodes searched: %llu\n", (unsigned long long)nodes);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s 'FEN' DEPTH\n", argv[0]);
        return 2;
    }
    init_engine_for_tests();
    int depth = std::atoi(argv[2]);
    if (depth < 1) depth = 1;
    if (std::strcmp(argv[1], "-") != 0) return divide(argv[1], depth);
    char line[1024];
    int status = 0;
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\r\n")] = 0;
        if (line[0]) status |= divide(line, depth);
        std::fflush(stdout);
    }
    return status;
}
