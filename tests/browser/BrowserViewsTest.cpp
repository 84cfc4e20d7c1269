/*
 * Tests the bank browser's folder and preset views, loading by click, fitting descriptions to the
 * help bar, stepping through the bank, stars and tags. Each test writes presets or plain files
 * into the bank with the fixture's helpers, builds the browser with makeBrowser, and then calls
 * its list models, action and menu objects directly instead of sending real input. clickAt makes
 * the mouse events those handlers take, and settle runs the message loop briefly so that work
 * posted for later has happened. Tests that change the bank from outside call passAndWait first,
 * because a step lists the bank from the polling thread's last pass.
 */
#include "browser/BrowserFixture.h"
#include "presets/SavePlanning.h"
#include "ui/BrowserLayout.h"
#include "ui/Palette.h"

#include <unistd.h>

using namespace vorn;

using BrowserViews = BrowserTest;

namespace
{
    // Runs the message loop for 20 ms so that callbacks posted asynchronously are delivered. The
    // Favorites test needs this before it checks that an un-starred row has gone.
    void settle()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // Builds a synthetic event at the local point `at`, with c as both event and origin component
    // and a click count of one. The tests pass it straight to the browser's click handlers, so no
    // window or real mouse is needed.
    juce::MouseEvent clickAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    }
}

TEST_F (BrowserViews, AFolderListsItsPresetsInNaturalOrderWithTheDefaultFirst)
{
    for (const auto& name : { "Zeta", "Alpha", "default", "Pad 10", "Pad 2" })
        writePreset (juce::String ("Sub/") + name);
    // A "._" file with the preset extension is left out of the expected list, while ".Hidden"
    // below is listed, so only that prefix excludes a preset.
    inBank ("Sub/._Kick.VORNPreset").replaceWithText ("resource fork");
    inBank ("Sub/Notes.txt").replaceWithText ("not a preset");
    writePreset ("Sub/.Hidden");
    writePreset ("Sub/Case");
    // After the rename the file ends in the lower-case extension, yet "Case" is still expected, so
    // the extension match ignores letter case.
    ASSERT_TRUE (inBank ("Sub/Case.VORNPreset").moveFileTo (inBank ("Sub/Case.vornpreset")));

    // "zeta" beside "Zeta" sets up a pair that differs only in case; the expected order puts
    // "Zeta" first.
    writePreset ("Sub/zeta");

    // A link counts as what it leads to (a broken one as a file); a folder is never a preset.
    const auto sub = inBank ("Sub").getFullPathName();
    ASSERT_EQ (::symlink ((sub + "/Alpha.VORNPreset").toRawUTF8(), (sub + "/Link.VORNPreset").toRawUTF8()), 0);
    // The target of this link does not exist, but "Broken" is still expected, because a broken
    // link counts as a file.
    ASSERT_EQ (::symlink ((sub + "/Gone.VORNPreset").toRawUTF8(), (sub + "/Broken.VORNPreset").toRawUTF8()), 0);
    ASSERT_TRUE (inBank ("Sub/Folder.VORNPreset").createDirectory().wasOk());
    // A link to a directory is left out, like the directory "Folder.VORNPreset" itself.
    ASSERT_EQ (::symlink ((sub + "/Folder.VORNPreset").toRawUTF8(), (sub + "/FolderLink.VORNPreset").toRawUTF8()), 0);

    auto& b = makeBrowser();
    EXPECT_EQ (namesOf (b.listFolder (inBank ("Sub"))),
               juce::StringArray ({ "default", ".Hidden", "Alpha", "Broken", "Case", "Link", "Pad 2", "Pad 10", "Zeta", "zeta" }));
    // Listing the same folder three times checks that the order stays fixed across calls,
    // including the Zeta/zeta tie.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (namesOf (b.listFolder (inBank ("Sub"))).joinIntoString (","), "default,.Hidden,Alpha,Broken,Case,Link,Pad 2,Pad 10,Zeta,zeta")
            << "names that differ only in letter case always come in one order";
    EXPECT_EQ (namesOf (b.listFolder (root())), juce::StringArray ({ "Default" }));
    // A folder that does not exist lists as empty rather than failing.
    EXPECT_TRUE (b.listFolder (inBank ("Nowhere")).isEmpty());
}

