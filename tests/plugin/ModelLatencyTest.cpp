/*
 * Tests the LatencyTable of measured delays per model variant and the latency the engine reports
 * from it. Indices 0–10 are model 0 at each rate choice, 11 is model 1, 12–15 are model 2 at each
 * multiply choice, and 16 is model 3. The tests check the table's bounds, ordering and index
 * clamping. They also check that one measurement per sample rate is shared by every engine, even
 * when several prepare at once. The reported latency must track parameter changes and stay steady
 * while another thread prepares. It must also match a delay found by correlating noise through the
 * host, and dry and processed signals must line up at a 50 % mix.
 */
#include "core/ParamIDs.h"
#include "core/ValueTables.h"
#include "engine/HoldStage.h"
#include "engine/LatencyTable.h"
#include "engine/ModelFilterDesign.h"
#include "support/DelayMeasurement.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <memory>
#include <thread>
#include <vector>

using namespace vorn;

namespace
{
    // Identifies one table entry. The rate index matters only to model 0, and the multiply index
    // matters only to model 2.
    struct Variant
    {
        int model, rateIndex, multiplyIndex;
    };

    // Inverse of LatencyTable::variantIndex for in-range indices. For example, 14 gives model 2 at
    // multiply 14 − 12 = 2, and anything above 15 gives model 3.
    Variant variant (int i)
    {
        if (i <= 10)
            return { 0, i, 0 };
        if (i == 11)
            return { 1, 0, 0 };
        if (i <= 15)
            return { 2, 0, i - 12 };
        return { 3, 0, 0 };
    }

    // The clock a variant runs at, used only to pick the tolerance. Rate index 0 of model 0
    // follows the host, and model 3 is taken as 8000 Hz.
    double modelRateOf (const Variant& v, double hostRate)
    {
        switch (v.model)
        {
            case 0:  return v.rateIndex == 0 ? hostRate : ValueTables::sampleRatesHz[v.rateIndex];
            case 1:  return ModelFilterDesign::spRate;
            case 2:  return ValueTables::multiplyRatesHz[v.multiplyIndex];
            default: return 8000.0;
        }
    }

    // Sets only the three parameters that pick a variant; the others keep their values.
    void select (TestHost& host, const Variant& v)
    {
        host.setParameter (ParamIDs::model, (float) v.model);
        host.setParameter (ParamIDs::rate, (float) v.rateIndex);
        host.setParameter (ParamIDs::multiply, (float) v.multiplyIndex);
    }

    // Runs zeros in the host's own block size so the crossfade started by the previous parameter
    // change finishes before anything is measured.
    void renderSilence (TestHost& host, double seconds)
    {
        juce::AudioBuffer<double> b (2, (int) (seconds * host.getSampleRate()));
        b.clear();
        host.render (b, host.getBlockSize());
    }

    /** The band-limited noise on both channels of a buffer. */
    juce::AudioBuffer<double> bandLimitedNoise (double rate, int length)
    {
        const auto x = DelayMeasurement::bandLimitedNoise (rate, length, 11);
        juce::AudioBuffer<double> b (2, length);
        for (int c = 0; c < 2; ++c)
            std::copy (x.begin(), x.end(), b.getWritePointer (c));
        return b;
    }
}

//==============================================================================
TEST (LatencyTable, MeasuresEveryVariantWithinHalfAPeriodOf100Hz)
{
    LatencyTable table;
    EXPECT_EQ (table.size(), 0);
    // Lookups on an empty table return 0; they do not fail.
    EXPECT_EQ (table.variantLatency (2, 0, 1), 0);   // empty: every lookup is 0

    table.build (ModelTable::standard(), 44100.0);
    ASSERT_EQ (table.size(), LatencyTable::numVariants);

    // Half a period of 100 Hz at 44100 Hz is 220.5 samples, hence the upper bound of 221.
    for (int i = 0; i < LatencyTable::numVariants; ++i)
    {
        EXPECT_GE (table.entry (i), 0) << i;
        EXPECT_LE (table.entry (i), 221) << i;
    }

    // The slower the model clock and the lower its filters, the longer the delay.
    EXPECT_LT (table.entry (0), table.entry (10));
    EXPECT_LT (table.entry (12), table.entry (13));
    EXPECT_LT (table.entry (13), table.entry (14));
    EXPECT_LT (table.entry (14), table.entry (15));

    // Index rules, and nothing beyond the table.
    EXPECT_EQ (LatencyTable::variantIndex (1, 7, 3), 11);
    EXPECT_EQ (LatencyTable::variantIndex (2, 0, 9), 15);
    EXPECT_EQ (LatencyTable::variantIndex (2, 0, -4), 12);
    EXPECT_EQ (LatencyTable::variantIndex (3, 4, 2), 16);
    EXPECT_EQ (LatencyTable::variantIndex (0, 42, 0), 10);
    // Indices past either end read as 0 instead of reading outside the table.
    EXPECT_EQ (table.entry (17), 0);
    EXPECT_EQ (table.entry (-1), 0);
    // variantLatency is variantIndex followed by entry.
    EXPECT_EQ (table.variantLatency (0, 3, 0), table.entry (3));

    // A second build at the same rate gives identical entries, so the measurement is
    // deterministic.
    LatencyTable again;
    again.build (ModelTable::standard(), 44100.0);
    for (int i = 0; i < LatencyTable::numVariants; ++i)
        EXPECT_EQ (again.entry (i), table.entry (i)) << i;
}

