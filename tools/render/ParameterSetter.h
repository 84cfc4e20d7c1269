#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** Sets a hosted plug-in's parameters by name, as a DAW's automation does: the value goes in as
    the parameter's normalised value inside a change gesture. */
class ParameterSetter
{
public:
    explicit ParameterSetter (juce::AudioPluginInstance& plugin) : instance (plugin) {}

    /** name: the parameter's name as the host shows it (any letter case). valueText: a number
        in the parameter's own unit, or one of a choice's or switch's item texts. Returns false
        with a reason when the parameter or the value does not exist. */
    bool set (const juce::String& name, const juce::String& valueText, juce::String& error);

    /** One line per parameter: name, current value text and, for choices, the items. */
    juce::String describe() const;

private:
    juce::AudioProcessorParameter* find (const juce::String& name, juce::String& error) const;

    /** The item texts of a choice or switch, in the order of its normalised values; empty for
        a continuous parameter. */
    static juce::StringArray itemsOf (const juce::AudioProcessorParameter& p);

    /** The leading number of a text ("-6.00 dB" gives -6), or nothing when it has none. */
    static std::optional<double> leadingNumber (const juce::String& text);
    static juce::String leadingNumberText (const juce::String& text);

    static void apply (juce::AudioProcessorParameter& p, float normalised);

    juce::AudioPluginInstance& instance;
};
