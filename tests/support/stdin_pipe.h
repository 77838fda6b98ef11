// Standard input replaced by a pipe whose write end the test keeps: the input never ends and
// holds only the lines the test writes, so the search's poll reads exactly those.
#pragma once

#include <unistd.h>

// Returns the pipe's write end, or -1 when the pipe could not be put in place.
inline int stdin_from_pipe() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    if (dup2(fds[0], STDIN_FILENO) < 0) return -1;
    close(fds[0]);
    return fds[1];
}
