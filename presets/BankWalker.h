#pragma once

#include "presets/BankIndex.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace vorn
{
    /** The walk of the preset bank: the fingerprint by which the browser notices changes made
        on disk, and the index that Search and the tag menu work on.

        What the walk sees: every file and folder under the bank root, except names beginning
        with "." and links of any kind (never followed, so a link loop cannot trap the walk and
        a link cannot lead it out of the bank). Each one it sees adds the hash of its full path
        plus its last-write time in milliseconds to the fingerprint, so renaming, adding,
        removing or rewriting anything in the bank changes it. The synchronous fingerprint is
        the same walk without an index, so it always agrees with a pass over an unchanged bank.

        Static functions without state: the polling thread runs them, and so may the message
        thread (the fingerprint alone, which reads no preset file). */
    class BankWalker
    {
    public:
        /** Preset reads per pass; the other presets become placeholders that later passes fill. */
        static constexpr int readsPerPass = 2000;

        /** How many folder levels below the folder it starts from a walk or a listing goes: a
            folder deeper than that is neither entered nor counted nor listed. A tree nested
            without end (a folder made in a loop, say) would otherwise cost time and stack in
            proportion to its depth and the length of its paths, on every pass. */
        static constexpr int maxFolderDepth = 32;

        /** Walks folder (the root or a folder below it) and returns the fingerprint sum of its
            subtree. thread, index and previous may be null. With a thread, stops and returns 0
            as soon as the thread is asked to exit: it looks before every entry and before
            every read. With an index, appends an entry for every preset file: copied from
            previous when its path and time are unchanged and it was read, read when budget
            is left (budget counts down), otherwise a placeholder; and it notes every folder it
            enters and that folder's presets as listed. readsDone, when given, counts the reads
            as they happen. */
        static juce::uint64 walkBank (const juce::File& root, const juce::File& folder, const juce::Thread* thread,
                                      BankIndex* index, const BankIndex* previous, int& budget,
                                      std::atomic<int>* readsDone = nullptr);

        /** Fills index from a walk of root with a budget of readsPerPass, then sorts it and maps
            its paths; its folders and each folder's presets as listed come from the same walk.
            False when root is not a folder or the thread was asked to exit. */
        static bool buildIndex (const juce::File& root, const juce::Thread* thread, BankIndex* index,
                                const BankIndex* previous, std::atomic<int>* readsDone = nullptr);

        /** The walk without the presets: listing gets the fingerprint, the sorted folders and
            each folder's presets as listed (as buildIndex gives them) and no entries; reads no
            preset file. A root that is not a folder gives fingerprint 0 and no folders. False
            only when the thread was asked to exit. */
        static bool listBank (const juce::File& root, const juce::Thread* thread, BankIndex& listing);

        /** The fingerprint of the bank root on the calling thread, without reading any preset
            file; 0 when the root is not a folder. */
        static juce::uint64 bankFingerprint();

        /** Appends the full paths of all subfolders of folder down to maxFolderDepth, each
            followed by its own subfolders, leaving out links and names beginning with ".". */
        static void listSubfolders (const juce::File& folder, juce::StringArray& output);

        /** Natural order ignoring case, then exact order, so that equal names in other letter
            case always come out in the same order. */
        static bool pathOrder (const juce::String& a, const juce::String& b);

        using ReadHook = std::function<void (const juce::File& preset)>;

        /** Tests: f runs on the walking thread just before every preset read, and may block as
            a read on a hung network mount would. Set and removed only while no walk runs; an
            empty function removes it. */
        static void setReadHook (ReadHook f);

        using FolderHook = std::function<void (const juce::File& folder)>;

        /** Tests: f runs on the walking thread just before every folder is listed, and may block
            as the listing of a folder on a hung mount would. Set and removed only while no walk
            runs; an empty function removes it. */
        static void setFolderHook (FolderHook f);

        BankWalker() = delete;
    };
}
