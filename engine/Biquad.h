#pragma once

#include "engine/BiquadSectionPairs.h"
#include "engine/StereoFrame.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace vorn
{

/** One biquad section's coefficients, normalised so that a0 = 1. A first-order section is held
    as a biquad with b2 = a2 = 0; the default passes the signal unchanged. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    bool operator== (const BiquadCoefficients& o) const noexcept
    {
        return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && a1 == o.a1 && a2 == o.a2;
    }
};

/** Up to maxSections biquad sections in series, for one or two channels, in 64-bit transposed
    direct form II (the arithmetic of juce::dsp::IIR::Filter). Every IIR filter of the engine is
    one of these: the model chains, the K-weighting of MATCH and both Transformers stages.

    The sections are shared by the two channels; each channel keeps its own state. A cascade
    with no sections passes the signal unchanged. Nothing here allocates: a stage with more than
    two channels holds one cascade per pair. */
template <int maxSections>
class BiquadCascade
{
public:
    static constexpr int maxChannels = 2;

    /** Removes every section; the state is kept (reset() clears it). */
    void clearSections() noexcept { count = 0; }

    /** Appends a section after the others; false (and nothing changes) when the cascade is full. */
    bool addSection (const BiquadCoefficients& k) noexcept
    {
        if (count >= maxSections)
            return false;

        sections[(std::size_t) count++] = k;
        return true;
    }

    /** Sets the cascade to exactly these sections (at most maxSections). */
    void setSections (std::initializer_list<BiquadCoefficients> list) noexcept
    {
        count = 0;
        for (const auto& k : list)
            addSection (k);
    }

    /** Replaces section i (below getNumSections()), keeping the state: a section whose
        coefficients move per sample is set before each sample. */
    void setSection (int i, const BiquadCoefficients& k) noexcept { sections[(std::size_t) i] = k; }

    int getNumSections() const noexcept { return count; }
    const BiquadCoefficients& getSection (int i) const noexcept { return sections[(std::size_t) i]; }

    /** The state (z1, z2) of one section of one channel, for a loop that steps the section
        sample by sample through step(). */
    std::array<double, 2>& stateOf (int channel, int section) noexcept
    {
        return state[(std::size_t) channel][(std::size_t) section];
    }

    /** Clears the state of both channels. */
    void reset() noexcept { state = {}; }

    /** One section step: x in, the section's output out. Sample is a double or a StereoFrame
        (both channels at once, each with the arithmetic of a double). */
    template <typename Sample>
    static Sample step (const BiquadCoefficients& k, Sample& z1, Sample& z2, Sample x) noexcept
    {
        const Sample y = x * k.b0 + z1;
        z1 = x * k.b1 - y * k.a1 + z2;
        z2 = x * k.b2 - y * k.a2;
        return y;
    }

    /** One sample of channel 0 or 1 through every section. */
    double processSample (int channel, double x) noexcept
    {
        auto& z = state[(std::size_t) channel];
        for (int m = 0; m < count; ++m)
            x = step (sections[(std::size_t) m], z[(std::size_t) m][0], z[(std::size_t) m][1], x);
        return x;
    }

    /** numSamples of one or two channels through every section, in place. */
    void process (double* const* channels, int numChannels, int numSamples) noexcept
    {
        if (numChannels >= 2)
            run<2> (channels, numSamples);
        else if (numChannels == 1)
            run<1> (channels, numSamples);
    }

    /** numFrames frames of two channels side by side (channel 0 in lane 0) through every
        section, in place: the arithmetic of process() on the same two channels, in half the
        instructions. */
    void processFrames (StereoFrame* x, int numFrames) noexcept
    {
        const int sections_ = count;
        if (sections_ == 0 || numFrames <= 0)
            return;

        FrameState z1, z2;
        for (std::size_t m = 0; m < (std::size_t) sections_; ++m)
        {
            z1[m] = StereoFrame { state[0][m][0], state[1][m][0] };
            z2[m] = StereoFrame { state[0][m][1], state[1][m][1] };
        }

        // The wavefront of run(): at step k section m works on frame k - m. Two sections at a
        // time where the processor can, else one.
        if (! BiquadSectionPairs::process (sections.data(), sections_, z1.data(), z2.data(), x, numFrames))
            runFrames (x, numFrames, z1, z2);

        for (std::size_t m = 0; m < (std::size_t) sections_; ++m)
        {
            state[0][m] = { z1[m][0], z2[m][0] };
            state[1][m] = { z1[m][1], z2[m][1] };
        }
    }

private:
    using FrameState = std::array<StereoFrame, (std::size_t) maxSections>;

    void runFrames (StereoFrame* x, int numFrames, FrameState& z1, FrameState& z2) const noexcept
    {
        const int sections_ = count;

        auto stepRange = [&] (int k, int first, int last) noexcept
        {
            for (int m = first; m <= last; ++m)
            {
                auto& f = x[k - m];
                f = step (sections[(std::size_t) m], z1[(std::size_t) m], z2[(std::size_t) m], f);
            }
        };

        const int steps = numFrames + sections_ - 1;
        int k = 0;
        for (; k < steps && k < sections_ - 1; ++k)
            stepRange (k, k - numFrames + 1 > 0 ? k - numFrames + 1 : 0, k);
        for (; k < numFrames; ++k)
            stepRange (k, 0, sections_ - 1);
        for (; k < steps; ++k)
            stepRange (k, k - numFrames + 1 > 0 ? k - numFrames + 1 : 0, sections_ - 1 < k ? sections_ - 1 : k);
    }

    /** The sections run as a wavefront: at step k section m works on sample k - m, so the
        sections of one step and the channels are independent and the processor overlaps them
        instead of waiting on each section's recursion. Each sample still meets the sections in
        order, with the same arithmetic as one sample at a time. */
    template <std::size_t lanes>
    void run (double* const* x, int numSamples) noexcept
    {
        const int sections_ = count;
        if (sections_ == 0 || numSamples <= 0)
            return;

        for (int k = 0; k < numSamples + sections_ - 1; ++k)
        {
            const int first = k - numSamples + 1 > 0 ? k - numSamples + 1 : 0;
            const int last = sections_ - 1 < k ? sections_ - 1 : k;

            for (int m = first; m <= last; ++m)
            {
                const auto& s = sections[(std::size_t) m];
                const int t = k - m;

                for (std::size_t l = 0; l < lanes; ++l)
                {
                    auto& z = state[l][(std::size_t) m];
                    x[l][t] = step (s, z[0], z[1], x[l][t]);
                }
            }
        }
    }

    std::array<BiquadCoefficients, (std::size_t) maxSections> sections {};
    int count = 0;
    std::array<std::array<std::array<double, 2>, (std::size_t) maxSections>, maxChannels> state {};
};

} // namespace vorn
