/*
 * Glides each wired host parameter toward its mirror value in the normalised domain. prepareSlots
 * puts every slot at rest. refreshSlots then reads new targets and takes any pending snap request,
 * after which updateSlots or advanceSlots carries the chunk forward, and slotPhase tracks the
 * position within the 32-sample grid. While a gain-type slot moves, it writes one gain per sample
 * into values. Other slots are read through slotValue. A snap replaces the glide with a straight
 * line of rampLength samples that starts from the value in force.
 */
#include "engine/SmoothingSlots.h"

#include "engine/Decibels.h"

#include <cmath>
#include <cstring>

namespace vorn
{

SmoothingSlots::SmoothingSlots()
{
    for (auto& s : slots)
    {
        s.rampPos = 1;
        s.gainNow = s.gainBefore = 1.0;
    }
}

void SmoothingSlots::wire (int i, const juce::NormalisableRange<float>& range, const std::atomic<float>* mirror)
{
    jassert (juce::isPositiveAndBelow (i, numSlots));
    if (! juce::isPositiveAndBelow (i, numSlots))
        return;

    slots[(size_t) i].range = range;
    slots[(size_t) i].mirror = mirror;
}

double SmoothingSlots::levelToGain (int slot, double x) noexcept
{
    // Mix becomes the dry share, clamped to [0, 1]. For example, 25 % gives 0.75 and 100 % gives
    // 0.
    if (slot == mixSlot)
        return juce::jlimit (0.0, 1.0, 1.0 - x / 100.0);

    return dbToGain (x);
}

double SmoothingSlots::normalise (const SmoothedParamSlot& s, float rawValue) const noexcept
{
    const auto& range = s.range;
    const auto clamped = juce::jlimit (range.start, range.end, rawValue);
    return (double) range.convertTo0to1 (clamped);
}

float SmoothingSlots::denormalise (const SmoothedParamSlot& s, double v) noexcept
{
    return s.range.convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, v));
}

bool SmoothingSlots::isRamping (const SmoothedParamSlot& s, int length) noexcept
{
    return s.current != s.target || s.rampPos < length;
}

void SmoothingSlots::prepareSlots (double sampleRate)
{
    // This is 5 ms of samples, at least one. At 48 kHz it is 240.
    rampLength = juce::jmax (1, (int) std::floor (0.005 * sampleRate));
    snapRequest.store (0);
    slotPhase = 0;

    for (int i = 0; i < numSlots; ++i)
    {
        auto& s = slots[(size_t) i];
        if (! s.isWired())
            continue;

        s.active = false;
        s.approachRate = 1.0 / (0.005 * sampleRate);
        s.maxStep = 1.0 / (0.08 * sampleRate);
        s.minStep = 1.0 / sampleRate;
        s.raw = s.mirror->load();
        s.normalised = normalise (s, s.raw);
        s.current = s.target = s.normalised;
        s.rampPos = rampLength;
        s.gainNow = s.gainBefore = levelToGain (i, s.raw);
    }

    slotsReady.store (1);
}

void SmoothingSlots::refreshSlots()
{
    const bool snap = snapRequest.exchange (0) != 0;

    for (int i = 0; i < numSlots; ++i)
    {
        auto& s = slots[(size_t) i];
        if (! s.isWired())
            continue;

        const bool gainType = i < numGainSlots;
        // This value is taken before the mirror is read, so a snap's line starts where the output
        // currently is.
        const double before = gainType ? s.gainNow : (double) slotValue (i);

        s.raw = s.mirror->load();
        s.target = s.normalised = normalise (s, s.raw);
        const double final = gainType ? levelToGain (i, s.raw) : (double) s.raw;

        if (snap)
        {
            s.current = s.target;
            s.rampStart = before;
            // The values are compared bit for bit, so only an identical value skips the line. A
            // NaN start always gets one.
            const bool same = ! std::isnan (before)
                              && std::memcmp (&before, &final, sizeof (double)) == 0;
            s.rampPos = same ? rampLength : 0;
        }

        // A gain slot at rest takes its new gain at once. A slot that is still moving keeps
        // gainNow so that updateSlots can continue from it.
        if (gainType && ! isRamping (s, rampLength))
            s.gainNow = final;
    }
}

