/*
 * Builds the browser's three context menus as inline-menu rows whose ids are action enum values,
 * shows them through the editor, and carries out the chosen row later through the Browser
 * interface. Each show call captures a context (file, folder, position) taken when the menu
 * opened. Because the lists may be rebuilt or the disk may change before a row is chosen, most
 * actions first re-find their row with reselect or re-ask the disk with presetStillThere or
 * folderStillThere. These report a missing item in the status line and, when the disk gives a
 * definite no, take it off the lists.
 */
#include "browser/BrowserMenus.h"

#include "browser/BankActions.h"
#include "browser/BankDiskQueries.h"
#include "browser/BrowserHost.h"
#include "browser/FolderList.h"
#include "browser/PresetList.h"
#include "presets/BankWatcher.h"
#include "core/ParamIDs.h"
#include "presets/TextRules.h"
#include "platform/Platform.h"
#include "presets/BankFolders.h"
#include "presets/PresetFile.h"

#include <map>
#include <optional>

namespace vorn
{
    namespace
    {
        /** A row that stands for action: its id is the action. */
        template <typename Action>
        InlineMenu::Item actionRow (Action action, const juce::String& text, bool enabled = true, bool ticked = false)
        {
            // The enum value becomes the row id, and the choose functions cast the id back, so a
            // row and its handler share one value.
            return InlineMenu::makeItem ((int) action, text, enabled, ticked);
        }

        bool samePath (const juce::File& a, const juce::File& b)
        {
            // Paths are compared through Platform's case-insensitive comparison, so the bank root
            // matches even when spelled in different case.
            return Platform::equalsIgnoringCase (a.getFullPathName(), b.getFullPathName());
        }

        /** The folder of a folder-list row; none for Favorites, Search, the bank root and rows
            past the last folder (the root cannot be renamed or deleted). */
        juce::File folderOfRow (const FolderList& folders, int row)
        {
            // Index 0 is left out along with negative indices, so those rows give an empty File.
            // For example, row firstFolderRow gives index 0 and an empty File, while
            // firstFolderRow + 2 gives folders.at (2) if at least three folders are listed.
            const auto index = row - CatModel::firstFolderRow;
            return index > 0 && index < folders.size() ? folders.at (index) : juce::File();
        }
    }

    //==============================================================================
    void BrowserMenus::show (juce::Component& anchor, juce::Point<int> position, std::vector<InlineMenu::Item> rows,
                             std::function<void (BrowserMenus&, int)> onResult)
    {
        auto* editor = browser.findEditor();
        // Without an editor no menu shows and onResult is never called.
        if (editor == nullptr)
            return;

        // The menu outlives nothing it acts on: a choice made after the browser went does nothing.
        editor->showInlineMenu (anchor, position, std::move (rows),
                                [safe = juce::Component::SafePointer<juce::Component> (&browser.asComponent()), this, onResult = std::move (onResult)] (int id)
                                {
                                    // The menus live as long as their browser.
                                    if (safe != nullptr)
                                        onResult (*this, id);
                                });
    }

    void BrowserMenus::revealInFileManager (const juce::File& presetOrFolder, bool isFolder)
    {
        // An empty File, such as the context folder when no folder was selected, opens nothing.
        if (presetOrFolder.getFullPathName().isEmpty())
            return;

        // For a preset, its containing folder is opened instead of the file.
        Platform::openWithSystemHandler ((isFolder ? presetOrFolder : presetOrFolder.getParentDirectory()).getFullPathName());
    }

    //==============================================================================
    // The preset list's menu.

