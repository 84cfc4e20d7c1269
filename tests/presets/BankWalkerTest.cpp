/*
 * Tests for BankWalker building a BankIndex from the bank's folders. The tests cover the fields
 * each entry carries, natural case-insensitive order and the path-to-position map. They check that
 * a previous index is reused by modification time and that a large bank is read across several
 * passes, with unread entries kept as placeholders. They also check what is left out of the index
 * or of the fingerprint: links, dot files, temporary save files, other file kinds, and files that
 * cannot hold a preset. Other cases are an exit request, a missing root and the order of
 * listSubfolders. The nextPass helper builds each index against the previous one and returns the
 * number of files read.
 */
#include "presets/BankWalker.h"

#include "BankFixture.h"
#include "presets/SavePlanning.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

using namespace vorn;

using vorn::BankIndex;
using vorn::BankWalker;

using BankWalk = BankTest;

namespace
{
    void linkTo (const juce::String& target, const juce::File& link)
    {
        // The failing link's path is printed with the failure.
        ASSERT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
    }

    /** Builds the next index from previous; returns the number of preset files read. */
    int nextPass (BankIndex& index, const BankIndex* previous)
    {
        // buildIndex counts each preset file it reads here; reuse from the previous index adds
        // nothing.
        std::atomic<int> reads { 0 };
        EXPECT_TRUE (BankWalker::buildIndex (PresetStore::bankRoot(), nullptr, &index, previous, &reads));
        return reads.load();
    }

    /** A thread that is never started, only asked to exit. */
    struct AskedToExit : juce::Thread
    {
        // Sets the exit flag without ever starting the thread, so a walker asking this thread
        // whether to exit sees true from its first check.
        AskedToExit() : juce::Thread ("asked to exit") { signalThreadShouldExit(); }
        void run() override {}
    };
}

TEST_F (BankWalk, EntriesCarryWhatSearchNeeds)
{
    const auto kick = writePreset ("Drums/Sub/Kick", utf8 ("Boomy, with a Straße of air"), { "808", "Low End" });
    setWriteTimeMs (kick, 1700000000123);
    writePreset ("Pad", "airy");

    BankIndex index;
    EXPECT_EQ (nextPass (index, nullptr), 2);
    EXPECT_EQ (relativePathsOf (index), juce::StringArray ({ "Drums/Sub/Kick.VORNPreset", "Pad.VORNPreset" }));
    EXPECT_EQ (index.unreadCount, 0);

    const auto* e = index.find (kick.getFullPathName());
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->modifiedMs, 1700000000123);
    EXPECT_TRUE (e->read);
    EXPECT_TRUE (e->parsed);
    EXPECT_EQ (e->description, utf8 ("Boomy, with a Straße of air"));
    EXPECT_EQ (e->tags, juce::StringArray ({ "808", "Low End" }));
    EXPECT_EQ (e->foldedTags, juce::StringArray ({ "808", "low end" }));
    // Name, folder, description and tags, folded and joined by single spaces: "Kick", "Drums/Sub",
    // "Boomy, with a Straße of air" (ß folded to "ss") and "808 Low End". For Pad, the empty
    // folder and empty tags give "pad  airy " with a double and a trailing space.
    EXPECT_EQ (e->searchText, "kick drums/sub boomy, with a strasse of air 808 low end");

    // A preset directly in the root has no folder text.
    EXPECT_EQ (index.find (inBank ("Pad.VORNPreset").getFullPathName())->searchText, "pad  airy ");

    // The map is by exact text.
    EXPECT_EQ (index.find (kick.getFullPathName().toLowerCase()), nullptr);
    // Each entry has exactly one key in byPath, so no path is listed twice.
    EXPECT_EQ (index.byPath.size(), index.entries.size());
}

