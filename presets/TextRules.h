#pragma once

#include <juce_core/juce_core.h>

/** Rules for the texts a user types or a file brings: preset and folder names, tags, descriptions,
    the channel-mode labels of older presets, and the folding and matching behind the browser's
    search. Pure functions, safe on any thread.

    The checks return an empty text when all is well, otherwise a sentence fragment in lower case
    that the caller shows after capitaliseFirst.

    Letter case is folded through a locale object of our own (C.UTF-8), never the process locale:
    a plug-in must not call setlocale, and the "C" locale that most hosts leave in force folds
    ASCII only. */
namespace vorn::PresetStore
{
    /** ".VORNPreset" takes 11 of the 242 bytes that name and extension may use. */
    constexpr int maxNameBytes = 231;
    constexpr int maxTags = 12;
    constexpr int maxTagCharacters = 24;
    constexpr int maxDescriptionCharacters = 200;
    constexpr int maxSanitisedBytes = 1024;

    /** The four channel-mode labels a name of an older preset may end in: " — " and "MID",
        "SIDE", "L", "R", in that order. */
    extern const juce::StringArray modeSuffixes;

    /** The rule for preset names, also used for folder names. */
    juce::String checkPresetName (const juce::String& name);

    /** True for a name (without extension) that the bank walker takes for a temporary save file:
        the last "_temp" in it comes after at least one character and is followed by 1 to 8
        characters, each a digit or a lower-case a to f. */
    bool isTempFileName (const juce::String& nameWithoutExtension);

    /** checkPresetName, and also refuses a name that would make the preset file look like a
        temporary save file (it would be written and then never listed). For every place that
        names a preset file (save, rename); folder names use checkPresetName. */
    juce::String checkPresetFileName (const juce::String& name);

    juce::String checkTag (const juce::String& tag);

    /** Checks a comma-separated tag list tag by tag in reading order: count, each tag, and
        duplicates that differ only in letter case. */
    juce::String checkTagList (const juce::String& tagsText);

    juce::String checkDescription (const juce::String& text);

    /** Splits at commas, trims each piece and drops empty ones; order and duplicates kept. */
    juce::StringArray splitTags (const juce::String& text);

    /** The tags in the one-text form of a preset file: joined with ", ", without empty pieces. */
    juce::String normaliseTagsText (const juce::StringArray& tags);

    /** For names and descriptions from files or the host: removes control characters and
        invisible direction and byte-order marks, trims, and cuts to whole characters within
        maxSanitisedBytes of UTF-8. */
    juce::String sanitiseText (const juce::String& text);

    /** With add false (the only use): the name with every trailing mode label removed. With add
        true and mode 1 to 4 (MID, SIDE, L, R): the cleaned name with that label appended. */
    juce::String applyModeToName (const juce::String& name, bool add, int mode);

    /** With add false (the only use): the note with every leading "Saved in <word> mode."
        removed. With add true and mode 1 to 4: that sentence put in front of the cleaned note. */
    juce::String applyModeToNote (const juce::String& note, bool add, int mode);

    /** Lower case without accents, so that search ignores case and diacritics. */
    juce::String foldForSearch (const juce::String& text);

    /** The folded query split into words at blanks, tabs and line breaks; empty words dropped. */
    juce::StringArray splitQuery (const juce::String& query);

    /** One folded query word against a preset's folded text and tags. "#" followed by text
        looks in the tags only; a lone "#" matches every tagged preset. */
    bool matchesQueryWord (const juce::String& word, const juce::String& foldedText,
                           const juce::StringArray& foldedTags);

    /** The first character in upper case, the rest unchanged. */
    juce::String capitaliseFirst (const juce::String& text);
}
