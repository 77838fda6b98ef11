#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "position/position.h"
#include "protocol/time_control.h"
#include "protocol/uci.h"
#include "search/search.h"
#include "search/transposition_table.h"

namespace {

constexpr uint32_t LOCK = 0x12345678;
constexpr uint64_t KEY = uint64_t(LOCK) << 32 | 0xabc0; // bucket index 0xabc0
constexpr Move MOVE_A = 0x0123;
constexpr Move MOVE_B = 0x0456;

class Tt : public ::testing::Test {
protected:
    void SetUp() override {
        if (tt_entries != 262144) set_hash_size(4);
        // Tests write entries directly, which the clear's written-mark does not see.
        tt_untouched = 0;
        tt_clear();
        record = &ply_stack[10];
        record->ply = 0;
        record->material_flags = 0x03; // both sides may make a null move
        current_record = record;
        white_to_move = 1;
    }
    void TearDown() override { current_record = &ply_stack[0]; }

    static TtEntry* bucket() { return tt_bucket(KEY); }
    static TtEntry entry(uint8_t flags, int lower_depth, int lower, int upper_depth, int upper,
                         Move move = 0, uint32_t lock = LOCK) {
        TtEntry e = {};
        e.lock = lock;
        e.flags = flags;
        e.generation = tt_current_generation();
        e.lower_depth = uint8_t(lower_depth);
        e.lower_score = int16_t(lower);
        e.upper_depth = uint8_t(upper_depth);
        e.upper_score = int16_t(upper);
        e.move = uint16_t(move);
        return e;
    }
    PlyRecord* record = nullptr;
};

TEST(TtSizing, PowerOfTwoMegabytes) {
    struct Case {
        int mb;
        int32_t entries;
    } cases[] = {{4, 262144}, {5, 262144}, {7, 262144}, {127, 4194304}, {128, 8388608},
                 {1000, 33554432}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb);
        tt_generation = 7;
        set_hash_size(c.mb);
        EXPECT_EQ(tt_entries, c.entries);
        EXPECT_EQ(tt_bucket_mask, uint32_t(c.entries - 4));
        EXPECT_EQ(tt_generation, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(tt) % 64, 0u);
        // The zeroing allocation is the clear table: its last entry reads as zero.
        EXPECT_EQ(tt[c.entries - 1].lock, 0u);
        EXPECT_EQ(tt[c.entries - 1].lower_depth, 0);
    }
    set_hash_size(4);
}

// The "Hash" option line: only a value of 4 to 2048, read without wrapping, sizes the table.
TEST(TtSizing, HashOptionTakesOnlyFourTo2048) {
    searching = 0;
    set_hash_size(8);
    struct Case {
        const char* value;
        int32_t entries; // afterwards
    } cases[] = {
        {"4294969344", 524288},              // 2^32 + 2048
        {"4294967300", 524288},              // 2^32 + 4
        {"-4294967292", 524288},             // -2^32 + 4
        {"99999999999999999999999", 524288}, // past 64 bits
        {"2049", 524288},
        {"3", 524288},
        {"-8", 524288},
        {"x", 524288},
        {"4", 262144},
        {"+16", 1048576},
    };
    for (const Case& c : cases) {
        std::string line = std::string("setoption name Hash value ") + c.value;
        dispatch_command(&line[0]);
        EXPECT_EQ(tt_entries, c.entries) << line;
    }
    set_hash_size(4);
}

#if !defined(__SANITIZE_ADDRESS__)
void limit_address_space() {
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = rlim_t(1) << 30;
    setrlimit(RLIMIT_AS, &limit);
}

// 2048 MB is 2^31 bytes: either the table is there in full, or the process ends with the
// message and a failure status. Under an address-space limit it must end.
TEST(TtSizing, LargestSizeOrFatalMessage) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the message is matched on stderr
            set_hash_size(2048);
            std::exit(tt_entries == 134217728 && tt[134217727].lock == 0 ? 0 : 2);
        },
        [](int status) {
            return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
        },
        "");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            limit_address_space();
            set_hash_size(2048);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^Cannot allocate memory for hash: 2048 Mbytes\n$");
}
#endif