TEST_F (BankWalk, EntriesComeInNaturalOrderIgnoringCase)
{
    for (const char* name : { "Pad 10", "pad 2", "Beta", "alpha", "Zeta/a", "Beta 1/x" })
        writePreset (name);

    BankIndex index;
    nextPass (index, nullptr);
    // Case is ignored, so alpha comes before Beta, and digits compare as numbers, so pad 2 comes
    // before Pad 10. "Beta 1/x" precedes "Beta" because at the first difference a space meets a
    // dot.
    EXPECT_EQ (relativePathsOf (index),
               juce::StringArray ({ "alpha.VORNPreset", "Beta 1/x.VORNPreset", "Beta.VORNPreset", "pad 2.VORNPreset",
                                    "Pad 10.VORNPreset", "Zeta/a.VORNPreset" }));

    // byPath maps each path to its position in entries.
    for (size_t i = 0; i < index.entries.size(); ++i)
        EXPECT_EQ (index.byPath.at (index.entries[i].path), (int) i);
}

TEST_F (BankWalk, UnchangedPresetsAreReusedByTheirModificationTime)
{
    const auto kick = writePreset ("Drums/Kick", "boomy", { "808" });
    setWriteTimeMs (kick, 1700000000000);
    writePreset ("Pad", "airy");

    BankIndex first;
    ASSERT_EQ (nextPass (first, nullptr), 2);

    // New content under the same time: the entry is copied, not read.
    writeBytes (kick, presetBytes ("changed", {}));
    setWriteTimeMs (kick, 1700000000000);
    BankIndex second;
    // The content changed but the time did not, so nothing is read and the old description and
    // tags are kept: reuse goes by time alone.
    EXPECT_EQ (nextPass (second, &first), 0);
    EXPECT_EQ (second.find (kick.getFullPathName())->description, "boomy");
    EXPECT_EQ (second.find (kick.getFullPathName())->tags, juce::StringArray ({ "808" }));

    // One millisecond later: read again.
    setWriteTimeMs (kick, 1700000000001);
    BankIndex third;
    // A 1 ms change is enough to read the file again and pick up "changed" with no tags.
    EXPECT_EQ (nextPass (third, &second), 1);
    EXPECT_EQ (third.find (kick.getFullPathName())->description, "changed");
    EXPECT_TRUE (third.find (kick.getFullPathName())->tags.isEmpty());

    // A file that is no preset: read once, found by name and folder only, and not read again
    // until its time changes.
    const auto broken = writeText (inBank ("Drums/Broken.VORNPreset"), "not a preset");
    setWriteTimeMs (broken, 1700000000000);
    BankIndex fourth;
    // The broken file is read once and not parsed, and only its name and folder make its search
    // text.
    EXPECT_EQ (nextPass (fourth, &third), 1);
    const auto* b = fourth.find (broken.getFullPathName());
    ASSERT_NE (b, nullptr);
    EXPECT_TRUE (b->read);
    EXPECT_FALSE (b->parsed);
    EXPECT_TRUE (b->description.isEmpty());
    EXPECT_TRUE (b->searchText.startsWith ("broken drums"));

    writeBytes (broken, presetBytes ("fixed", {}));
    setWriteTimeMs (broken, 1700000000000);
    BankIndex fifth;
    // Fixing the bytes under the same time is not noticed: the failed parse is reused too.
    EXPECT_EQ (nextPass (fifth, &fourth), 0);
    EXPECT_FALSE (fifth.find (broken.getFullPathName())->parsed);

    setWriteTimeMs (broken, 1700000005000);
    BankIndex sixth;
    // A 5 s later time makes the file read again, and now it parses.
    EXPECT_EQ (nextPass (sixth, &fifth), 1);
    EXPECT_TRUE (sixth.find (broken.getFullPathName())->parsed);
    EXPECT_EQ (sixth.find (broken.getFullPathName())->description, "fixed");
}

