#pragma once

#include "engine/ModelTable.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace vorn
{

/** Designs the filters of the converter models from the ModelTable and the host rate.

    Everything here allocates and is meant for prepare time only. Every section comes out in
    biquad form (first-order sections with b2 = a2 = 0), so a juce::dsp::IIR::Filter pointed at
    any of them never changes its order and never reallocates. */
class ModelFilterDesign
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<double>;
    using List = juce::ReferenceCountedArray<Coefficients>;

    /** The SP-1200's clock, from its crystal. */
    static constexpr double spRate = 26040.310400499973;

    /** Every list a ModelEngine points its filters at. */
    struct Lists
    {
        List antiAlias;                 // elliptic lowpass at factor176 * host rate
        List antiAliasHost;             // the same design at factor88 * host rate
        List spInput;                   // antiAlias, then the SP-1200 Butterworth
        std::array<List, 4> m93In;      // antiAlias, then the M.93 elliptic, per multiply index
        std::array<List, 4> m93Out;     // the M.93 elliptic, then antiAlias
        Coefficients::Ptr preEmphasis;  // one first-order section
        Coefficients::Ptr deEmphasis;   // its inverse

        int factor176 = 1;              // oversampling of the full path
        int factor88 = 1;               // oversampling of Linear at the host rate
        double designRate = 44100.0;    // the rate every filter but antiAliasHost runs at
    };

    /** All lists for a host rate. */
    static Lists designFilters (const ModelTable& table, double sampleRate);

    /** The anti-alias lowpass for a host rate, run at `rate`; empty when `rate` < 88000 Hz. */
    static List designAntiAlias (const ModelTable& table, double sampleRate, double rate);

    /** Order-5 elliptic lowpass with passband edge fp (Hz), ripple rippleDb and attenuation
        attenuationDb, at `rate`: one first-order section and two biquads, unity gain at DC.
        The transition band is the narrowest that order 5 reaches for the ripple and attenuation. */
    static List designElliptic5 (double fp, double rate, double rippleDb, double attenuationDb);

    /** Selectivity (passband edge over stopband edge) of an order-5 elliptic lowpass with the
        given ripple and attenuation: solves the degree equation by bisection. */
    static double elliptic5Selectivity (double rippleDb, double attenuationDb);

    /** Smallest of 1, 2, 4, 8 that lifts sampleRate to at least minimumRate; 8 if none does. */
    static int oversamplingFactor (double sampleRate, double minimumRate) noexcept;

    /** A copy of a first- or second-order section held as a biquad. */
    static Coefficients::Ptr asBiquad (const Coefficients& section);

    /** The b0 = 1 section that passes the signal unchanged, in biquad form. */
    static Coefficients::Ptr identity();
};

} // namespace vorn
