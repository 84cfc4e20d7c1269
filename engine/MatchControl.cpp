#include "engine/MatchControl.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace vorn
{

void MatchControl::prepare (const EngineSpec& spec) noexcept
{
    sampleRate = spec.sampleRate;
    matcher.prepare (spec);
}

bool MatchControl::control (int n, const Inputs& in) noexcept
{
    const double o = std::abs (in.output) < 1.0e-6f ? 0.0 : (double) in.output;
    matcher.setOutputOffset (o);

    if (in.matchOn)
    {
        triggerCountdown = 0;

        if (! matcher.isActive())
        {
            matchTrigger.exchange (0);   // a click from before this start is stale
            matcher.setActive (true, false);
        }
    }
    else if (matcher.isActive())
    {
        const bool clicked = matchTrigger.exchange (0) == 1;
        const int waited = triggerCountdown;
        triggerCountdown = waited + n;

        if (clicked)
        {
            // Commit: the gain holds while the processor's timer moves Output to carry it.
            triggerCountdown = 0;
            matcher.setActive (false, true);
            outputAtCommit = o;
            requestedOutput = std::round (100.0 * juce::jlimit (-24.0, 24.0, matcher.getGainDb() + outputAtCommit))
                            / 100.0;

            if (std::abs (requestedOutput - outputAtCommit) < 0.005)
            {
                matcher.releaseKeptGain();
            }
            else
            {
                awaitingOutput = true;
                postRequest ((float) requestedOutput);
            }
        }
        else if (waited >= (int) (0.05 * sampleRate))
        {
            // No click came with the switch (automation, a restored state): fade out, never commit.
            triggerCountdown = 0;
            awaitingOutput = false;
            matcher.setActive (false, false);
        }
    }

    bool handedOver = false;

    if (awaitingOutput && std::abs (o - requestedOutput) < 0.006)
    {
        // Output now carries the committed value. The output gain and the matcher's gain trade
        // places within this chunk (the caller puts its output gain at Output at once).
        handedOver = true;

        if (matcher.isActive())
            matcher.handOverWhileMatching (outputAtCommit - o);
        else
            matcher.releaseKeptGain();

        awaitingOutput = false;
    }

    matcher.compensateInput ((double) in.input, in.processedShare);

    if (in.changeCount != lastChangeCount)
    {
        lastChangeCount = in.changeCount;
        if (matcher.isActive())
            matcher.startHoldoff();
    }

    matcher.setHoldPeriod (in.holdPeriodSeconds);
    return handedOver;
}

void MatchControl::postRequest (float outputDb) noexcept
{
    matchRequestGain.exchange (outputDb, std::memory_order_relaxed);
    matchRequest.exchange (1, std::memory_order_release);
}

bool MatchControl::takeRequest (float& outputDb) noexcept
{
    if (matchRequest.exchange (0, std::memory_order_acquire) != 1)
        return false;

    outputDb = matchRequestGain.load (std::memory_order_relaxed);
    return true;
}

} // namespace vorn
