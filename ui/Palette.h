#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn
{
    /** The one table of interface colours: the editor's strip, control panel and help bar, the
        panel's widgets and their lights, the inline menu, the preset browser and the printed
        panel that the artwork tool bakes. Each role has its own entry even where
        two share a value today, so that each can be retuned alone.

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
        juce::Colour shade;          // veil and drop shadow behind browser panels, veil over the about box's backdrop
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

        // The editor's strip and help bar.
        juce::Colour stripFill;      // the strip, and around the editor in a window of another shape
        juce::Colour stripLine;      // the strip's lower edge and the help bar's upper edge
        juce::Colour helpBarFill;    // help bar and toast bar
        juce::Colour helpText;       // help and toast texts
        juce::Colour helpOffText;    // the help bar's text while help is off

        // The control panel.
        juce::Colour panelGround;    // beneath the artwork, where it does not reach
        juce::Colour valueBoxFill;   // MIX's value box, a value label being edited
        juce::Colour valueBoxOutline;
        juce::Colour valueText;      // knob values (at the knob's alpha), a value label being edited
        juce::Colour caption;        // MIX's W and D
        juce::Colour boxText;        // selector texts
        juce::Colour chevronQuiet;   // the chevron of a selector that is out of use
        juce::Colour knobPointer;
        juce::Colour knobPointerGlow;
        juce::Colour knobValueText;  // the framework's text box of a knob (the panel shows none)
        juce::Colour scopeInput;     // the scope's dry trace
        juce::Colour matchBezel;     // MATCH (and the printed BYPASS): outer face
        juce::Colour matchFace;      // inner face
        juce::Colour matchEdge;      // outline
        juce::Colour matchCaption;   // caption while off
        juce::Colour matchCaptionOn; // caption while on

        // The panel's lights.
        juce::Colour lightPink;      // BYPASS light
        juce::Colour lightCyan;      // knob value arc, selector chevrons
        juce::Colour lightGreen;     // segment arc
        juce::Colour lightTeal;      // scope output trace and readouts
        juce::Colour lightPale;      // bright core of the knob value arc

        // The printed panel: the material, captions and wells the artwork tool bakes into the
        // background and plates. The printed parts take the lights, value boxes and MATCH face
        // from the entries above, so that they sit in the same light as the drawn ones.
        juce::Colour panelTop;       // the panel's face, a dark blue-grey between the strip and the fields, at the top
        juce::Colour panelBottom;    // and at the bottom
        juce::Colour printedCaption; // captions and plate names
        juce::Colour captionShadow;  // the shadow under a caption
        juce::Colour tickMajor;      // a knob scale's long ticks, at every tenth of the travel
        juce::Colour tickMinor;      // its short ticks between them
        juce::Colour groove;         // a knob's groove, which the value arc lights
        juce::Colour capTop;         // a knob's cap, top to bottom
        juce::Colour capBottom;
        juce::Colour makerText;      // the maker's line under the wordmark
        juce::Colour boxFloor;       // a printed selector box, at its bottom (valueBoxFill at its top)
        juce::Colour wellTop;        // a knob's well, top to bottom
        juce::Colour wellBottom;
        juce::Colour faceTop;        // a knob's dished face, top to bottom
        juce::Colour faceBottom;
        juce::Colour bezelTop;       // the scope's bezel, top to bottom
        juce::Colour bezelBottom;
        juce::Colour glassTop;       // the scope's glass, top to bottom
        juce::Colour glassBottom;
        juce::Colour holeTop;        // a hole of the grille, top to bottom
        juce::Colour holeBottom;
        juce::Colour metalTop;       // the wordmark's metal: top, the band at 0.45, bottom
        juce::Colour metalMiddle;
        juce::Colour metalBottom;
    };

    /** The process-wide palette (thread-safe first use). */
    const Palette& palette();
}
