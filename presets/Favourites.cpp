/*
 * Keeps the user's starred presets as bank-relative keys in one global setting, turns preset files
 * into keys and back, and rewrites the list when presets are starred, renamed, deleted or found
 * gone. Each edit goes through changeFavourites, which hands the settings store a lambda to run on
 * the list as read under its lock; the store writes only when the lambda changed the list. Keys
 * compare ignoring case throughout, through indexOfIgnoringCase, isKeyOrUnder and
 * removeDuplicateKeys. Disk lookups happen outside that lock, so pruning takes a list of gone keys
 * found beforehand.
 */
#include "presets/Favourites.h"

#include "presets/BankFolders.h"
#include "core/ParamIDs.h"
#include "presets/SavePlanning.h"
#include "presets/SettingsFile.h"
#include "platform/Platform.h"

#include <algorithm>
#include <functional>

namespace vorn
{

namespace
{
    const juce::String favouritesKey { "favourites" };

    // Any code point below 0x20 counts, line feeds among them, which would split a key into two
    // entries of the stored list.
    bool hasControlCharacter (const juce::String& s)
    {
        for (auto p = s.getCharPointer(); ! p.isEmpty();)
            if (p.getAndAdvance() < 0x20)
                return true;
        return false;
    }

    // A string shorter than the prefix fails before the substring is taken.
    bool startsWithIgnoringCase (const juce::String& s, const juce::String& prefix)
    {
        const int n = prefix.length();
        return s.length() >= n && Platform::equalsIgnoringCase (s.substring (0, n), prefix);
    }

    // The first match wins, so when duplicates are present the earliest entry is found.
    int indexOfIgnoringCase (const juce::StringArray& list, const juce::String& key)
    {
        for (int i = 0; i < list.size(); ++i)
            if (Platform::equalsIgnoringCase (list[i], key))
                return i;
        return -1;
    }

    // LF, CR and CRLF all end a line. Example: "a\r\nb\n" gives "a", "b" and a final "", which
    // parseList then drops.
    juce::StringArray splitLines (const juce::String& text)
    {
        juce::StringArray lines;
        juce::String line;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (c == '\n' || c == '\r')
            {
                // Consumes the LF of a CRLF pair so that the pair ends only one line.
                if (c == '\r' && *p == '\n')
                    ++p;
                lines.add (line);
                line.clear();
            }
            else
            {
                line << juce::String::charToString (c);
            }
        }

        // The last line is added even when empty, so empty text gives one empty line.
        lines.add (line);
        return lines;
    }

    bool namesAFile (const juce::File& f)
    {
        return Platform::existsAsFile (f);
    }

    /** The stored text as a list: one key a line, blank lines dropped, the first of keys that
        are equal ignoring case kept. */
    juce::StringArray parseList (const juce::String& stored)
    {
        juce::StringArray keys;
        for (const auto& line : splitLines (stored))
            if (line.containsNonWhitespaceChars())
                keys.add (line);

        // Example: "Kit", "kit", "Pad" becomes "Kit", "Pad".
        vorn::PresetStore::removeDuplicateKeys (keys);
        return keys;
    }

    /** Applies change to the list as it is on disk now, under the settings file's lock, and
        saves it when change altered it: an instance that stars a preset never writes back a
        list read before another instance starred one. False, with error (when given) set,
        when it could not be saved; change may then not have run, and may run more than once
        (each time on a list read afresh). */
    bool changeFavourites (const std::function<void (juce::StringArray&)>& change, juce::String* error)
    {
        juce::String failure;
        // Runs under the store's lock, possibly more than once, each time on the text read afresh.
        const auto changeStored = [&change] (const juce::String& stored)
        {
            auto list = parseList (stored);
            const auto before = list;
            change (list);
            // Returning stored itself when the list is unchanged leaves the text exactly as it
            // was, including blank lines and duplicates that parseList hid.
            return list == before ? stored : list.joinIntoString (vorn::ParamIDs::favouritesSeparator);
        };

        if (vorn::PresetStore::updateGlobalSetting (favouritesKey, changeStored, &failure))
            return true;

        if (error != nullptr)
            *error = vorn::PresetStore::favouritesNotSavedMessage (failure);
        return false;
    }

