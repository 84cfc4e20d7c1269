#include "ui/ButtonLAF.h"
#include "ui/MBitScope.h"
#include "ui/MToggleButton.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    /** Component sizes at an editor scale: the panel is 2000 x 1000 design units over the
        editor's width and its height less the strip (1000 x 500 pixels at 1000 x 540). */
    juce::Rectangle<int> panelBounds (int x, int y, int w, int h, int scale)
    {
        const float W = 1000.0f * (float) scale, H = 500.0f * (float) scale;
        return { (int) ((float) x * W / 2000.0f), (int) ((float) y * H / 1000.0f),
                 (int) ((float) w * W / 2000.0f), (int) ((float) h * H / 1000.0f) };
    }

    /** One repaint of MATCH while on and audio runs: the face, its caption and the running
        light of 3 x 64 segments, as every 33 ms. Arg: 1 for a 1000 x 540 editor, 2 for 2000 x 1080. */
    void paintMatchFace (benchmark::State& state)
    {
        vorn::LAFs::ButtonLAF laf (vorn::LAFs::ButtonLAF::matchStyle);
        vorn::MToggleButton button;
        button.setLookAndFeel (&laf);
        button.setBounds (panelBounds (1746, 309, 144, 80, (int) state.range (0)).withZeroOrigin());
        button.setToggleState (true, juce::dontSendNotification);

        juce::Image frame (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);

        for (auto _ : state)
        {
            juce::Graphics g (frame);
            g.fillAll (juce::Colour (0xff181c23));
            button.paintEntireComponent (g, true);
        }

        state.counters["width"] = button.getWidth();
        state.counters["height"] = button.getHeight();
        button.setLookAndFeel (nullptr);
    }

    /** One repaint of the scope with a busy signal in both traces and both readouts lit, as
        every 33 ms. Arg: editor scale as above. */
    void paintScope (benchmark::State& state)
    {
        vorn::MBitScope scope;
        scope.setBounds (panelBounds (665, 100, 669, 112, (int) state.range (0)).withZeroOrigin());
        scope.hasData = true;
        scope.inDb = -8.3f;
        scope.outDb = -6.1f;

        for (int i = 0; i < vorn::MBitScope::traceLength; ++i)
        {
            const float x = 0.6f * std::sin ((float) i * 0.07f) + 0.2f * std::sin ((float) i * 0.31f);
            scope.inTrace.set (i, x);
            scope.outTrace.set (i, std::round (x * 8.0f) / 8.0f);
        }

        juce::Image frame (juce::Image::ARGB, scope.getWidth(), scope.getHeight(), true);

        for (auto _ : state)
        {
            juce::Graphics g (frame);
            g.fillAll (juce::Colour (0xff070a10));
            scope.paintEntireComponent (g, true);
        }

        state.counters["width"] = scope.getWidth();
        state.counters["height"] = scope.getHeight();
    }
}

BENCHMARK (paintMatchFace)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintScope)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
