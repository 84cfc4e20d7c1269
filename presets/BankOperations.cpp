/*
 * Carries out the preset browser's file actions inside the bank root for the holder of the loaded
 * preset (processor). These are save, save as, the startup default, rename, description and tag
 * edits, deletion to the Trash, folder creation and renaming, and drag moves. The open and ask
 * methods check a request and return a PanelOpening or DeleteQuestion. The commit, apply, trash
 * and move methods then do the disk work and return a BankOutcome naming the status, the lists to
 * rebuild and what to select. Before a commit, inBank checks both ends and BankDisk::atCommit
 * runs, and a WriteCommit's expected identity or mayCommit keeps a write from replacing a file
 * changed meanwhile. After a change to the loaded preset, followOwnChange moves its stored path,
 * time and identity along, and favourites are renamed or removed to follow.
 */
#include "presets/BankOperations.h"

#include "presets/BankFolders.h"
#include "presets/Favourites.h"
#include "core/ParamIDs.h"
#include "presets/PresetFile.h"
#include "presets/SavePlanning.h"
#include "presets/TextRules.h"
#include "platform/OpenedFolder.h"
#include "platform/Platform.h"
#include "presets/BankDisk.h"

namespace vorn
{
    namespace
    {
        using PresetStore::presetNameKey;
        using PresetStore::presetNoteKey;
        using PresetStore::presetTagsKey;

        // Appended to a rename's status when renameFavourites reported an error.
        const juce::String starNotSavedRename { " Its star DID NOT FOLLOW: the favorites list could not be saved." };

        juce::String quoted (const juce::String& s)
        {
            return "\"" + s + "\"";
        }

        // An outcome that carries only a status text; every other field keeps its default.
        BankOutcome report (const juce::String& status)
        {
            BankOutcome o;
            o.status = status;
            return o;
        }

        // Only the status is set: open keeps its default, which callers such as openRenameFolder
        // read as a refusal.
        PanelOpening refuseOpening (const juce::String& status)
        {
            PanelOpening p;
            p.status = status;
            return p;
        }

        // The same text is the question shown and the refusal's status; ask keeps its default, so
        // the caller shows the text as a message rather than a question.
        DeleteQuestion refuseDelete (const juce::String& status)
        {
            DeleteQuestion q;
            q.text = status;
            q.refusal.status = status;
            return q;
        }

        // A default File has an empty path; it counts as no file rather than being handed to the
        // file system.
        bool existsAsFile (const juce::File& f)
        {
            return f.getFullPathName().isNotEmpty() && f.existsAsFile();
        }

        bool existsAsFolder (const juce::File& f)
        {
            return f.getFullPathName().isNotEmpty() && f.isDirectory();
        }

        // Text only, ignoring case: unlike sameFile, the file system is never asked whether the
        // two are one entry.
        bool equalPaths (const juce::File& a, const juce::File& b)
        {
            return Platform::equalsIgnoringCase (a.getFullPathName(), b.getFullPathName());
        }

        /** Another file than self has exactly target's spelling, or (letter case aside) target's
            name: what a rename to target would have to replace. */
        bool fileNameTakenByAnother (const juce::File& target, const juce::File& self)
        {
            // Only files count: a folder under that name does not block the rename. Self is
            // skipped, so a change of letter case alone to a file's own name passes.
            for (const auto& e : Platform::entriesIgnoringCase (target))
                if (e.existsAsFile() && ! Platform::isSameFile (e, self))
                    return true;
            return false;
        }

        /** A dragged path as a file: only an absolute path names one. A "~" or relative path would
            be read against the home or working folder, never the bank: it names nothing here. */
        juce::File absoluteFile (const juce::String& path)
        {
            // "~/Pads/x" or "Pads/x" gives File(), whose empty path makes existsAsFile false, so
            // the caller reports the item as gone.
            return path.startsWithChar ('/') ? juce::File (path) : juce::File();
        }

        /** After a rename that failed: whether something else now has the target's name (another
            program took it between the check and the commit). */
        bool takenMeanwhile (const juce::File& target, const juce::File& source)
        {
            // Unlike fileNameTakenByAnother, any entry counts here, a folder too.
            for (const auto& e : Platform::entriesIgnoringCase (target))
                if (! Platform::isSameFile (e, source))
                    return true;
            return false;
        }

        juce::String changedSinceLoadText()
        {
            return "Changed on disk since you loaded it (another instance, or " + Platform::fileManagerName()
                   + "). Reload it, or use SAVE AS.";
        }
    }

    BankOperations::BankOperations (LoadedPresetAccess& p, const juce::File& bankRoot)
        : processor (p), root (bankRoot)
    {
    }

    //==============================================================================
    juce::String BankOperations::fieldError (const juce::String& description, const juce::String& tagsText)
    {
        // The description is checked before the tags, and only the first error is returned.
        if (const auto e = PresetStore::checkDescription (description); e.isNotEmpty())
            return PresetStore::capitaliseFirst (e);

        if (const auto e = PresetStore::checkTagList (tagsText); e.isNotEmpty())
            return PresetStore::capitaliseFirst (e);

        return {};
    }

    juce::String BankOperations::missingFileText (const juce::File& file, const juce::String& consequence)
    {
        // A folder where the preset was is not "that file".
        if (file.getFullPathName().isNotEmpty() && Platform::existsAsFile (file))
            return "Could not read that file.";

        // Reached when the path is empty or no file is there, a folder in its place included.
        return "Moved or vanished; " + consequence + ".";
    }

    juce::String BankOperations::viewTitle (View view)
    {
        return view == View::favourites ? "Favorites" : "Search";
    }

    bool BankOperations::sameFile (const juce::File& a, const juce::File& b)
    {
        const auto pa = a.getFullPathName();
        const auto pb = b.getFullPathName();
        // An empty path is never the same file as anything, not even another empty one.
        if (pa.isEmpty() || pb.isEmpty())
            return false;

        // Equal text decides at once. Text that differs only in case asks the file system, since a
        // case-sensitive volume can hold both spellings; any other difference is false.
        return pa == pb || (Platform::equalsIgnoringCase (pa, pb) && Platform::isSameFile (a, b));
    }

    void BankOperations::followOwnChange (bool changedBefore, const LoadedPreset& loaded, const juce::File& now,
                                          const juce::String& name, const Platform::FileIdentity& written)
    {
        // The loaded file had already changed on disk before this operation: its old stored time
        // and identity are kept so that change is still detected.
        if (changedBefore)
        {
            processor.setLoadedPreset (now, name, loaded.mtimeMs, loaded.identity);
            return;
        }

        // Bytes that only moved are still the ones loaded: their hash goes with them.
        auto identity = written.isKnown() ? written : identityNow (now);
        if (! written.isKnown())
            identity.contentHash = loaded.identity.contentHash;

        // The stored time becomes the file's current write time, so this own change is not later
        // seen as a change on disk.
        processor.setLoadedPreset (now, name, BankDisk::writeTimeMs (now), identity);
    }

