/*
 * Tests the processor's preset-value layer through a TestHost. It covers which parameters presets
 * skip, how captureValues and captureAbState turn live parameter values into a PresetRecord, and
 * how applyValues and applyPreset write a record back with host gestures. It also covers the
 * startup Default, the loaded-file and missing-path bookkeeping, the generation check on baseline
 * write-back, and the rule that parameter listeners never block on the state lock. Most tests set
 * parameters through the host, act on the processor, then read raw values back from the value tree
 * state.
 */
#include "core/ParamIDs.h"
#include "support/GestureCounter.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vorn;

namespace
{
    // Reads the atomic raw value straight from the value tree state; the id must name an existing
    // parameter, because the returned pointer is dereferenced without a check.
    float raw (PluginProcessor& p, const juce::String& id)
    {
        return p.getValueTreeState().getRawParameterValue (id)->load();
    }

    // Gives the host-facing parameter index, which is the key GestureCounter uses for its begin,
    // end and change records.
    int indexOf (PluginProcessor& p, const juce::String& id)
    {
        return p.getValueTreeState().getParameter (id)->getParameterIndex();
    }

    // The separator used in composite preset names; captureValues keeps only the text before its
    // first occurrence as the name.
    const juce::String dash { juce::CharPointer_UTF8 (" \xe2\x80\x94 ") };

    /** A scratch folder removed at the end of the test. */
    struct ScratchFolder
    {
        // getNonexistentChildFile picks an unused name under the temp directory, so leftovers from
        // an earlier run do not collide with this folder.
        ScratchFolder()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vorn_presetvalues", {}, false))
        {
            folder.createDirectory();
        }

        // Removing the folder in the destructor clears it even when a fatal assertion leaves the
        // test early.
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File folder;
    };
}

// Checks every parameter id, so any parameter beyond these three that is excluded, or any of the
// three that is not, fails with its id in the trace.
TEST (PresetValues, ExcludedParameters)
{
    const juce::StringArray excluded { ParamIDs::match, ParamIDs::transformers, ParamIDs::divisionOld };

    TestHost host;
    for (const auto& id : host.processor().getParameterIds())
    {
        SCOPED_TRACE (id.toStdString());
        EXPECT_EQ (PluginProcessor::isExcludedFromPresets (id), excluded.contains (id));
    }

    // An id that belongs to no parameter is not reported as excluded.
    EXPECT_FALSE (PluginProcessor::isExcludedFromPresets ("ov_vorn_unknown_s"));
}

TEST (PresetValues, CapturesPresetsSlotsAndCurrentValues)
{
    TestHost host;
    auto& p = host.processor();
    host.setParameter (ParamIDs::output, -6.0f);
    host.setParameter (ParamIDs::bypass, 1.0f);
    host.setParameter (ParamIDs::match, 1.0f);
    host.setParameter (ParamIDs::model, 2.0f);

    // The name "Pad — MID — L" comes back as "Pad", and the note loses its leading "Saved in L
    // mode. " sentence, leaving "Warm".
    const auto r = p.captureValues ("Pad" + dash + "MID" + dash + "L", "Saved in L mode. Warm");
    EXPECT_EQ (r.name, "Pad");
    EXPECT_EQ (r.note, "Warm");
    EXPECT_TRUE (r.tags.isEmpty());
    EXPECT_EQ (r.fmt, 1);
    // 13 entries: the 16 parameters (see currentValues below) minus the three excluded ones.
    ASSERT_EQ (r.params.size(), 13u);
    for (const auto& id : p.getParameterIds())
    {
        SCOPED_TRACE (id.toStdString());
        if (PluginProcessor::isExcludedFromPresets (id))
            EXPECT_EQ (r.params.count (id), 0u);
        else
            EXPECT_EQ (r.params.at (id), raw (p, id));
    }
    // Bypass is captured in a preset, unlike Match.
    EXPECT_EQ (r.params.at (ParamIDs::bypass), 1.0f);
    EXPECT_EQ (r.params.at (ParamIDs::output), -6.0f);

    // The A/B state also has 13 entries but a different set: Bypass is dropped and Match is kept,
    // while Transformers and the old Division stay out.
    const auto ab = p.captureAbState();
    EXPECT_EQ (ab.name, "");
    EXPECT_EQ (ab.note, "");
    EXPECT_EQ (ab.params.size(), 13u);
    EXPECT_EQ (ab.params.count (ParamIDs::bypass), 0u);
    EXPECT_EQ (ab.params.at (ParamIDs::match), 1.0f);
    EXPECT_EQ (ab.params.count (ParamIDs::transformers), 0u);
    EXPECT_EQ (ab.params.count (ParamIDs::divisionOld), 0u);

    // currentValues applies no exclusions, so it holds all 16 parameters.
    const auto all = p.currentValues();
    ASSERT_EQ (all.size(), 16u);
    for (const auto& id : p.getParameterIds())
        EXPECT_EQ (all.at (id), raw (p, id));
}

