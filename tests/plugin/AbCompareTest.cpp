/*
 * Tests the A/B compare returned by PluginProcessor::abCompare(): two slots, each holding params,
 * a label, a baseline and an initialised flag, plus a live index, select, copyToOther and
 * seedBoth. Also covers how a state restore seeds both slots — at once when it runs on the message
 * thread, or queued from a host thread and applied when the message loop runs. Helpers read raw
 * parameter values, run the message loop until a condition holds, and call seedSlotsAfterRestore
 * from another thread under stateLock. GestureCounter listens to the processor and counts begin
 * and end gestures per parameter index, which shows which parameters a switch touched.
 */
#include "core/ParamIDs.h"
#include "support/GestureCounter.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace vorn;

namespace
{
    // Reads the plain value through the atomic that the tree state keeps for the parameter.
    float raw (PluginProcessor& p, const juce::String& id)
    {
        return p.getValueTreeState().getRawParameterValue (id)->load();
    }

    // GestureCounter records gestures by parameter index, so checks translate the ID first.
    int indexOf (PluginProcessor& p, const juce::String& id)
    {
        return p.getValueTreeState().getParameter (id)->getParameterIndex();
    }

    /** Runs the message loop until done() holds or the time is up. */
    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 3000)
    {
        // The deadline comes from the millisecond counter. Each pass runs the loop for 5 ms, and
        // the last done() check counts a condition met right at the deadline.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return done();
    }

    void pumpFor (int ms)
    {
        // Gives any queued seeding a chance to run, whether or not one is expected.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    /** What a state restore does to the slots, from a thread of the host's. */
    void seedFromHostThread (PluginProcessor& p, const juce::String& label, const ValueMap& baseline)
    {
        // Holds stateLock on the other thread, as a host's restore would. join() returns only
        // after the call ends, so the captured references stay valid.
        std::thread restore ([&] {
            const juce::ScopedLock lock (p.stateLock());
            p.getSession().seedSlotsAfterRestore (label, baseline);
        });
        restore.join();
    }

    /** An instance that has not loaded the startup Default (under AAX the first editor does
        that), so both slots start empty. */
    constexpr auto noStartupDefault = juce::AudioProcessor::wrapperType_AAX;

    ValueMap someBaseline (float output)
    {
        // output varies while model stays at 1, so two of these maps compare equal only when their
        // output matches.
        return { { ParamIDs::output, output }, { ParamIDs::model, 1.0f } };
    }
}

// With no startup Default: live is 0, neither slot is initialised, both labels are INIT, and both
// the slot baselines and the processor baseline are empty.
TEST (AbCompare, FreshInstanceHasTwoEmptyInitSlotsWithALive)
{
    TestHost host (noStartupDefault);
    const auto& ab = host.processor().abCompare();
    EXPECT_EQ (ab.live, 0);
    EXPECT_FALSE (ab.initialised[0]);
    EXPECT_FALSE (ab.initialised[1]);
    EXPECT_EQ (ab.labels[0], "INIT");
    EXPECT_EQ (ab.labels[1], "INIT");
    EXPECT_TRUE (ab.baselines[0].empty());
    EXPECT_TRUE (host.processor().getBaseline().empty());
}

// select returns 0 when nothing changes (already live, or an index such as 2 or -1 outside 0..1).
// It returns 1 when it switches to an uninitialised slot, copying the live state without changing
// any parameter, and 2 when it switches to an initialised slot and applies that slot's state.
TEST (AbCompare, SelectResultsAndTheStatesTheyBringBack)
{
    TestHost host (noStartupDefault);
    auto& p = host.processor();
    auto& ab = p.abCompare();
    GestureCounter gestures;
    p.addListener (&gestures);

    EXPECT_EQ (ab.select (0), 0);       // already live
    EXPECT_EQ (ab.select (2), 0);
    EXPECT_EQ (ab.select (-1), 0);
    EXPECT_EQ (ab.live, 0);
    EXPECT_FALSE (ab.initialised[0]);

    // The first switch to the empty slot copies the live one and changes nothing.
    const auto stateA = p.captureAbState();
    EXPECT_EQ (ab.select (1), 1);
    EXPECT_EQ (ab.live, 1);
    EXPECT_EQ (gestures.total(), 0);
    EXPECT_EQ (ab.slots[0].params, stateA.params);
    EXPECT_EQ (ab.slots[1].params, stateA.params);

    host.setParameter (ParamIDs::output, -6.0f);
    host.setParameter (ParamIDs::match, 1.0f);
    host.setParameter (ParamIDs::model, 2.0f);
    const auto stateB = p.captureAbState();

    // Cleared so that only the switch back is counted.
    gestures.clear();
    EXPECT_EQ (ab.select (0), 2);
    EXPECT_EQ (ab.live, 0);
    EXPECT_EQ (p.captureAbState().params, stateA.params);
    EXPECT_EQ (raw (p, ParamIDs::match), 0.0f);          // Match comes back with its slot
    EXPECT_EQ (ab.slots[1].params, stateB.params);

    // One gesture for each parameter that differed, Match included; none for the others.
    const juce::StringArray changed { ParamIDs::output, ParamIDs::match, ParamIDs::model };
    // Output, Match and Model differed between the slots, so each must see exactly one begin and
    // one end; every other parameter must see none.
    for (const auto& id : p.getParameterIds())
    {
        SCOPED_TRACE (id.toStdString());
        const int expected = changed.contains (id) ? 1 : 0;
        EXPECT_EQ (gestures.count (gestures.begins, indexOf (p, id)), expected);
        EXPECT_EQ (gestures.count (gestures.ends, indexOf (p, id)), expected);
    }

    EXPECT_EQ (ab.select (1), 2);
    EXPECT_EQ (p.captureAbState().params, stateB.params);
    EXPECT_EQ (raw (p, ParamIDs::match), 1.0f);

    p.removeListener (&gestures);
}