TEST_F (BankWalk, ABankOf4500PresetsIsIndexedInThreePasses)
{
    // 4500 presets in 45 folders; the four passes below trace the read limit per pass.
    writeBank (4500, 45);

    struct Expected
    {
        int reads, unread;
    };

    BankIndex indexes[4];
    const BankIndex* previous = nullptr;
    int pass = 0;

    // Each pass reads at most 2000 files not yet read: 4500 leaves 2500 unread, then 500, then 0,
    // and a fourth pass reads nothing. Every pass lists all 4500.
    for (const auto& expected : { Expected { 2000, 2500 }, Expected { 2000, 500 }, Expected { 500, 0 }, Expected { 0, 0 } })
    {
        SCOPED_TRACE (pass);
        auto& index = indexes[pass++];
        EXPECT_EQ (nextPass (index, previous), expected.reads);
        EXPECT_EQ (index.entries.size(), 4500u);
        EXPECT_EQ (index.unreadCount, expected.unread);
        // The bank does not change between passes, so each index's fingerprint matches a fresh
        // one.
        EXPECT_EQ (index.fingerprint, BankWalker::bankFingerprint());

        // unreadCount must agree with the entries actually marked unread.
        const auto unread = std::count_if (index.entries.begin(), index.entries.end(),
                                           [] (const BankIndex::Entry& e) { return ! e.read; });
        EXPECT_EQ (unread, expected.unread);
        previous = &index;
    }

    // A placeholder is found by its name and folder until it is read.
    const auto path = inBank ("F019/Preset 01234.VORNPreset").getFullPathName();
    // Placeholders in the first pass carry no description or tags and are not parsed.
    for (const auto& e : indexes[0].entries)
        if (! e.read)
        {
            EXPECT_TRUE (e.description.isEmpty());
            EXPECT_TRUE (e.tags.isEmpty());
            EXPECT_FALSE (e.parsed);
        }

    const auto* complete = indexes[2].find (path);
    ASSERT_NE (complete, nullptr);
    EXPECT_TRUE (complete->parsed);
    EXPECT_EQ (complete->description, "number 1234");
    // Once read, the description joins the name and folder; the trailing space comes from the
    // empty tags.
    EXPECT_EQ (complete->searchText, "preset 01234 f019 number 1234 ");
}

TEST_F (BankWalk, TemporarySaveFilesCountButAreNotIndexed)
{
    writePreset ("Anchor");
    BankIndex before;
    nextPass (before, nullptr);

    writePreset ("Kick_temp1a2b");
    BankIndex with;
    nextPass (with, nullptr);
    EXPECT_EQ (relativePathsOf (with), relativePathsOf (before));
    // A temporary save file leaves the entries unchanged but still changes the fingerprint.
    EXPECT_NE (with.fingerprint, before.fingerprint);

    struct Case
    {
        const char* name;
        bool indexed;
    };

    // From these cases, a name is skipped only when a non-empty name comes before "_temp" and 1 to
    // 8 lower-case hex digits follow it. An empty, upper-case, 9-digit or non-hex suffix, or
    // nothing before "_temp", is indexed.
    for (const auto& c : { Case { "Kick_temp1a2b", false }, Case { "Kick_temp0", false }, Case { "Kick_tempffffffff", false },
                           Case { "Kick_temp", true }, Case { "_temp1a", true }, Case { "Kick_tempAB", true },
                           Case { "Kick_temp123456789", true }, Case { "Kick_temp12g", true } })
    {
        SCOPED_TRACE (c.name);
        writePreset (c.name);
        BankIndex index;
        // Files pile up across cases; each is looked up by its own path, so earlier ones do not
        // matter.
        nextPass (index, nullptr);
        EXPECT_EQ (index.find (inBank (juce::String (c.name) + ".VORNPreset").getFullPathName()) != nullptr, c.indexed);
    }
}

