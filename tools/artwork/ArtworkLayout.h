#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where the control panel puts its controls, in the panel's design units (2000 x 1000, the
    artwork covering the top 920 at one unit per pixel). The artwork draws every caption and well
    around these rectangles, so they must stay equal to the panel's own layout. */
namespace vorn::artwork::layout
{
    inline constexpr int backgroundWidth = 2000;
    inline constexpr int backgroundHeight = 920;
    inline constexpr int panelHeight = 1000; // the help bar is the band below the artwork

    inline constexpr int plateWidth = 350;
    inline constexpr int plateHeight = 116;
    inline constexpr int plateTop = 700;

    inline const juce::Rectangle<int> bypassButton { 1653, 119, 215, 74 };
    inline const juce::Rectangle<int> matchButton { 1746, 309, 144, 80 };
    inline const juce::Rectangle<int> holdBox { 127, 351, 250, 60 };
    inline const juce::Rectangle<int> divisionBox { 127, 518, 250, 60 };
    inline const juce::Rectangle<int> modelBox { 120, 742, 317, 60 };
    inline const juce::Rectangle<int> scope { 665, 100, 669, 112 };

    // The selectors that the plates carry share the model box's row and size.
    inline const juce::Rectangle<int> firstPlateBox { 481, 742, 317, 60 };
    inline const juce::Rectangle<int> secondPlateBox { 841, 742, 317, 60 };

    inline constexpr int knobTop = 326;
    inline constexpr int knobSize = 250;

    struct Knob
    {
        const char* caption;
        int x;
        bool valueBoxInArtwork; // MIX draws its own value box, with W and D beside it
    };

    inline constexpr std::array<Knob, 5> knobs { {
        { "HOLD RATE", 411, true },
        { "SEGMENT", 687, true },
        { "INPUT", 963, true },
        { "MIX", 1239, false },
        { "OUTPUT", 1515, true },
    } };

    inline juce::Rectangle<int> knobBounds (const Knob& k) { return { k.x, knobTop, knobSize, knobSize }; }
    inline juce::Rectangle<int> valueBox (const Knob& k) { return { k.x + 16, 596, 218, 53 }; }

    // The MIX scale's end letters, which the panel draws itself.
    inline const juce::Rectangle<int> mixWetCaption { 1246, 538, 40, 30 };
    inline const juce::Rectangle<int> mixDryCaption { 1442, 538, 40, 30 };

    struct Plate
    {
        const char* fileName;
        const char* caption;
        int x;
    };

    inline constexpr std::array<Plate, 4> plates { {
        { "vorn_bits.png", "BITS", 463 },
        { "vorn_rate.png", "RATE", 823 },
        { "vorn_multiply.png", "MULTIPLY", 463 },
        { "vorn_channels.png", "CHANNELS", 463 },
    } };

    inline constexpr const char* backgroundFileName = "vorn_background.png";

    /** The selector box inside a plate, in the plate's own pixels. */
    inline juce::Rectangle<int> plateBox() { return firstPlateBox.translated (-plates[0].x, -plateTop); }
}
