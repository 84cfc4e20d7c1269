#pragma once

#include "presets/BankOutcome.h"
#include "presets/LoadedPresetAccess.h"
#include "core/PresetRecord.h"

#include <functional>

namespace vorn
{
    /** Every disk step of the browser's bank operations, below the interface: save, save as,
        the startup Default, rename, description and tags, deletion to the Trash, new folder,
        folder rename and the moves of presets and folders. Each call checks against the disk
        as it is now, does the disk work, keeps the favourites list and the processor's loaded
        preset in step, and returns the status line with what the browser updates next
        (BankOutcome). The browser's own halves only open panels, read fields and apply the
        outcome.

        What holds for every operation:
        - A refusal changes nothing on disk. Every rename and every new file or folder is
          committed without replacing anything: a preset or folder that another program puts
          at the target between the check and the commit stays, and the operation reports its
          "already exists" or "is taken" message. A change of letter case alone renames only
          when the new spelling leads to the same file.
        - Before every write, rename and trash, the source and the target must lie strictly
          inside the bank root, by their paths and through the file system: every folder from
          the root down is a real folder, never a link (the entry itself may be a link: it is
          renamed, moved or trashed as the link, never followed, and never read through). The
          writes, renames and folder creations then act in the folders so opened. Otherwise the
          operation refuses with its own failure message. A preset must carry the preset
          extension.
          A name beginning with "~" is an ordinary child name.
        - The loaded preset's stored time follows the browser's own change only when the file
          had not changed on disk before it; otherwise the old time stays (carried to the new
          path for moves), so the next SAVE still sees the other program's change.
        - Between each operation's last check and its commit, BankDisk::atCommit runs (tests).

        Paths that the user chose compare equal ignoring letter case, as the messages promise.
        Message thread only. */
    class BankOperations
    {
    public:
        /** The browser's three views; only the folder view is a place. */
        enum class View
        {
            folder,
            favourites,
            search
        };

        /** root: the bank root (PresetStore::bankRoot() in the plug-in). */
        BankOperations (LoadedPresetAccess& processor, const juce::File& root);

        //==============================================================================
        /** The description check, then the tag list check: the first error, capitalised, or
            empty (validateDescription, validateTags). */
        static juce::String fieldError (const juce::String& description, const juce::String& tagsText);

        /** Part of a status line for a file that could not be read: "Could not read that file."
            when something other than a folder is there, else "Moved or vanished; " +
            consequence + ".". The browser's one rule (OVBankBrowser::missingFileText). */
        static juce::String missingFileText (const juce::File& file, const juce::String& consequence);

        /** "Favorites" or "Search". */
        static juce::String viewTitle (View view);

        /** Which side RENAME acts on: the selected folder only when the folder list was used
            last and the preset list has no valid selected row. */
        static bool renameActsOnFolder (bool folderListLast, bool presetRowSelected) { return folderListLast && ! presetRowSelected; }

        /** Which side DELETE acts on: the selected folder whenever the folder list was used
            last, even with a preset row still selected. */
        static bool deleteActsOnFolder (bool folderListLast) { return folderListLast; }

        //==============================================================================
        /** What every field of the save panel holds when mode opens: the one rule for all of
            them, which the opening halves below return once their refusals have passed.
            subject: the loaded file (save), the selected preset (renamePreset, metadata), the
            folder that will hold the new one (newFolder) or the folder renamed (renameFolder);
            ignored for saveAs. A preset's description and tags come from its file as OK writes
            them back untouched: the description without the mode labels at its head, the tags
            in "a, b" form; both empty when the file does not read. */
        PanelOpening panelFor (PanelMode mode, const juce::File& subject) const;

        //==============================================================================
        // SAVE and SAVE AS.

        /** doSave: refuses SAVE AS outside the folder view and SAVE with nothing (or a vanished
            file) loaded; otherwise the panel of the mode. OK runs commitSave (saveAs). */
        PanelOpening openSave (bool saveAs, View view);

        /** commitSave: SAVE AS checks the typed name; SAVE takes the loaded file's base name
            now. Then the field checks and writePreset. folder: folders[selectedFolder], or an
            empty File when that index is out of range. */
        BankOutcome commitSave (bool saveAs, const juce::String& nameField, const juce::String& description,
                                const juce::String& tagsText, const juce::File& folder);

        /** writePreset: captures the values, plans the save and writes. SAVE that renames
            writes the new values into the loaded file first, then renames it; a rename that
            fails leaves them saved under the old name (and says so). SAVE in place replaces the
            file only when it is still unchanged at the commit; SAVE AS creates its file without
            replacing anything. */
        BankOutcome writePreset (const juce::String& name, const juce::String& description,
                                 const juce::String& tagsText, bool saveAs, const juce::File& folder);

        /** saveAsStartupDefault: the current values into the Default, keeping its tags, its
            non-blank description and its window width; no question asked. The outcome selects
            the bank root and the Default. */
        BankOutcome saveAsStartupDefault();

        //==============================================================================
        // RENAME of a preset.

        /** What RENAME's OK works from, taken when the panel opened. */
        struct RenameCapture
        {
            PresetRecord record;
            juce::File file;
            juce::String oldName;
            juce::int64 timeMs = 0;     // 0 when the file system gave none: never "changed"
        };

        /** doRename on the preset side. selectedFile: the selected row's file, or an empty File
            when the preset list has no valid selected row. Fills capture when the panel opens. */
        PanelOpening openRename (const juce::File& selectedFile, RenameCapture& capture);

