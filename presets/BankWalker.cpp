#include "presets/BankWalker.h"

#include "presets/BankFolders.h"
#include "core/ParamIDs.h"
#include "presets/PresetFile.h"
#include "presets/SavePlanning.h"
#include "core/PresetRecord.h"
#include "presets/TextRules.h"
#include "platform/Platform.h"

#include <algorithm>
#include <vector>

namespace vorn
{
    namespace
    {
        bool asked (const juce::Thread* thread)
        {
            return thread != nullptr && thread->threadShouldExit();
        }

        BankWalker::ReadHook& readHook()
        {
            static BankWalker::ReadHook f;
            return f;
        }

        BankWalker::FolderHook& folderHook()
        {
            static BankWalker::FolderHook f;
            return f;
        }

        bool isRootFolder (const juce::File& root)
        {
            // The root itself may be a link (a bank moved to another disk); only what lies
            // below it is never followed.
            return root.getFullPathName().isNotEmpty() && root.isDirectory();
        }

        /** A file that could hold a preset at all: a regular file within the size limit. Anything
            else (a pipe, a device, a file of gigabytes) would block or outlast the time the
            thread is given to stop, so it is taken as unreadable without being opened. */
        bool worthReading (const Platform::EntryInfo& info)
        {
            return info.kind == Platform::EntryInfo::Kind::file && info.sizeBytes > 0
                   && info.sizeBytes <= PresetStore::maxPresetFileBytes;
        }

        struct Item
        {
            juce::String name;
            bool known = false;   // attributes could be read
            Platform::EntryInfo info;
        };

        bool isPresetFileName (const juce::String& name)
        {
            return name.length() > ParamIDs::presetExtension.length()
                   && name.endsWithIgnoreCase (ParamIDs::presetExtension);
        }

        /** A name the folder view lists as a preset when it is no folder. */
        /** The entries of a folder that the bank consists of: no name beginning with "." (hidden
            on this system) and no link of any kind. An entry whose attributes cannot be read is
            kept, as a file. Empty when the thread is asked to exit meanwhile.

            alsoListed, when given, gets the names of the entries left out that the folder view
            still lists as presets (hidden ones, links); anyEntry, whether any name does not
            begin with ".". */
        std::vector<Item> listFolder (const juce::File& folder, const juce::Thread* thread,
                                      juce::StringArray* alsoListed, bool& anyEntry)
        {
            std::vector<Item> items;
            Platform::forEachEntry (folder, [&] (const juce::String& name, const Platform::EntryInfo* info)
                                    {
                                        if (asked (thread))
                                            return false;

                                        const bool hidden = name.startsWithChar ('.');
                                        anyEntry = anyEntry || ! hidden;

                                        const bool isLink = info != nullptr && info->kind == Platform::EntryInfo::Kind::link;
                                        if (hidden || isLink)
                                        {
                                            if (alsoListed != nullptr && BankIndex::isListedPresetName (name))
                                                alsoListed->add (name);
                                            return true;
                                        }

                                        items.push_back ({ name, info != nullptr, info != nullptr ? *info : Platform::EntryInfo() });
                                        return true;
                                    });
            return items;
        }

        BankIndex::Entry makeEntry (const juce::String& path, juce::int64 modifiedMs, const juce::String& name,
                                    const juce::String& folderText)
        {
            BankIndex::Entry e;
            e.path = path;
            e.modifiedMs = modifiedMs;
            e.searchText = PresetStore::foldForSearch (name + " " + folderText);
            return e;
        }

        void fillFromRecord (BankIndex::Entry& e, bool parsed, const PresetRecord& record, const juce::String& name,
                             const juce::String& folderText)
        {
            e.read = true;
            e.parsed = parsed;
            e.description = record.note;
            e.tags = record.tags;
            for (const auto& t : record.tags)
                e.foldedTags.add (PresetStore::foldForSearch (t));
            e.searchText = PresetStore::foldForSearch (name + " " + folderText + " " + record.note + " "
                                                       + record.tags.joinIntoString (" "));
        }
    }