TEST (PresetValues, ApplySendsOneGesturePerChangedParameterAndNoneForEqualValues)
{
    TestHost host;
    auto& p = host.processor();
    GestureCounter gestures;
    p.addListener (&gestures);

    auto r = p.captureValues ({}, {});
    r.params[ParamIDs::output] = -6.004f;            // off the 0.01 grid: snapped
    r.params[ParamIDs::bits] = 3.0f;
    r.params[ParamIDs::bypass] = 1.0f;                // presets carry Bypass
    r.params[ParamIDs::match] = 1.0f;                 // never set by a preset
    r.params[ParamIDs::transformers] = 0.0f;
    r.params[ParamIDs::divisionOld] = 3.0f;
    r.params["ov_vorn_unknown_s"] = 1.0f;

    // Match, Transformers, the old Division and the unknown id are all ignored, so only three
    // parameters actually change.
    p.applyValues (r);

    const juce::StringArray changed { ParamIDs::output, ParamIDs::bits, ParamIDs::bypass };
    for (const auto& id : p.getParameterIds())
    {
        SCOPED_TRACE (id.toStdString());
        // Each changed parameter must see exactly one begin, one end and one change; every other
        // parameter sees none.
        const int expected = changed.contains (id) ? 1 : 0;
        const int i = indexOf (p, id);
        EXPECT_EQ (gestures.count (gestures.begins, i), expected);
        EXPECT_EQ (gestures.count (gestures.ends, i), expected);
        EXPECT_EQ (gestures.count (gestures.changes, i), expected);
    }

    auto* output = p.getValueTreeState().getParameter (ParamIDs::output);
    EXPECT_EQ (raw (p, ParamIDs::output), output->getNormalisableRange().snapToLegalValue (-6.004f));
    EXPECT_NEAR (raw (p, ParamIDs::output), -6.0f, 1e-5f);
    EXPECT_EQ (raw (p, ParamIDs::bits), 3.0f);
    EXPECT_EQ (raw (p, ParamIDs::bypass), 1.0f);
    // Match keeps its default of 0 and Transformers keeps 1, although the record asked for the
    // opposite values.
    EXPECT_EQ (raw (p, ParamIDs::match), 0.0f);
    EXPECT_EQ (raw (p, ParamIDs::transformers), 1.0f);
    EXPECT_NE (raw (p, ParamIDs::divisionOld), 3.0f);

    // The engine hears each change through the parameter listener.
    EXPECT_EQ (p.getEngine().getParameter (EngineParameter::bits), 3.0f);
    EXPECT_EQ (p.getEngine().getParameter (EngineParameter::bypass), 1.0f);

    // Reapplying a freshly captured state compares equal for every entry, so no gesture starts at
    // all.
    gestures.clear();
    p.applyValues (p.captureValues ({}, {}));
    EXPECT_EQ (gestures.total(), 0);

    p.removeListener (&gestures);
}

