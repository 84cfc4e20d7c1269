#include "core/ParamIDs.h"

namespace vorn::ParamIDs
{
    const juce::String bypass       { "ov_vorn_bypass_b" };
    const juce::String model        { "ov_vorn_model_s" };
    const juce::String bits         { "ov_vorn_bits_s" };
    const juce::String rate         { "ov_vorn_rate_s" };
    const juce::String multiply     { "ov_vorn_multiply_s" };
    const juce::String zxChannels   { "ov_vorn_zxchannels_s" };
    const juce::String hold         { "ov_vorn_hold_s" };
    const juce::String holdRate     { "ov_vorn_holdrate_s" };
    const juce::String divisionOld  { "ov_vorn_division_s" };
    const juce::String holdSegment  { "ov_vorn_holdsegment_s" };
    const juce::String input        { "ov_vorn_input_s" };
    const juce::String mix          { "ov_vorn_mix_s" };
    const juce::String output       { "ov_vorn_output_s" };
    const juce::String match        { "ov_vorn_match_b" };
    const juce::String transformers { "ov_vorn_transformers_b" };
    const juce::String division     { "ov_vorn_division2_s" };

    const juce::String treeType        { "VORN" };
    const juce::String productName     { "Vorn" };
    const juce::String presetExtension { ".VORNPreset" };
    const juce::String paramTag        { "PARAM" };
    const juce::String extraTag        { "EXTRA" };
    const juce::String stateVersion    { "ov_vorn_version" };
    const juce::String versionCode     { "ov_vorn_versioncode" };
    const juce::String loadedName      { "vorn_loadedname" };
    const juce::String loadedPath      { "vorn_loadedpath" };
    const juce::String loadedMtime     { "vorn_loadedmtime" };
    const juce::String formatKey       { "vornfmt" };
    const juce::String presetBaseline  { "PresetBaseline" };
    const juce::String windowWidth     { "ov_vorn_wwidth" };
    const juce::String labelSeparator  { juce::CharPointer_UTF8 (" \xe2\x80\x94 ") };
    const juce::String favouritesSeparator { "\n" };
}
