#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace vorn
{

/** The options of the per-user settings file ("Vorn_Globals.settings", XML, in
    Orvane/Vorn/Settings): the favourites and the help switch. */
juce::PropertiesFile::Options getGlobalSettingsOptions();

/** The settings file is never held open: every use reads it afresh, so instances (and
    processes) see each other's last saved values. It keeps JUCE's XML form of a properties
    file, but is read and written here: read as preset files are (a regular file only, after
    following links, of a limited size, through one open file), and written as they are (a
    complete temporary file beside it, flushed and measured, then renamed over it), so that a
    full disk or a pipe at its path never loses or hangs anything.

    A settings file that exists but cannot be read as one (damaged, not a settings file, not a
    regular file, too large, nested too deeply to be parsed safely) is never written: saving it
    would replace every favourite it holds with an almost empty list. Reads then give the
    defaults and writes fail. A file of blanks only counts as empty. */
namespace PresetStore
{
    /** Settings files above this size are not read (and so never written). */
    constexpr juce::int64 maxSettingsFileBytes = 4 << 20;

    /** Why a write failed, as the end of a sentence: a settings file there that cannot be read
        (and is left as it is), or one that cannot be written. */
    constexpr const char* settingsNotReadableReason = "the settings file could not be read and was left as it is";
    constexpr const char* settingsNotWritableReason = "the settings file is not writable, or the disk is full";

    /** Orvane/Vorn/Settings/Vorn_Globals.settings in the user's settings folder. */
    juce::File globalSettingsFile();

    /** The settings file's value of key, or fallback when it has none or cannot be read. */
    juce::String readGlobalSetting (const juce::String& key, const juce::String& fallback = {});

    /** Stores value under key and saves the file at once. False, with nothing written, when the
        file cannot be read as a settings file or the save fails; failure (when given) then
        says why, as the end of a sentence (settingsNotReadableReason, settingsNotWritableReason
        or the system's reason). */
    bool writeGlobalSetting (const juce::String& key, const juce::var& value, juce::String* failure = nullptr);

    /** The same, with the new value made by change from the value on disk (empty when the file
        has none), read and written under an advisory lock on the lock file beside the settings
        file (globalSettingsLockFile), so that instances changing the file at the same time
        each apply their change to the other's. The wait for the lock is bounded: it goes on
        while other instances take their turns and each change the file, and ends after
        FileLock::defaultTimeoutMs without such a change (or FileLock::longestWaitMs in all);
        then nothing is written and failure says so.
        Nothing is written when change gives the value already there; change may be called
        more than once (first without the lock), so it must give the same for the same value. */
    bool updateGlobalSetting (const juce::String& key, const std::function<juce::String (const juce::String&)>& change,
                              juce::String* failure = nullptr);

    /** The lock file beside a settings file: its name with lockFileSuffix. */
    constexpr const char* lockFileSuffix = ".lock";
    juce::File globalSettingsLockFile (const juce::File& settings);
}

} // namespace vorn
