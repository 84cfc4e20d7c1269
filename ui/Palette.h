#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn
{
    /** The one table of interface colours shared by the editor and the preset browser. Each role
        has its own entry even where two share a value today, so that each can be retuned alone.
        The strip, help-bar and control-panel colours are literals in their own code, not here.

        Built once, on the first call of palette(), and never changed: keep a pointer to it or
        copies of its colours. */
    struct Palette
    {
        juce::Colour panelFill;      // browser side panels
        juce::Colour aboutFill;      // about box body (at opacity 0.92); the browser's background
        juce::Colour fieldFill;      // browser text fields and list boxes
        juce::Colour menuFill;       // inline menu body
        juce::Colour buttonFaceDark; // browser buttons
        juce::Colour barFill;        // bank bar name box, browser status strip
        juce::Colour fieldFillSoft;  // save panel text fields
        juce::Colour buttonFace;     // strip buttons at rest, browser text buttons, bank bar arrows
        juce::Colour buttonFaceHot;  // strip buttons hovered or held
        juce::Colour shade;          // veil and drop shadow behind browser panels
        juce::Colour text;           // main text
        juce::Colour textDim;        // secondary text, menu headers and page arrows
        juce::Colour textDisabled;   // disabled menu rows
        juce::Colour textFaint;      // search field placeholder
        juce::Colour barText;        // preset name on the bank bar, browser status text
        juce::Colour glyph;          // Menu glyph, Copy text, bank bar arrows
        juce::Colour textOnAccent;   // letters on an accentBright fill
        juce::Colour textInactive;   // the A/B letter that is not live
        juce::Colour labelFaint;     // one browser label
        juce::Colour accent;         // menu ticks, browser selection and focus
        juce::Colour clear;          // transparent parts of the bank bar
        juce::Colour accentBright;   // live A/B half, Copy flash, browser toggles and caret
        juce::Colour link;           // about box link
        juce::Colour rowSelected;    // selected browser row
        juce::Colour rowMarked;      // folder row under a drag
        juce::Colour menuHover;      // hovered menu row
        juce::Colour outline;        // outlines of menus, boxes and fields
        juce::Colour separator;      // menu separator line
        juce::Colour buttonOutline;  // strip buttons and bank bar arrow boxes
    };

    /** The process-wide palette (thread-safe first use). */
    const Palette& palette();
}