TEST (PresetValues, CaptureAndApplyRoundTrip)
{
    TestHost host;
    auto& p = host.processor();

    // Twelve settings spread over the parameters, so that enough entries differ from the defaults
    // to make the round trip meaningful.
    const std::pair<juce::String, float> settings[] = {
        { ParamIDs::model, 3.0f }, { ParamIDs::bits, 5.0f }, { ParamIDs::rate, 2.0f },
        { ParamIDs::multiply, 1.0f }, { ParamIDs::zxChannels, 1.0f }, { ParamIDs::hold, 2.0f },
        { ParamIDs::holdRate, 3.7f }, { ParamIDs::holdSegment, 23.0f }, { ParamIDs::input, 4.5f },
        { ParamIDs::mix, 37.5f }, { ParamIDs::output, -7.25f }, { ParamIDs::division, 4.0f },
    };
    for (const auto& [id, v] : settings)
        host.setParameter (id, v);

    const auto saved = p.captureValues ("Round", "trip");
    // An empty record resets every entry it lacks, for example holdSegment to 50 and model to 0.
    p.applyPreset ({}, "INIT");                       // everything but Bypass back to defaults
    EXPECT_EQ (raw (p, ParamIDs::holdSegment), 50.0f);
    EXPECT_EQ (raw (p, ParamIDs::model), 0.0f);

    const auto defaults = p.captureValues ({}, {});
    size_t differing = 0;
    for (const auto& [id, v] : saved.params)
        differing += defaults.params.at (id) != v ? 1u : 0u;
    // Guards against a round trip that would pass trivially because nothing differs from the
    // defaults.
    ASSERT_GE (differing, 10u);

    GestureCounter gestures;
    p.addListener (&gestures);
    p.applyValues (saved);
    // One gesture per differing entry shows that applyValues leaves equal values alone.
    EXPECT_EQ (gestures.begins.size(), differing);
    p.removeListener (&gestures);

    // Capturing again returns exactly the saved map, so apply followed by capture introduces no
    // drift from snapping.
    EXPECT_EQ (p.captureValues ("Round", "trip").params, saved.params);
    for (const auto& [id, v] : settings)
        EXPECT_NEAR (raw (p, id), v, 1e-4f) << id;
}

TEST (PresetValues, ApplySnapsTheSmoothedParametersBeforeAndAfter)
{
    TestHost host;
    ASSERT_TRUE (host.prepare (48000.0, 512));
    auto& p = host.processor();
    auto& slots = host.engine().getSlots();

    // An ordinary change glides: the approach has not reached its target after a refresh.
    host.setParameter (ParamIDs::mix, 40.0f);
    host.engine().refreshSlots();
    // The glide is visible here: after one refresh, current has not yet reached target, which is
    // what the snaps below must prevent.
    EXPECT_NE (slots[SmoothingSlots::mixSlot].current, slots[SmoothingSlots::mixSlot].target);

    // An audio block that runs while the values are being set consumes the first snap; the
    // second covers what was set after it.
    struct MidApplyBlock : juce::AudioProcessorListener
    {
        // Runs refreshSlots once, from inside the first parameter-change callback, standing in for
        // an audio block that runs in the middle of applyValues.
        explicit MidApplyBlock (TestHost& h) : host (h) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            if (! ran)
            {
                ran = true;
                host.engine().refreshSlots();
                const auto& s = host.engine().getSlots()[SmoothingSlots::inputSlot];
                // Snapped means the slot jumped straight to its target and its ramp position was
                // reset to 0.
                inputSnapped = s.current == s.target && s.rampPos == 0;
            }
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        TestHost& host;
        bool ran = false;
        bool inputSnapped = false;
    } block (host);

    auto r = p.captureValues ({}, {});
    r.params[ParamIDs::input] = -6.0f;    // set first (map order)
    r.params[ParamIDs::output] = -6.0f;   // set later

    p.addListener (&block);
    // The listener is attached only for the apply, so the single refresh it runs falls inside
    // applyValues.
    p.applyValues (r);
    p.removeListener (&block);

    ASSERT_TRUE (block.ran);
    EXPECT_TRUE (block.inputSnapped);

    // A refresh after the apply must find Output snapped as well, which needs a second snap queued
    // after the last value is set.
    host.engine().refreshSlots();
    const auto& out = slots[SmoothingSlots::outputSlot];
    EXPECT_EQ (out.current, out.target);
    EXPECT_EQ (out.rampPos, 0);
}

