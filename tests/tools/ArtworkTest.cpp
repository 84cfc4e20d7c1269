// The panel artwork (tools/artwork): the committed images in resources/ are what the program
// makes, at their sizes, with every printed part where the panel puts its control and nothing
// printed where the panel draws for itself. Pixels are sampled at known points and regions;
// whole images are never compared (font rasterising may differ between machines).

#include "support/IsolatedHome.h"
#include "ui/EditorLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
    bool toolIsBuilt()
    {
#ifdef VORN_ARTWORK_TOOL
        return true;
#else
        return false;
#endif
    }

    juce::File toolProgram()
    {
#ifdef VORN_ARTWORK_TOOL
        return juce::File (VORN_ARTWORK_TOOL);
#else
        return {};
#endif
    }

    juce::File committedFolder() { return juce::File (VORN_SOURCE_DIR).getChildFile ("resources"); }

    struct ImageFile
    {
        const char* name;
        int width, height;
    };

    const ImageFile imageFiles[] {
        { "vorn_background.png", 2000, 920 },
        { "vorn_bits.png", 350, 116 },
        { "vorn_rate.png", 350, 116 },
        { "vorn_multiply.png", 350, 116 },
        { "vorn_channels.png", 350, 116 },
    };

    namespace layout = vorn::EditorLayout;

    /** Where the panel puts a control of the editor's layout, on the background: one pixel per
        design unit from the panel's top. */
    juce::Rectangle<int> onBackground (juce::Rectangle<int> editorArea) { return editorArea - layout::artwork.getPosition(); }

    struct Knob
    {
        const char* caption;
        juce::Rectangle<int> bounds, valueBox;
    };

    Knob knobAt (const char* caption, int index)
    {
        const auto& knob = layout::knobs[(size_t) index];
        return { caption, onBackground (knob), onBackground (layout::valueBox (knob)) };
    }

    const Knob knobs[] { knobAt ("HOLD RATE", layout::holdRateKnob), knobAt ("SEGMENT", layout::segmentKnob),
                         knobAt ("INPUT", layout::inputKnob), knobAt ("MIX", layout::mixKnob),
                         knobAt ("OUTPUT", layout::outputKnob) };

    struct Box
    {
        const char* caption;
        juce::Rectangle<int> bounds;
    };

    const Box selectorBoxes[] {
        { "HOLD", onBackground (layout::holdBox) },
        { "DIVISION", onBackground (layout::divisionBox) },
        { "MODEL", onBackground (layout::modelBox) },
    };

    // The selector's box in a plate's own pixels.
    const juce::Rectangle<int> plateBox = layout::firstPlateBox - layout::firstPlate.getPosition();

    int brightness (juce::Colour c) { return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()); }

    /** Bright pixels in an area: how many, and the horizontal extent they span. */
    struct Ink
    {
        int count = 0, left = std::numeric_limits<int>::max(), right = -1;
    };

    Ink inkIn (const juce::Image& image, juce::Rectangle<int> area, int threshold = 130)
    {
        Ink ink;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (brightness (image.getPixelAt (x, y)) > threshold)
                {
                    ++ink.count;
                    ink.left = juce::jmin (ink.left, x);
                    ink.right = juce::jmax (ink.right, x);
                }
        return ink;
    }

    int brightestIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        int most = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = juce::jmax (most, brightness (image.getPixelAt (x, y)));
        return most;
    }

    juce::Point<int> onKnob (const Knob& k, float radius, float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        const auto cx = k.bounds.toFloat().getCentreX(), cy = k.bounds.toFloat().getCentreY();
        return { juce::roundToInt (cx + radius * std::sin (a)), juce::roundToInt (cy - radius * std::cos (a)) };
    }

    class Artwork : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            if (! toolIsBuilt())
                return;

            made = TestSupport::isolatedHome().getChildFile ("artwork");
            made.deleteRecursively();

            juce::ChildProcess process;
            if (! process.start (juce::StringArray { toolProgram().getFullPathName(), "--out", made.getFullPathName(),
                                                    "--fonts", committedFolder().getFullPathName() },
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
                return;

            toolOutput = process.readAllProcessOutput();
            if (process.waitForProcessToFinish (60000))
                exitCode = (int) process.getExitCode();
        }

        void SetUp() override
        {
            if (! toolIsBuilt())
                GTEST_SKIP() << "vorn_artwork is not built (VORN_BUILD_TOOLS is off)";
            ASSERT_EQ (exitCode, 0) << toolOutput;
        }

        static juce::Image madeImage (const char* name) { return juce::ImageFileFormat::loadFrom (made.getChildFile (name)); }
        static juce::Image committedImage (const char* name) { return juce::ImageFileFormat::loadFrom (committedFolder().getChildFile (name)); }

        static inline juce::File made;
        static inline juce::String toolOutput;
        static inline int exitCode = -1;
    };
}

