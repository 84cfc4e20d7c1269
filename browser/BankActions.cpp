/*
 * Carries out the browser's bank operations on the message thread. Each first half asks
 * BankOperations for a panel opening or a delete question and shows it, or reports a refusal. Each
 * OK half, and each change made at once, goes through runOperation: it probes the places it will
 * touch with the disk's bound, then hands the operation to a DiskWrite on the disk worker, which
 * works over a copy of the loaded preset. An answer in time is applied at once through
 * finishOperation. A later answer returns through lateAnswers and is applied with late set.
 * panelOpenings and the loaded preset recorded before the write let a late outcome leave alone a
 * panel or a preset that changed since. Stars take the same write path but write only the settings
 * file and end in starChanged.
 */
#include "browser/BankActions.h"

#include "platform/DiskWrite.h"
#include "platform/Platform.h"
#include "presets/BankDisk.h"
#include "presets/Favourites.h"
#include "presets/LoadedPresetSnapshot.h"
#include "presets/PresetFile.h"
#include "presets/TextRules.h"

namespace vorn
{
    namespace
    {
        /** What an opening half says when the file it would read does not answer in time: the
            message of a file that is there but cannot be read. */
        const juce::String unreadText ("Could not read that file.");

        // Serves both as the probe failure in doDelete and as the failure of trashPreset, so a
        // preset that does not answer reports the same text either way.
        const juce::String trashPresetFailedText ("Could not move that preset to the Trash (permissions?). It was NOT deleted.");

        /** The status line of an operation whose change to the disk has begun and not ended
            within the bound: what names it ("the save"). */
        juce::String underWayText (const juce::String& what)
        {
            // For what = "the save", the status reads "The disk has not answered yet; the save is
            // still under way. …".
            return "The disk has not answered yet; " + what + " is still under way. Its outcome shows here once the disk answers.";
        }

        juce::String quoted (const juce::String& text)
        {
            return "\"" + text + "\"";
        }
    }

    // ops serves the opening halves here on the message thread. Each operation run on the worker
    // builds its own BankOperations over a copy instead.
    BankActions::BankActions (Browser& b, LoadedPresetAccess& processor, const juce::File& bankRoot)
        : browser (b), loaded (processor), ops (processor, bankRoot), root (bankRoot)
    {
    }

    void BankActions::attachButtons (juce::Button& newFolder, juce::Button& save, juce::Button& saveAs,
                                     juce::Button& rename, juce::Button& remove)
    {
        // Each handler captures this, so the buttons must not fire once this object is destroyed.
        newFolder.onClick = [this] { doNewFolder(); };
        save.onClick = [this] { doSave (false); };
        saveAs.onClick = [this] { doSave (true); };
        rename.onClick = [this] { doRename(); };
        remove.onClick = [this] { doDelete(); };
    }