TEST_F (BrowserViews, FolderListRowsAndDepths)
{
    writePreset ("Drums/Kit");
    writePreset ("Drums/Acoustic/Room");
    writePreset ("Bass/Sub");
    juce::String error;
    // The star on Bass/Sub gives the Favorites row its count of one, and gives the Favorites view
    // below its only preset.
    PresetStore::toggleFavourite (inBank ("Bass/Sub.VORNPreset"), error);

    auto& b = makeBrowser();
    ASSERT_EQ (b.getFolderList().size(), 4);
    EXPECT_EQ (b.getFolderList().at (1), inBank ("Bass"));
    EXPECT_EQ (b.getFolderList().at (2), inBank ("Drums"));
    EXPECT_EQ (b.getFolderList().at (3), inBank ("Drums/Acoustic"));
    // Four folders give six rows, because Favorites and Search come before the folder rows. Folder
    // k is therefore shown at row k + 2: Drums (folder 2) is row 4 and Acoustic (folder 3) is row
    // 5.
    EXPECT_EQ (b.getFolderList().model().getNumRows(), 6);

    const juce::String star (juce::CharPointer_UTF8 ("\xe2\x98\x85")), lens (juce::CharPointer_UTF8 ("\xe2\x8c\x95"));
    EXPECT_EQ (b.getFolderList().model().rowText (0), star + "  Favorites (1)");
    EXPECT_EQ (b.getFolderList().model().rowText (1), lens + "  Search (type above)");
    EXPECT_EQ (b.getFolderList().model().rowText (2), "All / root");
    EXPECT_EQ (b.getFolderList().model().rowText (5), "Acoustic");
    EXPECT_EQ (b.getFolderList().depth (0), 0);
    EXPECT_EQ (b.getFolderList().depth (2), 1);
    EXPECT_EQ (b.getFolderList().depth (3), 2);
    EXPECT_EQ (b.getFolderList().pathLabel (b.getFolderList().at (3)), juce::String (juce::CharPointer_UTF8 ("Drums \xc2\xb7 Acoustic")));
    EXPECT_EQ (b.getFolderList().pathLabel (b.getFolderList().at (0)), "root");
    EXPECT_EQ (b.getFolderList().model().rowText (2), "All / root");
    // The lower-case "drums" still finds index 2, and an empty path finds no folder.
    EXPECT_EQ (b.getFolderList().indexOf (inBank ("drums").getFullPathName()), 2);
    EXPECT_EQ (b.getFolderList().indexOf (""), -1);

    // A click on a folder row shows it; on Favorites the starred presets from across the bank.
    b.getFolderList().model().listBoxItemClicked (4, clickAt (b.getFolderList().list(), { 10, 10 }));
    // Row 4 is Drums. Its view shows only Kit, because Room sits in the Acoustic subfolder.
    EXPECT_EQ (b.currentView(), OVBankBrowser::View::folder);
    EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Kit" }));
    EXPECT_TRUE (b.folderListUsedLast());
    b.getFolderList().model().listBoxItemClicked (0, clickAt (b.getFolderList().list(), { 10, 10 }));
    EXPECT_EQ (b.currentView(), OVBankBrowser::View::favourites);
    EXPECT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Sub" }));
    // The list keeps row 0 selected, the Favorites row that was just clicked.
    EXPECT_EQ (b.getFolderList().list().getSelectedRow(), 0);
}

