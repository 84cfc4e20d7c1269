/*
 * Checks and normalises the text that users give presets: names, file names, tags, tag lists and
 * descriptions, plus the mode suffix on a name and the mode sentence in a note. It also folds text
 * and queries for searching. Most helpers turn a String into an array of code points, so they can
 * trim, compare and change case one code point at a time through Platform's character functions,
 * and then rebuild the String through UTF-32. Each check returns an empty string when the text is
 * acceptable, and otherwise the first problem as a message. Search folds the query and the preset
 * text the same way, and matchesQueryWord then tests each query word as a substring.
 */
#include "presets/TextRules.h"

#include "platform/Platform.h"

#include <string>

namespace vorn
{

namespace PresetStore
{
    // The order gives the mode numbers: applyModeToName adds entry mode - 1 for modes 1 to 4.
    const juce::StringArray modeSuffixes {
        juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 MID")),
        juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 SIDE")),
        juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 L")),
        juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 R")),
    };
}

namespace
{
    using CodePoints = std::basic_string<juce::juce_wchar>;

    // Reads the string as decoded code points up to its terminating zero, so the result never
    // holds a zero.
    CodePoints toCodePoints (const juce::String& s)
    {
        CodePoints out;
        out.reserve ((size_t) s.length());
        for (auto p = s.getCharPointer(); ! p.isEmpty();)
            out.push_back (p.getAndAdvance());
        return out;
    }

    // c_str supplies the zero terminator that the UTF-32 pointer reads up to.
    juce::String fromCodePoints (const CodePoints& s)
    {
        return juce::String (juce::CharPointer_UTF32 (s.c_str()));
    }

    // Gives back s itself when there is nothing to trim, so the String is not rebuilt.
    juce::String trimmedEnd (const juce::String& s)
    {
        auto cps = toCodePoints (s);
        size_t end = cps.size();
        while (end > 0 && Platform::isWhiteSpace (cps[end - 1]))
            --end;
        return end == cps.size() ? s : fromCodePoints (cps.substr (0, end));
    }

    // Uses Platform::isWhiteSpace on each end, so the code points it counts as white space are
    // trimmed as well as ASCII blanks.
    juce::String trimmed (const juce::String& s)
    {
        auto cps = toCodePoints (s);
        size_t begin = 0, end = cps.size();
        while (begin < end && Platform::isWhiteSpace (cps[begin]))
            ++begin;
        while (end > begin && Platform::isWhiteSpace (cps[end - 1]))
            --end;
        return (begin == 0 && end == cps.size()) ? s : fromCodePoints (cps.substr (begin, end - begin));
    }

    juce::String toUpper (const juce::String& s)
    {
        auto cps = toCodePoints (s);
        for (auto& c : cps)
            c = Platform::toUpperCase (c);
        return fromCodePoints (cps);
    }

    // Lengths must match first. Then each pair of code points is equal if they are identical or
    // have the same upper case: "Warm" and "WARM" are equal.
    bool equalsIgnoringCase (const juce::String& a, const juce::String& b)
    {
        const auto x = toCodePoints (a), y = toCodePoints (b);
        if (x.size() != y.size())
            return false;

        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] != y[i] && Platform::toUpperCase (x[i]) != Platform::toUpperCase (y[i]))
                return false;

