/*
 * Checks the browser's index of the preset bank: word and tag search, capped results and counts,
 * status lines while the first passes are still reading, the tag menu's counts, and noticing
 * changes made on disk by another browser or another program. Each test writes presets, builds a
 * browser with makeBrowser, opens it and waits for a background pass with passAndWait before
 * checking. The watcher's stored fingerprint is compared with BankWalker::bankFingerprint() to
 * show whether the browser's view of the bank matches the disk. The last test holds a pass inside
 * a read hook to check that destroying the browser neither waits for the pass nor receives
 * anything it posts.
 */
#include "browser/BrowserFixture.h"
#include "presets/BankWalker.h"
#include "presets/SettingsFile.h"

#include <atomic>
#include <functional>

using namespace vorn;

using BrowserIndex = BrowserTest;

TEST_F (BrowserIndex, SearchFindsEveryWordAndTagsAndSaysSo)
{
    writePreset ("Drums/Kick Deep", "A deep kick.", { "808", "Low" });
    writePreset ("Drums/Kick Short", "Short and dry.", { "909" });
    writePreset ("Keys/Warm Piano", juce::CharPointer_UTF8 ("Caf\xc3\xa9 keys with a kick of grit."));
    writePreset ("Untagged Kick");

    auto& b = makeBrowser();
    b.setOpen (true);
    ASSERT_TRUE (passAndWait (b));

    struct Case
    {
        const char* query;
        juce::StringArray names;
    };

    // Words match names, folders and descriptions case- and accent-insensitively, and # narrows to
    // tags. "cafe" finds "Café" in a description, and "drums kick" needs the folder. A lone "#"
    // keeps only tagged presets. "#low" matches the tag "Low". "untagged #" finds nothing, because
    // Untagged Kick has no tags.
    const Case cases[] = {
        { "kick #808", { "Kick Deep" } },
        { "KICK", { "Kick Deep", "Kick Short", "Warm Piano", "Untagged Kick" } },
        { "drums kick", { "Kick Deep", "Kick Short" } },
        { "cafe", { "Warm Piano" } },
        { "#", { "Kick Deep", "Kick Short" } },
        { "#low", { "Kick Deep" } },
        { "untagged #", {} },
    };

    for (const auto& c : cases)
    {
        b.searchBox.setText (c.query, false);
        b.runSearch();
        EXPECT_EQ (namesOf (b.getPresetList().all()), c.names) << c.query;
        EXPECT_EQ (b.currentView(), OVBankBrowser::View::search);
        EXPECT_EQ (b.getMatchCount(), c.names.size());
        // Below the 500-row cap, both sides of the count label are the match count.
        EXPECT_EQ (b.countLabel.getText(), juce::String (c.names.size()) + " / " + juce::String (c.names.size()));
    }

    b.searchBox.setText ("kick", false);
    b.runSearch();
    EXPECT_EQ (b.statusText(), "4 matches for \"kick\" - the folder each one lives in is on the right.");
    // Row 1 of the folder list is the Search entry, showing the match count.
    EXPECT_EQ (b.getFolderList().model().rowText (1), juce::String (juce::CharPointer_UTF8 ("\xe2\x8c\x95")) + "  Search (4)");

    // The spaces around the word are trimmed before it is quoted in the message.
    b.searchBox.setText ("  zebra ", false);
    b.runSearch();
    EXPECT_EQ (b.statusText(), "nothing matches \"zebra\". Descriptions and tags are searched too; type #tag to search tags only.");

    // The star filter: only favourites are considered.
    b.starButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (b.isStarFilterOn());
    b.searchBox.setText ("kick", false);
    b.runSearch();
    EXPECT_TRUE (b.getPresetList().isEmpty());
    EXPECT_EQ (b.statusText(), "nothing matches \"kick\". Descriptions and tags are searched too; type #tag to search tags only."
                               " The star is lit, so only favorites were considered.");
    juce::String error;
    PresetStore::toggleFavourite (inBank ("Drums/Kick Short.VORNPreset"), error);
    // A favourite changed outside the browser is seen only after reloadFavourites.
    b.reloadFavourites();
    b.runSearch();
    EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ("Kick Short"));

    // Clearing the search returns to the folder view of the selected folder.
    b.clearSearch();
    EXPECT_EQ (b.currentView(), OVBankBrowser::View::folder);
    EXPECT_EQ (b.countLabel.getText(), "");
    // The folder list draws folder index i at list row i + 2.
    EXPECT_EQ (b.getFolderList().list().getSelectedRow(), b.getFolderList().selectedIndex() + 2);
}