    Platform::FileIdentity BankOperations::identityNow (const juce::File& f)
    {
        return Platform::FileIdentity::fromString (Platform::identityOf (f));
    }

    bool BankOperations::inBank (const juce::File& f, bool isPreset) const
    {
        // By the path's text first, then through the file system: a link anywhere below the
        // root would lead the operation out of the bank.
        return BankDisk::mayTouch (f, root, isPreset) && Platform::resolvesInside (f, root);
    }

    //==============================================================================
    PanelOpening BankOperations::panelFor (PanelMode mode, const juce::File& subject) const
    {
        // Without a record, the save, rename and metadata modes read the subject file themselves.
        return panelFor (mode, subject, nullptr);
    }

    PanelOpening BankOperations::panelFor (PanelMode mode, const juce::File& subject, const PresetRecord* record) const
    {
        PanelOpening p;
        p.open = true;
        p.mode = mode;
        p.title = "NAME";

        if (mode == PanelMode::save || mode == PanelMode::renamePreset || mode == PanelMode::metadata)
        {
            PresetRecord read;
            // The local read is used only when no record was passed and the read succeeds; it
            // stays alive until the fields are filled below.
            if (record == nullptr && PresetStore::readPresetFile (subject, read))
                record = &read;

            // The fields show what OK writes back when nothing is typed: a mode label at the head
            // of a description is never written again, and everything else in it is the user's
            // own text and stays, even words at its end that look like a name's mode label.
            if (record != nullptr)
            {
                p.description = PresetStore::applyModeToNote (record->note, false, 0);
                p.tags = PresetStore::normaliseTagsText (record->tags);
            }
        }

        switch (mode)
        {
            case PanelMode::save:
                // The name the preset keeps: SAVE drops a mode label from the file name.
                p.title = "NAME (fixed - a different name is SAVE AS or RENAME)";
                p.nameText = PresetStore::applyModeToName (subject.getFileNameWithoutExtension(), false, 0);
                p.nameEditable = false;
                p.focusOnName = false;
                break;

            // Save As keeps the default "NAME" title with an empty, editable name.
            case PanelMode::saveAs:
                break;

            case PanelMode::renamePreset:
                p.nameText = subject.getFileNameWithoutExtension();
                break;

            case PanelMode::metadata:
                p.title = "NAME (fixed - this edits the description and tags only)";
                p.nameText = subject.getFileNameWithoutExtension();
                p.nameEditable = false;
                p.focusOnName = false;
                break;

            case PanelMode::newFolder:
                p.title = "FOLDER NAME";
                p.folder = subject;
                p.showDescriptionAndTags = false;
                p.hint = "The new folder goes inside " + BankDisk::folderMoveLabel (subject, root)
                         + ". Right-click a folder to create one inside that folder instead.";
                break;

            case PanelMode::renameFolder:
                p.title = "RENAME FOLDER";
                p.folder = subject;
                p.nameText = subject.getFileName();
                p.showDescriptionAndTags = false;
                p.hint = "Rename the folder. The presets inside keep their own names untouched.";
                break;
        }

        return p;
    }

    //==============================================================================
    PanelOpening BankOperations::openSave (bool saveAs, View view)
    {
        // Save As needs a folder to write into, which only the folder view has; plain SAVE
        // overwrites the loaded file and works from any view.
        if (saveAs && view != View::folder)
            return refuseOpening ("Pick a folder on the left to save into; " + viewTitle (view)
                                  + " is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.");

        if (saveAs)
            return panelFor (PanelMode::saveAs, {});

        const auto loaded = processor.getLoadedPreset().file;
        // An empty path means no preset is loaded.
        if (loaded.getFullPathName().isEmpty())
            return refuseOpening ("Nothing loaded to overwrite. Use SAVE AS (or load a preset first).");

        // The loaded preset's file is gone or is no longer a file.
        if (! existsAsFile (loaded))
            return refuseOpening (PresetStore::missingLoadedPresetText (loaded));

        return panelFor (PanelMode::save, loaded);
    }

    BankOutcome BankOperations::commitSave (bool saveAs, const juce::String& nameField, const juce::String& description,
                                            const juce::String& tagsText, const juce::File& folder)
    {
        juce::String name;

        // Save As takes the typed name; SAVE ignores the name field and keeps the loaded file's
        // name.
        if (saveAs)
        {
            name = nameField.trim();
            if (const auto e = PresetStore::checkPresetFileName (name); e.isNotEmpty())
                return report (PresetStore::capitaliseFirst (e));
        }
        else
        {
            name = processor.getLoadedPreset().file.getFileNameWithoutExtension();
        }

        // Only SAVE gets here with an empty name: the loaded preset was cleared between opening
        // the panel and OK, so the panel is closed too.
        if (name.isEmpty())
        {
            auto o = report ("There is nothing loaded to overwrite any more (the host restored this session's state). Use SAVE AS.");
            o.closePanel = true;
            return o;
        }

        if (const auto e = fieldError (description, tagsText); e.isNotEmpty())
            return report (e);

        return writePreset (name, description, tagsText, saveAs, folder);
    }

