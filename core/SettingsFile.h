#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The options of the per-user settings file ("Vorn_Globals.settings", XML, in
    Orvane/Vorn/Settings): the favourites and the help switch. */
juce::PropertiesFile::Options getGlobalSettingsOptions();

/** The settings file is never held open: every use reads it afresh, so instances (and
    processes) see each other's last saved values.

    A settings file that exists but cannot be read as one (damaged, not a settings file, nested
    too deeply to be parsed safely) is never written: saving it would replace every favourite it
    holds with an almost empty list. Reads then give the defaults and writes fail. */
namespace PresetStore
{
    /** Orvane/Vorn/Settings/Vorn_Globals.settings in the user's settings folder. */
    juce::File globalSettingsFile();

    /** The settings file's value of key, or fallback when it has none or cannot be read. */
    juce::String readGlobalSetting (const juce::String& key, const juce::String& fallback = {});

    /** Stores value under key and saves the file at once. False, with nothing written, when the
        file cannot be read as a settings file or the save fails. */
    bool writeGlobalSetting (const juce::String& key, const juce::var& value);
}
