#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn::artwork
{
    /** The printed parts of the panel: captions, wells, boxes and frames, each drawn around the
        rectangle of the control that the panel puts there later. Everything is in design units,
        one unit to a pixel of the image being painted. */
    class PanelDrawing
    {
    public:
        explicit PanelDrawing (juce::Typeface::Ptr boldTypeface);

        juce::Font boldFont (float height, float tracking = 0.0f) const;

        /** A caption printed on the panel, with a faint shadow under it. */
        void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          juce::Justification justification) const;

        /** A caption over a selector box, lined up with the box's text. */
        void drawBoxCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box) const;

        /** A caption centred over a knob. */
        void drawKnobCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> knob) const;

        /** A shallow recess that groups a row of controls. */
        void drawZone (juce::Graphics& g, juce::Rectangle<float> area) const;

        /** A thin engraved line between two groups of controls, fading out at its ends. */
        void drawDivider (juce::Graphics& g, float x, float top, float bottom) const;

        /** The empty box a selector draws its text and chevron into, with a lit lower edge. */
        void drawSelectorBox (juce::Graphics& g, juce::Rectangle<int> box) const;

        /** The recess around a value box; with fill set, the box itself as the panel draws MIX's. */
        void drawValueBox (juce::Graphics& g, juce::Rectangle<int> box, bool fill) const;

        /** The well of a knob: the recess, the groove of the value arc, the scale and the cap
            that the pointer is drawn on. */
        void drawKnobWell (juce::Graphics& g, juce::Rectangle<int> knob) const;

        /** The bezel and the dark glass of the scope; the traces fill the screen rectangle. */
        void drawScopeWindow (juce::Graphics& g, juce::Rectangle<int> screen) const;

        /** The BYPASS button while it is off; when on, the panel lights the edge of its face. */
        void drawBypassButton (juce::Graphics& g, juce::Rectangle<int> bounds) const;

        /** The knob's sweep: 270 degrees clockwise from -135, 0 straight up, in radians. */
        static constexpr float startAngle = -2.3561945f;
        static constexpr float endAngle = 2.3561945f;

        /** Where the panel draws a knob's value arc, as a fraction of the knob's half size. */
        static constexpr float arcRadius = 0.941f;

    private:
        juce::Typeface::Ptr bold;
    };
}
