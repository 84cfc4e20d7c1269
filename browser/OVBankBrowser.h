#pragma once

#include "browser/BankActions.h"
#include "browser/BankDiskQueries.h"
#include "browser/BankStepper.h"
#include "presets/BankIndex.h"
#include "presets/BankOperations.h"
#include "presets/BankWatcher.h"
#include "browser/BrowserHost.h"
#include "browser/BrowserKeys.h"
#include "browser/BrowserLAF.h"
#include "browser/BrowserMenus.h"
#include "browser/PanelController.h"
#include "browser/BrowserListBox.h"
#include "browser/EdgeButtonLAF.h"
#include "browser/FolderList.h"
#include "browser/FolderListDrop.h"
#include "browser/GlyphFitLAF.h"
#include "browser/HoldToMenu.h"
#include "browser/ListPress.h"
#include "browser/OutsideCatcher.h"
#include "browser/PresetList.h"
#include "browser/ProcessorLoadedPreset.h"
#include "presets/TextRules.h"
#include "browser/SearchEditor.h"
#include "browser/StatusStrip.h"
#include "presets/BankFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <unordered_set>
#include <vector>

namespace vorn
{
    class PluginProcessor;

    /** The preset bank browser: one component that the editor owns, lays over its control
        panel and shows or hides (setOpen). It lists the bank's folders beside the presets of
        the current view (a folder, Favorites or Search), loads a preset on a click, steps
        through the bank for the bank bar's arrows, and shows every outcome in its status
        strip for 4000 ms (or hands it to the editor's help bar while hidden). Everything it
        must ask is asked in panels drawn inside it: the save panel and the confirmation.

        The editor reaches it only through setOpen, stepPreset, rebuildLists, currentName and
        the save panel's mode flags; it reaches the editor only through its four callbacks and,
        for menus, through the BrowserHost that the editor implements. Message thread only. */
    class OVBankBrowser : public juce::Component,
                          public juce::DragAndDropContainer,
                          private juce::Timer,
                          public juce::ListBoxModel,
                          private CatModel::Source,
                          private BankWatcher::Client,
                          private BankActions::Browser,
                          private BankStepper::Browser,
                          private BrowserKeys::Browser,
                          private FolderListDrop::Browser,
                          private BrowserMenus::Browser
    {
    public:
        using View = BankOperations::View;

        explicit OVBankBrowser (PluginProcessor& processor);
        ~OVBankBrowser() override;

        //==============================================================================
        // The editor's side.

        /** After a load or a save, with the preset's name. */
        std::function<void (const juce::String&)> onPresetLoaded;
        /** After the loaded preset was renamed, with its new name. */
        std::function<void (const juce::String&)> onLoadedPresetRenamed;
        /** Status messages while the browser is hidden, and fitted descriptions after a load. */
        std::function<void (const juce::String&)> onStatus;
        /** True when a text fits the editor's help bar. */
        std::function<bool (const juce::String&)> fitsStatusLine;

        /** Shows or hides the browser. */
        void setOpen (bool open);
        /** Loads the previous (-1) or next (+1) preset, whether the browser shows or not. The
            bank is listed from the last walk of the polling thread (a step never waits for the
            disk), and a pass is started so that the next step sees what changed meanwhile. */
        void stepPreset (int delta);
        /** Re-reads the folders, the favourites and the current view, keeping the selected folder
            and preset by path. */
        void rebuildLists() override;
        /** The same with the folders and the fingerprint of a pass that saw the disk after the
            lists were last read (no walk of the bank on the message thread). */
        void rebuildListsFromPass (const BankIndex& pass) override;

        /** The status line: 4000 ms in the strip (and in an open save panel), or the editor's
            help bar while hidden. */
        void setStatus (const juce::String& text) override;

        /** "Could not read that file." for a file that is there, else "Moved or vanished; " +
            consequence + ".". */
        static juce::String missingFileText (const juce::File& file, const juce::String& consequence);

        /** After the browser moved the loaded preset (or its folder) to the Trash: remember it as
            missing and let every bank bar in the window show it at once. */
        void noteOwnDelete (const juce::File& file, const juce::String& name);

        /** The editor that holds the browser, or none. */
        BrowserHost* findEditor() const override;

        static bool isDefaultPreset (const juce::File& file);
        /** "Favorites" in the Favorites view, otherwise "Search". */
        juce::String viewTitle() const override;
        /** The view the preset list shows. */
        View currentView() const noexcept override { return view; }

        /** The six bottom buttons in row order. */
        std::array<juce::TextButton*, 6> allButtons();

        //==============================================================================
        // Panels.

        using PanelMode = vorn::PanelMode;

        /** A panel opened by hand (tests, tools): the mode, what it is about and what OK runs. */
        struct PanelSetup
        {
            PanelSetup (PanelMode m = PanelMode::saveAs) : mode (m) {}

            PanelMode mode;
            /** The loaded file (save), the selected preset (renamePreset, metadata), the folder
                that will hold the new one (newFolder) or the folder renamed (renameFolder). */
            juce::File subject;
            std::function<void()> onOk;
        };

        /** The panel of a PanelSetup, with the fields that BankOperations::panelFor gives. */
        void openSavePanel (const PanelSetup& setup);
        /** Hides the save panel and clears its mode. */
        void closeSavePanel();
        bool isPanelShowing() const;
        PanelController& getPanels() noexcept override { return panels; }

        //==============================================================================
        // Input: keys, focus, the click outside, drag and drop, context menus.

        /** The keys of the browser, its lists and its search box, and where the focus goes. */
        BrowserKeys& getKeys() noexcept { return keyboard; }
        /** Swallows key state changes while a panel shows, so that the host hears none. */
        bool keyStateChanged (bool isKeyDown) override;

        /** The folder-list row that stands for the view: 0 Favorites, 1 Search, else the
            selected folder's row. */
        int categoryRowForView() const override;

        /** Keeps the outside-click catcher in the browser's parent, directly below the browser,
            while the browser shows, and for the guard time after a click outside. */
        void syncOutsideCatcher();

        /** What a drop on the folder list does. */
        FolderListDrop& getDrops() noexcept { return drops; }

        /** A right-click on the preset list's row (-1: its empty area), position in the list's
            coordinates: the row is selected and described, and its menu opens there. */
        void presetMenuWanted (int row, juce::Point<int> position);
        /** The same on the folder list: the row is chosen as a click chooses it, and the folder
            menu opens there. */
        void folderMenuWanted (int row, juce::Point<int> position);
        BrowserMenus& getMenus() noexcept { return menus; }

        /** The browser's bounded questions to the disk (its menus ask them too). */
        BankDiskQueries& getDiskQueries() noexcept override { return diskQueries; }

        /** missingFileText asked with the disk's bound: a file that does not answer in time is
            there but cannot be read. */
        juce::String missingFileTextNow (const juce::File& file, const juce::String& consequence) override;

        /** Opens the folder (or the folder that holds a file) in the desktop's file manager. */

        //==============================================================================
        // Views and lists.

        void selectFolder (int i) override;
        juce::Array<juce::File> listFolder (const juce::File& folder) const;
        void showFavourites();
        void runSearch();
        void clearSearch() override;
        void rebuildViewLater() override;
        /** The presets of one folder as listFolder finds them, unordered. */
        static juce::StringArray presetPathsIn (const juce::File& folder);
        /** presetPathsIn asked with a bound; when the folder does not answer in time, the
            presets the last index saw there, and listingMissed is set. */
        juce::StringArray presetPathsAnswered (const juce::File& folder) const;
        bool showFolderOf (const juce::File& file) override;
        void loadRow (int row, bool close) override;
        void showInfo (int row) override;
        static juce::String fitDescription (const juce::String& text, const std::function<bool (const juce::String&)>& fits);
        juce::String statusText() const;
        /** Selects the first row whose path equals path ignoring case; false when none. */
        bool selectFileRow (const juce::String& path);

        //==============================================================================
        // Bank operations: BankActions runs them; the browser applies their outcomes. The
        // entry points below are the ones that the browser's own keys, drops and clicks use.

        BankActions& getActions() noexcept override { return actions; }

        void doSave (bool saveAs) { actions.doSave (saveAs); }
        void doRename() { actions.doRename(); }
        void doDelete() { actions.doDelete(); }
        void movePreset (const juce::String& path, int folderIndex) { actions.movePreset (path, folderIndex); }
        void moveFolder (const juce::String& path, int folderIndex) { actions.moveFolder (path, folderIndex); }

        /** Brings the hidden paths, the loaded preset's bank bars, the panel, the shown name,
            the lists and the selections in step with what an operation did, then reports it. */
        void applyOutcome (const BankOutcome& outcome) override;

        /** The status strip, where a click renames the selected preset: only while no panel,
            no status message and no hint shows, and a preset row is selected. */
        bool isOverRenameHotspot (juce::Point<int> point) const;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        /** Over the status strip, the hover hint as the timer would compute it now. */
        void refreshHintOverStrip (juce::Point<int> point);

        //==============================================================================
        // Tags and stars: BankActions toggles them; these are the browser's own uses.

        void toggleStar (int row) { actions.toggleStar (row); }
        void reloadFavourites() { actions.reloadFavourites(); }
        bool isRowStarred (int row) { return actions.isRowStarred (row); }

        std::vector<BrowserMenus::BankTag> collectBankTags() const override;

        //==============================================================================
        // The bank index.

        /** The last index a pass handed over; null until the first pass returns. */
        std::shared_ptr<const BankIndex> getIndex() const { return watcher.getIndex(); }
        /** After the browser moved a preset away: hidden from Search until a later pass. */
        void markGone (const juce::File& preset) override { watcher.markGone (preset); }
        /** After the browser moved a folder away: everything below it hidden likewise. */
        void excludeFolder (const juce::File& folder) override { watcher.excludeFolder (folder); }
        bool isHidden (const juce::String& path) const { return watcher.isHidden (path); }
        BankWatcher& getWatcher() noexcept override { return watcher; }
        FolderList& getFolderList() noexcept override { return folderList; }
        /** True while the folder view shows what the last index saw, because the folder did not
            answer its listing in time; it is listed again once the disk answers. */
        bool rowsStandInForAListing() const noexcept { return rowsFromIndex; }
        const FolderList& getFolderList() const noexcept { return folderList; }
        PresetList& getPresetList() noexcept override { return presets; }
        OutsideCatcher& getOutsideCatcher() noexcept { return catcher; }

        //==============================================================================
        // What the browser keeps besides its parts.

        /** The loaded preset's name as the browser shows and steps from it ("INIT" at first). */
        const juce::String& getCurrentName() const noexcept override { return currentName; }
        void setCurrentName (const juce::String& name) { currentName = name; }
        /** True when the folder list was used after the preset list (RENAME and DELETE then
            act on the folder). */
        bool folderListUsedLast() const noexcept override { return folderListLast; }
        void setFolderListUsedLast (bool used) noexcept override { folderListLast = used; }
        /** The Search view's number of matches. */
        int getMatchCount() const noexcept { return matchCount; }
        bool isStarFilterOn() const noexcept { return starFilter; }
        const juce::StringArray& getFavouriteKeys() const noexcept override { return favouriteKeys; }
        void setFavouriteKeys (const juce::StringArray& keys) override { favouriteKeys = keys; }
        /** True when the bank root held an entry that is not hidden at the last re-read. */
        bool bankHasEntries() const noexcept { return entriesInBank; }

        /** The steps of the bank bar's arrows, and the neighbours of the preset loaded last. */
        BankStepper& getStepper() noexcept { return stepper; }

        //==============================================================================
        // ListBoxModel of the preset list.

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
        void selectedRowsChanged (int lastRowSelected) override;
        juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
        void backgroundClicked (const juce::MouseEvent& e) override;

        //==============================================================================
        void visibilityChanged() override;
        void parentHierarchyChanged() override;
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;
        void resized() override;
        void parentSizeChanged() override;

        /** The hover hint for a point in the browser's coordinates, as updateHints computes it. */
        juce::String hintAt (juce::Point<int> position);
        /** Recomputes the hover hint from the mouse position. */
        void updateHints();
        /** The row text of a preset (name and info), as the hover hint shows it. */
        juce::String hoverRowText (const juce::File& file);

        /** The status strip's area and the text it shows now. */
        juce::Rectangle<int> statusStripArea() const;
        juce::String shownStatusText() const;
        StatusStrip& statusStrip() noexcept { return status; }

        /** The 250 ms tick. */
        void timerCallback() override;

    private:
        juce::Component& asComponent() override { return *this; }
        void applyColours();
        juce::Colour contrastColour() const;
        void closeLikeCloseButton() override;
        void rebuildListsWith (const BankIndex* pass, const juce::File& made = {});

        /** The folder list: the root, then walk's folders (none without a walk) and made. */
        juce::Array<juce::File> foldersOf (const BankIndex* walk, const juce::File& made) const;

        /** The lists from walk alone: an opening's and a step's re-read, which ask the disk
            nothing. */
        void rebuildListsFromWalk (const std::shared_ptr<const BankIndex>& walk);
        void rereadListsFromWalk() override;
        /** The view refilled after the lists were re-read, the folder list's row for it and
            the preset selected again by path. */
        void refillView (const juce::String& keptPreset);
        /** The presets of folder as walk listed them, in the preset list's order, without the
            paths the browser removed since. */
        juce::StringArray presetsInWalk (const BankIndex& walk, const juce::File& folder) const;
        /** The walk the lists are read from: the one of the step or the opening running now,
            else the last one (null before the first). */
        std::shared_ptr<const BankIndex> currentWalk() const;
        static juce::String baseName (const juce::File& f) { return f.getFileNameWithoutExtension(); }
        juce::String searchStatusText (const juce::String& query) const;
        bool isBrowserShowing() override { return isVisible(); }
        bool isSavePanelShowing() override { return panels.isFormShowing(); }
        void bankIndexReplaced() override;
        void favouritesTick() override;

        // What the stepper, the keys and a drop do through the browser.
        juce::File loadedFile() const override;
        bool isKnownFolder (const juce::File& file) const override;
        BankStepper::Listing listPresets (const juce::File& folder, bool ordered) const override;
        void saveFromKeys (bool saveAs) override { doSave (saveAs); }
        void deleteFromKeys() override { doDelete(); }
        void starDropped (const juce::File& file) override;
        void moveDropped (const juce::String& path, bool isFolder, int folderIndex) override;

        // The folder list's source.
        int folderCount() const override { return folderList.size(); }
        juce::File folderAt (int index) const override { return folderList.at (index); }
        int folderDepth (int index) const override { return folderList.depth (index); }
        int favouriteCount() const override { return favouriteKeys.size(); }
        bool isSearching() const override { return view == View::search; }
        int searchMatchCount() const override { return matchCount; }
        int dropTargetRow() const override { return folderList.dropRow(); }
        void folderRowClicked (int row, const juce::MouseEvent& e) override;
        void folderListMenuWanted (const juce::MouseEvent& e) override;
        /** What a click on a folder-list row chooses: the view, or the search box's focus. */
        void chooseFolderRow (int row);

        //==============================================================================
        // Members, in the order of construction. The state is the browser's own; the controls
        // are public, for the editor and the tests to press.

        BrowserLAF laf;
        PluginProcessor& processor;
        FolderList folderList { *this };
        PresetList presets;

    public:
        juce::TextButton newFolderButton { "NEW FOLDER" }, saveButton { "SAVE" }, saveAsButton { "SAVE AS" },
            renameButton { "RENAME" }, deleteButton { "DELETE" }, closeButton { "CLOSE" };

    private:
        View view = View::folder;
        juce::StringArray favouriteKeys;
        bool entriesInBank = false;
        juce::String currentName { "INIT" };
        StatusStrip status;

    public:
        SearchEditor searchBox;
        juce::TextButton tagsButton { "TAGS" };

    private:
        GlyphFitLAF starLaf;

    public:
        juce::TextButton starButton { juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")) };
        juce::Label countLabel;

    private:
        bool starFilter = false;
        int matchCount = 0;
        PanelController panels { *this };
        OutsideCatcher catcher { *this };
        BrowserMenus menus { *this };
        BankStepper stepper { *this, presets, folderList, searchBox };
        BrowserKeys keyboard { *this, panels, presets, folderList, searchBox };
        FolderListDrop drops { *this };
        bool folderListLast = false;

        /** The disk questions that the message thread waits for with a bound. */
        mutable BankDiskQueries diskQueries;

        /** The processor as the bank operations see it, and the operations themselves, which
            ask their disk questions through diskQueries. */
        ProcessorLoadedPreset loadedPreset { processor };
        BankActions actions { *this, loadedPreset, PresetStore::bankRoot() };
        /** Set when a listing did not answer in time and the last index stood in for it. */
        mutable bool listingMissed = false;
        /** The folder view's rows stand in for a listing that did not come: listed again once
            the disk answers. */
        bool rowsFromIndex = false;
        /** While a step or an opening runs: the walk of the bank that its folders are listed
            from, instead of the disk. */
        std::shared_ptr<const BankIndex> listingWalk;

        /** The bank index, its polling thread ("Vorn bank poll") and the hiding of the
            browser's own removals. Last, so that the thread is stopped before anything it
            could reach goes. */
        BankWatcher watcher { *this };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVBankBrowser)
    };

    /** The first position in list whose text equals text ignoring case; -1 when none. */
    int indexOfIgnoringCase (const juce::StringArray& list, const juce::String& text);
}
