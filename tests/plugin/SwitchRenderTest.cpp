// Renders across a switch (HOLD on, a model change, an M.93 multiply change) at 64 bits, bit for
// bit: the work that a switch does may be rescheduled over the callbacks to keep each one short,
// but what the listener hears must not move by a single bit. A changed checksum here means the
// sound of a switch has changed; update a line only with evidence that the change is intended.
#include "core/ParamIDs.h"
#include "support/SampleChecksum.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vorn;

namespace
{
    constexpr double rate48k = 48000.0;

    struct ParameterChange
    {
        const juce::String* id;
        float value;
    };

    struct SwitchRender
    {
        const char* label;
        int block;
        std::vector<ParameterChange> before, after;
        bool playing;
        const char* checksum;
    };

    /** Two tones and a little noise, louder in the first half: the switch falls in the loud part. */
    juce::AudioBuffer<double> testSignal (int length)
    {
        juce::AudioBuffer<double> signal (2, length);
        juce::Random random (77);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
            {
                const double t = i / rate48k;
                const double v = 0.35 * std::sin (juce::MathConstants<double>::twoPi * (97.0 + 61.0 * c) * t)
                               + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 1733.0 * t)
                               + 0.05 * (random.nextDouble() * 2.0 - 1.0);
                signal.setSample (c, i, v * (i < length / 2 ? 1.0 : 0.5));
            }
        return signal;
    }

    /** 0.3 s at the settings before, the switch, then 0.3 s more: past the priming and the fade. */
    juce::String render (const SwitchRender& r)
    {
        TestHost host;
        for (const auto& change : r.before)
            host.setParameter (*change.id, change.value);
        host.playHead().playing = r.playing;
        host.prepare (rate48k, r.block);

        const int switchAt = (int) (0.3 * rate48k) / r.block * r.block;
        const int length = switchAt + (int) (0.3 * rate48k) / r.block * r.block;
        auto signal = testSignal (length);

        for (int start = 0; start < length; start += r.block)
        {
            if (start == switchAt)
                for (const auto& change : r.after)
                    host.setParameter (*change.id, change.value);

            juce::AudioBuffer<double> view (signal.getArrayOfWritePointers(), 2, start, r.block);
            host.processBlock (view);
        }

        return juce::String::toHexString ((juce::int64) sampleChecksum (signal)).paddedLeft ('0', 16);
    }
}

TEST (SwitchRender, SwitchesSoundAsTheyAlwaysHave)
{
    using namespace ParamIDs;
    const ParameterChange holdFree { &hold, 1.0f }, holdSync { &hold, 2.0f };

    const SwitchRender renders[] = {
        { "HOLD on, 64", 64, {}, { holdFree }, false, "4bcb9c8de571cf4e" },
        { "HOLD on, 512", 512, {}, { holdFree }, false, "37a45e65b5a54ca6" },
        { "HOLD on, 32", 32, {}, { holdFree }, false, "4642262758ce170a" },
        { "HOLD on, 100", 100, {}, { holdFree }, false, "350a5a05feee5590" },
        // The grab's segment ends early in the priming, and more grabs follow before the fade.
        { "HOLD on, 20 Hz 10 %, 64", 64, { { &holdRate, 20.0f }, { &holdSegment, 10.0f } }, { holdFree }, false, "7aae2cd2fcc3660f" },
        // As a preset load does: the input gain and the hold rate glide while HOLD primes.
        { "HOLD on with input and rate, 64", 64, { { &transformers, 0.0f } },
          { holdFree, { &input, 6.0f }, { &holdRate, 13.0f }, { &model, 1.0f } }, false, "24b30e279d9b06f7" },
        { "HOLD on, Sync playing, M.93, 64", 64, { { &model, 2.0f }, { &division, 7.0f } }, { holdSync }, true, "29a73a7ab4e88877" },
        { "Linear to SP-1200, 64", 64, {}, { { &model, 1.0f } }, false, "18d6ee29bc6a49fd" },
        { "M.93 1x to 8x, 64", 64, { { &model, 2.0f } }, { { &multiply, 3.0f } }, false, "73522c04aa0194eb" },
        { "M.93 1x to 8x, 512", 512, { { &model, 2.0f } }, { { &multiply, 3.0f } }, false, "30c84851838b2669" },
    };

    for (const auto& r : renders)
        EXPECT_EQ (render (r), juce::String (r.checksum)) << r.label;
}
