/*
 * Designs the converter models' filters for one host rate, every section in biquad form.
 * designFilters picks the oversampling factors, designs the elliptic anti-alias lowpass through
 * JUCE, then builds the SP-1200 and M.93 chains by appending the same reference-counted sections
 * to several lists, so the lists share coefficient objects. The order-5 elliptic is designed here:
 * elliptic5Selectivity finds its transition band and designElliptic5 places poles and zeros and
 * maps them with the bilinear transform. The pre- and de-emphasis pair comes out as exact
 * inverses.
 */
#include "engine/ModelFilterDesign.h"

#include "engine/Decibels.h"

#include <cmath>
#include <complex>

namespace vorn
{

namespace
{
    using Complex = std::complex<double>;
    using juce::dsp::SpecialFunctions;

    constexpr double pi = juce::MathConstants<double>::pi;

    /** Ripple factors of a lowpass: epsilon of the passband ripple and of the stopband attenuation. */
    struct Epsilons
    {
        double passband, stopband;
    };

    // Turns dB figures into ripple factors: for 1 dB, sqrt(10^0.1 − 1) ≈ 0.509.
    Epsilons epsilonsFor (double rippleDb, double attenuationDb) noexcept
    {
        return { std::sqrt (std::pow (10.0, rippleDb / 10.0) - 1.0),
                 std::sqrt (std::pow (10.0, attenuationDb / 10.0) - 1.0) };
    }

