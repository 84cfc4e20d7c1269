#include "presets/BankWalker.h"

#include "BankFixture.h"
#include "support/RawNames.h"

using namespace vorn;
using TestSupport::RawEntries;

using BankNames = BankTest;

namespace
{
    struct Walked
    {
        juce::StringArray presets, folders, listed;
        juce::uint64 fingerprint = 0;
        int presetCount = 0, otherCount = 0;
    };

    /** Everything the bank's walks and listings see, as paths relative to the root. */
    Walked walk()
    {
        const auto root = PresetStore::bankRoot();
        const auto relative = [&root] (const juce::String& path)
        {
            EXPECT_TRUE (path.startsWith (root.getFullPathName() + "/")) << path;
            EXPECT_FALSE (path.contains ("/../") || path.endsWith ("/..")) << path;
            return juce::File (path).getRelativePathFrom (root);
        };

        Walked w;
        BankIndex index;
        EXPECT_TRUE (BankWalker::buildIndex (root, nullptr, &index, nullptr));
        for (const auto& e : index.entries)
            w.presets.add (relative (e.path));
        for (const auto& f : index.folders)
            w.folders.add (relative (f));

        juce::StringArray listed;
        BankWalker::listSubfolders (root, listed);
        for (const auto& f : listed)
            w.listed.add (relative (f));

        w.fingerprint = BankWalker::bankFingerprint();
        EXPECT_EQ (w.fingerprint, index.fingerprint);
        PresetStore::countFolderContents (root, w.presetCount, w.otherCount);
        return w;
    }
}

TEST_F (BankNames, NamesThatAreNotTextAreNeitherIndexedNorEnteredNorCounted)
{
    writePreset ("Kick");
    writePreset (utf8 ("Stra\xc3\x9f" "e/Pad"));
    const auto before = walk();
    EXPECT_EQ (before.presets, juce::StringArray ("Kick.VORNPreset", utf8 ("Stra\xc3\x9f" "e/Pad.VORNPreset")));
    EXPECT_EQ (before.presetCount, 2);

    // Presets outside the bank, where a name read as "/.." would lead.
    writeBytes (root().getParentDirectory().getChildFile ("Outside.VORNPreset"), presetBytes ("outside", {}));
    writeBytes (root().getParentDirectory().getParentDirectory().getChildFile ("Far.VORNPreset"), presetBytes ("far", {}));

    // Entries come and go below it; its own time is held fixed, so that the fingerprint, which
    // counts it, shows only what the walk sees inside.
    const auto strasse = inBank (utf8 ("Stra\xc3\x9f" "e"));
    constexpr juce::int64 fixedMs = 1700000000000;

    // With "a" there, JUCE's reading of "a\xc0\xaf..\xc0\xaf.." leads to the bank's parent,
    // which holds the bank again.
    ASSERT_TRUE (inBank ("a").createDirectory().wasOk());

    auto raw = std::make_unique<RawEntries>();
    for (const auto& n : TestSupport::unusableNames())
    {
        SCOPED_TRACE (n.what);
        const std::string extension (".VORNPreset");
        const bool isPreset = n.bytes.size() > extension.size()
                              && n.bytes.compare (n.bytes.size() - extension.size(), extension.size(), extension) == 0;

        // Each name as a preset file and as a folder holding one, at the top and one level down.
        for (const auto& folder : { root(), inBank (utf8 ("Stra\xc3\x9f" "e")) })
        {
            ASSERT_TRUE (raw->file (RawEntries::path (folder, n.bytes + (isPreset ? "" : ".VORNPreset")), presetBytes ("raw", {})));
            const auto sub = RawEntries::path (folder, n.bytes + (isPreset ? "_folder" : ""));
            ASSERT_TRUE (raw->folder (sub));
            ASSERT_TRUE (raw->file (sub + "/Inside.VORNPreset", presetBytes ("inside", {})));
        }
    }

    setWriteTimeMs (strasse, fixedMs);
    const auto after = walk();
    EXPECT_EQ (after.presets, before.presets);
    EXPECT_EQ (after.folders, juce::StringArray ("a", utf8 ("Stra\xc3\x9f" "e")));
    EXPECT_EQ (after.listed, after.folders);
    EXPECT_EQ (after.presetCount, 2);
    EXPECT_EQ (after.otherCount, 0);

    raw.reset();
    setWriteTimeMs (strasse, fixedMs);
    EXPECT_EQ (walk().fingerprint, after.fingerprint) << "entries that are not seen do not change the fingerprint";
}

TEST_F (BankNames, WalksStopAtTheDepthLimit)
{
    constexpr int levels = BankWalker::maxFolderDepth + 8;

    juce::String relative;
    juce::StringArray expectedFolders, expectedPresets;
    for (int level = 1; level <= levels; ++level)
    {
        relative << (level > 1 ? "/" : "") << "d";
        writePreset (relative + "/p");
        if (level <= BankWalker::maxFolderDepth)
        {
            expectedFolders.add (relative);
            expectedPresets.add (relative + "/p.VORNPreset");
        }
    }

    const auto w = walk();
    EXPECT_EQ (w.folders, expectedFolders);
    EXPECT_EQ (w.listed, expectedFolders);
    EXPECT_EQ (w.presets.size(), BankWalker::maxFolderDepth);
    expectedPresets.sort (false);
    auto presets = w.presets;
    presets.sort (false);
    EXPECT_EQ (presets, expectedPresets);

    // What lies below the limit does not count for the fingerprint either.
    juce::String deepest ("d");
    for (int level = 2; level <= BankWalker::maxFolderDepth + 1; ++level)
        deepest << "/d";
    const auto deepestKept = inBank (deepest).getParentDirectory();
    const auto keptMs = writeTimeMs (deepestKept);
    ASSERT_TRUE (inBank (deepest).deleteRecursively());
    setWriteTimeMs (deepestKept, keptMs);
    EXPECT_EQ (walk().fingerprint, w.fingerprint);
}
