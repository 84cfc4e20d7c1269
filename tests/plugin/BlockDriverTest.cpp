/*
 * Drives the plug-in processor through TestHost to check how a host block is handled around the
 * engine. A block longer than the prepared size must run as successive chunks whose cuts do not
 * show in the output, and non-finite input samples must act as zeros. An empty block must leave
 * the heartbeat and engine unchanged, while each non-empty block stamps the heartbeat from the
 * editor's clock without allocating or taking extra locks. It also checks which bus layouts are
 * accepted, and that blocks pass through unchanged until a prepare with a usable rate and block
 * size.
 */
#include "core/ParamIDs.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "support/ManualClock.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/TestHost.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vorn;

namespace
{
    using Records = std::vector<std::pair<int, int>>;

    /** The chunks that the chain ran since `from`, as (position, length). */
    Records chunksSince (const AudioEngine& engine, int from)
    {
        Records r;
        // Reads records from a count taken before a block, so the result holds only that block's
        // chunks; the engine's count runs on across blocks.
        for (int i = from; i < engine.getChunkCount(); ++i)
            r.emplace_back (engine.getChunkRecord (i).position, engine.getChunkRecord (i).length);
        return r;
    }

    template <typename Sample>
    void expectSameBuffers (const juce::AudioBuffer<Sample>& a, const juce::AudioBuffer<Sample>& b)
    {
        // Checks sizes first with ASSERT so the sample loop never indexes past the smaller buffer.
        // Samples are then compared exactly, with no tolerance.
        ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int k = 0; k < a.getNumSamples(); ++k)
                ASSERT_EQ (a.getSample (c, k), b.getSample (c, k)) << "channel " << c << ", sample " << k;
    }
}

//==============================================================================
TEST (BlockDriver, CutsA600SampleBlockAt256IntoChunksOf256_256_88InBothPrecisions)
{
    // Splits 600 as 256 + 256 + 88: the driver cuts at the prepared size and runs the remainder as
    // the last chunk, in float and double alike.
    for (const bool doublePath : { false, true })
    {
        SCOPED_TRACE (doublePath ? "64-bit" : "32-bit");
        TestHost host;
        ASSERT_TRUE (host.prepare (48000.0, 256));

        // Reads the count after prepare, so only the chunks run for this block are compared.
        const int before = host.engine().getChunkCount();
        if (doublePath)
        {
            auto block = TestSignals::tones<double> (2, 600);
            host.processBlock (block);
        }
        else
        {
            auto block = TestSignals::tones<float> (2, 600);
            host.processBlock (block);
        }

        EXPECT_EQ (chunksSince (host.engine(), before), (Records { { 0, 256 }, { 256, 256 }, { 512, 88 } }));
    }
}

TEST (BlockDriver, ChunkedBlockComesOutAsIfRunInOnePiece)
{
    // The cut at 256 and 512 must not show in the output.
    const auto input = TestSignals::tones<float> (2, 600);

    // Prepares whole for 600 samples, so it runs the block as one chunk, while chunked must split
    // it into 256, 256 and 88.
    TestHost chunked, whole;
    ASSERT_TRUE (chunked.prepare (48000.0, 256));
    ASSERT_TRUE (whole.prepare (48000.0, 600));
    for (auto* h : { &chunked, &whole })
        h->setParameter (ParamIDs::mix, 30.0f);

    auto a = input, b = input;
    // Runs four blocks in a row so that state carried from block to block is compared as well;
    // only the last block's output is checked.
    for (int i = 0; i < 4; ++i)
    {
        a = input;
        b = input;
        chunked.processBlock (a);
        whole.processBlock (b);
    }

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 600; ++k)
            ASSERT_NEAR (a.getSample (c, k), b.getSample (c, k), 1.0e-6f) << "channel " << c << ", sample " << k;
}

