#include "engine/TransformerDriveStage.h"

#include "engine/Decibels.h"

#include <cmath>

namespace vorn
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    int stagesForFactor (int factor) noexcept
    {
        return factor == 2 ? 1 : (factor == 4 ? 2 : 3);
    }
}

TransformerDriveStage::TransformerDriveStage() = default;
TransformerDriveStage::~TransformerDriveStage() = default;

void TransformerDriveStage::setShelfGainDb (double db) noexcept
{
    shelfGainDb = db;
    dirty.store (true);
}

void TransformerDriveStage::setOversamplingFactor (int factor) noexcept
{
    oversamplingFactor = juce::jmax (1, factor);
    dirty.store (true);
}

double TransformerDriveStage::getOversamplerLatency() const noexcept
{
    return oversampler != nullptr ? oversampler->getLatencyInSamples() : 0.0;
}

double TransformerDriveStage::getDrive (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) state.size()) ? state[(size_t) channel].drive : 0.0;
}

void TransformerDriveStage::prepare (const EngineSpec& spec)
{
    const double newSampleRate = spec.sampleRate;
    const int newMaxBlock = spec.maxBlock;
    const int newChannels = spec.channels;

    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    maxBlock = juce::jmax (1, newMaxBlock);
    channels = juce::jmax (1, newChannels);

    state.assign ((size_t) channels, ChannelState {});
    highpass.assign ((size_t) (channels + 1) / 2, {});
    shelf.assign ((size_t) (channels + 1) / 2, {});

    oversampler = std::make_unique<juce::dsp::Oversampling<double>> (
        (size_t) channels, (size_t) stagesForFactor (oversamplingFactor),
        juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, true);
    oversampler->initProcessing ((size_t) maxBlock);

    updateCoefficients();
    dirty.store (false);
    reset();
}

void TransformerDriveStage::reset() noexcept
{
    for (auto& s : state)
        s = ChannelState {};
    for (auto& f : highpass)
        f.reset();
    for (auto& f : shelf)
        f.reset();

    if (oversampler != nullptr)
        oversampler->reset();
}

void TransformerDriveStage::updateCoefficients() noexcept
{
    const double rate = sampleRate * oversamplingFactor;
    coefficientRate = rate;

    lowpassCoef = std::exp (-twoPi * levelLowpassHz / rate);
    attackCoef = std::exp (-1.0 / (juce::jmax (attackS, 1.0e-5) * rate));
    releaseCoef = std::exp (-1.0 / (juce::jmax (releaseS, 1.0e-5) * rate));

    // Audio-EQ cookbook high-pass, Q = 1/sqrt 2.
    {
        const double w0 = twoPi * juce::jlimit (10.0, 0.49 * rate, residueHighpassHz) / rate;
        const double cosW = std::cos (w0);
        const double q = 1.0 / juce::MathConstants<double>::sqrt2;
        const double alpha = std::sin (w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        auto& k = highpassCoefficients;
        k.b0 = (1.0 + cosW) / 2.0 / a0;
        k.b1 = -(1.0 + cosW) / a0;
        k.b2 = k.b0;
        k.a1 = -2.0 * cosW / a0;
        k.a2 = (1.0 - alpha) / a0;
    }

    // Cookbook high shelf with shelf slope 0.9.
    {
        const double w0 = twoPi * juce::jlimit (10.0, 0.49 * rate, shelfHz) / rate;
        const double cosW = std::cos (w0);
        const double a = std::pow (10.0, shelfGainDb / 40.0);
        const double slope = 0.9;
        const double alpha = std::sin (w0) / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
        const double twoSqrtAAlpha = 2.0 * std::sqrt (a) * alpha;

        const double b0 = a * ((a + 1.0) + (a - 1.0) * cosW + twoSqrtAAlpha);
        const double b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW);
        const double b2 = a * ((a + 1.0) + (a - 1.0) * cosW - twoSqrtAAlpha);
        const double a0 = (a + 1.0) - (a - 1.0) * cosW + twoSqrtAAlpha;
        const double a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cosW);
        const double a2 = (a + 1.0) - (a - 1.0) * cosW - twoSqrtAAlpha;

        shelfCoefficients = { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    for (auto& f : highpass)
        f.setSections ({ highpassCoefficients });
    for (auto& f : shelf)
        f.setSections ({ shelfCoefficients });

    blendLevel = juce::jmax (0.006 * dbToGain (blendThresholdDb + 18.0), 1.0e-6);
}

void TransformerDriveStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (dirty.exchange (false) || sampleRate * oversamplingFactor != coefficientRate)
        updateCoefficients();

    const int numChannels = juce::jmin (channels, buffer.getNumChannels(), (int) state.size());
    const int total = buffer.getNumSamples();

    if (oversampler == nullptr || numChannels <= 0)
        return;

    // The oversampler holds room for the prepared block; anything longer goes through in pieces.
    for (int offset = 0; offset < total; offset += maxBlock)
    {
        juce::dsp::AudioBlock<double> block (buffer.getArrayOfWritePointers(), (size_t) numChannels,
                                             (size_t) offset, (size_t) juce::jmin (maxBlock, total - offset));
        processBlock (block, numChannels);
    }
}

void TransformerDriveStage::processBlock (juce::dsp::AudioBlock<double>& block, int numChannels) noexcept
{
    auto up = oversampler->processSamplesUp (block);

    const double g = juce::jmax (preGain, 1.0e-6);
    const double b = lowpassCoef;
    const auto upSamples = (int) up.getNumSamples();

    for (int c = 0; c < numChannels; ++c)
    {
        // The sections run through step() on their own state: the libm calls of every sample would
        // make the compiler save and restore copies held in registers around them.
        using Section = BiquadCascade<1>;
        const int lane = c & 1;
        auto& s = state[(size_t) c];
        auto& hp = highpass[(size_t) c / 2];
        auto& sh = shelf[(size_t) c / 2];
        const auto& hpK = hp.getSection (0);
        const auto& shelfK = sh.getSection (0);
        auto& hpState = hp.stateOf (lane, 0);
        auto& shelfState = sh.stateOf (lane, 0);
        double* data = up.getChannelPointer ((size_t) c);

        for (int i = 0; i < upSamples; ++i)
        {
            const double in = g * data[i];

            s.lowpass = (1.0 - b) * in + b * s.lowpass;
            const double e = std::abs (3.056 * s.lowpass);
            const double a = e > s.level ? attackCoef : releaseCoef;
            s.level = (1.0 - a) * e + a * s.level;

            const double k = juce::jmax (1.0e-6, juce::jmin (maxDrive, driveScale * s.level));
            s.drive = k;

            // What the saturation adds to the signal, with its low harmonics taken out.
            const double r = std::tanh (k * in) / k - in;
            const double h = Section::step (hpK, hpState[0], hpState[1], r);

            const double y = (in + residueMix * h) / g;

            // The shelf runs on every sample, so its state is current when the blend moves.
            const double shelved = Section::step (shelfK, shelfState[0], shelfState[1], y);

            const double w = juce::jlimit (0.0, 1.0, s.level / blendLevel);
            const double m = w * w * (3.0 - 2.0 * w);
            data[i] = y * (1.0 - m) + shelved * m;
        }
    }

    oversampler->processSamplesDown (block);
}

} // namespace vorn