    void BankActions::runOperation (const juce::Array<juce::File>& places, const juce::String& failure, const juce::String& what,
                                    std::function<BankOutcome (BankOperations&)> operation,
                                    std::function<void (const BankOutcome&)> afterwards, bool rewritesInPlace)
    {
        // When a place does not answer, nothing else happens: no snapshot is taken, no watcher
        // query is made and no write starts.
        if (! answersOrReports (places, failure))
            return;

        // The browser's own rewrite is no change made outside. Asked after the probe: a folder
        // that does not answer is refused without a walk of the bank.
        std::optional<bool> diskMatchedLists;
        // The watcher is read before the write starts, so its answer describes the disk before the
        // browser's own rewrite. It is read only for in-place rewrites (tags, description).
        if (rewritesInPlace)
            diskMatchedLists = browser.getWatcher().diskMatchesLists();

        // The worker gets a copy of this snapshot. before stays here so that finishOperation can
        // tell whether another preset was loaded meanwhile.
        const LoadedPresetSnapshot snapshot (loaded);
        const auto before = snapshot.original();
        // The number of panels opened so far. A late outcome compares it with panelOpenings to see
        // whether a newer panel has opened.
        const int opening = panelOpenings;

        // The worker lambda holds only copies, so it may end after this object is gone. It builds
        // a fresh BankOperations over its own snapshot copy and reports copy.changed() as the
        // preset the operation left loaded.
        DiskWrite<OperationDone> write ([snapshot, operation, bankRoot = root]
        {
            auto copy = snapshot;
            BankOperations onWorker (copy, bankRoot);
            OperationDone done;
            done.outcome = operation (onWorker);
            done.loaded = copy.changed();
            return done;
        },
        [answers = lateAnswers.sender(), this, before, opening, afterwards, diskMatchedLists] (OperationDone done)
        {
            answers.send ([this, done, before, opening, afterwards, diskMatchedLists]
            {
                finishOperation (done, before, opening, afterwards, diskMatchedLists, true);
            });
        });

        // answered: the outcome is applied now, not late. givenUp: nothing was changed, so only
        // the failure shows. underWay: only the status changes, and the real outcome arrives later
        // through the completion above.
        switch (browser.getDiskQueries().write (write))
        {
            case DiskWrite<OperationDone>::Wait::answered: finishOperation (write.answer(), before, opening, afterwards, diskMatchedLists, false); break;
            case DiskWrite<OperationDone>::Wait::givenUp:  browser.setStatus (failure); break;
            case DiskWrite<OperationDone>::Wait::underWay: browser.setStatus (underWayText (what)); break;
        }
    }

    void BankActions::finishOperation (const OperationDone& done, const LoadedPreset& before, int opening,
                                       const std::function<void (const BankOutcome&)>& afterwards,
                                       std::optional<bool> diskMatchedLists, bool late)
    {
        // A preset loaded or restored since the operation began stays the loaded one.
        const bool loadedAsBefore = LoadedPresetSnapshot::same (loaded.getLoadedPreset(), before);
        // The processor follows the operation only when the operation changed the loaded preset
        // and the user has loaded nothing else since.
        if (done.loaded.has_value() && loadedAsBefore)
            loaded.setLoadedPreset (done.loaded->file, done.loaded->name, done.loaded->mtimeMs, done.loaded->identity);

        // A copy, so that the late adjustments below never alter done.
        auto o = done.outcome;
        if (late)
        {
            // For example, if opening was 3 and the user has since opened another panel
            // (panelOpenings is 4), the late outcome does not close that newer panel. It also does
            // not close anything when no form shows.
            if (opening != panelOpenings || ! browser.getPanels().isFormShowing())
                o.closePanel = false;

            // Once another preset is loaded, the outcome's new name, notification and deleted flag
            // would describe a preset that is no longer the loaded one, so they are dropped.
            if (! loadedAsBefore)
            {
                o.setCurrentName = false;
                o.notify = BankOutcome::Notify::none;
                o.loadedPresetDeleted = false;
            }
        }

        // The watcher learns of the browser's own change before afterwards and applyOutcome run.
        if (diskMatchedLists.has_value())
            browser.getWatcher().noteOwnChange (*diskMatchedLists);
        // afterwards sees the adjusted outcome, so for a late answer closePanel is already false
        // when a newer panel is open.
        if (afterwards != nullptr)
            afterwards (o);

        browser.applyOutcome (o);
    }

    bool BankActions::answersOrReports (const juce::Array<juce::File>& places, const juce::String& failure)
    {
        // Only whether the disk answers at all is asked here, with the bound, before an opening
        // half reads on this thread.
        if (browser.getDiskQueries().answers (places))
            return true;

        browser.setStatus (failure);
        return false;
    }

    // An invalid or missing selection yields juce::File(). Callers test for it either with !=
    // juce::File() or with an empty path.
    juce::File BankActions::selectedPreset()
    {
        auto& presets = browser.getPresetList();
        const auto row = presets.list().getSelectedRow();
        return presets.isRow (row) ? presets.at (row) : juce::File();
    }

    void BankActions::openPanel (const PanelOpening& opening, std::function<void()> onOk)
    {
        if (! opening.open)
        {
            browser.setStatus (opening.status);
            return;
        }

        // Counted only when a panel actually opens. A refusal leaves the count alone, so a late
        // outcome still closes the panel that was open.
        ++panelOpenings;
        browser.getPanels().open (opening, std::move (onOk));
    }

