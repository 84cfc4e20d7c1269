#pragma once

#include "editor/HelpFontFit.h"  // whoever shows these texts sizes the help bar's font to them

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

namespace vorn
{
    /** Answers live values that a help text depends on: HelpKeys::liveAbSlot is 1 when the live
        A/B slot is B, else 0. The control panel's lookup answers 0 for every key. */
    using HelpValueLookup = std::function<float (const juce::String& key)>;

    /** The four M.93 lowpass passband edges in Hz, for multiply "1x", "2x", "4x" and "8x". */
    using M93Edges = std::array<double, 4>;

    /** The help keys of the top strip (the controls use their parameter IDs). Built at load. */
    namespace HelpKeys
    {
        extern const juce::String menu;        // "tt_menu"
        extern const juce::String preset;      // "tt_preset"
        extern const juce::String ab;          // "tt_ab"
        extern const juce::String abCopy;      // "tt_abcopy"
        extern const juce::String liveAbSlot;  // "tt_live_abslot", a value key
    }

    /** The help bar's text while nothing is hovered, and the one it shows while help is off. */
    extern const juce::String defaultHelpText;
    extern const juce::String helpOffText;

    /** The fixed text of a control (by parameter ID) or a strip key; empty for any other key.
        "tt_abcopy" asks the lookup which slot is live; an empty lookup counts as slot A. */
    juce::String helpTextForKey (const juce::String& key, const HelpValueLookup& lookup);

    /** The text of one value of a selector (model, bits, rate, multiply, ZX channels, hold,
        division); empty for any other ID and for an index outside the selector's items. The
        model texts take any index (all but SP-1200, M.93 and ZX read as Linear). arcShowing: the
        green segment arc is up, which changes the Sync text. */
    juce::String choiceHelpText (const juce::String& id, int index, const M93Edges& edges, bool arcShowing);

    /** The live texts of MATCH, INPUT and OUTPUT while the matcher runs; empty when matchState
        is 0 (off) and for any other ID. matchState: 1 matching, 2 waiting for audio, 3 at the
        limit, where residualDb > 0 means the output is still quieter than bypass. */
    juce::String levelHelpText (const juce::String& id, int matchState, float correctionDb, float residualDb);

    /** The HOLD-dependent texts of SEGMENT, HOLD RATE and DIVISION for holdMode 0 Off, 1 Free,
        2 Sync; empty where the fixed text applies, for any other ID and any other mode. */
    juce::String holdNotInUseText (const juce::String& id, int holdMode, bool arcShowing);

    /** A MATCH correction in dB with one decimal: "0.0" within 0.05 dB of zero, "+2.0", "-1.3". */
    juce::String formatCorrectionDb (float correctionDb);
}