TEST_F (BrowserIndex, SearchListsFiveHundredAndCountsEveryMatch)
{
    const auto one = writePreset ("Many/Pad 0", "A pad.");
    juce::Array<juce::File> copies;
    // Together with Pad 0, this makes 700 presets in one folder.
    for (int i = 1; i < 700; ++i)
        copies.add (inBank ("Many/Pad " + juce::String (i) + ".VORNPreset"));
    copyPreset (one, copies);

    auto& b = makeBrowser();
    b.setOpen (true);
    b.searchBox.setText ("pad", false);
    b.runSearch();
    // Searching before the first pass has finished gives a holding message rather than an empty
    // result.
    EXPECT_EQ (b.statusText(), "still reading the bank - \"pad\" will be answered as soon as the first pass finishes.");

    ASSERT_TRUE (passAndWait (b));
    b.runSearch();
    EXPECT_EQ (b.getPresetList().size(), 500);
    EXPECT_EQ (b.getMatchCount(), 700);
    EXPECT_EQ (b.countLabel.getText(), "500 / 700");
    EXPECT_EQ (b.statusText(), "showing the first 500 of 700 matches - type another word.");
    // Plain text order would put "Pad 10" third, after "Pad 0" and "Pad 1". Natural order gives
    // "Pad 2".
    EXPECT_EQ (b.getPresetList().at (2).getFileNameWithoutExtension(), "Pad 2") << "natural order";

    // A preset the browser removed itself stays out of the results until a later pass.
    b.searchBox.setText ("pad 123", false);
    b.runSearch();
    EXPECT_EQ (b.getMatchCount(), 1);
    // markGone records a preset the browser itself removed. The search leaves it out until a later
    // pass re-reads the bank.
    b.markGone (inBank ("Many/Pad 123.VORNPreset"));
    b.runSearch();
    EXPECT_EQ (b.getMatchCount(), 0);
}

TEST_F (BrowserIndex, DefaultLinesWhileTheFirstPassesReadTheBank)
{
    const auto one = writePreset ("Big/P0", "x");
    juce::Array<juce::File> copies;
    for (int i = 1; i < 2100; ++i)
        copies.add (inBank ("Big/P" + juce::String (i) + ".VORNPreset"));
    copyPreset (one, copies);

    auto& b = makeBrowser();
    // Making the browser visible without setOpen leaves its timer off. The only pass is the one
    // started by hand below, so some presets are still unread when the checks run.
    b.setVisible (true);              // shown without the timer: the first pass and no other
    ASSERT_TRUE (rereadLists (b));
    ASSERT_TRUE (b.getWatcher().startPass());
    ASSERT_TRUE (waitForPasses (b));
    const auto unread = b.getIndex()->unreadCount;
    ASSERT_GT (unread, 0);
    // total counts every indexed preset, including those whose contents are still unread.
    const auto total = (int) b.getIndex()->entries.size();

    b.searchBox.setText ("zzz", false);
    b.runSearch();
    EXPECT_EQ (b.statusText(), "no match yet for \"zzz\" - still reading " + juce::String (unread) + " of " + juce::String (total) + " presets.");
    b.searchBox.setText ("p1999", false);
    // "p1999" is found by its name, which is known before the preset's contents are read; the line
    // reports the unread count as well.
    b.runSearch();
    EXPECT_EQ (b.statusText(), "1 match for \"p1999\" - the folder each one lives in is on the right. Still reading "
                               + juce::String (unread) + " presets.");
}

TEST_F (BrowserIndex, TagMenuCountsTheBanksTagsAndOffersMore)
{
    // The bank holds 15 distinct tags once case is folded: drums, dark, lofi and t0 to t11. Dark
    // counts 5, Kit plus four others, and lofi counts 3.
    const auto kit = writePreset ("Kit", {}, { "Drums", "Dark" });
    for (int i = 0; i < 4; ++i)
        writePreset ("Dark " + juce::String (i), {}, { "dark" });
    for (int i = 0; i < 3; ++i)
        writePreset ("Lofi " + juce::String (i), {}, { "lofi" });
    juce::StringArray many;
    for (int i = 0; i < 12; ++i)
        many.add ("t" + juce::String (i));
    writePreset ("Many", {}, many);

    auto& b = makeBrowser();
    b.setOpen (true);
    ASSERT_TRUE (passAndWait (b));

    const auto menu = b.getMenus().tagMenu (kit);
    const auto& items = menu.rows;
    const auto& rowTags = menu.tags;

    // Own tags ticked first, then the bank's by count; Dark and dark are one tag; 12 rows at most.
    ASSERT_EQ (rowTags.size(), 12);
    // Kit's own tags come first and ticked, then the bank's by count, so lofi (3) is next. Twelve
    // tag rows are shown, followed by the "More tags..." row.
    EXPECT_EQ (items[1].text, "Drums  (1)");
    EXPECT_TRUE (items[1].ticked);
    EXPECT_EQ (items[2].text, "Dark  (5)");
    EXPECT_TRUE (items[2].ticked);
    EXPECT_EQ (items[3].text, "lofi  (3)");
    EXPECT_FALSE (items[3].ticked);
    EXPECT_EQ (rowTags.indexOf ("dark"), -1);
    EXPECT_EQ (items.back().text, "More tags... (15 in the bank)");

    const auto tags = b.collectBankTags();
    ASSERT_EQ (tags.size(), 15u);
    EXPECT_EQ (tags[0].folded, "dark");
    EXPECT_EQ (tags[0].count, 5);
    // Kit writes "Dark", but the display form comes from the first preset in index order that
    // carries the tag.
    EXPECT_EQ (tags[0].display, "dark") << "the first written form in index order (Dark 0 comes before Kit)";
    EXPECT_EQ (tags[1].folded, "lofi");
}