TEST (LatencyTable, MeasuredOncePerRateAndSharedByEveryInstance)
{
    // A rate that no other test of this process prepares.
    constexpr double rate = 47000.0;
    // The count is process-wide, so the test compares against its value on entry, not against
    // zero.
    const int before = LatencyTable::sharedMeasurementCount();

    AudioEngine first, second;
    first.prepare ({ rate, 512, 2 });
    // The first prepare at an unseen rate triggers exactly one measurement.
    EXPECT_EQ (LatencyTable::sharedMeasurementCount(), before + 1);

    // Another instance, another block size and channel count, a second prepare: no new measurement.
    second.prepare ({ rate, 256, 1 });
    first.prepare ({ rate, 512, 2 });
    EXPECT_EQ (LatencyTable::sharedMeasurementCount(), before + 1);

    // What they share is the measurement itself.
    const auto measured = LatencyTable::measureAll (ModelTable::standard(), rate);
    for (int i = 0; i < LatencyTable::numVariants; ++i)
    {
        EXPECT_EQ (first.getLatencyTable().entry (i), measured[(size_t) i]) << i;
        EXPECT_EQ (second.getLatencyTable().entry (i), measured[(size_t) i]) << i;
    }

    // Another rate is measured for itself, and its table differs.
    second.prepare ({ 2.0 * rate, 512, 2 });
    EXPECT_EQ (LatencyTable::sharedMeasurementCount(), before + 2);
    EXPECT_NE (second.getLatencyTable().entry (10), first.getLatencyTable().entry (10));
}

TEST (LatencyTable, InstancesPreparingAtOnceWaitForOneMeasurement)
{
    // Like 47000 Hz above, a rate that only this test prepares, so the count starts clean.
    constexpr double rate = 45500.0;
    const int before = LatencyTable::sharedMeasurementCount();

    std::vector<std::unique_ptr<AudioEngine>> engines;
    for (int i = 0; i < 4; ++i)
        engines.push_back (std::make_unique<AudioEngine>());

    // Four threads race to prepare at the same new rate. Only one may measure, and the size check
    // shows that the others waited for it instead of getting an empty table.
    std::vector<std::thread> threads;
    for (auto& e : engines)
        threads.emplace_back ([&e] { e->prepare ({ rate, 512, 2 }); });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (LatencyTable::sharedMeasurementCount(), before + 1);
    for (const auto& e : engines)
    {
        ASSERT_EQ (e->getLatencyTable().size(), LatencyTable::numVariants);
        for (int i = 0; i < LatencyTable::numVariants; ++i)
            EXPECT_EQ (e->getLatencyTable().entry (i), engines[0]->getLatencyTable().entry (i)) << i;
    }
}

TEST (LatencyTable, ReportedLatencyFollowsTheMirrorsConfiguration)
{
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& engine = host.engine();
    const auto& table = engine.getLatencyTable();
    // Read once at the start and added to every expectation below.
    const int transformers = engine.getTransformerLatency();

    host.setParameter (ParamIDs::model, 0.0f);
    host.setParameter (ParamIDs::rate, 0.0f);
    // Reported latency is the table entry for the current variant plus the transformer latency,
    // plus the HOLD latency when HOLD is on.
    const int hostRateLatency = engine.getLatencySamples();
    EXPECT_EQ (hostRateLatency, table.entry (0) + transformers);

    // Bits change no latency; the rate selects another entry.
    host.setParameter (ParamIDs::bits, 9.0f);
    EXPECT_EQ (engine.getLatencySamples(), hostRateLatency);
    host.setParameter (ParamIDs::rate, 7.0f);
    EXPECT_EQ (engine.getLatencySamples(), table.entry (7) + transformers);
    EXPECT_NE (table.entry (7), table.entry (0));

    // HOLD Free, Transformers on, M.93 at "2x".
    host.setParameter (ParamIDs::transformers, 1.0f);
    host.setParameter (ParamIDs::hold, 1.0f);
    host.setParameter (ParamIDs::model, 2.0f);
    host.setParameter (ParamIDs::multiply, 1.0f);
    // Free HOLD adds a quarter of its FFT size. Model 2 at multiply index 1 is entry 12 + 1 = 13.
    EXPECT_EQ (engine.getLatencySamples(), HoldStage::fftSizeFor (48000.0) / 4 + table.entry (13) + transformers);
}

