#pragma once

#include "PluginLoader.h"

#include <map>
#include <set>
#include <string>

/** The built plug-in binaries, loaded through JUCE's own hosting as a DAW loads them. */
namespace HostedPlugin
{
    enum class Format { vst3, lv2 };

    inline const char* name (Format f) { return f == Format::vst3 ? "VST3" : "LV2"; }

    inline juce::String bundle (Format f) { return f == Format::vst3 ? VORN_VST3_BUNDLE : VORN_LV2_BUNDLE; }

    /** A fresh instance, prepared for stereo at this rate and block size; empty on failure
        (error says why). */
    inline PluginLoader::Loaded load (Format f, juce::String& error, double sampleRate = 48000.0, int blockSize = 512)
    {
        auto loaded = PluginLoader::load (bundle (f), sampleRate, blockSize, error);
        if (loaded.instance != nullptr)
        {
            loaded.instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            loaded.instance->prepareToPlay (sampleRate, blockSize);
        }
        return loaded;
    }

    /** The threads of this process (id to name), read from /proc. */
    inline std::map<juce::String, juce::String> threads()
    {
        std::map<juce::String, juce::String> result;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            result[task.getFileName()] = task.getChildFile ("comm").loadFileAsString().trim();
        return result;
    }
}
