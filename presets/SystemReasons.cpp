#include "presets/SystemReasons.h"

namespace vorn::PresetStore
{
    juce::String systemReasonText (const juce::String& reason)
    {
        // The system's sentence ("No space left on device") continues ours; a word in capitals
        // ("EROFS") keeps them.
        auto text = reason.trim().trimCharactersAtEnd (".");
        if (text.length() > 1 && juce::CharacterFunctions::isUpperCase (text[0])
            && ! juce::CharacterFunctions::isUpperCase (text[1]))
            text = text.substring (0, 1).toLowerCase() + text.substring (1);
        return text;
    }

    juce::String reasonInBrackets (const juce::String& reason)
    {
        return reason.trim().isEmpty() ? juce::String() : " (" + systemReasonText (reason) + ")";
    }
}