TEST_F (BankWalk, LinksAndDotFilesAreLeftOutOtherFilesCount)
{
    const auto real = writePreset ("Real", "real");
    writePreset ("Sub/Inner", "inner");
    const auto sub = inBank ("Sub");
    // The folder's time counts in the fingerprint, so it is set to a fixed value that can be
    // restored after the folder is changed.
    setWriteTimeMs (sub, 1700000000000);

    BankIndex before;
    nextPass (before, nullptr);
    const auto fingerprint = BankWalker::bankFingerprint();
    ASSERT_EQ (before.fingerprint, fingerprint);
    ASSERT_NE (fingerprint, 0u);

    linkTo (real.getFullPathName(), inBank ("Sub/LinkToReal.VORNPreset"));
    linkTo (sub.getFullPathName(), inBank ("LinkToSub"));
    // A link to the parent, a link to itself and a dangling link: none is followed, so the walk
    // still ends and adds nothing.
    linkTo ("..", inBank ("Sub/Up"));
    linkTo (inBank ("Sub/Self").getFullPathName(), inBank ("Sub/Self"));
    linkTo (inBank ("Nowhere.VORNPreset").getFullPathName(), inBank ("Dangling.VORNPreset"));
    writePreset (".Hidden", "hidden");
    writePreset (".Dot/Inside", "hidden");
    writePreset ("Sub/.hidden", "hidden");
    // Adding entries to a folder changes its own time, which counts; put it back.
    setWriteTimeMs (sub, 1700000000000);

    BankIndex after;
    nextPass (after, nullptr);
    EXPECT_EQ (relativePathsOf (after), relativePathsOf (before));
    // Links and dot entries change neither the entries nor the fingerprint.
    EXPECT_EQ (after.fingerprint, fingerprint);
    EXPECT_EQ (BankWalker::bankFingerprint(), fingerprint);

    // A file of another kind counts, though it is not indexed.
    writeText (inBank ("notes.txt"), "x");
    BankIndex withText;
    nextPass (withText, nullptr);
    EXPECT_EQ (relativePathsOf (withText), relativePathsOf (before));
    // A non-preset file changes the fingerprint though it is not indexed.
    EXPECT_NE (withText.fingerprint, fingerprint);
    EXPECT_EQ (withText.fingerprint, BankWalker::bankFingerprint());
}

TEST_F (BankWalk, FilesThatCannotHoldAPresetAreNeverOpened)
{
    writePreset ("Good", "good");

    // A pipe with no writer blocks whoever opens it; a file of gigabytes would take longer to
    // read than a stopping thread is given.
    ASSERT_EQ (::mkfifo (inBank ("Pipe.VORNPreset").getFullPathName().toRawUTF8(), 0644), 0);
    const auto big = inBank ("Big.VORNPreset");
    writeText (big, "x");
    // 3 << 30 bytes is 3 GiB; truncate makes the file that long without writing its data.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), (off_t) 3 << 30), 0);
    writeText (inBank ("Empty.VORNPreset"), "");
    const auto justOver = inBank ("JustOver.VORNPreset");
    // A note of maxPresetFileBytes characters pushes the whole file over the size limit.
    writeBytes (justOver, presetBytes (juce::String::repeatedString ("x", (int) PresetStore::maxPresetFileBytes), {}));

    BankIndex index;
    // Only Good is read; the other four are listed without being opened.
    EXPECT_EQ (nextPass (index, nullptr), 1);
    EXPECT_EQ (index.entries.size(), 5u);

    for (const char* name : { "Pipe", "Big", "Empty", "JustOver" })
    {
        SCOPED_TRACE (name);
        const auto* e = index.find (inBank (juce::String (name) + ".VORNPreset").getFullPathName());
        ASSERT_NE (e, nullptr);
        // Each is marked read but not parsed, so it is not tried again until it changes, and it is
        // found by name only.
        EXPECT_TRUE (e->read);
        EXPECT_FALSE (e->parsed);
        EXPECT_TRUE (e->searchText.startsWith (juce::String (name).toLowerCase()));
    }

    EXPECT_EQ (index.fingerprint, BankWalker::bankFingerprint());
}

