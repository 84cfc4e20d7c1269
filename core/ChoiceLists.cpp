/*
 * Defines the item texts of the choice parameters, each list in the order of its parameter's
 * indices, so moving an entry changes what a stored index means.
 */
#include "core/ChoiceLists.h"

namespace vorn::ChoiceLists
{
    // Order matches ConverterModel.
    const juce::StringArray models { "Linear", "SP-1200", "M.93", "ZX Spectrum 128" };

    const juce::StringArray bitDepths { "24 bit", "20 bit", "16 bit", "14 bit", "12 bit", "10 bit",
                                        "8 bit", "6 bit", "5 bit", "4 bit", "3 bit", "2 bit" };

    const juce::StringArray rates { "Host", "44.1 kHz", "32 kHz", "26.04 kHz", "22.05 kHz", "16 kHz",
                                    "11.025 kHz", "8 kHz", "6 kHz", "4 kHz", "2 kHz" };

    const juce::StringArray multiply { "1x", "2x", "4x", "8x" };

    const juce::StringArray zxChannels { "Mono", "Stereo" };

    const juce::StringArray holdModes { "Off", "Free", "Sync" };

    const juce::StringArray divisions { "1/1", "1/2", "1/2.", "1/2T", "1/4", "1/4.", "1/4T", "1/8",
                                        "1/8.", "1/8T", "1/16", "1/16.", "1/16T", "1/32", "1/32T" };

    // Holds the same entries as divisions from "1/4" on, so old index i names the division at
    // index i + 4 there.
    const juce::StringArray oldDivisions { "1/4", "1/4.", "1/4T", "1/8", "1/8.", "1/8T", "1/16",
                                           "1/16.", "1/16T", "1/32", "1/32T" };
}
