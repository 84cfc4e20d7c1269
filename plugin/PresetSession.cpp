#include "plugin/PresetSession.h"

#include "core/ParamIDs.h"
#include "presets/TextRules.h"
#include "platform/DiskWrite.h"
#include "platform/OpenedFolder.h"
#include "platform/Platform.h"
#include "plugin/StateChunk.h"
#include "presets/BankFolders.h"
#include "presets/CopiedRanges.h"
#include "presets/PresetFile.h"
#include "presets/SavePlanning.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

namespace vorn
{
    namespace
    {
        const juce::String initLabel { "INIT" };
        const juce::String defaultLabel { "Default" };

        /** Last-write time in ms since 1970 at full resolution (JUCE's own value on Linux is
            whole seconds); 0 when it cannot be read. */
        juce::int64 lastWriteTimeMs (const juce::File& file)
        {
            juce::int64 ms = 0;
            return Platform::lastWriteTimeMs (file, ms) ? ms : 0;
        }

        /** A file's time and identity, read together. */
        struct FileStamp
        {
            juce::int64 mtimeMs = 0;
            Platform::FileIdentity identity;
        };

        /** How the start-up write of a missing Default ended. */
        struct StartupWrite
        {
            bool written = false;   // this instance's Default is on disk now
            juce::String notice;    // why it could not be written; empty otherwise
        };

        /** Where the preset that a host state names is now, as the disk says. */
        struct LoadedFileAnswer
        {
            juce::File loaded;    // the preset, in the spelling the state stored
            juce::File missing;   // otherwise the path to remember as missing (empty: neither)
        };

        /** file is the key's path in the bank (by its text); a path that leads out of the bank
            through a link names no preset of the bank. Keys compare ignoring letter case, as
            favourites do: a preset renamed in letter case outside the plug-in is still the
            loaded one, and keeps the spelling the state stored, so that a save reports it as
            changed on disk rather than missing. */
        LoadedFileAnswer findLoadedFile (const juce::String& key, const juce::File& file, const juce::File& root)
        {
            if (Platform::leadsThroughLink (file, root))
                return {};

            auto found = Platform::existsAsFile (file) ? file : PresetStore::existingFileForKey (key);
            if (Platform::leadsThroughLink (found, root))
                found = juce::File();

            if (found.getFullPathName().isEmpty())
                return { {}, file };

            return { PresetStore::childFile (found.getParentDirectory(), file.getFileName()), {} };
        }
    }

    bool PresetSession::takeDiskTurn()
    {
        // Host threads may restore while the message thread loads a preset; the worker serves
        // one of them at a time.
        std::unique_lock<std::mutex> l (diskTurnLock);
        if (! diskTurnFree.wait_for (l, std::chrono::milliseconds (DiskWorker::defaultWaitMs), [this] { return ! diskBusy; }))
            return false;
        diskBusy = true;
        return true;
    }

    void PresetSession::releaseDiskTurn()
    {
        {
            const std::lock_guard<std::mutex> l (diskTurnLock);
            diskBusy = false;
        }
        diskTurnFree.notify_one();
    }

    template <typename Result>
    std::optional<Result> PresetSession::askDisk (std::function<Result()> job)
    {
        if (! takeDiskTurn())
            return std::nullopt;

        auto answer = disk.call<Result> (std::move (job));
        releaseDiskTurn();
        return answer;
    }

    PresetSession::PresetSession (juce::AudioProcessor& p, const ParameterRanges& r,
                                  juce::AudioProcessorValueTreeState& tree, AudioEngine& e, PresetValues& v,
                                  CallbackGate& gate)
        : processor (p), ranges (r), parameters (tree), engine (e), values (v), callbackGate (gate)
    {
    }

    PresetSession::~PresetSession() = default;