TEST_F (Artwork, EveryImageIsMadeAndCommittedAtItsSize)
{
    for (const auto& file : imageFiles)
    {
        SCOPED_TRACE (file.name);
        for (const auto& image : { madeImage (file.name), committedImage (file.name) })
        {
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), file.width);
            EXPECT_EQ (image.getHeight(), file.height);
        }
    }
}

// A sampled grid rather than whole images: the committed files must be what the program makes
// now, so that the program in the tree really is the one that made them.
TEST_F (Artwork, TheProgramReproducesTheCommittedImages)
{
    for (const auto& file : imageFiles)
    {
        SCOPED_TRACE (file.name);
        const auto fresh = madeImage (file.name);
        const auto committed = committedImage (file.name);
        ASSERT_TRUE (fresh.isValid() && committed.isValid());

        const auto step = file.width > 1000 ? 23 : 5;
        int points = 0, equal = 0;
        for (int y = 1; y < file.height; y += step)
            for (int x = 2; x < file.width; x += step)
            {
                const auto a = fresh.getPixelAt (x, y), b = committed.getPixelAt (x, y);
                ++points;
                if (std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
                    && std::abs (a.getBlue() - b.getBlue()) <= 2 && std::abs (a.getAlpha() - b.getAlpha()) <= 2)
                    ++equal;
            }
        EXPECT_GE (equal * 100, points * 99) << equal << " of " << points << " points agree";
    }
}

// The grid above lets a control move a little unnoticed; around each control the committed
// background must be what the program paints now from the editor's layout, or the live widget
// would sit off its printed well, box or caption.
TEST_F (Artwork, TheCommittedBackgroundFollowsTheLayoutAroundEveryControl)
{
    const auto fresh = madeImage ("vorn_background.png");
    const auto committed = committedImage ("vorn_background.png");
    ASSERT_TRUE (fresh.isValid() && committed.isValid());

    std::vector<std::pair<juce::String, juce::Rectangle<int>>> areas;
    for (const auto& k : knobs)
    {
        areas.emplace_back (k.caption, k.bounds.withTop (k.bounds.getY() - 50));
        areas.emplace_back (juce::String (k.caption) + " value", k.valueBox.expanded (4));
    }
    for (const auto& box : selectorBoxes)
        areas.emplace_back (box.caption, box.bounds.withTop (box.bounds.getY() - 46).expanded (4));
    areas.emplace_back ("BYPASS", onBackground (layout::bypassButton).expanded (4));
    areas.emplace_back ("scope", onBackground (layout::scope).expanded (20));

    for (const auto& [name, area] : areas)
    {
        SCOPED_TRACE (name);
        int points = 0, equal = 0;
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
            {
                const auto a = fresh.getPixelAt (x, y), b = committed.getPixelAt (x, y);
                ++points;
                if (std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
                    && std::abs (a.getBlue() - b.getBlue()) <= 2)
                    ++equal;
            }
        EXPECT_GE (equal * 100, points * 98) << equal << " of " << points << " points agree";
    }
}

TEST_F (Artwork, TheBackgroundIsOpaque)
{
    const auto image = madeImage ("vorn_background.png");
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
}

// The panel draws MIX's value box itself in these colours; the four printed boxes must match.
TEST_F (Artwork, PrintedValueBoxesHaveTheFillOfMixsBox)
{
    const auto image = madeImage ("vorn_background.png");
    for (const auto& k : knobs)
    {
        if (juce::String (k.caption) == "MIX")
            continue;

        SCOPED_TRACE (k.caption);
        const auto box = k.valueBox;
        for (const auto& p : { box.getCentre(), box.getTopLeft() + juce::Point<int> (12, 12),
                               box.getBottomRight() - juce::Point<int> (12, 12) })
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff070a10u) << p.x << ", " << p.y;
    }
}

