#pragma once

#include <juce_core/juce_core.h>

namespace vorn
{

/** A preset's path relative to the bank root with "/" between the elements, e.g.
    "Drums/Crunchy Kit.VORNPreset": the form in which favourites and the loaded preset are
    stored. Empty means the preset cannot be stored that way. A key can only ever name a place
    inside the bank. */
using FavouriteKey = juce::String;

/** The user's starred presets, kept in the settings file under "favourites" as keys joined with
    a line feed, in the order of starring. Keys compare ignoring letter case. The list is never
    cached: every call loads it and saves it back at once when it changes it. Message thread. */
namespace PresetStore
{
    extern const juce::String favouriteNotStorableText;
    /** The could-not-be-saved message with its usual reason (the settings file is not
        writable, or the disk is full). */
    extern const juce::String favouritesNotSavedText;

    /** The could-not-be-saved message for a failure of the settings file, given as the end of
        a sentence (writeGlobalSetting's failure text). */
    juce::String favouritesNotSavedMessage (const juce::String& failure);

    /** The key of a preset (or folder) inside the bank; empty when it lies outside, or when its
        path holds a control character or a backslash. */
    FavouriteKey favouriteKeyFor (const juce::File& preset);

    /** The place a key names inside the bank, or an empty File for a key that names nothing or
        would leave the bank: empty, absolute ("/", "\", a drive letter), beginning with "~", or
        with a "." or ".." element, a backslash or a control character. */
    juce::File fileForFavouriteKey (const FavouriteKey& key);

    /** fileForFavouriteKey for the loaded preset stored in a host state: also empty unless the
        key names a ".VORNPreset" file name. */
    juce::File fileForLoadedPresetKey (const FavouriteKey& key);

    /** The preset file a key names, found the way keys compare: an element whose letter case
        differs from the name on disk (another program renamed it) still leads there. Empty when
        the key names no file. */
    juce::File existingFileForKey (const FavouriteKey& key);

    juce::StringArray loadFavourites();
    /** Saves the list; on failure, error (when given) receives the message saying why. */
    bool saveFavourites (const juce::StringArray& keys, juce::String* error = nullptr);

    bool isFavourite (const juce::File& preset);

    /** Stars or unstars the preset; returns whether it is starred afterwards. */
    bool toggleFavourite (const juce::File& preset, juce::String& error);

    /** After a preset or folder got a new name or place: rewrites the keys at or below from.
        Returns how many, also when the list could not be saved (error says so only when there
        were keys to rewrite); minus that count (list unchanged) when to lies outside the bank. */
    int renameFavourites (const juce::File& from, const juce::File& to, juce::String& error);

    /** After a preset or folder was deleted: drops the keys at or below it; returns how many,
        also when the list could not be saved (error says so only when there were keys to drop). */
    int removeFavouritesUnder (const juce::File& removed, juce::String& error);

    /** Drops keys whose files are gone, unless half or more (two at least) look gone at once,
        which means a bank out of reach rather than deleted presets. Returns how many went. */
    int pruneFavourites (bool enabled);

    /** The same with the keys found gone earlier (goneFavouriteKeys), so that the disk is asked
        outside the settings file's lock, and may be asked on another thread: a key not among
        gone counts as present. */
    int pruneFavourites (bool enabled, const juce::StringArray& gone);

    /** The keys among keys whose files are gone (existingFileForKey finds none). Asks the disk
        only; any thread. */
    juce::StringArray goneFavouriteKeys (const juce::StringArray& keys);

    /** Full paths of the starred presets that exist, sorted with pathLess. */
    juce::StringArray existingFavouriteFiles();

    /** The same for the given keys. Asks the disk only; any thread. */
    juce::StringArray existingFavouriteFiles (const juce::StringArray& keys);

    /** True when entry is key or lies in the folder that key names (ignoring letter case). */
    bool isKeyOrUnder (const juce::String& entry, const juce::String& key);

    /** Keeps the first of entries that are equal ignoring letter case. */
    void removeDuplicateKeys (juce::StringArray& keys);
}

} // namespace vorn
