// Host times in the ticks that arbitrary-data keyframes are kept in: whole
// ticks per frame at the common rates, nearest tick otherwise, and refusals.

#include <NqHost/ParamStore.h>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

using nq::host::ParamStore;

TEST(ArbTime, FramesOfTheCommonRatesAreWholeTicks) {
    const struct {
        A_long time;
        A_u_long scale;
        A_long ticks;
    } cases[] = {
        {1, 24, 5000},     {1, 25, 4800},      {1, 30, 4000},     {1, 50, 2400},  {1, 60, 2000},
        {1001, 30000, 4004}, {1001, 24000, 5005}, {1001, 60000, 2002}, {-3, 25, -14400}, {0, 7, 0},
        {1, 7, 17143},  // 17142.857...: the nearest tick
        {30, 1, 3600000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParamStore::ArbTime(c.time, c.scale), c.ticks) << c.time << "/" << c.scale;
    }
    // The same instant in two scales is one key.
    EXPECT_EQ(ParamStore::ArbTime(25, 25), ParamStore::ArbTime(1000, 1000));
}

TEST(ArbTime, TimesWithoutScaleOrPastTheRangeAreRefused) {
    EXPECT_THROW(ParamStore::ArbTime(1, 0), std::invalid_argument);
    const A_long hours = 5 * 3600;
    EXPECT_THROW(ParamStore::ArbTime(hours, 1), std::out_of_range);
    EXPECT_THROW(ParamStore::ArbTime(-hours, 1), std::out_of_range);
    EXPECT_EQ(ParamStore::ArbTime(4 * 3600, 1), 4 * 3600 * ParamStore::kArbTicksPerSecond);
}

}  // namespace
