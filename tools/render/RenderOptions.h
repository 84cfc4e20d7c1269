#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

/** What vorn_render was asked to do, read from its command line. */
struct RenderOptions
{
    enum class Signal { none, demo, sine, noise, silence };

    juce::String plugin;                 // a .vst3 bundle, a .lv2 bundle or an LV2 plug-in URI
    juce::File input;                    // WAV (or AIFF) to process; empty: a generated signal
    Signal signal = Signal::none;
    double frequency = 1000.0;           // sine, Hz
    double levelDb = -6.0;               // peak level of a generated signal, dBFS
    double durationSeconds = 4.0;        // length of a generated signal

    juce::File output;
    int outputBits = 32;                 // 16 or 24 (integer PCM) or 32 (float)

    std::optional<double> sampleRate;    // default: the input file's rate, or 48000
    int blockSize = 512;
    int precision = 32;                  // 32 or 64 bit processing
    std::optional<int> channels;         // default: the input file's channels, or 2

    /** Parameter settings in command-line order: name, value text. */
    std::vector<std::pair<juce::String, juce::String>> parameters;

    std::optional<double> tempo;         // a play head is supplied only when a tempo is given
    double ppqStart = 0.0;
    bool playing = false;

    double prerollSeconds = 0.0;
    juce::File loadState, saveState;

    bool listParameters = false;
    bool showEditor = false;             // open the plug-in's editor on the X display, report its size
    bool help = false;

    /** Reads the arguments (without the program name). On failure returns an error text. */
    static std::optional<RenderOptions> parse (const juce::StringArray& args, juce::String& error);

    static juce::String usage();
};