    BankOutcome BankOperations::writePreset (const juce::String& name, const juce::String& description,
                                             const juce::String& tagsText, bool saveAs, const juce::File& folder)
    {
        // The tags come from the field text, split into a list.
        auto record = processor.captureValues (name, description);
        record.tags = PresetStore::splitTags (tagsText);

        const auto loaded = processor.getLoadedPreset();
        // planSave gives the target, or an error, and a renameFrom when SAVE also renames the
        // loaded file.
        const auto plan = PresetStore::planSave (loaded.file, loaded.mtimeMs, folder, saveAs, record.name, loaded.identity);
        if (plan.error.isNotEmpty())
            return report (plan.error);

        // A renameFrom equal to the target in exact text is a plain overwrite, not a rename.
        const bool renaming = plan.renameFrom.getFullPathName().isNotEmpty()
                              && plan.renameFrom.getFullPathName() != plan.target.getFullPathName();

        // Both ends of a rename must lie in the bank; otherwise nothing is touched.
        if (! inBank (plan.target, true) || (renaming && ! inBank (plan.renameFrom, true)))
            return report ("Could not write that file. Nothing was changed.");

        // The file SAVE overwrites must still be the one that planSave found unchanged since it
        // was loaded; another program's change in between is never written over.
        const auto overwritten = renaming ? plan.renameFrom : plan.target;
        // The identity as planned; stillAsLoaded compares the file to it at the moment of commit.
        const auto identityAtPlan = Platform::identityOf (overwritten);
        Platform::FileIdentity writtenIdentity;
        // In place means SAVE over the loaded file, or the rename of it. Any other target, Save As
        // over an existing file included, is written as a new file and refused as taken.
        const bool inPlace = ! saveAs && (renaming || sameFile (plan.target, loaded.file));

        // Runs at commit: the file must still exist, keep the identity read at plan time and not
        // have changed since it was loaded.
        const auto stillAsLoaded = [&]
        {
            BankDisk::atCommit (overwritten);
            return existsAsFile (overwritten) && Platform::identityOf (overwritten) == identityAtPlan
                   && ! PresetStore::changedOnDisk (overwritten, loaded.mtimeMs, loaded.identity);
        };

        // The written bytes' hash goes with the file through the rename, which changes nothing
        // else that the identity holds.
        const auto renamedIdentity = [&] (const juce::File& f)
        {
            auto identity = identityNow (f);
            identity.contentHash = writtenIdentity.contentHash;
            return identity;
        };

        // The plan is run again to give its own explanation; when it now finds nothing wrong, the
        // refusal came from the identity check, so the changed-on-disk text is given.
        const auto refusalNow = [&]
        {
            const auto again = PresetStore::planSave (loaded.file, loaded.mtimeMs, folder, saveAs, record.name, loaded.identity);
            return again.error.isNotEmpty() ? again.error : changedSinceLoadText();
        };

        bool starsFailed = false;
        BankOutcome o;

        // With a rename, the new contents go into the old file first and the rename follows, so a
        // failed write leaves both name and contents as they were.
        if (renaming)
        {
            PresetStore::WriteCommit commit;
            commit.expected = Platform::FileIdentity::fromString (identityAtPlan);
            commit.mayCommit = stillAsLoaded;
            commit.writtenIdentity = &writtenIdentity;

            const auto written = PresetStore::writePresetFileWith (plan.renameFrom, record, nullptr, commit);
            if (written == PresetStore::WriteResult::refused)
                return report (refusalNow());
            if (written != PresetStore::WriteResult::written)
                return report ("Could not write that file. Nothing was changed.");

            // Called before the rename, as before every commit.
            BankDisk::atCommit (plan.target);

            // Written but not renamed: the loaded preset stays the old file, now holding the new
            // contents under its old name.
            if (! PresetStore::renameFile (plan.renameFrom, plan.target))
            {
                const auto baseName = plan.renameFrom.getFileNameWithoutExtension();
                processor.setLoadedPreset (plan.renameFrom, baseName, BankDisk::writeTimeMs (plan.renameFrom),
                                           renamedIdentity (plan.renameFrom));

                o.done = true;
                o.setCurrentName = true;
                o.currentName = baseName;
                o.notify = BankOutcome::Notify::presetLoaded;
                o.closePanel = true;
                o.rebuildLists = true;
                o.status = "Saved, but could not rename the file to " + quoted (record.name)
                           + " (something took that name, or permissions). The name will follow on the next save.";
                return o;
            }

            juce::String error;
            // Stars follow the rename; a failed save of the favourites list only changes the
            // status text.
            PresetStore::renameFavourites (plan.renameFrom, plan.target, error);
            starsFailed = error.isNotEmpty();
            // The old path leaves the lists.
            o.gone.add (plan.renameFrom);
        }
        else
        {
            PresetStore::WriteCommit commit;

            if (inPlace)
            {
                commit.expected = Platform::FileIdentity::fromString (identityAtPlan);
                commit.mayCommit = stillAsLoaded;
            }
            else
            {
                // A new file: what another program puts at the target meanwhile stays.
                commit.createNew = true;
                // A new file: the write reports targetTaken, never replacing what already exists
                // there.
                commit.mayCommit = [&] { BankDisk::atCommit (plan.target); return true; };
            }

            commit.writtenIdentity = &writtenIdentity;
            const auto written = PresetStore::writePresetFileWith (plan.target, record, nullptr, commit);

            if (written == PresetStore::WriteResult::refused)
                return report (refusalNow());

            // SAVE reaches targetTaken only when its plan renames to a name that another preset
            // holds.
            if (written == PresetStore::WriteResult::targetTaken)
                return report (saveAs ? quoted (record.name) + " is taken here. Pick another name, or rename the other one first."
                                      : "Renaming to " + quoted (record.name)
                                            + " would overwrite an existing preset. Rename or delete it first.");

            if (written != PresetStore::WriteResult::written)
                return report ("Could not write that file.");
        }

        // A rename gives the file a new change time: its identity is read again after it.
        processor.setLoadedPreset (plan.target, record.name, BankDisk::writeTimeMs (plan.target),
                                   renaming ? renamedIdentity (plan.target) : writtenIdentity);

        o.done = true;
        o.setCurrentName = true;
        o.currentName = record.name;
        o.notify = BankOutcome::Notify::presetLoaded;
        o.closePanel = true;
        o.rebuildLists = true;
        o.selectFile = plan.target;

        o.status = "Saved " + record.name;

        const auto defaultFile = PresetStore::defaultPresetFile();
        // Only a SAVE without a rename onto a file beside the startup Default whose name starts
        // "Default", such as "Default 2", gets the note that the real Default was not touched.
        if (! saveAs && plan.renameFrom.getFullPathName().isEmpty() && ! PresetStore::isDefaultPreset (plan.target)
            && equalPaths (plan.target.getParentDirectory(), defaultFile.getParentDirectory())
            && plan.target.getFileNameWithoutExtension().startsWith ("Default"))
            o.status << " - your startup Default is kept unchanged";

        if (starsFailed)
            o.status << " Its star DID NOT FOLLOW the new name: the favorites list could not be saved.";

        return o;
    }