    // Counts entries equal to key or below it, ignoring case.
    int countKeysUnder (const juce::StringArray& list, const juce::String& key)
    {
        int count = 0;
        for (const auto& e : list)
            if (vorn::PresetStore::isKeyOrUnder (e, key))
                ++count;
        return count;
    }

    /** Moves or drops the stars at or below key (change returns how many it touched) and
        returns their count, whether or not the list could be saved. The error is set only when
        there were stars to carry and they were not saved: a preset that was never starred has
        nothing to lose when the settings file cannot be written. */
    int changeStarsUnder (const juce::String& key, const std::function<int (juce::StringArray&)>& change,
                          juce::String& error)
    {
        int count = 0;
        juce::String notSaved;
        // count is set inside the change, so it holds a value only when the change ran.
        if (changeFavourites ([&] (juce::StringArray& list) { count = change (list); }, &notSaved))
            return count;

        // The change may never have run (a file that cannot be written is refused before it is
        // read under the lock): the stars are those the file still lists.
        count = countKeysUnder (vorn::PresetStore::loadFavourites(), key);
        if (count > 0)
            error = notSaved;
        return count;
    }
}

namespace PresetStore
{
    const juce::String favouriteNotStorableText {
        "That preset cannot be starred: its name or its folder's name holds a character the favorites "
        "list cannot store (a line break or a backslash), or it is not inside the preset bank. Rename it to star it."
    };

    // An empty failure falls back to settingsNotWritableReason, so the message always gives a
    // reason.
    juce::String favouritesNotSavedMessage (const juce::String& failure)
    {
        return "The favorites list could not be saved ("
             + (failure.isNotEmpty() ? failure : juce::String (settingsNotWritableReason))
             + "). Nothing was changed; the stars are as they were.";
    }

    const juce::String favouritesNotSavedText = favouritesNotSavedMessage (settingsNotWritableReason);

    FavouriteKey favouriteKeyFor (const juce::File& preset)
    {
        const auto root = bankRoot();
        // A preset with no path, an empty bank root, or anything not below the root (the root
        // itself included) has no key.
        if (preset.getFullPathName().isEmpty() || root.getFullPathName().isEmpty() || ! preset.isAChildOf (root))
            return {};

        const auto relative = preset.getRelativePathFrom (root);
        // A relative path that climbs out with ".." is refused as well.
        if (relative.isEmpty() || relative.startsWith (".."))
            return {};

        // On this system "/" is the separator; a backslash would be part of a name, which a key
        // cannot carry.
        if (relative.containsChar ('\\') || hasControlCharacter (relative))
            return {};

        // Example: root /home/u/Bank and preset /home/u/Bank/Drums/Kit.VORNPreset give
        // "Drums/Kit.VORNPreset".
        return relative;
    }

