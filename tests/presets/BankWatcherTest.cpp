#include "presets/BankWatcher.h"

#include "BankFixture.h"
#include "presets/BankSearch.h"
#include "presets/TextRules.h"
#include "support/HungMount.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;

using vorn::BankIndex;
using vorn::BankWalker;
using vorn::BankWatcher;

namespace
{
    class BankWatch : public BankTest
    {
    protected:
        void SetUp() override
        {
            BankTest::SetUp();
            client.watcher = &watcher;
        }

        /** Search rows over the watcher's index, relative to the root, without extension. */
        juce::StringArray search (const juce::String& query) const
        {
            const auto index = watcher.getIndex();
            const auto result = vorn::BankSearch::run (index.get(), PresetStore::splitQuery (query),
                                                       [this] (const juce::String& p) { return watcher.isHidden (p); },
                                                       false, {});
            juce::StringArray relative;
            for (const auto& r : result.rows)
                relative.add (juce::File (r).getRelativePathFrom (root()).upToLastOccurrenceOf (".", false, false));
            return relative;
        }

        RecordingClient client;
        BankWatcher watcher { client };
    };

    void linkTo (const juce::String& target, const juce::File& link)
    {
        ASSERT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
    }
}

TEST_F (BankWatch, EverySixthTickStartsAPass)
{
    writePreset ("Pad");

    for (int i = 1; i <= 5; ++i)
    {
        watcher.tick();
        EXPECT_FALSE (watcher.isPassRunning());
    }
    EXPECT_EQ (client.favouriteTicks, 0);

    watcher.tick();
    EXPECT_EQ (client.favouriteTicks, 1);
    finishPass (watcher);
    EXPECT_EQ (watcher.getPollThread().getPassesPosted(), 1);
    ASSERT_NE (watcher.getIndex(), nullptr);
    EXPECT_EQ (watcher.getIndex()->entries.size(), 1u);

    // No pass starts under a save panel; the favourites still get their tick.
    client.savePanel = true;
    for (int i = 0; i < 6; ++i)
        watcher.tick();
    EXPECT_EQ (client.favouriteTicks, 2);
    EXPECT_FALSE (watcher.isPassRunning());
    deliverPostedMessages();
    EXPECT_EQ (watcher.getPollThread().getPassesPosted(), 1);

    client.savePanel = false;
    for (int i = 0; i < 6; ++i)
        watcher.tick();
    finishPass (watcher);
    EXPECT_EQ (watcher.getPollThread().getPassesPosted(), 2);
}

TEST_F (BankWatch, APassNewerThanTheListsLendsThemItsWalkAnOlderOneNever)
{
    writePreset ("Pad");
    runPass (watcher);
    ASSERT_EQ (client.rebuildsFromPass, 1);

    // Another program adds a folder: the pass that finds it started after the lists were read,
    // so its folders and fingerprint are what the lists are rebuilt from.
    writePreset ("New/Kit");
    runPass (watcher);
    EXPECT_EQ (client.rebuilds, 2);
    EXPECT_EQ (client.rebuildsFromPass, 2);
    EXPECT_EQ (watcher.getStoredFingerprint(), BankWalker::bankFingerprint());
    EXPECT_EQ (watcher.getIndex()->folders, juce::StringArray (inBank ("New").getFullPathName()));

    // Another change, then a pass walks; before its result arrives the browser changes the bank
    // itself and re-reads its lists. The pass is older than the lists: they are read again.
    writePreset ("Other");
    ASSERT_TRUE (watcher.startPass());
    while (watcher.isPassRunning())
        std::this_thread::yield();
    writePreset ("New/Own");
    client.rebuildLists();
    const auto rebuildsBefore = client.rebuilds;
    deliverPostedMessages();
    EXPECT_EQ (client.rebuilds, rebuildsBefore + 1);
    EXPECT_EQ (client.rebuildsFromPass, 2);
    EXPECT_EQ (watcher.getStoredFingerprint(), BankWalker::bankFingerprint());

    // Nothing changed since: the next pass reports nothing.
    const auto messages = client.changeMessages();
    runPass (watcher);
    EXPECT_EQ (client.changeMessages(), messages);
    EXPECT_EQ (client.rebuilds, rebuildsBefore + 1);
}