TEST_F (BrowserIndex, TwoBrowsersInOneProcessSeeEachOthersChanges)
{
    const auto kit = writePreset ("Kit");
    auto& first = makeBrowser();
    first.setOpen (true);

    // The second browser has its own host and processor and shares only the bank on disk with the
    // first.
    TestHost otherHost;
    EditorStandIn otherEditor;
    otherEditor.setSize (760, 485);
    vorn::OVBankBrowser second (otherHost.processor());
    otherEditor.addChildComponent (second);
    second.setBounds (20, 60, 720, 405);
    second.setOpen (true);
    second.showFavourites();
    ASSERT_TRUE (passAndWait (first));
    ASSERT_TRUE (passAndWait (second));

    // A star set in the first appears in the second's Favorites within six ticks.
    first.selectFolder (0);
    first.toggleStar (1);
    // The star is written to the shared bank. Six timer ticks of the second browser are enough for
    // its Favorites view to show it.
    for (int i = 0; i < 6; ++i)
        second.timerCallback();
    EXPECT_EQ (namesOf (second.getPresetList().all()), juce::StringArray ("Kit"));

    // A preset written beside the first is noticed by the second's next pass. (Each browser's
    // own timer may start passes meanwhile; one that was walking before the write reports
    // nothing, so the second's passes are let finish first and the message is looked for
    // from the pass that started after the write.)
    ASSERT_TRUE (waitForPasses (second));
    second.statusStrip().clearMessage();
    writePreset ("Drums/New One");
    ASSERT_TRUE (passAndWait (second));
    EXPECT_EQ (second.shownStatusText(), "The bank changed on disk; the list has been re-read.");
    EXPECT_GE (second.getFolderList().indexOf (inBank ("Drums").getFullPathName()), 0);
    // After noticing the change, the second browser stores the current fingerprint, so a further
    // pass would not report it again.
    EXPECT_EQ (second.getWatcher().getStoredFingerprint(), vorn::BankWalker::bankFingerprint());

    // The first's own rebuild stored the fingerprint: its next pass reports no change. A pass
    // of the first that was walking during the write could still report it, so those finish
    // before the rebuild.
    ASSERT_TRUE (waitForPasses (first));
    first.rebuildLists();
    first.statusStrip().clearMessage();
    ASSERT_TRUE (passAndWait (first));
    EXPECT_NE (first.shownStatusText(), "The bank changed on disk; the list has been re-read.");
}

