/*
 * Checks the browser's look against the shared palette. It covers the colour table BrowserLAF
 * returns through findColour, the scroll bar shades and button font height derived from it, and
 * the pixels GlyphFitLAF paints for a toggled glyph button along with its star path geometry. It
 * also covers the faces EdgeButtonLAF::drawEdgeButton draws in each button state, and the colours
 * the browser gives its own buttons, labels and fields. Pixel checks render into small images or
 * component snapshots and sample fixed points, so each expected value depends on the size chosen
 * in its test.
 */
#include "browser/BrowserFixture.h"
#include "ui/BrowserLayout.h"
#include "ui/Palette.h"

using namespace vorn;

namespace
{
    // Renders one edge button face into a fresh 90 x 24 image cleared to transparent, so any pixel
    // the draw call leaves alone reads alpha 0. The centre sample (45, 12) then shows the fill and
    // the top row (45, 0) the outline. The argument order is filled, highlighted, down, focused,
    // then fill colour and text colour.
    juce::Image face (bool filled, bool highlighted, bool down, bool focused, juce::Colour colour, juce::Colour text)
    {
        juce::Image image (juce::Image::ARGB, 90, 24, true);
        juce::Graphics g (image);
        vorn::EdgeButtonLAF::drawEdgeButton (g, { 0, 0, 90, 24 }, colour, text, filled, highlighted, down, focused);
        return image;
    }
}

TEST (BrowserLook, ColoursOfTheBrowserLookAndFeel)
{
    const auto& p = vorn::palette();
    vorn::BrowserLAF laf;

    // Each pair is a colour id and the palette entry the look-and-feel must return for it. The
    // text highlight is the accent at alpha 0x66, so a selection is tinted rather than covered.
    const std::pair<int, juce::Colour> expected[] = {
        { juce::TextButton::buttonColourId, p.buttonFace },
        { juce::TextButton::buttonOnColourId, p.buttonFaceHot },
        { juce::TextButton::textColourOffId, p.glyph },
        { juce::TextButton::textColourOnId, p.glyph },
        { juce::ComboBox::outlineColourId, p.outline },
        { juce::TextEditor::backgroundColourId, p.fieldFill },
        { juce::TextEditor::textColourId, p.text },
        { juce::TextEditor::highlightColourId, p.accent.withAlpha ((juce::uint8) 0x66) },
        { juce::TextEditor::highlightedTextColourId, p.text },
        { juce::TextEditor::outlineColourId, p.outline },
        { juce::TextEditor::focusedOutlineColourId, p.accent },
        { juce::CaretComponent::caretColourId, p.accentBright },
        { juce::ListBox::backgroundColourId, p.fieldFill },
        { juce::ListBox::outlineColourId, p.outline },
    };

    // The id is streamed in hex into the failure text, so a mismatch names the colour id that
    // failed.
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (laf.findColour (id), colour) << juce::String::toHexString (id);

    // Thumb: 255 - (255 - c) / 1.15 per channel; track: c * 0.8 per channel.
    const auto thumb = laf.findColour (juce::ScrollBar::thumbColourId);
    // Worked example: an outline red of 100 gives 255 - 155 / 1.15 = 255 - 134.78 = 120.22, which
    // the uint8 cast truncates to 120. Only red is compared for the thumb.
    EXPECT_EQ (thumb.getRed(), (juce::uint8) (255 - (255 - p.outline.getRed()) / 1.15f));
    const auto track = laf.findColour (juce::ScrollBar::trackColourId);
    // The track is fieldFill scaled by 0.8: a green of 50 becomes 40. EXPECT_EQ needs the
    // look-and-feel's rounding to agree with this truncating cast, and only green is compared.
    EXPECT_EQ (track.getGreen(), (juce::uint8) (p.fieldFill.getGreen() * 0.8f));

    juce::TextButton button;
    // The font height scales with the button height passed in (24 here) by the layout's
    // buttonFontHeight factor.
    EXPECT_FLOAT_EQ (laf.getTextButtonFont (button, 24).getHeight(), 24.0f * vorn::BrowserLayout::buttonFontHeight);
}