    BankOutcome BankOperations::saveAsStartupDefault()
    {
        // The startup Default always gets this name and note; the note is kept only when the old
        // file has none.
        auto record = processor.captureValues ("Default", "Loaded on every new instance of " + ParamIDs::productName + ".");
        const auto defaultFile = PresetStore::defaultPresetFile();

        // What is kept of the old Default comes from this read: the write replaces only that
        // file, never one that another program put there since (nothing there: a new one).
        PresetRecord old;
        Platform::FileIdentity identityAtRead;
        // A successful read keeps the old tags and a note that is not blank. Otherwise the
        // identity is read from disk, and it is unknown when no file is there.
        if (PresetStore::readPresetFile (defaultFile, old, nullptr, &identityAtRead))
        {
            record.tags = old.tags;
            if (old.note.trim().isNotEmpty())
                record.note = old.note;
        }
        else
        {
            identityAtRead = identityNow (defaultFile);
        }

        if (! inBank (defaultFile, true))
            return report ("Could not write the startup default.");

        const auto loaded = processor.getLoadedPreset();

        PresetStore::WriteCommit commit;
        // With no file there at read time, the write must create one and is refused if something
        // appeared meanwhile; otherwise it must still find the file as read.
        commit.createNew = ! identityAtRead.isKnown();
        commit.expected = identityAtRead;
        commit.mayCommit = [&] { BankDisk::atCommit (defaultFile); return true; };

        Platform::FileIdentity writtenIdentity;
        commit.writtenIdentity = &writtenIdentity;

        if (PresetStore::writePresetFileWith (defaultFile, record, processor.formattingProcessor(), commit)
            != PresetStore::WriteResult::written)
            return report ("Could not write the startup default.");

        // The whole file now holds the live values: whatever changed in it before is gone, so
        // the stored time follows the write.
        if (equalPaths (loaded.file, defaultFile))
            processor.setLoadedPreset (loaded.file, loaded.name, BankDisk::writeTimeMs (loaded.file), writtenIdentity);

        BankOutcome o;
        o.done = true;
        o.rebuildLists = true;
        // The root row and the Default file in it are selected.
        o.selectFolder = root;
        o.selectFolderRow = true;
        o.selectFile = defaultFile;
        o.status = "Saved as the startup default (in the bank root); every new insert of " + ParamIDs::productName
                   + " starts here. Save over it again to change it.";
        return o;
    }

    //==============================================================================
    PanelOpening BankOperations::openRename (const juce::File& selectedFile, RenameCapture& capture)
    {
        if (selectedFile.getFullPathName().isEmpty())
            return refuseOpening ("Select a preset to rename, or pick a folder on the left.");

        // Refused before reading the file, as the Default keeps its name in every case.
        if (PresetStore::isDefaultPreset (selectedFile))
            return refuseOpening ("\"Default\" is the startup preset and cannot be renamed. Every new instance looks for it by that name.");

        // The time is taken before the read; applyRename compares the file against it to refuse a
        // rename of changed contents.
        const auto time = BankDisk::writeTimeMs (selectedFile);

        PresetRecord record;
        if (! PresetStore::readPresetFile (selectedFile, record))
            return refuseOpening (missingFileText (selectedFile, "nothing renamed"));

        // OK works from this capture, not from the file as it is then.
        capture.record = record;
        capture.file = selectedFile;
        capture.oldName = selectedFile.getFileNameWithoutExtension();
        capture.timeMs = time;

        // The fields come from the record that OK works from, not from a second read.
        return panelFor (PanelMode::renamePreset, selectedFile, &capture.record);
    }

    BankOutcome BankOperations::applyRename (const RenameCapture& capture, const juce::String& nameField,
                                             const juce::String& description, const juce::String& tagsText,
                                             const juce::String& currentName)
    {
        // Name first, then the description and tags, each reporting only its first error.
        const auto name = nameField.trim();
        if (const auto e = PresetStore::checkPresetFileName (name); e.isNotEmpty())
            return report (PresetStore::capitaliseFirst (e));

        if (const auto e = fieldError (description, tagsText); e.isNotEmpty())
            return report (e);

        const auto& file = capture.file;
        const auto& oldName = capture.oldName;

        // The file is gone: the message tells apart a vanished folder, a folder now under the old
        // name and a plain deletion.
        if (! existsAsFile (file))
        {
            if (! existsAsFolder (file.getParentDirectory()))
                return report ("The folder that held " + quoted (oldName) + " was renamed, moved or deleted outside "
                               + ParamIDs::productName + ". " + ParamIDs::productName
                               + " does not guess which folder it became. Nothing was renamed - close this, find the preset in the browser and rename it there.");

            if (existsAsFolder (file))
                return report ("A folder now has the name " + quoted (oldName) + ". The preset file is gone. Nothing was renamed.");

            return report (quoted (oldName) + " is gone (moved or deleted outside " + ParamIDs::productName + "). Nothing was renamed.");
        }

        // Changed since the panel opened: renaming would write the capture's older contents under
        // the new name.
        if (PresetStore::changedOnDisk (file, capture.timeMs))
            return report (quoted (oldName) + " changed on disk since you opened RENAME (another instance, or "
                           + Platform::fileManagerName()
                           + "). Nothing was renamed - close this and reopen RENAME to work from the current contents.");

        auto next = capture.record;
        // The mode label is dropped from the name and note as SAVE drops it; the name is checked
        // again because the file gets this one.
        next.name = PresetStore::applyModeToName (name, false, 0);
        next.note = PresetStore::applyModeToNote (description, false, 0);
        next.tags = PresetStore::splitTags (tagsText);

        if (const auto e = PresetStore::checkPresetFileName (next.name); e.isNotEmpty())
            return report (PresetStore::capitaliseFirst (e));

        const auto target = PresetStore::childFile (file.getParentDirectory(), next.name + ParamIDs::presetExtension);
        const auto renameFailed = "Could not rename that file to " + quoted (next.name)
                                  + ". Something took that name just now, or the folder refused the write. Nothing was renamed.";

        // Another preset under the new name, also one that differs only in letter case where the
        // file system keeps both spellings apart.
        if (target.getFullPathName() != file.getFullPathName() && fileNameTakenByAnother (target, file))
            return report (quoted (next.name) + " already exists there. Nothing was renamed.");

        // Both ends of the rename must lie in the bank.
        if (! inBank (file, true) || ! inBank (target, true))
            return report (renameFailed);

        const auto loaded = processor.getLoadedPreset();
        // Whether the loaded preset is this file, and whether it had changed before, are taken
        // before the rename changes the path and time.
        const bool wasLoaded = sameFile (loaded.file, file);
        const bool loadedChangedBefore = wasLoaded && PresetStore::changedOnDisk (loaded.file, loaded.mtimeMs, loaded.identity);

        BankDisk::atCommit (target);
        // takenMeanwhile chooses between a name taken since the check and any other failure.
        if (! PresetStore::renameFile (file, target))
            return report (takenMeanwhile (target, file) ? quoted (next.name) + " already exists there. Nothing was renamed."
                                                         : renameFailed);

        BankOutcome o;
        o.done = true;

        juce::String error;
        // Stars follow the rename; a failed save only adds to the status.
        PresetStore::renameFavourites (file, target, error);
        const bool starsFailed = error.isNotEmpty();

        // The old path leaves the lists only when the path text changed.
        if (file.getFullPathName() != target.getFullPathName())
            o.gone.add (file);

        // The contents follow the name, unless another program rewrote the file in between.
        bool contentsUpdated = false;
        Platform::FileIdentity contentsIdentity;
        // Read right after the rename; the contents write must find the same identity, so a
        // rewrite by another program meanwhile is kept.
        const auto identityAfterRename = Platform::identityOf (target);

        if (existsAsFile (target))
        {
            // Only a file whose root element is the preset tree is updated; anything else keeps
            // contentsUpdated false, and the status says so.
            if (auto xml = PresetStore::readXmlFile (target); xml != nullptr && xml->getTagName() == ParamIDs::treeType)
            {
                PresetStore::setExtra (*xml, presetNameKey, next.name);
                PresetStore::setExtra (*xml, presetNoteKey, next.note);
                PresetStore::setExtra (*xml, presetTagsKey, PresetStore::normaliseTagsText (next.tags));

                PresetStore::WriteCommit commit;
                commit.expected = Platform::FileIdentity::fromString (identityAfterRename);
                commit.writtenIdentity = &contentsIdentity;
                commit.mayCommit = [&]
                {
                    BankDisk::atCommit (target);
                    return Platform::identityOf (target) == identityAfterRename;
                };

                contentsUpdated = PresetStore::writeXmlFileWith (target, *xml, commit) == PresetStore::WriteResult::written;
            }
        }

        // The loaded preset follows to the new path, with the identity of the contents write when
        // it succeeded.
        if (wasLoaded)
            followOwnChange (loadedChangedBefore, loaded, target, next.name,
                             contentsUpdated ? contentsIdentity : Platform::FileIdentity());

        // With a preset loaded, the shown name follows only when it was this file. With none
        // loaded, the shown name decides: renaming "Warm" while "Warm" is shown makes the shown
        // name follow.
        const bool nameFollows = loaded.file.getFullPathName().isNotEmpty() ? wasLoaded : currentName == oldName;
        if (nameFollows)
        {
            o.setCurrentName = true;
            o.currentName = next.name;
            o.notify = BankOutcome::Notify::loadedPresetRenamed;
        }

        o.closePanel = true;
        o.rebuildLists = true;
        o.selectFile = target;

        o.status = "Renamed to " + next.name;
        if (! contentsUpdated)
            o.status << ", but could not update the file's contents - its description and tags are still the old ones.";
        if (starsFailed)
            o.status << starNotSavedRename;

        return o;
    }

