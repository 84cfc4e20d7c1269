#pragma once

#include "plugin/PluginProcessor.h"

#include <functional>
#include <optional>

namespace vorn
{
/** Reaches the processor's private bookkeeping in tests: the startup Default with a reader of
    the test's choosing, the pending A/B seeding, the heartbeat and the restore count. */
struct PluginProcessorTestAccess
{
    static void loadStartupDefaultFrom (PluginProcessor& p, const std::function<std::optional<PresetRecord>()>& read)
    {
        p.session.loadStartupDefaultFrom (read);
    }

    static bool startupDefaultDone (const PluginProcessor& p) { return p.session.isStartupDefaultDone(); }

    static bool seedingPending (PluginProcessor& p)
    {
        const juce::ScopedLock lock (p.session.lock);
        return p.session.pendingSlotSeed || p.session.slotSeeder.isUpdatePending();
    }

    static bool pendingMembersEmpty (PluginProcessor& p)
    {
        const juce::ScopedLock lock (p.session.lock);
        return p.session.pendingSlotLabel.isEmpty() && p.session.pendingSlotBaseline.empty();
    }

    static void runSeeder (PluginProcessor& p) { p.session.slotSeeder.handleAsyncUpdate(); }

    /** The lock a prepare holds throughout, as a prepare on another thread would hold it. */
    static juce::CriticalSection& latencyLock (PluginProcessor& p) { return p.latencyLock; }

    /** The heartbeat, to place it where a test needs it. */
    static BlockHeartbeat& heartbeat (PluginProcessor& p) { return p.heartbeat; }

    /** Counts one more restore, as a restore does; returns the new count. */
    static int nextStateGeneration (PluginProcessor& p) { return p.session.stateGeneration.fetch_add (1) + 1; }
};

} // namespace vorn
