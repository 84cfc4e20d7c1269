#pragma once

#include "browser/BankDiskQueries.h"
#include "browser/FolderList.h"
#include "browser/PanelController.h"
#include "browser/PresetList.h"
#include "presets/BankOperations.h"
#include "presets/BankWatcher.h"
#include "presets/LateAnswers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace vorn
{
    /** The browser's side of the bank operations (SAVE, SAVE AS, the startup Default, RENAME of
        a preset or a folder, description and tags, DELETE of a preset or a folder, NEW FOLDER,
        the moves of presets and folders) and of the tags and stars of one preset. Each first
        half opens its panel (or asks, or refuses); each OK half hands the fields to
        BankOperations, which checks the disk as it is at that moment and does the disk work,
        and the browser then applies the outcome.

        Before an operation touches the disk, it asks on the browser's DiskWorker, with the
        disk's bound, whether every folder and file it will read or write answers a lookup; when
        there is no answer in time, or the worker is still stuck in an earlier call, the
        operation does nothing and reports its own failure. Every OK half (and every change made
        at once: the startup default, DELETE's move to the Trash, a move, a tag, a star) then
        runs as a whole on that worker (DiskWrite), over a copy of the loaded preset, so that a
        folder that answers lookups but hangs where it is written never holds the message thread
        either. At the bound:
        - an operation that has not yet changed anything is given up and never will: it reports
          its own failure, truthfully, as nothing changed;
        - one that has begun to change the disk goes on: the status line says that the disk has
          not answered yet, and the operation's real outcome is applied and shown once it ends
          (while this browser lives). The processor's loaded preset follows it only when it is
          still the one the operation began with.

        Message thread only. */
    class BankActions
    {
    public:
        using View = BankOperations::View;

        /** What the operations need of the browser that holds them. */
        class Browser
        {
        public:
            virtual ~Browser() = default;

            virtual PanelController& getPanels() noexcept = 0;
            virtual void setStatus (const juce::String& text) = 0;
            virtual FolderList& getFolderList() noexcept = 0;
            virtual PresetList& getPresetList() noexcept = 0;
            virtual View currentView() const noexcept = 0;
            virtual bool folderListUsedLast() const noexcept = 0;
            virtual const juce::String& getCurrentName() const noexcept = 0;
            virtual BankWatcher& getWatcher() noexcept = 0;
            virtual BankDiskQueries& getDiskQueries() noexcept = 0;
            /** Brings the browser's records in step with what an operation did, then reports it. */
            virtual void applyOutcome (const BankOutcome& outcome) = 0;
            virtual void setFavouriteKeys (const juce::StringArray& keys) = 0;
            virtual const juce::StringArray& getFavouriteKeys() const noexcept = 0;
            virtual void rebuildViewLater() = 0;
            virtual void showInfo (int row) = 0;
        };

        /** root: the bank root (PresetStore::bankRoot() in the plug-in). */
        BankActions (Browser& browser, LoadedPresetAccess& processor, const juce::File& root);

        /** The disk work below the browser. */
        BankOperations& operations() noexcept { return ops; }

        /** Gives NEW FOLDER, SAVE, SAVE AS, RENAME and DELETE their operations. */
        void attachButtons (juce::Button& newFolder, juce::Button& save, juce::Button& saveAs,
                            juce::Button& rename, juce::Button& remove);

        //==============================================================================
        /** SAVE (false) or SAVE AS (true): the panel of the mode, or the refusal. */
        void doSave (bool saveAs);
        /** OK of SAVE / SAVE AS. */
        void commitSave (bool saveAs);
        /** The live values into the startup Default, without a question. */
        void saveAsStartupDefault();

        /** RENAME: the selected preset, or the selected folder when the folder list was used last
            and no preset row is selected. */
        void doRename();
        /** OK of RENAME, working from what the panel's opening captured. */
        void applyRename (const BankOperations::RenameCapture& capture);

        /** The description-and-tags panel of the selected preset. */
        void doEditMetadata();
        /** OK of that panel. */
        void applyMetadata (const juce::File& file);

        /** The field checks of every OK that takes a description and tags: false (and the
            error reported) when the text is refused. */
        bool validateDescription (const juce::String& text);
        bool validateTags (const juce::String& text);

        /** DELETE: the selected folder when the folder list was used last, else the selected
            preset; asks first, and OK moves it to the Trash. */
        void doDelete();
        /** Asks whether folder goes to the Trash (the folder menu's "Delete folder..."). */
        void deleteFolder (const juce::File& folder);
        void trashPreset (const juce::File& file);
        void trashFolder (const juce::File& folder);
        /** A folder's contents for the delete question and the folder menu, asked with a bound;
            unknown (there, not listed, no counts) when the folder does not answer in time. */
        BankOperations::FolderContents countContents (const juce::File& folder);

        /** NEW FOLDER: a folder inside the selected folder. */
        void doNewFolder();
        /** The folder panel renaming folder. */
        void doRenameFolder (const juce::File& folder);
        /** OK of the folder panel: renames the folder it renames, or creates in its parent. */
        void applyFolderPanel();

        /** Drops on a folder row: path is the dragged preset or folder, folderIndex the index
            into the folder list of the row it was dropped on. */
        void movePreset (const juce::String& path, int folderIndex);
        void moveFolder (const juce::String& path, int folderIndex);

        //==============================================================================
        // Tags and stars.

        void toggleTag (const juce::File& file, const juce::String& tag);
        void toggleStar (int row);
        /** Stars or unstars file, brings the lists in step and reports said (the file's star
            afterwards); a failure reports the error instead. The settings file is written on
            the disk worker, as the operations are. */
        void toggleFavourite (const juce::File& file, std::function<juce::String (bool starred)> said);
        void reloadFavourites();
        bool isRowStarred (int row);
        bool isFavourite (const juce::File& file) const;

    private:
        /** What an operation run on the worker did: its outcome, and what it made the loaded
            preset (none: left alone). */
        struct OperationDone
        {
            BankOutcome outcome;
            std::optional<LoadedPreset> loaded;
        };

        /** Runs operation on the disk worker over a copy of the loaded preset (see the class
            comment), once places answered the probe: failure is reported when they do not, or
            when the operation is given up; underWayText (what) when it is still changing the
            disk at the bound. operation must take copies only: it may end after this browser is
            gone. afterwards runs just before the outcome is applied. rewritesInPlace: it rewrites a preset without re-reading the lists (a tag, the
            description), so the watcher is told that the change is the browser's own
            (BankWatcher::diskMatchesLists before the write, noteOwnChange with its answer just
            before the outcome is applied). */
        void runOperation (const juce::Array<juce::File>& places, const juce::String& failure, const juce::String& what,
                           std::function<BankOutcome (BankOperations&)> operation,
                           std::function<void (const BankOutcome&)> afterwards = {}, bool rewritesInPlace = false);

        /** Applies what an operation did, in time or late (a late outcome leaves alone what
            changed since it began: a panel opened since, a preset loaded since). */
        void finishOperation (const OperationDone& done, const LoadedPreset& before, int opening,
                              const std::function<void (const BankOutcome&)>& afterwards,
                              std::optional<bool> diskMatchedLists, bool late);

        /** The rest of a star change once the settings file was written (or not). */
        void starChanged (bool starred, const juce::String& error, const std::function<juce::String (bool)>& said);

        /** What a move of path to the folder at folderIndex asks the disk first: its folders,
            or nothing when the path lies outside the bank (the move refuses it without the
            disk). */
        juce::Array<juce::File> movePlaces (const juce::String& path, int folderIndex);

        /** What a move says when it could not go on. */
        juce::String moveFailureText (const juce::String& path, int folderIndex, bool movingFolder);

        /** True when every place answered the disk's probe in time (see the class comment);
            otherwise false with failure reported. */
        bool answersOrReports (const juce::Array<juce::File>& places, const juce::String& failure);

        /** The file of the preset list's selected row; empty when no valid row is selected. */
        juce::File selectedPreset();

        /** Opens the save panel as the opening says, or reports why the operation refused. */
        void openPanel (const PanelOpening& opening, std::function<void()> onOk);
        /** Asks the question before trash runs, or applies its refusal. */
        void askBeforeTrash (const DeleteQuestion& question, std::function<void()> trash);

        Browser& browser;
        LoadedPresetAccess& loaded;
        BankOperations ops;
        juce::File root;

        /** Panels opened so far: a late outcome closes the panel only while it is the one that
            was open when the operation began. */
        int panelOpenings = 0;

        /** Outcomes of operations that ended after the bound. */
        LateAnswers lateAnswers;

        JUCE_DECLARE_NON_COPYABLE (BankActions)
    };
}