TEST (PresetValues, ApplyPresetResetsMissingEntriesButNotBypassMatchOrTransformers)
{
    TestHost host;
    auto& p = host.processor();
    host.setParameter (ParamIDs::holdSegment, 70.0f);
    host.setParameter (ParamIDs::output, -3.0f);
    host.setParameter (ParamIDs::bypass, 1.0f);
    host.setParameter (ParamIDs::match, 1.0f);
    host.setParameter (ParamIDs::transformers, 0.0f);

    PresetRecord r;
    r.params[ParamIDs::model] = 1.0f;
    r.params[ParamIDs::match] = 0.0f;
    r.params[ParamIDs::transformers] = 1.0f;
    // The record carries only model, Match and Transformers; every other entry is missing.
    p.applyPreset (r, "Pad");

    EXPECT_EQ (raw (p, ParamIDs::model), 1.0f);
    // Missing entries go back to their defaults: holdSegment from 70 to 50, and output from -3 to
    // 0.
    EXPECT_EQ (raw (p, ParamIDs::holdSegment), 50.0f);
    EXPECT_EQ (raw (p, ParamIDs::output), 0.0f);
    // Bypass survives because the record lacks it; Match and Transformers keep their pre-load
    // values even though the record carries them.
    EXPECT_EQ (raw (p, ParamIDs::bypass), 1.0f);
    EXPECT_EQ (raw (p, ParamIDs::match), 1.0f);
    EXPECT_EQ (raw (p, ParamIDs::transformers), 0.0f);

    // Both slots and the baseline follow the load.
    const auto now = p.currentValues();
    // Both A/B slots are marked initialised, labelled with the preset name, and given the current
    // values as their baseline and the A/B capture as their parameters.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (p.abCompare().initialised[(size_t) i]);
        EXPECT_EQ (p.abCompare().labels[(size_t) i], "Pad");
        EXPECT_EQ (p.abCompare().baselines[(size_t) i], now);
        EXPECT_EQ (p.abCompare().slots[(size_t) i].params, p.captureAbState().params);
    }
    EXPECT_EQ (p.getBaseline(), now);

    // A preset that carries Bypass sets it.
    r.params[ParamIDs::bypass] = 0.0f;
    // The same record, now holding Bypass = 0, turns Bypass off.
    p.applyPreset (r, "Pad");
    EXPECT_EQ (raw (p, ParamIDs::bypass), 0.0f);
}

TEST (PresetValues, LoadingEqualValuesSendsNoGestureYetReseedsSlotsAndBaseline)
{
    TestHost host;
    auto& p = host.processor();
    host.setParameter (ParamIDs::output, -2.0f);
    // Non-default labels are set first so the test can see the load overwrite them.
    p.abCompare().labels = { "A", "B" };

    GestureCounter gestures;
    p.addListener (&gestures);
    p.applyPreset (p.captureValues ({}, {}), "Same");
    p.removeListener (&gestures);

    // No gestures are sent because no value changed, yet both labels and the baseline are
    // reseeded.
    EXPECT_EQ (gestures.total(), 0);
    EXPECT_EQ (p.abCompare().labels[0], "Same");
    EXPECT_EQ (p.abCompare().labels[1], "Same");
    EXPECT_EQ (p.getBaseline(), p.currentValues());
}