    std::vector<InlineMenu::Item> BrowserMenus::fileMenuRows (int row) const
    {
        const auto& presets = browser.getPresetList();
        const auto& folders = browser.getFolderList();
        const bool valid = presets.isRow (row);
        const bool folderView = browser.currentView() == BankOperations::View::folder;

        // The header is the row's preset name, or else the view title outside folder view, or else
        // the selected folder's name; it stays empty when no folder index is in range.
        juce::String header;
        if (valid)
            header = PresetList::shownName (presets.at (row));
        else if (! folderView)
            header = browser.viewTitle();
        else if (juce::isPositiveAndBelow (folders.selectedIndex(), folders.size()))
            header = folders.at (folders.selectedIndex()).getFileName();

        // Rows that act on one preset need a valid row, and "Save here" needs the folder view. The
        // startup default and file-manager rows are always enabled.
        return {
            InlineMenu::makeHeader (header),
            actionRow (FileAction::load, "Load preset", valid),
            InlineMenu::makeSeparator(),
            actionRow (FileAction::saveHere, "Save here...", folderView),
            actionRow (FileAction::rename, "Rename...", valid),
            actionRow (FileAction::editDescriptionAndTags, "Edit description and tags...", valid),
            actionRow (FileAction::tags, "Tags", valid),
            actionRow (FileAction::remove, "Delete", valid),
            InlineMenu::makeSeparator(),
            actionRow (FileAction::saveStartupDefault, "Save these settings as the startup default"),
            InlineMenu::makeSeparator(),
            actionRow (FileAction::showInFileManager, "Show in " + Platform::fileManagerName()),
        };
    }

    void BrowserMenus::showFileMenu (int row, juce::Point<int> position)
    {
        const auto& presets = browser.getPresetList();
        const auto& folders = browser.getFolderList();

        // The context holds the file itself, not the row index, so a later rebuild that moves rows
        // cannot redirect the action to another preset.
        FileMenuContext context;
        context.valid = presets.isRow (row);
        context.file = context.valid ? presets.at (row) : juce::File();
        // In Favorites and Search the folder is the bank root. In folder view it is the selected
        // folder, left empty when the selection is out of range.
        if (browser.currentView() != BankOperations::View::folder)
            context.folder = PresetStore::bankRoot();
        else if (juce::isPositiveAndBelow (folders.selectedIndex(), folders.size()))
            context.folder = folders.at (folders.selectedIndex());
        context.position = position;

        show (browser.getPresetList().list(), position, fileMenuRows (row),
              [context] (BrowserMenus& menus, int id) { menus.chooseFileAction ((FileAction) id, context); });
    }

    void BrowserMenus::chooseFileAction (FileAction action, const FileMenuContext& context)
    {
        auto& presets = browser.getPresetList();

        switch (action)
        {
            case FileAction::load:
                // The row is looked up again by file, since the list may have been rebuilt while
                // the menu was open. A file no longer listed gets a status message instead of a
                // load.
                if (context.valid)
                {
                    const auto i = presets.indexOf (context.file);
                    if (i < 0)
                        browser.setStatus (browser.missingFileTextNow (context.file, "nothing loaded"));
                    else
                        browser.loadRow (i, true);
                }
                break;

            case FileAction::saveHere:
                // This action reads no context; it works on whatever the browser has selected when
                // the row is chosen.
                browser.getActions().doSave (true);
                break;

            case FileAction::rename:
                // doRename takes no file, so reselect first makes the context's file the selected
                // row; the same holds for delete and for editing metadata.
                if (context.valid && reselect (context.file, "nothing renamed"))
                    browser.getActions().doRename();
                break;

            case FileAction::remove:
                if (context.valid && reselect (context.file, "nothing deleted"))
                    browser.getActions().doDelete();
                break;

            case FileAction::showInFileManager:
                // A preset row checks the preset, and the empty area checks the context folder.
                // The two status texts differ in form because presetStillThere hands the
                // consequence to missingFileTextNow, while folder reports append it as a sentence.
                if (context.valid ? presetStillThere (context.file, "nothing shown")
                                  : folderStillThere (context.folder, "Nothing was shown."))
                    revealInFileManager (context.valid ? context.file : context.folder, ! context.valid);
                break;

            case FileAction::saveStartupDefault:
                browser.getActions().saveAsStartupDefault();
                break;

            case FileAction::editDescriptionAndTags:
                if (context.valid && reselect (context.file, "nothing changed"))
                    browser.getActions().doEditMetadata();
                break;

            case FileAction::tags:
                // This uses presetStillThere rather than reselect, so the list's selection is left
                // alone; the tag menu names its file directly.
                if (context.valid && presetStillThere (context.file, "nothing changed"))
                {
                    // The tag menu opens where the file menu did.
                    std::optional<juce::Point<int>> anchor;
                    // The editor's last anchor in the preset list is preferred, falling back to
                    // the position captured when the file menu opened.
                    if (auto* editor = browser.findEditor())
                        anchor = editor->lastInlineMenuAnchorIn (presets.list());

                    showTagMenu (context.file, presets.list(), anchor.value_or (context.position));
                }
                break;

            // Any id outside the enum's values does nothing.
            default:
                break;
        }
    }