    // Adds the same sections, not copies, so every list holding one shares it.
    void appendAll (ModelFilterDesign::List& to, const ModelFilterDesign::List& from)
    {
        for (auto* section : from)
            to.add (section);
    }
}

// Example: at 44100 Hz with a 176000 minimum, 2x gives 88200 and 4x gives 176400, so 4; at 96000
// Hz it is 2.
int ModelFilterDesign::oversamplingFactor (double sampleRate, double minimumRate) noexcept
{
    for (int f : { 1, 2, 4, 8 })
        if (f * sampleRate >= minimumRate)
            return f;

    return 8;
}

ModelFilterDesign::Coefficients::Ptr ModelFilterDesign::identity()
{
    return new Coefficients (1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
}

// JUCE keeps raw coefficients divided by a0, so order 1 holds b0, b1, a1 and order 2 holds b0, b1,
// b2, a1, a2; both are rebuilt with a0 = 1 and the missing terms zero, and any other order asserts
// and yields identity.
ModelFilterDesign::Coefficients::Ptr ModelFilterDesign::asBiquad (const Coefficients& section)
{
    const auto* c = section.getRawCoefficients();

    switch (section.getFilterOrder())
    {
        case 1:  return new Coefficients (c[0], c[1], 0.0, 1.0, c[2], 0.0);
        case 2:  return new Coefficients (c[0], c[1], c[2], 1.0, c[3], c[4]);
        default: jassertfalse; return identity();
    }
}

//==============================================================================
ModelFilterDesign::List ModelFilterDesign::designAntiAlias (const ModelTable& table, double sampleRate, double rate)
{
    List sections;

    // An empty list tells designFilters to run every filter at the host rate.
    if (rate < 88000.0)
        return sections;

    // The stopband edge is capped at the host Nyquist and the passband edge kept at least table[2]
    // below it; JUCE takes the centre of the two and the transition width as a fraction of rate.
    const double stop = juce::jmin (sampleRate / 2.0, table[1]);
    const double pass = juce::jmin (stop - table[2], table[0]);

    // The design derives its own order from the edges and amplitudes.
    const auto designed = juce::dsp::FilterDesign<double>::designIIRLowpassHighOrderEllipticMethod (
        (pass + stop) / 2.0, rate, (stop - pass) / rate, table[3], table[4]);

    for (auto* section : designed)
        sections.add (asBiquad (*section));

    return sections;
}

double ModelFilterDesign::elliptic5Selectivity (double rippleDb, double attenuationDb)
{
    constexpr double order = 5.0;

    const auto eps = epsilonsFor (rippleDb, attenuationDb);
    const double k1 = eps.passband / eps.stopband;

    double K1 = 0.0, K1p = 0.0;
    SpecialFunctions::ellipticIntegralK (k1, K1, K1p);

    // The degree K(k) K'(k1) / (K'(k) K(k1)) grows with k: bisect for the k that reaches 5.
    double low = 1.0e-9, high = 0.999999999999;

    // Each step halves the interval, so 200 steps go far past double precision; a degree still
    // below 5 means k must grow.
    for (int step = 0; step < 200; ++step)
    {
        const double k = 0.5 * (low + high);
        double K = 0.0, Kp = 0.0;
        SpecialFunctions::ellipticIntegralK (k, K, Kp);

        if (K * K1p / (Kp * K1) < order)
            low = k;
        else
            high = k;
    }

    return 0.5 * (low + high);
}

ModelFilterDesign::List ModelFilterDesign::designElliptic5 (double fp, double rate, double rippleDb, double attenuationDb)
{
    constexpr int order = 5;
    const Complex j (0.0, 1.0);

    const auto eps = epsilonsFor (rippleDb, attenuationDb);
    const double k1 = eps.passband / eps.stopband;
    const double k = elliptic5Selectivity (rippleDb, attenuationDb);

    // Analog prototype with its passband edge prewarped for the bilinear transform.
    const double wp = std::tan (pi * fp / rate);
    const Complex v0 = -j * (SpecialFunctions::asne (j / eps.passband, k1) / (double) order);

    // An odd order leaves one pole on the real axis.
    const double realPole = std::real (wp * j * SpecialFunctions::sne (j * v0, k));

    std::array<Complex, 2> poles, zeros;
    for (int i = 1; i <= 2; ++i)
    {
        // u = 1/5 and 3/5 give one pole and one zero of each conjugate pair; the biquads supply
        // the conjugates.
        const double u = (2.0 * i - 1.0) / (double) order;
        poles[(size_t) i - 1] = wp * j * SpecialFunctions::cde (u - j * v0, k);
        zeros[(size_t) i - 1] = wp * j / (k * SpecialFunctions::cde (u, k));
    }

    // s is already scaled by the prewarped wp, so the plain map (1 + s)/(1 − s) puts the edge at
    // fp.
    auto bilinear = [] (Complex s) { return (1.0 + s) / (1.0 - s); };

    List sections;

    // The real pole with its zero at Nyquist, scaled to unity at DC.
    const double p0 = std::real (bilinear (realPole));
    // At z = 1 the section gives 2 g0 / (1 − p0), which is 1 with g0 = (1 − p0)/2.
    const double g0 = 0.5 * (1.0 - p0);
    sections.add (new Coefficients (g0, g0, 0.0, 1.0, -p0, 0.0));

    for (size_t i = 0; i < 2; ++i)
    {
        const Complex p = bilinear (poles[i]);
        const Complex z = bilinear (zeros[i]);
        // At z = 1 the numerator is |1 − z|² and the denominator |1 − p|², so this gain makes DC
        // exactly unity.
        const double gain = std::norm ((1.0 - p) / (1.0 - z));

        sections.add (new Coefficients (gain, -2.0 * z.real() * gain, std::norm (z) * gain,
                                        1.0, -2.0 * p.real(), std::norm (p)));
    }

    return sections;
}

//==============================================================================
ModelFilterDesign::Lists ModelFilterDesign::designFilters (const ModelTable& table, double sampleRate)
{
    Lists l;

    l.factor176 = oversamplingFactor (sampleRate, 176000.0);
    l.antiAlias = designAntiAlias (table, sampleRate, l.factor176 * sampleRate);
    // With no anti-alias sections every filter runs at the host rate instead of the oversampled
    // one.
    l.designRate = l.antiAlias.isEmpty() ? sampleRate : l.factor176 * sampleRate;
    const double rate = l.designRate;

    appendAll (l.spInput, l.antiAlias);
    const auto butterworth = juce::dsp::FilterDesign<double>::designIIRLowpassHighOrderButterworthMethod (
        juce::jmin (0.45 * sampleRate, table[5] * spRate), rate, 7);
    for (auto* section : butterworth)
        l.spInput.add (asBiquad (*section));

    for (size_t i = 0; i < 4; ++i)
    {
        const auto lowpass = designElliptic5 (juce::jmin (0.4 * sampleRate, table[6 + (int) i]), rate,
                                              table[10], table[11]);
        // In-chains run anti-alias then elliptic, out-chains the reverse, over the same section
        // objects.
        appendAll (l.m93In[i], l.antiAlias);
        appendAll (l.m93In[i], lowpass);
        appendAll (l.m93Out[i], lowpass);
        appendAll (l.m93Out[i], l.antiAlias);
    }

    // (1 + u0 s) / (1 + t0 s): unity at DC, f at high frequencies, power gain g at the corner.
    const double f = dbToGain (table[14]);
    const double g = std::pow (10.0, table[13] / 10.0);
    const double m = std::tan (pi * juce::jmin (0.4 * sampleRate, table[12]) / rate);
    // Solves |H(jm)|² = (1 + o²)/(1 + o²/f²) = g. Example: f = 2, g = 2 gives o = √2, so u0 ≈
    // 1.414/m and t0 ≈ 0.707/m, and u0/t0 = f.
    const double o = std::sqrt ((g - 1.0) / (1.0 - g / (f * f)));
    const double u0 = o / m;
    const double t0 = o / (m * f);

    // An unreachable g makes the root NaN or infinite, and both sections fall back to identity.
    if (f > 0.0 && std::isfinite (u0) && std::isfinite (t0))
    {
        // Bilinear transform of (1 + u0 s)/(1 + t0 s) with s = (1 − z⁻¹)/(1 + z⁻¹); de-emphasis
        // swaps numerator and denominator, so it is the exact inverse.
        l.preEmphasis = new Coefficients (1.0 + u0, 1.0 - u0, 0.0, 1.0 + t0, 1.0 - t0, 0.0);
        l.deEmphasis = new Coefficients (1.0 + t0, 1.0 - t0, 0.0, 1.0 + u0, 1.0 - u0, 0.0);
    }
    else
    {
        l.preEmphasis = identity();
        l.deEmphasis = identity();
    }

    // Linear needs only 88 kHz: at 44100 Hz this gives 2.
    l.factor88 = oversamplingFactor (sampleRate, 88000.0);
    l.antiAliasHost = designAntiAlias (table, sampleRate, l.factor88 * sampleRate);

    return l;
}

} // namespace vorn
