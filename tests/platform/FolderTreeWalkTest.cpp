#include "platform/FolderTreeWalk.h"

#include "presets/StoreFixture.h"
#include "support/NestedFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vorn;

namespace
{
    using FolderTreeWalkTest = StoreTest;

    struct Seen
    {
        juce::StringArray paths;    // relative to the root, "/" between names
        int deepest = -1;
        int asks = 0;
        int askBeforeLastVisit = 0;
    };

    Seen walk (const juce::File& root, int maxDepth, int stopAtAsk = 0,
               Platform::FolderTreeWalk::Outcome expected = Platform::FolderTreeWalk::Outcome::walked)
    {
        Seen seen;
        const auto outcome = Platform::FolderTreeWalk::walk (root, maxDepth, [&]
        {
            ++seen.asks;
            return stopAtAsk > 0 && seen.asks >= stopAtAsk;
        },
        [&] (const Platform::OpenedFolder& folder, const juce::String& name, Platform::EntryInfo::Kind, int depth)
        {
            seen.paths.add (folder.getFolder().getChildFile (name).getRelativePathFrom (root));
            seen.deepest = juce::jmax (seen.deepest, depth);
            seen.askBeforeLastVisit = seen.asks;
        });
        EXPECT_EQ (outcome, expected);
        return seen;
    }
}

TEST_F (FolderTreeWalkTest, ADeepTreeIsWalkedOnlyDownToTheDepthLimit)
{
    constexpr int limit = 32;
    const TestSupport::NestedFolders nested (root(), 200);
    ASSERT_TRUE (nested.isComplete());

    const auto seen = walk (root(), limit);

    // The root and the 32 folders below it are listed, each holding "d" and "f"; the "d" in
    // the last one is seen but not entered.
    EXPECT_EQ (seen.deepest, limit);
    EXPECT_EQ (seen.paths.size(), 1 + 2 * limit);
    const auto deepestFolder = nested.at (limit + 1).getRelativePathFrom (root());
    EXPECT_TRUE (seen.paths.contains (deepestFolder));
    EXPECT_FALSE (seen.paths.contains (deepestFolder + "/f"));

    // Asked to stop before each entry and each step back up, never more.
    EXPECT_LE (seen.asks, 3 * (limit + 2));
}

TEST_F (FolderTreeWalkTest, LinksAreSeenAsLinksAndNeverEntered)
{
    const auto elsewhere = TestSupport::isolatedHome().getChildFile ("elsewhere");
    writeText (elsewhere.getChildFile ("x.VORNPreset"), "outside");
    writeText (inBank ("Real/a.VORNPreset"), "a");
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), inBank ("Real/Shared").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("..", inBank ("Real/Up").getFullPathName().toRawUTF8()), 0);

    juce::StringArray links;
    Platform::FolderTreeWalk::walk (root(), 32, {}, [&] (const Platform::OpenedFolder& folder, const juce::String& name,
                                                         Platform::EntryInfo::Kind kind, int)
    {
        if (kind == Platform::EntryInfo::Kind::link)
            links.add (folder.getFolder().getChildFile (name).getRelativePathFrom (root()));
    });
    links.sort (true);
    EXPECT_EQ (links.joinIntoString (" | "), "Real/Shared | Real/Up");

    auto seen = walk (root(), 32).paths;
    seen.sort (true);
    EXPECT_EQ (seen.joinIntoString (" | "), "Real | Real/a.VORNPreset | Real/Shared | Real/Up");
}

TEST_F (FolderTreeWalkTest, AStopRequestEndsTheWalkBeforeTheNextEntry)
{
    for (int i = 0; i < 50; ++i)
        writeText (inBank ("Kit " + juce::String (i % 5) + "/p" + juce::String (i) + ".VORNPreset"), "p");

    const auto whole = walk (root(), 32);
    ASSERT_EQ (whole.paths.size(), 55);

    // Asked before every entry: told to stop at the 20th ask, it visits nothing more.
    const auto stopped = walk (root(), 32, 20, Platform::FolderTreeWalk::Outcome::stopped);
    EXPECT_EQ (stopped.asks, 20);
    EXPECT_LT (stopped.askBeforeLastVisit, 20);
    EXPECT_GE (stopped.paths.size(), 15);

    // Asked before it begins: it opens nothing, not even the root (one that is missing would
    // otherwise come back as not opened).
    const auto before = walk (root().getChildFile ("Missing"), 32, 1, Platform::FolderTreeWalk::Outcome::stopped);
    EXPECT_EQ (before.asks, 1);
}