TEST (PresetValues, StartupDefaultRunsOnceKeepsBypassAndNamesTheState)
{
    {
        TestHost plain;
        // Under the default wrapper type the startup Default counts as done right after
        // construction.
        EXPECT_TRUE (PluginProcessorTestAccess::startupDefaultDone (plain.processor()));
    }

    TestHost host (juce::AudioProcessor::wrapperType_AAX);
    auto& p = host.processor();
    EXPECT_FALSE (PluginProcessorTestAccess::startupDefaultDone (p));    // the first editor does it

    // Bypass and holdSegment are moved first, to show that the load keeps the former and resets
    // the latter.
    host.setParameter (ParamIDs::bypass, 1.0f);
    host.setParameter (ParamIDs::holdSegment, 80.0f);

    int reads = 0;
    // The reader counts its calls so the test can prove the Default is read only once.
    auto reader = [&reads]() -> std::optional<PresetRecord>
    {
        ++reads;
        PresetRecord r;
        r.name = "Default";
        r.params[ParamIDs::bypass] = 0.0f;
        r.params[ParamIDs::output] = -3.0f;
        r.params[ParamIDs::model] = 2.0f;
        return r;
    };

    PluginProcessorTestAccess::loadStartupDefaultFrom (p, reader);
    EXPECT_EQ (reads, 1);
    // The Default's Bypass = 0 is not applied; output and model are applied; holdSegment, which
    // the record lacks, returns to 50.
    EXPECT_EQ (raw (p, ParamIDs::bypass), 1.0f);
    EXPECT_EQ (raw (p, ParamIDs::output), -3.0f);
    EXPECT_EQ (raw (p, ParamIDs::model), 2.0f);
    EXPECT_EQ (raw (p, ParamIDs::holdSegment), 50.0f);
    EXPECT_EQ (p.getLoadedName(), "Default");
    // A Default delivered by a reader leaves no loaded file, only the name.
    EXPECT_EQ (p.getLoadedFile(), juce::File());
    EXPECT_EQ (p.abCompare().labels[0], "Default");
    EXPECT_EQ (p.abCompare().labels[1], "Default");
    EXPECT_EQ (p.getBaseline(), p.currentValues());

    // Opening the editor again never loads it a second time.
    host.setParameter (ParamIDs::output, 5.0f);
    // Both routes, the test hook and loadStartupDefault, find the work done: the reader is not
    // called again, and output keeps the 5 set after the first load.
    PluginProcessorTestAccess::loadStartupDefaultFrom (p, reader);
    p.loadStartupDefault();
    EXPECT_EQ (reads, 1);
    EXPECT_EQ (raw (p, ParamIDs::output), 5.0f);

    // A Default that is missing or empty leaves the instance as it was, and is not tried again.
    for (const bool empty : { false, true })
    {
        // A fresh AAX host for each case, so that the startup Default has not yet run.
        TestHost other (juce::AudioProcessor::wrapperType_AAX);
        auto& q = other.processor();
        const auto before = q.currentValues();
        PluginProcessorTestAccess::loadStartupDefaultFrom (q, [empty]() -> std::optional<PresetRecord>
        {
            // An empty record and no record at all must behave the same.
            if (empty)
                return PresetRecord {};
            return std::nullopt;
        });
        EXPECT_TRUE (PluginProcessorTestAccess::startupDefaultDone (q));
        EXPECT_EQ (q.currentValues(), before);
        EXPECT_EQ (q.getLoadedName(), "");
        // The A/B state keeps its untouched look: label INIT and slot not initialised.
        EXPECT_EQ (q.abCompare().labels[0], "INIT");
        EXPECT_FALSE (q.abCompare().initialised[0]);
    }
}

TEST (PresetValues, LoadedPresetBookkeepingAndTheMissingPathMemo)
{
    ScratchFolder scratch;
    const auto pad = scratch.folder.getChildFile ("Pad.VORNPreset");
    // The file's contents do not matter; only its modification time is checked.
    ASSERT_TRUE (pad.replaceWithText ("x"));

    // A modification time with milliseconds: kept to the millisecond.
    const timespec times[2] = { { 1700000000, 123456789 }, { 1700000000, 123456789 } };
    // utimensat sets the access and modification times with nanoseconds: 1700000000 s plus
    // 123456789 ns reads back as 1700000000123 ms, with the sub-millisecond part cut off.
    ASSERT_EQ (utimensat (AT_FDCWD, pad.getFullPathName().toRawUTF8(), times, 0), 0);

    TestHost host (juce::AudioProcessor::wrapperType_AAX);   // no startup Default: nothing loaded yet
    auto& p = host.processor();
    EXPECT_EQ (p.getLoadedName(), "");
    EXPECT_EQ (p.getLoadedFile(), juce::File());

    p.setLoadedPreset (pad, "Pad");
    EXPECT_EQ (p.getLoadedFile(), pad);
    EXPECT_EQ (p.getLoadedName(), "Pad");
    EXPECT_EQ (p.getLoadedMtimeMs(), 1700000000123);

    const auto gone = scratch.folder.getChildFile ("Gone.VORNPreset");
    p.setLoadedPreset (gone, "Gone");
    // A path with no file behind it gives a modification time of 0.
    EXPECT_EQ (p.getLoadedMtimeMs(), 0);

    p.clearLoadedPreset();
    EXPECT_EQ (p.getLoadedFile(), juce::File());
    EXPECT_EQ (p.getLoadedMtimeMs(), 0);
    EXPECT_EQ (p.getLoadedName(), "Gone");             // the name stays

    // The memo holds while the loaded name is the one it was taken under.
    p.setMissingLoadedPath (gone, "Gone");
    EXPECT_EQ (p.getMissingLoadedPath(), gone);
    p.setMissingLoadedPath (gone, "gone");             // exact comparison
    // The case mismatch makes the call drop the memo rather than keep the earlier one.
    EXPECT_EQ (p.getMissingLoadedPath(), juce::File());
    p.setMissingLoadedPath (gone, "Gone");

    p.setLoadedPreset (pad, "Pad");                    // another preset loaded: the memo lapses
    EXPECT_EQ (p.getMissingLoadedPath(), juce::File());

    // The loaded name is now "Pad", so a memo offered under "Gone" is refused.
    p.setMissingLoadedPath (gone, "Gone");             // taken under another name
    EXPECT_EQ (p.getMissingLoadedPath(), juce::File());

    // Accepted because "Pad" is the current loaded name, then dropped when the loaded file is
    // cleared.
    p.setMissingLoadedPath (gone, "Pad");
    p.clearLoadedPreset();                             // forgetting the file forgets the memo
    EXPECT_EQ (p.getMissingLoadedPath(), juce::File());
}