    //==============================================================================
    PanelOpening BankOperations::openMetadata (const juce::File& selectedFile)
    {
        if (selectedFile.getFullPathName().isEmpty())
            return refuseOpening ("Select a preset first, then EDIT DESCRIPTION AND TAGS.");

        PresetRecord record;
        if (! PresetStore::readPresetFile (selectedFile, record))
            return refuseOpening (missingFileText (selectedFile, "nothing changed"));

        return panelFor (PanelMode::metadata, selectedFile, &record);
    }

    BankOutcome BankOperations::applyMetadata (const juce::File& file, const juce::String& description,
                                               const juce::String& tagsText)
    {
        if (const auto e = fieldError (description, tagsText); e.isNotEmpty())
            return report (e);

        const auto baseName = file.getFileNameWithoutExtension();

        if (! existsAsFile (file))
            return report (quoted (baseName) + " is gone (moved or deleted outside " + ParamIDs::productName + "). Nothing was written.");

        // Refused both when the file lies outside the bank and when the write fails.
        const juce::String failed ("Could not update that preset's description and tags.");

        if (! inBank (file, true))
            return report (failed);

        // The identity is read just before the rewrite, which is refused if the file differs from
        // it at commit or has no identity.
        if (! rewriteNoteAndTags (file, description, PresetStore::splitTags (tagsText), Platform::identityOf (file)))
            return report (failed);

        BankOutcome o;
        o.done = true;
        o.closePanel = true;
        o.refreshInfo = true;
        o.status = "Description and tags updated for " + quoted (baseName) + ".";
        return o;
    }

    bool BankOperations::rewriteNoteAndTags (const juce::File& file, const juce::String& note,
                                             const juce::StringArray& tags, const juce::String& identityAtRead)
    {
        // An empty identity means the file could not be identified, so it is never written.
        if (! inBank (file, true) || identityAtRead.isEmpty())
            return false;

        // One copy of file, time and name; whether another program changed the loaded file is
        // decided before this write changes its time.
        const auto loaded = processor.getLoadedPreset();
        const bool wasLoaded = sameFile (loaded.file, file);
        // Decided before the write changes the file's time.
        const bool loadedChangedBefore = wasLoaded && PresetStore::changedOnDisk (loaded.file, loaded.mtimeMs, loaded.identity);

        Platform::FileIdentity written;
        PresetStore::WriteCommit commit;
        commit.writtenIdentity = &written;
        // The identity check is made by rewriteNoteAndTagsWith against identityAtRead; this step
        // only runs atCommit.
        commit.mayCommit = [&]
        {
            BankDisk::atCommit (file);
            return true;
        };

        // Only the note and tags are rewritten; the rest of the file stays as read.
        if (PresetStore::rewriteNoteAndTagsWith (file, note, tags, identityAtRead, commit) != PresetStore::WriteResult::written)
            return false;

        if (wasLoaded)
            followOwnChange (loadedChangedBefore, loaded, file, loaded.name, written);

        return true;
    }

    BankOutcome BankOperations::toggleTag (const juce::File& file, const juce::String& tag)
    {
        // What the file is before it is read: the write happens only while it is still that
        // file, so a rewrite by another program in between is never undone.
        const auto identityAtRead = Platform::identityOf (file);
        PresetRecord record;
        if (! PresetStore::readPresetFile (file, record))
            return report ("Could not read that preset.");

        // The first tag equal ignoring case is the one found: with "Bass, pad", toggling "PAD"
        // removes "pad".
        int present = -1;
        for (int i = 0; i < record.tags.size() && present < 0; ++i)
            if (Platform::equalsIgnoringCase (record.tags[i], tag))
                present = i;

        const bool adding = present < 0;
        if (adding)
        {
            // The tag is added before checking so that checkTagList sees the full list. The list
            // is split and joined again, as the panel's tag field is, before the check.
            record.tags.add (tag);

            auto error = PresetStore::checkTag (tag);
            if (error.isEmpty())
                error = PresetStore::checkTagList (PresetStore::splitTags (record.tags.joinIntoString (",")).joinIntoString (", "));

            if (error.isNotEmpty())
                return report (PresetStore::capitaliseFirst (error));
        }
        else
        {
            // Removal cannot break a rule, so it goes unchecked.
            record.tags.remove (present);
        }

        // The loaded preset's stored time follows this write only when the file had not changed
        // on disk before it, as for every other own change.
        if (! rewriteNoteAndTags (file, record.note, record.tags, identityAtRead))
            return report ("Could not update that preset's tags.");

        BankOutcome o;
        o.done = true;
        o.refreshInfo = true;
        o.status = quoted (tag) + (adding ? " added to " : " removed from ") + quoted (file.getFileNameWithoutExtension()) + ".";
        return o;
    }