    //==============================================================================
    void PresetSession::writeMissingDefault()
    {
        auto record = values.captureValues (defaultLabel, "Loaded on every new instance of " + ParamIDs::productName
                                                              + ". An update keeps your own Default preset.");

        // Each value exactly as its parameter holds it.
        juce::StringArray ids;
        for (auto& [id, value] : record.params)
        {
            ids.add (id);
            if (auto* p = parameters.getParameter (id))
            {
                const auto& range = p->getNormalisableRange();
                value = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
            }
        }

        // An existing Default is the user's: a new version never replaces it, and the new one is
        // created only where nothing is, so that a Default that the user or another instance
        // writes meanwhile stays as it is.
        DiskWrite<StartupWrite> write ([record, copied = CopiedRanges (ranges, ids)]
        {
            StartupWrite w;
            const auto file = PresetStore::defaultPresetFile();
            if (file.getFullPathName().isNotEmpty() && file.exists() && ! file.isDirectory())
                return w;

            juce::String reason;
            PresetStore::WriteCommit commit;
            commit.createNew = true;
            commit.reason = &reason;

            switch (PresetStore::writePresetFileWith (file, record, &copied, commit))
            {
                case PresetStore::WriteResult::written:     w.written = true; break;
                case PresetStore::WriteResult::targetTaken: break;
                case PresetStore::WriteResult::refused:
                case PresetStore::WriteResult::failed:      w.notice = PresetStore::defaultWriteErrorText (file, reason); break;
            }
            return w;
        },
        [answers = lateAnswers.sender(), record, this] (StartupWrite w)
        {
            // The disk answered after the instance went on without it (a slow disk, or a mount
            // that hung on the write): the Default it wrote is shown once it is there.
            answers.send ([this, record, w]
            {
                if (w.written)
                    defaultLanded (record);
                else if (w.notice.isNotEmpty())
                    setStartupNotice (w.notice);
            });
        });

        // The bank may lie on a mount that stops answering. Without an answer within the bound
        // the instance starts as when no Default exists. A write that had not begun by then
        // never happens (a second instance may write its own meanwhile); one that had begun
        // lands, and its Default is shown then.
        if (! takeDiskTurn())
            return;

        const auto wait = write.run (disk);
        releaseDiskTurn();

        if (wait == DiskWrite<StartupWrite>::Wait::answered && write.answer().notice.isNotEmpty())
            setStartupNotice (write.answer().notice);
    }

    void PresetSession::defaultLanded (const PresetRecord& written)
    {
        const CallbackGate::Entry entry (callbackGate);
        if (! entry)
            return;

        // Shown only where the start-up Default would have been: after the start-up load found
        // none (under AAX the first editor loads it later, and finds it), with nothing restored
        // or loaded since and the parameters still as they were written. Anything else is what
        // the user or the host chose since.
        if (! startupDefaultDone || stateGeneration.load() != startupGeneration)
            return;

        {
            const juce::ScopedLock sl (lock);
            if (loadedFile.getFullPathName().isNotEmpty() || loadedName.isNotEmpty())
                return;
        }

        // A/B in use holds settings of the user's that seeding both slots would overwrite.
        if (abCompare.initialised[0] || abCompare.initialised[1])
            return;

        for (const auto& [id, value] : written.params)
            if (auto* p = parameters.getParameter (id); p != nullptr && id != ParamIDs::bypass)
                if (std::abs (p->getValue() - p->convertTo0to1 (value)) > 1.0e-6f)
                    return;

        applyStartupDefault (written);

        // An open editor takes the new name and baseline as it does after a restore.
        stateGeneration.fetch_add (1);
    }

    void PresetSession::loadStartupDefault()
    {
        loadStartupDefaultFrom ([this] { return readStartupDefault(); });
    }

    std::optional<PresetRecord> PresetSession::readStartupDefault()
    {
        // Without an answer within the bound the instance starts as when no Default exists.
        return askDisk<std::optional<PresetRecord>> ([]() -> std::optional<PresetRecord>
        {
            PresetRecord r;
            if (! PresetStore::readPresetFile (PresetStore::defaultPresetFile(), r))
                return std::nullopt;
            return r;
        }).value_or (std::nullopt);
    }

