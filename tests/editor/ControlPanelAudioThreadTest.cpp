// The panel reads what the audio thread publishes while another thread runs audio, as in a
// host: the scope and meters move while blocks come and come to rest once they stop. Time comes
// from a hand-driven clock that the audio thread's heartbeat reads too; the panel's ticks are
// called by hand. Also run under ThreadSanitizer (tests/ThreadTests.cmake).

#include "editor/PluginEditor.h"
#include "support/ManualClock.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vorn;

namespace
{
    using vorn::PluginGUI;

    float largestOf (const juce::Array<float>& trace)
    {
        float m = 0.0f;
        for (auto v : trace)
            m = juce::jmax (m, std::abs (v));
        return m;
    }

    TEST (ControlPanelAudioThread, ScopeAndMetersMoveWhileAnotherThreadRunsAudioAndRestWhenItStops)
    {
        TestSupport::ManualClock clock (5000);
        TestHost host;
        ASSERT_TRUE (host.prepare (48000.0, 512));
        vorn::PluginEditor editor (host.processor());
        auto& gui = editor.gui;
        const auto tick = [&] { gui.timerCallback (PluginGUI::helpAndScopeTimer); };

        // The audio device: blocks of a -6 dBFS tone on a thread of its own, back to back until
        // told to stop.
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        juce::WaitableEvent twentyBlocks;
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> b (2, 512);
            long n = 0;
            while (running.load())
            {
                for (int i = 0; i < 512; ++i, ++n)
                {
                    const auto v = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) n / 48000.0);
                    b.setSample (0, i, v);
                    b.setSample (1, i, v);
                }
                host.processBlock (b);
                if (++blocks == 20)
                    twentyBlocks.signal();
            }
        });

        const auto stopAudio = [&]
        {
            running = false;
            if (audio.joinable())
                audio.join();
        };

        if (! twentyBlocks.wait (30000))
        {
            stopAudio();
            FAIL() << "the audio thread made no 20 blocks";
        }

        // Ticks while blocks keep coming. The clock moves 10 ms a tick, so whatever the
        // scheduler does, the last block is always well inside the idle window.
        for (int i = 0; i < 10; ++i)
        {
            clock.advance (10);
            tick();
            EXPECT_FALSE (gui.audioIdle) << "tick " << i;
            EXPECT_FALSE (gui.matchLAF.idle) << "tick " << i;
            EXPECT_TRUE (gui.scope.hasData) << "tick " << i;
            EXPECT_NEAR (gui.scope.inDb, -6.02f, 0.2f) << "tick " << i;
            EXPECT_GT (gui.scope.outDb, -30.0f) << "tick " << i;
            EXPECT_GT (largestOf (gui.scope.inTrace), 0.45f) << "tick " << i;
            EXPECT_GT (largestOf (gui.scope.outTrace), 0.1f) << "tick " << i;
        }

        stopAudio();

        // The heartbeat stamped the blocks with the panel's own clock, at some moment of the
        // ticks above (the real counter would be anywhere else).
        const juce::uint32 lastBlock = host.processor().getHeartbeat().lastBlockTimeMs();
        EXPECT_GE (lastBlock, 5000u);
        EXPECT_LE (lastBlock, clock.now());

        // Idle once max (250 ms, three blocks) has passed since the last block.
        clock.set (lastBlock + 249);
        tick();
        EXPECT_FALSE (gui.audioIdle);
        clock.advance (1);
        tick();
        EXPECT_TRUE (gui.audioIdle);
        EXPECT_TRUE (gui.matchLAF.idle);
        EXPECT_EQ (largestOf (gui.scope.inTrace), 0.0f);
        EXPECT_EQ (largestOf (gui.scope.outTrace), 0.0f);
        EXPECT_GT (gui.scope.inDb, -99.0f) << "still held";
        EXPECT_GT (gui.scope.outDb, -99.0f) << "still held";

        // The held levels then fall to rest: held for at most 1000 ms after the last peak (which
        // came before the idle tick), then 24 steps of the fall and the one that starts it.
        int ticks = 0;
        float previousIn = gui.scope.inDb, previousOut = gui.scope.outDb;
        while ((gui.scope.inDb != -120.0f || gui.scope.outDb != -120.0f) && ticks < 1000 / 33 + 26)
        {
            clock.advance (33);
            tick();
            ++ticks;
            ASSERT_LE (gui.scope.inDb, previousIn) << "tick " << ticks;
            ASSERT_LE (gui.scope.outDb, previousOut) << "tick " << ticks;
            previousIn = gui.scope.inDb;
            previousOut = gui.scope.outDb;
        }

        EXPECT_EQ (gui.scope.inDb, -120.0f);
        EXPECT_EQ (gui.scope.outDb, -120.0f);
        EXPECT_GE (ticks, 25) << "a fall takes 24 steps after the one that starts it";
        EXPECT_TRUE (gui.matchLAF.idle);
    }
}
