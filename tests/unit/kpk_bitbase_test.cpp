#include <gtest/gtest.h>

#include "evaluation/endgame_scorers.h"
#include "tests/support/engine_startup.h"
#include "tests/support/kpk_retrograde.h"

// The engine's constant bitbase is exactly what a fresh retrograde solve gives.
TEST(KpkBitbase, EqualsAFreshRetrogradeSolve) {
    init_engine_for_tests();
    static uint8_t solved[KPK_BITBASE_SIZE];
    kpk_retrograde::build_kpk_bitbase(solved);
    int differing = 0;
    for (int i = 0; i < KPK_BITBASE_SIZE; i++) differing += solved[i] != kpk_bitbase[i];
    EXPECT_EQ(differing, 0);
}
