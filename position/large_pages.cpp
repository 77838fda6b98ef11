#include "position/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

// How long mapping a block may spend on gathering huge pages.
constexpr std::chrono::milliseconds HUGE_PAGE_BUDGET(400);

// Whole huge pages, so that the block and the slack around it split on page boundaries.
static size_t rounded(size_t bytes) { return (bytes + LARGE_PAGE_BYTES - 1) & ~(LARGE_PAGE_BYTES - 1); }

void* alloc_large_pages(size_t bytes) {
    // Past the largest object size no pointer difference inside the block would be defined.
    if (bytes == 0 || bytes > size_t(PTRDIFF_MAX) - LARGE_PAGE_BYTES) return nullptr;
    const size_t size = rounded(bytes);
    constexpr int PROT = PROT_READ | PROT_WRITE, FLAGS = MAP_PRIVATE | MAP_ANONYMOUS;
    // One huge page more than needed, then the slack on either side of the boundary goes back.
    void* raw = mmap(nullptr, size + LARGE_PAGE_BYTES, PROT, FLAGS, -1, 0);
    if (raw == MAP_FAILED) {
        // No room for the slack: the block on whatever boundary the system gives.
        raw = mmap(nullptr, size, PROT, FLAGS, -1, 0);
        return raw == MAP_FAILED ? nullptr : raw;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t block = (start + LARGE_PAGE_BYTES - 1) & ~uintptr_t(LARGE_PAGE_BYTES - 1);
    if (block > start) munmap(raw, block - start);
    const uintptr_t tail = start + LARGE_PAGE_BYTES - block;
    if (tail) munmap(reinterpret_cast<void*>(block + size), tail);
    return reinterpret_cast<void*>(block);
}

void free_large_pages(void* block, size_t bytes) {
    if (block) munmap(block, rounded(bytes));
}

void map_large_pages(void* block, size_t bytes) {
    const size_t size = rounded(bytes);
    madvise(block, size, MADV_DONTNEED); // all zero: nothing is lost
    unsigned char* const start = static_cast<unsigned char*>(block);
    size_t done = 0; // bytes mapped so far
#ifdef MADV_HUGEPAGE
    madvise(block, size, MADV_HUGEPAGE); // a hint: small pages work the same
    // Where memory is fragmented the system gathers each free 2 MB page first, which took
    // seconds for a 2 GB table: past a budget the rest of the block goes on small pages, which
    // map quickly.
    const auto began = std::chrono::steady_clock::now();
    for (; done < size; done += LARGE_PAGE_BYTES) {
        if (std::chrono::steady_clock::now() - began > HUGE_PAGE_BUDGET) {
            madvise(start + done, size - done, MADV_NOHUGEPAGE);
            break;
        }
        fault_in_pages(start + done, LARGE_PAGE_BYTES);
    }
#endif
    fault_in_pages(start + done, size - done);
}

void fault_in_pages(void* block, size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    unsigned char* bytes_of = static_cast<unsigned char*>(block);
    // A write fault maps a page at once, where a read would map the shared zero page and leave
    // a second fault for the first store. Adding zero writes without changing the byte, which
    // may belong to an entry already stored there; the compiler keeps an atomic operation.
    for (size_t i = 0; i < bytes; i += page) __atomic_fetch_add(bytes_of + i, 0, __ATOMIC_RELAXED);
}

// Bounds of the zero-initialised globals, from the linker.
extern "C" char __bss_start[], _end[];

void advise_large_pages_for_globals() {
#ifdef MADV_HUGEPAGE
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(__bss_start) + LARGE_PAGE_BYTES - 1) &
                            ~uintptr_t(LARGE_PAGE_BYTES - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(_end) + page - 1) & ~(page - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}
