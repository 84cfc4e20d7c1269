/*
 * Checks the about box that the editor shows: its starting state and size, its link to the maker's
 * site, the four lines of its text, where the link strip sits at several sizes, and how its body
 * and outline paint. Each test builds its own processor and box, so no state carries from one test
 * to the next.
 */
#include "editor/ProductLinks.h"
#include "editor/VersionWindowGui.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace
{
    TEST (AboutBox, StartsClosedAtItsDesignSizeWithTheMakersLink)
    {
        PluginProcessor processor;
        vorn::VersionWindowGui box (processor);

        EXPECT_EQ (box.getWidth(), 480);
        EXPECT_EQ (box.getHeight(), 250);
        EXPECT_EQ (box.open, 0);
        // At rest the box expects open as 0 and appliedOpen as -1, so the two do not start equal.
        EXPECT_EQ (box.appliedOpen, -1);
        EXPECT_EQ (box.version, "1.2.2");

        EXPECT_EQ (box.link.getURL().toString (false), juce::String (vorn::links::makerWebsite));
        EXPECT_EQ (box.link.getButtonText(), "www.orvane.example");
        EXPECT_EQ (box.link.getTooltip(), juce::String (vorn::links::makerWebsite));
        EXPECT_EQ (box.link.findColour (juce::HyperlinkButton::textColourId), vorn::palette().link);
        EXPECT_EQ (box.link.getParentComponent(), &box);
        EXPECT_TRUE (box.link.isVisible());
    }

    TEST (AboutBox, TextIsProductDateBlankAndYearWithMaker)
    {
        PluginProcessor processor;
        vorn::VersionWindowGui box (processor);

        juce::StringArray lines;
        lines.addLines (box.aboutText());
        // Four lines are expected: product and version, the build date, one blank line, and a last
        // line ending in the year and the maker.
        ASSERT_EQ (lines.size(), 4) << box.aboutText();
        EXPECT_EQ (lines[0], "Vorn 1.2.2");
        EXPECT_EQ (lines[1], "Built " + box.buildDate);
        EXPECT_EQ (lines[2], "");
        EXPECT_TRUE (lines[3].endsWith (box.year + " Orvane")) << lines[3];

        // "Mmm d yyyy", and the year is its last four characters.
        juce::StringArray parts;
        // Splitting on single spaces must give exactly three tokens. The middle token may not
        // start with "0", so the day is not zero-padded.
        parts.addTokens (box.buildDate, " ", "");
        ASSERT_EQ (parts.size(), 3) << box.buildDate;
        EXPECT_EQ (parts[0].length(), 3);
        EXPECT_FALSE (parts[1].startsWith ("0"));
        EXPECT_EQ (box.year, parts[2]);
        EXPECT_EQ (box.year.length(), 4);
    }

    TEST (AboutBox, LinkStripAtTheEditorsDefaultSize)
    {
        PluginProcessor processor;
        vorn::VersionWindowGui box (processor);

        // The expected link bounds scale with the box. At 500 x 270 the link is 450 wide at x 25,
        // which is 90% of the width with 5% on each side. At 480 x 250 that gives 24 and 432.
        struct Case { int w, h; juce::Rectangle<int> link; };
        const Case cases[] = {
            { 500, 270, { 25, 248, 450, 16 } },   // at the 1000 x 540 editor: centre y 256
            { 480, 250, { 24, 230, 432, 15 } },
            { 250, 135, { 13, 124, 225, 8 } },
        };

        for (const auto& c : cases)
        {
            box.setSize (c.w, c.h);
            EXPECT_EQ (box.link.getBounds(), c.link) << c.w << " x " << c.h;
        }
    }

    TEST (AboutBox, PaintsItsBodyAt92PercentAndItsOutline)
    {
        PluginProcessor processor;
        vorn::VersionWindowGui box (processor);
        box.setSize (500, 270);

        juce::Image image (juce::Image::ARGB, 500, 270, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            box.paintEntireComponent (g, false);
        }

        const auto& colours = vorn::palette();
        // The image is filled white before painting. The expected body is therefore aboutFill at
        // 92% alpha over white, with 8% of the white showing through.
        const auto body = juce::Colours::white.overlaidWith (colours.aboutFill.withAlpha (0.92f));
        const auto px = image.getPixelAt (40, 60);   // clear of the text, which is centred
        EXPECT_NEAR (px.getRed(), body.getRed(), 2);
        EXPECT_NEAR (px.getGreen(), body.getGreen(), 2);
        EXPECT_NEAR (px.getBlue(), body.getBlue(), 2);

        // This pixel is in the middle of the top row. Red must be within 40 of the outline's red,
        // and also below 200, so plain white backing there would fail.
        const auto edge = image.getPixelAt (250, 0);
        EXPECT_NEAR (edge.getRed(), colours.outline.getRed(), 40) << "outline along the top edge";
        EXPECT_LT (edge.getRed(), 200);
    }
}
