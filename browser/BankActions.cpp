#include "browser/BankActions.h"

#include "platform/Platform.h"
#include "presets/BankDisk.h"
#include "presets/Favourites.h"
#include "presets/PresetFile.h"
#include "presets/TextRules.h"

namespace vorn
{
    namespace
    {
        /** What an opening half says when the file it would read does not answer in time: the
            message of a file that is there but cannot be read. */
        const juce::String unreadText ("Could not read that file.");

        const juce::String trashPresetFailedText ("Could not move that preset to the Trash (permissions?). It was NOT deleted.");

        juce::String quoted (const juce::String& text)
        {
            return "\"" + text + "\"";
        }
    }

    BankActions::BankActions (Browser& b, LoadedPresetAccess& processor, const juce::File& bankRoot)
        : browser (b), loaded (processor), ops (processor, bankRoot), root (bankRoot)
    {
    }

    void BankActions::attachButtons (juce::Button& newFolder, juce::Button& save, juce::Button& saveAs,
                                     juce::Button& rename, juce::Button& remove)
    {
        newFolder.onClick = [this] { doNewFolder(); };
        save.onClick = [this] { doSave (false); };
        saveAs.onClick = [this] { doSave (true); };
        rename.onClick = [this] { doRename(); };
        remove.onClick = [this] { doDelete(); };
    }

    bool BankActions::diskAnswers (const juce::Array<juce::File>& places)
    {
        // Only whether the disk answers at all is asked here, with the bound; the operation then
        // makes its own checks on this thread. A folder that answered and then hangs during the
        // operation still holds the message thread for that one call: the probe narrows the
        // window to the moment between the two, it does not close it.
        return browser.getDiskQueries().answers (places);
    }

    bool BankActions::answersOrReports (const juce::Array<juce::File>& places, const juce::String& failure)
    {
        if (diskAnswers (places))
            return true;

        browser.setStatus (failure);
        return false;
    }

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