        return true;
    }

    // Only code points below 0x20 count here, unlike isInvisibleMark, which also covers 0x7f to
    // 0x9f.
    bool hasControlCharacter (const juce::String& s)
    {
        for (auto p = s.getCharPointer(); ! p.isEmpty();)
            if (p.getAndAdvance() < 0x20)
                return true;
        return false;
    }

    // The number of bytes the code point takes in UTF-8: 0x41 takes 1, 0xe9 takes 2, and 0x4e2d
    // takes 3.
    int utf8Length (juce::juce_wchar c) noexcept
    {
        return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }

    juce::String plural (int n)
    {
        return n == 1 ? juce::String() : juce::String ("s");
    }

    // Matches the whole name in upper case, or the part before the first dot after trimming. So
    // "aux .preset" gives the base "AUX " and, once trimmed, "AUX", which is reserved.
    bool isReservedName (const juce::String& s)
    {
        static const char* const reserved[] = {
            "CON", "PRN", "AUX", "NUL",
            "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
            "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
        };

        const auto upper = toUpper (s);
        const auto base = trimmed (upper.upToFirstOccurrenceOf (".", false, false));

        for (const char* r : reserved)
            if (upper == r || base == r)
                return true;

        return false;
    }

    // Covers every C0 control, including tab and newline, DEL, the C1 range and the listed single
    // code points and ranges. sanitiseText drops all of these wherever they stand.
    bool isInvisibleMark (juce::juce_wchar c) noexcept
    {
        return c <= 0x1f
            || (c >= 0x7f && c <= 0x9f)
            || c == 0x061c || c == 0x200e || c == 0x200f
            || (c >= 0x202a && c <= 0x202e)
            || (c >= 0x2066 && c <= 0x2069)
            || c == 0xfeff;
    }

    // U+00C0 to U+017F, sixteen to a row; nullptr leaves the code point as it is.
    const char* const latinFolds[192] = {
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",            // U+00C0
        "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "t", "ss",        // U+00D0
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",            // U+00E0
        "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "t", "y",         // U+00F0
        "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",             // U+0100
        "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",             // U+0110
        "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",             // U+0120
        "i", "i", "j", "j", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",             // U+0130
        "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",             // U+0140
        "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",           // U+0150
        "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",             // U+0160
        "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",             // U+0170
    };

    // ASCII is lower-cased. U+00C0 to U+017F are replaced from latinFolds at index c - 0xc0, and
    // an entry may be two letters: 0xc6 gives index 6, "ae". A null entry keeps the code point.
    // The listed quote, dash and space code points become their ASCII forms. Anything else below
    // 0x10000 is lower-cased, and higher code points stay as they are.
    void appendFolded (CodePoints& out, juce::juce_wchar c)
    {
        if (c < 0x80)
        {
            out.push_back (Platform::toLowerCase (c));
            return;
        }

        if (c >= 0xc0 && c <= 0x17f)
        {
            if (const char* folded = latinFolds[c - 0xc0])
                for (const char* f = folded; *f != 0; ++f)
                    out.push_back ((juce::juce_wchar) *f);
            else
                out.push_back (c);
            return;
        }

        switch (c)
        {
            case 0x2018: case 0x2019: case 0x201b:
                // Each case returns at once, so these code points skip the lower-casing at the
                // end.
                out.push_back ('\''); return;
            case 0x201c: case 0x201d: case 0x201e:
                out.push_back ('"'); return;
            case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
                out.push_back ('-'); return;
            case 0x00a0: case 0x2007: case 0x202f:
                out.push_back (' '); return;
            case 0x201a:
                out.push_back (c); return;
            default:
                break;
        }

        out.push_back (c < 0x10000 ? Platform::toLowerCase (c) : c);
    }

    // The marker that isTempFileName looks for. It is the same text that temporary names of the
    // settings file carry.
    const juce::String temporaryMarker { "_temp" };
}

namespace PresetStore
{
    // The checks run on the trimmed name in this order, and the first one that fails gives the
    // message. Surrounding blanks therefore never cause a refusal.
    juce::String checkPresetName (const juce::String& name)
    {
        const auto s = trimmed (name);

        if (s.isEmpty())
            return "the name is empty.";

        if (s.containsAnyOf ("/\\:*?\"<>|"))
            return "names cannot contain  / \\ : * ? \" < > |";

        // The limit is in UTF-8 bytes, not characters: 30 characters of 2 bytes each count as 60.
        if ((int) s.getNumBytesAsUTF8() > maxNameBytes)
            return "that name is too long (the limit is " + juce::String (maxNameBytes)
                 + " bytes - accented or emoji characters cost 2-4 bytes each).";

        if (hasControlCharacter (s))
            return "names cannot contain control characters.";

        if (s.startsWithChar ('.'))
            return "a leading dot makes a hidden file the browser cannot show.";

        if (s.endsWithChar ('.'))
            return "names cannot end with a dot.";

        if (isReservedName (s))
            return "that name is reserved on Windows.";

        return {};
    }

    // Uses the last "_temp". A match at index 0, or none at all, is refused, so a name must have a
    // stem. The rest must be 1 to 8 lower-case hexadecimal digits: "Pad_temp0f3" passes, while
    // "Pad_tempFF" and "Pad_temp" do not.
    bool isTempFileName (const juce::String& name)
    {
        const int at = name.lastIndexOf (temporaryMarker);
        if (at <= 0)
            return false;

        const auto rest = name.substring (at + temporaryMarker.length());
        const int n = rest.length();
        return n >= 1 && n <= 8 && rest.containsOnly ("0123456789abcdef");
    }