TEST_F (BankWatch, AListingAlreadyWalkingWhenTheListsAskAgainNeverAnswersThem)
{
    inBank ("Keep").createDirectory();
    inBank ("Gone").createDirectory();
    runPass (watcher);

    // A listing walks the bank and posts its result; before that arrives, a folder goes and
    // the lists ask for a listing again (the browser's own operation did both).
    watcher.requestListing();
    while (watcher.isPassRunning())
        std::this_thread::yield();
    ASSERT_TRUE (inBank ("Gone").deleteRecursively());
    watcher.requestListing();
    const auto taken = client.foldersFromPasses.size();

    // The older listing arrives first: the request stays open until its own listing came.
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (watcher.isListingPending() && juce::Time::getMillisecondCounter() < deadline)
    {
        deliverPostedMessages();
        watcher.tick();
    }
    ASSERT_FALSE (watcher.isListingPending());
    ASSERT_GT (client.foldersFromPasses.size(), taken);
    for (auto i = taken; i < client.foldersFromPasses.size(); ++i)
        EXPECT_EQ (client.foldersFromPasses[i], juce::StringArray (inBank ("Keep").getFullPathName()))
            << "the lists never show what the listing that walked before the request saw";
    EXPECT_EQ (watcher.getLastWalk()->folders, juce::StringArray (inBank ("Keep").getFullPathName()));
}

TEST_F (BankWatch, OnePassAtATime)
{
    writeBank (3000, 10);
    ASSERT_TRUE (watcher.startPass());
    EXPECT_FALSE (watcher.startPass());
    for (int i = 0; i < 6; ++i)
        watcher.tick();
    finishPass (watcher);
    EXPECT_EQ (watcher.getPollThread().getPassesPosted(), 1);
}

TEST_F (BankWatch, ABankOf4500PresetsIsCompleteAfterThreePasses)
{
    writeBank (4500, 45);

    struct Expected
    {
        int reads, unread;
    };

    for (const auto& expected : { Expected { 2000, 2500 }, Expected { 2000, 500 }, Expected { 500, 0 }, Expected { 0, 0 } })
    {
        runPass (watcher);
        const auto index = watcher.getIndex();
        ASSERT_NE (index, nullptr);
        EXPECT_EQ (watcher.getPollThread().getReadsInPass(), expected.reads);
        EXPECT_EQ (index->unreadCount, expected.unread);
        EXPECT_EQ (index->entries.size(), 4500u);
    }

    EXPECT_EQ (search ("number 4499"), juce::StringArray ({ "F044/Preset 04499" }));
}

TEST_F (BankWatch, AChangeOnDiskIsReportedOnceAndTheBrowsersOwnNever)
{
    writePreset ("Pad", "airy");

    // The lists were never built against any fingerprint: the first pass re-reads them.
    runPass (watcher);
    EXPECT_EQ (client.indexReplaced, 1);
    EXPECT_EQ (client.rebuilds, 1);
    EXPECT_EQ (client.statuses, juce::StringArray ({ BankWatcher::bankChangedText }));
    EXPECT_EQ (watcher.getStoredFingerprint(), BankWalker::bankFingerprint());

    runPass (watcher);
    EXPECT_EQ (client.indexReplaced, 2);
    EXPECT_EQ (client.rebuilds, 1);

    // Another program adds a preset.
    writePreset ("Lead", "bright");
    runPass (watcher);
    EXPECT_EQ (client.rebuilds, 2);
    EXPECT_EQ (client.changeMessages(), 2);
    EXPECT_EQ (search ("bright"), juce::StringArray ({ "Lead" }));

    // The browser saves a preset itself, and its rebuildLists stores the new fingerprint.
    writePreset ("Bass", "deep");
    client.rebuildLists();
    runPass (watcher);
    EXPECT_EQ (client.changeMessages(), 2);
    EXPECT_EQ (search ("deep"), juce::StringArray ({ "Bass" }));
}

