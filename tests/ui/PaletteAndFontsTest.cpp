/*
 * Google Test cases for the UI's shared look: every Palette colour against an expected ARGB value,
 * the embedded Inter faces and the fonts built from them, the shared font look-and-feel, text
 * fitting with an ellipsis, and the tooltip switch. Most of these go through process-wide
 * accessors (palette(), the typeface getters, sharedFontLookAndFeel(), tooltipsEnabledProvider()).
 * A test that changes one of them must leave it as it found it, since later tests see the same
 * object. The tooltip test restores its provider to empty for this reason.
 */
#include "ui/Palette.h"
#include "ui/TextFitting.h"
#include "ui/TooltipsEnabled.h"
#include "ui/Typefaces.h"
#include "ui/VORNFontLookAndFeel.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
    using vorn::palette;
    using vorn::Palette;

    // Walks a table of pointers-to-member so one loop can check every colour field of the single
    // palette() object, with the field's name streamed into any failure message.
    TEST (Palette, EveryEntryHasItsColour)
    {
        // member is a pointer to a juce::Colour field of Palette, argb is the packed value that
        // field must hold, and name labels the failure.
        struct Entry { juce::Colour Palette::* member; juce::uint32 argb; const char* name; };
        const Entry table[] = {
            { &Palette::panelFill, 0xff1a2029, "panelFill" },       { &Palette::aboutFill, 0xff151a22, "aboutFill" },
            { &Palette::fieldFill, 0xff212833, "fieldFill" },       { &Palette::menuFill, 0xff1a2029, "menuFill" },
            { &Palette::buttonFaceDark, 0xff27313d, "buttonFaceDark" }, { &Palette::barFill, 0xff0b0e14, "barFill" },
            { &Palette::fieldFillSoft, 0x0fffffff, "fieldFillSoft" }, { &Palette::buttonFace, 0xff27313d, "buttonFace" },
            { &Palette::buttonFaceHot, 0xff313d4c, "buttonFaceHot" }, { &Palette::shade, 0xff000000, "shade" },
            { &Palette::text, 0xffe6f0ff, "text" },                 { &Palette::textDim, 0xff8d9aab, "textDim" },
            { &Palette::textDisabled, 0x8c8d9aab, "textDisabled" }, { &Palette::textFaint, 0xcc8d9aab, "textFaint" },
            { &Palette::barText, 0xffc8fbff, "barText" },           { &Palette::glyph, 0xffe6f0ff, "glyph" },
            { &Palette::textOnAccent, 0xff0b0e14, "textOnAccent" }, { &Palette::textInactive, 0xff5d6977, "textInactive" },
            { &Palette::labelFaint, 0x8cffffff, "labelFaint" },     { &Palette::accent, 0xff1b6f80, "accent" },
            { &Palette::clear, 0x00000000, "clear" },               { &Palette::accentBright, 0xff27e6ff, "accentBright" },
            { &Palette::link, 0xff27e6ff, "link" },                 { &Palette::rowSelected, 0x381b6f80, "rowSelected" },
            { &Palette::rowMarked, 0x4d1b6f80, "rowMarked" },       { &Palette::menuHover, 0x381b6f80, "menuHover" },
            { &Palette::outline, 0xff34404f, "outline" },           { &Palette::separator, 0x7334404f, "separator" },
            { &Palette::buttonOutline, 0xff3a4757, "buttonOutline" },
            { &Palette::stripFill, 0xff181c23, "stripFill" },       { &Palette::stripLine, 0xff2a3340, "stripLine" },
            { &Palette::helpBarFill, 0xff0b0e14, "helpBarFill" },   { &Palette::helpText, 0xffe6f0ff, "helpText" },
            { &Palette::helpOffText, 0xff4a5664, "helpOffText" },   { &Palette::panelGround, 0xff181c23, "panelGround" },
            { &Palette::valueBoxFill, 0xff070a10, "valueBoxFill" }, { &Palette::valueBoxOutline, 0xff2a3340, "valueBoxOutline" },
            { &Palette::valueText, 0xffe6f0ff, "valueText" },       { &Palette::caption, 0xffe6f0ff, "caption" },
            { &Palette::boxText, 0xffe6f0ff, "boxText" },           { &Palette::chevronQuiet, 0xff4a5664, "chevronQuiet" },
            { &Palette::knobPointer, 0xffe6f0ff, "knobPointer" },   { &Palette::knobPointerGlow, 0x40e6f0ff, "knobPointerGlow" },
            { &Palette::knobValueText, 0xffd0d4dc, "knobValueText" }, { &Palette::scopeInput, 0x47e6f0ff, "scopeInput" },
            { &Palette::matchBezel, 0xff2b434c, "matchBezel" },     { &Palette::matchFace, 0xff0d2630, "matchFace" },
            { &Palette::matchEdge, 0xff070d12, "matchEdge" },       { &Palette::matchCaption, 0xffb4c2c8, "matchCaption" },
            { &Palette::matchCaptionOn, 0xffd6ecf2, "matchCaptionOn" }, { &Palette::lightPink, 0xffff2a6d, "lightPink" },
            { &Palette::lightCyan, 0xff27e6ff, "lightCyan" },       { &Palette::lightGreen, 0xff3dff8a, "lightGreen" },
            { &Palette::lightTeal, 0xff19e6c8, "lightTeal" },       { &Palette::lightPale, 0xffc8fbff, "lightPale" },
            { &Palette::panelTop, 0xff1f252e, "panelTop" },          { &Palette::panelBottom, 0xff151920, "panelBottom" },
            { &Palette::printedCaption, 0xffaab6c6, "printedCaption" }, { &Palette::captionShadow, 0xcc05070a, "captionShadow" },
            { &Palette::tickMajor, 0xff66727f, "tickMajor" },        { &Palette::tickMinor, 0xff3c4754, "tickMinor" },
            { &Palette::groove, 0xff06080c, "groove" },              { &Palette::capTop, 0xff353e4a, "capTop" },
            { &Palette::capBottom, 0xff181d24, "capBottom" },        { &Palette::makerText, 0xff7f8c9c, "makerText" },
            { &Palette::boxFloor, 0xff0a1118, "boxFloor" },          { &Palette::wellTop, 0xff080a0e, "wellTop" },
            { &Palette::wellBottom, 0xff13171d, "wellBottom" },      { &Palette::faceTop, 0xff1b2028, "faceTop" },
            { &Palette::faceBottom, 0xff2b333e, "faceBottom" },      { &Palette::bezelTop, 0xff2d3540, "bezelTop" },
            { &Palette::bezelBottom, 0xff171b22, "bezelBottom" },    { &Palette::glassTop, 0xff020407, "glassTop" },
            { &Palette::glassBottom, 0xff070b10, "glassBottom" },    { &Palette::holeTop, 0xff010203, "holeTop" },
            { &Palette::holeBottom, 0xff0b0e12, "holeBottom" },      { &Palette::metalTop, 0xfff4f8ff, "metalTop" },
            { &Palette::metalMiddle, 0xffdbe4f0, "metalMiddle" },    { &Palette::metalBottom, 0xff93a3b8, "metalBottom" },
        };

        // The table length times the size of a Colour must equal the size of Palette. If Palette
        // holds nothing but Colours, a new member without a table row stops the build instead of
        // going unchecked.
        static_assert (sizeof (Palette) == std::size (table) * sizeof (juce::Colour), "every entry is in the table");
        // palette().*(e.member) reads the field from the shared instance, and comparing getARGB()
        // checks alpha and all three colour channels in one value.
        for (const auto& e : table)
            EXPECT_EQ ((palette().*(e.member)).getARGB(), e.argb) << e.name;

        // Two calls give the same address, so palette() hands out one object rather than a fresh
        // copy each time.
        EXPECT_EQ (&palette(), &palette());
    }

    // Each getter must return a non-null face, and calling it again must return the same object,
    // so each face is parsed once and then cached.
    TEST (Typefaces, EachGetterParsesItsEmbeddedFaceOnce)
    {
        auto regular = vorn::regularTypeface();
        auto bold = vorn::boldTypeface();
        ASSERT_NE (regular, nullptr);
        ASSERT_NE (bold, nullptr);
        EXPECT_EQ (regular.get(), vorn::regularTypeface().get());
        EXPECT_EQ (bold.get(), vorn::boldTypeface().get());

        // Family and style come from the embedded font files themselves, so these also catch a
        // regular and a bold file swapped in the build.
        EXPECT_EQ (regular->getName(), "Inter");
        EXPECT_EQ (regular->getStyle(), "Regular");
        EXPECT_EQ (bold->getName(), "Inter");
        EXPECT_EQ (bold->getStyle(), "Bold");

        // Bold strokes are wider: the same text measures wider in the bold face.
        const auto r = vorn::uiFont (20.0f, false);
        // uiFont(height, bold) chooses the cached face by its flag and keeps the requested height,
        // which the next three checks confirm.
        const auto b = vorn::uiFont (20.0f, true);
        EXPECT_FLOAT_EQ (r.getHeight(), 20.0f);
        EXPECT_EQ (r.getTypefacePtr().get(), regular.get());
        EXPECT_EQ (b.getTypefacePtr().get(), bold.get());
        // Same string, same height: only the face differs, so a wider bold measurement shows the
        // bold face is really in use.
        EXPECT_GT (b.getStringWidthFloat ("MENU ABOUT"), r.getStringWidthFloat ("MENU ABOUT"));
    }

    // Checks only the first four bytes of each embedded font, so a file of another font format
    // fails before any face is built from it.
    TEST (Typefaces, EmbeddedFilesAreTrueType)
    {
        const struct { const char* data; int size; } files[] = {
            { BinaryData::InterRegular_ttf, BinaryData::InterRegular_ttfSize },
            { BinaryData::InterBold_ttf, BinaryData::InterBold_ttfSize },
            { BinaryData::InterSemiBoldItalic_ttf, BinaryData::InterSemiBoldItalic_ttfSize },
        };

        for (const auto& f : files)
        {
            // Four or more bytes are needed before the header is read; ASSERT ends the test here
            // rather than reading past a short buffer.
            ASSERT_GT (f.size, 4);
            // Read as unsigned bytes so the comparison does not depend on whether plain char is
            // signed.
            const auto* b = reinterpret_cast<const unsigned char*> (f.data);
            EXPECT_TRUE (b[0] == 0 && b[1] == 1 && b[2] == 0 && b[3] == 0) << "sfnt version 1.0 (glyf outlines)";
        }
    }

    // The getter must hand out one shared instance while any caller still holds it, and a new one
    // once every holder has let go.
    TEST (FontLookAndFeel, OneSharedInstanceWhileAnyHolderLives)
    {
        auto first = vorn::sharedFontLookAndFeel();
        auto second = vorn::sharedFontLookAndFeel();
        EXPECT_EQ (first.get(), second.get());

        // Only the address is kept, for comparison; it is never dereferenced after the holders
        // reset.
        const auto* old = first.get();
        first.reset();
        // The temporary returned here is released at the end of the statement, so second stays the
        // only lasting holder.
        EXPECT_EQ (vorn::sharedFontLookAndFeel().get(), old) << "still held by second";

        second.reset();
        auto fresh = vorn::sharedFontLookAndFeel();
        ASSERT_NE (fresh, nullptr);
        // A use count of 1 shows the getter itself keeps no strong reference, so the look-and-feel
        // dies with its last user.
        EXPECT_EQ (fresh.use_count(), 1) << "a new instance after the last holder let go";
    }

    // Fonts asking for the platform's default sans-serif name must resolve to the look-and-feel's
    // own Inter faces.
    TEST (FontLookAndFeel, ResolvesTheDefaultNameToInter)
    {
        auto laf = vorn::sharedFontLookAndFeel();
        const auto sans = juce::Font::getDefaultSansSerifFontName();

        struct Case { juce::Font font; juce::Typeface* expected; const char* what; };
        // Plain and bold requests both get the regular face. The italic flag, or the style name
        // "Oblique", gets the semi-bold italic face.
        const Case cases[] = {
            { juce::Font (sans, 14.0f, juce::Font::plain), laf->getRegularTypeface().get(), "plain" },
            { juce::Font (sans, 14.0f, juce::Font::bold), laf->getRegularTypeface().get(), "bold stays regular" },
            { juce::Font (sans, 14.0f, juce::Font::italic), laf->getSemiBoldItalicTypeface().get(), "italic" },
            { juce::Font (sans, "Oblique", 14.0f), laf->getSemiBoldItalicTypeface().get(), "oblique" },
        };

        for (const auto& c : cases)
            EXPECT_EQ (laf->getTypefaceForFont (c.font).get(), c.expected) << c.what;

        // The italic face is a distinct file with its own style string, not a slanted regular
        // face.
        EXPECT_EQ (laf->getSemiBoldItalicTypeface()->getStyle(), "Semi Bold Italic");

        // Another name is left to JUCE's own lookup.
        const auto other = laf->getTypefaceForFont (juce::Font ("DejaVu Serif", 14.0f, juce::Font::italic));
        // A name other than the default sans-serif matches neither Inter face.
        EXPECT_NE (other.get(), laf->getSemiBoldItalicTypeface().get());
        EXPECT_NE (other.get(), laf->getRegularTypeface().get());
    }

    // An empty string must produce a layout with zero width and height, even in a 200-wide box.
    TEST (TextFitting, EmptyTextLaysOutToNothing)
    {
        // {} builds an empty juce::String.
        const auto l = vorn::layoutTextInBox ({}, vorn::uiFont (14.0f, false), 200.0f, juce::Colours::white,
                                              juce::Justification::topLeft);
        EXPECT_EQ (l.getWidth(), 0.0f);
        EXPECT_EQ (l.getHeight(), 0.0f);
    }

    TEST (TextFitting, EllipsisCutsAtWordBoundaries)
    {
        const auto font = vorn::uiFont (20.0f, false);
        const auto white = juce::Colours::white;
        // A 1000-wide box keeps each string on one line, so these give the one-line height and the
        // full widths used to size the boxes below.
        const auto lineHeight = vorn::layoutTextInBox ("one", font, 1000.0f, white, juce::Justification::topLeft).getHeight();
        const float twoDots = vorn::layoutTextInBox ("one two...", font, 1000.0f, white, juce::Justification::topLeft).getWidth();
        const float all = vorn::layoutTextInBox ("one two three", font, 1000.0f, white, juce::Justification::topLeft).getWidth();
        // The first case puts its box width half way between these two widths, which only works if
        // the text with dots is the narrower.
        ASSERT_LT (twoDots, all);

        struct Case { juce::String text; juce::Rectangle<float> box; juce::String drawn; };
        // Each box is one line high plus 1. The width decides how many whole words survive before
        // the dots.
        const Case cases[] = {
            // Room for one line of "one two..." but not of all three words.
            { "one two three", { 0, 0, (twoDots + all) / 2.0f, lineHeight + 1.0f }, "one two..." },
            { "one two three", { 0, 0, all + 10.0f, lineHeight + 1.0f }, "one two three" },
            // A single word that does not fit stays whole.
            { "Incomprehensibilities", { 0, 0, 20.0f, 5.0f }, "Incomprehensibilities" },
            // Down to one word and the dots, never to the dots alone.
            { "alpha beta gamma", { 0, 0, 10.0f, 5.0f }, "alpha..." },
        };

        // Only the text field of the result is compared, so the test checks which words were kept,
        // not where they were placed.
        for (const auto& c : cases)
            EXPECT_EQ (vorn::fitTextWithEllipsis (c.text, font, c.box, white, juce::Justification::topLeft).text, c.drawn)
                << c.text << " in " << c.box.toString();
    }

    // Paints bold 20 px capitals into a 100-high box and checks that the ink lands near the box's
    // vertical centre.
    TEST (TextFitting, DrawnTextIsCentredVerticallyOnTheBox)
    {
        // The final true clears the image to transparent, so any pixel with alpha above 128 is ink
        // from the drawn text.
        juce::Image image (juce::Image::ARGB, 300, 100, true);
        {
            // The Graphics lives in its own block and is destroyed before the pixels are read
            // back.
            juce::Graphics g (image);
            vorn::drawTextWithEllipsis (g, "HHHH", vorn::uiFont (20.0f, true), { 10.0f, 0.0f, 280.0f, 100.0f },
                                        juce::Colours::white, juce::Justification::topLeft);
        }

        // Scans every pixel: top is the first inked row, bottom the last, and left the smallest
        // inked column over all rows.
        int top = -1, bottom = -1, left = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                {
                    if (top < 0) top = y;
                    bottom = y;
                    if (left < 0 || x < left) left = x;
                }

        // A negative top means nothing was drawn, and the position checks below would be
        // meaningless.
        ASSERT_GE (top, 0);
        // Cap height sits a little below the centre of the line box; the ink stays near the middle.
        EXPECT_NEAR ((top + bottom) / 2.0, 50.0, 4.0);
        // The box starts at x = 10, so with top-left justification the first ink column should sit
        // within 3 px of it.
        EXPECT_NEAR (left, 10, 3) << "left-justified inside the box";
    }

    // The provider is a reference to one shared callable that starts empty. The test fills it,
    // calls it through a fresh lookup to show the same object changed, then empties it again.
    TEST (TooltipsEnabled, EmptyUntilAnEditorSetsIt)
    {
        auto& provider = vorn::tooltipsEnabledProvider();
        EXPECT_FALSE (static_cast<bool> (provider));
        provider = [] { return false; };
        EXPECT_FALSE (vorn::tooltipsEnabledProvider()());
        provider = nullptr;
    }
}