TEST_F(Tt, FreshTableGivesNothing) {
    // Only a key with a zero lock matches a zero entry, and that entry holds no bound.
    uint64_t zero_lock_key = 0x40;
    EXPECT_FALSE(tt_probe_shallow(zero_lock_key, -30000, 0).cutoff);
    EXPECT_FALSE(tt_probe_cut(zero_lock_key, -30000, 0, false).cutoff);
    EXPECT_FALSE(tt_probe_quiescence(zero_lock_key, -30000).cutoff);
    EXPECT_FALSE(tt_probe_pv_quiescence(zero_lock_key, -30000, 30000).cutoff);
    TtProbe pv = tt_probe_pv(zero_lock_key, 1);
    EXPECT_EQ(pv.hash_move, 0u);
    EXPECT_EQ(pv.hash_score, SCORE_NONE);
    EXPECT_EQ(tt_probe_root(zero_lock_key).exact_move, 0u);
}

// Mate scores travel as distances from the stored position.
TEST_F(Tt, MateShiftAcrossPlies) {
    struct Case {
        int score, store_ply, stored, read_ply, read;
    } cases[] = {
        {29990, 5, 29995, 3, 29992},
        {-29990, 5, -29995, 3, -29992},
        {25000, 9, 25000, 2, 25000},
        {-25000, 9, -25000, 2, -25000},
        {25001, 4, 25005, 0, 25005},
        {123, 40, 123, 1, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        tt_clear();
        record->ply = int8_t(c.store_ply);
        tt_store_lower(KEY, MOVE_A, 6, c.score, 0);
        EXPECT_EQ(bucket()[0].lower_score, c.stored);
        record->ply = int8_t(c.read_ply);
        TtProbe r = tt_probe_shallow(KEY, -30000, 6);
        ASSERT_TRUE(r.cutoff);
        EXPECT_EQ(r.score, c.read);
        EXPECT_EQ(tt_probe_pv(KEY, 6).hash_score, c.read);
    }
}

TEST_F(Tt, VictimOrder) {
    tt_generation = 5;
    TtEntry* b = bucket();
    // Four equal values: the first entry goes.
    for (int i = 0; i < 4; i++) b[i] = entry(0, 3, 0, 0, 0, 0, 100 + i);
    EXPECT_EQ(tt_victim(b), b);
    // A current entry of depth 10 (246) against one of the previous search of depth 30 (65,506).
    b[0] = entry(0, 10, 0, 0, 0, 0, 1);
    b[1] = entry(0, 0, 0, 30, 0, 0, 2);
    b[1].generation = 4;
    b[2] = entry(0, 12, 0, 0, 0, 0, 3);
    b[3] = entry(0, 11, 0, 0, 0, 0, 4);
    EXPECT_EQ(tt_victim(b), b + 1);
    // Of older entries the most recent search's goes first; of current ones the shallowest.
    b[1].generation = 200;
    b[2].generation = 4;
    EXPECT_EQ(tt_victim(b), b + 2);
    b[1].generation = b[2].generation = 5;
    EXPECT_EQ(tt_victim(b), b + 0);
    // A wiped entry goes before every current one, however shallow.
    b[3] = TtEntry{};
    b[3].generation = uint8_t(tt_generation ^ 0x80);
    EXPECT_EQ(tt_victim(b), b + 3);
}

TEST_F(Tt, ExactStoreWipesLaterSameLockEntries) {
    tt_generation = 3;
    TtEntry* b = bucket();
    b[0] = entry(TT_ALL_LOWER, 14, 50, 0, 0, MOVE_B);
    b[1] = entry(TT_CUT_UPPER, 0, 0, 8, -20);
    b[2] = entry(0, 4, 10, 0, 0, 0, LOCK + 1);
    b[3] = entry(0, 12, 10, 12, 10);
    tt_store_exact(KEY, MOVE_A | 0x8000, 12, 77);
    // The deeper entry in front stays; the first one at most as deep is overwritten.
    EXPECT_EQ(b[0].lower_depth, 14);
    EXPECT_EQ(b[1].flags, TT_EXACT);
    EXPECT_EQ(b[1].lower_depth, 12);
    EXPECT_EQ(b[1].upper_depth, 12);
    EXPECT_EQ(b[1].lower_score, 77);
    EXPECT_EQ(b[1].upper_score, 77);
    EXPECT_EQ(b[1].move, MOVE_A);
    EXPECT_EQ(b[2].lock, LOCK + 1);
    EXPECT_EQ(b[3].lock, 0u);
    EXPECT_EQ(b[3].lower_depth, 0);
    EXPECT_EQ(b[3].generation, 3 ^ 0x80);
    // With no entry shallow enough the victim takes it, and nothing is wiped.
    b[1].lower_depth = b[1].upper_depth = 20;
    tt_store_exact(KEY, MOVE_A, 12, 5);
    EXPECT_EQ(b[3].lock, LOCK);
    EXPECT_EQ(b[3].flags, TT_EXACT);
    EXPECT_EQ(b[1].lower_depth, 20);
}

TEST_F(Tt, BoundStoresInPlaceOrFresh) {
    TtEntry* b = bucket();
    // A shallower lower bound does not update a deeper one in place.
    b[0] = entry(0, 10, 40, 6, 90, MOVE_B);
    for (int i = 1; i < 4; i++) b[i] = entry(0, 20, 0, 0, 0, 0, 500 + i);
    tt_store_lower(KEY, MOVE_A, 8, 55, 0);
    EXPECT_EQ(b[0].lower_depth, 8); // the victim was the same entry: its upper bound is lost
    EXPECT_EQ(b[0].upper_depth, 0);
    EXPECT_EQ(b[0].move, MOVE_A);

    // In place: the other half and flags stay; the pv and all-node lower flags are replaced.
    b[0] = entry(TT_ALL_LOWER | TT_PV_LOWER | TT_CUT_UPPER, 4, 40, 6, 90, MOVE_B);
    tt_store_lower(KEY, 0, 5, 60, TT_PV_LOWER);
    EXPECT_EQ(b[0].flags, TT_PV_LOWER | TT_CUT_UPPER);
    EXPECT_EQ(b[0].move, 0u); // a move of 0 erases the stored one
    EXPECT_EQ(b[0].lower_depth, 5);
    EXPECT_EQ(b[0].upper_depth, 6);
    EXPECT_EQ(b[0].upper_score, 90);
    tt_store_upper(KEY, 7, -3, 0);
    EXPECT_EQ(b[0].flags, TT_PV_LOWER);
    EXPECT_EQ(b[0].upper_depth, 7);
    EXPECT_EQ(b[0].lower_score, 60);

    // An exact entry is never updated in place by a bound store.
    tt_generation = 1;
    b[0] = entry(TT_EXACT, 3, 11, 3, 11, MOVE_B);
    b[1] = entry(0, 30, 0, 0, 0, 0, 7);
    tt_store_lower(KEY, MOVE_A, 6, 1, 0);
    tt_store_upper(KEY, 6, 1, TT_PV_UPPER);
    EXPECT_EQ(b[0].flags, TT_EXACT);
    EXPECT_EQ(b[0].lower_depth, 3);
    // Both went to fresh entries: the lower bound to a victim, the upper bound then updated it.
    int fresh = 0;
    for (int i = 1; i < 4; i++)
        if (b[i].lock == LOCK) {
            fresh++;
            EXPECT_EQ(b[i].flags, TT_PV_UPPER);
            EXPECT_EQ(b[i].move, MOVE_A);
            EXPECT_EQ(b[i].lower_depth, 6);
            EXPECT_EQ(b[i].upper_depth, 6);
            EXPECT_EQ(b[i].generation, 1);
        }
    EXPECT_EQ(fresh, 1);
}

TEST_F(Tt, CutAndAllStoresKeepToTheirKind) {
    TtEntry* b = bucket();
    // An upper bound of another kind is not taken over by the cut-node store.
    b[0] = entry(0, 0, 0, 4, 10);
    tt_store_upper_cut(KEY, 9, -5);
    EXPECT_EQ(b[0].upper_depth, 4);
    int cut = 1;
    while (cut < 4 && b[cut].lock != LOCK) cut++;
    ASSERT_LT(cut, 4);
    EXPECT_EQ(b[cut].flags, TT_CUT_UPPER);
    EXPECT_EQ(b[cut].upper_depth, 9);
    // Its own entries and entries without an upper bound are updated in place.
    tt_store_upper_cut(KEY, 11, -6);
    EXPECT_EQ(b[cut].upper_depth, 11);
    b[0] = entry(0, 4, 10, 0, 0, MOVE_B);
    tt_store_upper_cut(KEY, 2, -7);
    EXPECT_EQ(b[0].flags, TT_CUT_UPPER);
    EXPECT_EQ(b[0].move, MOVE_B);
    EXPECT_EQ(b[0].lower_depth, 4);

    tt_clear();
    b[0] = entry(0, 4, 10, 0, 0, MOVE_B);
    tt_store_lower_all(KEY, MOVE_A, 9, 30);
    EXPECT_EQ(b[0].lower_depth, 4);
    b[0] = entry(TT_CUT_UPPER, 0, 0, 4, 10);
    tt_store_lower_all(KEY, MOVE_A, 9, 30);
    EXPECT_EQ(b[0].flags, TT_CUT_UPPER | TT_ALL_LOWER);
    EXPECT_EQ(b[0].move, MOVE_A);
    EXPECT_EQ(b[0].lower_depth, 9);
    EXPECT_EQ(b[0].upper_depth, 4);
}

enum Probe { CUT, CUT_NO_GUARD, ALL, ALL_NO_GUARD, PLAIN, SHALLOW, QUIESCENCE, PV_QUIESCENCE };

TtProbe run_probe(Probe p, int beta, int depth) {
    switch (p) {
    case CUT: return tt_probe_cut(KEY, beta, depth, true);
    case CUT_NO_GUARD: return tt_probe_cut(KEY, beta, depth, false);
    case ALL: return tt_probe_all(KEY, beta, depth, true);
    case ALL_NO_GUARD: return tt_probe_all(KEY, beta, depth, false);
    case PLAIN: return tt_probe_plain(KEY, beta, depth);
    case SHALLOW: return tt_probe_shallow(KEY, beta, depth);
    case QUIESCENCE: return tt_probe_quiescence(KEY, beta);
    default: return tt_probe_pv_quiescence(KEY, beta - 1, beta);
    }
}

TEST_F(Tt, ProbeCutConditions) {
    struct Case {
        const char* what;
        Probe probe;
        TtEntry e;
        int beta, depth;
        uint8_t may_null;
        bool cutoff;
        int score;
        bool upper_below_beta;
    } cases[] = {
        {"lower bound deep enough", CUT, entry(0, 6, 50, 0, 0, MOVE_A), 40, 6, 3, true, 50, false},
        {"lower bound too shallow", CUT, entry(0, 5, 50, 0, 0, MOVE_A), 40, 6, 3, false, 0, false},
        {"lower bound below beta", CUT, entry(0, 6, 39, 0, 0, MOVE_A), 40, 6, 3, false, 0, false},
        {"all-node lower bound in a cut node", CUT, entry(TT_ALL_LOWER, 9, 50, 0, 0, MOVE_A), 40, 6, 3,
         false, 0, false},
        {"all-node lower bound in an all node", ALL, entry(TT_ALL_LOWER, 9, 50, 0, 0, MOVE_A), 40, 6, 3,
         true, 50, false},
        {"cut-node upper bound in an all node", ALL, entry(TT_CUT_UPPER, 0, 0, 9, 10), 40, 6, 3, false, 0,
         true},
        {"cut-node upper bound in a cut node", CUT, entry(TT_CUT_UPPER, 0, 0, 9, 10), 40, 6, 3, true, 10,
         false},
        {"upper bound at beta", PLAIN, entry(0, 0, 0, 9, 40), 40, 6, 3, false, 0, false},
        {"shallow upper bound below beta", PLAIN, entry(0, 0, 0, 2, 10), 40, 6, 3, false, 0, true},
        // The null guard: a bound without a move may rest on a null move the side may not make.
        {"moveless lower bound, null allowed", CUT, entry(0, 6, 50, 0, 0), 40, 6, 2, true, 50, false},
        {"moveless lower bound, null not allowed", CUT, entry(0, 6, 50, 0, 0), 40, 6, 1, false, 0, false},
        {"moveless lower bound, in check", CUT_NO_GUARD, entry(0, 6, 50, 0, 0), 40, 6, 0, true, 50, false},
        {"moveless lower bound, all node", ALL, entry(0, 6, 50, 0, 0), 40, 6, 0, false, 0, false},
        {"moveless lower bound, all node in check", ALL_NO_GUARD, entry(0, 6, 50, 0, 0), 40, 6, 0, true,
         50, false},
        {"moveless lower bound, excluded move", PLAIN, entry(0, 6, 50, 0, 0), 40, 6, 0, false, 0, false},
        {"moveless lower bound, shallow", SHALLOW, entry(0, 6, 50, 0, 0), 40, 6, 0, true, 50, false},
        // A zero depth byte is no bound, even at depth 0.
        {"zero-depth lower bound at depth 0", SHALLOW, entry(0, 0, 50, 0, 0), 40, 0, 3, false, 0, false},
        {"zero-depth upper bound at depth 0", SHALLOW, entry(0, 0, 0, 0, -50), 40, 0, 3, false, 0, false},
        {"depth-1 upper bound at depth -1", SHALLOW, entry(0, 0, 0, 1, -50), 40, -1, 3, true, -50, false},
        // Quiescence probes ignore the depth, but not a missing bound.
        {"quiescence, any lower bound", QUIESCENCE, entry(TT_ALL_LOWER, 1, 50, 0, 0), 40, 99, 0, true, 50,
         false},
        {"quiescence, any upper bound", QUIESCENCE, entry(TT_CUT_UPPER, 0, 0, 1, 10), 40, 99, 0, true, 10,
         false},
        {"quiescence, no bound", QUIESCENCE, entry(0, 0, 50, 0, 10), 40, 99, 0, false, 0, false},
        {"pv quiescence, exact", PV_QUIESCENCE, entry(TT_EXACT, 1, 45, 1, 45), 100, 99, 0, true, 45,
         false},
        {"pv quiescence, upper at alpha", PV_QUIESCENCE, entry(0, 0, 0, 1, 99), 100, 99, 0, true, 99,
         false},
        {"pv quiescence, upper above alpha", PV_QUIESCENCE, entry(0, 0, 0, 1, 100), 100, 99, 0, false, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tt_clear();
        tt_generation = 9;
        record->material_flags = c.may_null;
        bucket()[1] = c.e;
        bucket()[1].generation = 2;
        TtProbe r = run_probe(c.probe, c.beta, c.depth);
        EXPECT_EQ(r.cutoff, c.cutoff ? 1 : 0);
        if (c.cutoff) {
            EXPECT_EQ(r.score, c.score);
        }
        if (c.probe <= SHALLOW) {
            EXPECT_EQ(r.upper_below_beta, c.upper_below_beta ? 1 : 0);
        }
        // Only the deep zero-window probes refresh the entry that cut.
        bool refresh = c.cutoff && c.probe < SHALLOW;
        EXPECT_EQ(bucket()[1].generation, refresh ? 9 : 2);
    }
}

TEST_F(Tt, NullGuardFollowsTheSideToMove) {
    bucket()[0] = entry(0, 6, 50, 0, 0);
    record->material_flags = 0x01; // Black may
    white_to_move = 0;
    EXPECT_TRUE(tt_probe_cut(KEY, 40, 6, true).cutoff);
    white_to_move = 1;
    EXPECT_FALSE(tt_probe_cut(KEY, 40, 6, true).cutoff);
    record->material_flags = 0x02; // White may
    EXPECT_TRUE(tt_probe_cut(KEY, 40, 6, true).cutoff);
}

TEST_F(Tt, HashMoveOfTheDeepestLowerBound) {
    TtEntry* b = bucket();
    b[0] = entry(0, 5, 10, 0, 0, MOVE_B);
    b[1] = entry(0, 7, 20, 0, 0, MOVE_A);
    b[2] = entry(0, 7, 30, 0, 0, MOVE_B);          // a tie: the earlier entry stays
    b[3] = entry(TT_EXACT, 9, 40, 9, 40, 0);       // deepest, but without a move
    TtProbe r = tt_probe_shallow(KEY, 30000, 99);
    EXPECT_FALSE(r.cutoff);
    EXPECT_EQ(r.hash_move, MOVE_A);
    EXPECT_EQ(r.hash_depth, 7);
    TtProbe pv = tt_probe_pv(KEY, 9);
    EXPECT_EQ(pv.hash_move, MOVE_A);
    EXPECT_EQ(pv.hash_score, 20);
    TtRootProbe root = tt_probe_root(KEY);
    EXPECT_EQ(root.hash_move, MOVE_A);
    EXPECT_EQ(root.hash_depth, 7);
    EXPECT_EQ(root.exact_depth, 9);
    EXPECT_EQ(root.exact_score, 40);
    EXPECT_EQ(root.exact_move, 0u);
}

TEST_F(Tt, PvProbeRefreshesDeepExactEntries) {
    tt_generation = 4;
    TtEntry* b = bucket();
    b[0] = entry(TT_EXACT, 6, 1, 6, 1, MOVE_A);
    b[1] = entry(TT_EXACT, 8, 1, 8, 1, MOVE_B);
    b[2] = entry(0, 12, 1, 0, 0, MOVE_B);
    for (int i = 0; i < 3; i++) b[i].generation = 1;
    tt_probe_pv(KEY, 7);
    EXPECT_EQ(b[0].generation, 1);
    EXPECT_EQ(b[1].generation, 4);
    EXPECT_EQ(b[2].generation, 1);
}

TEST_F(Tt, ClipDepthsAndClear) {
    TtEntry* b = bucket();
    b[0] = entry(TT_EXACT, 30, 5, 30, 5, MOVE_A);
    b[1] = entry(0, 0, 0, 2, -5);
    tt[0] = entry(0, 1, 1, 0, 0, MOVE_B, 9);
    tt[tt_entries - 1] = entry(TT_PV_LOWER, 9, 3, 0, 0, MOVE_B, 11);
    // A search without a clock: the walk goes over the whole table.
    stop_search = 0;
    time_target_us = time_hard_us = TIME_NONE;
    tt_clip_depths();
    EXPECT_EQ(b[0].lower_depth, 1);
    EXPECT_EQ(b[0].upper_depth, 1);
    EXPECT_EQ(b[0].move, MOVE_A);
    EXPECT_EQ(b[0].flags, TT_EXACT);
    EXPECT_EQ(b[1].lower_depth, 0);
    EXPECT_EQ(b[1].upper_depth, 1);
    EXPECT_EQ(tt[0].lower_depth, 1);
    EXPECT_EQ(tt[tt_entries - 1].lower_depth, 1);
    EXPECT_EQ(tt[tt_entries - 1].move, MOVE_B);

    // A store marks the table written, so that the next clear really clears it.
    tt_clear();
    tt_generation = 6;
    tt_store_upper(KEY, 3, 0, 0);
    EXPECT_EQ(tt_untouched, 0);
    tt_clear();
    EXPECT_EQ(tt_generation, 0u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(b[i].lock, 0u);
}

} // namespace