    // A preset named like a temporary file could not be told apart from one by isTempFileName, so
    // such names are refused for files as well.
    juce::String checkPresetFileName (const juce::String& name)
    {
        const auto error = checkPresetName (name);
        if (error.isNotEmpty())
            return error;

        if (isTempFileName (trimmed (name)))
            return "names ending in _temp and 1 to 8 digits or letters a-f are kept for temporary "
                   "save files, which the browser never lists.";

        return {};
    }

    // Tags are measured in characters (String::length), while names are measured in UTF-8 bytes.
    juce::String checkTag (const juce::String& tag)
    {
        const auto s = trimmed (tag);

        if (s.isEmpty())
            return "a tag cannot be empty.";

        if (s.containsChar (','))
            return "a tag cannot contain a comma - the comma is what separates one tag from the next.";

        if (hasControlCharacter (s))
            return "a tag cannot contain control characters.";

        if (s.startsWithChar ('#'))
            return "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", "
                   "so a tag that started with one could never be searched for.";

        const int over = s.length() - maxTagCharacters;
        if (over > 0)
            return "that tag is " + juce::String (over) + " character" + plural (over)
                 + " too long (the limit is " + juce::String (maxTagCharacters) + ").";

        return {};
    }

    // Splitting comes first, so empty pieces between commas are dropped without a message. The
    // count limit is checked before the tags themselves. Each tag is compared, ignoring case, only
    // with the tags before it, so the message names the later tag first.
    juce::String checkTagList (const juce::String& tagsText)
    {
        const auto tags = splitTags (tagsText);

        if (tags.size() > maxTags)
            return "that is " + juce::String (tags.size()) + " tags; the limit is " + juce::String (maxTags) + ".";

        for (int i = 0; i < tags.size(); ++i)
        {
            const auto error = checkTag (tags[i]);
            if (error.isNotEmpty())
                return error;

            for (int j = 0; j < i; ++j)
                if (equalsIgnoringCase (tags[j], tags[i]))
                    return "\"" + tags[i] + "\" and \"" + tags[j]
                         + "\" are the same tag (case does not make two). Remove one.";
        }

        return {};
    }

    // Only the length after trimming is checked, in characters.
    juce::String checkDescription (const juce::String& text)
    {
        const int over = trimmed (text).length() - maxDescriptionCharacters;
        if (over > 0)
            return "description is " + juce::String (over) + " character" + plural (over)
                 + " over; the strip shows " + juce::String (maxDescriptionCharacters) + ".";

        return {};
    }

    // Splits at every comma, trims each piece and drops empty ones: "warm, ,pad," gives "warm" and
    // "pad".
    juce::StringArray splitTags (const juce::String& text)
    {
        juce::StringArray tags;
        int start = 0;

        for (;;)
        {
            const int comma = text.indexOfChar (start, ',');
            const auto piece = trimmed (text.substring (start, comma < 0 ? text.length() : comma));
            if (piece.isNotEmpty())
                tags.add (piece);

            if (comma < 0)
                break;
            start = comma + 1;
        }

        return tags;
    }

    // Joining with commas and splitting again also splits any element that contains a comma and
    // drops empty ones, before rejoining with ", ".
    juce::String normaliseTagsText (const juce::StringArray& tags)
    {
        return splitTags (tags.joinIntoString (",")).joinIntoString (", ");
    }

    // Drops invisible marks anywhere and white space at the start, then trims white space at the
    // end. It then cuts at a code point boundary, so the result holds at most maxSanitisedBytes
    // UTF-8 bytes.
    juce::String sanitiseText (const juce::String& text)
    {
        // Read only as far as the result needs: once more than the limit is kept and it ends in
        // something other than white space, trimming the end can no longer shorten it below
        // the limit, and the rest of the text (a description of a megabyte, say) is never
        // looked at.
        CodePoints kept;
        int keptBytes = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (isInvisibleMark (c) || (kept.empty() && Platform::isWhiteSpace (c)))
                continue;

            kept.push_back (c);
            keptBytes += utf8Length (c);
            // Stopping only after a character that is not white space means that trimming the end
            // can never bring the text back under the limit.
            if (keptBytes > maxSanitisedBytes && ! Platform::isWhiteSpace (c))
                break;
        }

