#pragma once

#include "ui/EditorLayout.h"

/** Where everything in the preset browser goes, in the browser's own space: 720 units across
    its width, so that one browser unit is EditorLayout::browser.getWidth() / 720 = 2 design
    units of the window, and the browser at its design size is 720 x 368 units (1440 x 736
    design units). Only the width sets the scale; the lists and the panels take whatever
    height is left.

    Pixels: every measure here is rounded by itself, roundToInt (x * W / 720) for a browser W
    pixels wide, and the rows are carved from the browser's edges in the order these sections
    list them, each cut clamped to what is left. The browser, its status strip, the save panel,
    the confirmation and the tests all read these numbers, so that a part moves with one edit.

    The save panel and the confirmation are laid out in units of their own width, 480 and 576
    units (the part of the browser's 720 that each covers), so that at the design size one of
    their units is a browser unit. */
namespace vorn::BrowserLayout
{
    inline constexpr int width = 720;
    inline constexpr int height = 368;
    inline constexpr int designUnitsPerUnit = 2;

    /** Around everything, inside the browser's edge. */
    inline constexpr int margin = 10;
    /** The browser's rounded frame. */
    inline constexpr float corner = 8.0f, outline = 1.4f;

    /** The top row, right to left: the count of listed presets, the star filter (square),
        TAGS, and the search box in what is left; gap between each, and below the row. */
    namespace top
    {
        inline constexpr int height = 22, below = 6;
        inline constexpr int countWidth = 90, tagsWidth = 90, gap = 8;
        inline constexpr float searchFontHeight = 15.0f, countFontHeight = 10.0f;
    }

    /** The bottom rows, bottom up: the buttons side by side in equal widths with gaps between
        them, a gap, the status strip, a gap. */
    namespace bottom
    {
        inline constexpr int buttonHeight = 24, buttonGap = 6;
        inline constexpr int gap = 6;
        inline constexpr int stripHeight = 38;
    }

    /** The status strip's look: its corner, its text's font and the text's insets. */
    namespace strip
    {
        inline constexpr float corner = 4.0f, fontHeight = 15.0f;
        inline constexpr int textInsetX = 10, textInsetY = 4;
    }

    /** Between the strips: the folder list at the left, the preset list in the rest, and the
        height of a row in both. */
    namespace lists
    {
        inline constexpr int folderWidth = 190, gap = 8, rowHeight = 24;
    }

    /** A row of either list, in fractions of its height: how far from the right edge its text
        ends, and the text's font; in the folder list, where the text starts, the indent of each
        folder level and the outline of a drop target; in the preset list, the star's square
        (inset by 1 / starInsetDivisor of the height all round, at least a pixel), the star
        glyph's size in that square, the gap between the star and the name, and the folder
        label's font and padding. */
    namespace row
    {
        inline constexpr float textLeft = 0.4f, textRight = 0.2f, fontHeight = 0.6f;
        inline constexpr float depthIndent = 0.55f, dropOutline = 0.1f;
        inline constexpr int starInsetDivisor = 8;
        inline constexpr float starGlyph = 0.95f, afterStar = 0.3f, labelFontHeight = 0.5f, labelPadding = 0.4f;
    }

    /** The text of the browser's buttons, as a part of a button's height. */
    inline constexpr float buttonFontHeight = 0.6f;

    /** Where the panels lie over the browser, as parts of its size: the save panel leaves a
        sixth of the width at each side and an eighth of the height above and below; the
        confirmation is a rectangle in fractions of the width and height. */
    inline constexpr int formSideDivisor = 6, formEndDivisor = 8;
    inline const juce::Rectangle<double> confirmation { 0.1, 0.3, 0.8, 0.4 };
    /** The shadow around a shown panel, over the veiled browser: a part of the panel's width,
        but never less than the least radius (pixels). */
    inline constexpr int panelShadowDivisor = 30, panelShadowMinRadius = 6;

    /** The save panel, in units of its own width. */
    namespace form
    {
        inline constexpr int width = BrowserLayout::width - 2 * (BrowserLayout::width / formSideDivisor);

        inline constexpr int marginX = 12, marginY = 10;
        /** A caption (NAME, DESCRIPTION, TAGS) and a one-line field under it; the gap above
            each caption but the first. */
        inline constexpr int captionHeight = 14, fieldHeight = 22, gap = 6;
        /** The lock square at the right of the name field, and the counters at the right of
            the lower captions. */
        inline constexpr int lockWidth = 26, counterWidth = 56;
        /** The description takes the height down to the note less room for the panel's status
            lines and for the tags' caption and field, but never less than its least height. */
        inline constexpr int statusRoom = 30, tagsRoom = gap + captionHeight + fieldHeight;
        inline constexpr int descriptionMinHeight = 52;
        /** The mode note: its top is noteTop above the panel's bottom, one line of noteHeight,
            raised by noteSecondLine when the note needs two. */
        inline constexpr int noteTop = 52, noteHeight = 16, noteSecondLine = 15;
        /** The panel's status text, between the tags field and the note: gaps above and below,
            the least height it is drawn in, and one line's height. */
        inline constexpr int statusAbove = 4, statusBelow = 2, statusMinHeight = 10, statusLineHeight = 12;
        /** OK and CANCEL at the bottom right. */
        inline constexpr int buttonHeight = 24, buttonWidth = 90, buttonGap = 8;

        inline constexpr float captionFontHeight = 10.0f, fieldFontHeight = 14.0f, noteFontHeight = 12.0f,
                               statusFontHeight = 10.0f;
        inline constexpr float corner = 6.0f, outline = 2.5f;

        /** The padlock drawn in the lock square: its body (width, height, a corner) centred
            lowBy below the square's centre, the shackle's radius and line width. */
        inline constexpr float lockBodyWidth = 13.0f, lockBodyHeight = 9.0f, lockBodyCorner = 1.5f, lockLowBy = 2.0f;
        inline constexpr float lockShackleRadius = 4.0f, lockShackleWidth = 1.6f;
    }

    /** The confirmation, in units of its own width. */
    namespace question
    {
        inline constexpr int width = 576;

        inline constexpr int marginX = 16, marginY = 12;
        /** What the question's text leaves below it for the buttons. */
        inline constexpr int buttonRoom = 32;
        inline constexpr int buttonHeight = 24, buttonWidth = 90, buttonGap = 8;
        inline constexpr float fontHeight = 12.0f, corner = 6.0f, outline = 1.4f;
    }
}