    //==============================================================================
    void BankActions::doSave (bool saveAs)
    {
        // SAVE always starts from reset panels. SAVE AS resets them only in the folder view.
        if (! saveAs || browser.currentView() == View::folder)
            browser.getPanels().reset();

        // SAVE fills its fields from the loaded file; SAVE AS opens empty, without the disk.
        if (! saveAs)
        {
            const auto file = loaded.getLoadedPreset().file;
            // With no loaded file (empty path) there is nothing to read, so the probe is skipped
            // and openSave decides.
            if (file.getFullPathName().isNotEmpty() && ! answersOrReports ({ file }, unreadText))
                return;
        }

        const auto opening = ops.openSave (saveAs, browser.currentView());
        openPanel (opening, [this, saveAs] { commitSave (saveAs); });
    }

    void BankActions::commitSave (bool saveAs)
    {
        const auto folder = browser.getFolderList().selectedFolder();
        const auto file = loaded.getLoadedPreset().file;
        const auto& form = browser.getPanels().savePanel();

        // The plan reads the loaded file (SAVE overwrites it; SAVE AS may replace it) and
        // writes into the chosen folder or the loaded file's own.
        runOperation ({ saveAs ? folder : file.getParentDirectory(), file }, "Could not write that file.", "the save",
                      [saveAs, folder, name = form.nameField.getText(), description = form.descriptionField.getText(),
                       tags = form.tagsField.getText()] (BankOperations& o)
                      {
                          return o.commitSave (saveAs, name, description, tags, folder);
                      });
    }

    void BankActions::saveAsStartupDefault()
    {
        // The Default lies in the root, and finding it (in whatever letter case) lists the root.
        runOperation ({ root }, "Could not write the startup default.", "the save of the startup default",
                      [] (BankOperations& o) { return o.saveAsStartupDefault(); });
    }

    bool BankActions::validateDescription (const juce::String& text)
    {
        // The first non-empty error is shown with its first letter capitalised, and false stops
        // the caller before any disk work.
        if (const auto e = PresetStore::checkDescription (text); e.isNotEmpty())
        {
            browser.setStatus (PresetStore::capitaliseFirst (e));
            return false;
        }
        return true;
    }

    bool BankActions::validateTags (const juce::String& text)
    {
        if (const auto e = PresetStore::checkTagList (text); e.isNotEmpty())
        {
            browser.setStatus (PresetStore::capitaliseFirst (e));
            return false;
        }
        return true;
    }

    //==============================================================================
    void BankActions::doRename()
    {
        auto& folders = browser.getFolderList();
        const auto file = selectedPreset();
        const bool rowValid = file != juce::File();

        // Whether RENAME acts on the folder follows from the folder list having been used last and
        // from whether a preset row is valid.
        if (BankOperations::renameActsOnFolder (browser.folderListUsedLast(), rowValid))
        {
            const auto opening = ops.openRenameSelectedFolder (browser.currentView(), folders.all(), folders.selectedIndex());
            openPanel (opening, [this] { applyFolderPanel(); });
            return;
        }

        // Whatever the outcome, a rename of a selected preset starts from a closed panel.
        if (rowValid)
            browser.getPanels().reset();

        // Even the Default's refusal asks the disk (it looks for the Default in any letter case).
        if (rowValid && ! answersOrReports ({ file }, unreadText))
            return;

        // openRename fills capture. The OK lambda keeps its own copy, so applyRename works on the
        // file captured at opening, not on a row selected later.
        BankOperations::RenameCapture capture;
        const auto opening = ops.openRename (file, capture);
        openPanel (opening, [this, capture] { applyRename (capture); });
    }