TEST_F (Artwork, CaptionsSitOverTheirControls)
{
    const auto image = madeImage ("vorn_background.png");

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.caption);
        const auto ink = inkIn (image, { k.bounds.getX(), k.bounds.getY() - 50, k.bounds.getWidth(), 44 });
        ASSERT_GT (ink.count, 100);
        const auto centre = 0.5f * (float) (ink.left + ink.right);
        EXPECT_NEAR (centre, k.bounds.toFloat().getCentreX(), 4.0f);
    }

    for (const auto& box : selectorBoxes)
    {
        SCOPED_TRACE (box.caption);
        const auto b = box.bounds;
        const auto ink = inkIn (image, { b.getX(), b.getY() - 46, b.getWidth(), 44 });
        ASSERT_GT (ink.count, 100);
        // In line with the box's own text, which starts 5.5 % in.
        const auto textStart = b.getX() + juce::roundToInt (0.055f * (float) b.getWidth());
        EXPECT_GE (ink.left, textStart);
        EXPECT_LE (ink.left, textStart + 14);
    }

    // BYPASS is printed inside its own box.
    const auto bypassBox = onBackground (layout::bypassButton);
    const auto bypass = inkIn (image, bypassBox, 150);
    ASSERT_GT (bypass.count, 100);
    EXPECT_NEAR (0.5f * (float) (bypass.left + bypass.right), bypassBox.toFloat().getCentreX(), 4.0f);
}

// Where the panel draws for itself (the scope's traces and readouts, MATCH, MIX's end letters),
// the artwork leaves a clear, dark ground.
TEST_F (Artwork, NothingBrightIsPrintedWhereThePanelDraws)
{
    const auto image = madeImage ("vorn_background.png");
    EXPECT_LT (brightestIn (image, onBackground (layout::scope)), 60) << "scope";
    EXPECT_LT (brightestIn (image, onBackground (layout::matchButton).reduced (10)), 60) << "MATCH";
    EXPECT_LT (brightestIn (image, onBackground (layout::mixWetCaption)), 60) << "W";
    EXPECT_LT (brightestIn (image, onBackground (layout::mixDryCaption)), 60) << "D";

    for (const auto& k : knobs)
    {
        // The value boxes are empty: the panel writes the values.
        SCOPED_TRACE (k.caption);
        EXPECT_LT (brightestIn (image, k.valueBox.reduced (4)), 60);
    }

    for (const auto& box : selectorBoxes)
    {
        // Above the lit lower edge the box is dark for the selector's text and chevron.
        SCOPED_TRACE (box.caption);
        EXPECT_LT (brightestIn (image, box.bounds.withTrimmedBottom (14).reduced (3)), 60);
    }
}

// Eleven ticks over the knob's 270 degrees (-135 to +135, 0 straight up), none beyond them.
TEST_F (Artwork, KnobWellsCarryAScaleOverTheTravel)
{
    const auto image = madeImage ("vorn_background.png");
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.caption);
        for (int i = 0; i <= 10; ++i)
        {
            const auto p = onKnob (k, 98.5f, -135.0f + 27.0f * (float) i);
            EXPECT_GT (brightness (image.getPixelAt (p.x, p.y)), 70) << "tick " << i;
        }

        for (const auto degrees : { -141.0f, -128.0f, 7.0f, 141.0f, 180.0f })
        {
            const auto p = onKnob (k, 98.5f, degrees);
            EXPECT_LT (brightness (image.getPixelAt (p.x, p.y)), 45) << degrees << " degrees";
        }

        // The groove the value arc lights is darker than the well around it.
        const auto groove = onKnob (k, 121.0f, 0.0f);
        EXPECT_LT (brightness (image.getPixelAt (groove.x, groove.y)), 20);
    }
}

TEST_F (Artwork, PlatesAreClearAroundACaptionedBoxWithALitLowerEdge)
{
    for (const auto* name : { "vorn_bits.png", "vorn_rate.png", "vorn_multiply.png", "vorn_channels.png" })
    {
        SCOPED_TRACE (name);
        const auto image = madeImage (name);

        for (const auto& p : { juce::Point<int> (2, 60), juce::Point<int> (347, 60), juce::Point<int> (2, 114),
                               juce::Point<int> (347, 114), juce::Point<int> (300, 10) })
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.x << ", " << p.y;

        const auto inside = image.getPixelAt (plateBox.getX() + 40, plateBox.getY() + 12);
        EXPECT_EQ (inside.getAlpha(), 255);
        EXPECT_LT (brightness (inside), 25);

        const auto edge = image.getPixelAt (plateBox.getCentreX(), plateBox.getBottom() - 2);
        EXPECT_GT (edge.getBlue(), 180);
        EXPECT_GT (edge.getGreen(), 160);
        EXPECT_LT (edge.getRed(), edge.getBlue() - 60);

        const auto caption = inkIn (image, { plateBox.getX(), 0, plateBox.getWidth(), 38 });
        EXPECT_GT (caption.count, 100);
        const auto textStart = plateBox.getX() + juce::roundToInt (0.055f * (float) plateBox.getWidth());
        EXPECT_GE (caption.left, textStart);
        EXPECT_LE (caption.left, textStart + 14);
    }
}
