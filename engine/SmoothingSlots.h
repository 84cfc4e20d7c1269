#pragma once

#include "core/ParameterRows.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace vorn
{

/** One host parameter followed by the engine without jumps.

    An ordinary change glides in the parameter's normalised domain; a snap (preset load, state
    restore) jumps the glide to its target and replaces it by a short straight line from the
    value in force. Gain-type slots (0 Input, 1 Mix, 2 Output) also produce one gain per sample
    of the current chunk while they move. */
struct SmoothedParamSlot
{
    juce::NormalisableRange<float> range;             // the host parameter's range, skew included
    const std::atomic<float>* mirror = nullptr;       // null while the slot is empty

    double current = 0.0;      // normalised, skew included
    double target = 0.0;
    double approachRate = 0.0;
    double maxStep = 0.0;
    double minStep = 0.0;
    float raw = 0.0f;          // mirror value at the last refresh, in the parameter's unit
    double normalised = 0.0;
    double rampStart = 0.0;    // a gain for the gain-type slots, else a raw value
    int rampPos = 1;
    double gainNow = 1.0;
    double gainBefore = 1.0;
    bool active = false;       // values[] holds this chunk's gains
    double values[32] {};

    bool isWired() const noexcept { return mirror != nullptr; }
};

/** The engine's fixed table of smoothing slots. Audio thread only, except requestSnap and the
    wiring done by the processor's constructor. */
class SmoothingSlots
{
public:
    /** One slot for each parameter that glides (the rows that name a slot), no more. */
    static constexpr int numSlots = numSmoothingSlots;
    static constexpr int numGainSlots = 3;
    static constexpr int grid = 32;

    enum Index
    {
        inputSlot = (int) SmoothingSlot::input,
        mixSlot = (int) SmoothingSlot::mix,
        outputSlot = (int) SmoothingSlot::output,
        holdRateSlot = (int) SmoothingSlot::holdRate,
        segmentSlot = (int) SmoothingSlot::segment
    };

    SmoothingSlots();

    /** Connects slot i to the mirror float it follows, whose host parameter has this range. */
    void wire (int i, const juce::NormalisableRange<float>& range, const std::atomic<float>* mirror);

    /** Puts every wired slot at rest on its mirror value; sets slotsReady. */
    void prepareSlots (double sampleRate);

    /** Reads the mirror into the targets; consumes a pending snap request. */
    void refreshSlots();

    /** Any thread: the next refresh snaps instead of gliding. */
    void requestSnap() noexcept { snapRequest.exchange (1); }

    bool anySlotRamping() const noexcept;
    void updateSlots (int len);
    void advanceSlots (int len) noexcept;
    float slotValue (int i) const noexcept;

    static double levelToGain (int slot, double x) noexcept;

    bool isReady() const noexcept { return slotsReady.load() != 0; }
    int getSlotPhase() const noexcept { return slotPhase; }
    int getRampLength() const noexcept { return rampLength; }

    SmoothedParamSlot& operator[] (int i) noexcept { return slots[(size_t) i]; }
    const SmoothedParamSlot& operator[] (int i) const noexcept { return slots[(size_t) i]; }

    /** Puts a gain-type slot at rest on a raw value at once (current = target, straight line done). */
    void settle (int i, float rawValue) noexcept;

private:
    static bool isRamping (const SmoothedParamSlot& s, int rampLength) noexcept;
    double normalise (const SmoothedParamSlot& s, float rawValue) const noexcept;
    static float denormalise (const SmoothedParamSlot& s, double v) noexcept;
    void approach (SmoothedParamSlot& s) const noexcept;

    std::array<SmoothedParamSlot, numSlots> slots;
    std::atomic<int> snapRequest { 0 };
    std::atomic<int> slotsReady { 0 };
    int rampLength = 1;
    int slotPhase = 0;
};

} // namespace vorn
