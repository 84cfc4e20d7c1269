#pragma once

/** The numbers behind the choice lists, with the same index as the list items. */
namespace vorn::ValueTables
{
    inline constexpr int numBitDepths = 12;
    inline constexpr int numRates = 11;
    inline constexpr int numMultiply = 4;
    inline constexpr int numDivisions = 15;

    inline constexpr int bitDepths[numBitDepths] { 24, 20, 16, 14, 12, 10, 8, 6, 5, 4, 3, 2 };

    /** Entry 0 is the host rate, written as 0. */
    inline constexpr double sampleRatesHz[numRates] { 0.0, 44100.0, 32000.0, 26040.2, 22050.0, 16000.0,
                                                      11025.0, 8000.0, 6000.0, 4000.0, 2000.0 };

    /** The M.93 rate for "1x", "2x", "4x" and "8x". */
    inline constexpr double multiplyRatesHz[numMultiply] { 32000.0, 16000.0, 8000.0, 4000.0 };

    /** Length of each note division in quarter-note beats. */
    inline constexpr double divisionBeats[numDivisions] { 4.0, 2.0, 3.0, 4.0 / 3.0, 1.0, 3.0 / 2.0,
                                                          2.0 / 3.0, 1.0 / 2.0, 3.0 / 4.0, 1.0 / 3.0,
                                                          1.0 / 4.0, 3.0 / 8.0, 1.0 / 6.0, 1.0 / 8.0,
                                                          1.0 / 12.0 };
}
