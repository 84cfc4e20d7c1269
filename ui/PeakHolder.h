#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** A peak meter's ballistics: a new peak is held for the hold time, then the value falls
        linearly to the fall target over the fall time. push is called at a steady rate (the
        panel's 33 ms tick); the fall advances by pushes, the hold ends at a deadline on
        MillisecondClock (so a test can drive it) that push looks at.

        Never shown; a component only so that it lives among the panel's members. Message
        thread. */
    class PeakHolder : public juce::Component
    {
    public:
        PeakHolder();

        /** Takes the latest peak x: a larger one (in its sign's direction) is held anew; while
            falling, the value moves stepsPerPush ramp steps towards the fall target. */
        void push (double x);

        /** The value to show. */
        double getValue() const noexcept { return value.getCurrentValue(); }

        /** True once the hold time has run out without a new peak. */
        bool isFalling() const noexcept;

        void setFallTarget (float target) noexcept { fallTarget = target; }
        void setHoldMs (float ms) noexcept { holdMs = ms; }

        /** The fall takes floor(ms / 1000 * updates per second) pushes. Stops any fall and
            sets the value to the fall target. */
        void setFallMs (float ms);

        /** How often push is called, and how many ramp steps each push advances. Recomputes the
            fall's step count, stops any fall and sets the value to its target. */
        void setUpdateRate (double updatesPerSecond, int stepsPerPush);

    private:
        void resetRamp();
        void endHoldWhenDue() noexcept;

        juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> value { 0.0 };
        double updatesPerSecond = 44100.0;
        int stepsPerPush = 256;
        bool falling = false;
        juce::uint32 holdDeadline = 0;   // while holding: when the fall begins; 0 = none
        float fallTarget = 0.0f;
        float fallMs = 1000.0f;
        float holdMs = 1000.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakHolder)
    };
}
