/*
 * Shapes the low band at the host rate, one pair of channels at a time. A band-pass filter
 * isolates the band, and an envelope of it sets two things: the gain of a peaking bell whose
 * coefficients change every sample, and how much of a biased tanh residue is added back. Setters
 * store a value and raise the dirty flag, and process() recomputes the coefficients before its
 * first pair. prepare() sizes the pair state; before it, process() touches no channel. Each pair's
 * state is copied to locals, run through runPipelinedPieces, then written back.
 */
#include "engine/TransformerLowStage.h"

#include "engine/Decibels.h"
#include "engine/PipelinedPieces.h"
#include "engine/StereoTanh.h"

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
    // Zero before prepare(); channel c reads lane c & 1 of pair c / 2.
    if (! juce::isPositiveAndBelow (channel, juce::jmin (channels, 2 * (int) state.size())))
        return 0.0;

    return state[(size_t) channel / 2].bellGainDb[channel & 1];
}

void TransformerLowStage::prepare (const EngineSpec& spec)
{
    const double newSampleRate = spec.sampleRate;
    const int newMaxBlock = spec.maxBlock;
    const int newChannels = spec.channels;

    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    maxBlock = juce::jmax (1, newMaxBlock);
    channels = juce::jmax (1, newChannels);

    // Rounded up: 3 channels make 2 pairs, and the second pair's right lane is fed 0.
    state.assign ((size_t) (channels + 1) / 2, PairState {});

    updateCoefficients();
    dirty.store (false);
    reset();
}

void TransformerLowStage::reset() noexcept
{
    for (auto& s : state)
        s = PairState {};
}

void TransformerLowStage::updateCoefficients() noexcept
{
    const double rate = sampleRate;
    // Clamped to 20 Hz .. 0.49 of the rate; at 48 kHz, 130 Hz gives w0 ≈ 0.01702.
    const double w0 = twoPi * juce::jlimit (20.0, 0.49 * rate, bandHz) / rate;

    cosW0 = std::cos (w0);
    // Shared by the band-pass and the bell; a Q of 0.8 at 48 kHz gives alpha ≈ 0.01702 / 1.6 ≈
    // 0.01064.
    alpha = std::sin (w0) / (2.0 * bandQ);

    const double norm = 1.0 + alpha;
    // Cookbook band-pass with a constant 0 dB peak, already normalised so a0 = 1.
    bandCoefficients = { alpha / norm, 0.0, -alpha / norm, -2.0 * cosW0 / norm, (1.0 - alpha) / norm };

    // Floored at 10 µs so a zero time cannot divide by zero.
    attackCoef = std::exp (-1.0 / (juce::jmax (attackS, 1.0e-5) * rate));
    releaseCoef = std::exp (-1.0 / (juce::jmax (releaseS, 1.0e-5) * rate));

    // The floor keeps level / threshold finite.
    threshold = juce::jmax (dbToGain (thresholdDb), 1.0e-6);
    // Pole of the one-pole DC blocker: exp(-2π·8/48000) ≈ 0.99895 at 48 kHz.
    dcCoef = std::exp (-twoPi * 8.0 / rate);
    // tanh of the bias alone, ≈ 0.1489; subtracting it makes a zero band give a zero residue.
    biasTanh = std::tanh (residueBias);
}

void TransformerLowStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    // exchange reads and clears the flag together, so any number of setter calls costs one
    // recompute.
    if (dirty.exchange (false))
        updateCoefficients();

    const int numChannels = juce::jmin (channels, buffer.getNumChannels(), 2 * (int) state.size());
    const int n = buffer.getNumSamples();

    using Section = BiquadCascade<1>;
    const StereoFrame attack = stereoSplat (attackCoef), release = stereoSplat (releaseCoef);
    const StereoFrame zero {}, one = stereoSplat (1.0);

    for (int c = 0; c < numChannels; c += 2)
    {
        double* left = buffer.getWritePointer (c);
        double* right = c + 1 < numChannels ? buffer.getWritePointer (c + 1) : nullptr;

        // The state lives in locals for the loops; in pieces, in three passes as in the drive
        // stage: the band and its level, the tanh and exp of every frame at once, then the bell
        // and the residue.
        auto& s = state[(size_t) c / 2];
        StereoFrame band1 = s.band[0], band2 = s.band[1], bell1 = s.bell[0], bell2 = s.bell[1];
        StereoFrame level = s.level, previousResidue = s.previousResidue, dcBlocked = s.dcBlocked;
        StereoFrame gainDb = s.bellGainDb;

        constexpr int piece = 64;
        // Two slots of 64 frames each, picked by the slot argument, so frame i of a slot links the
        // first pass to the last.
        StereoFrame bands[2][piece], shapes[2][piece], saturated[2][piece], bigAs[2][piece];

        // A missing partner reads as 0 in the right lane.
        auto input = [left, right] (int k) noexcept { return StereoFrame { left[k], right != nullptr ? right[k] : 0.0 }; };

        auto bandAndLevel = [&] (int start, int i, int slot) noexcept
        {
            const StereoFrame v = Section::step (bandCoefficients, band1, band2, input (start + i));

            const StereoFrame magnitude = stereoAbs (v);
            const StereoFrame a = magnitude > level ? attack : release;
            level = (1.0 - a) * magnitude + a * level;

            // Smoothstep of the level over the threshold: m is 0 in silence and 1 from the
            // threshold up.
            const StereoFrame q = stereoLimit (zero, one, level / threshold);
            const StereoFrame m = q * q * (3.0 - 2.0 * q);

            // The bell's gain follows the band level: 10^(dB/40) as an exp.
            gainDb = m * bellMaxDb;
            // Scales dB by ln 10 / 40, so exp in curves() yields A = 10^(dB/40); 2.5 dB at m = 1
            // gives A ≈ 1.155.
            bigAs[slot][i] = gainDb * (2.302585092994045684 / 40.0);

            bands[slot][i] = v;
            shapes[slot][i] = m;
            // The bias shifts the tanh argument, so positive and negative swings bend differently.
            saturated[slot][i] = residueDrive * v + residueBias;
        };

        auto curves = [&] (int slot, int length) noexcept
        {
            // Both curves run on a whole piece at once; std::exp turns each stored exponent into
            // the bell's A, lane by lane.
            StereoTanh::process (saturated[slot], length);
            for (int i = 0; i < length; ++i)
                bigAs[slot][i] = StereoFrame { std::exp (bigAs[slot][i][0]), std::exp (bigAs[slot][i][1]) };
        };

        auto bellAndResidue = [&] (int start, int i, int slot) noexcept
        {
            // x is read here, before out overwrites this same sample below.
            const StereoFrame x = input (start + i);
            const StereoFrame v = bands[slot][i];
            const StereoFrame m = shapes[slot][i];

            // Peaking bell whose coefficients change per sample (a1 equals b1 in a peaking filter).
            const StereoFrame bigA = bigAs[slot][i];
            // Cookbook peaking coefficients rebuilt from this sample's A; at A = 1, b0 = 1 and b2
            // = a2, so the bell is flat.
            const StereoFrame a0 = 1.0 + alpha / bigA;
            const StereoFrame b0 = (1.0 + alpha * bigA) / a0;
            const StereoFrame b1 = -2.0 * cosW0 / a0;
            const StereoFrame b2 = (1.0 - alpha * bigA) / a0;
            const StereoFrame a2 = (1.0 - alpha / bigA) / a0;

            // Transposed direct form II; because a1 equals b1, the middle state uses one
            // coefficient for both x and y.
            const StereoFrame y = x * b0 + bell1;
            bell1 = x * b1 - y * b1 + bell2;
            bell2 = x * b2 - y * a2;

            // What a biased tanh adds to the band, without the DC that the bias brings.
            const StereoFrame residue = (saturated[slot][i] - biasTanh) / residueDrive - v;
            // Differencing the residue and leaking by dcCoef removes the constant offset the bias
            // leaves.
            dcBlocked = dcCoef * dcBlocked + residue - previousResidue;
            previousResidue = residue;

            // Residue weight 1 − m³ / 2: full at low level, 0.9375 at m = 0.5, and half at m = 1.
            const StereoFrame out = y + dcBlocked * (1.0 - m * m * m / 2.0);
            left[start + i] = out[0];
            if (right != nullptr)
                right[start + i] = out[1];
        };

        runPipelinedPieces<piece> (n, bandAndLevel, curves, bellAndResidue);

        // Written back so the next block continues from this pair's state.
        s.band[0] = band1;
        s.band[1] = band2;
        s.bell[0] = bell1;
        s.bell[1] = bell2;
        s.level = level;
        s.previousResidue = previousResidue;
        s.dcBlocked = dcBlocked;
        s.bellGainDb = gainDb;
    }
}

} // namespace vorn
