#include "core/ParamIDs.h"
#include "editor/PluginEditor.h"
#include "support/TestHost.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vorn;

namespace
{
    /** One full repaint of the open editor (strip, panel artwork, help bar, every control) into
        an image of the window's size, as the window system asks for after a resize or an
        uncover. range(0): the width; range(1): 0 with the panel at rest (no audio, as a fresh
        instance opens), 1 busy (music on the scope and meters, MATCH on with its light running,
        HOLD Sync with the segment arc up). Reported per frame and as frames per second. */
    void editorFullRepaint (benchmark::State& state)
    {
        const int width = (int) state.range (0);
        const bool busy = state.range (1) != 0;
        const int height = juce::roundToInt (width * 540.0 / 1000.0);

        TestHost host;
        host.prepare (48000.0, 512);
        vorn::PluginEditor editor (host.processor());
        editor.setSize (width, height);
        auto& gui = editor.gui;

        if (busy)
        {
            host.setParameter (ParamIDs::match, 1.0f);
            host.setParameter (ParamIDs::hold, 2.0f);
            host.setParameter (ParamIDs::division, 4.0f);   // 1/4: a period a beat
            host.playHead().playing = true;

            // Six seconds of a click on every beat (the hits of the segment arc), then a tone.
            juce::AudioBuffer<float> b (2, 512);
            for (int block = 0; block < 570; ++block)
            {
                for (int i = 0; i < 512; ++i)
                {
                    const long n = (long) block * 512 + i;
                    const float v = block < 560 ? (n % 24000 == 7200 ? 0.8f : 0.0f) : 0.4f * (float) std::sin (0.057 * (double) n);
                    b.setSample (0, i, v);
                    b.setSample (1, i, v);
                }
                host.processBlock (b);
            }

            gui.timerCallback (vorn::PluginGUI::controlStateTimer);
            gui.timerCallback (vorn::PluginGUI::helpAndScopeTimer);
            if (gui.audioIdle || ! gui.matchButton.getToggleState() || gui.segmentArc.getValue() <= 0.0f)
            {
                state.SkipWithError ("the panel did not get busy");
                return;
            }
        }

        juce::Image frame (juce::Image::ARGB, width, height, true);
        for (auto _ : state)
        {
            juce::Graphics g (frame);
            editor.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (frame.getPixelData());
        }

        state.counters["frame_time"] = benchmark::Counter ((double) state.iterations(),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["frames_per_s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

BENCHMARK (editorFullRepaint)->ArgsProduct ({ { 1000, 2000 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
