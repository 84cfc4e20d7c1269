#include "engine/TransformerLowStage.h"

#include "engine/Decibels.h"

#include <cmath>

namespace vorn
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
}

void TransformerLowStage::setBandHz (double hz) noexcept       { bandHz = hz;      dirty.store (true); }
void TransformerLowStage::setBandQ (double q) noexcept         { bandQ = q;        dirty.store (true); }
void TransformerLowStage::setBellMaxDb (double db) noexcept    { bellMaxDb = db;   dirty.store (true); }
void TransformerLowStage::setAttackS (double seconds) noexcept { attackS = seconds; dirty.store (true); }
void TransformerLowStage::setReleaseS (double seconds) noexcept { releaseS = seconds; dirty.store (true); }
void TransformerLowStage::setThresholdDb (double db) noexcept  { thresholdDb = db; dirty.store (true); }

double TransformerLowStage::getBellGainDb (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) state.size()) ? state[(size_t) channel].bellGainDb : 0.0;
}

void TransformerLowStage::prepare (const EngineSpec& spec)
{
    const double newSampleRate = spec.sampleRate;
    const int newMaxBlock = spec.maxBlock;
    const int newChannels = spec.channels;

    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    maxBlock = juce::jmax (1, newMaxBlock);
    channels = juce::jmax (1, newChannels);

    state.assign ((size_t) channels, ChannelState {});
    band.assign ((size_t) (channels + 1) / 2, {});
    bell.assign ((size_t) (channels + 1) / 2, {});

    updateCoefficients();
    dirty.store (false);
    reset();
}

void TransformerLowStage::reset() noexcept
{
    for (auto& s : state)
        s = ChannelState {};
    for (auto& f : band)
        f.reset();
    for (auto& f : bell)
        f.reset();
}

void TransformerLowStage::updateCoefficients() noexcept
{
    const double rate = sampleRate;
    const double w0 = twoPi * juce::jlimit (20.0, 0.49 * rate, bandHz) / rate;

    cosW0 = std::cos (w0);
    alpha = std::sin (w0) / (2.0 * bandQ);

    const double norm = 1.0 + alpha;
    bandCoefficients = { alpha / norm, 0.0, -alpha / norm, -2.0 * cosW0 / norm, (1.0 - alpha) / norm };

    for (auto& f : band)
        f.setSections ({ bandCoefficients });
    for (auto& f : bell)
        f.setSections ({ BiquadCoefficients {} });

    attackCoef = std::exp (-1.0 / (juce::jmax (attackS, 1.0e-5) * rate));
    releaseCoef = std::exp (-1.0 / (juce::jmax (releaseS, 1.0e-5) * rate));

    threshold = juce::jmax (dbToGain (thresholdDb), 1.0e-6);
    dcCoef = std::exp (-twoPi * 8.0 / rate);
    biasTanh = std::tanh (residueBias);
}

void TransformerLowStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (dirty.exchange (false))
        updateCoefficients();

    const int numChannels = juce::jmin (channels, buffer.getNumChannels(), (int) state.size());
    const int n = buffer.getNumSamples();

    for (int c = 0; c < numChannels; ++c)
    {
        // The sections run through step() on their own state, as in the drive stage.
        using Section = BiquadCascade<1>;
        const int lane = c & 1;
        auto& s = state[(size_t) c];
        const auto& bandK = band[(size_t) c / 2].getSection (0);
        auto& bandState = band[(size_t) c / 2].stateOf (lane, 0);
        auto& bellState = bell[(size_t) c / 2].stateOf (lane, 0);
        double* data = buffer.getWritePointer (c);

        for (int i = 0; i < n; ++i)
        {
            const double x = data[i];

            const double v = Section::step (bandK, bandState[0], bandState[1], x);

            const double magnitude = std::abs (v);
            const double a = magnitude > s.level ? attackCoef : releaseCoef;
            s.level = (1.0 - a) * magnitude + a * s.level;

            const double q = juce::jlimit (0.0, 1.0, s.level / threshold);
            const double m = q * q * (3.0 - 2.0 * q);

            // Peaking bell whose gain follows the band level; its coefficients change per sample
            // (a1 equals b1 in a peaking filter).
            const double gainDb = m * bellMaxDb;
            const double bigA = std::exp (gainDb * (2.302585092994045684 / 40.0));   // 10^(dB/40)
            const double a0 = 1.0 + alpha / bigA;
            const double b0 = (1.0 + alpha * bigA) / a0;
            const double b1 = -2.0 * cosW0 / a0;
            const double b2 = (1.0 - alpha * bigA) / a0;
            const double a2 = (1.0 - alpha / bigA) / a0;

            const double y = Section::step ({ b0, b1, b2, b1, a2 }, bellState[0], bellState[1], x);
            s.bellGainDb = gainDb;

            // What a biased tanh adds to the band, without the DC that the bias brings.
            const double r = (std::tanh (residueDrive * v + residueBias) - biasTanh) / residueDrive - v;
            s.dcBlocked = dcCoef * s.dcBlocked + r - s.previousResidue;
            s.previousResidue = r;

            data[i] = y + s.dcBlocked * (1.0 - m * m * m / 2.0);
        }
    }
}

} // namespace vorn
