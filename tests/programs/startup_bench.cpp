// Times main's start-up builders, each on its own and all together, as a GUI launching the
// engine for every game would pay them. Prints milliseconds; run it by hand.
#include <chrono>
#include <cstdio>

#include "evaluation/evaluation.h"
#include "position/position.h"
#include "position/tables.h"
#include "search/history.h"
#include "search/transposition_table.h"

namespace {
double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

template <typename F> double timed(const char* name, F f) {
    double start = now_ms();
    f();
    double ms = now_ms() - start;
    std::printf("%-26s %8.3f ms\n", name, ms);
    return ms;
}
}  // namespace

int main() {
    double total = 0;
    bishop_magic_ptr = bishop_magic;
    rook_magic_ptr = rook_magic;
    total += timed("init_memory", [] { init_memory(); });
    total += timed("init_bitboards", [] { init_bitboards(); });
    total += timed("set_hash_size(128)", [] { set_hash_size(128); });
    total += timed("init_endgame_scorers", [] { init_endgame_scorers(); });
    total += timed("init_sqrt_table", [] { init_sqrt_table(); });
    total += timed("init_material_table", [] { init_material_table(); });
    total += timed("init_capture_skip_tables", [] { init_capture_skip_tables(); });
    total += timed("init_piece_square_tables", [] { init_piece_square_tables(); });
    total += timed("new_game", [] { new_game(); });
    std::printf("%-26s %8.3f ms\n", "total", total);
    // The parts of init_bitboards on their own (it runs them all again; they are idempotent).
    timed("  init_zobrist", [] { init_zobrist(); });
    timed("  init_magic_attacks", [] { init_magic_attacks(); });
    return 0;
}
