// The browser's input routing without a display: drag descriptions, what the folder list accepts,
// drops on Favorites, Search and the folders, the two context menus' rows, the key map, and a
// long press that outlives a rebuild of its list.

#include "browser/BrowserFixture.h"
#include "platform/Platform.h"
#include "support/ManualClock.h"

using namespace vorn;

using BrowserInput = BrowserTest;

namespace
{
    // Runs the message loop for 20 ms, so that work posted to the message thread during a drop has
    // run before the test reads the lists.
    void settle()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** A mouse event on c at a point of c's, pressed now. */
    juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        // The point `at` serves as both the event position and the mouse-down position. `c` is
        // both the event component and the originator. The event and the press share one
        // timestamp, with one click and no drag, so a listener sees a fresh press exactly where it
        // went down.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, at, now, 1, false);
    }

    // Modifiers of a held left button, shared by every long press in these tests.
    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

    // Flattens menu items into strings that can be compared. A separator gives "--" and a header
    // gives "[text]". Any other item gives its id, then "(off)" if it is disabled, then its text.
    // For example, disabled item 3 "Rename..." reads "3 (off) Rename...".
    juce::StringArray textsOf (const std::vector<vorn::InlineMenu::Item>& items)
    {
        juce::StringArray texts;
        for (const auto& item : items)
            texts.add (item.separator ? juce::String ("--") : item.header ? "[" + item.text + "]"
                                                                          : juce::String (item.id) + (item.enabled ? " " : " (off) ") + item.text);
        return texts;
    }

    // Builds a StringArray from a brace list, so expected menu rows and names can be written
    // inline in EXPECT_EQ.
    juce::StringArray strings (std::initializer_list<juce::String> items)
    {
        juce::StringArray a;
        for (const auto& s : items)
            a.add (s);
        return a;
    }

    // Only the description matters to isInterestedInDragSource here, so the source component is
    // null and the position is the default.
    juce::DragAndDropTarget::SourceDetails dragOf (const juce::var& description)
    {
        return { description, nullptr, {} };
    }
}

TEST_F (BrowserInput, DragDescriptionsOfBothLists)
{
    writePreset ("Kit");
    writePreset ("Drums/Snare");
    writePreset ("Drums/Deep/Tom");
    auto& b = makeBrowser();
    b.setOpen (true);

    ASSERT_EQ (b.getFolderList().size(), 3);     // root, Drums, Drums/Deep
    const auto root = b.getFolderList().at (0).getFullPathName();
    const auto drums = b.getFolderList().at (1).getFullPathName();
    const auto deep = b.getFolderList().at (2).getFullPathName();

    // An empty `expected` means the description must be void, not merely an empty string.
    struct Case { juce::SparseSet<int> rows; juce::String expected; };
    // Each row goes in as its own one-row range, so { 3, 4 } becomes [3,4) and [4,5): a two-row
    // selection.
    auto set = [] (std::initializer_list<int> rows)
    {
        juce::SparseSet<int> s;
        for (auto r : rows)
            s.addRange ({ r, r + 1 });
        return s;
    };

    // The folder list: one folder below the root, with the marker; never Favorites, Search or the root.
    const std::vector<Case> folderCases {
        { set ({ 0 }), {} },
        { set ({ 1 }), {} },
        { set ({ 2 }), {} },
        { set ({ 3 }), "VORNFOLDER:" + drums },
        { set ({ 4 }), "VORNFOLDER:" + deep },
        { set ({ 5 }), {} },
        { set ({ 3, 4 }), {} },
        { set ({}), {} },
    };
    for (const auto& c : folderCases)
    {
        // Folder index i sits on list row i + 2, after Favorites and Search. So row 3 is Drums,
        // row 4 is Drums/Deep and row 5 lies past the last folder.
        const auto d = b.getFolderList().model().getDragSourceDescription (c.rows);
        // Both checks are needed, because a void var also turns into an empty string. The text
        // check alone could not tell void from "".
        EXPECT_EQ (d.isVoid(), c.expected.isEmpty()) << c.expected;
        EXPECT_EQ (d.toString(), c.expected);
    }
    // Row 2, the root, gives a void description, so its path is never compared; ignoreUnused keeps
    // the unused-variable warning away.
    juce::ignoreUnused (root);

    // The preset list: one valid row gives its full path.
    ASSERT_EQ (namesOf (b.getPresetList().all()), strings ({ "Default", "Kit" }));
    // The preset list's drag description comes from the browser itself, not from the folder list's
    // model. Row 1 is Kit.
    EXPECT_EQ (b.getDragSourceDescription (set ({ 1 })).toString(), b.getPresetList().at (1).getFullPathName());
    // Two rows at once, or row 2 of a two-row list, give no description at all.
    EXPECT_TRUE (b.getDragSourceDescription (set ({ 0, 1 })).isVoid());
    EXPECT_TRUE (b.getDragSourceDescription (set ({ 2 })).isVoid());
}

