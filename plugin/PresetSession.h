#pragma once

#include "core/PresetRecord.h"
#include "platform/DiskWorker.h"
#include "platform/FileIdentity.h"
#include "engine/AudioEngine.h"
#include "plugin/AbCompare.h"
#include "plugin/CallbackGate.h"
#include "plugin/PresetValues.h"
#include "presets/LateAnswers.h"
#include "presets/ParameterRanges.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

namespace vorn
{
    struct PluginProcessorTestAccess;

    /** The presets side of one instance: the loaded preset and the memo of its path when the
        file vanished, the baseline (the values the loaded preset brought, for "changed") and
        the generation that counts state restores, the startup Default and the notice its
        failure leaves for the first editor, the A/B slots and their seeding after a restore,
        and what the browser shows. Reads and writes the host state with StateChunk.

        Its lock (getLock) guards the loaded preset, the baseline and a pending A/B seeding. It
        is taken before the parameter tree's own locks, never after: nothing that runs inside a
        parameter or tree listener may take it. Never taken on the audio thread. The A/B slots
        and the rest are message-thread only.

        The disk is never asked while the lock is held, and never without a bound: the loaded
        preset's file may lie on a network or FUSE mount that stops answering, and whoever
        waits for the lock (a host thread, the editor) would hang with it. */
    class PresetSession
    {
    public:
        /** gate is the processor's: the deferred seeding enters it, the processor's destructor
            closes it. ranges are the processor's too: they decide how the startup Default
            writes its values. */
        PresetSession (juce::AudioProcessor& processor, const ParameterRanges& ranges,
                       juce::AudioProcessorValueTreeState& parameters, AudioEngine& engine, PresetValues& values,
                       CallbackGate& gate);
        ~PresetSession();

        juce::CriticalSection& getLock() noexcept { return lock; }

        //==============================================================================
        // Startup

        /** Writes the Default into the bank when none is there (or a folder is), with every
            preset parameter at its default, never replacing a Default that appears meanwhile; a
            failure leaves the startup notice. Waited for with DiskWorker's bound: a write that
            had not begun by then never happens; one that had begun lands later, and its Default
            is then shown as the start-up load would have shown it (defaultLanded). */
        void writeMissingDefault();
        /** Loads the startup Default into the parameters, once per instance, keeping Bypass. */
        void loadStartupDefault();
        /** As loadStartupDefault, with the Default read by read. */
        void loadStartupDefaultFrom (const std::function<std::optional<PresetRecord>()>& read);
        bool isStartupDefaultDone() const noexcept { return startupDefaultDone; }

        /** Why the Default could not be written, for the first editor; empty when it was. */
        juce::String getStartupNotice();
        /** The notice, once: it is empty afterwards. */
        juce::String takeStartupNotice();
        void setStartupNotice (const juce::String& notice);

        //==============================================================================
        // Presets, A/B and the baseline (message thread)

        /** Applies a preset (missing entries reset to their defaults, Bypass excepted), then
            fills both A/B slots with it under label and takes the live slot's baseline. */
        void applyPreset (const PresetRecord& r, const juce::String& label);
        void baselineFromLiveSlot();

        AbCompare& getAbCompare() noexcept { return abCompare; }

        /** True while no editor has stored its window width in the state. Takes the lock. */
        bool lacksWindowWidth();

        /** The stored time of a loaded preset whose file did not answer in time. No file has
            it, so a SAVE reports the preset as changed on disk rather than overwriting what
            another program may have written meanwhile (a time of 0 would let it through); it
            also survives the host state. */
        static constexpr juce::int64 unreadTimeMs = std::numeric_limits<juce::int64>::max();

        // The loaded preset; each takes the lock.
        /** As the four-argument form, with the file's time and identity read now (before the
            lock, waiting for the disk no longer than DiskWorker's bound; unreadTimeMs and an
            unknown identity without an answer). */
        void setLoadedPreset (const juce::File& file, const juce::String& name);
        /** As setLoadedPreset, with the stored time and identity given instead of read from the
            file (an unknown identity leaves the changed-on-disk test to the time). */
        void setLoadedPreset (const juce::File& file, const juce::String& name, juce::int64 mtimeMs,
                              const Platform::FileIdentity& identity = {});
        /** The loaded preset when it is the Default and unchanged on disk since it was loaded
            or last saved (the SAVE rule), asked with the bound before the plug-in rewrites the
            Default itself: after that write the file's time is the plug-in's, and another
            program's change would be hidden from the next SAVE. Empty when it is not, or when
            the disk did not answer in time. */
        juce::File unchangedLoadedDefault();
        /** After the plug-in's own write into file: when file is still the loaded preset, its
            new time and identity become the loaded ones (read as setLoadedPreset reads them),
            so that the write does not count as a change on disk. */
        void takeOwnWrite (const juce::File& file);
        /** Where a disk job started by someone the session may outlive (an editor) sends what
            the session itself must still do once the disk answers. */
        LateAnswers::Sender lateAnswersSender() const { return lateAnswers.sender(); }
        /** File, stored time and name at one moment (one acquisition of the lock). */
        void getLoadedPreset (juce::File& file, juce::int64& mtimeMs, juce::String& name);
        /** The same, with the file's identity as it was loaded or last saved. */
        void getLoadedPreset (juce::File& file, juce::int64& mtimeMs, juce::String& name,
                              Platform::FileIdentity& identity);
        juce::String getLoadedName();
        juce::File getLoadedFile();
        juce::int64 getLoadedMtimeMs();
        void clearLoadedPreset();
        void setMissingLoadedPath (const juce::File& path, const juce::String& name);
        /** The remembered path of a vanished preset, while the loaded name is still the one it
            had. */
        juce::File getMissingLoadedPath();

