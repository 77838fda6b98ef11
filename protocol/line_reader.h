// Standard input read through the engine's own buffer over the descriptor, so that the
// search's poll sees lines that arrived in the same write as an earlier command.
#pragma once

#include <cstddef>

// Reads up to and including the next line feed, at most size - 1 characters, and
// terminates the text with NUL. Returns the number of characters read; 0 means the
// input has ended (end of file or a read error) with nothing left to read.
size_t read_input_line(char* buffer, size_t size);

// A line is waiting: a complete line (or a full piece of one) is buffered, or the input has
// ended behind a last unfinished line, or the descriptor has data that completes one. Never
// blocks. False once the input has ended and everything was read.
bool input_line_waiting();

// The input has ended and every character of it has been read.
bool input_exhausted();
