#include "protocol/line_reader.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Holds at least one whole piece of the longest line the dispatcher takes.
constexpr size_t INPUT_BUFFER_SIZE = 1 << 17;
constexpr size_t LONGEST_PIECE = 65535;

char input_buffer[INPUT_BUFFER_SIZE];
size_t input_begin = 0;
size_t input_end = 0;
bool input_ended = false;

// One read() into the buffer's free space; false once the input has ended.
bool fill_input_buffer() {
    if (input_ended) return false;
    if (input_begin > 0) {
        std::memmove(input_buffer, input_buffer + input_begin, input_end - input_begin);
        input_end -= input_begin;
        input_begin = 0;
    }
    if (input_end == INPUT_BUFFER_SIZE) return true;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, input_buffer + input_end, INPUT_BUFFER_SIZE - input_end);
        if (n > 0) {
            input_end += size_t(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        input_ended = true;
        return false;
    }
}

bool complete_line_buffered() {
    size_t avail = input_end - input_begin;
    return avail >= LONGEST_PIECE || std::memchr(input_buffer + input_begin, '\n', avail) != nullptr;
}

bool descriptor_readable() {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(STDIN_FILENO, &set);
    timeval zero = {0, 0};
    return select(STDIN_FILENO + 1, &set, nullptr, nullptr, &zero) > 0;
}

} // namespace

size_t read_input_line(char* buffer, size_t size) {
    size_t n = 0;
    while (n + 1 < size) {
        if (input_begin == input_end && !fill_input_buffer()) break;
        char c = input_buffer[input_begin++];
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n;
}

bool input_exhausted() { return input_ended && input_begin == input_end; }

bool input_line_waiting() {
    for (;;) {
        if (complete_line_buffered()) return true;
        if (input_ended) return input_begin != input_end;
        if (!descriptor_readable()) return false;
        // Readable: the read cannot block. It either adds data or reports the end.
        fill_input_buffer();
    }
}