// Bypass keeps its value through switches in both directions, produces no gesture, and no slot
// stores a bypass key.
TEST (AbCompare, BypassIsNeverPartOfASlot)
{
    TestHost host (noStartupDefault);
    auto& p = host.processor();
    auto& ab = p.abCompare();

    EXPECT_EQ (ab.select (1), 1);
    host.setParameter (ParamIDs::output, -6.0f);
    host.setParameter (ParamIDs::bypass, 1.0f);

    GestureCounter gestures;
    p.addListener (&gestures);
    EXPECT_EQ (ab.select (0), 2);
    EXPECT_EQ (raw (p, ParamIDs::bypass), 1.0f);
    // Output was set to -6 only while slot 1 was live, so slot 0 brings back 0.
    EXPECT_EQ (raw (p, ParamIDs::output), 0.0f);
    EXPECT_EQ (ab.select (1), 2);
    EXPECT_EQ (raw (p, ParamIDs::bypass), 1.0f);
    EXPECT_EQ (gestures.count (gestures.begins, indexOf (p, ParamIDs::bypass)), 0);
    p.removeListener (&gestures);

    host.setParameter (ParamIDs::bypass, 0.0f);
    EXPECT_EQ (ab.select (0), 2);
    EXPECT_EQ (raw (p, ParamIDs::bypass), 0.0f);
    EXPECT_EQ (ab.slots[0].params.count (ParamIDs::bypass), 0u);
    EXPECT_EQ (ab.slots[1].params.count (ParamIDs::bypass), 0u);
}

// The first switch copies the live label and baseline into the empty slot; after that each slot
// keeps its own. baselineFromLiveSlot copies the live slot's baseline into the processor, unless
// that baseline is empty.
TEST (AbCompare, LabelsAndBaselinesTravelWithTheirSlots)
{
    TestHost host (noStartupDefault);
    auto& p = host.processor();
    auto& ab = p.abCompare();

    // The editor writes the live entries before it switches.
    ab.labels[0] = "Pad";
    ab.baselines[0] = someBaseline (0.0f);
    EXPECT_EQ (ab.select (1), 1);
    EXPECT_EQ (ab.labels[1], "Pad");
    EXPECT_EQ (ab.baselines[1], someBaseline (0.0f));

    host.setParameter (ParamIDs::output, -4.0f);
    ab.labels[1] = "Lead";
    ab.baselines[1] = someBaseline (-4.0f);

    EXPECT_EQ (ab.select (0), 2);
    EXPECT_EQ (ab.labels[0], "Pad");
    EXPECT_EQ (ab.labels[1], "Lead");
    EXPECT_EQ (ab.baselines[0], someBaseline (0.0f));
    EXPECT_EQ (ab.baselines[1], someBaseline (-4.0f));

    // Slot 0 is live, so the processor takes the baseline with output 0.
    p.baselineFromLiveSlot();
    EXPECT_EQ (p.getBaseline(), someBaseline (0.0f));

    // An empty slot baseline leaves the processor's baseline alone.
    ab.baselines[0].clear();
    p.baselineFromLiveSlot();
    EXPECT_EQ (p.getBaseline(), someBaseline (0.0f));
}

