#include "engine/ModelEngine.h"

#include "core/ValueTables.h"

#include <algorithm>
#include <cmath>

namespace
{
    template <typename SectionType>
    inline double runSection (const SectionType& s, double* z, double x) noexcept
    {
        // Transposed direct form II, the same arithmetic as juce::dsp::IIR::Filter's biquads.
        const double y = x * s.b0 + z[0];
        z[0] = x * s.b1 - y * s.a1 + z[1];
        z[1] = x * s.b2 - y * s.a2;
        return y;
    }

    template <typename ChainType>
    inline double runChain (const ChainType& chain, double* z, double x) noexcept
    {
        for (int k = 0; k < chain.count; ++k)
            x = runSection (chain.sections[(size_t) k], z + 2 * k, x);

        return x;
    }

    /** Gains of the M.93 ranges: 0, 10, 20 and 30 dB. */
    constexpr std::array<double, 4> rangeGains { 1.0, 3.1622776601683795, 10.0, 31.622776601683793 };

    /** NaN becomes silence and anything beyond +-16 is clamped before it reaches a filter. */
    inline double cleanInput (double x) noexcept
    {
        if (std::isnan (x))
            return 0.0;

        return x < -16.0 ? -16.0 : (x > 16.0 ? 16.0 : x);
    }
}

ModelEngine::ModelEngine (const ModelTable& t)
    : table (t)
{
}

ModelEngine::~ModelEngine() = default;

std::array<double, 4> ModelEngine::m93PassbandEdges() const noexcept
{
    return { table[6], table[7], table[8], table[9] };
}

ModelEngine::GainRange ModelEngine::getGainRange (int channel) const noexcept
{
    if (channel < 0 || channel >= (int) state.size())
        return {};

    return state[(size_t) channel].range;
}

//==============================================================================
void ModelEngine::prepare (double newSampleRate, int numChannels)
{
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        newSampleRate = 44100.0;

    sampleRate = oversampledRate = newSampleRate;
    factor = 1;
    channels = juce::jmax (0, numChannels);
    modelRate = sampleRate;
    holdActive = false;
    phaseStep = 1.0;

    // DAC levels normalised so that the first is 0 and the last 1.
    const double lowest = table[15];
    const double span = table[30] - table[15];
    for (int i = 0; i < 16; ++i)
        zxLevels[(size_t) i] = span != 0.0 ? (table[15 + i] - lowest) / span : i / 15.0;

    zxGain = table[31] > -100.0 ? std::pow (10.0, table[31] / 20.0) : 0.0;

    zxMid = zxLevels[0];
    for (auto level : zxLevels)
        if (std::abs (level - 0.5) < std::abs (zxMid - 0.5))
            zxMid = level;

    state.assign ((size_t) channels, ChannelState {});
    tickValues.assign ((size_t) channels, 0.0);

    attackCoef = releaseCoef = 0.0;
    inputChainOn = outputChainOn = emphasisOn = stepCorrection = false;
    inputChain = outputChain = Chain {};
    preEmphasis = deEmphasis = Section {};

    design = ModelFilterDesign::designFilters (table, sampleRate);

    reset();
}

ModelEngine::Section ModelEngine::copySection (const ModelFilterDesign::Coefficients* coefficients) noexcept
{
    Section section;

    // Every designed section is a biquad (five normalised coefficients).
    if (coefficients != nullptr && coefficients->getFilterOrder() == 2)
    {
        const auto* c = coefficients->getRawCoefficients();
        section = { c[0], c[1], c[2], c[3], c[4] };
    }

    return section;
}

void ModelEngine::copyChain (const ModelFilterDesign::List& list, Chain& chain) noexcept
{
    chain.count = juce::jmin (maxSections, list.size());

    for (int i = 0; i < chain.count; ++i)
        chain.sections[(size_t) i] = copySection (list.getObjectPointerUnchecked (i));
}