TEST_F (BrowserViews, RebuildKeepsFolderAndPresetByPath)
{
    writePreset ("Drums/Alpha");
    writePreset ("Drums/Kit");
    auto& b = makeBrowser();
    // With only Drums written, folder 1 is Drums. Its preset row 1 is Kit, since Alpha sorts
    // before it.
    b.selectFolder (1);
    b.getPresetList().list().selectRow (1);
    ASSERT_TRUE (rereadLists (b));
    EXPECT_EQ (b.getFolderList().selectedIndex(), 1);
    EXPECT_EQ (b.getPresetList().list().getSelectedRow(), 1);
    // Folder index 1 appears at list row 3, two rows below Favorites and Search.
    EXPECT_EQ (b.getFolderList().list().getSelectedRow(), 3);

    // A preset added before the kept one: the selection follows the path, not the row.
    writePreset ("Drums/Aardvark");
    ASSERT_TRUE (rereadLists (b));
    // Aardvark sorts before Alpha, so Kit moves from row 1 to row 2 and the selection follows it.
    EXPECT_EQ (b.getPresetList().list().getSelectedRow(), 2);

    // The folder renamed on disk: the root is selected and the preset selection is gone.
    ASSERT_TRUE (inBank ("Drums").moveFileTo (inBank ("Percussion")));
    ASSERT_TRUE (rereadLists (b));
    // The kept folder path no longer exists, so the selection falls back to folder 0, the root,
    // and no preset row stays selected.
    EXPECT_EQ (b.getFolderList().selectedIndex(), 0);
    EXPECT_EQ (b.getPresetList().list().getSelectedRow(), -1);

    // A missing bank root is created again.
    ASSERT_TRUE (root().deleteRecursively());
    ASSERT_TRUE (rereadLists (b));
    EXPECT_TRUE (root().isDirectory());
    // The recreated root is empty, so bankHasEntries reports false.
    EXPECT_FALSE (b.bankHasEntries());
}

TEST_F (BrowserViews, AClickLoadsAndReportsTheFittedDescription)
{
    const auto kit = writePreset ("Kit", "Tight and punchy. Best on drum busses. Try it on snares too.", { "drums" });
    auto& b = makeBrowser();
    b.setOpen (true);
    // Limits the help bar to 40 characters. The first two sentences take 17 + 1 + 20 = 38
    // characters, and adding the third would reach 60, so the toast keeps two sentences.
    b.fitsStatusLine = [] (const juce::String& s) { return s.length() <= 40; };
    juce::StringArray loaded, toasts;
    b.onPresetLoaded = [&] (const juce::String& s) { loaded.add (s); };
    b.onStatus = [&] (const juce::String& s) { toasts.add (s); };

    // Row 0 is the Default, so row 1 is Kit.
    b.getPresetList().list().selectRow (1);
    b.listBoxItemClicked (1, clickAt (b.getPresetList().list(), { 80, 10 }));
    EXPECT_EQ (processor().getLoadedFile(), kit);
    EXPECT_EQ (processor().getLoadedName(), "Kit");
    EXPECT_EQ (b.getCurrentName(), "Kit");
    EXPECT_EQ (loaded, juce::StringArray ("Kit"));
    EXPECT_EQ (toasts, juce::StringArray ("Tight and punchy. Best on drum busses."));
    // The info strip is not cut to fit: it shows the tags, a separator and the whole description.
    EXPECT_EQ (b.statusStrip().getInfo(), juce::String (juce::CharPointer_UTF8 ("drums  \xc2\xb7  ")) + "Tight and punchy. Best on drum busses. Try it on snares too.");
    EXPECT_TRUE (b.isVisible());

    // Double-click loads and closes.
    b.listBoxItemDoubleClicked (1, clickAt (b.getPresetList().list(), { 80, 10 }));
    EXPECT_FALSE (b.isVisible());

    // A preset that vanished or cannot be read loads nothing.
    b.setOpen (true);
    ASSERT_TRUE (kit.deleteFile());
    // Kit was deleted after the list was built, so row 1 still points at a path that is gone.
    b.loadRow (1, false);
    EXPECT_EQ (b.shownStatusText(), "Moved or vanished; nothing loaded.");
    kit.replaceWithText ("garbage");
    b.loadRow (1, false);
    EXPECT_EQ (b.shownStatusText(), "Could not read that file.");
    b.showInfo (1);
    EXPECT_EQ (b.statusStrip().getInfo(), "(unreadable preset)");
    // Neither failed load replaced the preset that was loaded before.
    EXPECT_EQ (processor().getLoadedName(), "Kit");
}

