#include "core/ChoiceLists.h"
#include "core/ParamIDs.h"
#include "editor/ControlHelp.h"
#include "editor/HelpFontFit.h"
#include "ui/Typefaces.h"

#include <benchmark/benchmark.h>

using namespace vorn;

namespace
{
    /** The panel's controls in hover order, with the item counts of their choice parameters. */
    juce::StringArray panelControls()
    {
        return { ParamIDs::bypass, ParamIDs::match, ParamIDs::hold, ParamIDs::division, ParamIDs::model,
                 ParamIDs::bits, ParamIDs::rate, ParamIDs::multiply, ParamIDs::zxChannels, ParamIDs::holdRate,
                 ParamIDs::holdSegment, ParamIDs::input, ParamIDs::mix, ParamIDs::output };
    }

    int itemCount (const juce::String& id)
    {
        if (id == ParamIDs::model) return ChoiceLists::models.size();
        if (id == ParamIDs::bits) return ChoiceLists::bitDepths.size();
        if (id == ParamIDs::rate) return ChoiceLists::rates.size();
        if (id == ParamIDs::multiply) return ChoiceLists::multiply.size();
        if (id == ParamIDs::zxChannels) return ChoiceLists::zxChannels.size();
        if (id == ParamIDs::hold) return ChoiceLists::holdModes.size();
        if (id == ParamIDs::division) return ChoiceLists::divisions.size();
        return 0;
    }

    /** Building the list of every help text the bar can show. */
    void collectEveryHelpText (benchmark::State& state)
    {
        const auto names = panelControls();
        for (auto _ : state)
            benchmark::DoNotOptimize (vorn::everyHelpTextFor (names, itemCount));
    }

    /** The first panel's whole cost: the list, then the bisection over it (once per process). */
    void fitHelpFont (benchmark::State& state)
    {
        const auto names = panelControls();
        const juce::Font font (vorn::boldTypeface());
        for (auto _ : state)
        {
            const auto texts = vorn::everyHelpTextFor (names, itemCount);
            benchmark::DoNotOptimize (vorn::fitHelpFontHeight (vorn::helpBarReferenceBox(), texts, font));
        }
    }
}

BENCHMARK (collectEveryHelpText)->Unit (benchmark::kMicrosecond);
BENCHMARK (fitHelpFont)->Unit (benchmark::kMillisecond);
