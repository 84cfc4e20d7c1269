/*
 * Turns the mean powers of dry and wet over windows of about 10 ms into a gain correction in dB
 * that brings the wet level to the dry level plus a reference. Each endWindow() smooths the window
 * powers into short and long means, derives the correction from the long means, then sets a linear
 * gain ramp and publishes correction, residual and state through atomics. setActive(),
 * compensateInput() and handOverWhileMatching() move the correction from outside the window cycle.
 * A holdoff after input changes restarts the long means.
 */
#include "engine/LoudnessMatcher.h"

#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>

namespace vorn
{

namespace
{
    int nearestInt (double x) noexcept { return (int) std::lround (x); }

    // Beyond this the quiet count only needs to stay "many".
    constexpr int quietCountCeiling = 1 << 30;
}

LoudnessMatcher::LoudnessMatcher() noexcept
{
    deriveConstants();
}

void LoudnessMatcher::deriveConstants() noexcept
{
    // At 48 kHz this is 480 samples, so d is 0.01 s; the clamp keeps at least one sample per
    // window.
    windowLength = std::max (1, nearestInt (0.01 * sampleRate));
    const double d = windowLength / sampleRate;

    // One-pole coefficients applied once per window, so time constants are counted in windows: at
    // d = 0.01, cShort is 1 - e^-0.025, about 0.0247.
    cShort = 1.0 - std::exp (-d / 0.4);
    cLong = 1.0 - std::exp (-d / 3.5);
    cAdapt = 1.0 - std::exp (-d / 0.2);
    cSlow = 1.0 - std::exp (-d / 2.0);

    // At d = 0.01 s these come to 40, 350, 10 and 50 windows.
    minWindowsBase = nearestInt (0.4 / d);
    capWindows = nearestInt (3.5 / d);
    holdoffWindows = nearestInt (0.1 / d);
    quietWindows = nearestInt (0.5 / d);
}

void LoudnessMatcher::prepare (const EngineSpec& spec) noexcept
{
    const double newSampleRate = spec.sampleRate;
    const int numChannels = spec.channels;
    sampleRate = newSampleRate;
    channels = std::clamp (numChannels, 1, 2);
    deriveConstants();
    // A hold period set earlier can keep minWindows above the new base.
    minWindows = std::max (minWindows, minWindowsBase);

    dryFilter.prepare (sampleRate);
    wetFilter.prepare (sampleRate);

    reset();
}

void LoudnessMatcher::reset() noexcept
{
    dryFilter.reset();
    wetFilter.reset();

    drySum = wetSum = 0.0;
    windowCount = 0;
    dryShort = wetShort = 0.0;
    shortReady = false;
    dryLong = wetLong = 0.0;
    longCount = 0;
    holdoff = 0;
    correcting = false;
    quietCount = 0;
}

void LoudnessMatcher::setActive (bool on, bool keepGain) noexcept
{
    if (on)
    {
        active = true;
        // Resuming from a kept gain starts the correction at the gain still applied, so the level
        // does not jump.
        correction = kept ? getGainDb() : 0.0;
        residual = 0.0;
        reference = outputOffset;
        kept = false;
        reset();
        updateGainRamp();
    }
    else if (keepGain)
    {
        active = false;
        correction = 0.0;
        // Freezes the gain where it is, stopping any ramp in progress.
        gainTarget = gainNow;
        gainStep = 0.0;
        gainCountdown = 0;
        kept = true;
    }
    else
    {
        active = false;
        correction = 0.0;
        kept = false;
        updateGainRamp();
    }

    publish();
}

double LoudnessMatcher::clampCorrection (double x) const noexcept
{
    return std::min (std::max (x, lowestCorrection()), highestCorrection());
}

void LoudnessMatcher::endWindow() noexcept
{
    const double pd = drySum / windowLength;
    const double pw = wetSum / windowLength;
    drySum = wetSum = 0.0;
    windowCount = 0;

    // A burst beyond the range of double (its square overflowed) says nothing about loudness.
    // The window is skipped, and the filters, which may still ring with it, start afresh.
    if (! (std::isfinite (pd) && std::isfinite (pw)))
    {
        dryFilter.reset();
        wetFilter.reset();
        return;
    }

    if (! shortReady)
    {
        dryShort = pd;
        wetShort = pw;
        shortReady = true;
    }
    else
    {
        dryShort += cShort * (pd - dryShort);
        wetShort += cShort * (pw - wetShort);
    }

    // Both window powers at or below the threshold, or short means too low, count the window as
    // quiet.
    const bool audible = (pd > threshold || pw > threshold) && dryShort > threshold && wetShort > 1.0e-20;
    quietCount = audible ? 0 : std::min (quietCount + 1, quietCountCeiling);

    // During a holdoff the long means restart, so levels from before an input change never reach
    // the correction.
    if (holdoff > 0)
    {
        --holdoff;
        dryLong = wetLong = 0.0;
        longCount = 0;
        correcting = false;
        residual = 0.0;
    }
    else if (audible)
    {
        longCount = std::min (longCount + 1, capWindows);
        const int n = longCount;
        // A plain average until 1/n falls below cLong, about 0.00285 at d = 0.01, which happens
        // near n = 350, the cap.
        const double weight = std::max (1.0 / n, cLong);
        dryLong += (pd - dryLong) * weight;
        wetLong += (pw - wetLong) * weight;

        if (n >= minWindows && dryLong > 0.0 && wetLong > 0.0)
        {
            // The difference of logarithms stays finite where the ratio of the means could not.
            const double x = -10.0 * (std::log10 (wetLong) - std::log10 (dryLong)) - reference;
            const double t = clampCorrection (x);
            residual = x - t;
            const double e = t - correction;

            // While still filling, the step size falls as n grows; at n = minWindows it equals
            // cAdapt.
            if (n < capWindows)
            {
                correction += (minWindows * cAdapt / n) * e;
            }
            else
            {
                // Hysteresis: correction restarts at an error of 0.3 dB and stops below 0.05 dB.
                if (std::abs (e) >= 0.3)
                    correcting = true;

                if (correcting)
                {
                    correction += cSlow * e;
                    if (std::abs (e) < 0.05)
                        correcting = false;
                }
            }
        }
    }

    correction = clampCorrection (correction);
    updateGainRamp();
    publish();
}

void LoudnessMatcher::updateGainRamp() noexcept
{
    gainTarget = active ? dbToGain (correction) : 1.0;
    gainCountdown = windowLength;
    // The gain reaches its target linearly over one window.
    gainStep = (gainTarget - gainNow) / windowLength;
}

void LoudnessMatcher::handOverWhileMatching (double deltaDb) noexcept
{
    // Correction and reference shift together and the ramp is scaled by the same factor, so the
    // applied gain changes at once by deltaDb.
    const double f = dbToGain (deltaDb);
    correction += deltaDb;
    reference -= deltaDb;
    gainNow *= f;
    gainTarget *= f;
    gainStep *= f;
    publish();
}

void LoudnessMatcher::releaseKeptGain() noexcept
{
    kept = false;
    gainNow = gainTarget = 1.0;
    gainStep = 0.0;
    gainCountdown = 0;
}

void LoudnessMatcher::compensateInput (double inputDb, double processedShare) noexcept
{
    // Values within 1e-6 dB count as 0, so tiny changes never start a holdoff.
    const double i = std::abs (inputDb) < 1.0e-6 ? 0.0 : inputDb;
    const double delta = i - lastInput;
    lastInput = i;

    if (! active || delta == 0.0)
        return;

    // Only processedShare of the input change is taken off the correction.
    correction = clampCorrection (correction - processedShare * delta);
    updateGainRamp();
    startHoldoff();
    publish();
}

void LoudnessMatcher::startHoldoff() noexcept
{
    holdoff = std::max (holdoff, holdoffWindows);
}

void LoudnessMatcher::setHoldPeriod (double seconds) noexcept
{
    // Written so that a period that is not a number leaves the base count in force.
    const double windows = std::ceil (seconds * sampleRate / windowLength);
    // A NaN compares false here, leaving the base count.
    minWindows = windows > minWindowsBase ? (int) std::min (windows, 1.0e9) : minWindowsBase;
}

double LoudnessMatcher::getGainDb() const noexcept
{
    if (gainNow <= 0.0)
        return -200.0;

    return std::max (-200.0, 20.0 * std::log10 (gainNow));
}

void LoudnessMatcher::publish() noexcept
{
    int state = off;
    if (active)
        state = quietCount >= quietWindows ? waitingForAudio
              : (std::abs (residual) >= 0.3 ? atLimit : matching);

    publishedCorrection.exchange ((float) (active ? correction : 0.0));
    publishedResidual.exchange ((float) residual);
    publishedState.exchange (state);
}

} // namespace vorn