TEST_F (BrowserViews, FittingADescriptionToTheHelpBar)
{
    // Each case fits within 30 characters. "One two. Three four." is 20 characters, and the next
    // sentence would bring it to 42. "!" and "?" end sentences too. The "." in "1.5" does not, so
    // that text is cut at the comma instead (24 characters). Text with no end mark is cut at a
    // word boundary: 29 characters, where adding "end" would make 33. A single word longer than
    // the limit is kept whole, and empty text stays empty.
    auto fits = [] (const juce::String& s) { return s.length() <= 30; };
    struct Case
    {
        const char* text;
        const char* fitted;
    };

    const Case cases[] = {
        { "Short.", "Short." },
        { "One two. Three four. Five six seven eight.", "One two. Three four." },
        { "Wow! Really? Yes. And then a much longer tail.", "Wow! Really? Yes." },
        { "version 1.5 sounds great, really great and long", "version 1.5 sounds great" },
        { "one long sentence without any end mark at all", "one long sentence without any" },
        { "Supercalifragilisticexpialidocious-and-more words", "Supercalifragilisticexpialidocious-and-more" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vorn::OVBankBrowser::fitDescription (c.text, fits), juce::String (c.fitted)) << c.text;

    // With no fit test, the whole description is returned.
    EXPECT_EQ (vorn::OVBankBrowser::fitDescription ("anything at all, however long it is", nullptr), "anything at all, however long it is");
}

TEST_F (BrowserViews, SteppingWalksTheWholeBankAndWraps)
{
    writePreset ("B");
    writePreset ("Drums/Kit");
    writePreset ("Drums/Snare");
    auto& b = makeBrowser();

    // Root: Default, B; Drums: Kit, Snare.
    juce::StringArray names;
    b.onPresetLoaded = [&] (const juce::String& s) { names.add (s); };
    processor().clearLoadedPreset();
    // Nothing is loaded and the current name matches no preset, so the first forward step lands on
    // the Default. Five steps then wrap from Snare back to it.
    b.setCurrentName ("INIT");
    for (int i = 0; i < 5; ++i)
        b.stepPreset (1);
    EXPECT_EQ (names, juce::StringArray ({ "Default", "B", "Kit", "Snare", "Default" }));
    EXPECT_EQ (b.getFolderList().at (b.getFolderList().selectedIndex()), root());

    names.clear();
    b.stepPreset (-1);
    b.stepPreset (-1);
    // Stepping back from the Default wraps to the bank's last preset, Snare, and then reaches Kit.
    EXPECT_EQ (names, juce::StringArray ({ "Snare", "Kit" }));

    // Kit deleted outside: forward loads its former successor, back its former predecessor,
    // once the polling thread's next pass has seen the deletion (a step lists the bank from
    // the last pass, never from the disk).
    ASSERT_TRUE (inBank ("Drums/Kit.VORNPreset").deleteFile());
    ASSERT_TRUE (passAndWait (b));
    names.clear();
    b.stepPreset (1);
    // Kit is still the loaded preset but no longer exists. After the pass, the forward step goes
    // to Snare, which followed it.
    EXPECT_EQ (names, juce::StringArray ({ "Snare" }));
    // Snare loaded, then deleted outside too: back goes to its former predecessor.
    ASSERT_TRUE (inBank ("Drums/Snare.VORNPreset").deleteFile());
    ASSERT_TRUE (passAndWait (b));
    names.clear();
    b.stepPreset (-1);
    // Kit is gone as well, so Snare's predecessor in the latest pass is B.
    EXPECT_EQ (names, juce::StringArray ({ "B" }));
}

TEST_F (BrowserViews, SteppingVisitsEveryPresetInFolderOrderPastEmptyFoldersBothWays)
{
    for (const char* name : { "Zed", "Drums/Kit", "Drums/Snare", "Drums/Deep/Sub", "Keys/Piano", "Keys/Organ", "Last/Only" })
        writePreset (name);
    for (const char* folder : { "Empty", "Drums/Empty", "Keys/Empty/Emptier", "Zzz" })
        ASSERT_TRUE (inBank (folder).createDirectory().wasOk());
    writeText (inBank ("Empty/notes.txt"), "not a preset");
    auto& b = makeBrowser();
    b.rebuildLists();

    const auto all = bankInOrder (b);
    // Seven written presets plus the Default. The empty folders, and the text file in Empty, add
    // no entries.
    ASSERT_EQ (all.size(), 8);   // the Default too

    // From the last preset of the bank, forward wraps to the first; then every one in order.
    processor().setLoadedPreset (juce::File (all[all.size() - 1]), "Only");
    juce::StringArray visited;
    b.onPresetLoaded = [&] (const juce::String&) { visited.add (processor().getLoadedFile().getFullPathName()); };
    for (int i = 0; i < all.size(); ++i)
        b.stepPreset (1);
    EXPECT_EQ (visited, all);

    // Backward from the first wraps to the last, and so on down.
    visited.clear();
    for (int i = 0; i < all.size(); ++i)
        b.stepPreset (-1);
    juce::StringArray backwards;
    // Stepping back from all[7] visits all[6] down to all[0], then wraps to all[7]. With size 8, i
    // = 7 gives all[6] and i = 0 gives all[7].
    for (int i = all.size(); --i >= 0;)
        backwards.add (all[(i + all.size() - 1) % all.size()]);
    EXPECT_EQ (visited, backwards);

    // The anchors of each load are its neighbours in the whole bank.
    processor().setLoadedPreset (juce::File (all[2]), {});
    // Stepping forward from all[2] loads all[3], whose neighbours are all[2] and all[4].
    b.stepPreset (1);
    EXPECT_EQ (b.getStepper().anchors().previous, all[2]);
    EXPECT_EQ (b.getStepper().anchors().next, all[4]);
}

TEST_F (BrowserViews, SteppingMessagesForATinyBank)
{
    auto& b = makeBrowser();
    juce::StringArray toasts;
    b.onStatus = [&] (const juce::String& s) { toasts.add (s); };

    b.stepPreset (1);
    // A fresh bank holds only the Default, so a step reports this instead of loading.
    EXPECT_EQ (toasts.joinIntoString ("|"), "Only the Default is in the bank.");

    // What another program changes is stepped through once a pass of the polling thread has
    // seen it.
    ASSERT_TRUE (PresetStore::defaultPresetFile().deleteFile());
    writePreset ("Lonely");
    ASSERT_TRUE (passAndWait (b));
    toasts.clear();
    b.stepPreset (1);
    // With the Default deleted, Lonely is the only preset, so there is nothing to step to.
    EXPECT_EQ (toasts.joinIntoString ("|"), "No other preset in the bank.");

    ASSERT_TRUE (inBank ("Lonely.VORNPreset").deleteFile());
    ASSERT_TRUE (passAndWait (b));
    toasts.clear();
    b.stepPreset (-1);
    // With the bank empty of presets, a step in either direction gets this message.
    EXPECT_EQ (toasts.joinIntoString ("|"), "The bank has no presets.");
}

TEST_F (BrowserViews, StarsToggleFromTheRowAndReportIt)
{
    const auto kit = writePreset ("Kit");
    auto& b = makeBrowser();
    b.setOpen (true);
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Default", "Kit" }));

    const auto h = b.getPresetList().list().getRowHeight();
    // Inset by its part of the row's height all round, but at least a pixel.
    const auto inset = h / vorn::BrowserLayout::row::starInsetDivisor;
    EXPECT_EQ (vorn::PresetList::starSquare (h), juce::Rectangle<int> (inset, inset, h - 2 * inset, h - 2 * inset));
    // For a height of 4 the inset is 1 on each side, which leaves a 2-by-2 square.
    EXPECT_EQ (vorn::PresetList::starSquare (4), juce::Rectangle<int> (1, 1, 2, 2));

    // Row 0 selected; a click on row 1's star stars it and puts the selection back.
    b.getPresetList().list().selectRow (0);
    juce::ignoreUnused (h);
    const auto rowLocal = clickAt (b.getPresetList().list(), { 10.0f, 10.0f });
    b.getPresetList().list().selectRow (1);
    // Row 1 is selected and marked as a mouse selection before the click. The click on its star
    // must still give the selection back to row 0.
    b.getPresetList().markSelectionByMouse();
    b.listBoxItemClicked (1, rowLocal);
    EXPECT_TRUE (PresetStore::isFavourite (kit));
    EXPECT_TRUE (b.isRowStarred (1));
    EXPECT_EQ (b.getPresetList().list().getSelectedRow(), 0);
    EXPECT_EQ (b.shownStatusText(), "\"Kit\" starred.");
    EXPECT_EQ (processor().getLoadedFile(), juce::File()) << "a star click loads nothing";

    // Un-starred in the Favorites view, it leaves the list once the click is over.
    b.showFavourites();
    ASSERT_EQ (namesOf (b.getPresetList().all()), juce::StringArray ({ "Kit" }));
    b.toggleStar (0);
    EXPECT_EQ (b.shownStatusText(), "\"Kit\" un-starred.");
    EXPECT_EQ (b.getPresetList().size(), 1);
    settle();
    // The un-starred row stays until the message loop runs, so the list does not change during the
    // click itself.
    EXPECT_EQ (b.getPresetList().size(), 0);
}

TEST_F (BrowserViews, TheTagMenuOfOnePreset)
{
    const auto kit = writePreset ("Kit", {}, { "Drums", "Dark" });
    inBank ("Broken.VORNPreset").replaceWithText ("no");
    auto& b = makeBrowser();

    std::vector<vorn::InlineMenu::Item> items;
    juce::StringArray rowTags;
    auto menu = b.getMenus().tagMenu (kit);
    items = menu.rows;
    rowTags = menu.tags;
    // Five rows: the header, one row for each of the two tags, a separator, and "New tag...".
    ASSERT_EQ (items.size(), 5u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "Kit - tags");
    // Tag rows get ids counting up from 100 in the preset's tag order, while "New tag..." uses 1.
    // Counts read 0 until an index exists.
    EXPECT_EQ (items[1].text, "Drums  (0)") << "no index yet: counts are 0";
    EXPECT_TRUE (items[1].ticked);
    EXPECT_EQ (items[1].id, 100);
    EXPECT_EQ (items[2].id, 101);
    EXPECT_TRUE (items[3].separator);
    EXPECT_EQ (items[4].text, "New tag...");
    EXPECT_EQ (items[4].id, 1);
    EXPECT_EQ (rowTags, juce::StringArray ({ "Drums", "Dark" }));

    menu = b.getMenus().tagMenu (inBank ("Broken.VORNPreset"));
    items = menu.rows;
    rowTags = menu.tags;
    // An unreadable preset gives only the header and a disabled note.
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[1].text, "(could not read that preset)");
    EXPECT_FALSE (items[1].enabled);
}

