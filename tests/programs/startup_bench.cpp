// Start-up cost: times each builder the engine runs before it reads input, in this process,
// then launches the engine program repeatedly and times launch to "uciok".
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "evaluation/evaluation.h"
#include "position/position.h"
#include "position/tables.h"
#include "search/history.h"
#include "search/transposition_table.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void time_builders() {
    struct Builder {
        const char* name;
        void (*run)();
    } builders[] = {
        {"init_memory", init_memory},
        {"init_bitboards", init_bitboards},
        {"set_hash_size(128)", [] { set_hash_size(128); }},
        {"init_endgame_scorers", init_endgame_scorers},
        {"init_sqrt_table", init_sqrt_table},
        {"init_material_table", init_material_table},
        {"init_capture_skip_tables", init_capture_skip_tables},
        {"init_piece_square_tables", init_piece_square_tables},
        {"new_game", new_game},
    };
    // As main does before its builders.
    bishop_magic_ptr = bishop_magic;
    rook_magic_ptr = rook_magic;
    double total = 0;
    std::printf("start-up builders, in order:\n");
    for (const Builder& b : builders) {
        Clock::time_point start = Clock::now();
        b.run();
        double ms = ms_since(start);
        total += ms;
        std::printf("  %-26s %9.3f ms\n", b.name, ms);
    }
    std::printf("  %-26s %9.3f ms\n", "total", total);

    // The parts of init_bitboards on their own (they run again; they are idempotent).
    Builder parts[] = {{"  init_zobrist", init_zobrist}, {"  init_magic_attacks", init_magic_attacks}};
    for (const Builder& b : parts) {
        Clock::time_point start = Clock::now();
        b.run();
        std::printf("  %-26s %9.3f ms\n", b.name, ms_since(start));
    }

    // What the zeroing allocation saves: clearing the default table once it has been written.
    tt_store_upper(0, 1, 0, 0);
    Clock::time_point start = Clock::now();
    tt_clear();
    std::printf("clearing a written 128 MB table: %.3f ms\n", ms_since(start));
}

// The engine of the same word size, next to this program.
std::string engine_path() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "engine";
    self[n] = '\0';
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/') + 1);
    return dir + (sizeof(void*) == 4 ? "engine32" : "engine");
}

// Milliseconds from the launch to the "uciok" line, or a negative value on failure. The engine
// is started with posix_spawn: a plain fork of this process, which has by now written the
// tables and part of a 128 MB transposition table, would copy all of its page tables first
// and charge that to the engine's start.
double launch_to_uciok(const std::string& path) {
    int to_engine[2], from_engine[2];
    if (pipe(to_engine) != 0 || pipe(from_engine) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_engine[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_engine[1], STDOUT_FILENO);
    for (int fd : {to_engine[0], to_engine[1], from_engine[0], from_engine[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    char* envp[] = {nullptr};
    pid_t pid;
    Clock::time_point start = Clock::now();
    int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    close(to_engine[0]);
    close(from_engine[1]);
    const char uci[] = "uci\n";
    double ms = -1;
    if (write(to_engine[1], uci, sizeof uci - 1) == ssize_t(sizeof uci - 1)) {
        std::string seen;
        char buffer[4096];
        ssize_t n;
        while ((n = read(from_engine[0], buffer, sizeof buffer)) > 0) {
            seen.append(buffer, size_t(n));
            if (seen.find("uciok\n") != std::string::npos) {
                ms = ms_since(start);
                break;
            }
        }
    }
    const char quit[] = "quit\n";
    if (write(to_engine[1], quit, sizeof quit - 1) < 0) kill(pid, SIGKILL);
    close(to_engine[1]);
    close(from_engine[0]);
    waitpid(pid, nullptr, 0);
    return ms;
}

} // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    time_builders();

    std::string path = engine_path();
    constexpr int RUNS = 25;
    std::vector<double> times;
    for (int i = 0; i < RUNS; i++) {
        double ms = launch_to_uciok(path);
        if (ms < 0) {
            std::printf("%s: no \"uciok\"\n", path.c_str());
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s launch to \"uciok\", %d runs: min %.3f ms, median %.3f ms, max %.3f ms\n",
                path.c_str(), RUNS, times.front(), times[RUNS / 2], times.back());
    return 0;
}
