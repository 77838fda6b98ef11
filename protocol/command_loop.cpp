#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "position/position.h"
#include "protocol/line_reader.h"
#include "protocol/time_control.h"
#include "protocol/uci.h"
#include "search/search.h"
#include "search/transposition_table.h"

uint8_t new_game_pending = 0;
uint8_t stop_received = 0;
const char* const start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void read_and_dispatch_command() {
    // A buffer per call: the call nests inside a search started by an outer call's line.
    char line[LINE_BUFFER_SIZE];
    size_t n = read_input_line(line, sizeof line);
    if (n == 0) {
        // The input has ended: nothing more can ever arrive. A running search still finishes
        // and answers; the command loop then ends the process.
        if (searching) return;
        std::exit(0);
    }
    line[n - 1] = '\0';       // only the last character goes, normally the line feed
    dispatch_command(line);
}

static bool begins_with(const char* line, const char* command) {
    return std::strncmp(line, command, std::strlen(command)) == 0;
}

// Returns false when the dispatch ends at the option line.
static bool apply_option(char* line) {
    char* name = std::strstr(line, "name ");
    char* value = std::strstr(line, "value ");
    if (!name || !value || value <= name) return false;
    value[-1] = '\0';
    if (std::strncmp(name + 5, "Hash", 4) == 0) {
        // Read in 64 bits, saturating: a value past any int must not wrap into the range.
        int64_t mb = parse_int64(value + 6);
        if (mb >= 4 && mb <= 2048) {
            set_hash_size(int(mb));
            tt_make_resident();
        }
    }
    return true;
}

// The reset that "ucinewgame" left for later, if it is still due.
static void run_pending_new_game() {
    if (!new_game_pending) return;
    new_game();
    new_game_pending = 0;
}

void dispatch_command(char* line) {
    if (std::strcmp(line, "quit") == 0) std::exit(0);
    if (std::strcmp(line, "stop") == 0) {
        stop_search = 1;
        stop_received = 1;
        return;
    }
    if (std::strcmp(line, "ponderhit") == 0) {
        pondering = 0;
        if (stop_on_ponderhit) {
            stop_search = 1;
            return;
        }
        rescale_time_on_ponderhit();
    }
    if (std::strcmp(line, "isready") == 0) {
        // A GUI waits for this answer before it starts a clock: the table is mapped and the
        // table walk of a new game runs now rather than between its "go" and the search's
        // start. During a search the answer comes at once and both wait.
        if (!searching) {
            tt_make_resident();
            run_pending_new_game();
        }
        std::printf("readyok\n");
        std::fflush(stdout);
    }
    if (std::strcmp(line, "ucinewgame") == 0) {
        stop_search = 1;
        stop_received = 1;
        new_game_pending = 1;
        if (!searching) tt_make_resident();
    }
    // A running search takes nothing more; the rest of the line is dropped.
    if (searching) return;
    if (begins_with(line, "setoption") && !apply_option(line)) return;
    if (begins_with(line, "go")) {
        run_pending_new_game();
        parse_go(line);
        if (position_ready) {
            think();
        } else {
            // No position stands (its FEN was refused): answer at once, or a GUI waits for ever.
            std::printf("bestmove a1a1\n");
            std::fflush(stdout);
        }
    }
    if (begins_with(line, "position")) {
        run_pending_new_game();
        handle_position(line);
    }
    if (std::strcmp(line, "uci") == 0) {
        std::printf("id name Quarvel 5\n"
                    "id author Tavrenholm\n"
                    "option name Hash type spin default 128 min 4 max 2048\n"
                    "uciok\n");
        std::fflush(stdout);
        // While the interface reads the reply and sends its options and "isready".
        tt_make_resident();
    }
}

void handle_position(char* line) {
    char* fen = std::strstr(line, "fen ");
    char* moves = std::strstr(line, "moves ");
    // Every "position" replays its line from the start; the key history starts again with it.
    key_history_index = 0;
    if (fen) {
        if (moves) moves[-1] = '\0';
        parse_fen(fen + 4);
    } else {
        parse_fen(start_fen);
    }
    if (moves) play_move_list(moves + 6);
}
