/*
 * Defines the shared ID and key strings declared in the header. The sixteen parameter IDs are not
 * written out here but copied from the parameter rows at static initialisation, so the rows' table
 * must already hold its values when these strings are built; the rows file keeps its table
 * constant-initialised for that reason. The remaining keys, tags and names are fixed literals.
 * Nothing here changes after start-up, so a string has the same value for the whole run, whichever
 * thread reads it.
 */
#include "core/ParamIDs.h"

#include "core/ParameterRows.h"

namespace vorn::ParamIDs
{
    // The parameter IDs are their rows' own.
    const juce::String bypass { ParameterRows::idOf (Param::bypass) };
    // Each ID is looked up by its enum value, so a row's ID and the constant here cannot disagree;
    // changing a row's id string changes the stored key hosts and presets see.
    const juce::String model { ParameterRows::idOf (Param::model) };
    const juce::String bits { ParameterRows::idOf (Param::bits) };
    const juce::String rate { ParameterRows::idOf (Param::rate) };
    const juce::String multiply { ParameterRows::idOf (Param::multiply) };
    const juce::String zxChannels { ParameterRows::idOf (Param::zxChannels) };
    const juce::String hold { ParameterRows::idOf (Param::hold) };
    const juce::String holdRate { ParameterRows::idOf (Param::holdRate) };
    const juce::String divisionOld { ParameterRows::idOf (Param::divisionOld) };
    const juce::String holdSegment { ParameterRows::idOf (Param::holdSegment) };
    const juce::String input { ParameterRows::idOf (Param::input) };
    const juce::String mix { ParameterRows::idOf (Param::mix) };
    const juce::String output { ParameterRows::idOf (Param::output) };
    const juce::String match { ParameterRows::idOf (Param::match) };
    const juce::String transformers { ParameterRows::idOf (Param::transformers) };
    const juce::String division { ParameterRows::idOf (Param::division) };

    // These keys are written into state chunks, preset files and settings, so changing one makes
    // earlier saved data unreadable under the new key.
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
