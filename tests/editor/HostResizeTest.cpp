// A host that resizes its window to a shape of its own: the plug-in's wrapper hands the editor
// the whole area (as JUCE's LV2 and VST3 wrappers do), and the editor must draw at its ratio
// inside it, every control within the window, the rest in the panel's colour.

#include "editor/HostFitConstrainer.h"
#include "editor/PluginEditor.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace
{
    /** What JUCE's LV2 wrapper does with the editor when the host resizes it. */
    struct LikeLv2Wrapper : juce::Component
    {
        explicit LikeLv2Wrapper (PluginEditor& e) : editor (e) { addAndMakeVisible (editor); }
        void resized() override { editor.setBoundsConstrained (getLocalBounds()); }
        PluginEditor& editor;
    };

    TEST (HostResize, TheEditorFitsAtItsRatioInsideAnyShapeTheHostGives)
    {
        // A 1920 x 1080 screen, so the size limits are those of a real display (at most 1728 wide).
        auto& x = TestSupport::XvfbSession::shared();
        ASSERT_TRUE (x.isRunning()) << x.getError();

        PluginProcessor processor;
        PluginEditor editor (processor);
        LikeLv2Wrapper wrapper (editor);
        const juce::Colour panel (0xff181c23);

        struct Case { int w, h; juce::Rectangle<int> frame; };
        const Case cases[] = {
            { 1700, 1025, { 0, 53, 1700, 918 } },   // jalv at 1700 x 1050, below its menu bar
            { 1200, 900, { 0, 126, 1200, 648 } },
            { 1800, 700, { 252, 0, 1296, 700 } },
            { 1000, 540, { 0, 0, 1000, 540 } },     // at the ratio: the whole editor
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
            wrapper.setSize (c.w, c.h);

            EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h)) << "the editor takes the host's area";
            EXPECT_EQ (editor.frameArea(), c.frame);

            for (auto* child : { (juce::Component*) &editor.gui, (juce::Component*) editor.bankBar.get(),
                                 (juce::Component*) &editor.menuButton, (juce::Component*) &editor.abButton,
                                 (juce::Component*) &editor.copyButton })
                EXPECT_TRUE (c.frame.contains (child->getBounds())) << child->getName() << " " << child->getBounds().toString();

            EXPECT_EQ (editor.stripArea().getY(), c.frame.getY());
            EXPECT_EQ (editor.helpBarArea().getBottom(), c.frame.getBottom());

            const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            if (c.frame.getY() > 0)
            {
                EXPECT_EQ (image.getPixelAt (c.w / 2, c.frame.getY() / 2), panel) << "above";
                EXPECT_EQ (image.getPixelAt (c.w / 2, (c.frame.getBottom() + c.h) / 2), panel) << "below";
            }
            if (c.frame.getX() > 0)
            {
                EXPECT_EQ (image.getPixelAt (c.frame.getX() / 2, c.h / 2), panel) << "left";
                EXPECT_EQ (image.getPixelAt ((c.frame.getRight() + c.w) / 2, c.h / 2), panel) << "right";
            }
        }

        // Beyond the limits the part at the ratio stops at the largest size; the editor still
        // covers the host's area.
        wrapper.setSize (1900, 1060);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1900, 1060));
        EXPECT_EQ (editor.frameArea().getWidth(), 1900) << "the drawing fills the width it is given";
    }

    TEST (HostResize, FitInsideKeepsTheRatioAndCentres)
    {
        const double ratio = 1000.0 / 540.0;
        struct Case { int w, h; juce::Rectangle<int> expected; };
        const Case cases[] = {
            { 1000, 540, { 0, 0, 1000, 540 } },
            { 1001, 541, { 0, 0, 1001, 541 } },   // JUCE's rounding of the dependent side
            { 1000, 740, { 0, 100, 1000, 540 } },
            { 1400, 540, { 200, 0, 1000, 540 } },
            { 0, 540, { 0, 0, 0, 540 } },
        };

        for (const auto& c : cases)
            EXPECT_EQ (HostFitConstrainer::fitInside (c.w, c.h, ratio), c.expected) << c.w << " x " << c.h;
    }
}