    bool BrowserMenus::reselect (const juce::File& file, const juce::String& consequence)
    {
        auto& presets = browser.getPresetList();
        // The row is found again by file. A matching single selection is left untouched; otherwise
        // selectRow replaces any multi-selection with this one row.
        if (const auto i = presets.indexOf (file); i >= 0)
        {
            if (presets.list().getSelectedRow() != i || presets.list().getNumSelectedRows() != 1)
                presets.list().selectRow (i);

            // Records the preset list, not the folder list, as the one used last.
            browser.setFolderListUsedLast (false);
            return true;
        }

        // A file still on disk but missing from the current list (filtered out, say) gets, for
        // example, '"Pad" is no longer in this list; nothing deleted.' Both a definite no and no
        // answer go to missingFileTextNow.
        if (browser.getDiskQueries().existsAsFile (file).value_or (false))
            browser.setStatus ("\"" + file.getFileNameWithoutExtension() + "\" is no longer in this list; " + consequence + ".");
        else
            browser.setStatus (browser.missingFileTextNow (file, consequence));

        return false;
    }

    bool BrowserMenus::presetStillThere (const juce::File& file, const juce::String& consequence)
    {
        // The query has three outcomes: true, false, or no value when the disk did not answer in
        // time.
        const auto there = browser.getDiskQueries().existsAsFile (file);
        if (there.value_or (false))
            return true;

        if (! there.has_value())
        {
            // No answer in time (a hung mount): it may well be there, so it stays on the lists.
            browser.setStatus ("Could not read that file.");
            return false;
        }

        browser.setStatus (browser.missingFileTextNow (file, consequence));
        // The preset is marked gone before the rebuild so the rebuilt lists leave it out.
        browser.markGone (file);
        browser.rebuildLists();
        return false;
    }

    bool BrowserMenus::folderStillThere (const juce::File& folder, const juce::String& consequence)
    {
        // Same three outcomes as for presets, but a missing folder goes through reportFolderGone,
        // which excludes it rather than marking it.
        const auto there = browser.getDiskQueries().isFolder (folder);
        if (there.value_or (false))
            return true;

        if (! there.has_value())
        {
            // No answer in time (a hung mount): it is not taken off the lists.
            browser.setStatus (BankWatcher::stillReadingText);
            return false;
        }

        reportFolderGone (folder, consequence);
        return false;
    }

    void BrowserMenus::reportFolderGone (const juce::File& folder, const juce::String& consequence)
    {
        // For example, folder "Bass" with consequence "Nothing was created." reads: The folder
        // "Bass" is gone (renamed, moved or deleted outside <product name>). Nothing was created.
        browser.setStatus ("The folder \"" + folder.getFileName() + "\" is gone (renamed, moved or deleted outside "
                           + ParamIDs::productName + "). " + consequence);

        // This asks the disk directly, not through the bounded queries. The bank root is never
        // excluded, even when missing.
        if (! folder.isDirectory() && ! samePath (folder, PresetStore::bankRoot()))
            browser.excludeFolder (folder);

        // The lists are rebuilt whether or not the folder was excluded.
        browser.rebuildLists();
    }

    //==============================================================================
    // The folder list's menu.