    //==============================================================================
    DeleteQuestion BankOperations::askDeletePreset (const juce::File& selectedFile)
    {
        if (selectedFile.getFullPathName().isEmpty())
            return refuseDelete ("Select a preset to delete, or pick a folder on the left.");

        // Refused before asking, as the Default cannot be deleted from here.
        if (PresetStore::isDefaultPreset (selectedFile))
            return refuseDelete ("\"Default\" is the startup preset and cannot be deleted here. Save over it to change what a new instance starts with.");

        DeleteQuestion q;
        q.ask = true;
        q.text = "Delete " + quoted (selectedFile.getFileNameWithoutExtension()) + "?";
        return q;
    }

    BankOutcome BankOperations::trashPreset (const juce::File& file)
    {
        const auto baseName = file.getFileNameWithoutExtension();

        // The file leaves the lists, since it is no longer where they show it.
        const auto alreadyGone = [&]
        {
            auto o = report (quoted (baseName) + " is already gone (deleted or moved outside " + ParamIDs::productName
                             + "). It was NOT moved to the Trash.");
            o.gone.add (file);
            o.rebuildLists = true;
            return o;
        };

        if (! existsAsFile (file))
            return alreadyGone();

        const juce::String failed ("Could not move that preset to the Trash (permissions?). It was NOT deleted.");

        // The Default is checked after existence, so a vanished Default is reported as gone.
        if (PresetStore::isDefaultPreset (file))
            return report ("\"Default\" is the startup preset and cannot be deleted here. Save over it to change what a new instance starts with.");

        if (! inBank (file, true))
            return report (failed);

        const auto loaded = processor.getLoadedPreset();
        // Taken before the move, while the loaded file is still at its path.
        const bool wasLoaded = sameFile (loaded.file, file);

        BankDisk::atCommit (file);

        // The file may vanish between the check above and the move; that counts as already gone,
        // not as a failure.
        switch (Platform::moveToTrashInside (file, root))
        {
            case Platform::TrashResult::failed:      return report (failed);
            case Platform::TrashResult::alreadyGone: return alreadyGone();
            case Platform::TrashResult::moved:       break;
        }

        BankOutcome o;
        o.done = true;

        if (wasLoaded)
        {
            // The caller learns which loaded preset went to the Trash.
            o.loadedPresetDeleted = true;
            o.deletedFile = loaded.file;
            o.deletedName = loaded.name;
        }

        juce::String error;
        // Stars for the file are dropped; a failed save only adds to the status.
        PresetStore::removeFavouritesUnder (file, error);
        o.gone.add (file);
        o.rebuildLists = true;

        o.status = "Deleted (moved to the Trash).";
        if (error.isNotEmpty())
            o.status << " Its star is still listed: the favorites list could not be saved.";
        return o;
    }

    BankOperations::FolderContents BankOperations::FolderContents::of (const juce::File& folder)
    {
        FolderContents contents;
        contents.exists = existsAsFolder (folder);
        // listed stays false when the folder could not be counted; the question then says so
        // instead of calling it empty.
        if (contents.exists)
            contents.listed = PresetStore::countFolderContents (folder, contents.presets, contents.others);
        return contents;
    }

    DeleteQuestion BankOperations::askDeleteSelectedFolder (View view, const juce::Array<juce::File>& folders, int selectedFolder,
                                                            const ContentsCounter& count)
    {
        if (view != View::folder)
            return refuseDelete (viewTitle (view) + " is a view, not a folder. Click a preset to delete it, or pick a folder on the left.");

        // Index 0 is the bank itself, so only 1 to size - 1 name a folder that may be deleted.
        if (selectedFolder >= 1 && selectedFolder < folders.size())
            return askDeleteFolder (folders[selectedFolder], count (folders[selectedFolder]));

        return refuseDelete ("That is the preset bank itself, not a folder. Select a folder to delete it.");
    }

    DeleteQuestion BankOperations::askDeleteFolder (const juce::File& folder, const FolderContents& contents)
    {
        const auto name = folder.getFileName();

        // A folder gone meanwhile is dropped from the lists instead of being asked about.
        if (! contents.exists)
        {
            auto q = refuseDelete ("The folder " + quoted (name) + " is gone (renamed, moved or deleted outside "
                                   + ParamIDs::productName + "). Nothing was deleted.");
            q.refusal.excludedFolders.add (folder);
            q.refusal.rebuildLists = true;
            return q;
        }

        const auto presets = contents.presets, others = contents.others;
        const bool listed = contents.listed;

        auto text = "Move the folder " + quoted (name) + " to the Trash?";

        if (! listed)
        {
            // Nothing says it is empty: it is asked for as a folder whose contents go with it.
            text << "\n\nIts contents could not be read. Whatever is in it goes with it. You can put it back from the Trash.";
        }
        else if (presets == 0 && others == 0)
        {
            text << "\n\nIt is empty.";
        }
        else
        {
            // With 1 preset and 2 other files: "It contains 1 preset and 2 other files, which go
            // with it."
            text << "\n\nIt contains " << presets << " preset" << (presets == 1 ? "" : "s");
            if (others > 0)
                text << " and " << others << " other file" << (others == 1 ? "" : "s");
            text << (presets + others == 1 ? ", which goes with it." : ", which go with it.");
            text << " You can put them back from the Trash.";
        }

        DeleteQuestion q;
        q.ask = true;
        q.text = text;
        return q;
    }

    BankOutcome BankOperations::trashFolder (const juce::File& folder)
    {
        const auto name = folder.getFileName();

        // The folder is dropped from the lists, and its parent is selected in its place.
        const auto gone = [&]
        {
            auto o = report ("The folder " + quoted (name) + " is gone (renamed, moved or deleted outside "
                             + ParamIDs::productName + "). It was NOT moved to the Trash, and no stars were changed.");
            o.excludedFolders.add (folder);
            o.selectFolder = folder.getParentDirectory();
            o.leaveFolderList = true;
            o.rebuildLists = true;
            return o;
        };

        if (! existsAsFolder (folder))
            return gone();

        // The folder is checked as a folder, not as a preset.
        if (! inBank (folder, false))
            return report ("Could not move that folder to the Trash.");

        const auto loaded = processor.getLoadedPreset();
        // Any preset loaded from inside the folder counts, at any depth that liesInside accepts.
        const bool holdsLoaded = loaded.file.getFullPathName().isNotEmpty() && BankDisk::liesInside (loaded.file, folder);

        BankDisk::atCommit (folder);

        // A folder that vanished between the check and the move counts as gone.
        switch (Platform::moveToTrashInside (folder, root))
        {
            case Platform::TrashResult::failed:      return report ("Could not move that folder to the Trash.");
            case Platform::TrashResult::alreadyGone: return gone();
            case Platform::TrashResult::moved:       break;
        }

        BankOutcome o;
        o.done = true;

        if (holdsLoaded)
        {
            o.loadedPresetDeleted = true;
            o.deletedFile = loaded.file;
            o.deletedName = loaded.name;
        }

        juce::String error;
        // Stars under the folder are dropped; a failed save only adds to the status.
        PresetStore::removeFavouritesUnder (folder, error);
        o.excludedFolders.add (folder);
        o.selectFolder = folder.getParentDirectory();
        o.leaveFolderList = true;
        o.rebuildLists = true;

        o.status = "Folder " + quoted (name) + " moved to the Trash.";
        if (error.isNotEmpty())
            o.status << " Its stars are still listed: the favorites list could not be saved.";
        return o;
    }

