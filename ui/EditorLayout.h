#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where everything in the editor window goes, in the window's one design space: 2000 x 1080
    units over the whole window at its fixed ratio, the top strip above the control panel, whose
    bottom 80 units are the help bar. The strip, the panel, the panel's artwork (baked one pixel
    per unit) and the tests all read these rectangles, so that a control moves with one edit and
    the printed wells and captions stay under the live widgets.

    Pixels: x * W / 2000 and y * H / 1080 of the window's frame, truncated. The panel places its
    children relative to its own top (panel.getY()); the inline menu lays out in units of two
    design units (menuSpace), where its fonts and row metrics were chosen. */
namespace vorn::EditorLayout
{
    inline constexpr int width = 2000;
    inline constexpr int height = 1080;

    inline const juce::Rectangle<int> window { 0, 0, width, height };
    inline const juce::Rectangle<int> strip { 0, 0, 2000, 80 };
    /** The control panel, help bar included. */
    inline const juce::Rectangle<int> panel { 0, 80, 2000, 1000 };
    /** The panel's background image, one pixel per unit. */
    inline const juce::Rectangle<int> artwork { 0, 80, 2000, 920 };
    inline const juce::Rectangle<int> helpBar { 0, 1000, 2000, 80 };
    /** The help text's margins inside the help bar: from the left and right edges, and from the
        bar's top and bottom as fractions of its height. */
    inline constexpr int helpTextInset = 60;
    inline constexpr float helpTextTop = 0.08f, helpTextHeight = 0.84f;

    // The strip.
    inline const juce::Rectangle<int> bankBar { 680, 14, 640, 52 };
    inline const juce::Rectangle<int> abButton { 1678, 14, 128, 52 };
    inline const juce::Rectangle<int> copyButton { 1818, 14, 96, 52 };
    inline const juce::Rectangle<int> menuButton { 1926, 14, 60, 52 };
    /** The preset browser, opened over the panel below the bank bar. */
    inline const juce::Rectangle<int> browser { 280, 84, 1440, 736 };

    // The panel's controls.
    inline const juce::Rectangle<int> scope { 665, 180, 669, 112 };
    inline const juce::Rectangle<int> bypassButton { 1653, 199, 215, 74 };
    inline const juce::Rectangle<int> matchButton { 1746, 389, 144, 80 };
    inline const juce::Rectangle<int> holdBox { 127, 431, 250, 60 };
    inline const juce::Rectangle<int> divisionBox { 127, 598, 250, 60 };
    inline const juce::Rectangle<int> modelBox { 120, 822, 317, 60 };

    /** The knobs, left to right: HOLD RATE, SEGMENT, INPUT, MIX, OUTPUT. */
    inline const std::array<juce::Rectangle<int>, 5> knobs { {
        { 411, 406, 250, 250 },
        { 687, 406, 250, 250 },
        { 963, 406, 250, 250 },
        { 1239, 406, 250, 250 },
        { 1515, 406, 250, 250 },
    } };
    inline constexpr int holdRateKnob = 0, segmentKnob = 1, inputKnob = 2, mixKnob = 3, outputKnob = 4;

    /** The value box under a knob; the panel writes the value into it. */
    inline juce::Rectangle<int> valueBox (const juce::Rectangle<int>& knob)
    {
        return { knob.getX() + 16, 676, 218, 53 };
    }

    /** The MIX scale's end letters, which the panel draws itself. */
    inline const juce::Rectangle<int> mixWetCaption { 1246, 618, 40, 30 };
    inline const juce::Rectangle<int> mixDryCaption { 1442, 618, 40, 30 };

    /** The plates that carry the selectors only some models have, and those selectors' boxes:
        the first (BITS, MULTIPLY or CHANNELS) and the second (RATE). */
    inline const juce::Rectangle<int> firstPlate { 463, 780, 350, 116 };
    inline const juce::Rectangle<int> secondPlate { 823, 780, 350, 116 };
    inline const juce::Rectangle<int> firstPlateBox { 481, 822, 317, 60 };
    inline const juce::Rectangle<int> secondPlateBox { 841, 822, 317, 60 };

    /** The chevron of a selector box (in the box's units): a V near its right end, drawn from
        the left point through the bottom to the right point. */
    inline std::array<juce::Point<float>, 3> chevron (const juce::Rectangle<int>& box)
    {
        const auto right = (float) box.getX() + (float) box.getWidth();
        const auto y = (float) box.getY();
        return { { { right - 43.5f, y + 23.5f }, { right - 32.5f, y + 37.5f }, { right - 21.5f, y + 23.5f } } };
    }

    /** The inline menu's space: the window in units of two design units. */
    inline constexpr int menuUnit = 2;
    inline const juce::Rectangle<int> menuSpace { 0, 0, width / menuUnit, height / menuUnit };

    /** The inline menu's own measures, in menu units. */
    namespace menu
    {
        inline constexpr int separatorHeight = 7, headerHeight = 18, rowHeight = 22;
        /** Above the first row and below the last; also the least gap to the space's edges and
            the step off an anchor that leaves no room above or below. */
        inline constexpr int margin = 4;
        inline constexpr int minWidth = 150, maxWidth = 380;
        /** Where a row's text starts (the tick goes before it), and the width a row needs
            beside its text (that start, and room for a page link's chevron at the right). */
        inline constexpr int textLeft = 22, textAllowance = 38;
        inline constexpr float corner = 6.0f;
        inline constexpr float rowFontHeight = 14.4f, headerFontHeight = 12.0f;
    }
}
