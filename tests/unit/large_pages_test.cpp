#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "position/large_pages.h"
#include "position/position.h"
#include "search/transposition_table.h"

namespace {

// Pages of the block that the process has mapped.
size_t mapped_pages(const void* block, size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags((bytes + page - 1) / page);
    if (mincore(const_cast<void*>(block), bytes, flags.data()) != 0) return 0;
    size_t mapped = 0;
    for (unsigned char f : flags) mapped += f & 1;
    return mapped;
}

TEST(LargePages, BlockIsAlignedZeroAndMappedOnlyWhenFaultedIn) {
    for (size_t bytes : {LARGE_PAGE_BYTES, 3 * LARGE_PAGE_BYTES + 4096}) {
        unsigned char* block = static_cast<unsigned char*>(alloc_large_pages(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % LARGE_PAGE_BYTES, 0u);
        fault_in_pages(block, bytes);
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        EXPECT_EQ(mapped_pages(block, bytes), (bytes + page - 1) / page) << bytes;
        for (size_t i = 0; i < bytes; i += 1021) ASSERT_EQ(block[i], 0) << i;
        EXPECT_EQ(block[bytes - 1], 0);
        block[bytes - 1] = 1; // the whole size is usable
        free_large_pages(block, bytes);
    }
    EXPECT_EQ(alloc_large_pages(0), nullptr);
    EXPECT_EQ(alloc_large_pages(SIZE_MAX), nullptr);
}

// A search before the table is mapped stores entries on the pages it touches. Mapping the
// rest keeps every byte of them: here every third page holds a pattern and the rest were never
// touched.
TEST(LargePages, MappingKeepsWhatIsStored) {
    set_hash_size(8);
    const size_t bytes = size_t(tt_entries) * sizeof(TtEntry);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    unsigned char* b = reinterpret_cast<unsigned char*>(tt);
    auto pattern = [](size_t i) { return static_cast<unsigned char>(i * 131 + i / 4096 + 1); };
    auto stored = [page](size_t i) { return i / page % 3 == 0; };
    for (size_t i = 0; i < bytes; i++)
        if (stored(i)) b[i] = pattern(i);
    tt_untouched = 0; // as a store leaves it
    tt_make_resident();
    EXPECT_EQ(mapped_pages(tt, bytes), bytes / page);
    size_t changed = 0;
    for (size_t i = 0; i < bytes; i++) changed += b[i] != (stored(i) ? pattern(i) : 0);
    EXPECT_EQ(changed, 0u);
    set_hash_size(4);
}

TEST(LargePages, TableIsMappedByMakeResidentAndStaysClear) {
    set_hash_size(8);
    const size_t bytes = size_t(tt_entries) * sizeof(TtEntry);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tt) % LARGE_PAGE_BYTES, 0u);
    tt_make_resident();
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(mapped_pages(tt, bytes), bytes / page);
    EXPECT_EQ(tt_untouched, 1);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(tt);
    for (size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(b[i], 0) << i;
    // A resize maps nothing of the new table until asked.
    set_hash_size(16);
    EXPECT_EQ(mapped_pages(tt, size_t(tt_entries) * sizeof(TtEntry)), 0u);
    tt_make_resident();
    EXPECT_EQ(mapped_pages(tt, size_t(tt_entries) * sizeof(TtEntry)), size_t(tt_entries) * sizeof(TtEntry) / page);
    // A search that came first stored entries on small pages: they stay, and the rest is mapped.
    set_hash_size(8);
    current_record = &ply_stack[10];
    current_record->ply = 0;
    const uint64_t key = uint64_t(0x12345678) << 32 | 0xabc0;
    tt_store_upper(key, 3, 77, 0);
    tt_make_resident();
    EXPECT_EQ(mapped_pages(tt, bytes), bytes / page);
    EXPECT_EQ(tt_bucket(key)[0].lock, 0x12345678u);
    EXPECT_EQ(tt_bucket(key)[0].upper_score, 77);
    current_record = &ply_stack[0];
    set_hash_size(4);
}

} // namespace
