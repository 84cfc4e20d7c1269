#pragma once

#include <juce_core/juce_core.h>

/** Parameter IDs and the key and name strings shared by the parameter tree, the state chunk,
    preset files, the settings file, the engine's parameter dispatch and the editor.
    Built during static initialisation and never changed, so any thread may read them. */
namespace vorn::ParamIDs
{
    // Host parameters, in host order.
    extern const juce::String bypass;        // "ov_vorn_bypass_b"
    extern const juce::String model;         // "ov_vorn_model_s"
    extern const juce::String bits;          // "ov_vorn_bits_s"
    extern const juce::String rate;          // "ov_vorn_rate_s"
    extern const juce::String multiply;      // "ov_vorn_multiply_s"
    extern const juce::String zxChannels;    // "ov_vorn_zxchannels_s"
    extern const juce::String hold;          // "ov_vorn_hold_s"
    extern const juce::String holdRate;      // "ov_vorn_holdrate_s"
    extern const juce::String divisionOld;   // "ov_vorn_division_s"
    extern const juce::String holdSegment;   // "ov_vorn_holdsegment_s"
    extern const juce::String input;         // "ov_vorn_input_s"
    extern const juce::String mix;           // "ov_vorn_mix_s"
    extern const juce::String output;        // "ov_vorn_output_s"
    extern const juce::String match;         // "ov_vorn_match_b"
    extern const juce::String transformers;  // "ov_vorn_transformers_b"
    extern const juce::String division;      // "ov_vorn_division2_s"

    // Keys and names.
    extern const juce::String treeType;          // "VORN"
    extern const juce::String productName;       // "Vorn"
    extern const juce::String presetExtension;   // ".VORNPreset"
    extern const juce::String paramTag;          // "PARAM"
    extern const juce::String extraTag;          // "EXTRA"
    extern const juce::String stateVersion;      // "ov_vorn_version"
    extern const juce::String versionCode;       // "ov_vorn_versioncode"
    extern const juce::String loadedName;        // "vorn_loadedname"
    extern const juce::String loadedPath;        // "vorn_loadedpath"
    extern const juce::String loadedMtime;       // "vorn_loadedmtime"
    extern const juce::String formatKey;         // "vornfmt"
    extern const juce::String presetBaseline;    // "PresetBaseline"
    extern const juce::String windowWidth;       // "ov_vorn_wwidth"
    extern const juce::String labelSeparator;    // " — "
    extern const juce::String favouritesSeparator; // a line feed

    /** State schema number written into the state chunk. */
    constexpr int stateSchemaVersion = 17;
    /** 1.2.2 as 1·65536 + 2·256 + 2. */
    constexpr int productVersionCode = 66050;
    /** Number of host parameters. */
    constexpr int numParameters = 16;
}
