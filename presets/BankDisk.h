#pragma once

#include "platform/OpenedFolder.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vorn
{
    /** The disk primitives under the browser's bank operations: where a path may go, the folder
        label of the move messages, a folder creation that never takes over an existing folder,
        and a seam between every operation's last check and its commit.

        The checks here compare paths as text: a path that only reaches the bank through "." or
        ".." never lies inside it. Whether a path inside by its text also stays inside on disk
        (no link along it) is the file system's answer: Platform::resolvesInside, and the writes
        act in folders opened with openFolder. Message thread. */
    namespace BankDisk
    {
        /** True when f lies strictly inside folder: f's path is folder's path, a "/", and one or
            more elements none of which is empty, "." or "..". Letter case counts. */
        bool liesInside (const juce::File& f, const juce::File& folder);

        /** liesInside for a path given as text (a dragged path), taken literally: it must begin
            with "/" (a "~" is no home folder here, and nothing is relative), and no "." or ".."
            element may lead it into the bank. A path that passes names the same text as
            juce::File (path). */
        bool pathLiesInside (const juce::String& path, const juce::File& folder);

        /** liesInside, but letter case never makes two names (the "inside itself" test of a
            folder move: a move into another spelling of its own subfolder is refused). */
        bool liesInsideIgnoringCase (const juce::File& f, const juce::File& folder);

        /** True when the name ends in ".VORNPreset" (any letter case) after a non-empty base name. */
        bool hasPresetExtension (const juce::File& f);

        /** The guard before every write, rename and trash: f lies strictly inside root, and when
            it names a preset, it carries the preset extension. */
        bool mayTouch (const juce::File& f, const juce::File& root, bool isPreset);

        /** newBase followed by f's path below oldBase (the place a file inside a renamed or
            moved folder has now). Empty when f does not lie inside oldBase. */
        juce::File rebase (const juce::File& f, const juce::File& oldBase, const juce::File& newBase);

        /** "the top of the bank" for root; otherwise folder's path below root with " · " between
            its elements, in double quotes. */
        juce::String folderMoveLabel (const juce::File& folder, const juce::File& root);

        /** "the top of the bank" for root; otherwise folder's own name in double quotes. */
        juce::String presetMoveLabel (const juce::File& folder, const juce::File& root);

        enum class FolderCreation
        {
            created,
            exists,     // a folder of that name (any letter case) is there: nothing was done
            failed      // a file has the name, or the disk refused: nothing was done
        };

        /** Creates folder in its existing parent, opened with openFolder. It never takes over anything
            that another program put there meanwhile: a folder that appears between the check and
            the creation makes this exists, not created. */
        FolderCreation createNewFolder (const juce::File& folder);

        /** folder opened through the file system: from the bank root, element by element without
            following a link, when it is the root or lies inside it by its path; any other folder
            by itself. */
        Platform::OpenedFolder openFolder (const juce::File& folder);

        /** The last-write time of f, 0 when it cannot be read. */
        juce::int64 writeTimeMs (const juce::File& f);

        //==============================================================================
        using CommitHook = std::function<void (const juce::File& target)>;

        /** Tests: f runs at every commit point of the bank operations, between the last check
            and the write, rename, trash or folder creation it guards, with the path about to be
            written, renamed or trashed; so a test can let a second process change the bank at
            the worst moment. An empty function removes it. */
        void setCommitHook (CommitHook f);

        /** Runs the hook, when one is set. */
        void atCommit (const juce::File& target);
    }
}