        browser.getPanels().open (opening, std::move (onOk));
    }

    //==============================================================================
    void BankActions::doSave (bool saveAs)
    {
        if (! saveAs || browser.currentView() == View::folder)
            browser.getPanels().reset();

        // SAVE fills its fields from the loaded file; SAVE AS opens empty, without the disk.
        if (! saveAs)
        {
            const auto file = loaded.getLoadedPreset().file;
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
        auto& form = browser.getPanels().savePanel();

        // The plan reads the loaded file (SAVE overwrites it; SAVE AS may replace it) and
        // writes into the chosen folder or the loaded file's own.
        if (! answersOrReports ({ saveAs ? folder : file.getParentDirectory(), file }, "Could not write that file."))
            return;

        browser.applyOutcome (ops.commitSave (saveAs, form.nameField.getText(), form.descriptionField.getText(),
                                              form.tagsField.getText(), folder));
    }

    void BankActions::saveAsStartupDefault()
    {
        // The Default lies in the root, and finding it (in whatever letter case) lists the root.
        if (! answersOrReports ({ root }, "Could not write the startup default."))
            return;

        browser.applyOutcome (ops.saveAsStartupDefault());
    }

    bool BankActions::validateDescription (const juce::String& text)
    {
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

        BankOperations::RenameCapture capture;
        const auto opening = ops.openRename (file, capture);
        openPanel (opening, [this, capture] { applyRename (capture); });
    }

    void BankActions::applyRename (const BankOperations::RenameCapture& capture)
    {
        const auto& form = browser.getPanels().savePanel();
        const auto name = form.nameField.getText();

        const auto failure = "Could not rename that file to " + quoted (PresetStore::applyModeToName (name.trim(), false, 0))
                             + ". Something took that name just now, or the folder refused the write. Nothing was renamed.";
        if (! answersOrReports ({ capture.file.getParentDirectory(), capture.file }, failure))
            return;

        browser.applyOutcome (ops.applyRename (capture, name, form.descriptionField.getText(), form.tagsField.getText(),
                                               browser.getCurrentName()));
    }

    void BankActions::doEditMetadata()
    {
        const auto file = selectedPreset();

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
        if (! validateDescription (description) || ! validateTags (tags))
            return;

        if (! answersOrReports ({ file.getParentDirectory(), file }, "Could not update that preset's description and tags."))
            return;

        auto& watcher = browser.getWatcher();
        const bool diskMatchedLists = watcher.diskMatchesLists();
        const auto outcome = ops.applyMetadata (file, description, tags);
        watcher.noteOwnChange (diskMatchedLists);
        browser.applyOutcome (outcome);
    }

    //==============================================================================
    void BankActions::doDelete()
    {
        auto& folders = browser.getFolderList();

        if (BankOperations::deleteActsOnFolder (browser.folderListUsedLast()))
        {
            const auto question = ops.askDeleteSelectedFolder (browser.currentView(), folders.all(), folders.selectedIndex(),
                                                               [this] (const juce::File& f) { return countContents (f); });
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
        askBeforeTrash (ops.askDeleteFolder (folder, countContents (folder)), [this, folder] { trashFolder (folder); });
    }

    BankOperations::FolderContents BankActions::countContents (const juce::File& folder)
    {
        return browser.getDiskQueries().countContents (folder).value_or (BankOperations::FolderContents());
    }

    void BankActions::askBeforeTrash (const DeleteQuestion& question, std::function<void()> trash)
    {
        if (question.ask)
            browser.getPanels().confirm (question.text, std::move (trash));
        else
            browser.applyOutcome (question.refusal);
    }

    void BankActions::trashPreset (const juce::File& file)
    {
        if (! answersOrReports ({ file.getParentDirectory(), file }, trashPresetFailedText))
            return;

        browser.applyOutcome (ops.trashPreset (file));
    }

    void BankActions::trashFolder (const juce::File& folder)
    {
        if (! answersOrReports ({ folder.getParentDirectory(), folder }, "Could not move that folder to the Trash."))
            return;

        browser.applyOutcome (ops.trashFolder (folder));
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
        const auto source = panels.folderRenamed().isNotEmpty() ? juce::File (panels.folderRenamed()) : juce::File();
        const auto parent = panels.newFolderParent().isNotEmpty() ? juce::File (panels.newFolderParent()) : juce::File();
        const auto name = panels.savePanel().nameField.getText();

        const bool renaming = source != juce::File();
        const auto failure = renaming ? "Could not rename that folder to " + quoted (name.trim())
                                            + ". Something took that name just now, or the bank refused the write."
                                      : juce::String ("Could not create that folder (permissions?)");
        if (! answersOrReports ({ renaming ? source.getParentDirectory() : parent, source }, failure))
            return;

        const auto o = ops.applyFolderPanel (source, parent, name, keep);
        if (o.closePanel)
            panels.forgetFolderRenamed();

        browser.applyOutcome (o);
    }

    //==============================================================================
    bool BankActions::moveMayGoOn (const juce::String& path, int folderIndex, bool movingFolder)
    {
        // A dragged path is only text until the operation has checked it: nothing outside the
        // bank is asked of the disk, here or there.
        if (! BankDisk::pathLiesInside (path, root))
            return true;

        const auto& folders = browser.getFolderList().all();
        const bool toFolder = juce::isPositiveAndBelow (folderIndex, folders.size());
        const auto destination = toFolder ? folders[folderIndex] : juce::File();
        const juce::File moved (path);

        if (diskAnswers ({ moved.getParentDirectory(), moved, destination }))
            return true;

        if (! toFolder)
            browser.setStatus ("That folder is no longer in the bank. Nothing was moved.");
        else if (movingFolder)
            browser.setStatus ("Could not move folder " + quoted (moved.getFileName()) + " to " + BankDisk::folderMoveLabel (destination, root)
                               + ". Something took that name just now, or the folder refused the write. Nothing was moved.");
        else
            browser.setStatus ("Could not move " + quoted (moved.getFileNameWithoutExtension()) + " to " + BankDisk::presetMoveLabel (destination, root)
                               + ". Something took that name just now, or the folder refused the write. Nothing was moved.");
        return false;
    }

    void BankActions::movePreset (const juce::String& path, int folderIndex)
    {
        if (moveMayGoOn (path, folderIndex, false))
            browser.applyOutcome (ops.movePreset (path, browser.getFolderList().all(), folderIndex));
    }

    void BankActions::moveFolder (const juce::String& path, int folderIndex)
    {
        if (moveMayGoOn (path, folderIndex, true))
            browser.applyOutcome (ops.moveFolder (path, browser.getFolderList().all(), folderIndex));
    }

    //==============================================================================
    // Tags and stars.

    void BankActions::reloadFavourites()
    {
        browser.setFavouriteKeys (PresetStore::loadFavourites());
    }

    bool BankActions::isFavourite (const juce::File& file) const
    {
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

        const auto file = presets.at (row);
        bool starred = false;
        if (toggleFavourite (file, starred))
            browser.setStatus (quoted (file.getFileNameWithoutExtension()) + (starred ? " starred." : " un-starred."));
    }

    bool BankActions::toggleFavourite (const juce::File& file, bool& starred)
    {
        // A star lives in the settings file, never in the preset: the bank's folders are not
        // asked here.
        juce::String error;
        starred = PresetStore::toggleFavourite (file, error);
        if (error.isNotEmpty())
        {
            browser.setStatus (error);
            return false;
        }

        reloadFavourites();
        if (browser.currentView() != View::folder)
            browser.rebuildViewLater();

        browser.getPresetList().list().repaint();
        browser.getFolderList().list().repaint();
        return true;
    }

    void BankActions::toggleTag (const juce::File& file, const juce::String& tag)
    {
        if (! answersOrReports ({ file.getParentDirectory(), file }, "Could not update that preset's tags."))
            return;

        // What the file is before it is read: the write happens only while it is still that
        // file, so a rewrite by another program in between is never undone.
        const auto identityAtRead = Platform::identityOf (file);
        PresetRecord record;
        if (! PresetStore::readPresetFile (file, record))
        {
            browser.setStatus ("Could not read that preset.");
            return;
        }

        int present = -1;
        for (int i = 0; i < record.tags.size() && present < 0; ++i)
            if (Platform::equalsIgnoringCase (record.tags[i], tag))
                present = i;

        const bool adding = present < 0;
        if (adding)
        {
            record.tags.add (tag);

            auto error = PresetStore::checkTag (tag);
            if (error.isEmpty())
                error = PresetStore::checkTagList (PresetStore::splitTags (record.tags.joinIntoString (",")).joinIntoString (", "));

            if (error.isNotEmpty())
            {
                browser.setStatus (PresetStore::capitaliseFirst (error));
                return;
            }
        }
        else
        {
            record.tags.remove (present);
        }

        // The operations keep the loaded preset's stored time in step, as for every other own
        // change: it follows this write only when the file had not changed on disk before it.
        auto& watcher = browser.getWatcher();
        const bool diskMatchedLists = watcher.diskMatchesLists();
        const bool written = ops.rewriteNoteAndTags (file, record.note, record.tags, identityAtRead);
        watcher.noteOwnChange (diskMatchedLists);
        if (! written)
        {
            browser.setStatus ("Could not update that preset's tags.");
            return;
        }

        if (browser.currentView() != View::folder)
            browser.rebuildViewLater();

        browser.showInfo (browser.getPresetList().list().getSelectedRow());
        browser.setStatus (quoted (tag) + (adding ? " added to " : " removed from ") + quoted (file.getFileNameWithoutExtension()) + ".");
    }
}