        size_t end = kept.size();
        while (end > 0 && Platform::isWhiteSpace (kept[end - 1]))
            --end;

        // Only whole code points are kept. With a limit of 10, nine ASCII letters followed by a
        // 2-byte character keep the nine letters, 9 bytes.
        int bytes = 0;
        size_t keep = 0;
        while (keep < end && bytes + utf8Length (kept[keep]) <= maxSanitisedBytes)
            bytes += utf8Length (kept[keep++]);

        kept.resize (keep);
        return fromCodePoints (kept);
    }

    // Removes mode suffixes from the end again and again, trimming the end between them, so a name
    // with two stacked suffixes loses both. It then trims the whole name and, if asked, adds the
    // one suffix for mode.
    juce::String applyModeToName (const juce::String& name, bool add, int mode)
    {
        auto s = trimmedEnd (name);

        for (bool found = true; found;)
        {
            found = false;
            for (const auto& suffix : modeSuffixes)
                if (s.endsWith (suffix))
                {
                    s = trimmedEnd (s.dropLastCharacters (suffix.length()));
                    found = true;
                    break;
                }
        }

        s = trimmed (s);

        // With add false or mode outside 1 to modeSuffixes.size(), the name is left without any
        // suffix.
        if (add && mode >= 1 && mode <= modeSuffixes.size())
            s += modeSuffixes[mode - 1];

        return s;
    }

    // Removes leading "Saved in ... mode." sentences, any number of them, and then puts the
    // sentence for mode in front. Example: "Saved in L mode. Warm" with mode 1 gives "Saved in MID
    // mode. Warm".
    juce::String applyModeToNote (const juce::String& note, bool add, int mode)
    {
        static const char* const words[] = { "MID", "SIDE", "L", "R" };
        auto sentence = [] (const char* word) { return "Saved in " + juce::String (word) + " mode."; };

        auto s = trimmed (note);

        for (bool found = true; found;)
        {
            found = false;
            for (const char* w : words)
            {
                const auto label = sentence (w);
                if (s.startsWith (label))
                {
                    s = trimmed (s.substring (label.length()));
                    found = true;
                    break;
                }
            }
        }

        // The 4 is the size of words, which is indexed at mode - 1.
        if (add && mode >= 1 && mode <= 4)
            s = sentence (words[mode - 1]) + (s.isEmpty() ? juce::String() : " " + s);

        return s;
    }

    juce::String foldForSearch (const juce::String& text)
    {
        CodePoints out;
        out.reserve ((size_t) text.length());
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            appendFolded (out, p.getAndAdvance());
        return fromCodePoints (out);
    }

    // The query is folded before it is split, so the spaces that appendFolded maps to ' ' also
    // separate words.
    juce::StringArray splitQuery (const juce::String& query)
    {
        const auto folded = foldForSearch (query);
        juce::StringArray words;
        int start = 0;

        for (;;)
        {
            const int end = folded.indexOfAnyOf (" \t\r\n", start);
            const auto word = trimmed (folded.substring (start, end < 0 ? folded.length() : end));
            if (word.isNotEmpty())
                words.add (word);

            if (end < 0)
                break;
            start = end + 1;
        }

        return words;
    }

    // word and the texts are expected to be folded already. A "#" word is matched against the tags
    // only, as a substring. A bare "#" matches any preset that has at least one tag, and an empty
    // word matches everything.
    bool matchesQueryWord (const juce::String& word, const juce::String& foldedText,
                           const juce::StringArray& foldedTags)
    {
        if (word.startsWithChar ('#'))
        {
            const auto rest = word.substring (1);
            if (foldedTags.isEmpty())
                return false;
            if (rest.isEmpty())
                return true;

            for (const auto& tag : foldedTags)
                if (tag.contains (rest))
                    return true;

            return false;
        }

        return word.isEmpty() || foldedText.contains (word);
    }

    // Only the first code point changes, through Platform::toUpperCase, and the rest is copied as
    // it is.
    juce::String capitaliseFirst (const juce::String& text)
    {
        if (text.isEmpty())
            return text;

        auto p = text.getCharPointer();
        const auto first = p.getAndAdvance();
        return juce::String::charToString (Platform::toUpperCase (first)) + juce::String (p);
    }
}

} // namespace vorn