    void PresetSession::loadStartupDefaultFrom (const std::function<std::optional<PresetRecord>()>& read)
    {
        // Tried once per instance, whatever the outcome.
        if (startupDefaultDone)
            return;
        startupDefaultDone = true;

        startupGeneration = stateGeneration.load();

        auto r = read();
        if (! r.has_value() || r->params.empty())
            return;

        applyStartupDefault (std::move (*r));
    }

    void PresetSession::applyStartupDefault (PresetRecord r)
    {
        // The Default never switches Bypass on or off.
        if (const auto* bypass = parameters.getRawParameterValue (ParamIDs::bypass))
            r.params[ParamIDs::bypass] = bypass->load();
        else
            r.params.erase (ParamIDs::bypass);

        applyPreset (r, defaultLabel);

        const juce::ScopedLock sl (lock);
        loadedName = defaultLabel;
    }

    juce::String PresetSession::getStartupNotice()
    {
        const juce::ScopedLock sl (lock);
        return startupNotice;
    }

    juce::String PresetSession::takeStartupNotice()
    {
        const juce::ScopedLock sl (lock);
        auto notice = startupNotice;
        startupNotice.clear();
        return notice;
    }

    void PresetSession::setStartupNotice (const juce::String& notice)
    {
        const juce::ScopedLock sl (lock);
        startupNotice = notice;
    }

    //==============================================================================
    void PresetSession::applyPreset (const PresetRecord& r, const juce::String& label)
    {
        auto c = r;

        for (auto* parameter : processor.getParameters())
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (! PresetValues::isExcludedFromPresets (p->paramID) && p->paramID != ParamIDs::bypass
                    && c.params.find (p->paramID) == c.params.end())
                {
                    const auto& range = p->getNormalisableRange();
                    const float d = juce::jlimit (0.0f, 1.0f, p->getDefaultValue());
                    c.params[p->paramID] = range.snapToLegalValue (range.convertFrom0to1 (d));
                }

        values.applyValues (c);

        {
            const juce::ScopedLock sl (lock);
            cancelPendingSeeding();
        }

        abCompare.seedBoth (label);
        baselineFromLiveSlot();
    }

    void PresetSession::baselineFromLiveSlot()
    {
        const auto b = abCompare.baselines[(size_t) juce::jlimit (0, 1, abCompare.live)];
        if (b.empty())
            return;

        const juce::ScopedLock sl (lock);
        baseline = b;
    }

    bool PresetSession::lacksWindowWidth()
    {
        const juce::ScopedLock sl (lock);
        return ! parameters.state.hasProperty (ParamIDs::windowWidth);
    }

    std::pair<juce::int64, Platform::FileIdentity> PresetSession::readStamp (const juce::File& file)
    {
        if (file.getFullPathName().isEmpty())
            return { 0, {} };

        const auto stamp = askDisk<FileStamp> ([file]
        {
            return FileStamp { lastWriteTimeMs (file), Platform::FileIdentity::fromString (Platform::identityOf (file)) };
        });

        // Without an answer nothing is known of the version that is on disk.
        if (! stamp.has_value())
            return { unreadTimeMs, {} };

        return { stamp->mtimeMs, stamp->identity };
    }

    void PresetSession::setLoadedPreset (const juce::File& file, const juce::String& name)
    {
        const auto [mtimeMs, identity] = readStamp (file);
        setLoadedPreset (file, name, mtimeMs, identity);
    }

    juce::File PresetSession::unchangedLoadedDefault()
    {
        juce::File file;
        juce::int64 mtimeMs = 0;
        juce::String name;
        Platform::FileIdentity identity;
        getLoadedPreset (file, mtimeMs, name, identity);
        if (file.getFullPathName().isEmpty())
            return {};

        const auto unchanged = askDisk<bool> ([file, mtimeMs, identity]
        {
            return PresetStore::isDefaultPreset (file) && ! PresetStore::changedOnDisk (file, mtimeMs, identity);
        });

        return unchanged.value_or (false) ? file : juce::File();
    }

