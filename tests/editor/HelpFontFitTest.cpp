/*
 * Checks the sizing of the help bar's font. It covers the reference box the texts must fit at
 * scale one and the rule that a text fits when it wraps to at most two lines inside that box. It
 * also covers the bisection for the largest height that keeps every text fitting, and that height
 * applied to the panel's real help texts. The last test covers the process-wide shared height,
 * whose text provider runs at most once whatever later callers pass.
 */
#include "core/ParamIDs.h"
#include "editor/ControlHelp.h"
#include "editor/HelpFontFit.h"
#include "ui/TextFitting.h"
#include "ui/Typefaces.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace
{
    using namespace vorn;

    // Gathers every help text of the panel's fourteen parameters from the processor of a throwaway
    // host.
    juce::StringArray panelHelpTexts()
    {
        TestHost host;
        return everyHelpTextFor ({ ParamIDs::bypass, ParamIDs::match, ParamIDs::hold, ParamIDs::division,
                                   ParamIDs::model, ParamIDs::bits, ParamIDs::rate, ParamIDs::multiply,
                                   ParamIDs::zxChannels, ParamIDs::holdRate, ParamIDs::holdSegment,
                                   ParamIDs::input, ParamIDs::mix, ParamIDs::output },
                                 host.processor());
    }

    juce::Font bold (float height) { return juce::Font (boldTypeface()).withHeight (height); }

    int linesAt (const juce::String& text, float height)
    {
        // Lays out at the reference box's width; the colour and the top-left justification do not
        // change the line count.
        return layoutTextInBox (text, bold (height), helpBarReferenceBox().getWidth(), juce::Colours::white,
                                juce::Justification::topLeft)
            .getNumLines();
    }

    // Five thousand W's with no space to break at, so no height lets this text fit the box's
    // width.
    const juce::String longWord = juce::String::repeatedString ("W", 5000);
}

// Worked through: y = 0.08 × 40 = 3.2, width = 1000 - 60 = 940, height = 0.84 × 40 = 33.6.
TEST (HelpFontFit, ReferenceBoxIsTheBarsTextBoxAtScaleOne)
{
    // A 1000-pixel panel with a 40-pixel bar: (30k, 0.08 B, W - 60k, 0.84 B) with k = 1, B = 40.
    EXPECT_EQ (helpBarReferenceBox(), juce::Rectangle<float> (30.0f, 3.2f, 940.0f, 33.6f));
}

TEST (HelpFontFit, FitMeansTwoLinesWithinTheBox)
{
    const auto box = helpBarReferenceBox();
    const juce::String sentence = "Gain into the hold and the crusher. Hotter hits the word harder. ";
    const auto twoLines = sentence + sentence + sentence;
    const auto threeLines = juce::String::repeatedString (sentence, 8);

    // These asserts pin the layouts the table relies on: at 17 two lines take 34 pixels, over the
    // box's 33.6, while at 16.8 they take exactly 33.6.
    ASSERT_EQ (linesAt (twoLines, 14.0f), 2);
    ASSERT_EQ (linesAt (twoLines, 16.0f), 2);
    ASSERT_EQ (linesAt (twoLines, 17.0f), 2);
    ASSERT_EQ (linesAt (threeLines, 11.0f), 3);  // 33 pixels: only the line count rules it out

    const struct { const char* what; juce::StringArray texts; float height; bool fits; } table[] = {
        { "no texts", {}, 33.6f, true },
        { "an empty text", { "" }, 33.6f, true },
        { "one short line at the box height", { "Vorn" }, 33.6f, true },
        { "two lines at 14", { twoLines }, 14.0f, true },
        { "two lines just taller than the box", { twoLines }, 17.0f, false },
        { "two lines just within the box", { twoLines }, 16.8f, true },
        { "three lines within the box's height", { "Vorn", threeLines }, 11.0f, false },
        { "a word wider than the box", { longWord }, 14.0f, false },
    };

    for (const auto& row : table)
        EXPECT_EQ (allHelpTextsFit (row.texts, bold (row.height), box), row.fits) << row.what;
}

TEST (HelpFontFit, BisectionFindsTheLargestHeight)
{
    const auto box = helpBarReferenceBox();

    // The box height is the top of the search, since no texts, or one short word, fit there.
    EXPECT_EQ (fitHelpFontHeight (box, {}, bold (12.0f)), 33.6f);
    EXPECT_EQ (fitHelpFontHeight (box, { "Vorn" }, bold (12.0f)), 33.6f);

    // Nothing fits at any height: the floor of the search.
    EXPECT_EQ (fitHelpFontHeight (box, { "Vorn", longWord }, bold (12.0f)), 1.0f);

    const juce::StringArray texts { "Vorn", "Gain into the hold and the crusher. Hotter hits the word harder. SHIFT + drag: OUTPUT counters it, so the level stays." };
    const float h = fitHelpFontHeight (box, texts, bold (12.0f));
    EXPECT_GT (h, 1.0f);
    EXPECT_LT (h, 33.6f);
    // The result fits and 0.1 more does not, so the search settles within 0.1 of the largest
    // height.
    EXPECT_TRUE (allHelpTextsFit (texts, bold (h), box));
    EXPECT_FALSE (allHelpTextsFit (texts, bold (h + 0.1f), box));
}

TEST (HelpFontFit, EveryPanelTextFitsAtTheFittedHeight)
{
    const auto texts = panelHelpTexts();
    const auto box = helpBarReferenceBox();
    const float h = fitHelpFontHeight (box, texts, juce::Font (boldTypeface()));

    // Readable, and bounded by the texts that need both lines: two lines of 16.8 fill the box.
    EXPECT_GT (h, 10.0f);
    // 16.81 is half of 33.6 plus a margin for float rounding.
    EXPECT_LE (h, 16.81f);

    for (const auto& t : texts)
    {
        const auto layout = layoutTextInBox (t, bold (h), box.getWidth(), juce::Colours::white, juce::Justification::topLeft);
        EXPECT_LE (layout.getNumLines(), 2) << t;
        EXPECT_LE (layout.getWidth(), box.getWidth() + 0.01f) << t;
        EXPECT_LE (layout.getHeight(), box.getHeight() + 0.01f) << t;
    }

    // At least one text must fail at 0.1 higher, so the height is held down by the texts and not
    // by the box alone.
    int failing = 0;
    for (const auto& t : texts)
        if (! allHelpTextsFit ({ t }, bold (h + 0.1f), box))
            ++failing;

    EXPECT_GE (failing, 1) << "one step larger, some text must no longer fit";
}

TEST (HelpFontFit, FittedOncePerProcess)
{
    int firstCalls = 0;
    // Another test in the process may already have fitted the height, and then even this first
    // provider is not called; hence the check for at most one call.
    const float first = sharedHelpFontHeight ([&]
    {
        ++firstCalls;
        return panelHelpTexts();
    });

    // However the later callers' texts differ, the height stays and nothing is laid out again.
    int laterCalls = 0;
    const float later = sharedHelpFontHeight ([&]
    {
        ++laterCalls;
        return juce::StringArray { longWord };
    });

    EXPECT_LE (firstCalls, 1);
    EXPECT_EQ (laterCalls, 0);
    EXPECT_EQ (later, first);

    if (firstCalls == 1)  // this test made the process's fit
    {
        EXPECT_EQ (first, fitHelpFontHeight (helpBarReferenceBox(), panelHelpTexts(), juce::Font (boldTypeface())));
    }
}
