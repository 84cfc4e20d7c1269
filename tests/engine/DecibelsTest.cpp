/*
 * Checks dbToGain: within a millionth of 0 dB gives exactly 1, and -100 dB, anything lower, or NaN
 * gives 0.
 */
#include "engine/Decibels.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;

TEST (Decibels, ZeroIsATrueUnityAndMinus100IsSilence)
{
    const struct { double db, gain; } cases[] = {
        { 0.0, 1.0 }, { 9.0e-7, 1.0 }, { -9.0e-7, 1.0 },   // within a millionth of a dB: exactly 1
        { 20.0, 10.0 }, { -20.0, 0.1 }, { -40.0, 0.01 },
        { -100.0, 0.0 }, { -250.0, 0.0 }, { std::nan (""), 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (dbToGain (c.db), c.gain) << c.db;

    // 2e-6 dB lies outside the unity band, and -99.99 dB lies above the floor.
    EXPECT_NE (dbToGain (2.0e-6), 1.0);
    EXPECT_GT (dbToGain (-99.99), 0.0);
}
