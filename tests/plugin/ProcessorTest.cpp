#include "core/ParamIDs.h"
#include "support/ManualClock.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/TestHost.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace vorn;

namespace
{
    /** Records what the host learns from the processor. */
    struct HostListener : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes.add (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
        {
            if (d.latencyChanged)
                ++latencyChanges;
        }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.add (index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.add (index); }

        juce::Array<int> changes, begins, ends;
        int latencyChanges = 0;
    };

    int indexOf (PluginProcessor& p, const juce::String& id)
    {
        return p.getParameterIds().indexOf (id);
    }

    /** A parameter whose default value is slow to come the first time it is asked for: the
        state's construction halfway, as on a busy machine. */
    struct SlowParameter : public juce::AudioParameterFloat
    {
        SlowParameter() : juce::AudioParameterFloat (juce::ParameterID { "slow", 1 }, "Slow", 0.0f, 1.0f, 0.5f) {}

        float getDefaultValue() const override
        {
            if (! asked.exchange (true))
                juce::Thread::sleep (300);
            return convertTo0to1 (0.5f);
        }

        mutable std::atomic<bool> asked { false };
    };

    /** A processor that is only its parameter state, built from a layout as the plug-in's is. */
    struct ParameterStateOnly : public juce::AudioProcessor
    {
        ParameterStateOnly() : state (*this, nullptr, "STATE", layout()) {}

        static juce::AudioProcessorValueTreeState::ParameterLayout layout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout l;
            for (int i = 0; i < 32; ++i)
                l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "p" + juce::String (i), 1 },
                                                                    "P" + juce::String (i), 0.0f, 1.0f, 0.5f));
            l.add (std::make_unique<SlowParameter>());
            return l;
        }

        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        juce::AudioProcessorValueTreeState state;
    };
}

// LV2 hosts build the processor on a thread of their own while the message thread runs its
// timers. The parameter state's timer must not read the parameters and the tree that the other
// thread is still making, with nothing ordering the two (ThreadSanitizer tells).
TEST (Processor, AParameterStateBuiltOffTheMessageThreadIsNeverReadByItsTimerUnordered)
{
    std::unique_ptr<ParameterStateOnly> built;
    std::atomic<bool> pumped { false };
    std::thread builder ([&]
    {
        built = std::make_unique<ParameterStateOnly>();
        while (! pumped.load())
            std::this_thread::yield();
    });

    // Long enough for the state's 10 Hz timer to fire a few times while the builder is still
    // halfway, with nothing from the builder read here meanwhile.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    pumped = true;
    builder.join();

    ASSERT_NE (built, nullptr);
    EXPECT_EQ (built->getParameters().size(), 33);
    built.reset();
}

TEST (Processor, IdentityAndHostFacingProperties)
{
    TestHost host;
    auto& p = host.processor();

    EXPECT_EQ (p.getName(), "Vorn");
    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (p.isUsingDoublePrecision());
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String());
    EXPECT_EQ (p.getBypassParameter(), &host.parameter (ParamIDs::bypass));
    EXPECT_EQ (p.getLatencySamples(), host.engine().getLatencySamples());

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (Processor, PrepareBringsTheMirrorBackToTheParametersButNeverOldDivision)
{
    TestHost host;
    auto& engine = host.engine();
    host.setParameter (ParamIDs::divisionOld, 2.0f);

    // Values the engine missed while nobody listened.
    engine.setParameter (EngineParameter::mix, 77.0f);
    engine.setParameter (EngineParameter::model, 3.0f);
    engine.setParameter (EngineParameter::holdRate, 2.5f);

    ASSERT_TRUE (host.prepare (44100.0, 256));
    EXPECT_EQ (engine.getParameter (EngineParameter::mix), 0.0f);
    EXPECT_EQ (engine.getParameter (EngineParameter::model), 0.0f);
    EXPECT_EQ (engine.getParameter (EngineParameter::holdRate), 8.0f);
    // The old Division reaches nothing in the engine, not even the new Division.
    EXPECT_FALSE (EngineBinding::isBound (ParamIDs::divisionOld));
    EXPECT_EQ (engine.getParameter (EngineParameter::division), 10.0f);
    EXPECT_EQ (engine.getSpec().sampleRate, 44100.0);
    EXPECT_EQ (engine.getSpec().maxBlock, 256);
    EXPECT_EQ (engine.getPreparedMaxBlock(), 256);
}