    std::vector<InlineMenu::Item> BrowserMenus::folderMenuRows (int row) const
    {
        const auto fileManager = Platform::fileManagerName();

        // Favorites and Search get only a header and a row that shows the whole bank.
        if (row == CatModel::favouritesRow || row == CatModel::searchRow)
            return { InlineMenu::makeHeader (row == CatModel::favouritesRow ? "Favorites" : "Search"),
                     actionRow (FolderAction::showInFileManager, "Show preset bank in " + fileManager) };

        const auto folder = folderOfRow (browser.getFolderList(), row);
        // The bank root and rows past the last folder have no folder. Their menu is headed "Preset
        // bank" and offers only "New folder..." and the file-manager row.
        const bool isFolder = folder != juce::File();

        std::vector<InlineMenu::Item> rows { InlineMenu::makeHeader (isFolder ? folder.getFileName() : juce::String ("Preset bank")),
                                             actionRow (FolderAction::newFolder, "New folder...") };
        if (isFolder)
        {
            // The contents are counted while the menu is built, to label the delete row. For
            // example, 12 gives "Delete folder (12 presets)...", and 0 gives "Delete folder...".
            const auto presetCount = browser.getActions().countContents (folder).presets;
            rows.push_back (actionRow (FolderAction::rename, "Rename folder..."));
            rows.push_back (actionRow (FolderAction::remove, presetCount > 0 ? "Delete folder (" + juce::String (presetCount) + " presets)..."
                                                                             : juce::String ("Delete folder...")));
        }

        rows.push_back (InlineMenu::makeSeparator());
        rows.push_back (actionRow (FolderAction::showInFileManager, "Show in " + fileManager));
        return rows;
    }

    void BrowserMenus::showFolderMenu (int row, juce::Point<int> position)
    {
        FolderMenuContext context;
        // The folder is fixed now, so the later action uses it even if a rebuild moved its row.
        context.folder = folderOfRow (browser.getFolderList(), row);
        context.isFolder = context.folder != juce::File();

        show (browser.getFolderList().list(), position, folderMenuRows (row),
              [context] (BrowserMenus& menus, int id) { menus.chooseFolderAction ((FolderAction) id, context); });
    }

    void BrowserMenus::chooseFolderAction (FolderAction action, const FolderMenuContext& context)
    {
        auto& folders = browser.getFolderList();

        switch (action)
        {
            case FolderAction::newFolder:
                // doNewFolder takes no folder, so the menu's folder is first made the selected
                // one. Without a folder, the new folder goes wherever the current selection
                // points.
                if (context.isFolder)
                {
                    // The new folder goes inside the folder the menu was opened on, wherever a
                    // rebuild put its row meanwhile.
                    if (! folderStillThere (context.folder, "Nothing was created."))
                        return;

                    // A folder still on disk but no longer listed is reported gone the same way as
                    // one missing from disk.
                    const auto i = folders.indexOf (context.folder.getFullPathName());
                    if (i < 0)
                    {
                        reportFolderGone (context.folder, "Nothing was created.");
                        return;
                    }

                    // selectFolder runs only when the view is not the folder view or another
                    // folder is selected. The list row is then selected through FolderList::rowOf,
                    // which turns the folder index into a row.
                    if (browser.currentView() != BankOperations::View::folder || folders.selectedIndex() != i)
                        browser.selectFolder (i);

                    folders.list().selectRow (FolderList::rowOf (i));
                }

                browser.getActions().doNewFolder();
                break;

            case FolderAction::rename:
                // Rename checks the folder first, then passes it explicitly, so the selection does
                // not matter.
                if (context.isFolder && folderStillThere (context.folder, "Nothing was renamed."))
                    browser.getActions().doRenameFolder (context.folder);
                break;

            case FolderAction::remove:
                if (context.isFolder)
                    browser.getActions().deleteFolder (context.folder);
                break;

            case FolderAction::showInFileManager:
            {
                // Rows without a folder (bank root, Favorites, Search, past the last folder) show
                // the bank root.
                const auto folder = context.isFolder ? context.folder : PresetStore::bankRoot();
                if (folderStillThere (folder, "Nothing was shown."))
                    revealInFileManager (folder, true);
                break;
            }

            default:
                break;
        }
    }

