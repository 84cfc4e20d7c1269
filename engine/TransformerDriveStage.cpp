/*
 * Saturates audio at an oversampled rate, one pair of channels at a time. process() cuts the
 * buffer into pieces of the prepared length, and processPiece() upsamples each piece: through one
 * HalfBandOversampler per pair at factor 2, or through JUCE's Oversampling otherwise. saturate()
 * then runs the level follower, the tanh and the filters on both lanes together, and the piece is
 * downsampled in place. Setters only store a value and raise the atomic dirty flag, and process()
 * rebuilds the coefficients when it starts. Until prepare() builds an oversampler, process()
 * leaves the buffer untouched.
 */
#include "engine/TransformerDriveStage.h"

#include "engine/Decibels.h"
#include "engine/PipelinedPieces.h"
#include "engine/StereoTanh.h"

#include <cmath>

namespace vorn
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Factor 2 gives one halving stage, 4 gives two, and any other value gives three.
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
    // Every half-band oversampler is prepared with the same block, so the first one's latency
    // stands for all pairs.
    if (! halfBands.empty())
        return halfBands.front().getLatencyInSamples();

    return oversampler != nullptr ? oversampler->getLatencyInSamples() : 0.0;
}

double TransformerDriveStage::getDrive (int channel) const noexcept
{
    // The bound is zero before prepare(), so every channel then reads 0.
    if (! juce::isPositiveAndBelow (channel, juce::jmin (channels, 2 * (int) state.size())))
        return 0.0;

    // Channel c lives in lane c & 1 of pair c / 2, so channel 3 is the right lane of the second
    // pair.
    return state[(size_t) channel / 2].drive[channel & 1];
}

void TransformerDriveStage::prepare (const EngineSpec& spec)
{
    const double newSampleRate = spec.sampleRate;
    const int newMaxBlock = spec.maxBlock;
    const int newChannels = spec.channels;

    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    maxBlock = juce::jmax (1, newMaxBlock);
    channels = juce::jmax (1, newChannels);

    // Rounds up, so an odd last channel gets a pair of its own: 3 channels make 2 pairs, and the
    // second pair's right lane carries 0.
    const auto pairs = (size_t) (channels + 1) / 2;
    state.assign (pairs, PairState {});
    halfBands.clear();
    oversampler.reset();
    frames.clear();

    if (oversamplingFactor == 2)
    {
        halfBands.assign (pairs, HalfBandOversampler {});
        for (auto& h : halfBands)
            h.prepare (maxBlock);
    }
    else
    {
        const int stages = stagesForFactor (oversamplingFactor);
        oversampler = std::make_unique<juce::dsp::Oversampling<double>> (
            (size_t) channels, (size_t) stages, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, true);
        oversampler->initProcessing ((size_t) maxBlock);
        // Scratch space for one pair's upsampled piece: a 512-sample block at three stages needs
        // 512 << 3 = 4096 frames.
        frames.assign ((size_t) maxBlock << stages, StereoFrame {});
    }

    // The coefficients are made here and the flag is cleared, so the first process() does not
    // rebuild them.
    updateCoefficients();
    dirty.store (false);
    // Leaves every pair's envelopes and filters at zero and its drive at the 1e-6 floor.
    reset();
}

void TransformerDriveStage::reset() noexcept
{
    for (auto& s : state)
        s = PairState {};
    for (auto& h : halfBands)
        h.reset();

    if (oversampler != nullptr)
        oversampler->reset();
}