TEST (Processor, OldDivisionDoesNothingToTheEngine)
{
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& engine = host.engine();

    const int counter = engine.getChangeCount();
    host.setParameter (ParamIDs::divisionOld, 0.0f);
    EXPECT_EQ (engine.getChangeCount(), counter);
    EXPECT_EQ (engine.getParameter (EngineParameter::division), 10.0f);

    host.setParameter (ParamIDs::division, 3.0f);
    EXPECT_EQ (engine.getChangeCount(), counter + 1);
    EXPECT_EQ (engine.getParameter (EngineParameter::division), 3.0f);
}

TEST (Processor, ResetWaitsForTheCallbackLock)
{
    // A host may call reset from another thread while a block runs: it must wait for the block.
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();

    std::atomic<bool> held { false }, released { false };
    std::thread audio ([&]
    {
        const juce::ScopedLock lock (p.getCallbackLock());
        held = true;
        juce::Thread::sleep (150);
        released = true;
    });

    while (! held)
        juce::Thread::yield();

    p.reset();
    const bool waited = released.load();
    audio.join();

    EXPECT_TRUE (waited);
}

namespace
{
    /** Runs one block of a noise signal while another thread holds the callback lock, as a
        prepare or a reset does; tells whether the block came back before that thread let go,
        and whether it left the samples as they were. */
    template <typename Sample>
    void blockWhileAnotherThreadHoldsTheCallbackLock (bool& returnedFirst, bool& unchanged)
    {
        TestHost host;
        ASSERT_TRUE (host.prepare (48000.0, 512));
        auto& p = host.processor();

        std::mutex m;
        std::condition_variable cv;
        bool held = false, blockDone = false;
        std::atomic<bool> released { false };

        std::thread holder ([&]
        {
            const juce::ScopedLock lock (p.getCallbackLock());
            std::unique_lock<std::mutex> l (m);
            held = true;
            cv.notify_all();
            // Bounded, so that a block that waits for the lock fails the test instead of hanging it.
            cv.wait_for (l, std::chrono::seconds (10), [&] { return blockDone; });
            released = true;
        });

        {
            std::unique_lock<std::mutex> l (m);
            cv.wait (l, [&] { return held; });
        }

        juce::AudioBuffer<Sample> block (2, 512);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 512; ++k)
                block.setSample (c, k, (Sample) (random.nextFloat() - 0.5f));
        const juce::AudioBuffer<Sample> input (block);

        host.processBlock (block);
        returnedFirst = ! released.load();

        {
            const std::lock_guard<std::mutex> l (m);
            blockDone = true;
        }
        cv.notify_all();
        holder.join();

        unchanged = true;
        for (int c = 0; c < 2; ++c)
            unchanged = unchanged && std::memcmp (block.getReadPointer (c), input.getReadPointer (c), sizeof (Sample) * 512) == 0;
    }
}

TEST (Processor, ABlockNeverWaitsForAnotherThreadThatHoldsTheCallbackLock)
{
    // Under every wrapper the audio thread holds the callback lock already when it calls the
    // processor; called without it while another thread prepares or resets, a block passes
    // unchanged instead of waiting for that work.
    struct Case { const char* precision; std::function<void (bool&, bool&)> run; };
    const Case cases[] = { { "32-bit", blockWhileAnotherThreadHoldsTheCallbackLock<float> },
                           { "64-bit", blockWhileAnotherThreadHoldsTheCallbackLock<double> } };

    for (const auto& c : cases)
    {
        bool returnedFirst = false, unchanged = false;
        c.run (returnedFirst, unchanged);
        EXPECT_TRUE (returnedFirst) << c.precision;
        EXPECT_TRUE (unchanged) << c.precision;
    }
}