bool SmoothingSlots::anySlotRamping() const noexcept
{
    for (const auto& s : slots)
        if (s.isWired() && isRamping (s, rampLength))
            return true;

    return false;
}

void SmoothingSlots::approach (SmoothedParamSlot& s) const noexcept
{
    const double d = s.target - s.current;
    if (d == 0.0)
        return;

    // Each step covers the remaining distance times 1/(5 ms of samples), clamped between full
    // range per second and full range per 80 ms. For example, at 48 kHz a distance of 0.5 gives
    // 0.5/240 ≈ 0.0021, which is capped to 1/3840 ≈ 0.00026.
    const double step = juce::jmin (s.maxStep, juce::jmax (s.minStep, std::abs (d) * s.approachRate));
    if (step >= std::abs (d))
        s.current = s.target;
    else
        s.current += d > 0.0 ? step : -step;
}

void SmoothingSlots::updateSlots (int len)
{
    const int k = juce::jmin (len, grid);

    for (int i = 0; i < numSlots; ++i)
    {
        auto& s = slots[(size_t) i];
        if (! s.isWired())
            continue;

        if (! isRamping (s, rampLength))
        {
            s.active = false;
            continue;
        }

        if (i < numGainSlots)
        {
            s.gainBefore = s.gainNow;
            s.active = true;

            for (int j = 0; j < k; ++j)
            {
                approach (s);
                // Once the glide lands, the gain comes from the raw value directly, so it settles
                // on exactly that value's gain.
                double f = s.current == s.target ? levelToGain (i, s.raw)
                                                 : levelToGain (i, denormalise (s, s.current));
                if (s.rampPos < rampLength)
                {
                    ++s.rampPos;
                    // The last ramp sample uses f without blending, so the line ends on the glided
                    // gain.
                    if (s.rampPos < rampLength)
                        f = s.rampStart + ((double) s.rampPos / (double) rampLength) * (f - s.rampStart);
                }

                s.values[j] = f;
                s.gainNow = f;
            }
        }
        else
        {
            for (int j = 0; j < k; ++j)
                approach (s);

            // Non-gain slots only advance the ramp counter here, and slotValue applies the blend
            // when the value is read.
            s.rampPos = juce::jmin (s.rampPos + k, rampLength);
        }
    }

    slotPhase = (slotPhase + k) % grid;
}

void SmoothingSlots::advanceSlots (int len) noexcept
{
    for (auto& s : slots)
        s.active = false;

    // No slot moves here. Only the phase advances, and values are marked stale.
    slotPhase = (slotPhase + len) % grid;
}

float SmoothingSlots::slotValue (int i) const noexcept
{
    const auto& s = slots[(size_t) i];
    if (! s.isWired())
        return 0.0f;

    double v = s.current != s.target ? (double) denormalise (s, s.current) : (double) s.raw;

    // Halfway through a ramp, for example at rampPos 120 of 240, the result lies midway between
    // rampStart and the glided value.
    if (s.rampPos < rampLength)
        v = s.rampStart + ((double) s.rampPos / (double) rampLength) * (v - s.rampStart);

    return (float) v;
}

void SmoothingSlots::settle (int i, float rawValue) noexcept
{
    auto& s = slots[(size_t) i];
    if (! s.isWired())
        return;

    s.raw = rawValue;
    s.current = s.target = s.normalised = normalise (s, rawValue);
    s.rampPos = rampLength;
    s.gainNow = s.gainBefore = levelToGain (i, rawValue);
    s.active = false;
}

} // namespace vorn