    juce::File fileForFavouriteKey (const FavouriteKey& key)
    {
        // Refuses any form that would make the joined path absolute or point outside the root.
        if (key.isEmpty() || key.startsWith ("..") || key.startsWithChar ('/') || key.startsWithChar ('\\')
            || key.startsWithChar ('~') || key.containsChar ('\\') || hasControlCharacter (key))
            return {};

        const auto first = key[0];
        // A letter followed by a colon, as in "C:", would be a drive; for a one-character key,
        // key[1] is zero and the test fails.
        if (((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) && key[1] == ':')
            return {};

        // Every element is checked, so "a/../b" is refused although it starts inside the bank.
        for (const auto& element : juce::StringArray::fromTokens (key, "/", {}))
            if (element == "." || element == "..")
                return {};

        const auto root = bankRoot();
        const auto rootPath = root.getFullPathName();
        if (rootPath.isEmpty())
            return {};

        // The key is appended as it stands; the checks above are what keep the result inside the
        // root.
        return juce::File (rootPath + "/" + key);
    }

    juce::File fileForLoadedPresetKey (const FavouriteKey& key)
    {
        const auto f = fileForFavouriteKey (key);
        // The extension is compared ignoring case.
        if (f.getFullPathName().isEmpty() || ! f.getFileName().endsWithIgnoreCase (ParamIDs::presetExtension))
            return {};
        return f;
    }

    juce::File existingFileForKey (const juce::String& key)
    {
        const auto literal = fileForFavouriteKey (key);
        // An invalid key gives the empty File at once; an exact hit returns without listing any
        // folder.
        if (literal.getFullPathName().isEmpty() || namesAFile (literal))
            return literal;

        // Otherwise walks from the root one element at a time, taking the name as spelled when it
        // exists, else the first entry that equals it ignoring case.
        auto f = bankRoot();
        for (const auto& element : juce::StringArray::fromTokens (key, "/", {}))
        {
            // An empty element, as between two slashes, is skipped.
            if (element.isEmpty())
                continue;

            const auto next = childFile (f, element);
            // An empty result from childFile ends the search with no file.
            if (next.getFullPathName().isEmpty())
                return {};

            if (next.exists())
            {
                f = next;
                continue;
            }

            const auto spellings = Platform::entriesIgnoringCase (next);
            if (spellings.isEmpty())
                return {};

            f = spellings.getFirst();
        }

        // The walk may end on a folder; only a file counts.
        return namesAFile (f) ? f : juce::File();
    }

    juce::StringArray loadFavourites()
    {
        return parseList (readGlobalSetting (favouritesKey));
    }

    // Writes the list as given over whatever is stored, unlike changeFavourites, which edits the
    // list read under the lock.
    bool saveFavourites (const juce::StringArray& keys, juce::String* error)
    {
        juce::String failure;
        if (writeGlobalSetting (favouritesKey, keys.joinIntoString (ParamIDs::favouritesSeparator), &failure))
            return true;

        if (error != nullptr)
            *error = favouritesNotSavedMessage (failure);
        return false;
    }

    bool isFavourite (const juce::File& preset)
    {
        const auto k = favouriteKeyFor (preset);
        return k.isNotEmpty() && indexOfIgnoringCase (loadFavourites(), k) >= 0;
    }

    bool toggleFavourite (const juce::File& preset, juce::String& error)
    {
        error.clear();

        const auto k = favouriteKeyFor (preset);
        if (k.isEmpty())
        {
            error = favouriteNotStorableText;
            return false;
        }

        // Only this star changes; the list it changes is the one on disk at that moment.
        bool wasStarred = false;
        // wasStarred is set on each run of the change, so it reflects the last list read.
        const bool saved = changeFavourites ([&] (juce::StringArray& list)
                                             {
                                                 const int index = indexOfIgnoringCase (list, k);
                                                 wasStarred = index >= 0;
                                                 if (wasStarred)
                                                     list.remove (index);
                                                 else
                                                     list.add (k);
                                             },
                                             &error);
        // Unsaved: the answer is the star as the file still holds it, so the caller shows the
        // state that lasts.
        if (! saved)
            return indexOfIgnoringCase (loadFavourites(), k) >= 0;

        return ! wasStarred;
    }

    int renameFavourites (const juce::File& from, const juce::File& to, juce::String& error)
    {
        error.clear();

        const auto fk = favouriteKeyFor (from);
        if (fk.isEmpty())
            return 0;

        const auto tk = favouriteKeyFor (to);
        // When to lies outside the bank, nothing is rewritten; the stars at or below from come
        // back as a negative count.
        if (tk.isEmpty())
            return -countKeysUnder (loadFavourites(), fk);

        // The comparison is case-sensitive, so a rename that changes only letter case still
        // rewrites the keys.
        if (fk == tk)
            return 0;

        const int prefixLength = fk.length();
        return changeStarsUnder (fk,
                                 [&] (juce::StringArray& list)
                                 {
                                     int count = 0;
                                     for (auto& e : list)
                                         if (isKeyOrUnder (e, fk))
                                         {
                                             // The first fk.length() characters are replaced
                                             // whatever their case: renaming Drums to Beats turns
                                             // "drums/Kit.VORNPreset" into "Beats/Kit.VORNPreset".
                                             e = tk + e.substring (prefixLength);
                                             ++count;
                                         }

                                     // A rename onto a starred key leaves one entry.
                                     if (count > 0)
                                         removeDuplicateKeys (list);
                                     return count;
                                 },
                                 error);
    }

    int removeFavouritesUnder (const juce::File& removed, juce::String& error)
    {
        error.clear();

        const auto k = favouriteKeyFor (removed);
        if (k.isEmpty())
            return 0;

        return changeStarsUnder (k,
                                 [&k] (juce::StringArray& list)
                                 {
                                     int count = 0;
                                     // Walks backwards so that removing entry i does not shift the
                                     // entries still to visit.
                                     for (int i = list.size(); --i >= 0;)
                                         if (isKeyOrUnder (list[i], k))
                                         {
                                             list.remove (i);
                                             ++count;
                                         }
                                     return count;
                                 },
                                 error);
    }

    int pruneFavourites (bool enabled)
    {
        // The disk is asked for gone keys before the lock is taken, on the list as loaded now.
        return enabled ? pruneFavourites (true, goneFavouriteKeys (loadFavourites())) : 0;
    }

    int pruneFavourites (bool enabled, const juce::StringArray& gone)
    {
        if (! enabled || gone.isEmpty())
            return 0;

        int stale = 0;
        const bool saved = changeFavourites ([&stale, &gone] (juce::StringArray& list)
                                             {
                                                 // Reset on each run, since the change may run more
                                                 // than once.
                                                 stale = 0;
                                                 juce::StringArray kept;
                                                 for (const auto& e : list)
                                                     if (! gone.contains (e))
                                                         kept.add (e);

                                                 const int n = list.size();
                                                 stale = n - kept.size();
                                                 // Example: 5 gone of 10 gives 2 × 5 ≥ 10, so none
                                                 // are dropped; 4 of 10 drops 4; 1 of 2 drops 1,
                                                 // since a single key is below the two-key threshold.
                                                 if (stale == 0 || (stale >= 2 && 2 * stale >= n))
                                                     stale = 0;
                                                 else
                                                     list.swapWith (kept);
                                             },
                                             nullptr);
        // A failed save reports zero, even when entries were found gone.
        return saved ? stale : 0;
    }

    juce::StringArray goneFavouriteKeys (const juce::StringArray& keys)
    {
        juce::StringArray gone;
        // Each key costs a disk lookup, and possibly a folder listing for each element that does
        // not match exactly.
        for (const auto& e : keys)
            if (! namesAFile (existingFileForKey (e)))
                gone.add (e);
        return gone;
    }

    juce::StringArray existingFavouriteFiles()
    {
        return existingFavouriteFiles (loadFavourites());
    }

    juce::StringArray existingFavouriteFiles (const juce::StringArray& keys)
    {
        juce::StringArray paths;
        for (const auto& e : keys)
        {
            const auto f = existingFileForKey (e);
            if (namesAFile (f))
                paths.add (f.getFullPathName());
        }

        if (paths.size() >= 2)
            std::sort (paths.begin(), paths.end(), pathLess);

        return paths;
    }

    bool isKeyOrUnder (const juce::String& entry, const juce::String& key)
    {
        // An empty key matches nothing, so it can never select the whole list.
        if (key.isEmpty())
            return false;

        // The appended slash keeps a sibling such as "Drums2/Kit" from counting as below "Drums".
        return Platform::equalsIgnoringCase (entry, key) || startsWithIgnoringCase (entry, key + "/");
    }

    // Keeps the order of first appearance; each key is compared with every key kept so far.
    void removeDuplicateKeys (juce::StringArray& keys)
    {
        juce::StringArray kept;
        for (const auto& k : keys)
            if (indexOfIgnoringCase (kept, k) < 0)
                kept.add (k);

        keys.swapWith (kept);
    }
}

} // namespace vorn