TEST (Processor, MatchRequestBecomesOneOutputGestureOnTheTimer)
{
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();
    const int output = indexOf (p, ParamIDs::output);

    HostListener listener;
    p.addListener (&listener);

    struct Case { float requested, expected; };
    const Case cases[] = { { 3.14159f, 3.14f }, { -7.006f, -7.01f }, { 30.0f, 24.0f }, { -80.0f, -24.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        listener.changes.clear();
        listener.begins.clear();
        listener.ends.clear();

        host.engine().postMatchRequest (c.requested);
        p.timerCallback (1);

        EXPECT_NEAR (host.getParameter (ParamIDs::output), c.expected, 1.0e-4f);
        EXPECT_NEAR (host.engine().getParameter (EngineParameter::output), c.expected, 1.0e-4f);
        EXPECT_EQ (listener.begins, juce::Array<int> { output });
        EXPECT_EQ (listener.ends, juce::Array<int> { output });
        EXPECT_TRUE (listener.changes.contains (output));
        EXPECT_FALSE (host.engine().isMatchRequestPending());

        // Taken once: the next tick writes nothing.
        listener.begins.clear();
        p.timerCallback (1);
        EXPECT_TRUE (listener.begins.isEmpty());
    }

    // The running 30 ms timer does it by itself.
    listener.begins.clear();
    host.engine().postMatchRequest (-2.5f);
    for (int i = 0; i < 100 && listener.begins.isEmpty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (listener.begins, juce::Array<int> { output });
    EXPECT_NEAR (host.getParameter (ParamIDs::output), -2.5f, 1.0e-4f);

    p.removeListener (&listener);
}

TEST (Processor, TimerTicksEvery30MsWhileSignalComesAndRestsAtOneSecondWithoutBlocks)
{
    TestSupport::ManualClock clock (50000);
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();

    for (int round = 0; round < 2; ++round)
    {
        auto block = TestSignals::tones<float> (2, 512);
        host.processBlock (block);
        p.timerCallback (1);
        EXPECT_EQ (p.getTimerInterval (1), 30) << "round " << round;

        clock.advance (999);
        p.timerCallback (1);
        EXPECT_EQ (p.getTimerInterval (1), 30) << "round " << round;

        clock.advance (1);
        p.timerCallback (1);
        EXPECT_EQ (p.getTimerInterval (1), 500) << "round " << round;
    }

    // A MATCH result waiting to be written keeps the quick pace.
    p.getEngine().postMatchRequest (-3.0f);
    EXPECT_TRUE (p.getEngine().isMatchRequestPending());
    clock.advance (5000);
    p.timerCallback (1);
    EXPECT_EQ (p.getTimerInterval (1), 30);
    EXPECT_FALSE (p.getEngine().isMatchRequestPending()) << "written on this tick";
}

TEST (Processor, TimerRestsWhileBlocksCarryOnlySilenceAndWakesOnTheFirstLoudBlock)
{
    // A host that keeps playing silence (a stopped transport, a silent track) sends blocks the
    // whole time: they must let the timer rest as no blocks do, and the first block with signal
    // must end the rest at the next tick and tell an editor.
    TestSupport::ManualClock clock (50000);
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();

    struct Activity : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } activity;
    p.getActivity().addChangeListener (&activity);

    const auto fillBlock = [] (float amplitude)
    {
        auto b = TestSignals::tones<float> (2, 512);
        b.applyGain (amplitude);
        return b;
    };

    // Blocks of 10 ms for ms milliseconds, the timer ticking after each, as a host and the
    // message thread would.
    const auto blocksFor = [&] (int ms, float amplitude)
    {
        for (int t = 0; t < ms; t += 10)
        {
            auto b = fillBlock (amplitude);
            host.processBlock (b);
            clock.advance (10);
            p.timerCallback (1);
        }
    };

    struct Case
    {
        const char* what;
        float quiet;   // the amplitude of the blocks that count as silence
        float loud;    // the amplitude of the first block that counts as signal
    };

    // At -150 dB the input stays below the meters' -120 dB floor even lifted by the Input
    // knob's 24 dB; -130 dB would reach -106 dB.
    const Case cases[] {
        { "digital silence, then full scale", 0.0f, 1.0f },
        { "-150 dB, then -130 dB", 3.2e-8f, 3.2e-7f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        blocksFor (100, 1.0f);
        EXPECT_EQ (p.getTimerInterval (1), 30) << "signal";

        blocksFor (1500, c.quiet);
        EXPECT_EQ (p.getTimerInterval (1), 500) << "silent blocks for 1.5 s";

        const int told = activity.count;
        blocksFor (2000, c.quiet);
        EXPECT_EQ (p.getTimerInterval (1), 500) << "resting on";
        EXPECT_EQ (activity.count, told) << "silence wakes no editor";

        auto first = fillBlock (c.loud);
        host.processBlock (first);
        clock.advance (10);
        p.timerCallback (1);
        EXPECT_EQ (p.getTimerInterval (1), 30) << "the first loud block";
        EXPECT_EQ (activity.count, told + 1) << "an editor at rest is told";
    }

    p.getActivity().removeChangeListener (&activity);
}

TEST (Processor, TimerReportsANewLatencyToTheHost)
{
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();

    HostListener listener;
    p.addListener (&listener);

    // HOLD adds a quarter of its frame (2048 at 48 kHz) to whatever the model and Transformers need.
    const int before = p.getLatencySamples();
    host.setParameter (ParamIDs::hold, 1.0f);
    ASSERT_EQ (host.engine().getLatencySamples(), before + 512);

    p.timerCallback (1);
    EXPECT_EQ (p.getLatencySamples(), before + 512);
    EXPECT_EQ (listener.latencyChanges, 1);

    p.timerCallback (1);
    EXPECT_EQ (listener.latencyChanges, 1);

    p.removeListener (&listener);
}

TEST (Processor, DestructionOnAnotherThreadWaitsForAMessageCallbackInProgress)
{
    // An LV2 host destroys the instance on its own thread while the plug-in's message thread
    // may be inside one of the processor's callbacks (the timer, or the A/B seeding that a
    // restore on another thread leaves for the message thread). Cancelling them does not wait
    // for one already running, which then works on a destroyed processor. Here a message that
    // runs for 300 ms stands for that callback.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    const auto state = [&] { juce::MemoryBlock m; processor->getStateInformation (m); return m; }();

    std::atomic<bool> inCallback { false }, destroyed { false }, done { false };
    bool destroyedDuringCallback = true;

    juce::MessageManager::callAsync ([&]
    {
        inCallback = true;
        juce::Thread::sleep (300);
        destroyedDuringCallback = destroyed.load();
    });

    std::thread host ([&]
    {
        while (! inCallback)
            juce::Thread::yield();

        processor->setStateInformation (state.getData(), (int) state.getSize());   // leaves a seeding
        processor.reset();
        destroyed = true;
        done = true;
    });

    // The message thread must go on dispatching until the destructor is through: it waits for it.
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    host.join();

    EXPECT_TRUE (destroyed);
    EXPECT_FALSE (destroyedDuringCallback);

    // The seeding left by the restore never runs on the destroyed processor.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST (Processor, FewerChannelsThanPreparedLeaveNothingOfTheLastBlock)
{
    // The 32-bit path copies the host's channels into its 64-bit buffer; channels the host did
    // not bring this time must be silence, not the previous block, or they reach the meters,
    // MATCH and the mono sum.
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 256));
    auto& p = host.processor();

    juce::AudioBuffer<float> loud (2, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            loud.setSample (c, i, 0.9f * (i % 2 == 0 ? 1.0f : -1.0f));
    host.processBlock (loud);
    p.takeInputPeak();
    p.takeOutputPeak();

    juce::AudioBuffer<float> quiet (1, 256);
    for (int block = 0; block < 4; ++block)
    {
        quiet.clear();
        host.processBlock (quiet);
        EXPECT_EQ (p.takeInputPeak(), 0.0f) << "block " << block;
    }
}

TEST (Processor, DestructionOffTheMessageThreadNeverWaitsForABlockedMessageThread)
{
    // A host may destroy an instance on a thread that its message thread is waiting for. The
    // destructor waits for the message thread a bounded time only, then goes on.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    std::atomic<bool> inCallback { false }, destroyed { false }, done { false };
    bool sawDestruction = false;

    juce::MessageManager::callAsync ([&]
    {
        inCallback = true;
        // Waits for the host thread, as a host's UI thread may; gives up after 5 s so that the
        // test ends even when the destructor waits for this message.
        for (int i = 0; i < 500 && ! destroyed; ++i)
            juce::Thread::sleep (10);
        sawDestruction = destroyed.load();
    });

    std::thread host ([&]
    {
        while (! inCallback)
            juce::Thread::yield();

        processor.reset();
        destroyed = true;
        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    host.join();

    EXPECT_TRUE (sawDestruction) << "the destructor waited for the blocked message thread";
}

TEST (Processor, TheTimerReportsNoLatencyWhileAPrepareRuns)
{
    // A prepare on the host's thread and the timer on the message thread both write JUCE's
    // latency field: the timer skips its report while a prepare holds the field.
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();
    const int before = p.getLatencySamples();

    host.setParameter (ParamIDs::hold, 1.0f);
    ASSERT_NE (host.engine().getLatencySamples(), before);

    std::atomic<bool> holding { false }, release { false };
    std::thread preparing ([&]
    {
        const juce::ScopedLock lock (PluginProcessorTestAccess::latencyLock (p));
        holding = true;
        while (! release)
            juce::Thread::yield();
    });

    while (! holding)
        juce::Thread::yield();

    p.timerCallback (1);
    EXPECT_EQ (p.getLatencySamples(), before) << "reported during the prepare";

    release = true;
    preparing.join();

    p.timerCallback (1);
    EXPECT_EQ (p.getLatencySamples(), host.engine().getLatencySamples());
}

TEST (Processor, UnderLv2TheAudioThreadReportsTheLatency)
{
    // The LV2 wrapper reads the latency on the audio thread after every block: there the block
    // reports it, and the timer on the message thread leaves the field alone.
    TestHost host (juce::AudioProcessor::wrapperType_LV2);
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();
    const int before = p.getLatencySamples();

    host.setParameter (ParamIDs::hold, 1.0f);
    const int after = host.engine().getLatencySamples();
    ASSERT_NE (after, before);

    p.timerCallback (1);
    EXPECT_EQ (p.getLatencySamples(), before);

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    host.processBlock (block);
    EXPECT_EQ (p.getLatencySamples(), after);
}

TEST (Processor, MatchHandOverFromTheAudioThreadBecomesOneGesture)
{
    // The audio thread posts a MATCH result while the message thread's timer takes it.
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));

    std::atomic<bool> posted { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        host.processBlock (block);
        host.engine().postMatchRequest (-6.5f);
        posted = true;
        host.processBlock (block);
    });

    const auto handedOver = [&] { return std::abs (host.getParameter (ParamIDs::output) + 6.5f) < 1.0e-4f; };
    for (int i = 0; i < 300 && ! (posted && handedOver()); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    audio.join();

    EXPECT_TRUE (handedOver()) << host.getParameter (ParamIDs::output);
}

TEST (Processor, PreparesOnAHostThreadWhileTheTimerRuns)
{
    // Some wrappers prepare on the host's thread while the processor's timer runs on the
    // message thread; both report the latency. Under ThreadSanitizer this shows whether they
    // ever write it at the same time.
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();
    host.setParameter (ParamIDs::hold, 1.0f);

    std::atomic<bool> done { false };
    std::thread hostThread ([&]
    {
        for (int i = 0; i < 20; ++i)
            p.prepareToPlay (i % 2 == 0 ? 44100.0 : 96000.0, 512);
        p.prepareToPlay (48000.0, 512);
        done = true;
    });

    int ticks = 0;
    while (! done || ticks == 0)
    {
        p.timerCallback (1);
        ++ticks;
    }
    hostThread.join();

    p.timerCallback (1);
    EXPECT_EQ (p.getLatencySamples(), host.engine().getLatencySamples());
}