    //==============================================================================
    PanelOpening BankOperations::openNewFolder (View view, const juce::File& parent)
    {
        if (view != View::folder)
            return refuseOpening ("Pick a folder on the left first; " + viewTitle (view)
                                  + " is a view, not a place a folder can go inside.");

        // The panel keeps the parent in its folder for OK.
        return panelFor (PanelMode::newFolder, parent);
    }

    PanelOpening BankOperations::openRenameSelectedFolder (View view, const juce::Array<juce::File>& folders, int selectedFolder)
    {
        if (view != View::folder)
            return refuseOpening (viewTitle (view) + " is a view, not a folder. Click a preset to rename it, or pick a folder on the left.");

        // Index 0 is the bank root, which cannot be renamed.
        if (selectedFolder >= 1 && selectedFolder < folders.size())
            return openRenameFolder (view, folders[selectedFolder]);

        return refuseOpening ("That is the preset bank itself, not a folder. Select a folder to rename it.");
    }

    PanelOpening BankOperations::openRenameFolder (View view, const juce::File& folder)
    {
        // The view check is shared with the new-folder panel, through the folder's parent; a
        // refusal comes back with open false.
        if (auto refused = openNewFolder (view, folder.getParentDirectory()); ! refused.open)
            return refused;

        return panelFor (PanelMode::renameFolder, folder);
    }

    BankOutcome BankOperations::applyFolderPanel (const juce::File& renameSource, const juce::File& newFolderParent,
                                                  const juce::String& nameField, const juce::File& keep)
    {
        const auto name = nameField.trim();
        // Folder names pass the same name rules as preset names, without the file extension.
        if (const auto e = PresetStore::checkPresetName (name); e.isNotEmpty())
            return report (PresetStore::capitaliseFirst (e));

        const bool renaming = renameSource.getFullPathName().isNotEmpty();
        const auto parent = renaming ? renameSource.getParentDirectory() : newFolderParent;
        const auto target = PresetStore::childFile (parent, name);

        if (renaming)
        {
            const auto& source = renameSource;

            // The exact old name is nothing to do. A change of letter case alone goes on to the
            // rename.
            if (name == source.getFileName())
            {
                BankOutcome o;
                o.closePanel = true;
                return o;
            }

            // Anything else under that name, letter case aside, is another folder or file.
            for (const auto& e : Platform::entriesIgnoringCase (target))
                if (! Platform::isSameFile (e, source))
                    return report (quoted (name) + " already exists.");

            const auto failed = "Could not rename that folder to " + quoted (name)
                                + ". Something took that name just now, or the bank refused the write.";

            // Both ends are checked as folders.
            if (! inBank (source, false) || ! inBank (target, false))
                return report (failed);

            const auto loaded = processor.getLoadedPreset();
            // Taken before the rename moves the loaded file's path.
            const bool holdsLoaded = loaded.file.getFullPathName().isNotEmpty() && BankDisk::liesInside (loaded.file, source);
            const bool loadedChangedBefore = holdsLoaded && PresetStore::changedOnDisk (loaded.file, loaded.mtimeMs, loaded.identity);

            BankDisk::atCommit (target);
            if (! PresetStore::renameFile (source, target))
                return report (takenMeanwhile (target, source) ? quoted (name) + " already exists." : failed);

            BankOutcome o;
            o.done = true;

            juce::String error;
            PresetStore::renameFavourites (source, target, error);
            // The old folder path leaves the lists.
            o.excludedFolders.add (source);

            if (holdsLoaded)
            {
                // The loaded preset's path is carried from the old folder into the renamed one.
                const auto moved = BankDisk::rebase (loaded.file, source, target);
                followOwnChange (loadedChangedBefore, loaded, moved, loaded.name);
            }

            o.closePanel = true;
            o.rebuildLists = true;
            o.selectFolder = target;
            o.selectFolderRow = true;

            // A file selected inside the folder stays selected at its new path.
            if (keep.getFullPathName().isNotEmpty() && BankDisk::liesInside (keep, source))
                o.selectFile = BankDisk::rebase (keep, source, target);

            o.status = "Folder renamed to " + quoted (name) + ".";
            if (error.isNotEmpty())
                o.status << " The stars inside DID NOT FOLLOW: the favorites list could not be saved.";
            return o;
        }

        const juce::String failed ("Could not create that folder (permissions?)");

        // Only an existing folder under the name, letter case aside, is reported here;
        // createNewFolder reports exists for one created meanwhile.
        for (const auto& e : Platform::entriesIgnoringCase (target))
            if (e.isDirectory())
                return report ("Folder " + quoted (name) + " already exists.");

        if (! inBank (target, false))
            return report (failed);

        switch (BankDisk::createNewFolder (target))
        {
            case BankDisk::FolderCreation::exists:  return report ("Folder " + quoted (name) + " already exists.");
            case BankDisk::FolderCreation::failed:  return report (failed);
            case BankDisk::FolderCreation::created: break;
        }

        BankOutcome o;
        o.done = true;
        o.closePanel = true;
        o.rebuildLists = true;
        o.selectFolder = target;
        o.selectFolderRow = true;
        o.status = "Folder " + quoted (name) + " ready; Save will put presets in it.";
        return o;
    }

