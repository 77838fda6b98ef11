#include "search/transposition_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "position/large_pages.h"
#include "protocol/time_control.h"
#include "search/search.h"

TtEntry* tt = nullptr;
int32_t tt_entries = 0;
uint32_t tt_bucket_mask = 0;
uint32_t tt_generation = 0;
uint8_t tt_untouched = 0;

// Bytes of the block at `tt`, for its release.
static size_t tt_bytes = 0;
// Every page of the table is mapped.
static uint8_t tt_resident = 0;

void set_hash_size(int megabytes) {
    tt_generation = 0;
    int mb = 1;
    while (mb * 2 <= megabytes) mb *= 2;
    tt_entries = mb * 65536;
    // 2048 MB is 2^31 bytes: sizes go through size_t.
    size_t bytes = size_t(tt_entries) * sizeof(TtEntry);

    free_large_pages(tt, tt_bytes);
    // The block comes as zero pages, mapped by tt_make_resident: the start-up answers "uciok"
    // without waiting for the table.
    tt = static_cast<TtEntry*>(alloc_large_pages(bytes));
    if (!tt) {
        std::printf("Cannot allocate memory for hash: %d Mbytes\n", mb);
        std::fflush(stdout);
        std::exit(1);
    }
    tt_bytes = bytes;
    tt_resident = 0;
    tt_bucket_mask = uint32_t(tt_entries) - 4;
    tt_untouched = 1;
}

void tt_make_resident() {
    if (tt_resident) return;
    // A table with entries (a search came first and touched its pages one by one) keeps them,
    // on the small pages it has; an empty one is mapped on huge pages.
    if (tt_untouched) map_large_pages(tt, tt_bytes);
    else fault_in_pages(tt, tt_bytes);
    tt_resident = 1;
}

void tt_clear() {
    // A table nothing was stored in since its zeroing allocation is clear already.
    if (!tt_untouched) std::memset(static_cast<void*>(tt), 0, size_t(tt_entries) * sizeof(TtEntry));
    tt_untouched = 1;
    tt_generation = 0;
}

void tt_clip_depths() {
    // The walk over a large table takes tens of milliseconds, before the search's first node:
    // between slices it reads the input as the search would. A stop ends it; "ponderhit" may
    // leave a search too short for the cut to pay.
    for (int32_t first = 0; first < tt_entries; first += TT_CLIP_SLICE_ENTRIES) {
        const int32_t end = first + TT_CLIP_SLICE_ENTRIES < tt_entries ? first + TT_CLIP_SLICE_ENTRIES : tt_entries;
        for (int32_t i = first; i < end; i++) {
            TtEntry& e = tt[i];
            if (e.upper_depth > 1) e.upper_depth = 1;
            if (e.lower_depth > 1) e.lower_depth = 1;
        }
        check_time_and_input(0);
        if (stop_search || !search_may_pass_one_second()) return;
    }
}

void tt_store_exact(uint64_t key, Move move, int depth, int score) {
    QUARVEL_DEBUG_CHECK(depth >= 0 && depth < 256);
    tt_untouched = 0;
    int stored = tt_score_to_stored(score, current_record->ply);
    uint32_t lock = tt_lock(key);
    TtEntry* bucket = tt_bucket(key);
    for (int i = 0; i < 4; i++) {
        TtEntry& e = bucket[i];
        if (e.lock != lock || tt_entry_depth(e) > depth) continue;
        e.flags = TT_EXACT;
        e.upper_depth = e.lower_depth = uint8_t(depth);
        e.move = uint16_t(move & 0x7fff);
        e.lower_score = e.upper_score = int16_t(stored);
        e.generation = tt_current_generation();
        // Shallower copies of the same position behind it are of no more use: wipe them and
        // age them so that they are replaced first.
        for (int j = i + 1; j < 4; j++) {
            TtEntry& later = bucket[j];
            if (later.lock != lock || tt_entry_depth(later) > depth) continue;
            later = TtEntry{};
            later.generation = uint8_t(tt_generation ^ 0x80);
        }
        return;
    }
    TtEntry* victim = tt_victim(bucket);
    tt_write_fresh(victim, lock, TT_EXACT, depth, move, stored, depth, stored);
}