void ModelEngine::configure (int newModel, int bitsOrZx, int rateIndex, int multiplyIndex, bool ditherOn) noexcept
{
    model = juce::jlimit (0, 3, newModel);
    rateIndex = juce::jlimit (0, ValueTables::numRates - 1, rateIndex);

    const bool hostRateLinear = model == linear && rateIndex == 0;
    const bool fullPath = ! design.antiAlias.isEmpty() && ! hostRateLinear;

    if (fullPath)
        factor = design.factor176;
    else
        factor = model == linear && ! design.antiAliasHost.isEmpty() ? design.factor88 : 1;

    dither = false;
    inputChainOn = outputChainOn = emphasisOn = stepCorrection = false;
    inputChain.count = outputChain.count = 0;
    oversampledRate = factor * sampleRate;

    switch (model)
    {
        case sp1200:
            levels = 2048.0;
            modelRate = ModelFilterDesign::spRate;
            copyChain (design.spInput, inputChain);
            inputChainOn = true;
            copyChain (design.antiAlias, outputChain);
            outputChainOn = fullPath;
            stepCorrection = fullPath;
            break;

        case zxSpectrum:
            levels = 16.0;
            modelRate = 8000.0;
            copyChain (design.antiAlias, inputChain);
            copyChain (design.antiAlias, outputChain);
            inputChainOn = outputChainOn = fullPath;
            stepCorrection = fullPath;
            zxMono = juce::jlimit (0, 1, bitsOrZx) == 0;
            break;

        case m93:
        {
            const auto m = (size_t) juce::jlimit (0, ValueTables::numMultiply - 1, multiplyIndex);
            levels = 512.0;
            modelRate = ValueTables::multiplyRatesHz[m];
            copyChain (design.m93In[m], inputChain);
            copyChain (design.m93Out[m], outputChain);
            inputChainOn = outputChainOn = true;
            emphasisOn = true;
            stepCorrection = fullPath;

            preEmphasis = copySection (design.preEmphasis.get());
            deEmphasis = copySection (design.deEmphasis.get());
            break;
        }

        default:
        {
            const int bits = ValueTables::bitDepths[juce::jlimit (0, ValueTables::numBitDepths - 1, bitsOrZx)];
            levels = std::ldexp (1.0, bits - 1);
            dither = ditherOn;
            const double rate = ValueTables::sampleRatesHz[rateIndex];
            modelRate = rate > 0.0 ? rate : oversampledRate;

            if (fullPath)
            {
                copyChain (design.antiAlias, inputChain);
                copyChain (design.antiAlias, outputChain);
                inputChainOn = outputChainOn = true;
                stepCorrection = true;
            }
            else if (! design.antiAliasHost.isEmpty())
            {
                copyChain (design.antiAliasHost, inputChain);
                copyChain (design.antiAliasHost, outputChain);
                outputChainOn = true;
                inputChainOn = factor > 1;
            }
            break;
        }
    }

    holdActive = oversampledRate > modelRate;
    if (! holdActive)
        modelRate = oversampledRate;

    phaseStep = modelRate / oversampledRate;
    rangeHoldCount = juce::jmax (1, (int) std::lround (0.025 * modelRate));

    amount.reset ((int) std::floor (0.01 * oversampledRate));
    computeFollowerCoefficients();

    reset();
}

void ModelEngine::reset() noexcept
{
    followerGain = 1.0;
    envelope = 0.0;
    phase = 0.0;
    ditherCounter = 0;
    subIndex = 0;

    for (auto& s : state)
        s = ChannelState {};
}

void ModelEngine::computeFollowerCoefficients() noexcept
{
    auto coefficient = [this] (double ms)
    {
        return std::exp (-1.0 / juce::jmax (ms * 0.001 * oversampledRate, 1.0));
    };

    attackCoef = coefficient (attackMs);
    releaseCoef = coefficient (releaseMs);
}

void ModelEngine::setDynamics (double amountPercent, double newAttackMs, double newReleaseMs) noexcept
{
    const double a = juce::jlimit (0.0, 1.0, amountPercent / 100.0);

    if (ditherCounter == 0)
        amount.setCurrentAndTargetValue (a);
    else
        amount.setTargetValue (a);

    if (newAttackMs != attackMs || newReleaseMs != releaseMs || attackCoef == 0.0)
    {
        attackMs = newAttackMs;
        releaseMs = newReleaseMs;
        computeFollowerCoefficients();
    }
}

//==============================================================================
double ModelEngine::quantizeLinear (double s, double L, bool follower, double gain, double ditherValue) noexcept
{
    double a = 1.0;

    if (follower)
    {
        s = juce::jlimit (-1.0, (L - 1.0) / L, s);
        // Lifted, the sample stays just below full scale.
        a = juce::jmin (gain, (L - 1.0) * 0.99 / (L * juce::jmax (1.0e-12, std::abs (s))));
    }

    double q = std::round (a * s * L + ditherValue);
    q = q < -L ? -L : juce::jmin (L - 1.0, q);
    return q / L / a;
}

double ModelEngine::quantizeGainRanged (double s, double L, int holdCount, GainRange& r) noexcept
{
    if (r.rangeDownPending)
    {
        if (r.rangeIndex > 0)
            --r.rangeIndex;

        r.rangeDownPending = false;
    }

    const double g = rangeGains[(size_t) juce::jlimit (0, 3, r.rangeIndex)];
    double b = g * s;
    b = std::isnan (b) ? 0.0 : juce::jlimit (-1.0, 1.0, b);

    double q = std::round (L * b) / L;
    q = q < -1.0 ? -1.0 : juce::jmin ((L - 1.0) / L, q);

    // A loud model sample drops the gain one range from the next sample on.
    if (std::abs (q) > 0.875)
        r.rangeDownPending = true;

    // A quiet run of holdCount model samples lifts it one range.
    if (std::abs (q) < 0.25)
    {
        if (++r.lowRun >= holdCount)
        {
            r.rangeIndex = juce::jmin (3, r.rangeIndex + 1);
            r.lowRun = 0;
        }
    }
    else
    {
        r.lowRun = 0;
    }

    return q / g;
}

