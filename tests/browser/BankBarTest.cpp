/*
 * Tests of the bank bar built on the BrowserTest fixture: how its arrows and name box divide the
 * width at several sizes, what it paints (checked by sampling pixels of a snapshot), which mouse
 * buttons step or open the name, and how a loaded preset file that vanishes is marked. Each test
 * makes its own bar on the fixture's processor and calls timerCallback directly, so the
 * missing-file check runs at once instead of waiting for the timer.
 */
#include "browser/BrowserFixture.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"

using namespace vorn;

using Rect = juce::Rectangle<int>;

namespace
{
    juce::Image render (juce::Component& c)
    {
        // Scale 1.0 makes each snapshot pixel one component pixel, so the coordinates sampled
        // below are component coordinates.
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    // Compares red, green and blue only, each within tolerance, and ignores alpha.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
}

using BankBar = BrowserTest;

TEST_F (BankBar, LayoutAtSeveralSizes)
{
    struct Case
    {
        int w, h;
        Rect left, name, right;
    };

    // In the first two rows the arrows and the gap scale with the height (20 and 2 at height 21,
    // 40 and 4 at 42). The last two rows show narrow widths: the name box shrinks to zero, then
    // the right arrow does; at width 15 the left arrow takes everything.
    const Case cases[] = {
        { 320, 21, { 0, 0, 20, 21 }, { 22, 0, 276, 21 }, { 300, 0, 20, 21 } },
        { 640, 42, { 0, 0, 40, 42 }, { 44, 0, 552, 42 }, { 600, 0, 40, 42 } },
        { 30, 21, { 0, 0, 20, 21 }, { 22, 0, 0, 21 }, { 20, 0, 10, 21 } },
        { 15, 21, { 0, 0, 15, 21 }, { 17, 0, 0, 21 }, { 15, 0, 0, 21 } },
    };

    vorn::OVBankBar bankBar (processor());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        bankBar.setSize (c.w, c.h);
        EXPECT_EQ (bankBar.getLeftArrowArea(), c.left);
        EXPECT_EQ (bankBar.getNameArea(), c.name);
        EXPECT_EQ (bankBar.getRightArrowArea(), c.right);
    }
}

TEST_F (BankBar, PaintsArrowsNameBoxAndDot)
{
    vorn::OVBankBar bankBar (processor());
    bankBar.setSize (320, 21);
    bankBar.setPresetName ("Kit");
    const auto& p = vorn::palette();

    auto image = render (bankBar);
    EXPECT_TRUE (near (image.getPixelAt (4, 10), p.buttonFace));        // arrow face, clear of its triangle
    EXPECT_TRUE (near (image.getPixelAt (9, 10), p.glyph));             // triangle of the left arrow
    EXPECT_TRUE (near (image.getPixelAt (30, 4), p.barFill));           // name box

    EXPECT_FALSE (bankBar.isModified());
    bankBar.setModified (true);
    const auto dot = bankBar.getDotArea();
    image = render (bankBar);
    EXPECT_TRUE (near (image.getPixelAt ((int) dot.getCentreX(), (int) dot.getCentreY()), p.accent));

    // d = 1: the dot is 6 across, 11 left of a short text, and never closer than 6 to the box's edge.
    EXPECT_FLOAT_EQ (dot.getWidth(), 6.0f);
    EXPECT_FLOAT_EQ (dot.getY(), 10.5f - 3.0f);
    const auto textWidth = vorn::uiFont (21.0f * 0.68f, true).getStringWidthFloat ("Kit");
    // 38 + 244 / 2 is 160, the centre of the name box (x 22, width 276). The text is centred
    // there, and the dot sits 11 to the left of where the text starts.
    EXPECT_NEAR (dot.getX(), (float) (38 + 244 / 2) - textWidth / 2.0f - 11.0f, 0.01f);

    bankBar.setPresetName (juce::String::repeatedString ("Very long preset name ", 10));
    // A name wider than the box would push the dot out, so it is held 6 inside the box's left
    // edge: 22 + 6.
    EXPECT_FLOAT_EQ (bankBar.getDotArea().getX(), 22.0f + 6.0f);
}

TEST_F (BankBar, ArrowsStepWithAnyButtonAndTheNameOpensOnlyWithTheLeftOrMiddle)
{
    vorn::OVBankBar bankBar (processor());
    bankBar.setSize (320, 21);
    std::vector<int> steps;
    int nameClicks = 0;
    bankBar.onStep = [&] (int d) { steps.push_back (d); };
    bankBar.onNameClicked = [&] { ++nameClicks; };

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto press = [&] (int x, juce::ModifierKeys mods)
    {
        const juce::Point<float> at ((float) x, 10.0f);
        bankBar.mouseDown (juce::MouseEvent (source, at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bankBar, &bankBar,
                                             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
    };

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);

    // Left at x 5 steps back, right at x 310 steps forward, and a right click on the name is
    // ignored.
    press (5, left);
    press (310, right);
    press (150, right);
    EXPECT_EQ (steps, (std::vector<int> { -1, 1 }));
    EXPECT_EQ (nameClicks, 0);

    press (150, left);
    press (150, middle);
    EXPECT_EQ (nameClicks, 2);
}

TEST_F (BankBar, MarksAVanishedLoadedFileAndClearsTheMarkWhenItReturns)
{
    const auto kit = writePreset ("Drums/Kit", "Punchy.");
    processor().setLoadedPreset (kit, "Kit");

    vorn::OVBankBar bankBar (processor());
    bankBar.setSize (320, 21);
    bankBar.setPresetName ("Kit");
    EXPECT_FALSE (bankBar.isMissing());

    const auto aside = kit.getSiblingFile ("aside.bin");
    ASSERT_TRUE (kit.moveFileTo (aside));
    bankBar.timerCallback();
    EXPECT_TRUE (bankBar.isMissing());

    // Dimmer text: the brightest pixel of the text area is barText at alpha 0xc7 over barFill.
    auto brightest = [&]
    {
        const auto image = render (bankBar);
        // Scans x 40 to 279, inside the name box and clear of both arrows, so only the name text
        // and its fill are measured.
        float best = 0.0f;
        for (int y = 0; y < 21; ++y)
            for (int x = 40; x < 280; ++x)
                best = std::max (best, image.getPixelAt (x, y).getBrightness());
        return best;
    };
    const auto dimmed = brightest();

    ASSERT_TRUE (aside.moveFileTo (kit));
    bankBar.timerCallback();
    EXPECT_FALSE (bankBar.isMissing());
    EXPECT_GT (brightest(), dimmed);

    // A folder where the file was counts as missing; so does a remembered vanished path.
    ASSERT_TRUE (kit.deleteFile());
    ASSERT_TRUE (kit.createDirectory());
    bankBar.timerCallback();
    EXPECT_TRUE (bankBar.isMissing());

    ASSERT_TRUE (kit.deleteRecursively());
    // With no loaded preset there is no file that could be missing.
    processor().clearLoadedPreset();
    bankBar.timerCallback();
    EXPECT_FALSE (bankBar.isMissing());
    // A path remembered as vanished is marked even though no file is loaded now.
    processor().setMissingLoadedPath (kit, processor().getLoadedName());
    bankBar.timerCallback();
    EXPECT_TRUE (bankBar.isMissing());
}