TEST_F (BrowserIndex, TheBrowsersOwnTagAndDescriptionEditsAreNotChangesOnDisk)
{
    const auto kit = writePreset ("Kit", "Dry.", { "Drums" });
    auto& b = makeBrowser();
    b.setOpen (true);
    ASSERT_TRUE (passAndWait (b));
    ASSERT_TRUE (waitForPasses (b));
    b.selectFileRow (kit.getFullPathName());

    struct Case
    {
        const char* what;
        std::function<void()> edit;
        const char* status;
    };

    // Each edit must show its own message, and after the next pass the message is unchanged and
    // the fingerprint is current. The browser's own writes are therefore not reported as changes
    // on disk.
    const Case cases[] = {
        { "a tag toggled", [&] { b.getActions().toggleTag (kit, "warm"); }, "\"warm\" added to \"Kit\"." },
        { "the description and tags panel",
          [&]
          {
              b.getActions().doEditMetadata();
              ASSERT_TRUE (b.getPanels().savePanel().isVisible());
              b.getPanels().savePanel().descriptionField.setText ("Wet.", false);
              b.getPanels().savePanel().okButton.onClick();
          },
          "Description and tags updated for \"Kit\"." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.edit();
        ASSERT_EQ (b.shownStatusText(), c.status);
        ASSERT_TRUE (passAndWait (b));
        EXPECT_EQ (b.shownStatusText(), c.status);
        EXPECT_EQ (b.getWatcher().getStoredFingerprint(), vorn::BankWalker::bankFingerprint());
    }
}

TEST_F (BrowserIndex, AnotherProgramRenamingAndRewritingIsNoticed)
{
    writePreset ("Drums/Kit", "Old words.");
    writePreset ("Drums/Snare");
    auto& b = makeBrowser();
    b.setOpen (true);
    ASSERT_TRUE (passAndWait (b));
    b.statusStrip().clearMessage();

    juce::ChildProcess mv, cp;
    // Outside programs rename Drums to Percussion and then overwrite Percussion/Kit with
    // Elsewhere's contents. An exit code of 0 confirms each step succeeded.
    ASSERT_TRUE (mv.start (juce::StringArray { juce::String ("mv"), inBank ("Drums").getFullPathName(), inBank ("Percussion").getFullPathName() }));
    ASSERT_TRUE (mv.waitForProcessToFinish (10000));
    ASSERT_EQ (mv.getExitCode(), 0u);
    const auto other = writePreset ("Elsewhere", "New words.", { "fresh" });
    ASSERT_TRUE (cp.start (juce::StringArray { juce::String ("cp"), other.getFullPathName(), inBank ("Percussion/Kit.VORNPreset").getFullPathName() }));
    ASSERT_TRUE (cp.waitForProcessToFinish (10000));
    ASSERT_EQ (cp.getExitCode(), 0u);

    ASSERT_TRUE (passAndWait (b));
    EXPECT_EQ (b.shownStatusText(), "The bank changed on disk; the list has been re-read.");
    EXPECT_GE (b.getFolderList().indexOf (inBank ("Percussion").getFullPathName()), 0);
    EXPECT_EQ (b.getFolderList().indexOf (inBank ("Drums").getFullPathName()), -1);

    b.searchBox.setText ("#fresh percussion", false);
    b.runSearch();
    // Kit is found through the tag from its new contents and the new folder name, so both the
    // rename and the rewrite were indexed.
    EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ("Kit"));
}

TEST_F (BrowserIndex, DestroyingTheBrowserMidPassReturnsAtOnceAndPostsNothing)
{
    for (int i = 0; i < 30; ++i)
        writePreset ("Deep/F" + juce::String (i % 3) + "/P" + juce::String (i), "x");

    // The pass is held inside its first preset read until the exit request arrives, so the
    // browser is certainly destroyed with a pass in flight, and nothing it could post has
    // been posted yet.
    std::atomic<bool> inPass { false };
    std::atomic<int> reads { 0 };
    // Each read blocks in waits of up to 5000 ms, twelve at most, until the thread is asked to
    // exit. The pass is therefore held in its first read until the browser goes.
    vorn::BankWalker::setReadHook ([&] (const juce::File&)
                                   {
                                       ++reads;
                                       inPass = true;
                                       auto* self = juce::Thread::getCurrentThread();
                                       for (int i = 0; i < 12 && ! self->threadShouldExit(); ++i)
                                           self->wait (5000);   // woken by the exit request
                                   });
    const int postedBefore = vorn::FingerprintThread::getPassesPostedInProcess();

    auto& b = makeBrowser();
    b.setOpen (true);                                    // starts the first pass
    // Destruction must not happen until the hook has been entered, so that a pass is certainly in
    // flight.
    ASSERT_TRUE (pumpUntil ([&] { return inPass.load(); }));
    ASSERT_TRUE (b.getWatcher().isPassRunning()) << "the pass must still be walking";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    destroyBrowser();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    std::printf ("browser destroyed mid-pass in %.1f ms\n", elapsed);
    // Destruction that returns within a second did not wait out the hook, which could otherwise
    // hold it for up to a minute.
    EXPECT_LT (elapsed, 1000.0) << "it waited for the pass";

    // The browser did not wait for it: woken by the exit request, the pass ends by itself at once.
    EXPECT_TRUE (vorn::FingerprintThread::waitUntilNoneLinger (10000)) << "the pass did not end by itself";
    // The hook is cleared so that later passes read normally.
    vorn::BankWalker::setReadHook ({});

    // Nothing arrives afterwards: every message posted so far is delivered (the sentinel comes
    // last), and the pass posted none.
    bool sentinel = false;
    // Queued messages run in order, so once the sentinel has run, anything the pass had posted
    // before it would have been delivered.
    juce::MessageManager::callAsync ([&sentinel] { sentinel = true; });
    ASSERT_TRUE (pumpUntil ([&] { return sentinel; }));
    EXPECT_EQ (vorn::FingerprintThread::getPassesPostedInProcess(), postedBefore);
    // Exactly one read means the pass stopped inside its first preset and read no others.
    EXPECT_EQ (reads.load(), 1) << "asked to exit, the pass reads nothing more";
}
