/*
 * Checks that raw entry-name bytes become a name only when they are strict UTF-8 and name exactly
 * one entry, and that every way of reading a folder keeps that rule. The first test drives the
 * decoders directly with a table of byte strings. The others make entries on disk from raw bytes
 * through RawEntries, then list them with forEachEntry, forEachEntryKind and an OpenedFolder, look
 * them up by letter case, and resolve a link. A name that fails the check is left out rather than
 * shown in some altered form.
 */
#include "platform/OpenedFolder.h"
#include "platform/Platform.h"

#include "presets/StoreFixture.h"
#include "support/RawNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorn;
using TestSupport::RawEntries;

namespace
{
    // Passes the length along with the data, so bytes after an embedded NUL, as in the "a\0b"
    // case, still reach the decoder.
    bool decodes (const std::string& bytes, juce::String& name)
    {
        return Platform::entryNameFromBytes (bytes.data(), bytes.size(), name);
    }

    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}

TEST (EntryNames, OnlyStrictUtf8NamingOneEntryBecomesText)
{
    struct Case
    {
        std::string bytes;
        // Whether entryNameFromBytes should accept the bytes; the encoding check alone is expected
        // to accept a few more.
        bool usable;
    };

    for (const auto& c : { Case { "Kick.VORNPreset", true },
                           Case { "Stra\xc3\x9f" "e", true },                // two bytes
                           Case { "\xe6\x97\xa5\xe6\x9c\xac", true },        // three bytes
                           Case { "\xf0\x9f\x98\x80 pad", true },            // four bytes
                           Case { "\xf4\x8f\xbf\xbf", true },                // U+10FFFF
                           Case { "\xed\x9f\xbf", true },                    // U+D7FF, below the surrogates
                           Case { "\xee\x80\x80", true },                    // U+E000, above them
                           Case { "...", true },
                           Case { ".hidden", true },
                           Case { "", false },
                           Case { ".", false },
                           Case { "..", false },
                           Case { "a/b", false },
                           Case { std::string ("a\0b", 3), false },
                           Case { "\xc0\x80", false },                       // overlong NUL
                           Case { "\xc1\xbf", false },
                           Case { "\xe0\x9f\xbf", false },                   // overlong, three bytes
                           Case { "\xf0\x8f\xbf\xbf", false },               // overlong, four bytes
                           Case { "\xed\xbf\xbf", false },                   // surrogate
                           Case { "\xf4\x90\x80\x80", false },
                           Case { "\xf5\x80\x80\x80", false },
                           Case { "\xc3", false },
                           Case { "\xf0\x9f\x98", false },
                           Case { "\xe2\x28\xa1", false },                   // continuation missing
                           Case { "\xbf", false } })
    {
        // Traces the case as hex, so a failure names its bytes without printing them raw.
        SCOPED_TRACE (juce::String::toHexString (c.bytes.data(), (int) c.bytes.size()).toStdString());
        // Starts non-empty so the test can see that a refused name is cleared rather than left as
        // it was.
        juce::String name ("before");
        EXPECT_EQ (decodes (c.bytes, name), c.usable);
        // Encoding and naming are separate rules: ".", "..", "a/b" and no bytes at all are valid
        // encoding, yet none of them names a single entry, so only isStrictUtf8 accepts them.
        EXPECT_EQ (Platform::isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.usable || c.bytes == "." || c.bytes == ".."
                                                                                      || c.bytes == "a/b" || c.bytes.empty());
        if (c.usable)
            EXPECT_EQ (std::string (name.toRawUTF8()), c.bytes);
        else
            EXPECT_TRUE (name.isEmpty());
    }

    // The shared list of unusable names, which the next test also puts on disk, must each be
    // refused as well.
    for (const auto& n : TestSupport::unusableNames())
    {
        SCOPED_TRACE (n.what);
        juce::String name;
        EXPECT_FALSE (decodes (n.bytes, name));
    }
}

using EntryNamesOnDisk = StoreTest;

TEST_F (EntryNamesOnDisk, ListingsLeaveOutNamesThatAreNotText)
{
    RawEntries raw;
    for (const auto& n : TestSupport::unusableNames())
    {
        SCOPED_TRACE (n.what);
        const auto at = RawEntries::path (root(), n.bytes);
        // Names carrying the preset suffix are made as files and the rest as folders, so both
        // kinds of entry are checked.
        ASSERT_TRUE (n.bytes.find (".VORNPreset") != std::string::npos ? raw.file (at) : raw.folder (at));
    }

    // One valid non-ASCII file and one valid non-ASCII folder: the only entries any listing should
    // report.
    ASSERT_TRUE (raw.file (RawEntries::path (root(), "Stra\xc3\x9f" "e.VORNPreset")));
    ASSERT_TRUE (raw.folder (RawEntries::path (root(), "\xf0\x9f\x98\x80")));

    juce::StringArray seen, kinds;
    EXPECT_TRUE (Platform::forEachEntry (root(), [&] (const juce::String& name, const Platform::EntryInfo* info)
                                         {
                                             seen.add (name);
                                             EXPECT_NE (info, nullptr);
                                             return true;
                                         }));
    // A "/" is appended to folders, so the comparison below also checks the kind reported for each
    // entry.
    EXPECT_TRUE (Platform::forEachEntryKind (root(), [&] (const juce::String& name, Platform::EntryInfo::Kind kind)
                                             {
                                                 kinds.add (name + (kind == Platform::EntryInfo::Kind::folder ? "/" : ""));
                                                 return true;
                                             }));
    juce::StringArray opened;
    EXPECT_TRUE (Platform::OpenedFolder (root(), root()).forEachEntry ([&] (const juce::String& name, const Platform::EntryInfo* info)
                                                                        {
                                                                            opened.add (name);
                                                                            EXPECT_NE (info, nullptr);
                                                                            return true;
                                                                        }));
    // Sorted first, since no listing order is assumed.
    seen.sort (false);
    kinds.sort (false);
    opened.sort (false);
    EXPECT_EQ (seen, juce::StringArray (utf8 ("Stra\xc3\x9f" "e.VORNPreset"), utf8 ("\xf0\x9f\x98\x80")));
    EXPECT_EQ (kinds, juce::StringArray (utf8 ("Stra\xc3\x9f" "e.VORNPreset"), utf8 ("\xf0\x9f\x98\x80/")));
    EXPECT_EQ (opened, seen);

    // The lookups by letter case list the folder too: only the real name is found.
    EXPECT_EQ (Platform::entriesIgnoringCase (inBank (utf8 ("STRASSE.VORNPreset"))).size(), 0);
    // Only the case of each letter is ignored: the lowercase spelling finds the file, while the
    // all-capitals spelling above, which differs in more than case, finds nothing.
    EXPECT_EQ (Platform::entriesIgnoringCase (inBank (utf8 ("stra\xc3\x9f" "e.vornpreset"))),
               juce::Array<juce::File> ({ inBank (utf8 ("Stra\xc3\x9f" "e.VORNPreset")) }));
    EXPECT_FALSE (Platform::existsIgnoringCase (inBank (juce::String::repeatedString ("A", 100) + ".VORNPreset")));
}

TEST_F (EntryNamesOnDisk, ALinkWhoseTargetIsNotTextIsNotFollowed)
{
    const auto link = inBank ("link");
    ASSERT_EQ (::symlink ("\xc0\xae\xc0\xae/\xc0\xae\xc0\xae", link.getFullPathName().toRawUTF8()), 0);
    // resolveLinks hands back the link's own path, so nothing beyond the link is reached.
    EXPECT_EQ (Platform::resolveLinks (link), link);
    link.deleteFile();
}