TEST_F (BankWatch, TheBrowsersOwnRewriteIsNeverReportedNorAChangeBeforeItLost)
{
    const auto pad = writePreset ("Pad", "airy");
    runPass (watcher);
    const auto messages = client.changeMessages();
    juce::int64 writeTime = 1700000000000;

    // The browser rewrites a preset itself (a tag, the description), with or without a pass
    // that walked the bank before the rewrite and delivers after it.
    const auto rewriteOwn = [&]
    {
        const bool matched = watcher.diskMatchesLists();
        EXPECT_TRUE (PresetStore::rewriteNoteAndTags (pad, "dry", { "warm" }));
        setWriteTimeMs (pad, writeTime += 1000);
        watcher.noteOwnChange (matched);
        return matched;
    };

    for (const bool passWalkingMeanwhile : { false, true })
    {
        SCOPED_TRACE (passWalkingMeanwhile);
        if (passWalkingMeanwhile)
        {
            ASSERT_TRUE (watcher.startPass());
            while (watcher.isPassRunning())
                std::this_thread::yield();
        }

        EXPECT_TRUE (rewriteOwn());
        deliverPostedMessages();
        runPass (watcher);
        EXPECT_EQ (client.changeMessages(), messages);
        EXPECT_EQ (watcher.getStoredFingerprint(), BankWalker::bankFingerprint());
    }

    // Another program changed the bank before the browser's own rewrite: that change is still
    // reported.
    writePreset ("Lead", "bright");
    EXPECT_FALSE (rewriteOwn());
    runPass (watcher);
    EXPECT_EQ (client.changeMessages(), messages + 1);
    EXPECT_EQ (search ("bright"), juce::StringArray ({ "Lead" }));
}

TEST_F (BankWatch, TheOwnRewriteBesideAHungFolderNeitherWaitsForItNorIsReported)
{
    const auto pad = writePreset ("Pad", "airy");
    writePreset ("Hung/Deep");
    runPass (watcher);
    const auto messages = client.changeMessages();

    HungMount hung (root().getChildFile ("Hung"));
    hung.arm();

    // The browser rewrites a preset outside the hung folder (a tag, the description).
    const bool matched = watcher.diskMatchesLists();
    ASSERT_TRUE (PresetStore::rewriteNoteAndTags (pad, "dry", { "warm" }));
    setWriteTimeMs (pad, 1700000000000);
    watcher.noteOwnChange (matched);
    EXPECT_EQ (hung.askedOnMessageThread(), 0) << "the message thread would have waited for the hung folder";
    EXPECT_GE (hung.enteredSoFar(), 1) << "the folder was asked on another thread";

    // Once the folder answers, the next pass refreshes the stored fingerprint silently.
    hung.release();
    finishPass (watcher);
    runPass (watcher);
    EXPECT_EQ (client.changeMessages(), messages) << "the browser's own rewrite is no outside change";
    EXPECT_EQ (watcher.getStoredFingerprint(), BankWalker::bankFingerprint());

    // A change made outside afterwards is noticed by the next pass.
    writePreset ("Lead", "bright");
    runPass (watcher);
    EXPECT_EQ (client.changeMessages(), messages + 1);
}

TEST_F (BankWatch, AHiddenBrowserOnlyTakesTheIndex)
{
    writePreset ("Pad", "airy");
    client.showing = false;

    runPass (watcher);
    ASSERT_NE (watcher.getIndex(), nullptr);
    EXPECT_EQ (client.indexReplaced, 0);
    EXPECT_EQ (client.rebuilds, 0);
    EXPECT_TRUE (client.statuses.isEmpty());

    // A save panel keeps the lists as they are; the new index is still handed over.
    client.showing = true;
    client.savePanel = true;
    writePreset ("Lead", "bright");
    runPass (watcher);
    EXPECT_EQ (client.indexReplaced, 1);
    EXPECT_EQ (client.rebuilds, 0);
    EXPECT_EQ (search ("bright"), juce::StringArray ({ "Lead" }));

    client.savePanel = false;
    runPass (watcher);
    EXPECT_EQ (client.rebuilds, 1);
    EXPECT_EQ (client.changeMessages(), 1);
}