// copyToOther writes the live parameters, label and baseline into the other slot without sending a
// gesture. live stays 1, and the live slot's stored params stay as they were captured at the
// switch, not the edited values.
TEST (AbCompare, CopyToOtherLeavesTheLiveSlotAndMakesBothMatch)
{
    TestHost host (noStartupDefault);
    auto& p = host.processor();
    auto& ab = p.abCompare();

    EXPECT_EQ (ab.select (1), 1);
    // Stored at the first switch, before output and match were edited.
    const auto storedB = ab.slots[1];
    host.setParameter (ParamIDs::output, -6.0f);
    host.setParameter (ParamIDs::match, 1.0f);
    ab.labels[1] = "Lead";
    ab.baselines[1] = someBaseline (-6.0f);
    const auto live = p.captureAbState();

    GestureCounter gestures;
    p.addListener (&gestures);
    ab.copyToOther();
    EXPECT_EQ (gestures.total(), 0);
    EXPECT_EQ (ab.live, 1);
    EXPECT_EQ (ab.slots[1].params, storedB.params);      // the live slot's stored state as it was
    EXPECT_EQ (ab.slots[0].params, live.params);
    EXPECT_EQ (ab.labels[0], "Lead");
    EXPECT_EQ (ab.baselines[0], someBaseline (-6.0f));

    EXPECT_EQ (ab.select (0), 2);
    // The slots now hold the same values, so the switch changes nothing and sends no gesture.
    EXPECT_EQ (gestures.total(), 0);                       // identical values
    EXPECT_EQ (p.captureAbState().params, live.params);
    p.removeListener (&gestures);
}

// seedBoth marks both slots initialised and gives each the label, currentValues() as its baseline
// and the captured live state, without changing live or any parameter.
TEST (AbCompare, SeedBothFillsBothSlotsWithoutChangingTheLiveOne)
{
    TestHost host (noStartupDefault);
    auto& p = host.processor();
    auto& ab = p.abCompare();
    EXPECT_EQ (ab.select (1), 1);
    host.setParameter (ParamIDs::mix, 30.0f);

    ab.seedBoth ("Keys");
    EXPECT_EQ (ab.live, 1);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (ab.initialised[i]);
        EXPECT_EQ (ab.labels[i], "Keys");
        EXPECT_EQ (ab.baselines[i], p.currentValues());
        EXPECT_EQ (ab.slots[i].params, p.captureAbState().params);
    }
}

TEST (AbCompare, RestoreOnAHostThreadSeedsTheSlotsOnTheMessageThread)
{
    TestHost host;
    auto& p = host.processor();
    auto& ab = p.abCompare();

    // A default TestHost loads the startup Default, so select(1) below returns 2: slot 1 was
    // already initialised.
    p.applyPreset (p.captureValues ({}, {}), "Pad");
    p.setLoadedPreset (juce::File(), "Pad");
    host.setParameter (ParamIDs::output, -6.0f);
    const auto state = host.saveState();

    host.setParameter (ParamIDs::output, 3.0f);
    EXPECT_EQ (ab.select (1), 2);
    ab.labels = { "A", "B" };
    // Captured to show that the restore raises the generation by exactly one.
    const int generation = p.getStateGeneration();

    std::thread restore ([&] { host.restoreState (state); });
    restore.join();

    // The host's thread never touches the slots.
    EXPECT_EQ (ab.labels[0], "A");
    EXPECT_EQ (ab.labels[1], "B");
    EXPECT_EQ (p.getStateGeneration(), generation + 1);
    EXPECT_EQ (raw (p, ParamIDs::output), -6.0f);

    // seedingPending stays true until the queued seeder has run on the message thread.
    ASSERT_TRUE (pumpUntil ([&] { return ! PluginProcessorTestAccess::seedingPending (p); }));
    EXPECT_EQ (ab.live, 1);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (ab.labels[i], "Pad");
        EXPECT_EQ (ab.baselines[i], p.getBaseline());
        EXPECT_EQ (ab.slots[i].params, p.captureAbState().params);
    }
    // at() requires output to be stored in the slot, with its restored value of -6.
    EXPECT_EQ (ab.slots[0].params.at (ParamIDs::output), -6.0f);

    // After the restore both slots hold the restored state: switching changes nothing.
    EXPECT_EQ (ab.select (0), 2);
    EXPECT_EQ (raw (p, ParamIDs::output), -6.0f);
}

// A restore on the message thread seeds both slots before it returns, so nothing is left pending.
// With no preset loaded the label stays INIT.
TEST (AbCompare, RestoreOnTheMessageThreadSeedsAtOnce)
{
    TestHost host (noStartupDefault);
    auto& p = host.processor();
    const auto state = host.saveState();
    host.restoreState (state);

    EXPECT_FALSE (PluginProcessorTestAccess::seedingPending (p));
    EXPECT_EQ (p.abCompare().labels[0], "INIT");
    EXPECT_TRUE (p.abCompare().initialised[0]);
    EXPECT_TRUE (p.abCompare().initialised[1]);
    EXPECT_EQ (p.abCompare().baselines[1], p.getBaseline());
}

