#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** The two-trace scope with its level readouts: the dry input as a thin line, the crushed
        output as a staircase (each sample held until the next, as the converter holds it), both
        scaled to their common peak, with "OUT" and "IN" levels at the right. It shows the last
        256 samples, started at the latest rising zero crossing of the input so that a steady
        tone stands still. Takes no mouse clicks; its owner fills the traces and levels. */
    class MBitScope : public juce::Component
    {
    public:
        static constexpr int traceLength = 4096;

        MBitScope();

        /** The last traceLength samples of the input (aligned to the output) and of the output,
            oldest first. Sized once here; the owner copies into them and never resizes. */
        juce::Array<float> inTrace, outTrace;

        /** False until the owner's first copy; nothing is drawn before it. */
        bool hasData = false;

        /** Levels in dB shown by the readouts; below -99 reads "-inf". */
        float inDb = -120.0f, outDb = -120.0f;

        /** A level as the readouts show it: "-inf" below -99 dB, else one decimal. */
        static juce::String levelText (float dB);

        void paint (juce::Graphics& g) override;

    private:
        // Kept between paints so that a frame reuses their storage.
        juce::Path inPath, outPath;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MBitScope)
    };
}