void TransformerDriveStage::updateCoefficients() noexcept
{
    // The filters run at the oversampled rate, so 48 kHz at factor 2 gives 96 kHz.
    const double rate = sampleRate * oversamplingFactor;
    coefficientRate = rate;

    // One-pole smoothing coefficient: at 96 kHz, exp(-2π·20/96000) ≈ 0.99869.
    lowpassCoef = std::exp (-twoPi * levelLowpassHz / rate);
    // Time constants are floored at 10 µs so a zero time cannot divide by zero; 0.2 s at 96 kHz
    // gives exp(-1/19200) ≈ 0.999948.
    attackCoef = std::exp (-1.0 / (juce::jmax (attackS, 1.0e-5) * rate));
    releaseCoef = std::exp (-1.0 / (juce::jmax (releaseS, 1.0e-5) * rate));

    // Audio-EQ cookbook high-pass, Q = 1/sqrt 2.
    {
        // The corner is held between 10 Hz and 0.49 of the rate, so w0 stays below π; at 96 kHz
        // the 4 kHz corner passes unchanged and w0 ≈ 0.2618.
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
        // Shelf amplitude: the default 3.18 dB gives 10^(3.18/40) ≈ 1.201.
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

        // Dividing by a0 gives BiquadCascade its normalised form, with a0 = 1.
        shelfCoefficients = { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    // The level at which the shelf blend reaches full weight; it is floored at 1e-6 because
    // saturate() divides by it.
    blendLevel = juce::jmax (0.006 * dbToGain (blendThresholdDb + 18.0), 1.0e-6);
}

void TransformerDriveStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    // exchange reads and clears the flag in one step, so any number of setter calls costs one
    // recompute; the rate test also rebuilds when the factor times the host rate no longer matches
    // coefficientRate.
    if (dirty.exchange (false) || sampleRate * oversamplingFactor != coefficientRate)
        updateCoefficients();

    // Never more channels than the buffer holds or than the prepared pairs cover.
    const int numChannels = juce::jmin (channels, buffer.getNumChannels(), 2 * (int) state.size());
    const int total = buffer.getNumSamples();

    if (! hasOversampler() || numChannels <= 0)
        return;

    // The oversampler holds room for the prepared block; anything longer goes through in pieces.
    for (int offset = 0; offset < total; offset += maxBlock)
        processPiece (buffer, numChannels, offset, juce::jmin (maxBlock, total - offset));
}

void TransformerDriveStage::processPiece (juce::AudioBuffer<double>& buffer, int numChannels, int offset, int length) noexcept
{
    if (! halfBands.empty())
    {
        for (int c = 0; c < numChannels; c += 2)
        {
            double* left = buffer.getWritePointer (c, offset);
            // A missing partner leaves the right lane to the half-band oversampler with a null
            // pointer.
            double* right = c + 1 < numChannels ? buffer.getWritePointer (c + 1, offset) : nullptr;
            auto& halfBand = halfBands[(size_t) c / 2];

            // upsample hands back 2 · length frames holding both lanes; saturate() changes them in
            // place, and downsample then writes the result over the host samples.
            saturate (halfBand.upsample (left, right, length), 2 * length, state[(size_t) c / 2]);
            halfBand.downsample (left, right, length);
        }

        return;
    }

    // A view of this piece alone: numChannels channels starting at offset.
    juce::dsp::AudioBlock<double> block (buffer.getArrayOfWritePointers(), (size_t) numChannels,
                                         (size_t) offset, (size_t) length);
    // up holds length << stages samples per channel.
    auto up = oversampler->processSamplesUp (block);
    const auto upSamples = (int) up.getNumSamples();

    for (int c = 0; c < numChannels; c += 2)
    {
        double* left = up.getChannelPointer ((size_t) c);
        double* right = c + 1 < numChannels ? up.getChannelPointer ((size_t) c + 1) : nullptr;

        // JUCE keeps the channels planar, so each pair is interleaved into frames (0 in the right
        // lane when there is no partner) and split back after saturation.
        for (int i = 0; i < upSamples; ++i)
            frames[(size_t) i] = StereoFrame { left[i], right != nullptr ? right[i] : 0.0 };

        saturate (frames.data(), upSamples, state[(size_t) c / 2]);

        for (int i = 0; i < upSamples; ++i)
        {
            left[i] = frames[(size_t) i][0];
            if (right != nullptr)
                right[i] = frames[(size_t) i][1];
        }
    }

    // Brings the changed up block back down into this piece of the buffer.
    oversampler->processSamplesDown (block);
}

void TransformerDriveStage::saturate (StereoFrame* x, int numFrames, PairState& s) const noexcept
{
    using Section = BiquadCascade<1>;
    // The input is scaled by g before the envelope and the tanh; the floor keeps the division back
    // by g in filters() finite.
    const double g = juce::jmax (preGain, 1.0e-6);
    const double b = lowpassCoef;
    const StereoFrame attack = stereoSplat (attackCoef), release = stereoSplat (releaseCoef);
    const StereoFrame smallest = stereoSplat (1.0e-6), largest = stereoSplat (maxDrive);
    const StereoFrame zero {}, one = stereoSplat (1.0);

    // The state lives in locals for the loops.
    StereoFrame lowpass = s.lowpass, level = s.level, drive = s.drive;
    StereoFrame hp1 = s.highpass[0], hp2 = s.highpass[1], sh1 = s.shelf[0], sh2 = s.shelf[1];

    // In pieces, each in three passes: the level and the drive (which the saturation does not
    // feed back into), the tanh of every frame at once, then the filters after it.
    constexpr int piece = 64;
    StereoFrame bent[2][piece], drives[2][piece], blends[2][piece];

    // Each scratch array holds two pieces of 64 frames, picked by the slot argument; within a
    // slot, frame i written here is the frame i that filters() reads.
    auto levelAndDrive = [&] (int start, int i, int slot) noexcept
    {
        const StereoFrame in = g * x[start + i];

        // The low-passed input feeds the envelope, which follows with the attack coefficient while
        // rising and the release coefficient while falling.
        lowpass = (1.0 - b) * in + b * lowpass;
        const StereoFrame e = stereoAbs (3.056 * lowpass);
        const StereoFrame a = e > level ? attack : release;
        level = (1.0 - a) * e + a * level;

        // The drive is proportional to the level and clamped to 1e-6 .. maxDrive: a level of 0.02
        // gives 1.6, and any level from 0.05 up gives 4.
        const StereoFrame k = stereoMax (smallest, stereoMin (largest, driveScale * level));
        drives[slot][i] = k;
        // This is the tanh argument; saturation() turns it into tanh(k · in) in place.
        bent[slot][i] = k * in;

        const StereoFrame w = stereoLimit (zero, one, level / blendLevel);
        // Smoothstep of level over blendLevel: 0 in silence, 0.5 at half of blendLevel, and 1 from
        // blendLevel up.
        blends[slot][i] = w * w * (3.0 - 2.0 * w);
    };

    auto saturation = [&] (int slot, int length) noexcept
    {
        StereoTanh::process (bent[slot], length);
        // Keeps the last frame's drive for getDrive().
        drive = drives[slot][length - 1];
    };

    auto filters = [&] (int start, int i, int slot) noexcept
    {
        StereoFrame& frame = x[start + i];
        const StereoFrame in = g * frame;

        // What the saturation adds to the signal, with its low harmonics taken out.
        const StereoFrame r = bent[slot][i] / drives[slot][i] - in;
        // r is tanh(k · in) / k − in, close to zero while k · in is small (where tanh is nearly
        // linear); only the part of r above the high-pass corner is kept.
        const StereoFrame h = Section::step (highpassCoefficients, hp1, hp2, r);

        // Dividing by g undoes the pre-gain, so y is the input plus residueMix times the filtered
        // residue over 4.
        const StereoFrame y = (in + residueMix * h) / g;

        // The shelf runs on every sample, so its state is current when the blend moves.
        const StereoFrame shelved = Section::step (shelfCoefficients, sh1, sh2, y);

        const StereoFrame m = blends[slot][i];
        // Crossfades by the smoothstep weight: at m = 0.5 the output is equal parts y and shelved.
        frame = y * (1.0 - m) + shelved * m;
    };

    runPipelinedPieces<piece> (numFrames, levelAndDrive, saturation, filters);

    // Written back so the next piece or block continues from this state.
    s.lowpass = lowpass;
    s.level = level;
    s.drive = drive;
    s.highpass[0] = hp1;
    s.highpass[1] = hp2;
    s.shelf[0] = sh1;
    s.shelf[1] = sh2;
}

} // namespace vorn