// A non-empty restored baseline goes into both slot baselines, whether it arrives queued from a
// host thread or directly. An empty one makes the slots take currentValues().
TEST (AbCompare, ARestoredBaselineGoesIntoBothSlots)
{
    TestHost host;
    auto& p = host.processor();

    seedFromHostThread (p, "Old", someBaseline (-5.0f));
    ASSERT_TRUE (pumpUntil ([&] { return ! PluginProcessorTestAccess::seedingPending (p); }));
    EXPECT_EQ (p.abCompare().labels[0], "Old");
    EXPECT_EQ (p.abCompare().baselines[0], someBaseline (-5.0f));
    EXPECT_EQ (p.abCompare().baselines[1], someBaseline (-5.0f));

    {
        const juce::ScopedLock lock (p.stateLock());
        p.getSession().seedSlotsAfterRestore ("Now", someBaseline (-7.0f));
    }
    EXPECT_EQ (p.abCompare().labels[1], "Now");
    EXPECT_EQ (p.abCompare().baselines[0], someBaseline (-7.0f));
    EXPECT_EQ (p.abCompare().baselines[1], someBaseline (-7.0f));

    // Without a restored baseline, the slots take the present values.
    seedFromHostThread (p, "Plain", {});
    ASSERT_TRUE (pumpUntil ([&] { return ! PluginProcessorTestAccess::seedingPending (p); }));
    EXPECT_EQ (p.abCompare().baselines[0], p.currentValues());
}

// A direct seeding, or a preset load, on the message thread clears a queued older seeding, so
// later pumping cannot bring the old label or baseline back.
TEST (AbCompare, ADirectSeedingCancelsAQueuedOlderOne)
{
    TestHost host;
    auto& p = host.processor();
    auto& ab = p.abCompare();

    // A restore on a host thread, then a newer one on the message thread before the loop ran.
    seedFromHostThread (p, "Old", someBaseline (-1.0f));
    ASSERT_TRUE (PluginProcessorTestAccess::seedingPending (p));
    {
        const juce::ScopedLock lock (p.stateLock());
        p.getSession().seedSlotsAfterRestore ("New", someBaseline (-2.0f));
    }
    // Cleared by the direct call itself, before the loop runs.
    EXPECT_FALSE (PluginProcessorTestAccess::seedingPending (p));
    // 100 ms of pumping would let a still-queued old seeding run; the labels staying New show that
    // none did.
    pumpFor (100);
    EXPECT_EQ (ab.labels[0], "New");
    EXPECT_EQ (ab.labels[1], "New");
    EXPECT_EQ (ab.baselines[0], someBaseline (-2.0f));

    // A restore on a host thread, then a preset load before the loop ran.
    seedFromHostThread (p, "Old", someBaseline (-1.0f));
    host.setParameter (ParamIDs::output, -8.0f);
    // Loading a preset labels both slots Pad, and sets the slot baselines and the processor
    // baseline to the current values, output -8 included.
    p.applyPreset (p.captureValues ({}, {}), "Pad");
    pumpFor (100);
    EXPECT_EQ (ab.labels[0], "Pad");
    EXPECT_EQ (ab.labels[1], "Pad");
    EXPECT_EQ (ab.baselines[0], p.currentValues());
    EXPECT_EQ (p.getBaseline(), p.currentValues());
}

// The queued seeding is consumed when it runs, leaving the pending members empty, so a later run
// of the seeder does nothing. When two host-thread restores are queued, the later one wins.
TEST (AbCompare, AQueuedSeedingIsUsedOnce)
{
    TestHost host;
    auto& p = host.processor();
    auto& ab = p.abCompare();

    seedFromHostThread (p, "Old", someBaseline (-1.0f));
    ASSERT_TRUE (pumpUntil ([&] { return ! PluginProcessorTestAccess::seedingPending (p); }));
    EXPECT_EQ (ab.labels[0], "Old");
    EXPECT_TRUE (PluginProcessorTestAccess::pendingMembersEmpty (p));

    // The user moves on; a stray second run must not bring the old seeding back.
    ab.labels = { "Edited", "Edited" };
    ab.baselines[0] = someBaseline (-3.0f);
    // Calls the seeder directly, as a stray extra asynchronous run would.
    PluginProcessorTestAccess::runSeeder (p);
    EXPECT_EQ (ab.labels[0], "Edited");
    EXPECT_EQ (ab.baselines[0], someBaseline (-3.0f));

    // Of two restores on host threads before the loop runs, the later one wins.
    seedFromHostThread (p, "First", someBaseline (-4.0f));
    seedFromHostThread (p, "Second", someBaseline (-5.0f));
    ASSERT_TRUE (pumpUntil ([&] { return ! PluginProcessorTestAccess::seedingPending (p); }));
    // Extra pumping, so any second queued run would already have happened.
    pumpFor (50);
    EXPECT_EQ (ab.labels[0], "Second");
    EXPECT_EQ (ab.baselines[1], someBaseline (-5.0f));
}