TEST (BlockDriver, NonFiniteSampleIsProcessedAsZeroAndPoisonsNothing)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (const bool doublePath : { false, true })
        for (const float value : bad)
        {
            SCOPED_TRACE (juce::String (doublePath ? "64-bit " : "32-bit ") + juce::String (value));

            TestHost broken, clean;
            for (auto* h : { &broken, &clean })
            {
                ASSERT_TRUE (h->prepare (48000.0, 512));
                h->setParameter (ParamIDs::mix, 30.0f);   // both the processed and the dry path
            }

            // Uses four 512-sample blocks; sample 700 of channel 1 falls inside the second block,
            // not at an edge.
            auto input = TestSignals::tones<float> (2, 512 * 4);
            auto withBad = input;
            withBad.setSample (1, 700, value);
            // Gives the clean reference a 0 where the other buffer holds the bad value, so the
            // output must match as if the input had been zero there.
            input.setSample (1, 700, 0.0f);

            if (doublePath)
            {
                // Converts the same two inputs to double, so the 64-bit path is tested on
                // identical samples.
                auto x = TestSignals::convert<double> (withBad), y = TestSignals::convert<double> (input);
                broken.render (x, 512);
                clean.render (y, 512);
                expectSameBuffers (x, y);
            }
            else
            {
                broken.render (withBad, 512);
                clean.render (input, 512);
                expectSameBuffers (withBad, input);
            }

            // And the state after it is the same too.
            auto next1 = TestSignals::tones<float> (2, 2048, 7), next2 = next1;
            broken.render (next1, 512);
            clean.render (next2, 512);
            expectSameBuffers (next1, next2);
            for (int k = 0; k < 2048; ++k)
                ASSERT_TRUE (std::isfinite (next1.getSample (1, k)));
        }
}

TEST (BlockDriver, EmptyBlockLeavesTheHeartbeatAndTheEngineAlone)
{
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();

    // Writes recognisable values into the heartbeat through test access, so any write by an empty
    // block would show.
    PluginProcessorTestAccess::heartbeat (p).set (7, 99);
    const int chunks = host.engine().getChunkCount();

    juce::AudioBuffer<float> empty32 (2, 0);
    juce::AudioBuffer<double> empty64 (2, 0);
    // Processes zero-sample blocks in both precisions; neither may run a chunk or stamp a time.
    host.processBlock (empty32);
    host.processBlock (empty64);

    EXPECT_EQ (p.getHeartbeat().lastBlockTimeMs(), 7u);
    EXPECT_EQ (p.getHeartbeat().blockDurationMs(), 99);
    EXPECT_EQ (host.engine().getChunkCount(), chunks);

    // A block with samples beats: 600 samples at 48 kHz last 12.5 ms, rounded up.
    const auto before = juce::Time::getMillisecondCounter();
    auto block = TestSignals::tones<float> (2, 600);
    host.processBlock (block);
    const auto after = juce::Time::getMillisecondCounter();

    // 600 / 48000 s = 12.5 ms, stored as 13.
    EXPECT_EQ (p.getHeartbeat().blockDurationMs(), 13);
    EXPECT_GE (p.getHeartbeat().lastBlockTimeMs(), before);
    EXPECT_LE (p.getHeartbeat().lastBlockTimeMs(), after);
}

TEST (BlockDriver, TheHeartbeatReadsTheEditorsClockWithoutLockingOrAllocating)
{
    // The editor judges "audio stopped" by the time since the last stamp on its own clock: the
    // audio thread must stamp with that clock, and reading it there must stay real-time safe.
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();
    auto block = TestSignals::tones<float> (2, 512);
    // Processes one block before counting, so one-off work in the first block stays out of the
    // counts.
    host.processBlock (block);   // first-block work out of the way

    // From here the heartbeat stamps with this manual clock's reading, as the expected values
    // below show.
    TestSupport::ManualClock clock (0x7654321u);
    std::size_t allocations = 0, locks = 0;
    {
        // Both counters cover only the single block processed inside this scope.
        AllocationCounter allocationCounter;
        LockCounter lockCounter;
        host.processBlock (block);
        allocations = allocationCounter.allocations();
        locks = lockCounter.locks();
    }

    EXPECT_EQ (p.getHeartbeat().lastBlockTimeMs(), 0x7654321u);
    EXPECT_EQ (p.getHeartbeat().lastSignalTimeMs(), 0x7654321u) << "the block carried signal, and was found to";
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 1u) << "the callback lock that the host takes for every block, nothing else";

    // Advancing the clock by 40 must move the next stamp by exactly 40.
    clock.advance (40);
    host.processBlock (block);
    EXPECT_EQ (p.getHeartbeat().lastBlockTimeMs(), 0x7654321u + 40u);

    // A clock that reads 0 still stamps a block: 0 means "no block yet".
    clock.set (0);
    host.processBlock (block);
    // Stores a 0 reading as 1.
    EXPECT_EQ (p.getHeartbeat().lastBlockTimeMs(), 1u);
}