TEST_F (BrowserViews, TogglingATagRewritesOnlyNoteAndTags)
{
    const auto kit = writePreset ("Kit", "Punchy.", { "Drums" });
    auto& b = makeBrowser();
    b.setOpen (true);
    b.loadRow (1, false);
    const auto loadedTime = processor().getLoadedMtimeMs();

    // The file's write time is set 5 s before the loaded time, so the rewrite has to move the
    // stored time forward. Otherwise changedOnDisk would report an outside change.
    setWriteTimeMs (kit, loadedTime - 5000);   // the rewrite must move the stored time along
    processor().setLoadedPreset (kit, "Kit");

    b.getActions().toggleTag (kit, "warm");
    EXPECT_EQ (b.shownStatusText(), "\"warm\" added to \"Kit\".");
    PresetRecord r;
    ASSERT_TRUE (PresetStore::readPresetFile (kit, r));
    EXPECT_EQ (r.tags, juce::StringArray ({ "Drums", "warm" }));
    EXPECT_EQ (r.note, "Punchy.");
    EXPECT_EQ (r.params.at ("ov_vorn_mix_s"), 50.0f);
    EXPECT_FALSE (PresetStore::changedOnDisk (kit, processor().getLoadedMtimeMs())) << "a later SAVE sees no outside change";

    // "DRUMS" removes the stored "Drums", so tag toggling matches without regard to case.
    b.getActions().toggleTag (kit, "DRUMS");
    ASSERT_TRUE (PresetStore::readPresetFile (kit, r));
    EXPECT_EQ (r.tags, juce::StringArray ({ "warm" }));
    EXPECT_EQ (b.shownStatusText(), "\"DRUMS\" removed from \"Kit\".");

    // A thirteenth tag is refused by the list rule; nothing is written.
    juce::StringArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve.add ("t" + juce::String (i));
    // Twelve tags are in place, so adding one more breaks the list rule. The file's bytes must
    // stay the same and a capitalised message is shown.
    ASSERT_TRUE (PresetStore::rewriteNoteAndTags (kit, "Punchy.", twelve));
    const auto before = bytesOf (kit);
    b.getActions().toggleTag (kit, "more");
    EXPECT_EQ (bytesOf (kit), before);
    EXPECT_TRUE (b.shownStatusText().isNotEmpty());
    EXPECT_TRUE (juce::CharacterFunctions::isUpperCase (b.shownStatusText()[0]));

    // A tag that breaks the tag rule.
    ASSERT_TRUE (PresetStore::rewriteNoteAndTags (kit, "Punchy.", {}));
    // A 25-character tag breaks the tag rule and is not added.
    b.getActions().toggleTag (kit, juce::String::repeatedString ("x", 25));
    ASSERT_TRUE (PresetStore::readPresetFile (kit, r));
    EXPECT_TRUE (r.tags.isEmpty());

    kit.replaceWithText ("garbage");
    b.getActions().toggleTag (kit, "warm");
    EXPECT_EQ (b.shownStatusText(), "Could not read that preset.");
}