    //==============================================================================
    // The tag menu.

    BrowserMenus::TagMenu BrowserMenus::tagMenu (const juce::File& file) const
    {
        // rows and tags grow together, so the tag at tags[k] always has the row id firstTag + k.
        TagMenu menu;
        auto& rows = menu.rows;
        auto& rowTags = menu.tags;

        PresetRecord record;
        const bool read = PresetStore::readPresetFile (file, record);
        rows.push_back (InlineMenu::makeHeader (PresetList::shownName (file) + " - tags"));

        // An unreadable preset yields just the header and one disabled row.
        if (! read)
        {
            rows.push_back (actionRow (TagAction::none, "(could not read that preset)", false));
            return menu;
        }

        const auto bankTags = browser.collectBankTags();
        // Bank counts are keyed by folded text, and each tag row looks itself up by its own folded
        // form.
        std::map<juce::String, int> counts;
        for (const auto& t : bankTags)
            counts[t.folded] = t.count;

        juce::StringArray addedFolded;
        auto addTagRow = [&] (const juce::String& tag, bool ticked)
        {
            const auto folded = PresetStore::foldForSearch (tag);
            const auto found = counts.find (folded);
            // A tag that is not among the bank's tags shows a count of 0.
            const auto count = found == counts.end() ? 0 : found->second;
            // With firstTag at 100, the third tag row gets id 102 and a label such as "warm  (7)".
            rows.push_back (InlineMenu::makeItem ((int) TagAction::firstTag + rowTags.size(), tag + "  (" + juce::String (count) + ")",
                                                  true, ticked));
            rowTags.add (tag);
            addedFolded.add (folded);
        };

        // The preset's own tags come first, ticked, up to maxTags.
        for (const auto& tag : record.tags)
            if (rowTags.size() < PresetStore::maxTags)
                addTagRow (tag, true);

        // The rest of the cap is filled with unticked bank tags in the order collectBankTags
        // gives. addedFolded skips any bank tag the preset already showed.
        for (const auto& t : bankTags)
            if (rowTags.size() < PresetStore::maxTags && ! addedFolded.contains (t.folded))
                addTagRow (t.display, false);

        rows.push_back (InlineMenu::makeSeparator());
        rows.push_back (actionRow (TagAction::editTags, "New tag..."));

        // When fewer tag rows were shown than the bank has tags, a second row with the same
        // editTags id offers the full panel. For example, 12 rows from 30 tags gives "More tags...
        // (30 in the bank)".
        if (rowTags.size() < (int) bankTags.size())
            rows.push_back (actionRow (TagAction::editTags, "More tags... (" + juce::String ((int) bankTags.size()) + " in the bank)"));

        return menu;
    }

    void BrowserMenus::showTagMenu (const juce::File& file, juce::Component& anchor, juce::Point<int> position)
    {
        auto menu = tagMenu (file);
        // The tag list is captured with the menu, so an id maps to the tag that row showed, even
        // if the bank changes before the choice.
        show (anchor, position, std::move (menu.rows),
              [file, rowTags = menu.tags] (BrowserMenus& menus, int id) { menus.chooseTagRow (file, rowTags, id); });
    }

    void BrowserMenus::chooseTagRow (const juce::File& file, const juce::StringArray& rowTags, int id)
    {
        if (id == (int) TagAction::editTags)
        {
            // Every row with this file's path is selected, so doEditMetadata, which takes no file,
            // edits this preset.
            browser.getPresetList().selectAllWithPath (file.getFullPathName());
            browser.getActions().doEditMetadata();
            return;
        }

        // For example, id 102 gives index 2 and toggles rowTags[2]. The none id (0) gives -100
        // and, like any id outside the shown rows, does nothing.
        const auto tagIndex = id - (int) TagAction::firstTag;
        if (juce::isPositiveAndBelow (tagIndex, rowTags.size()))
            browser.getActions().toggleTag (file, rowTags[tagIndex]);
    }
}
