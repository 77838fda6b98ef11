// Cheap guards on the limits the callers must keep: on in the sanitizer build, off in release.
#pragma once

#include <cstdio>
#include <cstdlib>

// Stack depth, key history, list groups, search depths.
// Make is the hot path and runs unchecked in the release programs; the guards are on in the
// sanitizer build and wherever QUARVEL_DEBUG_CHECKS is defined.
#if defined(QUARVEL_DEBUG_CHECKS) || defined(__SANITIZE_ADDRESS__)
#define QUARVEL_DEBUG_CHECK(cond)                                                              \
    do {                                                                                       \
        if (!(cond)) {                                                                         \
            std::fprintf(stderr, "%s:%d: limit broken: %s\n", __FILE__, __LINE__, #cond);      \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
#else
#define QUARVEL_DEBUG_CHECK(cond) ((void)0)
#endif
