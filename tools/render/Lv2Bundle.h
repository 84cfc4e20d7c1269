#pragma once

#include <juce_core/juce_core.h>

/** What an LV2 bundle declares and where an LV2 host's search finds a plug-in, read with the
    same lilv library that JUCE's LV2 hosting uses. */
class Lv2Bundle
{
public:
    /** The URIs of the plug-ins that the bundle folder's manifest declares. */
    static juce::StringArray pluginUris (const juce::File& bundle);

    /** The bundle folder in which a search of these folders, in this order, finds the plug-in
        with this URI (the first one found wins, as in every lilv-based host); a default File
        when it is found nowhere. */
    static juce::File whereFound (const juce::String& uri, const juce::FileSearchPath& searchOrder);
};
