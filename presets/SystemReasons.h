#pragma once

#include <juce_core/juce_core.h>

/** The system's words for a failed write, made part of the store's own sentences. */
namespace vorn::PresetStore
{
    /** The system's reason for a failure ("No space left on device") as the end of one of our
        sentences ("no space left on device"). */
    juce::String systemReasonText (const juce::String& reason);

    /** " (" + systemReasonText + ")", or empty for no reason. */
    juce::String reasonInBrackets (const juce::String& reason);
}
