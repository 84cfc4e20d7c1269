#include "engine/Crossfade.h"
#include "engine/DryRing.h"
#include "engine/HoldStage.h"
#include "engine/ModelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vorn;

namespace
{
    constexpr double rate = 48000.0;

    struct PrimingChunk
    {
        int holdFramesAnalysed = 0;
        int standbyTook = 0;
        bool fadeBegan = false;
    };

    /** Switches HOLD on after enough signal for its history, and runs the chunks of the priming
        the way the engine does (dry ring, priming, end of chunk), until the fade begins. */
    std::vector<PrimingChunk> primeHoldOn (int block, double holdRateHz, double segment)
    {
        const EngineSpec spec { rate, block, 2 };
        const ModelTable& table = ModelTable::standard();

        DryRing dry;
        HoldStage hold;
        Crossfade crossfade (table);
        dry.prepare (spec);
        hold.prepare (spec);
        crossfade.prepare (spec);

        PathConfig off { 0, 2, 0, 0, 0, 1 };
        auto on = off;
        on.holdOn = 1;
        crossfade.active().configure (off);

        HoldSettings settings;
        settings.rateHz = holdRateHz;
        settings.segment = segment;

        juce::AudioBuffer<double> chunk (2, block);
        int64_t t = 0;
        auto nextChunk = [&]
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    chunk.setSample (c, i, 0.4 * std::sin (0.013 * (double) (t + i) + c));
            t += block;
            dry.process (chunk);
        };

        for (int i = 0; i < 4 * HoldStage::fftSizeFor (rate) / block + 1; ++i)
        {
            nextChunk();
            dry.advance (block);
        }

        std::vector<PrimingChunk> chunks;
        for (bool first = true; chunks.size() < 1000; first = false)
        {
            nextChunk();
            const Crossfade::Sources sources { dry, hold, false, 1.0, settings, rate, 0 };

            if (first)
                crossfade.start (on, 0, block, sources);
            else
                crossfade.continuePriming (block, sources);

            chunks.push_back ({ hold.getFramesAnalysedInLastProcess(), crossfade.getStandbyPrimedInLastChunk(),
                                crossfade.isFading() });
            dry.advance (block);
            crossfade.endChunk (block);

            if (chunks.back().fadeBegan)
                break;
        }

        return chunks;
    }
}

TEST (Crossfade, StandbyPathPrimesNothingWhileHoldAnalysesAGrab)
{
    // Switching HOLD on primes HOLD and the standby path on 3N samples of history at four times
    // real speed. The chunk in which HOLD analyses a grab is its dearest: unless the fade is near,
    // the standby path leaves its share of that chunk to the next ones, and it has taken all of
    // HOLD's output when the fade begins, in the same chunk as ever.
    struct Case { int block; double holdRateHz, segment; };
    const Case cases[] = { { 64, 8.0, 0.5 }, { 32, 8.0, 0.5 }, { 100, 8.0, 0.5 }, { 64, 20.0, 0.1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "block " << c.block << ", " << c.holdRateHz << " Hz");
        const auto chunks = primeHoldOn (c.block, c.holdRateHz, c.segment);
        ASSERT_TRUE (chunks.back().fadeBegan);

        // HOLD primes 4 n a chunk and falls behind by n: the fade begins once 3N is caught up.
        int lag = 3 * HoldStage::fftSizeFor (rate), expectedChunks = 1;
        for (; lag > 4 * c.block; lag -= 3 * c.block)
            ++expectedChunks;
        EXPECT_EQ ((int) chunks.size(), expectedChunks);

        int analysing = 0, took = 0;
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            const auto& chunk = chunks[i];
            took += chunk.standbyTook;

            // Close to the fade, too few chunks would be left to take the rest.
            if (chunk.holdFramesAnalysed > 0 && i + 4 <= chunks.size() - 1)
            {
                ++analysing;
                EXPECT_EQ (chunk.standbyTook, 0) << "chunk " << i;
            }

            // It catches up at most two chunk lengths at a time, and before the fade begins.
            const int most = chunk.fadeBegan ? Crossfade::holdPrimingSpeed * c.block
                                             : (Crossfade::holdPrimingSpeed + Crossfade::standbyCatchUp) * c.block;
            EXPECT_LE (chunk.standbyTook, most) << "chunk " << i;
        }

        EXPECT_GT (analysing, 0);
        EXPECT_EQ (took, 3 * HoldStage::fftSizeFor (rate) + ((int) chunks.size() - 1) * c.block);
    }
}
