/*
 * Checks that audio processing never touches the heap. The first test proves that
 * AllocationCounter sees a JUCE buffer, make_unique and malloc. The second prepares a TestHost for
 * each pairing of block sizes, channel count and 32- or 64-bit samples. It then runs the
 * message-thread steps in order and requires zero allocations and deallocations while each step's
 * blocks are processed.
 */
#include "core/ParamIDs.h"
#include "support/AllocationCounter.h"
#include "support/TestHost.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace vorn;

namespace
{
    // Where the test's pointers escape to, so that the compiler cannot leave out the allocations.
    void* volatile sink = nullptr;
}

// Each of the three objects is allocated and freed while the counter exists, so both counts should
// be exactly three.
TEST (RealtimeSafety, TheCounterSeesMallocNewAndJuceBuffers)
{
    // Without this the zero counts below would prove nothing.
    std::size_t allocations = 0, deallocations = 0;
    {
        AllocationCounter counter;
        {
            juce::AudioBuffer<double> buffer (2, 1000);
            sink = buffer.getWritePointer (0);
        }
        auto owned = std::make_unique<int> (3);
        sink = owned.get();
        owned.reset();
        void* raw = std::malloc (16);
        sink = raw;
        std::free (raw);
        // The counts are read before the counter goes out of scope.
        allocations = counter.allocations();
        deallocations = counter.deallocations();
    }

    EXPECT_EQ (allocations, 3u);
    EXPECT_EQ (deallocations, 3u);
}

TEST (RealtimeSafety, ProcessBlockAllocatesNothingWhateverHappensBetweenBlocks)
{
    // prepared is the maximum block size given to prepare; host is the length of every block
    // passed to processBlock; channels applies to both.
    struct Size { int prepared, host, channels; };
    const Size sizes[] = {
        { 1, 1, 2 }, { 7, 7, 2 }, { 32, 32, 2 }, { 33, 33, 2 }, { 512, 512, 2 }, { 4096, 4096, 2 },
        { 512, 4096, 2 },   // host blocks longer than prepared: cut into chunks
        { 512, 33, 1 },
    };

    // What the message thread does between blocks; every step is followed by 30 ms of audio,
    // long enough for a ramp to run and a crossfade (20 ms) to finish.
    struct Step { const char* name; std::function<void (TestHost&)> action; };
    // The steps run in this order on one instance, so each step starts from the state the previous
    // ones left behind, such as Bypass off following Bypass on, or model changes building on
    // earlier models.
    const std::vector<Step> steps {
        { "steady", [] (TestHost&) {} },
        { "Output ramps", [] (TestHost& h) { h.setParameter (ParamIDs::output, -18.0f); } },
        { "Input and Mix ramp", [] (TestHost& h) { h.setParameter (ParamIDs::input, 9.0f); h.setParameter (ParamIDs::mix, 35.0f); } },
        { "Bypass on", [] (TestHost& h) { h.setParameter (ParamIDs::bypass, 1.0f); } },
        { "Bypass off", [] (TestHost& h) { h.setParameter (ParamIDs::bypass, 0.0f); } },
        { "model to SP-1200", [] (TestHost& h) { h.setParameter (ParamIDs::model, 1.0f); } },
        { "model to M.93 8x", [] (TestHost& h) { h.setParameter (ParamIDs::model, 2.0f); h.setParameter (ParamIDs::multiply, 3.0f); } },
        { "model to ZX stereo", [] (TestHost& h) { h.setParameter (ParamIDs::model, 3.0f); h.setParameter (ParamIDs::zxChannels, 1.0f); } },
        { "Linear 4 bit at 6 kHz", [] (TestHost& h) { h.setParameter (ParamIDs::model, 0.0f); h.setParameter (ParamIDs::bits, 9.0f); h.setParameter (ParamIDs::rate, 8.0f); } },
        { "HOLD Free", [] (TestHost& h) { h.setParameter (ParamIDs::hold, 1.0f); h.setParameter (ParamIDs::holdRate, 3.0f); } },
        { "HOLD Sync, playing", [] (TestHost& h) { h.playHead().playing = true; h.setParameter (ParamIDs::hold, 2.0f); h.setParameter (ParamIDs::holdSegment, 20.0f); } },
        { "Transformers off", [] (TestHost& h) { h.setParameter (ParamIDs::transformers, 0.0f); } },
        { "MATCH on", [] (TestHost& h) { h.setParameter (ParamIDs::match, 1.0f); } },
        { "MATCH clicked off", [] (TestHost& h) { h.processor().triggerMatch(); h.setParameter (ParamIDs::match, 0.0f); } },
        { "state restored", [] (TestHost& h) { auto s = h.saveState(); h.setParameter (ParamIDs::output, 0.0f); h.restoreState (s); } },
        { "host reset", [] (TestHost& h) { h.processor().reset(); } },
    };

    for (const auto& size : sizes)
        for (const bool doublePath : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "prepared " << size.prepared << ", blocks of " << size.host << ", "
                                             << size.channels << " ch, " << (doublePath ? "64" : "32") << "-bit");
            // A fresh host for each size and sample width, so no state carries over between
            // configurations.
            TestHost host;
            ASSERT_TRUE (host.prepare (48000.0, size.prepared, size.channels));

            const auto floatSource = TestSignals::tones<float> (size.channels, size.host);
            const auto doubleSource = TestSignals::tones<double> (size.channels, size.host);
            // The working buffers are copied here, outside any counter, because processBlock
            // overwrites them in place and each block must start from the source again.
            auto floats = floatSource;
            auto doubles = doubleSource;
            // This gives at least 30 ms of audio (1440 samples) and never fewer than two blocks.
            // For 512 it is 1440/512 + 1 = 3 blocks; for 4096 it is 0 + 1 = 1, which is raised to
            // 2; for 1 it is 1441.
            const int blocks = juce::jmax (2, (int) (0.03 * 48000.0) / size.host + 1);

            for (const auto& step : steps)
            {
                SCOPED_TRACE (step.name);
                step.action (host);

                // The counter is created after the step's action, so allocations made by
                // setParameter or state restore on the message thread are not counted; only the
                // processing loop is.
                AllocationCounter counter;
                for (int i = 0; i < blocks; ++i)
                {
                    // The same fresh signal every block (copying into existing channels allocates nothing).
                    for (int c = 0; c < size.channels; ++c)
                    {
                        juce::FloatVectorOperations::copy (floats.getWritePointer (c), floatSource.getReadPointer (c), size.host);
                        juce::FloatVectorOperations::copy (doubles.getWritePointer (c), doubleSource.getReadPointer (c), size.host);
                    }

                    if (doublePath)
                        host.processBlock (doubles);
                    else
                        host.processBlock (floats);
                }

                // ASSERT ends the whole test at the first step and configuration that allocates,
                // and the scoped traces name both.
                ASSERT_EQ (counter.allocations(), 0u);
                ASSERT_EQ (counter.deallocations(), 0u);
            }
        }
}