    void BankActions::applyRename (const BankOperations::RenameCapture& capture)
    {
        const auto& form = browser.getPanels().savePanel();
        const auto name = form.nameField.getText();

        // The failure names the trimmed name as applyModeToName renders it, in quotes, so the
        // message can be built before the worker runs.
        const auto failure = "Could not rename that file to " + quoted (PresetStore::applyModeToName (name.trim(), false, 0))
                             + ". Something took that name just now, or the folder refused the write. Nothing was renamed.";

        runOperation ({ capture.file.getParentDirectory(), capture.file }, failure, "the rename",
                      [capture, name, description = form.descriptionField.getText(), tags = form.tagsField.getText(),
                       currentName = browser.getCurrentName()] (BankOperations& o)
                      {
                          return o.applyRename (capture, name, description, tags, currentName);
                      });
    }

    void BankActions::doEditMetadata()
    {
        const auto file = selectedPreset();

        // With no selected preset the probe is skipped, and openMetadata gives the opening or the
        // refusal.
        if (file.getFullPathName().isNotEmpty() && ! answersOrReports ({ file }, unreadText))
            return;

        const auto opening = ops.openMetadata (file);
        openPanel (opening, [this, file] { applyMetadata (file); });
    }

    void BankActions::applyMetadata (const juce::File& file)
    {
        const auto& form = browser.getPanels().savePanel();
        const auto description = form.descriptionField.getText();
        const auto tags = form.tagsField.getText();
        // Both checks run before any probe or write. When either refuses, its error is already on
        // the status line and nothing else happens.
        if (! validateDescription (description) || ! validateTags (tags))
            return;

        runOperation ({ file.getParentDirectory(), file }, "Could not update that preset's description and tags.",
                      "the update of the description and tags",
                      [file, description, tags] (BankOperations& o) { return o.applyMetadata (file, description, tags); },
                      {}, true);
    }

    //==============================================================================
    void BankActions::doDelete()
    {
        auto& folders = browser.getFolderList();

        if (BankOperations::deleteActsOnFolder (browser.folderListUsedLast()))
        {
            // The question may count a folder's contents, and each count goes through
            // countContents, which is bounded.
            const auto question = ops.askDeleteSelectedFolder (browser.currentView(), folders.all(), folders.selectedIndex(),
                                                               [this] (const juce::File& f) { return countContents (f); });
            // The folder is looked up only when the question asks. For a refusal the empty File is
            // never used, because askBeforeTrash applies the refusal instead.
            const auto folder = question.ask ? folders.at (folders.selectedIndex()) : juce::File();
            askBeforeTrash (question, [this, folder] { trashFolder (folder); });
            return;
        }

        const auto file = selectedPreset();

        // The question itself looks for the Default (in any letter case) in the bank root.
        if (file.getFullPathName().isNotEmpty() && ! answersOrReports ({ file }, trashPresetFailedText))
            return;

        askBeforeTrash (ops.askDeletePreset (file), [this, file] { trashPreset (file); });
    }

    void BankActions::deleteFolder (const juce::File& folder)
    {
        // The contents are counted first, with the bound, so the question can state them.
        askBeforeTrash (ops.askDeleteFolder (folder, countContents (folder)), [this, folder] { trashFolder (folder); });
    }

    BankOperations::FolderContents BankActions::countContents (const juce::File& folder)
    {
        // When the folder does not answer in time, a default FolderContents stands for unknown
        // contents.
        return browser.getDiskQueries().countContents (folder).value_or (BankOperations::FolderContents());
    }

    void BankActions::askBeforeTrash (const DeleteQuestion& question, std::function<void()> trash)
    {
        // When the question does not ask, trash is dropped unrun and only the refusal outcome is
        // applied.
        if (question.ask)
            browser.getPanels().confirm (question.text, std::move (trash));
        else
            browser.applyOutcome (question.refusal);
    }

    void BankActions::trashPreset (const juce::File& file)
    {
        runOperation ({ file.getParentDirectory(), file }, trashPresetFailedText, "the move to the Trash",
                      [file] (BankOperations& o) { return o.trashPreset (file); });
    }

    void BankActions::trashFolder (const juce::File& folder)
    {
        runOperation ({ folder.getParentDirectory(), folder }, "Could not move that folder to the Trash.", "the move to the Trash",
                      [folder] (BankOperations& o) { return o.trashFolder (folder); });
    }

