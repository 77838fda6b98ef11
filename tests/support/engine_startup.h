// The engine's start-up for the unit tests and the test programs.
#pragma once

#include "protocol/startup.h"

// Builds everything once per process, whichever test comes first: a second start-up would
// allocate the pawn hash again. The tests need no more than a 16 MB transposition table.
inline void init_engine_for_tests() {
    static bool done = false;
    if (done) return;
    done = true;
    init_engine(16);
}