TEST_F (BrowserViews, ChoosingFromTheTagMenuTogglesThatTag)
{
    const auto kit = writePreset ("Kit", {}, { "Drums" });
    auto& b = makeBrowser();
    b.setOpen (true);
    b.getMenus().showTagMenu (kit, b.getPresetList().list(), { 30, 40 });
    ASSERT_EQ (editor->menusShown, 1);
    EXPECT_EQ (editor->lastMenuComponent, &b.getPresetList().list());
    EXPECT_EQ (editor->lastMenuAnchor, juce::Point<int> (30, 40));

    // Id 100 is the first tag row, "Drums". It is ticked, so choosing it removes the tag.
    editor->lastMenuResult (100);      // the ticked "Drums" row
    PresetRecord r;
    ASSERT_TRUE (PresetStore::readPresetFile (kit, r));
    EXPECT_TRUE (r.tags.isEmpty());

    editor->lastMenuResult (0);        // header, separator or a dismissed menu: nothing
    // Id 107 is beyond the single tag row, so it changes nothing.
    editor->lastMenuResult (107);      // past the tag rows: nothing
    ASSERT_TRUE (PresetStore::readPresetFile (kit, r));
    EXPECT_TRUE (r.tags.isEmpty());

    // The drag description of the preset list: one selected row's path, else nothing.
    juce::SparseSet<int> one, two;
    // The range from 1 to 2 covers only row 1 (Kit), while the range from 0 to 2 covers rows 0 and
    // 1. Only a single selected row gives a path.
    one.addRange ({ 1, 2 });
    two.addRange ({ 0, 2 });
    EXPECT_EQ (b.getDragSourceDescription (one).toString(), kit.getFullPathName());
    EXPECT_TRUE (b.getDragSourceDescription (two).isVoid());
}
