# The tests that involve more than one thread. They run in the normal suite like every other
# test, and again under ThreadSanitizer (the configuration in tsan/, run by scripts/tsan.sh from
# tests/tsan/ThreadSanitizer.cmake). To add one, name it below, and add its source file when it
# lives in a file not listed yet: only these files are compiled under ThreadSanitizer.

# Source files (relative to tests/) holding thread tests.
set(VORN_THREAD_TEST_SOURCES
    presets/BankFoldersTest.cpp
    presets/BankPollThreadTest.cpp
    presets/BankWatcherTest.cpp
    presets/FavouritesTest.cpp
    browser/BrowserHungBankTest.cpp
    browser/BrowserHungFolderTest.cpp
    browser/BrowserHungOperationsTest.cpp
    browser/BrowserIndexTest.cpp
    browser/BrowserOperationsTest.cpp
    browser/BrowserStepTest.cpp
    browser/ProcessorLoadedPresetTest.cpp
    editor/ControlPanelAudioThreadTest.cpp
    editor/EditorHungDiskTest.cpp
    editor/EditorStateThreadTest.cpp
    engine/AtomicPeakTest.cpp
    plugin/AbCompareTest.cpp
    plugin/MessageThreadPauseTest.cpp
    plugin/ModelLatencyTest.cpp
    plugin/PresetFileTest.cpp
    plugin/PresetValuesTest.cpp
    plugin/SessionHungFolderTest.cpp
    plugin/ProcessorHungDiskTest.cpp
    plugin/ProcessorTest.cpp
    plugin/StateChunkTest.cpp
    platform/DiskWorkerTest.cpp
    platform/DiskWriteTest.cpp
    plugin/LastInstanceTeardownTest.cpp
    presets/SettingsFileTest.cpp
    presets/StaleTemporaryFilesTest.cpp)

# gtest names (wildcards allowed) of the thread tests.
set(VORN_THREAD_TESTS
    # The editor stores its width while a host thread copies the state.
    EditorStateThreads.*
    # A restore on a host thread leaves the A/B seeding to the message thread.
    AbCompare.*
    HostStateThreads.*
    # Destruction off the message thread.
    Processor.DestructionOnAnotherThreadWaitsForAMessageCallbackInProgress
    Processor.DestructionOffTheMessageThreadNeverWaitsForABlockedMessageThread
    # The parameter state built off the message thread while its timer runs (as LV2 hosts do).
    Processor.AParameterStateBuiltOffTheMessageThreadIsNeverReadByItsTimerUnordered
    # The pause of the message thread that a destructor takes, also under JUCE's own lock.
    MessageThreadPause.*
    # Blocks on the audio thread, the MATCH result taken by the message thread's timer.
    Processor.MatchHandOverFromTheAudioThreadBecomesOneGesture
    Processor.ResetWaitsForTheCallbackLock
    Processor.ABlockNeverWaitsForAnotherThreadThatHoldsTheCallbackLock
    # Latency: looked up during a prepare; reported by the timer or a prepare, one at a time.
    LatencyTable.TheTimerNeverSeesAHalfBuiltTableWhileAnotherThreadPrepares
    # The latency measurement of a rate, shared by instances that prepare at once.
    LatencyTable.InstancesPreparingAtOnceWaitForOneMeasurement
    # Latency reported by the timer or a prepare, one at a time.
    Processor.TheTimerReportsNoLatencyWhileAPrepareRuns
    Processor.PreparesOnAHostThreadWhileTheTimerRuns
    # Parameter listeners on other threads while stateLock is held.
    PresetValues.ParameterListenersNeverWaitForTheStateLock
    PresetValues.BaselineWriteBackIsRefusedAfterANewerRestore
    # The control panel's scope and meters while another thread runs audio.
    ControlPanelAudioThread.*
    # The loaded preset's file, time and name, written by one thread while another reads them.
    ProcessorLoadedPresetTest.FileTimeAndNameAreReadAtOneMoment
    # Meters: the audio thread raises a peak the editor takes.
    AtomicPeak.ATakenPeakNeverComesBackWhileTheAudioThreadRaises
    # A preset replaced by another program while it is read; a settings file read on a
    # thread that a pipe could block.
    PresetFile.AReadNeverFailsWhileAnotherProgramReplacesTheFile
    SettingsFile.OnlyARegularFileOfSensibleSizeIsRead
    # Processes creating the same new folders at once, and changing the settings file at once
    # under its lock, one waiting while the others take their turns.
    BankFolders.ProcessesCreatingTheSameFoldersAtOnceAllSucceed
    Favourites.InstancesStarringAtOnceKeepEveryOnesStars
    Favourites.AStarWaitsWhileOtherInstancesKeepChangingTheList
    # The preset bank's polling thread: passes while the message thread changes the bank, two
    # watchers at once, results handed over by message, destruction in the middle of a pass,
    # and a pass blocked in a read that is left to end by itself instead of being killed.
    BankWatch.*
    # A folder of the bank that hangs: the message thread waits for the polling thread with a
    # bound and takes the listing by message later.
    BrowserHungBank.*
    # The same for every other call the browser and the bank bar make into such a folder: a
    # worker asks it, and the message thread gives up after a bound.
    BrowserHungFolder.*
    # The bank operations run on the same worker, and their outcome comes back by message when
    # their write answers after the bound.
    BrowserHungOperations.*
    # The bank bar's steps and the browser's opening list the bank from the polling thread's
    # last walk while its passes run, never waiting for one.
    BrowserStep.*
    DiskWorker.*
    # A write waited for with a bound: its first change and its caller's giving up, decided in
    # one step on two threads; a late answer handed over from the worker.
    DiskWriteTest.*
    CommitGate.*
    # The loaded preset in a folder that hangs: a restore or a load on any thread asks it on
    # the session's worker, outside the session's lock, and gives up after a bound.
    SessionHungFolder.*
    # The editor's guide and preset folder rows, its opening width, the help switch and SIZE:
    # the Documents folder, the bank or the settings asked on the editor's worker, with a bound;
    # and closing the editor while its polling thread is held in a hung folder.
    EditorHungDisk.*
    # A new instance, its help switch and the bank's first tidy-up, asked on a worker with a bound.
    ProcessorHungDisk.*
    # The first use's tidy-up told to stop by another thread while it walks the bank.
    StaleTemporaryFiles.AStopRequestFromAnotherThreadEndsTheTidyUpAtTheNextEntry
    BankPollThread.*
    # The last instance stops and joins every thread of the plug-in: a running job, an idle
    # worker, a thread held in the system (waited for with the bound, the module kept loaded).
    LastInstanceTeardown.*
    BankPollThread.AWalkBlockedInTheSystemIsNeverKilledAndPostsNothing
    BankPollThread.AfterABlockedPassIsLeftBehindTheNextRunsOnAFreshThread
    # The same inside the browser: two browsers in one process, and a browser destroyed while
    # its pass walks the bank.
    BrowserIndex.DestroyingTheBrowserMidPassReturnsAtOnceAndPostsNothing
    BrowserIndex.TwoBrowsersInOneProcessSeeEachOthersChanges
    # The browser's own tag and description edits, with its polling thread running.
    BrowserIndex.TheBrowsersOwnTagAndDescriptionEditsAreNotChangesOnDisk
    # Bank operations that remove paths while a pass walks the bank.
    BrowserOps.SearchNeverShowsWhatAnOperationRemovedWhileAPassWalkedTheBank)
