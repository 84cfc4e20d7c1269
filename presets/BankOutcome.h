#pragma once

#include <juce_core/juce_core.h>

namespace vorn
{
    /** What a bank operation did and what the browser does next to keep its records in step
        with the disk. The operation has already changed the disk, the favourites list and the
        processor's loaded preset; the browser does, in this order: markGone and excludeFolder
        for each path listed, noteOwnDelete when asked, the panel, the current name and its
        callback, rebuildLists, the selections, and finally setStatus (status). */
    struct BankOutcome
    {
        /** True when the disk changed as the user asked (partly, where status says so). */
        bool done = false;

        /** The one status line. Empty only where the operation closes silently (a folder
            renamed to its own name). */
        juce::String status;

        /** Close the save panel and clear its mode flags. */
        bool closePanel = false;

        /** Hide each of these from the bank index until the next poll (markGone / excludeFolder).
            A path is listed only when its text changed: a rename that keeps the file name must
            not hide the preset. */
        juce::Array<juce::File> gone;
        juce::Array<juce::File> excludedFolders;

        /** The loaded preset was moved to the Trash: noteOwnDelete (deletedFile, deletedName). */
        bool loadedPresetDeleted = false;
        juce::File deletedFile;
        juce::String deletedName;

        /** When set, currentName takes this value and the named callback runs with it. */
        bool setCurrentName = false;
        juce::String currentName;
        enum class Notify
        {
            none,
            presetLoaded,           // onPresetLoaded (currentName)
            loadedPresetRenamed     // onLoadedPresetRenamed (currentName)
        };
        Notify notify = Notify::none;

        bool rebuildLists = false;

        /** Select this folder (selectFolder and its folder-list row, or only selectedFolder for
            moves, see each operation); the bank root when it is the root; index 0 when the folder
            is not among `folders`. Empty: leave the folder selection alone. */
        juce::File selectFolder;
        /** Also select its row in the folder list (ListBox::selectRow, scrolled into view). */
        bool selectFolderRow = false;
        /** folderListLast = false. */
        bool leaveFolderList = false;

        /** selectFileRow (selectFile) after the rebuild, when not empty. */
        juce::File selectFile;

        /** The description and tags of the selected row changed: showInfo (selected row), and in
            the Favorites and Search views rebuildViewLater(). */
        bool refreshInfo = false;
    };

    /** The save panel's modes. */
    enum class PanelMode
    {
        save,           // SAVE: overwrite the loaded preset, name fixed
        saveAs,         // SAVE AS: a new preset
        renamePreset,   // RENAME with a preset selected
        metadata,       // description and tags only
        newFolder,      // NEW FOLDER
        renameFolder    // RENAME with the folder list active
    };

    /** What a panel-opening half shows: every field of the save panel as the mode opens it
        (BankOperations::panelFor). When open is false, report status and open nothing. */
    struct PanelOpening
    {
        bool open = false;
        juce::String status;

        PanelMode mode = PanelMode::saveAs;
        /** newFolder: the folder that will hold the new one; renameFolder: the folder renamed. */
        juce::File folder;

        juce::String title;
        juce::String nameText;
        bool nameEditable = true;           // read-only: text in labelFaint
        bool showDescriptionAndTags = true;
        juce::String description;
        juce::String tags;
        juce::String hint;
        bool focusOnName = true;            // otherwise the description field
    };

    /** What the browser shows when a deletion is asked for: the confirmation question (confirm
        it, with the trash call as OK action), or a refusal to report. */
    struct DeleteQuestion
    {
        bool ask = false;
        juce::String text;          // the question when ask, else the status line
        BankOutcome refusal;        // when not ask: records to update (a vanished folder)
    };
}
