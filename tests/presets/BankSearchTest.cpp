/*
 * Tests for BankSearch::run over an index that BankWalker builds from a small bank on disk. The
 * tests check that every word of a query must match, that "#" words look only at tags, and that
 * query and preset text are folded to the same form. They also cover hidden paths, the
 * favourites-only star filter, placeholders that were never read, and the cap on returned rows
 * while every match is still counted. The fixture writes and indexes five presets before each
 * test. The search helper runs a query and turns each row into a path relative to the bank,
 * without its extension.
 */
#include "presets/BankSearch.h"

#include "BankFixture.h"
#include "presets/TextRules.h"

using namespace vorn;

using vorn::BankIndex;
using vorn::BankSearch;
using vorn::BankWalker;

namespace
{
    // Each test gets a fresh bank of two presets in Drums, two in the root and one in Keys,
    // indexed with no previous index, so their descriptions and tags are searchable.
    class BankQuery : public BankTest
    {
    protected:
        void SetUp() override
        {
            BankTest::SetUp();
            // Kick A and Snare share the tag 808 and Kick C has no tags, so a bare "#" leaves Kick
            // C out. The Keys preset mixes ß, Æ, ø and é for the folding test.
            writePreset ("Drums/Kick A", "Punchy and short", { "808", "Punchy" });
            writePreset ("Drums/Kick B", "Long tail", { "909" });
            writePreset ("Kick C", "No tags at all");
            writePreset ("Snare", "Crack", { "808" });
            writePreset (utf8 ("Keys/Straße"), utf8 ("Ærøskøbing café at night"), { utf8 ("Wärm"), "lo fi" });
            // An index that cannot be built ends the test here instead of letting every search
            // fail on its own.
            ASSERT_TRUE (BankWalker::buildIndex (root(), nullptr, &index, nullptr));
        }

        /** The rows of a query as paths relative to the bank root. */
        juce::StringArray search (const juce::String& query, std::function<bool (const juce::String&)> hidden = {},
                                  bool starFilter = false, const juce::StringArray& favourites = {}) const
        {
            // splitQuery turns the text into words; hidden, starFilter and favourites go through
            // unchanged.
            const auto result = BankSearch::run (&index, PresetStore::splitQuery (query), hidden, starFilter, favourites);
            // Five presets never reach the row cap, so here every match must also be a row.
            EXPECT_EQ (result.matchCount, result.rows.size());
            juce::StringArray relative;
            for (const auto& r : result.rows)
                relative.add (juce::File (r).getRelativePathFrom (root()).upToLastOccurrenceOf (".", false, false));
            return relative;
        }

        BankIndex index;
    };
}

