/*
 * Turns each parameter row into a JUCE parameter of the row's kind and gathers them into one
 * layout, adding each ID to ids in the same order so the two lists line up. Every parameter takes
 * its row's name, default, automatable flag and version hint; a toggle formats its text through
 * the row's float formatter, and a continuous parameter parses typed text through the row's
 * parser, wrapped by finiteOnly with the engine's source for that target.
 */
#include "plugin/ParameterLayout.h"

#include "core/ParameterRows.h"
#include "core/ParameterText.h"

namespace vorn
{
    juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::create (AudioEngine& engine, juce::StringArray& ids)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        for (const auto& row : ParameterRows::rows())
        {
            ids.add (row.id);
            layout.add (makeParameter (row, engine));
        }

        return layout;
    }

    std::unique_ptr<juce::RangedAudioParameter> ParameterLayout::makeParameter (const ParameterRow& row, const AudioEngine& engine)
    {
        const juce::ParameterID id { row.id, row.versionHint };

        switch (row.kind)
        {
            case ParameterKind::toggle:
            {
                // The lambda holds its own copy of the formatter and passes the bool to it as 1.0
                // or 0.0.
                const auto toText = row.valueToText;
                return std::make_unique<juce::AudioParameterBool> (
                    id, row.name, row.defaultValue != 0.0f,
                    juce::AudioParameterBoolAttributes()
                        .withAutomatable (row.automatable)
                        .withStringFromValueFunction ([toText] (bool v, int length) { return toText (v ? 1.0f : 0.0f, length); }));
            }

            case ParameterKind::choice:
                // The default is truncated to an int index into the row's items, so a default of
                // 2.0 selects the third item.
                return std::make_unique<juce::AudioParameterChoice> (
                    id, row.name, *row.items, (int) row.defaultValue,
                    juce::AudioParameterChoiceAttributes().withAutomatable (row.automatable));

            // A kind outside the three named ones also becomes a float parameter.
            case ParameterKind::continuous:
            default:
            {
                // A typed text that reads as infinity or NaN leaves the parameter at the engine's
                // present value of it.
                ParameterText::FromText fromText;
                if (row.textToValue != nullptr)
                    fromText = row.textToValue;

                return std::make_unique<juce::AudioParameterFloat> (
                    id, row.name, row.range(), row.defaultValue,
                    juce::AudioParameterFloatAttributes()
                        .withAutomatable (row.automatable)
                        .withStringFromValueFunction (row.valueToText)
                        .withValueFromStringFunction (ParameterText::finiteOnly (std::move (fromText),
                                                                                 engine.getParameterSource (row.target))));
            }
        }
    }
}
