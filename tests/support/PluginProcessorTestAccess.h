#pragma once

#include "plugin/PluginProcessor.h"

#include <functional>
#include <optional>

/** Reaches the processor's private bookkeeping in tests: the startup Default with a reader of
    the test's choosing, and the pending A/B seeding. */
struct PluginProcessorTestAccess
{
    static void loadStartupDefaultFrom (PluginProcessor& p, const std::function<std::optional<PresetRecord>()>& read)
    {
        p.loadStartupDefaultFrom (read);
    }

    static bool startupDefaultDone (const PluginProcessor& p) { return p.startupDefaultDone; }

    static bool seedingPending (PluginProcessor& p)
    {
        const juce::ScopedLock lock (p.stateLock);
        return p.pendingSlotSeed || p.slotSeeder.isUpdatePending();
    }

    static bool pendingMembersEmpty (PluginProcessor& p)
    {
        const juce::ScopedLock lock (p.stateLock);
        return p.pendingSlotLabel.isEmpty() && p.pendingSlotBaseline.empty();
    }

    static void runSeeder (PluginProcessor& p) { p.slotSeeder.handleAsyncUpdate(); }

    /** The lock a prepare holds throughout, as a prepare on another thread would hold it. */
    static juce::CriticalSection& latencyLock (PluginProcessor& p) { return p.latencyLock; }
};
