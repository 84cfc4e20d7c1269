#include "engine/AtomicPeak.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (AtomicPeak, RaisesOnlyAndNeverHandsATakenPeakBack)
{
    std::atomic<float> peak { 0.0f };
    vorn::raisePeak (peak, 0.5f);
    vorn::raisePeak (peak, 0.25f);
    EXPECT_EQ (peak.load(), 0.5f);
    vorn::raisePeak (peak, 0.75f);
    EXPECT_EQ (peak.exchange (0.0f), 0.75f);
    vorn::raisePeak (peak, 0.1f);
    EXPECT_EQ (peak.load(), 0.1f);
}

TEST (AtomicPeak, ATakenPeakNeverComesBackWhileTheAudioThreadRaises)
{
    // The audio thread raises each round's peak once, then small values; the editor takes the
    // peak all the while. A load followed by an exchange could put a taken peak back, which the
    // editor would then take twice.
    constexpr int rounds = 20000;
    std::atomic<float> peak { 0.0f };
    std::atomic<bool> finished { false };
    int bigTakes = 0;

    std::thread audio ([&]
    {
        for (int r = 0; r < rounds; ++r)
        {
            vorn::raisePeak (peak, 1.0f);
            for (int k = 0; k < 20; ++k)
                vorn::raisePeak (peak, 0.5f);
        }
        finished = true;
    });

    while (! finished)
        if (peak.exchange (0.0f) == 1.0f)
            ++bigTakes;
    audio.join();
    if (peak.exchange (0.0f) == 1.0f)
        ++bigTakes;

    EXPECT_LE (bigTakes, rounds);
}
