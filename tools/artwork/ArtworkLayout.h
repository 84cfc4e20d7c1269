#pragma once

#include "ui/EditorLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where the control panel puts its controls, read from the editor's layout table and moved
    into the artwork's pixels (one per design unit, the top at the panel's). The artwork draws
    every caption and well around these rectangles, so it follows the panel's layout wherever
    the table moves a control. */
namespace vorn::artwork::layout
{
    /** A rectangle of the editor's layout in the background's pixels. */
    inline juce::Rectangle<int> inArtwork (const juce::Rectangle<int>& editorArea)
    {
        return editorArea - EditorLayout::artwork.getPosition();
    }

    inline const int backgroundWidth = EditorLayout::artwork.getWidth();
    inline const int backgroundHeight = EditorLayout::artwork.getHeight();

    inline const int plateWidth = EditorLayout::firstPlate.getWidth();
    inline const int plateHeight = EditorLayout::firstPlate.getHeight();

    inline const juce::Rectangle<int> bypassButton = inArtwork (EditorLayout::bypassButton);
    inline const juce::Rectangle<int> matchButton = inArtwork (EditorLayout::matchButton);
    inline const juce::Rectangle<int> holdBox = inArtwork (EditorLayout::holdBox);
    inline const juce::Rectangle<int> divisionBox = inArtwork (EditorLayout::divisionBox);
    inline const juce::Rectangle<int> modelBox = inArtwork (EditorLayout::modelBox);
    inline const juce::Rectangle<int> scope = inArtwork (EditorLayout::scope);

    inline const juce::Rectangle<int> firstPlateBox = inArtwork (EditorLayout::firstPlateBox);
    inline const juce::Rectangle<int> secondPlateBox = inArtwork (EditorLayout::secondPlateBox);

    struct Knob
    {
        const char* caption;
        int index;              // in EditorLayout::knobs
        bool valueBoxInArtwork; // MIX draws its own value box, with W and D beside it
    };

    inline constexpr std::array<Knob, 5> knobs { {
        { "HOLD RATE", EditorLayout::holdRateKnob, true },
        { "SEGMENT", EditorLayout::segmentKnob, true },
        { "INPUT", EditorLayout::inputKnob, true },
        { "MIX", EditorLayout::mixKnob, false },
        { "OUTPUT", EditorLayout::outputKnob, true },
    } };

    inline juce::Rectangle<int> knobBounds (const Knob& k) { return inArtwork (EditorLayout::knobs[(size_t) k.index]); }
    inline juce::Rectangle<int> valueBox (const Knob& k) { return inArtwork (EditorLayout::valueBox (EditorLayout::knobs[(size_t) k.index])); }

    // The MIX scale's end letters, which the panel draws itself.
    inline const juce::Rectangle<int> mixWetCaption = inArtwork (EditorLayout::mixWetCaption);
    inline const juce::Rectangle<int> mixDryCaption = inArtwork (EditorLayout::mixDryCaption);

    struct Plate
    {
        const char* fileName;
        const char* caption;
        bool second; // in the second plate's place (RATE), else the first's
    };

    inline constexpr std::array<Plate, 4> plates { {
        { "vorn_bits.png", "BITS", false },
        { "vorn_rate.png", "RATE", true },
        { "vorn_multiply.png", "MULTIPLY", false },
        { "vorn_channels.png", "CHANNELS", false },
    } };

    /** Where a plate goes on the panel, in the background's pixels. */
    inline juce::Rectangle<int> plateArea (const Plate& p)
    {
        return inArtwork (p.second ? EditorLayout::secondPlate : EditorLayout::firstPlate);
    }

    inline constexpr const char* backgroundFileName = "vorn_background.png";

    /** The selector box inside a plate, in the plate's own pixels. */
    inline juce::Rectangle<int> plateBox() { return EditorLayout::firstPlateBox - EditorLayout::firstPlate.getPosition(); }
}
