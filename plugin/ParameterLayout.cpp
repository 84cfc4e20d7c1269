#include "plugin/ParameterLayout.h"

#include "core/ChoiceLists.h"
#include "core/ParamIDs.h"
#include "core/ParameterText.h"

namespace vorn
{
    namespace
    {
        /** The old Division's default, "1/16" in its list: older projects stored it. */
        constexpr float oldDivisionDefault = 6.0f;

        float engineDefault (EngineParameter p) { return AudioEngine::defaultValue (p); }
    }

    juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::create (AudioEngine& engine, juce::StringArray& ids)
    {
        using namespace ParameterText;
        ParameterLayout l (engine, ids);

        l.addBool (ParamIDs::bypass, "Bypass", EngineParameter::bypass, onOff, true, 1);
        l.addChoice (ParamIDs::model, "Model", engineDefault (EngineParameter::model), ChoiceLists::models, true, 1);
        l.addChoice (ParamIDs::bits, "Bits", engineDefault (EngineParameter::bits), ChoiceLists::bitDepths, true, 1);
        l.addChoice (ParamIDs::rate, "Rate", engineDefault (EngineParameter::rate), ChoiceLists::rates, true, 1);
        l.addChoice (ParamIDs::multiply, "Multiply", engineDefault (EngineParameter::multiply), ChoiceLists::multiply, true, 1);
        l.addChoice (ParamIDs::zxChannels, "ZX Channels", engineDefault (EngineParameter::zxChannels), ChoiceLists::zxChannels, true, 1);
        l.addChoice (ParamIDs::hold, "Hold", engineDefault (EngineParameter::hold), ChoiceLists::holdModes, true, 1);
        l.addFloat (ParamIDs::holdRate, "Hold Rate", EngineParameter::holdRate, 1.0f, 16.0f, 0.1f, 0.6f, hertz, nullptr);
        l.addChoice (ParamIDs::divisionOld, "Division (old)", oldDivisionDefault, ChoiceLists::oldDivisions, false, 1);
        l.addFloat (ParamIDs::holdSegment, "Segment", EngineParameter::holdSegment, 10.0f, 90.0f, 1.0f, 1.0f, percent, nullptr);
        l.addFloat (ParamIDs::input, "Input", EngineParameter::input, -24.0f, 24.0f, 0.01f, 1.0f, decibels, nullptr);
        l.addFloat (ParamIDs::mix, "Mix", EngineParameter::mix, 0.0f, 100.0f, 0.1f, 1.0f, dryShare, leadingNumber);
        l.addFloat (ParamIDs::output, "Output", EngineParameter::output, -24.0f, 24.0f, 0.01f, 1.0f, decibels, nullptr);
        l.addBool (ParamIDs::match, "Match", EngineParameter::match, onOff, false, 1);
        l.addBool (ParamIDs::transformers, "Transformers", EngineParameter::transformers, onOff, true, 2);
        l.addChoice (ParamIDs::division, "Division", engineDefault (EngineParameter::division), ChoiceLists::divisions, true, 2);

        return std::move (l.layout);
    }

    void ParameterLayout::addChoice (const juce::String& id, const juce::String& name, float defaultIndex,
                                     const juce::StringArray& items, bool automatable, int versionHint)
    {
        ids.add (id);
        layout.add (std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { id, versionHint }, name, items, (int) defaultIndex,
            juce::AudioParameterChoiceAttributes().withAutomatable (automatable)));
    }

    void ParameterLayout::addBool (const juce::String& id, const juce::String& name, EngineParameter target,
                                   std::function<juce::String (float, int)> valueToText, bool automatable, int versionHint)
    {
        ids.add (id);
        layout.add (std::make_unique<juce::AudioParameterBool> (
            juce::ParameterID { id, versionHint }, name, engine.getParameter (target) != 0.0f,
            juce::AudioParameterBoolAttributes()
                .withAutomatable (automatable)
                .withStringFromValueFunction ([valueToText] (bool v, int length)
                                              { return valueToText (v ? 1.0f : 0.0f, length); })));
    }

    void ParameterLayout::addFloat (const juce::String& id, const juce::String& name, EngineParameter target,
                                    float min, float max, float interval, float skew,
                                    std::function<juce::String (float, int)> valueToText,
                                    std::function<float (const juce::String&)> textToValue)
    {
        ids.add (id);
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (min, max, interval, skew),
            engine.getParameter (target),
            juce::AudioParameterFloatAttributes()
                .withStringFromValueFunction (std::move (valueToText))
                .withValueFromStringFunction (ParameterText::finiteOnly (std::move (textToValue),
                                                                         engine.getParameterSource (target)))));
    }
}