TEST (BlockDriver, AcceptsMonoAndStereoAndRefusesMismatchedOrOtherLayouts)
{
    TestHost host;
    auto& p = host.processor();
    using Set = juce::AudioChannelSet;

    struct Case { Set in, out; bool supported; };
    // Expects only matching mono or matching stereo pairs to be supported; mixed counts, a
    // disabled input and 5.1 are refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription() + " in, " + c.out.getDescription() + " out").toStdString());
        // Builds each layout with one input and one output bus.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported);
    }

    // A mono instance runs one channel through the engine.
    ASSERT_TRUE (host.prepare (48000.0, 512, 1));
    EXPECT_FALSE (p.isStereo());
    EXPECT_EQ (host.engine().getSpec().channels, 1);
    auto mono = TestSignals::tones<float> (1, 1024);
    host.render (mono, 512);
    for (int k = 0; k < 1024; ++k)
        ASSERT_TRUE (std::isfinite (mono.getSample (0, k)));

    ASSERT_TRUE (host.prepare (48000.0, 512, 2));
    EXPECT_TRUE (p.isStereo());
    EXPECT_EQ (host.engine().getSpec().channels, 2);
}

TEST (BlockDriver, BlocksPassUntouchedBeforePrepareAndAfterAnUnusablePrepare)
{
    // Counts NaN and infinite rates among the unusable prepares, alongside zero and negative
    // values.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case { const char* name; bool prepareFirst; double rate; int block; };
    const Case cases[] = {
        { "never prepared", false, 0.0, 0 },
        { "block size 0", true, 48000.0, 0 },
        { "block size -5", true, 48000.0, -5 },
        { "rate 0", true, 0.0, 512 },
        { "negative rate", true, -48000.0, 512 },
        { "rate NaN", true, nan, 512 },
        { "rate infinite", true, inf, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestHost host;
        // A processed block would come out changed: scaled and delayed dry signal.
        host.setParameter (ParamIDs::output, -6.0f);
        host.setParameter (ParamIDs::mix, 100.0f);

        if (c.prepareFirst)
        {
            // Prepares usably first and then badly, so the bad prepare must take down a working
            // state, not just fail from scratch.
            ASSERT_TRUE (host.prepare (48000.0, 512));
            host.prepare (c.rate, c.block);
        }

        // 32-bit: 600 samples inside a larger allocation whose tail must stay as it was.
        const auto signal = TestSignals::tones<float> (2, 600);
        juce::AudioBuffer<float> storage (2, 700);
        for (int ch = 0; ch < 2; ++ch)
        {
            storage.copyFrom (ch, 0, signal, ch, 0, 600);
            juce::FloatVectorOperations::fill (storage.getWritePointer (ch, 600), 123.0f, 100);
        }

        // Views only the first 600 samples of storage; the 123 fill past them catches any write
        // beyond the block's length.
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, 0, 600);
        host.processBlock (block);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int k = 0; k < 600; ++k)
                ASSERT_EQ (storage.getSample (ch, k), signal.getSample (ch, k)) << "sample " << k;
            for (int k = 600; k < 700; ++k)
                ASSERT_EQ (storage.getSample (ch, k), 123.0f);
        }

        // 64-bit: untouched too, but for the repair of a non-finite sample.
        auto block64 = TestSignals::convert<double> (signal);
        auto expected = block64;
        // Puts NaN at sample 10 of channel 0; even an unprocessed block must carry it out as 0.
        block64.setSample (0, 10, nan);
        expected.setSample (0, 10, 0.0);
        host.processBlock (block64);
        expectSameBuffers (block64, expected);

        // A usable prepare brings the processing back.
        ASSERT_TRUE (host.prepare (48000.0, 512));
        auto processed = signal;
        host.processBlock (processed);
        // Once processing is back, sample 300 must be input sample 300 - latency times 10^(-6/20)
        // ≈ 0.501. A latency under 300 keeps that index in range.
        const int latency = host.processor().getLatencySamples();
        ASSERT_LT (latency, 300);
        EXPECT_FLOAT_EQ (processed.getSample (0, 300),
                         (float) (signal.getSample (0, 300 - latency) * std::pow (10.0, -6.0 / 20.0)));
    }
}
