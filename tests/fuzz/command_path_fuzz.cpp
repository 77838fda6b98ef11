// libFuzzer target over the whole command path: the engine's own line reader, the dispatcher,
// "position" with its FEN and move list, "setoption" and "go" with a real (small) search, and
// the commands read by the search's input poll while it runs.
//
// A pipe stands in for standard input and stays open, so the input never ends. The harness
// plays the GUI: it writes the fuzz input a line at a time and dispatches what the reader
// gives back. When it dispatches a "go", the lines that follow it, up to the next "go" or
// "position", are written first, so that the search's poll reads them as a GUI's "stop",
// "isready" and "ponderhit" would arrive. Three things are kept from the engine, each because
// it would end or swamp the run rather than test anything: "quit" lines (they end the
// process), tables above 16 MB, and searches without a bound: every "go" gets a depth limit,
// and one with "infinite" or "ponder" is followed by a "stop".
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocol/line_reader.h"
#include "protocol/startup.h"
#include "protocol/time_control.h"
#include "protocol/uci.h"
#include "position/position.h"
#include "search/transposition_table.h"

namespace {

constexpr int HARNESS_HASH_MB = 4;
constexpr int64_t LARGEST_HASH_MB = 16;
constexpr size_t PIECE = LINE_BUFFER_SIZE - 1; // the reader's longest piece of a line
const char GO_LIMIT[] = " 0 depth 2";          // the 0 feeds a keyword left without its value

int input_writer = -1;

struct Line {
    const char* text;
    size_t size; // with its line feed
};

void write_input(const char* text, size_t size) {
    while (size > 0) {
        ssize_t n = write(input_writer, text, size);
        if (n <= 0) std::abort(); // the pipe holds more than the longest input: never full
        text += n;
        size -= size_t(n);
    }
}

// Whether the reader would hand the dispatcher a piece of this line that reads as "quit":
// each piece loses its last character, and the dispatcher reads up to the first NUL.
bool holds_quit(const Line& line) {
    for (size_t at = 0; at < line.size; at += PIECE) {
        size_t n = line.size - at < PIECE ? line.size - at : PIECE;
        const char* piece = line.text + at;
        if (n >= 5 && std::memcmp(piece, "quit", 4) == 0 && (n == 5 || piece[4] == '\0')) return true;
    }
    return false;
}

void write_line(const Line& line) {
    if (!holds_quit(line)) write_input(line.text, line.size);
}

bool begins_with(const char* text, size_t size, const char* word) {
    size_t n = std::strlen(word);
    return size >= n && std::memcmp(text, word, n) == 0;
}

// The table size a "setoption" line would ask for, read as the dispatcher reads it; 0 when
// the line asks for none.
int64_t asked_hash_megabytes(const char* line) {
    const char* name = std::strstr(line, "name ");
    const char* value = std::strstr(line, "value ");
    if (!name || !value || value <= name || std::strncmp(name + 5, "Hash", 4) != 0) return 0;
    return parse_int64(value + 6);
}

std::vector<Line> split_lines(const uint8_t* data, size_t size, std::vector<char>& storage) {
    // The last line gets a line feed of its own: the reader would otherwise wait for one.
    storage.assign(data, data + size);
    if (storage.empty() || storage.back() != '\n') storage.push_back('\n');
    std::vector<Line> lines;
    const char* p = storage.data();
    const char* end = p + storage.size();
    while (p < end) {
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        lines.push_back({p, size_t(feed + 1 - p)});
        p = feed + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    input_writer = fds[1];
    // The engine's replies go nowhere; libFuzzer reports on standard error.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    init_engine(HARNESS_HASH_MB);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 19)) return 0; // the pipe must hold all of it
    // Every input starts a new game with the harness's table.
    if (tt_entries != HARNESS_HASH_MB * 65536) set_hash_size(HARNESS_HASH_MB);
    new_game();
    new_game_pending = 0;

    std::vector<char> storage;
    std::vector<Line> lines = split_lines(data, size, storage);
    static char line[LINE_BUFFER_SIZE + sizeof GO_LIMIT];
    size_t next = 0;
    while (next < lines.size()) {
        write_line(lines[next++]);
        while (input_line_waiting()) {
            size_t n = read_input_line(line, LINE_BUFFER_SIZE);
            if (n == 0) std::abort(); // the pipe is never closed
            line[n - 1] = '\0';
            if (std::strcmp(line, "quit") == 0) continue;
            if (begins_with(line, n, "setoption")) {
                int64_t mb = asked_hash_megabytes(line);
                if (mb > LARGEST_HASH_MB || mb < -1000) continue;
            }
            if (begins_with(line, n, "go")) {
                while (next < lines.size() && !begins_with(lines[next].text, lines[next].size, "go") &&
                       !begins_with(lines[next].text, lines[next].size, "position"))
                    write_line(lines[next++]);
                if (std::strstr(line, "infinite") || std::strstr(line, "ponder")) write_input("stop\n", 5);
                std::strcat(line, GO_LIMIT);
            }
            dispatch_command(line);
        }
    }
    return 0;
}