    //==============================================================================
    void BankActions::doNewFolder()
    {
        const auto parent = browser.getFolderList().selectedFolder();
        const auto opening = ops.openNewFolder (browser.currentView(), parent);
        openPanel (opening, [this] { applyFolderPanel(); });
    }

    void BankActions::doRenameFolder (const juce::File& folder)
    {
        const auto opening = ops.openRenameFolder (browser.currentView(), folder);
        openPanel (opening, [this] { applyFolderPanel(); });
    }

    void BankActions::applyFolderPanel()
    {
        auto& panels = browser.getPanels();
        const auto keep = selectedPreset();
        // Empty strings in the panel mean no folder is being renamed, or no parent is set. A
        // non-empty folderRenamed selects a rename, otherwise a creation.
        const auto source = panels.folderRenamed().isNotEmpty() ? juce::File (panels.folderRenamed()) : juce::File();
        const auto parent = panels.newFolderParent().isNotEmpty() ? juce::File (panels.newFolderParent()) : juce::File();
        // keep is the preset row selected at OK, handed to the operation along with the name.
        const auto name = panels.savePanel().nameField.getText();

        const bool renaming = source != juce::File();
        const auto failure = renaming ? "Could not rename that folder to " + quoted (name.trim())
                                            + ". Something took that name just now, or the bank refused the write."
                                      : juce::String ("Could not create that folder (permissions?)");

        runOperation ({ renaming ? source.getParentDirectory() : parent, source }, failure,
                      renaming ? "the folder's rename" : "the new folder",
                      [source, parent, name, keep] (BankOperations& o) { return o.applyFolderPanel (source, parent, name, keep); },
                      [this] (const BankOutcome& o)
                      {
                          // The record of the renamed folder is forgotten only when the outcome
                          // closes the panel. A refusal that keeps the panel open keeps it.
                          if (o.closePanel)
                              browser.getPanels().forgetFolderRenamed();
                      });
    }

    //==============================================================================
    juce::Array<juce::File> BankActions::movePlaces (const juce::String& path, int folderIndex)
    {
        // A dragged path is only text until the operation has checked it: nothing outside the
        // bank is asked of the disk, here or there.
        if (! BankDisk::pathLiesInside (path, root))
            return {};

        const auto& folders = browser.getFolderList().all();
        const juce::File moved (path);
        // The destination is probed only when folderIndex is a valid row. Otherwise an empty File
        // takes its place.
        return { moved.getParentDirectory(), moved,
                 juce::isPositiveAndBelow (folderIndex, folders.size()) ? folders[folderIndex] : juce::File() };
    }

    juce::String BankActions::moveFailureText (const juce::String& path, int folderIndex, bool movingFolder)
    {
        const auto& folders = browser.getFolderList().all();
        // A drop whose row index no longer fits the folder list gets this text, whatever the path.
        if (! juce::isPositiveAndBelow (folderIndex, folders.size()))
            return "That folder is no longer in the bank. Nothing was moved.";

        // A dragged path is only text: the names come from it as it stands.
        const auto destination = folders[folderIndex];
        // For "/bank/Pads/Warm.preset" the name is "Warm.preset".
        const auto name = path.fromLastOccurrenceOf ("/", false, false);

        if (movingFolder)
            return "Could not move folder " + quoted (name) + " to " + BankDisk::folderMoveLabel (destination, root)
                   + ". Something took that name just now, or the folder refused the write. Nothing was moved.";

        // The leading "/" turns the bare name into a path that juce::File accepts, so
        // "Warm.preset" yields "Warm".
        return "Could not move " + quoted (juce::File ("/" + name).getFileNameWithoutExtension()) + " to "
               + BankDisk::presetMoveLabel (destination, root)
               + ". Something took that name just now, or the folder refused the write. Nothing was moved.";
    }

    void BankActions::movePreset (const juce::String& path, int folderIndex)
    {
        runOperation (movePlaces (path, folderIndex), moveFailureText (path, folderIndex, false), "the move",
                      [path, folders = browser.getFolderList().all(), folderIndex] (BankOperations& o)
                      {
                          return o.movePreset (path, folders, folderIndex);
                      });
    }