        ValueMap getBaseline();
        /** The editor's baseline write-back: refused when a state was restored since the editor
            read generation, so a stale editor cannot overwrite the restored baseline. */
        void setBaselineIfGeneration (const ValueMap& m, int generation);
        /** Counts the state restores. Any thread. */
        int getStateGeneration() const noexcept { return stateGeneration.load(); }

        /** Whether the browser shows the favourites (message thread). */
        bool isBrowserInFavourites() const noexcept { return browserInFavourites; }
        void setBrowserInFavourites (bool shown) noexcept { browserInFavourites = shown; }

        //==============================================================================
        // Host state

        /** The state block: parameters, loaded preset and baseline. Takes the lock. */
        void writeState (juce::MemoryBlock& destData);
        /** Restores a block that the reader accepts; ignores any other. Takes the lock. Any
            thread: off the message thread the A/B seeding is left to the message thread. Where
            the loaded preset lies is asked between parsing and applying, without the lock and
            with DiskWorker's bound. */
        void restoreState (const void* data, int sizeInBytes);

        /** Called by a restore (holding the lock): seeds both A/B slots now on the message
            thread, otherwise leaves the seeding to the message thread. */
        void seedSlotsAfterRestore (const juce::String& label, const ValueMap& restoredBaseline);

        /** Drops a seeding still waiting for the message thread (the destructor's first step). */
        void cancelPendingSeedingNow();

    private:
        /** Runs job on the disk worker: the answer, or none when it did not come within the
            bound. Any thread, one at a time: a caller waits at most one bound for another's
            call to end, then at most one for its own. Never called holding lock. */
        template <typename Result>
        std::optional<Result> askDisk (std::function<Result()> job);

        /** The worker for one caller at a time: false when another's call did not end within
            the bound. */
        bool takeDiskTurn();
        void releaseDiskTurn();

        /** The start-up Default as loadStartupDefault applies it (Bypass kept, "Default"). */
        void applyStartupDefault (PresetRecord r);

        /** Message thread: the start-up write of the Default landed after the instance went on
            without it. Loads it as the start-up load would have, while nothing else took its
            place since. */
        void defaultLanded (const PresetRecord& written);

        /** The file's last-write time and identity, asked with the bound; unreadTimeMs and an
            unknown identity without an answer. Never called holding lock. */
        std::pair<juce::int64, Platform::FileIdentity> readStamp (const juce::File& file);

        /** Drops a seeding still waiting for the message thread; a newer one is about to
            happen. Holding the lock. */
        void cancelPendingSeeding();

        /** Reads the startup Default from the bank: the record, or nothing when it is missing,
            unreadable or empty, or did not answer within DiskWorker's bound. */
        std::optional<PresetRecord> readStartupDefault();

        /** Runs a seeding of the A/B slots that a restore on another thread left for the
            message thread. */
        class SlotSeeder : public juce::AsyncUpdater
        {
        public:
            explicit SlotSeeder (PresetSession& s) : owner (s) {}
            ~SlotSeeder() override { cancelPendingUpdate(); }
            void handleAsyncUpdate() override;

        private:
            PresetSession& owner;
        };

        friend struct PluginProcessorTestAccess;

        juce::AudioProcessor& processor;
        const ParameterRanges& ranges;
        juce::AudioProcessorValueTreeState& parameters;
        AudioEngine& engine;
        PresetValues& values;
        CallbackGate& callbackGate;

        juce::CriticalSection lock;

        // Guarded by lock.
        juce::File loadedFile;
        juce::int64 loadedMtimeMs = 0;
        Platform::FileIdentity loadedIdentity;
        juce::String loadedName;
        juce::File missingPath;
        juce::String missingName;
        juce::String startupNotice;
        ValueMap baseline;
        juce::String pendingSlotLabel;
        ValueMap pendingSlotBaseline;
        bool pendingSlotSeed = false;       // a seeding waits for the message thread

        std::atomic<int> stateGeneration { 0 };

        bool startupDefaultDone = false;    // message thread
        int startupGeneration = 0;          // message thread: stateGeneration at the start-up load
        bool browserInFavourites = false;   // message thread

        // One caller of disk at a time.
        std::mutex diskTurnLock;
        std::condition_variable diskTurnFree;
        bool diskBusy = false;              // guarded by diskTurnLock
        DiskWorker disk;

        /** Answers of disk jobs that came after the bound (the start-up write of the Default). */
        LateAnswers lateAnswers;

        AbCompare abCompare { values };     // message thread
        SlotSeeder slotSeeder { *this };

        JUCE_DECLARE_NON_COPYABLE (PresetSession)
    };
}
