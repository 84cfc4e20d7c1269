#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Loads a plug-in binary through JUCE's own VST3 or LV2 hosting, as a DAW does: the VST3
    module's factory, or the LV2 descriptor that an LV2 search finds. */
class PluginLoader
{
public:
    /** A folder deleted, with everything in it, when this goes. */
    struct ScratchFolder
    {
        explicit ScratchFolder (juce::File f) : folder (std::move (f)) {}
        ~ScratchFolder() { folder.deleteRecursively(); }
        const juce::File folder;
    };

    /** A loaded plug-in and what must outlive it. */
    struct Loaded
    {
        std::unique_ptr<ScratchFolder> scratch;
        std::unique_ptr<juce::AudioPluginFormat> format;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String formatName;   // "VST3" or "LV2"
        juce::String location;     // the bundle folder, or the LV2 URI and where it was found
    };

    /** plugin: a .vst3 bundle, a .lv2 bundle, or an LV2 URI searched in the default LV2
        folders. On failure returns an empty Loaded and says why in error. */
    static Loaded load (const juce::String& plugin, double sampleRate, int blockSize, juce::String& error);

private:
    static Loaded loadVst3 (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);
    static Loaded loadLv2Bundle (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);
    static Loaded loadLv2Uri (const juce::String& uri, double sampleRate, int blockSize, juce::String& error);
    static Loaded instantiate (Loaded loaded, const juce::PluginDescription& description,
                               double sampleRate, int blockSize, juce::String& error);

    /** Why a VST3 bundle yields no plug-in: its binary is missing, does not load (with the
        loader's message) or has no VST3 factory. */
    static juce::String diagnoseVst3 (const juce::File& bundle);
};
