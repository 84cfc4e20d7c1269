// The panel reads what the audio thread publishes while another thread runs audio, as in a
// host: the scope and meters move while blocks come and come to rest once they stop. Also run
// under ThreadSanitizer (tests/ThreadTests.cmake).

#include "core/ParamIDs.h"
#include "editor/PluginEditor.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace vorn;

namespace
{
    using vorn::PluginGUI;

    /** Runs the message loop (the panel's own timers) until condition() holds or timeoutMs passes. */
    bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if ((int) (end - juce::Time::getMillisecondCounter()) <= 0)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    float largestOf (const juce::Array<float>& trace)
    {
        float m = 0.0f;
        for (auto v : trace)
            m = juce::jmax (m, std::abs (v));
        return m;
    }

    TEST (ControlPanelAudioThread, ScopeAndMetersMoveWhileAnotherThreadRunsAudioAndRestWhenItStops)
    {
        TestHost host;
        ASSERT_TRUE (host.prepare (48000.0, 512));
        vorn::PluginEditor editor (host.processor());
        auto& gui = editor.gui;

        // The audio device: a block of a -6 dBFS tone about every 10 ms, on a thread of its own.
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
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
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });

        const bool moving = runMessagesUntil ([&]
        {
            return blocks.load() > 20 && ! gui.audioIdle && gui.scope.hasData && std::abs (gui.scope.inDb + 6.02f) < 0.2f
                && largestOf (gui.scope.inTrace) > 0.45f && largestOf (gui.scope.outTrace) > 0.1f;
        }, 10000);

        EXPECT_TRUE (moving) << "in " << gui.scope.inDb << " dB, out " << gui.scope.outDb << " dB";
        EXPECT_GT (gui.scope.outDb, -30.0f);

        running = false;
        audio.join();

        // The heartbeat stops: flat traces within the idle window, and the held levels fall to
        // rest after their hold and fall times.
        EXPECT_TRUE (runMessagesUntil ([&] { return gui.audioIdle && largestOf (gui.scope.inTrace) == 0.0f
                                                    && largestOf (gui.scope.outTrace) == 0.0f; }, 2000));
        EXPECT_GT (gui.scope.inDb, -99.0f) << "still held";
        EXPECT_TRUE (runMessagesUntil ([&] { return gui.scope.inDb == -120.0f && gui.scope.outDb == -120.0f; }, 5000));
        EXPECT_TRUE (gui.matchLAF.idle);
    }
}