TEST_F (BankWalk, AnExitRequestStopsTheWalkBeforeAnyRead)
{
    writeBank (20, 2);
    AskedToExit thread;

    BankIndex index;
    std::atomic<int> reads { 0 };
    // The walk stops before reading anything, buildIndex fails, and the index stays empty.
    EXPECT_FALSE (BankWalker::buildIndex (root(), &thread, &index, nullptr, &reads));
    EXPECT_EQ (reads.load(), 0);
    EXPECT_TRUE (index.entries.empty());

    int budget = 100;
    EXPECT_EQ (BankWalker::walkBank (root(), root(), &thread, &index, nullptr, budget, &reads), 0u);
    // walkBank lists nothing and leaves the budget untouched when asked to exit.
    EXPECT_EQ (budget, 100);
}

TEST_F (BankWalk, AMissingRootIsNoBank)
{
    writePreset ("Pad");
    ASSERT_TRUE (root().deleteRecursively());

    BankIndex index;
    // A missing root is no bank: building fails and the fingerprint is 0.
    EXPECT_FALSE (BankWalker::buildIndex (root(), nullptr, &index, nullptr));
    EXPECT_EQ (BankWalker::bankFingerprint(), 0u);

    writeText (root(), "a file where the bank should be");
    // A file where the root should be counts the same as a missing one.
    EXPECT_FALSE (BankWalker::buildIndex (root(), nullptr, &index, nullptr));
    EXPECT_EQ (BankWalker::bankFingerprint(), 0u);
    ASSERT_TRUE (root().deleteFile());

    // An empty bank has nothing to add up.
    ASSERT_TRUE (root().createDirectory().wasOk());
    // An empty folder is a valid bank with a fingerprint of 0 and no entries.
    EXPECT_TRUE (BankWalker::buildIndex (root(), nullptr, &index, nullptr));
    EXPECT_EQ (index.fingerprint, 0u);
    EXPECT_TRUE (index.entries.empty());
}

TEST_F (BankWalk, SubfoldersComeEachBeforeItsOwn)
{
    // Dot folders and everything under them are left out, so C/.hidden/D adds only C.
    for (const char* folder : { "A/B/C", "A/B2", "B", "C/.hidden/D", ".Dot" })
        ASSERT_TRUE (inBank (folder).createDirectory().wasOk());
    linkTo (inBank ("A").getFullPathName(), inBank ("B/LinkToA"));
    // Links into the bank, including one that would form a loop, are not entered.
    linkTo (inBank ("B").getFullPathName(), inBank ("A/B/C/Loop"));
    writeText (inBank ("A/file.txt"), "x");

    juce::StringArray folders;
    BankWalker::listSubfolders (root(), folders);

    // A pass's walk enters the same folders; it hands them over in path order.
    BankIndex index;
    nextPass (index, nullptr);
    auto inPathOrder = folders;
    std::sort (inPathOrder.begin(), inPathOrder.end(), [] (const juce::String& a, const juce::String& b) { return PresetStore::pathLess (a, b); });
    // The index lists the same folders, sorted by pathLess.
    EXPECT_EQ (index.folders, inPathOrder);

    juce::StringArray relative;
    for (const auto& f : folders)
        relative.add (juce::File (f).getRelativePathFrom (root()));

    auto sorted = relative;
    sorted.sort (false);
    // Only real, visible folders: no links, no dot folders, no files.
    EXPECT_EQ (sorted, juce::StringArray ({ "A", "A/B", "A/B/C", "A/B2", "B", "C" }));

    // Every folder is followed by everything below it.
    for (int i = 0; i < relative.size(); ++i)
    {
        // j skips the run of descendants that directly follows folder i; no descendant may appear
        // after that run.
        int j = i + 1;
        while (j < relative.size() && relative[j].startsWith (relative[i] + "/"))
            ++j;
        for (int k = j; k < relative.size(); ++k)
            EXPECT_FALSE (relative[k].startsWith (relative[i] + "/")) << relative[k] << " after " << relative[i];
    }
}
