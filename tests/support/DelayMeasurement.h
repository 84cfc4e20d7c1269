#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

/** Measuring a chain's delay from outside, as a host would: band-limited noise in, the lag of
    the cross-correlation peak out. */
namespace DelayMeasurement
{
    /** Noise from 50 to 200 Hz peaking at 0.9: the band around the 100 Hz at which the latency
        table measures each chain, loud enough to move through the coarse ZX levels. */
    inline std::vector<double> bandLimitedNoise (double rate, int length, juce::int64 seed)
    {
        using C = juce::dsp::IIR::Coefficients<double>;
        juce::dsp::IIR::Filter<double> low1 (C::makeLowPass (rate, 200.0)), low2 (C::makeLowPass (rate, 200.0)),
                                       high (C::makeHighPass (rate, 50.0));
        juce::Random random (seed);
        std::vector<double> x ((size_t) length);
        double peak = 0.0;
        for (auto& s : x)
        {
            s = high.processSample (low2.processSample (low1.processSample (random.nextDouble() - 0.5)));
            peak = juce::jmax (peak, std::abs (s));
        }

        for (auto& s : x)
            s *= 0.9 / peak;
        return x;
    }

    /** Lag in [0, maxLag] at which y best matches x over samples [from, to), refined to a
        fraction of a sample by a parabola through the peak and its neighbours. */
    inline double correlationDelay (const double* x, const double* y, int from, int to, int maxLag)
    {
        std::vector<double> r ((size_t) maxLag + 1, 0.0);
        for (int lag = 0; lag <= maxLag; ++lag)
            for (int k = from; k < to; ++k)
                r[(size_t) lag] += x[k - lag] * y[k];

        int best = 0;
        for (int lag = 1; lag <= maxLag; ++lag)
            if (r[(size_t) lag] > r[(size_t) best])
                best = lag;

        if (best == 0 || best == maxLag)
            return best;

        const double a = r[(size_t) best - 1], b = r[(size_t) best], c = r[(size_t) best + 1];
        const double denominator = a - 2.0 * b + c;
        return best + (denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0);
    }
}