TEST (LatencyTable, TheTimerNeverSeesAHalfBuiltTableWhileAnotherThreadPrepares)
{
    // Some wrappers prepare on the host's thread while the processor's timer runs on the message
    // thread. A prepare at the same rate must not make the timer report another latency.
    for (const int model : { 0, 3 })   // the first and the last entry of the table
    {
        SCOPED_TRACE (model);
        AudioEngine engine;
        engine.setParameter (EngineParameter::model, (float) model);
        engine.setParameter (EngineParameter::hold, 1.0f);
        const EngineSpec spec { 48000.0, 512, 2 };
        engine.prepare (spec);
        const int latency = engine.getLatencySamples();
        // The latency exceeds the HOLD and transformer parts, so the table entry is nonzero. A
        // lookup into an empty or half-built table would then show up as a different value.
        ASSERT_GT (latency, engine.getHoldLatency() + engine.getTransformerLatency());

        std::atomic<bool> done { false };
        std::thread preparing ([&] { engine.prepare (spec); done = true; });

        // Reads the latency in a tight loop until the other thread's prepare returns; every read
        // must equal the value from before.
        int lookups = 0, others = 0;
        do
        {
            ++lookups;
            others += engine.getLatencySamples() != latency ? 1 : 0;
        }
        while (! done);
        preparing.join();

        EXPECT_EQ (others, 0) << "of " << lookups << " lookups";
        EXPECT_EQ (engine.getLatencySamples(), latency);
    }
}

TEST (LatencyTable, ReportedLatencyIsTheDelayMeasuredFromOutside)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        TestHost host;
        ASSERT_TRUE (host.prepare (rate, 512));
        host.setParameter (ParamIDs::transformers, 0.0f);
        host.setParameter (ParamIDs::mix, 0.0f);
        host.setParameter (ParamIDs::bits, 0.0f);   // 24 bit: Linear's own noise stays out of the way

        // Half a second of noise. The correlation starts 0.15 s in, after the first blocks have
        // passed.
        const int length = (int) (0.5 * rate);
        const int from = (int) (0.15 * rate);

        for (int i = 0; i < LatencyTable::numVariants; ++i)
        {
            const auto v = variant (i);
            select (host, v);
            renderSilence (host, 0.1);   // the 20 ms crossfade ends

            const auto input = bandLimitedNoise (rate, length);
            auto output = input;
            host.render (output, 512);

            // Searches lags of up to 600 samples.
            const double measured = DelayMeasurement::correlationDelay (input.getReadPointer (0), output.getReadPointer (0), from, length, 600);
            const int reported = host.engine().getLatencySamples();
            // Clocks below 16000 Hz get 2 samples of tolerance. For example, model 0 at rate index
            // 7 (8000 Hz) gets 2, while host rate gets 1.
            const double tolerance = modelRateOf (v, rate) >= 16000.0 ? 1.0 : 2.0;

            EXPECT_NEAR (measured, reported, tolerance)
                << "variant " << i << " at " << rate << " Hz: reported " << reported << ", measured " << measured;
        }
    }
}

TEST (LatencyTable, DryAndProcessedSignalsLineUpAtMix50)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        TestHost host;
        ASSERT_TRUE (host.prepare (rate, 512));
        host.setParameter (ParamIDs::transformers, 0.0f);
        host.setParameter (ParamIDs::model, 0.0f);
        host.setParameter (ParamIDs::bits, 0.0f);   // 24 bit
        host.setParameter (ParamIDs::rate, 0.0f);   // "Host"
        host.setParameter (ParamIDs::mix, 50.0f);
        renderSilence (host, 0.1);

        for (double hz : { 100.0, 1000.0, 5000.0 })
        {
            const int length = (int) (0.3 * rate);
            juce::AudioBuffer<double> b (2, length);
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < length; ++k)
                    b.setSample (c, k, 0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * k / rate));
            host.render (b, 512);

            // Amplitude over the last 0.1 s, from its mean square.
            double sum = 0.0;
            // Measures only the last 0.1 s of each tone.
            const int from = length - (int) (0.1 * rate);
            for (int k = from; k < length; ++k)
                sum += b.getSample (0, k) * b.getSample (0, k);
            // A sine's RMS is its amplitude over √2, so √(2·mean square) recovers the amplitude,
            // and dividing by the 0.5 input gives the gain. With equal halves, an offset of d
            // samples scales the sum by |cos(π·hz·d/rate)|. For example, one sample at 5000 Hz and
            // 44100 Hz gives about −0.56 dB, outside the ±0.3 dB window.
            const double db = 20.0 * std::log10 (std::sqrt (2.0 * sum / (length - from)) / 0.5);

            EXPECT_GT (db, -0.3) << hz << " Hz at " << rate << " Hz";
            EXPECT_LT (db, 0.3) << hz << " Hz at " << rate << " Hz";
        }
    }
}