TEST_F (BrowserInput, TheFolderListTakesPresetsAndFoldersOfTheBankOnly)
{
    auto& b = makeBrowser();
    // Elsewhere sits beside the bank, so its path shares the bank's parent but is not inside the
    // bank.
    const auto rootPath = root().getFullPathName();
    const auto outside = root().getParentDirectory().getChildFile ("Elsewhere").getFullPathName();

    // `why` is streamed into the failure message, so a failing case names itself.
    struct Case { juce::var description; bool accepted; const char* why; };
    // None of these files or folders is created. Acceptance therefore rests on the text of the
    // description, not on what exists on disk. The "/../Elsewhere" case begins with the bank's
    // path, yet must still be refused.
    const std::vector<Case> cases {
        { rootPath + "/Kit.VORNPreset", true, "a preset in the bank" },
        { rootPath + "/Drums/Kit.VORNPreset", true, "a preset in a folder" },
        { "VORNFOLDER:" + rootPath + "/Drums", true, "a folder in the bank" },
        { rootPath + "/Kit.vornpreset", false, "the extension compares exactly" },
        { rootPath + "/Kit.VORNPreset.txt", false, "the extension ends the text" },
        { "vornfolder:" + rootPath + "/Drums", false, "the marker compares exactly" },
        { "VORNFOLDER:" + rootPath, false, "the bank itself is no folder in it" },
        { outside + "/Kit.VORNPreset", false, "a preset outside the bank" },
        { "VORNFOLDER:" + outside, false, "a folder outside the bank" },
        { rootPath + "/../Elsewhere/Kit.VORNPreset", false, "a way out of the bank" },
        { "Kit.VORNPreset", false, "a relative path" },
        { juce::var (42), false, "not a string" },
        { juce::var(), false, "nothing" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (b.getFolderList().list().isInterestedInDragSource (dragOf (c.description)), c.accepted) << c.why;
}

TEST_F (BrowserInput, DropsOnFavoritesAndSearch)
{
    const auto kit = writePreset ("Drums/Kit");
    const auto tom = writePreset ("Drums/Tom");
    auto& b = makeBrowser();
    b.setOpen (true);

    // Drops the description on a folder-list row and returns the status line it left. Row 0 is
    // Favorites and row 1 is Search.
    auto dropAndRead = [&] (const juce::String& description, int row)
    {
        b.getDrops().drop (description, row);
        return b.shownStatusText();
    };

    // A folder cannot be starred, so dropping one on Favorites is refused.
    EXPECT_EQ (dropAndRead ("VORNFOLDER:" + kit.getParentDirectory().getFullPathName(), 0),
               "Folders cannot be favorites. Star the presets inside it instead.");
    // Search takes neither presets nor folders; both drops give the same refusal.
    EXPECT_EQ (dropAndRead (kit.getFullPathName(), 1), "Search is a view, not a place. Drop it on a folder, or on Favorites to star it.");
    EXPECT_EQ (dropAndRead ("VORNFOLDER:" + kit.getParentDirectory().getFullPathName(), 1),
               "Search is a view, not a place. Drop it on a folder, or on Favorites to star it.");
    // None of the three refused drops starred Kit as a side effect.
    EXPECT_FALSE (PresetStore::isFavourite (kit));

    EXPECT_EQ (dropAndRead (kit.getFullPathName(), 0), "\"Kit\" is now a favorite; the file did not move.");
    EXPECT_TRUE (PresetStore::isFavourite (kit));
    // Starring leaves the file where it was; only the favourite keys gain one entry.
    EXPECT_TRUE (kit.existsAsFile());
    EXPECT_EQ (b.getFavouriteKeys().size(), 1);

    // A repeated star is reported, not toggled off.
    EXPECT_EQ (dropAndRead (kit.getFullPathName(), 0), "\"Kit\" is already a favorite. Click its star to remove it.");
    EXPECT_TRUE (PresetStore::isFavourite (kit)) << "a second drop does not unstar it";

    // A preset that vanished before the drop leaves the lists at once.
    b.selectFolder (1);
    ASSERT_EQ (namesOf (b.getPresetList().all()), strings ({ "Kit", "Tom" }));
    // The file is deleted while it is still listed, so the drop refers to a row that no longer has
    // a file behind it.
    ASSERT_TRUE (tom.deleteFile());
    EXPECT_EQ (dropAndRead (tom.getFullPathName(), 0), "\"Tom\" is gone (deleted or moved outside Vorn). It was not starred.");
    EXPECT_EQ (namesOf (b.getPresetList().all()), strings ({ "Kit" }));
    // The vanished path is also recorded as hidden, as well as dropped from the shown list.
    EXPECT_TRUE (b.isHidden (tom.getFullPathName()));

    // Dropped from outside the bank: nothing changes.
    const auto outside = root().getParentDirectory().getChildFile ("Elsewhere.VORNPreset");
    ASSERT_TRUE (outside.replaceWithText ("x"));
    EXPECT_EQ (dropAndRead (outside.getFullPathName(), 0),
               "Only presets and folders of the preset bank can be dropped here. Nothing was changed.");
    // Still only Kit: the outside file was not added.
    EXPECT_EQ (PresetStore::loadFavourites().size(), 1);

    // In the Favorites view the list follows once the drop is over.
    b.showFavourites();
    ASSERT_EQ (b.getPresetList().size(), 1);
    const auto snare = writePreset ("Snare");
    // Snare sits at the bank root and has not been starred yet. Dropping it on Favorites while
    // that view is shown must add it to the list.
    b.getDrops().drop (snare.getFullPathName(), 0);
    // The list follows only after the drop has finished, so the message loop must run before it is
    // read.
    settle();
    EXPECT_EQ (namesOf (b.getPresetList().all()), strings ({ "Kit", "Snare" }));
}

TEST_F (BrowserInput, DroppedPathsAreTakenAsWritten)
{
    // The bank lies in the home folder, so a "~" read as home, or a ".." folded away, would
    // lead into it: neither may make a drop on Favorites star a preset.
    for (const auto* name : { "Kit", "Tilde", "Dots", "Dot", "Double", "TildeFolder" })
        writePreset ("Drums/" + juce::String (name));
    auto& b = makeBrowser();
    b.setOpen (true);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    ASSERT_TRUE (root().isAChildOf (home)) << "the test needs the bank inside the home folder";
    const auto rootPath = root().getFullPathName();
    // With "~" expanded, this would name the bank exactly. That is why a literal reading must
    // refuse it.
    const auto fromHome = "~/" + root().getRelativePathFrom (home);
    const juce::String refused ("Only presets and folders of the preset bank can be dropped here. Nothing was changed.");

    struct Case
    {
        juce::String description;
        // The preset named here is looked up in Drums after the drop.
        const char* starred;   // the preset that ends up starred, or nullptr when refused
        const char* why;
    };

    const std::vector<Case> cases {
        { rootPath + "/Drums/Kit.VORNPreset", "Kit", "a preset of the bank, written out" },
        { fromHome + "/Drums/Tilde.VORNPreset", nullptr, "a \"~\" is no home folder" },
        { "~", nullptr, "the home folder alone" },
        { rootPath + "/Drums/../Drums/Dots.VORNPreset", nullptr, "a \"..\" element" },
        { rootPath + "/./Drums/Dot.VORNPreset", nullptr, "a \".\" element" },
        { rootPath + "//Drums/Double.VORNPreset", nullptr, "an empty element" },
        { "VORNFOLDER:" + fromHome + "/Drums", nullptr, "a folder through \"~\"" },
        { "Drums/TildeFolder.VORNPreset", nullptr, "a relative path" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        // Taken per case, so a refused drop must leave the whole favourites set untouched, not
        // just the named preset.
        const auto before = PresetStore::loadFavourites();
        // The folder list's acceptance must agree with the drop: a drag is accepted exactly when
        // the drop stars a preset.
        EXPECT_EQ (b.getFolderList().list().isInterestedInDragSource (dragOf (c.description)), c.starred != nullptr);

        b.getDrops().drop (c.description, 0);
        if (c.starred == nullptr)
        {
            EXPECT_EQ (b.shownStatusText(), refused);
            EXPECT_EQ (PresetStore::loadFavourites(), before);
        }
        else
        {
            EXPECT_EQ (b.shownStatusText(), "\"" + juce::String (c.starred) + "\" is now a favorite; the file did not move.");
            EXPECT_TRUE (PresetStore::isFavourite (inBank ("Drums/" + juce::String (c.starred) + ".VORNPreset")));
        }
    }

    // Checked again after every case has run, so a star left by a later drop on an earlier path is
    // caught too.
    for (const auto* name : { "Tilde", "Dots", "Dot", "Double", "TildeFolder" })
        EXPECT_FALSE (PresetStore::isFavourite (inBank ("Drums/" + juce::String (name) + ".VORNPreset"))) << name;
}

TEST_F (BrowserInput, DropsOnFolderRowsMoveThePresetOrTheFolderThere)
{
    writePreset ("Drums/Kit");
    writePreset ("Keys/Piano");
    writePreset ("Pads/Warm");
    auto& b = makeBrowser();
    b.setOpen (true);

    struct Case
    {
        juce::String description;
        // Folder row numbers shift after each move, so a case names its folder, not its row.
        const char* folder;   // the row dropped on, by its folder ("" the bank root); nullptr below the last row
        juce::String status;
        const char* there;    // a preset that is there after the drop
    };

    const auto path = [&] (const char* relative) { return inBank (relative).getFullPathName(); };
    // The cases depend on their order. The second moves Pads into Keys. The third moves the Kit
    // that the first put in Keys. The fourth drops on no row (-1) and must leave that Kit at the
    // top of the bank.
    const std::vector<Case> cases {
        { path ("Drums/Kit.VORNPreset"), "Keys", "Moved \"Kit\" to \"Keys\".", "Keys/Kit.VORNPreset" },
        { "VORNFOLDER:" + path ("Pads"), "Keys", "Moved folder \"Pads\" to \"Keys\", with everything in it.", "Keys/Pads/Warm.VORNPreset" },
        { path ("Keys/Kit.VORNPreset"), "", "Moved \"Kit\" to the top of the bank.", "Kit.VORNPreset" },
        { path ("Kit.VORNPreset"), nullptr, "That folder is no longer in the bank. Nothing was moved.", "Kit.VORNPreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        // Each move lists the folders again, so the row is found just before the drop.
        const auto row = c.folder == nullptr ? -1 : FolderList::rowOf (b.getFolderList().indexOf (path (c.folder)));
        // The row must be a real folder row, not Favorites or Search above firstFolderRow.
        ASSERT_TRUE (c.folder == nullptr || row >= CatModel::firstFolderRow);

        b.getDrops().drop (c.description, row);
        EXPECT_EQ (b.shownStatusText(), c.status);
        // The named preset is at its new place, whether it moved on its own or with its folder.
        EXPECT_TRUE (inBank (c.there).existsAsFile());
    }
}

TEST_F (BrowserInput, TheDropRowIsDrawnWhileADragIsOverIt)
{
    writePreset ("Drums/Kit");
    auto& b = makeBrowser();
    b.setOpen (true);
    // Folder index 1 is Drums, so this is the path of Drums/Kit.
    const auto kit = b.getFolderList().at (1).getChildFile ("Kit.VORNPreset").getFullPathName();
    const auto h = b.getFolderList().list().getRowHeight();

    // Puts the drag at x 10, halfway down the given row. With a row height of 20, row 3 gives y
    // 70.
    auto over = [&] (int row) { return juce::DragAndDropTarget::SourceDetails (kit, nullptr, { 10, row * h + h / 2 }); };

    b.getFolderList().list().itemDragEnter (over (1));
    EXPECT_EQ (b.getFolderList().dropRow(), 1) << "Search is highlighted too, though it refuses the drop";
    b.getFolderList().list().itemDragMove (over (3));
    EXPECT_EQ (b.getFolderList().dropRow(), 3);
    // The list holds rows 0 to 3 (Favorites, Search, root, Drums), so row 9 has no row to mark.
    b.getFolderList().list().itemDragMove (over (9));
    EXPECT_EQ (b.getFolderList().dropRow(), -1) << "below the last row";
    b.getFolderList().list().itemDragMove (over (2));
    // Leaving the list clears the mark even while it was over a valid row.
    b.getFolderList().list().itemDragExit (over (2));
    EXPECT_EQ (b.getFolderList().dropRow(), -1);

    b.getFolderList().list().itemDragEnter (over (1));
    // The drop on Search is refused, yet the mark is still cleared.
    b.getFolderList().list().itemDropped (over (1));
    EXPECT_EQ (b.getFolderList().dropRow(), -1) << "every drop clears it";
    EXPECT_EQ (b.shownStatusText(), "Search is a view, not a place. Drop it on a folder, or on Favorites to star it.");
}

TEST_F (BrowserInput, TheFileMenuInEachView)
{
    writePreset ("Drums/Kit");
    auto& b = makeBrowser();
    b.setOpen (true);
    const auto bankName = root().getFileName();
    // The file manager's name depends on the platform, so the expected text is built from it.
    const auto fileManager = Platform::fileManagerName();
    // The last rows of every file menu, whatever was clicked.
    const auto tail = strings ({ "--", "6 Save these settings as the startup default", "--", "5 Show in " + fileManager });

    // `valid` switches the rows that act on one preset; `folderView` switches Save here, which
    // needs a folder. The ids run 1, 2, 3, 7, 8, 4, 6, 5, so the menu order does not follow the
    // ids.
    auto expected = [&] (const juce::String& header, bool valid, bool folderView)
    {
        auto rows = strings ({ "[" + header + "]", valid ? "1 Load preset" : "1 (off) Load preset", "--",
                                  folderView ? "2 Save here..." : "2 (off) Save here...",
                                  valid ? "3 Rename..." : "3 (off) Rename...",
                                  valid ? "7 Edit description and tags..." : "7 (off) Edit description and tags...",
                                  valid ? "8 Tags" : "8 (off) Tags", valid ? "4 Delete" : "4 (off) Delete" });
        rows.addArray (tail);
        return rows;
    };

    // Folder view of the bank root: the header of the empty area is the bank's own folder name.
    EXPECT_EQ (textsOf (b.getMenus().fileMenuRows (0)), expected ("Default", true, true));
    // Row -1 and row 5 are both past the last preset. Each gives the empty area's menu, with no
    // preset row enabled.
    EXPECT_EQ (textsOf (b.getMenus().fileMenuRows (-1)), expected (bankName, false, true));
    EXPECT_EQ (textsOf (b.getMenus().fileMenuRows (5)), expected (bankName, false, true));

    b.selectFolder (1);
    EXPECT_EQ (textsOf (b.getMenus().fileMenuRows (-1)), expected ("Drums", false, true));
    EXPECT_EQ (textsOf (b.getMenus().fileMenuRows (0)), expected ("Kit", true, true));

    b.showFavourites();
    // Favorites and Search are views, not folders, so Save here is off there.
    EXPECT_EQ (textsOf (b.getMenus().fileMenuRows (-1)), expected ("Favorites", false, false));

    b.searchBox.setText ("kit");
    // Setting the box's text is not enough by itself; runSearch switches the view.
    b.runSearch();
    ASSERT_EQ (b.currentView(), OVBankBrowser::View::search);
    EXPECT_EQ (textsOf (b.getMenus().fileMenuRows (-1)), expected ("Search", false, false));
}

TEST_F (BrowserInput, TheFolderMenuOfEachRow)
{
    writePreset ("One/Kit");
    writePreset ("Two/A");
    writePreset ("Two/B");
    // A file that is not a preset, used to show that the delete count ignores it.
    writeText (inBank ("Two/readme.txt"), "x");
    inBank ("Empty").createDirectory();
    auto& b = makeBrowser();
    b.setOpen (true);
    ASSERT_EQ (b.getFolderList().size(), 4);     // root, Empty, One, Two
    const auto fileManager = Platform::fileManagerName();

    // Favorites (row 0) and Search (row 1) have no folder of their own, so they only offer to show
    // the whole bank.
    EXPECT_EQ (textsOf (b.getMenus().folderMenuRows (0)), strings ({ "[Favorites]", "4 Show preset bank in " + fileManager }));
    EXPECT_EQ (textsOf (b.getMenus().folderMenuRows (1)), strings ({ "[Search]", "4 Show preset bank in " + fileManager }));

    // The root's menu has no rename or delete rows.
    const auto bank = strings ({ "[Preset bank]", "1 New folder...", "--", "4 Show in " + fileManager });
    EXPECT_EQ (textsOf (b.getMenus().folderMenuRows (2)), bank) << "the bank root cannot be renamed or deleted";
    EXPECT_EQ (textsOf (b.getMenus().folderMenuRows (-1)), bank);
    // Rows 2 to 5 hold the four folders, so row 6 falls in the empty area and gets the root's
    // menu.
    EXPECT_EQ (textsOf (b.getMenus().folderMenuRows (6)), bank) << "past the last folder";

    // An empty folder's delete row carries no count.
    EXPECT_EQ (textsOf (b.getMenus().folderMenuRows (3)),
               strings ({ "[Empty]", "1 New folder...", "2 Rename folder...", "3 Delete folder...", "--", "4 Show in " + fileManager }));
    EXPECT_EQ (textsOf (b.getMenus().folderMenuRows (4)),
               strings ({ "[One]", "1 New folder...", "2 Rename folder...", "3 Delete folder (1 presets)...", "--",
                                    "4 Show in " + fileManager }))
        << "the word is presets even for one";
    // Row 5 is Two. Index 3 is its delete row, which counts the two presets but not readme.txt.
    EXPECT_EQ (textsOf (b.getMenus().folderMenuRows (5))[3], "3 Delete folder (2 presets)...") << "other files are not counted";
}

TEST_F (BrowserInput, TheRowForEachView)
{
    writePreset ("Drums/Kit");
    auto& b = makeBrowser();
    b.setOpen (true);

    // The row is the folder index plus 2: root is 2 and Drums is 3. Favorites gives 0 and Search
    // gives 1.
    EXPECT_EQ (b.categoryRowForView(), 2);
    b.selectFolder (1);
    EXPECT_EQ (b.categoryRowForView(), 3);
    b.showFavourites();
    EXPECT_EQ (b.categoryRowForView(), 0);
    b.searchBox.setText ("kit");
    b.runSearch();
    EXPECT_EQ (b.categoryRowForView(), 1);
}

TEST_F (BrowserInput, ALongPressOutlivesARebuildThatDeletesItsRow)
{
    // Ten presets in Drums and ten folders beside it, so that either list has a row 8 to press.
    for (auto name : { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J" })
    {
        writePreset (juce::String ("Drums/") + name);
        inBank (juce::String ("Folder ") + name).createDirectory();
    }
    auto& b = makeBrowser();
    b.setOpen (true);
    b.selectFolder (1);
    ASSERT_EQ (b.getPresetList().size(), 10);
    // Twelve folders: the root, Drums and the ten "Folder" directories. With Favorites and Search
    // that makes 14 rows.
    ASSERT_EQ (b.getFolderList().size(), 12);

    struct Case
    {
        // Each case pairs a list with the HoldToMenu that watches it.
        juce::ListBox& list;
        vorn::HoldToMenu& hold;
        std::function<void()> shrink;     // the bank loses what row 8 showed, and more
        const char* header;               // the menu of the list's empty area
    };
    const std::vector<Case> cases {
        { b.getPresetList().list(), b.getPresetList().hold(), [&]
          {
              for (auto name : { "E", "F", "G", "H", "I", "J" })
                  ASSERT_TRUE (inBank ("Drums/" + juce::String (name) + ".VORNPreset").deleteFile());
          }, "Drums" },
        { b.getFolderList().list(), b.getFolderList().hold(), [&]
          {
              for (auto name : { "C", "D", "E", "F", "G", "H", "I", "J" })
                  ASSERT_TRUE (inBank ("Folder " + juce::String (name)).deleteRecursively());
          }, "Preset bank" },
    };

    // The hold reads its time from this clock, which moves only when advanced. The cases show no
    // menu at 999 units held and a menu at 1000.
    TestSupport::ManualClock clock (5000);
    for (const auto& c : cases)
    {
        // Restores the taller size before every case, because the case before it shrank the window
        // to 200.
        b.setSize (720, 405);
        b.rebuildLists();
        const auto shownBefore = editor->menusShown;

        // A press on row 8's own component, as the list hands it to its listeners.
        const auto h = c.list.getRowHeight();
        // Ten pixels down into row 8, in the list's own coordinates.
        const juce::Point<int> pressInList (60, 8 * h + 10);
        auto* row = c.list.getComponentAt (pressInList);
        ASSERT_NE (row, nullptr);
        // The point must hit a row component; if it returned the list itself, the press would not
        // be on a row.
        ASSERT_NE (row, &c.list);
        // The point is converted into the row's coordinates, as the list passes the event on.
        c.hold.mouseDown (eventOn (*row, row->getLocalPoint (&c.list, pressInList).toFloat(), leftButton));
        ASSERT_TRUE (c.hold.isPending());

        // Under the held press the bank shrinks and the list is rebuilt, and the window gets
        // smaller: the list needs fewer row components and deletes the pressed one.
        juce::Component::SafePointer<juce::Component> rowWatch (row);
        c.shrink();
        // The lists are read again from disk after the deletions.
        ASSERT_TRUE (rereadLists (b));
        b.setSize (720, 200);
        ASSERT_EQ (rowWatch.getComponent(), nullptr) << c.header << ": the pressed row component is gone";

        clock.advance (999);
        c.hold.timerCallback();
        // One unit short of the hold time, so no menu yet.
        EXPECT_EQ (editor->menusShown, shownBefore);

        clock.advance (1);
        c.hold.timerCallback();
        ASSERT_TRUE (c.hold.hasFired());
        // The row under the press is gone, so the menu is the one for the empty area at that
        // point.
        ASSERT_EQ (editor->menusShown, shownBefore + 1) << "the press, now below the last row, opens the list's menu";
        EXPECT_EQ (editor->lastMenuComponent, &c.list) << "anchored on the list, not on the deleted row";
        EXPECT_EQ (editor->lastMenuAnchor, pressInList) << "where the press went down";
        EXPECT_EQ (editor->lastMenu.front().text, c.header) << "the empty area's menu";
    }
}

TEST_F (BrowserInput, ALongPressOpensWhatARightClickOpensThere)
{
    writePreset ("Drums/Kit");
    writePreset ("Drums/Snare");
    inBank ("Keys").createDirectory();
    auto& b = makeBrowser();
    b.setOpen (true);
    // Row height is taken from the preset list and used for points in both lists.
    auto& presetList = b.getPresetList().list();
    auto& folderList = b.getFolderList().list();
    const auto h = presetList.getRowHeight();

    struct Case
    {
        juce::ListBox& list;
        vorn::HoldToMenu& hold;
        // The model that gets the right-click. For the preset list it is the browser itself.
        juce::ListBoxModel& model;
        juce::Point<int> point;         // in the list's coordinates
        const char* what;
    };
    // With row height h: h + 5 is row 1, 9h is below both lists, 3h + 5 is folder row 3 (Drums)
    // and 5 is row 0 (Favorites).
    const std::vector<Case> cases {
        { presetList, b.getPresetList().hold(), b, { 40, h + 5 }, "the second preset" },
        { presetList, b.getPresetList().hold(), b, { 40, 9 * h }, "the preset list's empty area" },
        { folderList, b.getFolderList().hold(), b.getFolderList().model(), { 40, 3 * h + 5 }, "the folder Drums" },
        { folderList, b.getFolderList().hold(), b.getFolderList().model(), { 40, 9 * h }, "the folder list's empty area" },
        { folderList, b.getFolderList().hold(), b.getFolderList().model(), { 40, 5 }, "Favorites" },
    };

    // Everything a menu opening can show or change: its rows, where it is anchored, both
    // selections and the view. The long press must match the right-click in all of it.
    struct Seen
    {
        juce::StringArray rows;
        juce::Component* component = nullptr;
        juce::Point<int> anchor;
        int presetRow = -1, folderRow = -1;
        OVBankBrowser::View view = OVBankBrowser::View::folder;
        bool operator== (const Seen& o) const
        {
            return rows == o.rows && component == o.component && anchor == o.anchor && presetRow == o.presetRow
                   && folderRow == o.folderRow && view == o.view;
        }
    };

    // Resets the view and both selections, so both gestures start from the same state.
    auto startFromTheBankRoot = [&]
    {
        b.selectFolder (0);
        folderList.selectRow (vorn::FolderList::rowOf (0));
        presetList.deselectAllRows();
    };
    // Requires exactly one new menu before taking the snapshot.
    auto seen = [&] (int shownBefore)
    {
        EXPECT_EQ (editor->menusShown, shownBefore + 1);
        return Seen { textsOf (editor->lastMenu), editor->lastMenuComponent, editor->lastMenuAnchor,
                      presetList.getSelectedRow(), folderList.getSelectedRow(), b.currentView() };
    };

    TestSupport::ManualClock clock (5000);
    for (const auto& c : cases)
    {
        startFromTheBankRoot();
        b.selectFolder (1);       // Drums, so that the preset list has two rows
        // The ListBox's own selection is set to match the view that selectFolder chose.
        folderList.selectRow (vorn::FolderList::rowOf (1));
        ASSERT_EQ (b.getPresetList().size(), 2);

        // The right-click, as the list hands it to its model: on the row's own component.
        const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
        // Over an empty area this is the list itself, not a row.
        auto* target = c.list.getComponentAt (c.point);
        ASSERT_NE (target, nullptr) << c.what;
        const auto row = c.list.getRowContainingPosition (c.point.x, c.point.y);
        auto shown = editor->menusShown;
        const auto click = eventOn (*target, target->getLocalPoint (&c.list, c.point).toFloat(), rightButton);
        // Copies how the list passes a click on: a row goes to listBoxItemClicked, anything else
        // to backgroundClicked.
        if (row >= 0)
            c.model.listBoxItemClicked (row, click);
        else
            c.model.backgroundClicked (click);
        const auto byRightClick = seen (shown);

        // The right-click may have changed the view or the selections, for example on Favorites,
        // so the start state is set up again.
        startFromTheBankRoot();
        b.selectFolder (1);
        folderList.selectRow (vorn::FolderList::rowOf (1));
        // Looked up again, since the reset may have replaced the row components.
        target = c.list.getComponentAt (c.point);
        ASSERT_NE (target, nullptr) << c.what;
        shown = editor->menusShown;
        c.hold.mouseDown (eventOn (*target, target->getLocalPoint (&c.list, c.point).toFloat(), leftButton));
        clock.advance (1000);
        c.hold.timerCallback();
        ASSERT_TRUE (c.hold.hasFired()) << c.what;
        // The release comes after the menu has fired. The snapshot below is taken after it, so the
        // release must not change the view or the selections either.
        c.hold.mouseUp (eventOn (*target, target->getLocalPoint (&c.list, c.point).toFloat(), leftButton));

        EXPECT_TRUE (seen (shown) == byRightClick) << c.what;
        // Both gestures anchor the menu on the list, at the point in the list's own coordinates.
        EXPECT_EQ (byRightClick.component, &c.list) << c.what << ": anchored on the list";
        EXPECT_EQ (byRightClick.anchor, c.point) << c.what;
    }
}