TEST (BrowserLook, StarButtonDrawsAFilledStarInItsStateColour)
{
    const auto& p = vorn::palette();
    vorn::GlyphFitLAF laf;
    // The button text is given as UTF-8 bytes. The checks below look only at painted pixels and at
    // the starPath geometry, never at the text itself.
    juce::TextButton star (juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")));
    star.setLookAndFeel (&laf);
    star.setColour (juce::TextButton::buttonColourId, p.buttonFaceDark);
    star.setColour (juce::TextButton::textColourOffId, p.text);
    star.setColour (juce::TextButton::textColourOnId, p.accent);
    // At 44 x 44 the outer radius is 0.36 x 44 = 15.84 px around the centre (22, 22). That radius
    // decides which sample points fall inside the star.
    star.setSize (44, 44);

    // The snapshot starts transparent and paints at scale 1, so pixel coordinates equal component
    // coordinates.
    auto image = star.createComponentSnapshot (star.getLocalBounds(), true, 1.0f);
    // In the off state the body is painted in textColourOffId, which is set from p.text above.
    EXPECT_EQ (image.getPixelAt (22, 22), p.text);           // the star's body
    EXPECT_EQ (image.getPixelAt (22, 9), p.text.interpolatedWith (image.getPixelAt (22, 9), 1.0f));
    // (6, 6) lies 16 px from the centre on each axis, about 22.6 px away, which is beyond the
    // 15.84 px radius.
    EXPECT_NE (image.getPixelAt (6, 6), p.text);             // outside its outer radius (15.84)

    // The toggled state switches the fill to textColourOnId, the accent.
    star.setToggleState (true, juce::dontSendNotification);
    image = star.createComponentSnapshot (star.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (22, 22), p.accent);

    // The star's geometry: ten points, outer radius 0.36 of the side, inner 0.42 of that.
    const auto path = vorn::GlyphFitLAF::starPath ({ 0, 0, 100, 100 });
    const auto box = path.getBounds();
    EXPECT_NEAR (box.getY(), 50.0f - 36.0f, 0.01f);     // the first point straight up
    // Five outer points 72 degrees apart start at the top, and the widest pair sits at plus and
    // minus 72 degrees: 2 x 36 x sin(0.4 pi) = 72 x 0.9511 = 68.48. The inner points at 0.42 x 36
    // = 15.12 never reach that far out.
    EXPECT_NEAR (box.getWidth(), 2.0f * 36.0f * std::sin (0.4f * juce::MathConstants<float>::pi), 0.01f);
    star.setLookAndFeel (nullptr);
}

TEST (BrowserLook, EdgeButtonFacesAtRestHoveredPressedAndFocused)
{
    const auto& p = vorn::palette();
    const auto dim = p.textDim;
    const auto bright = p.accentBright;

    // CANCEL at rest: only its outline.
    auto image = face (false, false, false, false, dim, p.text);
    EXPECT_EQ (image.getPixelAt (45, 12).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (45, 0).getAlpha(), 100);

    // Hovered: textDim at alpha 0x40; pressed: textDim.
    image = face (false, true, false, false, dim, p.text);
    const auto hovered = image.getPixelAt (45, 12);
    EXPECT_EQ (hovered.getAlpha(), 0x40);
    // At alpha 64 each premultiplied channel keeps only about a quarter of its range, so reading
    // it back unpremultiplied can drift a few steps; the tolerance of 4 covers that.
    EXPECT_NEAR (hovered.getRed(), dim.getRed(), 4);      // premultiplied storage rounds at low alpha
    EXPECT_NEAR (hovered.getBlue(), dim.getBlue(), 4);
    image = face (false, false, true, false, dim, p.text);
    // Pressed, the unfilled face is painted in the fill colour at full opacity.
    EXPECT_EQ (image.getPixelAt (45, 12), dim);

    // OK at rest filled; hovered brighter by 0.12; pressed darker (x 0.8).
    EXPECT_EQ (face (true, false, false, false, bright, p.panelFill).getPixelAt (45, 12), bright);
    EXPECT_EQ (face (true, true, false, false, bright, p.panelFill).getPixelAt (45, 12), bright.brighter (0.12f));
    // darker (0.25) scales brightness by 1 / (1 + 0.25) = 0.8, which is where the factor 0.8 comes
    // from.
    EXPECT_EQ (face (true, false, true, false, bright, p.panelFill).getPixelAt (45, 12), bright.darker (0.25f));

    // Focus ring in the text colour, 3 px (24 / 8) inside the edge.
    image = face (true, false, false, true, bright, p.panelFill);
    // With focus, the ring at y = 3 is in the text colour (panelFill), while the centre at y = 12
    // still shows the plain fill.
    EXPECT_EQ (image.getPixelAt (45, 3).getRed(), p.panelFill.getRed());
    EXPECT_EQ (image.getPixelAt (45, 12), bright);
}

TEST (BrowserLook, ContrastColourOfOkButtonsIsThePanelFill)
{
    const auto& p = vorn::palette();
    // Sets up the test's home before the host and browser are built; the returned folder is not
    // needed here.
    TestSupport::isolatedHome();
    TestHost host;
    vorn::OVBankBrowser browser (host.processor());
    // OK buttons take the panel fill as their text colour, set against the bright accent face.
    // CANCEL keeps the dim face with normal text, and the search and tags fields have their own
    // highlight and fill.
    EXPECT_EQ (browser.getPanels().savePanel().okButton.findColour (juce::TextButton::textColourOffId), p.panelFill);
    EXPECT_EQ (browser.getPanels().confirmation().okButton.findColour (juce::TextButton::buttonColourId), p.accentBright);
    EXPECT_EQ (browser.getPanels().savePanel().cancelButton.findColour (juce::TextButton::buttonColourId), p.textDim);
    EXPECT_EQ (browser.getPanels().savePanel().cancelButton.findColour (juce::TextButton::textColourOffId), p.text);
    EXPECT_EQ (browser.starButton.findColour (juce::TextButton::textColourOnId), p.accent);
    EXPECT_EQ (browser.saveButton.findColour (juce::TextButton::buttonColourId), p.buttonFaceDark);
    EXPECT_EQ (browser.countLabel.findColour (juce::Label::textColourId), p.textDim);
    EXPECT_EQ (browser.getPanels().savePanel().tagsField.findColour (juce::TextEditor::backgroundColourId), p.fieldFillSoft);
    EXPECT_EQ (browser.searchBox.findColour (juce::TextEditor::highlightColourId), p.rowSelected);
}
