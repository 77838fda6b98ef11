// Shared by the node-count programs (qsearch_nodes, shallow_nodes, pv_qsearch_nodes,
// deep_check_nodes, cut_all_nodes): the position list they all search, the engine set-up they
// run under, and the check that a search left the position as it found it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "position/position.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "tests/support/position_setup.h"

inline const char* const node_count_positions[] = {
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

// Engine start-up outside a search, with uneven draw values so a draw score shows its side.
inline void init_node_count_program() {
    init_engine_for_tests();
    searching = 0;
    draw_value_white = -7;
    draw_value_black = 7;
}

inline bool side_to_move_in_check() {
    return (white_to_move ? current_record->white_king_checkers : current_record->black_king_checkers) != 0;
}

// The position as it was before a search; changed() prints "position changed" when a search
// did not restore it.
struct PositionBefore {
    std::string fen = current_fen();
    uint64_t key = current_record->key;

    bool changed() const {
        if (current_fen() == fen && current_record->key == key) return false;
        std::printf("position changed\n");
        return true;
    }
};

// The frame of every node-count program: each position set up in turn and handed to
// `search_position`(fen, total, failures), then the total printed. A refused position ends the
// program at once. Returns the exit status.
template <class SearchPosition> int run_node_count_program(SearchPosition search_position) {
    init_node_count_program();
    uint64_t total = 0;
    int failures = 0;
    for (const char* fen : node_count_positions) {
        if (!set_position(fen)) {
            std::printf("position refused: %s\n", fen);
            return 1;
        }
        search_position(fen, total, failures);
    }
    std::printf("total nodes %llu\n", (unsigned long long)total);
    return failures ? 1 : 0;
}
