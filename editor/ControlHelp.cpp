/*
 * Builds the help-bar text for a panel control from the processor's live state. It also lists
 * every text the bar can show, so the bar's font can be sized once. helpContextOf snapshots the
 * MATCH, HOLD and M.93 values into a HelpContext, and the first helpTextForControl passes that
 * context through the HelpTexts functions in priority order. everyHelpTextFor walks the same
 * functions over every state and choice index they react to.
 */
#include "editor/ControlHelp.h"

namespace vorn
{
    namespace
    {
        // These are the two lookups for helpTextForKey: 0 reads as slot A and 1 as slot B, so
        // asking with both collects both A/B copy texts.
        float noLiveValues (const juce::String&) { return 0.0f; }
        float everyValueOne (const juce::String&) { return 1.0f; }
    }

    HelpContext helpContextOf (const PluginProcessor& processor, bool arcShowing)
    {
        HelpContext c;
        c.matchState = processor.getMatchState();
        c.matchCorrectionDb = processor.getMatchCorrection();
        c.matchResidualDb = processor.getMatchResidual();
        c.holdMode = (int) processor.getHoldMode();
        c.arcShowing = arcShowing;
        c.m93Edges = processor.getM93PassbandEdges();
        return c;
    }

    std::optional<int> choiceIndexOf (const juce::RangedAudioParameter* parameter)
    {
        // A null parameter or one that is not a choice fails the cast and gives nullopt.
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter))
            return choice->getIndex();

        return std::nullopt;
    }

    int numChoicesOf (const juce::RangedAudioParameter* parameter)
    {
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter))
            return choice->choices.size();

        return 0;
    }

    juce::String helpTextForControl (const juce::String& id, const HelpContext& context,
                                     std::optional<int> choiceIndex)
    {
        // The first non-empty text wins; while MATCH is off levelHelpText is empty, so the HOLD
        // texts get their turn.
        if (auto text = levelHelpText (id, context.matchState, context.matchCorrectionDb, context.matchResidualDb);
            text.isNotEmpty())
            return text;

        if (auto text = holdNotInUseText (id, context.holdMode, context.arcShowing); text.isNotEmpty())
            return text;

        if (choiceIndex.has_value())
            if (auto text = choiceHelpText (id, *choiceIndex, context.m93Edges, context.arcShowing); text.isNotEmpty())
                return text;

        // No live lookup is given here, so the A/B copy key reads as if slot A were live.
        return helpTextForKey (id, noLiveValues);
    }

    juce::String helpTextForControl (const juce::String& id, PluginProcessor& processor, bool arcShowing)
    {
        // An ID with no parameter comes back as null, which gives nullopt, so no choice text is
        // tried for it.
        return helpTextForControl (id, helpContextOf (processor, arcShowing),
                                   choiceIndexOf (processor.getValueTreeState().getParameter (id)));
    }

    juce::StringArray everyHelpTextFor (const juce::StringArray& controlNames,
                                        const std::function<int (const juce::String& name)>& choiceCount)
    {
        juce::StringArray texts;
        // addIfNotAlreadyThere drops repeats and keeps the order in which texts were first met.
        auto add = [&texts] (const juce::String& t) { texts.addIfNotAlreadyThere (t); };

        add (defaultHelpText);
        add (helpOffText);

        for (const auto* key : { &HelpKeys::menu, &HelpKeys::preset, &HelpKeys::ab, &HelpKeys::abCopy })
        {
            add (helpTextForKey (*key, noLiveValues));
            add (helpTextForKey (*key, everyValueOne));
        }

        // Edges of 88.8 kHz print the widest figure a real table can give.
        const M93Edges placeholderEdges { 88800.0, 88800.0, 88800.0, 88800.0 };
        // The values -24, 0 and 24 reach both sign branches and the widest numbers; for example,
        // state 3 with a residual of 24 prints "24.0".
        const float extremes[] { -24.0f, 0.0f, 24.0f };

        for (const auto& name : controlNames)
        {
            add (helpTextForKey (name, noLiveValues));

            // Without a callback every count is 0, so no selector texts are gathered.
            const int numChoices = choiceCount ? choiceCount (name) : 0;
            for (int index = 0; index < numChoices; ++index)
                for (const bool arc : { false, true })
                    add (choiceHelpText (name, index, placeholderEdges, arc));

            // States 1 to 3 cover every non-empty MATCH branch, while state 0 only ever gives
            // empty text.
            for (int state = 1; state <= 3; ++state)
                for (const float correction : extremes)
                    for (const float residual : extremes)
                        add (levelHelpText (name, state, correction, residual));

            for (int mode = 0; mode <= 2; ++mode)
                for (const bool arc : { false, true })
                    add (holdNotInUseText (name, mode, arc));
        }

        // The functions return empty for controls they do not concern; deduplication keeps that
        // text once, and it is removed here.
        texts.removeEmptyStrings (false);
        return texts;
    }

    juce::StringArray everyHelpTextFor (const juce::StringArray& controlNames, PluginProcessor& processor)
    {
        auto& tree = processor.getValueTreeState();
        return everyHelpTextFor (controlNames,
                                 [&tree] (const juce::String& name) { return numChoicesOf (tree.getParameter (name)); });
    }
}
