#pragma once

#include "ui/MSlider.h"

namespace vorn
{
    /** The green arc over the SEGMENT knob: it marks the part of the hold period, from the
        latest safe hit position to 90 %, where the held audio is cut. It takes no mouse clicks
        and is given the knob's bounds by its owner. */
    class MSegmentArc : public juce::Component
    {
    public:
        /** knob: the SEGMENT knob the arc lies on; it must outlive the arc. */
        explicit MSegmentArc (MSlider& knob);

        /** A fraction of the hold period (0.5 = 50 %); 0 or below (-1 by convention) hides the
            arc. Repaints only when the value changes. */
        void setValue (float v);
        float getValue() const noexcept { return value; }

        /** The knob angle in radians (0 straight up, clockwise) of a fraction of the hold period,
            clamped to the knob's range: the knob's travel sweeps 270 degrees from -135. */
        float angleFor (float fraction) const;

        /** The hit count the owner last took the value from; -1 for none. */
        int lastHitCount = -1;

        void paint (juce::Graphics& g) override;

    private:
        MSlider& knob;
        float value = -1.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MSegmentArc)
    };
}