    /** The walk; with foldersOnly, the index gets the folders but no entries. */
    static juce::uint64 walkFolder (const juce::File& root, const juce::File& folder, int depth, const juce::Thread* thread,
                                    BankIndex* index, bool foldersOnly, const BankIndex* previous, int& budget,
                                    std::atomic<int>* readsDone);

    juce::uint64 BankWalker::walkBank (const juce::File& root, const juce::File& folder, const juce::Thread* thread,
                                       BankIndex* index, const BankIndex* previous, int& budget,
                                       std::atomic<int>* readsDone)
    {
        return walkFolder (root, folder, 0, thread, index, false, previous, budget, readsDone);
    }

    static juce::uint64 walkFolder (const juce::File& root, const juce::File& folder, int depth, const juce::Thread* thread,
                                    BankIndex* index, bool foldersOnly, const BankIndex* previous, int& budget,
                                    std::atomic<int>* readsDone)
    {
        // depth: levels below the folder the walk started from.
        // The folder's listing is taken whole first, so no folder stays open while the walk is
        // below it (a deep tree would otherwise hold a descriptor per level).
        if (const auto& hook = folderHook())
            hook (folder);

        juce::StringArray listed;
        bool anyEntry = false;
        const auto entries = listFolder (folder, thread, index != nullptr ? &listed : nullptr, anyEntry);
        if (asked (thread))
            return 0;

        auto prefix = folder.getFullPathName();
        if (! prefix.endsWithChar (juce::File::getSeparatorChar()))
            prefix << juce::File::getSeparatorChar();

        if (index != nullptr)
        {
            if (folder.getFullPathName() == root.getFullPathName())
                index->rootHasEntries = anyEntry;

            // The names left out of the walk that the folder view lists; the rest join below.
            for (auto& name : listed)
                name = prefix + name;
        }

        juce::uint64 sum = 0;
        juce::String folderText;
        bool folderTextKnown = false;

        for (const auto& item : entries)
        {
            if (asked (thread))
                return 0;

            const bool isFolder = item.known && item.info.kind == Platform::EntryInfo::Kind::folder;
            if (isFolder && depth >= BankWalker::maxFolderDepth)
                continue;

            const auto path = prefix + item.name;
            const juce::int64 modifiedMs = item.known ? item.info.modifiedMs : 0;
            sum += (juce::uint64) path.hashCode64() + (juce::uint64) modifiedMs;

            if (isFolder)
            {
                if (index != nullptr)
                    index->folders.add (path);

                sum += walkFolder (root, juce::File (path), depth + 1, thread, index, foldersOnly, previous, budget, readsDone);
                if (asked (thread))
                    return 0;
                continue;
            }

            if (index != nullptr && BankIndex::isListedPresetName (item.name))
                listed.add (path);

            if (index == nullptr || foldersOnly || ! isPresetFileName (item.name))
                continue;

            const auto name = item.name.dropLastCharacters (ParamIDs::presetExtension.length());
            if (PresetStore::isTempFileName (name))
                continue;

            if (previous != nullptr)
                if (const auto* old = previous->find (path); old != nullptr && old->read && old->modifiedMs == modifiedMs)
                {
                    index->entries.push_back (*old);
                    continue;
                }

            if (! folderTextKnown)
            {
                folderTextKnown = true;
                if (! Platform::equalsIgnoringCase (folder.getFullPathName(), root.getFullPathName()))
                    folderText = folder.getRelativePathFrom (root);
            }

            auto entry = makeEntry (path, modifiedMs, name, folderText);

            if (budget < 1)
            {
                index->entries.push_back (std::move (entry));
                ++index->unreadCount;
                continue;
            }

            if (asked (thread))
                return 0;

            PresetRecord record;
            bool parsed = false;

            if (item.known && worthReading (item.info))
            {
                --budget;
                if (const auto& hook = readHook())
                    hook (juce::File (path));
                parsed = PresetStore::readPresetFile (juce::File (path), record);
                if (readsDone != nullptr)
                    readsDone->fetch_add (1, std::memory_order_relaxed);
            }

            fillFromRecord (entry, parsed, parsed ? record : PresetRecord(), name, folderText);
            index->entries.push_back (std::move (entry));
        }

        if (index != nullptr && ! listed.isEmpty())
        {
            BankIndex::sortAsListed (listed);
            index->presetsByFolder[folder.getFullPathName()] = std::move (listed);
        }

        return sum;
    }