    //==============================================================================
    BankOutcome BankOperations::movePreset (const juce::String& path, const juce::Array<juce::File>& folders, int folderIndex)
    {
        // Only an absolute path names a file. The name for messages comes from the path text, so a
        // gone file still gets one: "Pads/Warm.x" gives "Warm".
        const auto file = absoluteFile (path);
        const auto baseName = juce::File ("/" + path.fromLastOccurrenceOf ("/", false, false)).getFileNameWithoutExtension();

        if (! existsAsFile (file))
        {
            auto o = report (quoted (baseName) + " is gone (deleted or moved outside " + ParamIDs::productName + "). Nothing was moved.");
            // File() is not added to gone, as it names no listed entry.
            if (file != juce::File())
                o.gone.add (file);
            o.rebuildLists = true;
            return o;
        }

        if (PresetStore::isDefaultPreset (file))
            return report ("\"Default\" is the startup preset and stays in the bank root. Nothing was moved.");

        // The list may have changed since the drag began; an index outside it is reported with a
        // rebuild.
        if (folderIndex < 0 || folderIndex >= folders.size())
        {
            auto o = report ("That folder is no longer in the bank. Nothing was moved.");
            o.rebuildLists = true;
            return o;
        }

        const auto destination = folders[folderIndex];
        const auto label = folderIndex == 0 ? juce::String ("the top of the bank") : quoted (destination.getFileName());

        // Dropped on its own folder: nothing to move.
        if (equalPaths (file.getParentDirectory(), destination))
            return report (quoted (baseName) + " is already in " + label + ".");

        const auto target = PresetStore::childFile (destination, file.getFileName());

        // Only a file under that name, letter case aside, blocks the move; the dragged file itself
        // never does.
        if (fileNameTakenByAnother (target, file))
            return report (label + " already has a " + quoted (baseName) + ". Rename one of them first; nothing was moved.");

        const auto failed = "Could not move " + quoted (baseName) + " to " + label
                            + ". Something took that name just now, or the folder refused the write. Nothing was moved.";

        // Index 0 is the bank root and skips this check; any other destination must still lie in
        // the bank.
        if (folderIndex != 0 && ! inBank (destination, false))
        {
            auto o = report ("That folder is no longer in the bank. Nothing was moved.");
            o.rebuildLists = true;
            return o;
        }

        if (! inBank (file, true) || ! inBank (target, true))
            return report (failed);

        const auto loaded = processor.getLoadedPreset();
        const bool wasLoaded = sameFile (loaded.file, file);
        // Taken before the rename changes the loaded file's path and time.
        const bool loadedChangedBefore = wasLoaded && PresetStore::changedOnDisk (loaded.file, loaded.mtimeMs, loaded.identity);

        BankDisk::atCommit (target);
        if (! PresetStore::renameFile (file, target))
            return report (takenMeanwhile (target, file)
                               ? label + " already has a " + quoted (baseName) + ". Rename one of them first; nothing was moved."
                               : failed);

        if (wasLoaded)
            followOwnChange (loadedChangedBefore, loaded, target, target.getFileNameWithoutExtension());

        juce::String error;
        // A negative count means the star could not follow because of the destination folder's
        // name, as the status below reports.
        const int n = PresetStore::renameFavourites (file, target, error);

        BankOutcome o;
        o.done = true;
        o.gone.add (file);
        // The index is at least 0 here, so below 1 means the root, folders[0].
        o.selectFolder = folderIndex < 1 ? folders[0] : destination;
        o.rebuildLists = true;
        o.selectFile = target;

        o.status = "Moved " + quoted (baseName) + " to " + label + ".";
        if (n < 0)
            o.status << " ITS STAR DID NOT FOLLOW: that folder's name holds a character the favorites list cannot store. Rename the folder and star it again.";
        if (error.isNotEmpty())
            o.status << " ITS STAR DID NOT FOLLOW: the favorites list could not be saved.";
        return o;
    }

    BankOutcome BankOperations::moveFolder (const juce::String& path, const juce::Array<juce::File>& folders, int folderIndex)
    {
        const auto folder = absoluteFile (path);
        // The name is the path text after the last "/", so a gone folder still has one for the
        // message.
        const auto name = path.fromLastOccurrenceOf ("/", false, false);

        if (! existsAsFolder (folder))
        {
            auto o = report ("The folder " + quoted (name) + " is gone (renamed, moved or deleted outside "
                             + ParamIDs::productName + "). Nothing was moved.");
            if (folder != juce::File())
                o.excludedFolders.add (folder);
            o.rebuildLists = true;
            return o;
        }

        const auto noLongerThere = [&]
        {
            auto o = report ("That folder is no longer in the bank. Nothing was moved.");
            o.rebuildLists = true;
            return o;
        };

        if (folderIndex < 0 || folderIndex >= folders.size())
            return noLongerThere();

        const auto destination = folders[folderIndex];
        const auto label = folderIndex == 0 ? juce::String ("the top of the bank") : BankDisk::folderMoveLabel (destination, root);

        // A folder cannot move onto itself or into a folder below it; letter case is ignored.
        if (equalPaths (destination, folder) || BankDisk::liesInsideIgnoringCase (destination, folder))
            return report ("Cannot move " + quoted (name) + " inside itself.");

        if (equalPaths (folder.getParentDirectory(), destination))
            return report (quoted (name) + " is already in " + label + ".");

        const auto target = PresetStore::childFile (destination, name);

        // Any entry under the name, letter case aside, blocks the move, a file too.
        if (Platform::existsIgnoringCase (target))
            return report (label + " already has a folder called " + quoted (name) + ". Rename one of them first; nothing was moved.");

        // As for presets, only a destination other than the root is checked.
        if (folderIndex != 0 && ! inBank (destination, false))
            return noLongerThere();

        const auto failed = "Could not move folder " + quoted (name) + " to " + label
                            + ". Something took that name just now, or the folder refused the write. Nothing was moved.";

        if (! inBank (folder, false) || ! inBank (target, false))
            return report (failed);

        const auto loaded = processor.getLoadedPreset();
        const bool holdsLoaded = loaded.file.getFullPathName().isNotEmpty() && BankDisk::liesInside (loaded.file, folder);
        // Taken before the rename moves the loaded file's path.
        const bool loadedChangedBefore = holdsLoaded && PresetStore::changedOnDisk (loaded.file, loaded.mtimeMs, loaded.identity);

        BankDisk::atCommit (target);
        if (! PresetStore::renameFile (folder, target))
            return report (takenMeanwhile (target, folder)
                               ? label + " already has a folder called " + quoted (name) + ". Rename one of them first; nothing was moved."
                               : failed);

        if (holdsLoaded)
        {
            const auto moved = BankDisk::rebase (loaded.file, folder, target);
            // The loaded preset's path is carried into the moved folder.
            followOwnChange (loadedChangedBefore, loaded, moved, loaded.name);
        }

        juce::String error;
        const int n = PresetStore::renameFavourites (folder, target, error);

        BankOutcome o;
        o.done = true;
        // The old folder path leaves the lists; the destination, or the root for index 0, is
        // selected.
        o.excludedFolders.add (folder);
        o.selectFolder = folderIndex < 1 ? folders[0] : destination;
        o.rebuildLists = true;

        o.status = "Moved folder " + quoted (name) + " to " + label + ", with everything in it.";
        if (n < 0)
            o.status << " " << (-n) << " star(s) inside DID NOT FOLLOW: the destination folder's name holds a character the favorites list cannot store. Rename it and star them again.";
        if (error.isNotEmpty())
            o.status << " The stars inside DID NOT FOLLOW: the favorites list could not be saved.";
        return o;
    }
}