        /** applyRename. currentName: the name the browser shows now (the shown name follows
            the rename when the renamed file was loaded, or, with nothing loaded, when it is the
            old name). */
        BankOutcome applyRename (const RenameCapture& capture, const juce::String& nameField,
                                 const juce::String& description, const juce::String& tagsText,
                                 const juce::String& currentName);

        //==============================================================================
        // Description and tags.

        /** doEditMetadata. selectedFile: empty when there is no valid selected row. */
        PanelOpening openMetadata (const juce::File& selectedFile);

        /** applyMetadata: rewrites the description and tags in place; the values and every
            other entry stay. */
        BankOutcome applyMetadata (const juce::File& file, const juce::String& description, const juce::String& tagsText);

        /** The in-place write of applyMetadata and of a tag toggled from the tag menu: the
            description and tags into file (inside the bank, with the preset extension), only
            while it is still the file that identityAtRead (Platform::identityOf, taken before the
            caller read the preset) names; then the loaded preset's stored time follows, unless
            the file had changed on disk since it was loaded. False when nothing was written. */
        bool rewriteNoteAndTags (const juce::File& file, const juce::String& note, const juce::StringArray& tags,
                                 const juce::String& identityAtRead);

        /** A tag toggled from the tag menu: added when the preset does not carry it (ignoring
            case), after the tag and list checks; removed when it does. Written in place as
            rewriteNoteAndTags writes. */
        BankOutcome toggleTag (const juce::File& file, const juce::String& tag);

        //==============================================================================
        // Deletion, always to the desktop's Trash.

        /** doDelete on the preset side: the question for confirm, or a refusal. */
        DeleteQuestion askDeletePreset (const juce::File& selectedFile);

        /** trashPreset: the OK action of that question. A file that is gone by the time of the
            trash call is reported as already gone, never as deleted. */
        BankOutcome trashPreset (const juce::File& file);

        /** What the delete question tells of a folder. */
        struct FolderContents
        {
            bool exists = true;     // false: the folder is gone
            bool listed = false;    // the counts cover all it holds; otherwise they are unknown
            int presets = 0;
            int others = 0;

            /** Asks the disk now; any thread. */
            static FolderContents of (const juce::File& folder);
        };

        /** How a question learns a folder's contents: FolderContents::of, or a caller's bounded
            way of asking the disk. */
        using ContentsCounter = std::function<FolderContents (const juce::File& folder)>;

        /** doDelete on the folder side (folderListLast): the view and index checks, then
            askDeleteFolder (folders[selectedFolder]) with count's answer. */
        DeleteQuestion askDeleteSelectedFolder (View view, const juce::Array<juce::File>& folders, int selectedFolder,
                                                const ContentsCounter& count = FolderContents::of);

        /** deleteFolder: the question with the folder's counts, or the "is gone" refusal (which
            excludes the folder from the lists). */
        DeleteQuestion askDeleteFolder (const juce::File& folder) { return askDeleteFolder (folder, FolderContents::of (folder)); }
        DeleteQuestion askDeleteFolder (const juce::File& folder, const FolderContents& contents);

        /** trashFolder: the OK action. The outcome selects the folder's parent and leaves the
            folder list (folderListLast = false). */
        BankOutcome trashFolder (const juce::File& folder);

        //==============================================================================
        // New folder and folder rename.

        /** doNewFolder. parent: folders[selectedFolder], or empty when out of range. OK runs
            applyFolderPanel ({}, parent, ...). */
        PanelOpening openNewFolder (View view, const juce::File& parent);

        /** doRename on the folder side: the view and index checks, then openRenameFolder. */
        PanelOpening openRenameSelectedFolder (View view, const juce::Array<juce::File>& folders, int selectedFolder);

        /** doRenameFolder (folder). OK runs applyFolderPanel (folder, {}, ...). */
        PanelOpening openRenameFolder (View view, const juce::File& folder);

        /** applyFolderPanel: renames renameSource when it is set, else creates a folder in
            newFolderParent. keep: the preset list's selected row's file (or empty), which the
            outcome selects again at its new path when it lay inside the renamed folder. */
        BankOutcome applyFolderPanel (const juce::File& renameSource, const juce::File& newFolderParent,
                                      const juce::String& nameField, const juce::File& keep);

        //==============================================================================
        // Moves (drops on a folder row).

        /** movePreset: path is the dragged preset, folders the browser's folder list (index 0 is
            the bank root). */
        BankOutcome movePreset (const juce::String& path, const juce::Array<juce::File>& folders, int folderIndex);

        /** moveFolder: refuses a move into the folder itself or any folder inside it. */
        BankOutcome moveFolder (const juce::String& path, const juce::Array<juce::File>& folders, int folderIndex);

    private:
        /** True when a and b are one preset file: the same path, or the same path ignoring case
            when it leads to one and the same file. */
        static bool sameFile (const juce::File& a, const juce::File& b);

        /** Makes now the loaded preset after an own change to it: with the old stored time and
            identity when the file had changed on disk before (checked before the change), so the
            next SAVE still sees that; else with the file's time and identity now: written's,
            when the change wrote the file (its hash is of the bytes written), otherwise the
            file's own with the hash of the bytes loaded (a rename or move keeps them). */
        void followOwnChange (bool changedBefore, const LoadedPreset& loaded, const juce::File& now,
                              const juce::String& name, const Platform::FileIdentity& written = {});

        static Platform::FileIdentity identityNow (const juce::File& f);

        bool inBank (const juce::File& f, bool isPreset) const;

        /** panelFor with the preset's record when the caller has already read it (null: read
            the subject). */
        PanelOpening panelFor (PanelMode mode, const juce::File& subject, const PresetRecord* record) const;

        LoadedPresetAccess& processor;
        juce::File root;
    };
}