    bool BankWalker::buildIndex (const juce::File& root, const juce::Thread* thread, BankIndex* index,
                                 const BankIndex* previous, std::atomic<int>* readsDone)
    {
        if (index == nullptr || ! isRootFolder (root))
            return false;

        index->entries.clear();
        index->byPath.clear();
        index->folders.clearQuick();
        index->presetsByFolder.clear();
        index->rootHasEntries = false;
        index->unreadCount = 0;

        int budget = readsPerPass;
        index->fingerprint = walkBank (root, root, thread, index, previous, budget, readsDone);

        if (asked (thread))
            return false;

        std::sort (index->entries.begin(), index->entries.end(),
                   [] (const BankIndex::Entry& a, const BankIndex::Entry& b) { return pathOrder (a.path, b.path); });

        std::sort (index->folders.begin(), index->folders.end(),
                   [] (const juce::String& a, const juce::String& b) { return PresetStore::pathLess (a, b); });

        index->byPath.reserve (index->entries.size());
        for (size_t i = 0; i < index->entries.size(); ++i)
            index->byPath[index->entries[i].path] = (int) i;

        return true;
    }

    bool BankWalker::listBank (const juce::File& root, const juce::Thread* thread, BankIndex& listing)
    {
        listing = BankIndex();
        if (! isRootFolder (root))
            return ! asked (thread);

        int budget = 0;
        listing.fingerprint = walkFolder (root, root, 0, thread, &listing, true, nullptr, budget, nullptr);
        if (asked (thread))
            return false;

        std::sort (listing.folders.begin(), listing.folders.end(),
                   [] (const juce::String& a, const juce::String& b) { return PresetStore::pathLess (a, b); });
        return true;
    }

    juce::uint64 BankWalker::bankFingerprint()
    {
        const auto root = PresetStore::bankRoot();
        if (! isRootFolder (root))
            return 0;

        int budget = 0;
        return walkBank (root, root, nullptr, nullptr, nullptr, budget);
    }

    static void listSubfoldersBelow (const juce::File& folder, int depth, juce::StringArray& output);

    void BankWalker::listSubfolders (const juce::File& folder, juce::StringArray& output)
    {
        listSubfoldersBelow (folder, 0, output);
    }

    static void listSubfoldersBelow (const juce::File& folder, int depth, juce::StringArray& output)
    {
        if (depth >= BankWalker::maxFolderDepth)
            return;

        auto prefix = folder.getFullPathName();
        if (! prefix.endsWithChar (juce::File::getSeparatorChar()))
            prefix << juce::File::getSeparatorChar();

        // Only the kind of each entry is needed, which the listing gives for plain files
        // without a system call each: this runs on the message thread for large banks.
        juce::StringArray found;
        Platform::forEachEntryKind (folder, [&] (const juce::String& name, Platform::EntryInfo::Kind kind)
                                    {
                                        if (kind == Platform::EntryInfo::Kind::folder && ! name.startsWithChar ('.'))
                                            found.add (prefix + name);
                                        return true;
                                    });

        for (const auto& path : found)
        {
            output.add (path);
            listSubfoldersBelow (juce::File (path), depth + 1, output);
        }
    }

    void BankWalker::setReadHook (ReadHook f)
    {
        readHook() = std::move (f);
    }

    void BankWalker::setFolderHook (FolderHook f)
    {
        folderHook() = std::move (f);
    }

    bool BankWalker::pathOrder (const juce::String& a, const juce::String& b)
    {
        const int natural = a.compareNatural (b, false);
        return natural != 0 ? natural < 0 : a.compare (b) < 0;
    }
}