TEST_F (BankWatch, RemovedPathsStayHiddenUntilAPassStartedAfterTheRemovalReturns)
{
    const auto kick = writePreset ("Kick", "drum");
    const auto snare = writePreset ("Drums/Snare", "drum");
    writePreset ("Drums/Hat", "drum");
    runPass (watcher);
    ASSERT_EQ (search ("drum"), juce::StringArray ({ "Drums/Hat", "Drums/Snare", "Kick" }));

    // A pass has walked the bank, and before its result arrives the browser moves Kick away:
    // the result still holds Kick.
    ASSERT_TRUE (watcher.startPass());
    const int generationAtStart = watcher.getHideGeneration();
    while (watcher.isPassRunning())
        std::this_thread::yield();
    ASSERT_TRUE (inBank ("Elsewhere").createDirectory().wasOk());
    ASSERT_TRUE (kick.moveFileTo (inBank ("Elsewhere/Kick.VORNPreset")));
    watcher.markGone (kick);
    EXPECT_EQ (watcher.getHideGeneration(), generationAtStart + 1);
    deliverPostedMessages();

    ASSERT_NE (watcher.getIndex()->find (kick.getFullPathName()), nullptr);
    EXPECT_TRUE (watcher.isHidden (kick.getFullPathName()));
    EXPECT_EQ (search ("drum"), juce::StringArray ({ "Drums/Hat", "Drums/Snare" }));

    // The next pass started after the removal: the disk decides again.
    runPass (watcher);
    EXPECT_FALSE (watcher.isHidden (kick.getFullPathName()));
    EXPECT_EQ (search ("drum"), juce::StringArray ({ "Drums/Hat", "Drums/Snare", "Elsewhere/Kick" }));

    // A folder removal that failed on disk: hidden while unconfirmed, shown again once a later
    // pass still finds it.
    watcher.excludeFolder (inBank ("Drums"));
    EXPECT_TRUE (watcher.isHidden (snare.getFullPathName()));
    EXPECT_FALSE (watcher.isHidden (inBank ("DrumsOld/x.VORNPreset").getFullPathName()));
    EXPECT_FALSE (watcher.isHidden (inBank ("Drums").getFullPathName()));
    EXPECT_EQ (search ("drum"), juce::StringArray ({ "Elsewhere/Kick" }));
    runPass (watcher);
    EXPECT_FALSE (watcher.isHidden (snare.getFullPathName()));
    EXPECT_EQ (search ("drum"), juce::StringArray ({ "Drums/Hat", "Drums/Snare", "Elsewhere/Kick" }));
}

TEST_F (BankWatch, ADeletedBankRootIsCreatedAgainAndReported)
{
    writePreset ("Pad", "airy");
    runPass (watcher);
    ASSERT_NE (watcher.getStoredFingerprint(), 0u);
    const auto before = watcher.getIndex();
    const int messages = client.changeMessages();

    ASSERT_TRUE (root().deleteRecursively());
    runPass (watcher);

    // The pass failed: the old index stays, the lists were re-read (which made the root again).
    EXPECT_EQ (watcher.getIndex(), before);
    EXPECT_EQ (client.changeMessages(), messages + 1);
    EXPECT_TRUE (root().isDirectory());
    EXPECT_EQ (watcher.getStoredFingerprint(), 0u);

    // The empty root adds up to the same 0: nothing more to report.
    runPass (watcher);
    EXPECT_EQ (client.changeMessages(), messages + 1);
    ASSERT_NE (watcher.getIndex(), nullptr);
    EXPECT_TRUE (watcher.getIndex()->entries.empty());
}

TEST_F (BankWatch, TheWalkAndTheFingerprintAgreeOnEveryKindOfEntry)
{
    writeBank (30, 3);
    writePreset ("Deep/Er/Still/Deeper", "deep");
    writePreset ("Kick_temp1a2b");
    writePreset ("Kick_temp123456789");
    writePreset (".Hidden");
    writePreset ("F000/.hidden");
    writePreset (".DotFolder/Inside");
    writeText (inBank ("notes.txt"), "notes");
    writeText (inBank ("F001/readme"), "no extension");
    writeText (inBank ("F001/Garbage.VORNPreset"), "not a preset");
    writeText (inBank ("F001/Empty.VORNPreset"), "");
    const auto locked = writePreset ("F002/Locked");
    ::chmod (locked.getFullPathName().toRawUTF8(), 0);
    ASSERT_TRUE (inBank ("Closed").createDirectory().wasOk());
    writePreset ("Closed/Inside");
    ::chmod (inBank ("Closed").getFullPathName().toRawUTF8(), 0);
    const struct Reopen
    {
        ~Reopen() { ::chmod (inBank ("Closed").getFullPathName().toRawUTF8(), 0755); }
    } reopen;
    ASSERT_EQ (::mkfifo (inBank ("F000/Pipe.VORNPreset").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ (::mkfifo (inBank ("pipe").getFullPathName().toRawUTF8(), 0644), 0);
    const auto big = inBank ("F002/Big.VORNPreset");
    writeText (big, "x");
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), (off_t) 1 << 31), 0);
    linkTo (inBank ("F000").getFullPathName(), inBank ("LinkToFolder"));
    linkTo (inBank ("F000/Preset 00000.VORNPreset").getFullPathName(), inBank ("F001/Link.VORNPreset"));
    linkTo ("..", inBank ("F002/Up"));
    linkTo (inBank ("Loop").getFullPathName(), inBank ("Loop"));
    linkTo (inBank ("Nothing").getFullPathName(), inBank ("Dangling.VORNPreset"));

    const auto fingerprint = BankWalker::bankFingerprint();
    ASSERT_NE (fingerprint, 0u);

    // First pass: the lists were built against nothing yet. Every pass after that must agree
    // with the fingerprint the lists stored, or each one would report a change.
    runPass (watcher);
    EXPECT_EQ (watcher.getIndex()->fingerprint, fingerprint);
    EXPECT_EQ (watcher.getStoredFingerprint(), fingerprint);

    for (int i = 0; i < 3; ++i)
    {
        runPass (watcher);
        EXPECT_EQ (watcher.getIndex()->fingerprint, fingerprint);
    }
    EXPECT_EQ (client.changeMessages(), 1);
}