double ModelEngine::quantizeToLevels (double s, const std::array<double, 16>& zx, double mid, double gain) noexcept
{
    if (! (gain > 0.0))
        return 0.0;

    double y = s * gain;
    y = std::isnan (y) ? 0.0 : juce::jlimit (-1.0, 1.0, y);
    const double e = (y + 1.0) / 2.0;

    // Strictly nearer only: a tie keeps the lower index.
    size_t best = 0;
    double bestDistance = std::abs (e - zx[0]);
    for (size_t i = 1; i < zx.size(); ++i)
    {
        const double d = std::abs (e - zx[i]);
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }

    return (zx[best] - mid) * 2.0 / gain;
}

double ModelEngine::ditherNoise (int64_t counter, int f, int tick, int channel) noexcept
{
    const auto perSample = (uint64_t) juce::jmax (2, f);
    const auto lane = (uint64_t) (((channel % 64) + 64) % 64);
    const uint64_t key = (((perSample * (uint64_t) counter + (uint64_t) tick) * 64u) + lane) ^ 0x5eed2026u;

    // SplitMix64 output for the state `key`.
    uint64_t z = key + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;

    constexpr double scale = 1.0 / 4294967296.0;
    return (double) (z >> 32) * scale - (double) (z & 0xffffffffull) * scale;
}

double ModelEngine::quantize (int channel, double s, double currentAmount) noexcept
{
    switch (model)
    {
        case m93:
            return quantizeGainRanged (s, levels, rangeHoldCount, state[(size_t) channel].range);

        case zxSpectrum:
            return quantizeToLevels (s, zxLevels, zxMid, zxGain);

        case linear:
            return quantizeLinear (s, levels, currentAmount > 0.0, followerGain,
                                   dither ? ditherNoise (ditherCounter, factor, subIndex, channel) : 0.0);

        default:
            return quantizeLinear (s, levels, false, 1.0, 0.0);
    }
}

//==============================================================================
void ModelEngine::process (juce::AudioBuffer<double>& buffer, int n) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    n = juce::jmin (n, buffer.getNumSamples());
    const int numChannels = juce::jmin (channels, buffer.getNumChannels(), (int) state.size(), (int) tickValues.size());

    double* const* x = buffer.getArrayOfWritePointers();
    double* v = tickValues.data();

    const bool linearModel = model == linear;
    const bool monoSum = model == zxSpectrum && zxMono && numChannels > 1;
    const double followerTarget = (levels - 1.0) * 0.99 / levels;
    const double gainIn = (double) factor;

    for (int j = 0; j < n; ++j)
    {
        for (int i = 0; i < factor; ++i)
        {
            subIndex = i;
            const double currentAmount = amount.getNextValue();

            bool take = true;
            double at = 1.0;

            if (holdActive)
            {
                const double old = phase;
                phase += phaseStep;

                if (phase >= 1.0)
                {
                    phase -= 1.0;
                    at = (1.0 - old) / phaseStep;
                }
                else
                {
                    take = false;
                }
            }

            // Zero stuffing with gain, then the input filters.
            for (int c = 0; c < numChannels; ++c)
            {
                auto& s = state[(size_t) c];
                double y = i == 0 ? cleanInput (x[c][j]) * gainIn : 0.0;

                if (inputChainOn)
                    y = runChain (inputChain, s.inputState.data(), y);

                if (emphasisOn)
                    y = runSection (preEmphasis, s.preState.data(), y);

                v[c] = y;
            }

            if (monoSum)
            {
                double sum = 0.0;
                for (int c = 0; c < numChannels; ++c)
                    sum += v[c];

                const double mean = sum / numChannels;
                for (int c = 0; c < numChannels; ++c)
                    v[c] = mean;
            }

            if (linearModel && currentAmount > 0.0)
            {
                double p = 0.0;
                for (int c = 0; c < numChannels; ++c)
                    p = juce::jmax (p, std::abs (v[c]));

                envelope = (envelope - p) * (p > envelope ? attackCoef : releaseCoef) + p;
                const double base = followerTarget / juce::jmax (0.001, envelope);
                followerGain = currentAmount == 1.0 ? base : std::pow (base, currentAmount);
            }

            for (int c = 0; c < numChannels; ++c)
            {
                auto& s = state[(size_t) c];
                const double heldBefore = s.held;

                if (take)
                    s.held = quantize (c, holdActive ? s.prevIn + (v[c] - s.prevIn) * at : v[c], currentAmount);

                s.prevIn = v[c];

                double y = s.held;

                if (stepCorrection)
                {
                    // Spread the step over this tick and the next, in proportion to when it fell.
                    double carry = s.held;

                    if (take)
                    {
                        const double w = (s.held - heldBefore) / 2.0;
                        s.stepCarry += (1.0 - at) * (1.0 - at) * w;
                        carry = s.held - at * at * w;
                    }

                    y = s.stepCarry;
                    s.stepCarry = carry;
                }

                if (emphasisOn)
                    y = runSection (deEmphasis, s.deState.data(), y);

                if (outputChainOn)
                    y = runChain (outputChain, s.outputState.data(), y);

                // Back to the host rate: the last tick of each sample is kept.
                if (i == factor - 1)
                    x[c][j] = y;
            }
        }

        subIndex = 0;
        ++ditherCounter;
    }
}