TEST (PresetValues, WindowWidthTellsWhetherAnEditorWasOpen)
{
    TestHost host;
    auto& p = host.processor();
    // A processor that no editor has touched has no windowWidth property in its state.
    EXPECT_TRUE (p.lacksWindowWidth());

    // The property is set directly on the state tree, as an editor would record its width.
    p.getValueTreeState().state.setProperty (ParamIDs::windowWidth, 900, nullptr);
    EXPECT_FALSE (p.lacksWindowWidth());

    TestHost restored;
    restored.restoreState (host.saveState());
    // The property travels through saveState and restoreState, so a restored instance also reports
    // that an editor was open.
    EXPECT_FALSE (restored.processor().lacksWindowWidth());
}

TEST (PresetValues, BaselineWriteBackIsRefusedAfterANewerRestore)
{
    TestHost host;
    auto& p = host.processor();
    // Loading a preset first gives the processor a baseline to edit.
    p.applyPreset (p.captureValues ({}, {}), "Pad");

    const int seen = p.getStateGeneration();
    auto edited = p.getBaseline();
    edited[ParamIDs::output] = -1.0f;
    // The generation passed matches the current one, so the edited baseline is accepted.
    p.setBaselineIfGeneration (edited, seen);
    EXPECT_EQ (p.getBaseline(), edited);

    p.setBaselineIfGeneration ({}, seen);              // an empty map never replaces it
    EXPECT_EQ (p.getBaseline(), edited);

    host.setParameter (ParamIDs::output, -9.0f);
    const auto state = host.saveState();
    // The restore runs on another thread, as a host may do it; it must raise the generation by
    // exactly one.
    std::thread restore ([&] { host.restoreState (state); });
    restore.join();
    ASSERT_EQ (p.getStateGeneration(), seen + 1);
    const auto restoredBaseline = p.getBaseline();
    ASSERT_FALSE (restoredBaseline.empty());

    auto stale = edited;
    stale[ParamIDs::output] = -2.0f;
    // A write-back tagged with the generation seen before the restore is refused, and the restored
    // baseline stays.
    p.setBaselineIfGeneration (stale, seen);
    EXPECT_EQ (p.getBaseline(), restoredBaseline);

    // The same map tagged with the current generation is accepted.
    p.setBaselineIfGeneration (stale, seen + 1);
    EXPECT_EQ (p.getBaseline(), stale);
}

TEST (PresetValues, ParameterListenersNeverWaitForTheStateLock)
{
    // The parameter tree calls its listeners under its own locks, and a state call holds the
    // state lock while it takes the tree's. A listener that waited for the state lock could
    // therefore deadlock against a restore; here it must get through while the lock is held.
    TestHost host;
    auto& p = host.processor();
    std::atomic<bool> finished { false };
    std::thread automation;

    {
        // The test thread holds the state lock for this whole block while another thread sets two
        // parameters.
        const juce::ScopedLock lock (p.stateLock());
        automation = std::thread ([&] {
            host.setParameter (ParamIDs::output, -3.0f);
            host.setParameter (ParamIDs::model, 1.0f);
            finished = true;
        });

        // Polls for up to 500 × 10 ms = 5 s, so a listener that waits for the lock fails the test
        // instead of hanging it.
        for (int i = 0; i < 500 && ! finished; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        // Checked while the lock is still held, so a pass means the automation finished without
        // it.
        EXPECT_TRUE (finished.load());
    }

    automation.join();
    // The engine received both values, so the listener path delivered them while the lock was
    // taken.
    EXPECT_EQ (p.getEngine().getParameter (EngineParameter::output), -3.0f);
    EXPECT_EQ (p.getEngine().getParameter (EngineParameter::model), 1.0f);
}
