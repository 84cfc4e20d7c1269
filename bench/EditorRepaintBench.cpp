#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

namespace
{
    /** One full repaint of the open editor (strip, panel artwork, help bar, children) into an
        image of the window's size, as the window system asks for after a resize or an uncover.
        Reported per frame and as frames per second. */
    void editorFullRepaint (benchmark::State& state)
    {
        const int width = (int) state.range (0);
        const int height = juce::roundToInt (width * 540.0 / 1000.0);

        PluginProcessor processor;
        vorn::PluginEditor editor (processor);
        editor.setSize (width, height);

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

BENCHMARK (editorFullRepaint)->Arg (1000)->Arg (2000)->Unit (benchmark::kMillisecond);