TEST_F (BankQuery, EveryWordMustMatch)
{
    struct Case
    {
        const char* query;
        std::vector<const char*> rows;
    };

    // Worked case: in "kick #808", "kick" matches the names Kick A, B and C, while "#808" matches
    // only the tags of Kick A and Snare, so only Kick A has both. In the last case, Kick C's
    // description holds "tags", so the bare word finds it where "#tags" does not; surrounding
    // spaces and the tab are dropped and case is ignored.
    const Case cases[] = {
        { "kick", { "Drums/Kick A", "Drums/Kick B", "Kick C" } },
        { "kick #808", { "Drums/Kick A" } },
        { "#808", { "Drums/Kick A", "Snare" } },
        { "#80", { "Drums/Kick A", "Snare" } },
        { "#", { "Drums/Kick A", "Drums/Kick B", "Keys/Straße", "Snare" } },
        { "# kick", { "Drums/Kick A", "Drums/Kick B" } },
        { "#punchy short", { "Drums/Kick A" } },
        { "drums", { "Drums/Kick A", "Drums/Kick B" } },   // the folder is searched
        { "tail", { "Drums/Kick B" } },                     // the description
        { "909", { "Drums/Kick B" } },                      // the tags, also without "#"
        { "kick tail 909", { "Drums/Kick B" } },
        { "kick snare", {} },
        { "#tags", {} },                                    // "#" looks in the tags only
        { "  KICK\tTAGS  ", { "Kick C" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query);
        // Expected rows go through utf8 so that "Keys/Straße" compares equal to the path built
        // from the file.
        juce::StringArray expected;
        for (const auto* r : c.rows)
            expected.add (utf8 (r));
        // Rows come back in index order, which is the order each expected list is written in.
        EXPECT_EQ (search (c.query), expected);
    }
}

TEST_F (BankQuery, QueryAndPresetsAreFoldedAlike)
{
    // Every spelling folds to the same form as the preset's text: "STRASSE" and "Straße" meet,
    // "aeroskobing" meets "Ærøskøbing", "#lo" matches part of the tag "lo fi", and "keys" matches
    // the folder.
    for (const char* query : { "STRASSE", "strasse", "Straße", "aeroskobing", "ÆRØSKØBING", "CAFE", "café", "#warm",
                               "#WÄRM", "#lo", "keys" })
    {
        SCOPED_TRACE (query);
        EXPECT_EQ (search (utf8 (query)), juce::StringArray ({ utf8 ("Keys/Straße") }));
    }
}

TEST_F (BankQuery, NoWordsOrNoIndexFindNothing)
{
    // An empty word list finds nothing even with a full index, and a null index finds nothing even
    // with a word.
    EXPECT_EQ (BankSearch::run (&index, {}, {}, false, {}).matchCount, 0);
    EXPECT_EQ (BankSearch::run (nullptr, PresetStore::splitQuery ("kick"), {}, false, {}).matchCount, 0);
}

TEST_F (BankQuery, RemovedPathsAreSkipped)
{
    // Full paths, because the hidden callback is asked about each row's full path.
    const auto gone = inBank ("Drums/Kick A.VORNPreset").getFullPathName();
    // The trailing slash hides only what lies inside Keys, not a sibling whose name merely begins
    // with "Keys".
    const auto goneFolder = inBank ("Keys").getFullPathName() + "/";
    auto hidden = [&] (const juce::String& path) { return path == gone || path.startsWith (goneFolder); };

    EXPECT_EQ (search ("kick", hidden), juce::StringArray ({ "Drums/Kick B", "Kick C" }));
    // A bare "#" would give Kick A, Kick B, Keys/Straße and Snare; hiding removes Kick A and the
    // whole Keys folder.
    EXPECT_EQ (search ("#", hidden), juce::StringArray ({ "Drums/Kick B", "Snare" }));
}

TEST_F (BankQuery, TheStarConsidersFavouritesOnly)
{
    // With the star on and no favourites, no preset is considered.
    EXPECT_EQ (search ("kick", {}, true, {}), juce::StringArray());
    // Favourites are relative paths. The lower-cased one still selects Kick A, so the test expects
    // case to be ignored there. Snare is a favourite but does not contain "kick".
    EXPECT_EQ (search ("kick", {}, true, { "drums/kick a.vornpreset", "Snare.VORNPreset" }),
               juce::StringArray ({ "Drums/Kick A" }));
    // Both favourites carry the tag 808, so both come back.
    EXPECT_EQ (search ("#808", {}, true, { "drums/kick a.vornpreset", "Snare.VORNPreset" }),
               juce::StringArray ({ "Drums/Kick A", "Snare" }));
}

TEST_F (BankQuery, PlaceholdersAreFoundByNameAndFolderOnly)
{
    BankIndex unread;
    int budget = 0;
    // A budget of 0 lets the walk list every preset without reading any, leaving all five as
    // placeholders.
    BankWalker::walkBank (root(), root(), nullptr, &unread, nullptr, budget);
    ASSERT_EQ (unread.unreadCount, 5);

    auto count = [&unread] (const char* query)
    {
        return BankSearch::run (&unread, PresetStore::splitQuery (query), {}, false, {}).matchCount;
    };
    // Three names contain "kick" and two presets lie in Drums. "tail" needs an unread description
    // and "#" needs tags, so both find none.
    EXPECT_EQ (count ("kick"), 3);
    EXPECT_EQ (count ("drums"), 2);
    EXPECT_EQ (count ("tail"), 0);
    EXPECT_EQ (count ("#"), 0);
}

TEST_F (BankQuery, AtMost500RowsAndEveryMatchCounted)
{
    // Adds Hit 0 to Hit 699 to the fixture's five, each described "one shot".
    for (int i = 0; i < 700; ++i)
        writePreset ("Hits/Hit " + juce::String (i), "one shot");

    BankIndex big;
    ASSERT_TRUE (BankWalker::buildIndex (root(), nullptr, &big, nullptr));

    const auto result = BankSearch::run (&big, PresetStore::splitQuery ("hit shot"), {}, false, {});
    // All 700 matches are counted while only maxRows of them become rows.
    EXPECT_EQ (result.matchCount, 700);
    ASSERT_EQ (result.rows.size(), BankSearch::maxRows);

    // The first 500 in index order (natural order: Hit 2 before Hit 10).
    for (int i = 0; i < BankSearch::maxRows; ++i)
        EXPECT_EQ (result.rows[i], inBank ("Hits/Hit " + juce::String (i) + ".VORNPreset").getFullPathName());

    // Hiding some of them makes room for later ones; the count follows.
    auto hidden = [] (const juce::String& path) { return path.endsWith ("/Hit 0.VORNPreset") || path.endsWith ("/Hit 1.VORNPreset"); };
    // Hiding Hit 0 and Hit 1 leaves 698 matches, and the 500 rows become Hit 2 through Hit 501.
    const auto fewer = BankSearch::run (&big, PresetStore::splitQuery ("hit shot"), hidden, false, {});
    EXPECT_EQ (fewer.matchCount, 698);
    EXPECT_EQ (fewer.rows[0], inBank ("Hits/Hit 2.VORNPreset").getFullPathName());
    EXPECT_EQ (fewer.rows[BankSearch::maxRows - 1], inBank ("Hits/Hit 501.VORNPreset").getFullPathName());
}