    void PresetSession::takeOwnWrite (const juce::File& file)
    {
        const auto [mtimeMs, identity] = readStamp (file);

        const juce::ScopedLock sl (lock);
        if (file.getFullPathName().isEmpty() || loadedFile != file)
            return;

        loadedMtimeMs = mtimeMs;
        loadedIdentity = identity;
    }

    void PresetSession::setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs,
                                         const Platform::FileIdentity& identity)
    {
        const juce::ScopedLock sl (lock);
        loadedFile = file;
        loadedMtimeMs = mtimeMs;
        loadedIdentity = identity;
        loadedName = name;
        missingPath = juce::File();
        missingName.clear();
    }

    void PresetSession::getLoadedPreset (juce::File& file, juce::int64& mtimeMs, juce::String& name)
    {
        const juce::ScopedLock sl (lock);
        file = loadedFile;
        mtimeMs = loadedMtimeMs;
        name = loadedName;
    }

    void PresetSession::getLoadedPreset (juce::File& file, juce::int64& mtimeMs, juce::String& name,
                                         Platform::FileIdentity& identity)
    {
        const juce::ScopedLock sl (lock);
        file = loadedFile;
        mtimeMs = loadedMtimeMs;
        name = loadedName;
        identity = loadedIdentity;
    }

    juce::String PresetSession::getLoadedName()
    {
        const juce::ScopedLock sl (lock);
        return loadedName;
    }

    juce::File PresetSession::getLoadedFile()
    {
        const juce::ScopedLock sl (lock);
        return loadedFile;
    }

    juce::int64 PresetSession::getLoadedMtimeMs()
    {
        const juce::ScopedLock sl (lock);
        return loadedMtimeMs;
    }

    void PresetSession::clearLoadedPreset()
    {
        const juce::ScopedLock sl (lock);
        loadedFile = juce::File();
        loadedMtimeMs = 0;
        loadedIdentity = {};
        missingPath = juce::File();
        missingName.clear();
    }

    void PresetSession::setMissingLoadedPath (const juce::File& path, const juce::String& name)
    {
        const juce::ScopedLock sl (lock);
        missingPath = path;
        missingName = name;
    }

    juce::File PresetSession::getMissingLoadedPath()
    {
        const juce::ScopedLock sl (lock);
        return missingName == loadedName ? missingPath : juce::File();
    }

    ValueMap PresetSession::getBaseline()
    {
        const juce::ScopedLock sl (lock);
        return baseline;
    }

    void PresetSession::setBaselineIfGeneration (const ValueMap& m, int generation)
    {
        if (m.empty())
            return;

        const juce::ScopedLock sl (lock);
        if (generation == stateGeneration.load() && m != baseline)
            baseline = m;
    }

    //==============================================================================
    void PresetSession::seedSlotsAfterRestore (const juce::String& label, const ValueMap& restoredBaseline)
    {
        const juce::ScopedLock sl (lock);

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            cancelPendingSeeding();
            abCompare.seedBoth (label);
            if (! restoredBaseline.empty())
                abCompare.baselines = { restoredBaseline, restoredBaseline };
            return;
        }

        // The slots belong to the message thread: leave the seeding to it.
        pendingSlotLabel = label;
        pendingSlotBaseline = restoredBaseline;
        pendingSlotSeed = true;
        slotSeeder.triggerAsyncUpdate();
    }

    void PresetSession::cancelPendingSeeding()
    {
        slotSeeder.cancelPendingUpdate();
        pendingSlotSeed = false;
        pendingSlotLabel.clear();
        pendingSlotBaseline.clear();
    }

    void PresetSession::cancelPendingSeedingNow()
    {
        const juce::ScopedLock sl (lock);
        cancelPendingSeeding();
    }

    void PresetSession::SlotSeeder::handleAsyncUpdate()
    {
        const CallbackGate::Entry entry (owner.callbackGate);
        if (! entry)
            return;

        juce::String label;
        ValueMap restored;

        {
            const juce::ScopedLock sl (owner.lock);
            if (! owner.pendingSlotSeed)
                return;

            label = owner.pendingSlotLabel;
            restored = owner.pendingSlotBaseline;
            owner.cancelPendingSeeding();
        }

        owner.abCompare.seedBoth (label);
        if (! restored.empty())
            owner.abCompare.baselines = { restored, restored };
    }

    //==============================================================================
    void PresetSession::writeState (juce::MemoryBlock& destData)
    {
        const juce::ScopedLock sl (lock);

        // copyState flushes the parameters into the tree and copies it under the tree's own lock.
        const auto file = loadedFile.getFullPathName().isNotEmpty() ? loadedFile : getMissingLoadedPath();
        const StateChunk::LoadedPreset loaded { loadedName, PresetStore::favouriteKeyFor (file), loadedMtimeMs };
        StateChunk::write (parameters.copyState(), loaded, baseline, parameters, destData);
    }

    void PresetSession::restoreState (const void* data, int sizeInBytes)
    {
        // The parse reads the tree's type, which a restore on another thread may be replacing.
        std::optional<StateChunk::Parsed> parsed;
        {
            const juce::ScopedLock sl (lock);
            parsed = StateChunk::parse (data, sizeInBytes, parameters, engine.getParameter (EngineParameter::transformers));
        }

        if (! parsed.has_value())
            return;

        const auto& xml = *parsed->xml;

        // The loaded preset: the key's path in the bank, and where the disk finds it, asked
        // before the lock is taken, so that a hung mount holds neither this thread beyond the
        // bound nor anyone who waits for the lock. Its time is the one stored with the project,
        // not the file's present one, so a file changed since then counts as changed on disk.
        const auto name = PresetStore::sanitiseText (xml.getStringAttribute (ParamIDs::loadedName));
        const auto key = xml.getStringAttribute (ParamIDs::loadedPath);
        const auto storedMtimeMs = StateChunk::leadingDecimal (xml.getStringAttribute (ParamIDs::loadedMtime));
        const auto keyFile = key.isNotEmpty() ? PresetStore::fileForLoadedPresetKey (key) : juce::File();

        std::optional<LoadedFileAnswer> where;
        if (keyFile.getFullPathName().isNotEmpty())
            where = askDisk<LoadedFileAnswer> ([key, keyFile, root = PresetStore::bankRoot()]
            {
                return findLoadedFile (key, keyFile, root);
            });

        const juce::ScopedLock sl (lock);

        // The snaps make the engine jump to the restored values instead of gliding.
        engine.requestSnap();
        parameters.replaceState (juce::ValueTree::fromXml (xml));
        values.settleOnTreeValues();
        engine.requestSnap();

        loadedName = name;
        clearLoadedPreset();

        if (keyFile.getFullPathName().isNotEmpty())
        {
            if (! where.has_value())
            {
                // The disk did not answer in time: the preset stays the one the project names,
                // with the time the project stored, neither called missing nor dropped, so that
                // a later SAVE still compares the file with that time.
                loadedFile = keyFile;
                loadedMtimeMs = storedMtimeMs;
            }
            else if (where->loaded.getFullPathName().isNotEmpty())
            {
                loadedFile = where->loaded;
                loadedMtimeMs = storedMtimeMs;
            }
            else if (where->missing.getFullPathName().isNotEmpty())
            {
                setMissingLoadedPath (where->missing, loadedName);
            }
        }

        auto restored = values.currentValues();
        for (const auto& [id, value] : parsed->baseline)
            if (const auto it = restored.find (id); it != restored.end())
                it->second = value;
        baseline = restored;

        seedSlotsAfterRestore (loadedName.isEmpty() ? initLabel : loadedName,
                               parsed->baselineRead ? restored : ValueMap {});
        stateGeneration.fetch_add (1);
    }
}