TEST_F (BankWatch, TwoWatchersSeeEachOthersChanges)
{
    writePreset ("Pad", "airy");
    RecordingClient otherClient;
    BankWatcher other (otherClient);
    otherClient.watcher = &other;

    runPass (watcher);
    runPass (other);
    const int mine = client.changeMessages();
    const int theirs = otherClient.changeMessages();

    // This browser saves a preset (and re-reads its own lists); the other one is told.
    writePreset ("Lead", "bright");
    client.rebuildLists();
    runPass (watcher);
    runPass (other);
    EXPECT_EQ (client.changeMessages(), mine);
    EXPECT_EQ (otherClient.changeMessages(), theirs + 1);

    // And the other way round, with a rename.
    ASSERT_TRUE (inBank ("Pad.VORNPreset").moveFileTo (inBank ("Pad 2.VORNPreset")));
    otherClient.rebuildLists();
    runPass (other);
    runPass (watcher);
    EXPECT_EQ (otherClient.changeMessages(), theirs + 1);
    EXPECT_EQ (client.changeMessages(), mine + 1);
    EXPECT_EQ (search ("airy"), juce::StringArray ({ "Pad 2" }));
}

TEST_F (BankWatch, AnotherProcessRenamingAndRewritingIsNoticed)
{
    const auto pad = writePreset ("Pads/Pad", "airy");
    const auto lead = writePreset ("Lead", "bright");
    setWriteTimeMs (lead, 1600000000000);
    const auto replacement = juce::File::createTempFile ("preset");
    writeBytes (replacement, presetBytes ("rewritten elsewhere", { "new" }));

    runPass (watcher);
    const int messages = client.changeMessages();

    juce::ChildProcess child;
    juce::StringArray command { "/bin/sh", "-c", "mv \"$1\" \"$2\" && cat \"$3\" > \"$4\"", "sh" };
    command.add (pad.getFullPathName());
    command.add (inBank ("Pads/Pad renamed.VORNPreset").getFullPathName());
    command.add (replacement.getFullPathName());
    command.add (lead.getFullPathName());
    ASSERT_TRUE (child.start (command));
    ASSERT_TRUE (child.waitForProcessToFinish (30000));
    ASSERT_EQ (child.getExitCode(), 0u);
    replacement.deleteFile();

    runPass (watcher);
    EXPECT_EQ (client.changeMessages(), messages + 1);
    EXPECT_EQ (search ("airy"), juce::StringArray ({ "Pads/Pad renamed" }));
    EXPECT_EQ (search ("#new elsewhere"), juce::StringArray ({ "Lead" }));
    EXPECT_EQ (search ("bright"), juce::StringArray());
}

TEST_F (BankWatch, TheResultGoesToAReferenceMadeWhenThePassStarts)
{
    writeBank (200, 4);
    EXPECT_EQ (watcher.getPollThread().getOwner(), nullptr);
    ASSERT_TRUE (watcher.startPass());
    EXPECT_EQ (watcher.getPollThread().getOwner(), &watcher);
    finishPass (watcher);
    EXPECT_NE (watcher.getIndex(), nullptr);
}
