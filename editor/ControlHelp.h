#pragma once

#include "plugin/PluginProcessor.h"
#include "editor/HelpTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace vorn
{
    /** The live state a control's help text depends on, read at the moment of asking. */
    struct HelpContext
    {
        int matchState = 0;              // 0 off, 1 matching, 2 waiting for audio, 3 at the limit
        float matchCorrectionDb = 0.0f;
        float matchResidualDb = 0.0f;
        int holdMode = 0;                // 0 Off, 1 Free, 2 Sync
        bool arcShowing = false;         // the green segment arc is up
        M93Edges m93Edges {};
    };

    /** The processor's MATCH, HOLD and M.93 state, and whether the panel shows the segment arc. */
    HelpContext helpContextOf (const PluginProcessor& processor, bool arcShowing);

    /** The current item of a choice parameter; nothing for any other parameter or none. */
    std::optional<int> choiceIndexOf (const juce::RangedAudioParameter* parameter);

    /** The number of items of a choice parameter; 0 for any other parameter or none. */
    int numChoicesOf (const juce::RangedAudioParameter* parameter);

    /** The help text of a panel control, the first non-empty of: the live MATCH texts, the
        HOLD-dependent texts, the text of the selector's current value (choiceIndex: set only for
        a choice parameter), the control's fixed text. So while MATCH measures, INPUT, OUTPUT and
        MATCH show the live texts and a selector shows what its value does. */
    juce::String helpTextForControl (const juce::String& id, const HelpContext& context,
                                     std::optional<int> choiceIndex);

    /** helpTextForControl with the state of the processor and the control's parameter. */
    juce::String helpTextForControl (const juce::String& id, PluginProcessor& processor, bool arcShowing);

    /** Every distinct non-empty text the help bar can show (toasts aside), in the order first
        met: the default and help-off texts, the strip keys for either A/B slot, then per control
        in controlNames order its fixed text, every value text (choiceCount > 0 for a selector;
        placeholder M.93 edges of 88.8 kHz, the longest figure they can print), the live MATCH
        texts at the extremes and the HOLD-dependent texts. The help-bar font is fitted to these. */
    juce::StringArray everyHelpTextFor (const juce::StringArray& controlNames,
                                        const std::function<int (const juce::String& name)>& choiceCount);

    /** everyHelpTextFor with the item counts of the processor's parameters. */
    juce::StringArray everyHelpTextFor (const juce::StringArray& controlNames, PluginProcessor& processor);
}