    void BankActions::moveFolder (const juce::String& path, int folderIndex)
    {
        runOperation (movePlaces (path, folderIndex), moveFailureText (path, folderIndex, true), "the move",
                      [path, folders = browser.getFolderList().all(), folderIndex] (BankOperations& o)
                      {
                          return o.moveFolder (path, folders, folderIndex);
                      });
    }

    //==============================================================================
    // Tags and stars.

    void BankActions::reloadFavourites()
    {
        // The browser's keys are replaced wholesale by what the settings hold now.
        browser.setFavouriteKeys (PresetStore::loadFavourites());
    }

    bool BankActions::isFavourite (const juce::File& file) const
    {
        // A file with no key is never starred. Keys compare without regard to letter case.
        const auto key = PresetStore::favouriteKeyFor (file);
        if (key.isEmpty())
            return false;

        for (const auto& starred : browser.getFavouriteKeys())
            if (Platform::equalsIgnoringCase (starred, key))
                return true;

        return false;
    }

    bool BankActions::isRowStarred (int row)
    {
        auto& presets = browser.getPresetList();
        return presets.isRow (row) && isFavourite (presets.at (row));
    }

    void BankActions::toggleStar (int row)
    {
        auto& presets = browser.getPresetList();
        if (! presets.isRow (row))
            return;

        // The quoted name is taken before the toggle, so "Warm" reports as "\"Warm\" starred." or
        // "\"Warm\" un-starred.".
        const auto name = quoted (presets.at (row).getFileNameWithoutExtension());
        toggleFavourite (presets.at (row), [name] (bool starred) { return name + (starred ? " starred." : " un-starred."); });
    }

    void BankActions::toggleFavourite (const juce::File& file, std::function<juce::String (bool starred)> said)
    {
        // A star lives in the settings file, never in the preset: the bank's folders are not
        // asked here. The file is written on the worker as the operations write.
        struct Star
        {
            bool starred = false;
            juce::String error;
        };

        // Star carries both the new state and any error back from the worker.
        DiskWrite<Star> write ([file]
        {
            Star s;
            s.starred = PresetStore::toggleFavourite (file, s.error);
            return s;
        },
        [answers = lateAnswers.sender(), this, said] (Star s)
        {
            answers.send ([this, s, said] { starChanged (s.starred, s.error, said); });
        });

        switch (browser.getDiskQueries().write (write))
        {
            case DiskWrite<Star>::Wait::answered: starChanged (write.answer().starred, write.answer().error, said); break;
            case DiskWrite<Star>::Wait::givenUp:
                // givenUp means the toggle never ran, so the favourites-not-saved message is shown
                // with the reason.
                browser.setStatus (PresetStore::favouritesNotSavedMessage ("the settings file did not answer in time"));
                break;
            case DiskWrite<Star>::Wait::underWay: browser.setStatus (underWayText ("the star")); break;
        }
    }

    void BankActions::starChanged (bool starred, const juce::String& error, const std::function<juce::String (bool)>& said)
    {
        // On error only the message shows. The keys are not reloaded and nothing is repainted.
        if (error.isNotEmpty())
        {
            browser.setStatus (error);
            return;
        }

        reloadFavourites();
        // Views other than the folder view are rebuilt later, and both lists repaint so their star
        // marks redraw.
        if (browser.currentView() != View::folder)
            browser.rebuildViewLater();

        browser.getPresetList().list().repaint();
        browser.getFolderList().list().repaint();
        browser.setStatus (said (starred));
    }

    void BankActions::toggleTag (const juce::File& file, const juce::String& tag)
    {
        // A tag is rewritten into the preset in place, so the watcher is told that the change is
        // the browser's own.
        runOperation ({ file.getParentDirectory(), file }, "Could not update that preset's tags.", "the tag change",
                      [file, tag] (BankOperations& o) { return o.toggleTag (file, tag); }, {}, true);
    }
}
