/*
 * Checks both outcomes of allocating the pawn hash, a 64-byte aligned zeroed block or a message
 * with exit code 1, and forces the second by capping the address space inside the child process of
 * a death test, so that the cap does not reach the other tests.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "position/position.h"

#if !defined(__SANITIZE_ADDRESS__)
namespace {

// Caps the address space at what the process already maps, so the next large block fails.
void limit_address_space_to_current() {
    unsigned long pages = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    rlimit limit;
    // The 64 KiB of slack is far too little for the 2 MiB table.
    limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 16);
    setrlimit(RLIMIT_AS, &limit);
}

} // namespace

TEST(PawnHash, AllocationIsAlignedAndZero) {
    PawnEntry* p = alloc_pawn_hash();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
    for (size_t i = 0; i < 2097152; i += 4093) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[2097151], 0);
}

TEST(PawnHash, FailedAllocationPrintsTheMessageAndFails) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the message is matched on stderr
            limit_address_space_to_current();
            alloc_pawn_hash();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^Cannot to allocate memory\n$");
}
#endif
