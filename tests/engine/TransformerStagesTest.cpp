/*
 * Tests TransformerDriveStage and TransformerLowStage as makeDrive and makeLow set them up. The
 * drive stage runs through an oversampler at twice the host rate; the low stage works at the host
 * rate. runInBlocks feeds each stage through in-place views, so state must carry across block
 * boundaries. The tests cover silence, DC, the level-dependent bell and drive, oversampler
 * latency, splitting of long buffers, and harmonic content. Two tests rebuild each stage term by
 * term from ReferenceBiquad filters and require agreement within 1e-12, and the last checks that
 * processing, setters and reset allocate nothing.
 */
#include "engine/TransformerDriveStage.h"
#include "engine/TransformerLowStage.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>

using namespace vorn;

namespace
{
    // tone and component always assume this rate, whatever rate a stage is prepared with.
    constexpr double rate48k = 48000.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** Both stages as the engine configures them. */
    std::unique_ptr<TransformerDriveStage> makeDrive (double rate, int block, int channels)
    {
        auto s = std::make_unique<TransformerDriveStage>();
        // Shelf gain and oversampling factor are set before prepare, which takes rate, block size
        // and channel count.
        s->setShelfGainDb (3.18);
        s->setOversamplingFactor (2);
        s->prepare ({ rate, block, channels });
        return s;
    }

    std::unique_ptr<TransformerLowStage> makeLow (double rate, int block, int channels)
    {
        auto s = std::make_unique<TransformerLowStage>();
        // These values reappear in LowStageIsTheBellAndResidueWrittenOut: a 130 Hz band at Q 0.8,
        // a bell of up to 2.5 dB, 5 ms attack, 150 ms release and a -14 dB threshold.
        s->setBandHz (130.0);
        s->setBandQ (0.8);
        s->setBellMaxDb (2.5);
        s->setAttackS (0.005);
        s->setReleaseS (0.15);
        s->setThresholdDb (-14.0);
        s->prepare ({ rate, block, channels });
        return s;
    }

    template <typename Stage>
    void runInBlocks (Stage& stage, juce::AudioBuffer<double>& signal, int block)
    {
        // The last block may be short; for example, 48000 samples in blocks of 333 end with a
        // block of 48.
        for (int start = 0; start < signal.getNumSamples(); start += block)
        {
            // The view aliases signal's channel pointers, so the stage writes its output back into
            // signal.
            juce::AudioBuffer<double> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                            juce::jmin (block, signal.getNumSamples() - start));
            stage.process (view);
        }
    }

    juce::AudioBuffer<double> tone (int length, double hz, double amplitude, int channels = 1)
    {
        juce::AudioBuffer<double> b (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, amplitude * std::sin (twoPi * hz * i / rate48k));
        return b;
    }

    /** Complex amplitude of a frequency over [from, from + length) (a whole number of cycles). */
    std::complex<double> component (const double* x, int from, int length, double hz)
    {
        std::complex<double> sum = 0.0;
        for (int i = from; i < from + length; ++i)
            sum += x[i] * std::polar (1.0, -twoPi * hz * i / rate48k);
        return 2.0 * sum / (double) length;
    }

    double db (double x) { return 20.0 * std::log10 (x); }
}

//==============================================================================
TEST (TransformerStages, SilenceInGivesSilenceOut)
{
    // Each block size is at most the 512 the stages are prepared for.
    for (const int block : { 1, 64, 512 })
    {
        auto drive = makeDrive (rate48k, 512, 2);
        auto low = makeLow (rate48k, 512, 2);

        juce::AudioBuffer<double> signal (2, 24000);
        signal.clear();
        runInBlocks (*drive, signal, block);
        runInBlocks (*low, signal, block);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_EQ (signal.getSample (c, i), 0.0) << block;
    }
}

TEST (TransformerStages, LowStageAddsNoDc)
{
    // The band-pass passes no DC and the residue has its own DC blocker, so a constant comes
    // out as itself (the bell's gain at DC is 1).
    for (const double level : { 0.3, -0.7, 1.0 })
    {
        auto low = makeLow (rate48k, 480, 1);
        juce::AudioBuffer<double> signal (1, 96000);
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (0, i, level);

        runInBlocks (*low, signal, 480);

        double mean = 0.0;
        // The mean is taken over the last half second, once the 8 Hz DC blocker and the follower
        // have settled.
        for (int i = 72000; i < 96000; ++i)
            mean += signal.getSample (0, i);
        mean /= 24000.0;

        EXPECT_NEAR (mean, level, 1e-6) << level;
        EXPECT_NEAR (signal.getSample (0, 95999), level, 1e-6) << level;
    }
}

TEST (TransformerStages, BellRisesWithTheBandLevel)
{
    struct Case { double dbfs; double expectedBellDb; double tolerance; };
    // At -6 dBFS the band level is far above -14 dB: the full 2.5 dB. At -40 dBFS the level is
    // about 0.8 % of the threshold and the smooth step gives about 0.01 dB.
    const Case cases[] = { { -6.0, 2.5, 0.1 }, { -40.0, 0.01, 0.01 } };

    for (const auto& c : cases)
    {
        auto low = makeLow (rate48k, 512, 1);
        // For example, -6 dBFS gives an amplitude of 0.501.
        const double amplitude = std::pow (10.0, c.dbfs / 20.0);
        auto signal = tone (96000, 130.0, amplitude);
        runInBlocks (*low, signal, 512);

        const double bellDb = low->getBellGainDb (0);
        EXPECT_NEAR (bellDb, c.expectedBellDb, c.tolerance) << c.dbfs;

        // The output at 130 Hz is the bell's lift of the input plus the band's residue: the
        // residue of a biased tanh, its 130 Hz part taken from the same formula, weighted by
        // 1 - m^3 / 2 and passed by the 8 Hz DC blocker.
        const double m = bellDb / 2.5;
        const int from = 48000, length = 24000;   // 65 whole cycles
        std::vector<double> residue ((size_t) (from + length));
        for (int i = 0; i < from + length; ++i)
        {
            const double v = amplitude * std::sin (twoPi * 130.0 * i / rate48k);
            // Subtracting tanh(0.15) makes a zero input give a zero residue.
            residue[(size_t) i] = (std::tanh (4.0 * v + 0.15) - std::tanh (0.15)) / 4.0 - v;
        }

        const std::complex<double> jw (0.0, twoPi * 130.0 / rate48k);
        // The DC blocker (1 - z^-1) / (1 - p z^-1), with pole p = e^{-2π·8/48000}, evaluated at
        // 130 Hz.
        const auto dcBlock = (1.0 - std::exp (-jw)) / (1.0 - std::exp (-twoPi * 8.0 / rate48k) * std::exp (-jw));
        const std::complex<double> in (0.0, -amplitude);   // the input sine as a phasor
        // The bell enters as a real gain, since the test centres the tone on the bell's own 130
        // Hz.
        const auto expected = in * std::pow (10.0, bellDb / 20.0)
                            + component (residue.data(), from, length, 130.0) * dcBlock * (1.0 - m * m * m / 2.0);
        const auto measured = component (signal.getReadPointer (0), from, length, 130.0);

        // Only magnitudes are compared, in dB, with each case's tolerance.
        EXPECT_NEAR (db (std::abs (measured)), db (std::abs (expected)), c.tolerance) << c.dbfs;
    }
}

TEST (TransformerStages, LowStageSettersTakeEffectOnTheNextBlock)
{
    auto low = makeLow (rate48k, 512, 1);
    auto signal = tone (48000, 130.0, 0.5);
    runInBlocks (*low, signal, 512);
    EXPECT_NEAR (low->getBellGainDb (0), 2.5, 0.1);

    low->setBellMaxDb (6.0);
    auto more = tone (4800, 130.0, 0.5);
    // 4800 samples is 0.1 s; in that time the bell must reach the new 6 dB within 0.25 dB.
    runInBlocks (*low, more, 512);
    EXPECT_NEAR (low->getBellGainDb (0), 6.0, 0.25);
}

TEST (TransformerStages, DriveNeverExceedsItsLargest)
{
    struct Case { double amplitude; bool atLargest; };
    const Case cases[] = { { 1e-4, false }, { 0.002, false }, { 0.1, true }, { 1.0, true }, { 8.0, true } };

    for (const auto& c : cases)
    {
        auto drive = makeDrive (rate48k, 64, 1);
        auto signal = tone (24000, 50.0, c.amplitude);
        double largest = 0.0;

        // One sample per call, so getDrive is read after every sample.
        for (int start = 0; start < signal.getNumSamples(); ++start)
        {
            juce::AudioBuffer<double> view (signal.getArrayOfWritePointers(), 1, start, 1);
            drive->process (view);
            largest = juce::jmax (largest, drive->getDrive (0));
        }

        EXPECT_LE (largest, TransformerDriveStage::maxDrive) << c.amplitude;
        EXPECT_GE (drive->getDrive (0), 1e-6);
        if (c.atLargest)
            EXPECT_EQ (largest, TransformerDriveStage::maxDrive) << c.amplitude;
        else
            EXPECT_LT (largest, TransformerDriveStage::maxDrive) << c.amplitude;
    }
}

TEST (TransformerStages, ImpulseThroughTheDriveArrivesAfterItsLatency)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto drive = makeDrive (rate, 256, 1);
        ASSERT_TRUE (drive->hasOversampler());

        const double latency = drive->getOversamplerLatency();
        EXPECT_EQ (latency, std::round (latency)) << "integer latency at " << rate;

        juce::AudioBuffer<double> signal (1, 4096);
        signal.clear();
        // The impulse is kept small so the saturation hardly bends it and the peak stays near
        // 1e-3.
        signal.setSample (0, 100, 1e-3);
        runInBlocks (*drive, signal, 256);

        int peak = 0;
        for (int i = 0; i < signal.getNumSamples(); ++i)
            if (std::abs (signal.getSample (0, i)) > std::abs (signal.getSample (0, peak)))
                peak = i;

        // The largest output sample must lie exactly the rounded latency after the input at 100.
        EXPECT_EQ (peak - 100, (int) std::round (latency)) << rate;
        EXPECT_GT (signal.getSample (0, peak), 0.95e-3) << rate;
    }
}

TEST (TransformerStages, DriveTakesBuffersLongerThanItsBlockInPieces)
{
    auto whole = makeDrive (rate48k, 100, 2);
    auto pieces = makeDrive (rate48k, 100, 2);
    auto a = tone (1000, 300.0, 0.6, 2);
    auto b = a;

    // 1000 samples against a prepared block of 100; the stage must split them so the result
    // matches block-wise processing exactly.
    whole->process (a);           // ten prepared blocks in one call
    runInBlocks (*pieces, b, 100);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << " " << i;
}

TEST (TransformerStages, QuietSignalLeavesTheShelfOut)
{
    // 8 kHz at -80 dBFS: the level is far below 0.006, the saturation adds nothing measurable and
    // the +3.18 dB shelf is out: the tone comes out at its own level.
    auto drive = makeDrive (rate48k, 512, 1);
    auto signal = tone (48000, 8000.0, 1e-4);
    runInBlocks (*drive, signal, 512);

    // The last 24000 samples hold 4000 whole cycles of 8 kHz.
    const auto out = component (signal.getReadPointer (0), 24000, 24000, 8000.0);
    EXPECT_NEAR (db (std::abs (out) / 1e-4), 0.0, 0.05);
}

TEST (TransformerStages, LoudSignalGainsOnlyHighHarmonics)
{
    // The saturation's residue is high-passed at 4 kHz before it is mixed back. Unfiltered, a
    // tanh driven this hard would put its third harmonic about 20 dB below the fundamental.
    auto harmonics = [] (double hz, double amplitude, double fromHz, double toHz)
    {
        auto drive = makeDrive (rate48k, 512, 1);
        auto signal = tone (48000, hz, amplitude);
        runInBlocks (*drive, signal, 512);

        const double fundamental = std::abs (component (signal.getReadPointer (0), 24000, 24000, hz));
        double sum = 0.0;
        // Only odd harmonics are summed; from 5000 Hz in steps of 2000 Hz for a 1 kHz tone, that
        // is 5, 7, …, 19 kHz.
        for (double h = fromHz; h < toHz; h += 2.0 * hz)
            sum += std::norm (component (signal.getReadPointer (0), 24000, 24000, h));
        return std::sqrt (sum) / fundamental;
    };

    // A loud 1 kHz tone must gain harmonics above 1 %; a quiet one must stay below 1e-6. For 100
    // Hz, the harmonics from 300 to 900 Hz lie below the 4 kHz high-pass and stay under 0.5 %.
    EXPECT_GT (harmonics (1000.0, 0.5, 5000.0, 20000.0), 1e-2);
    EXPECT_LT (harmonics (1000.0, 1e-4, 5000.0, 20000.0), 1e-6);
    EXPECT_LT (harmonics (100.0, 0.5, 300.0, 1000.0), 5e-3);
}

namespace
{
    /** A biquad in transposed direct form II, coefficients normalised by a0. */
    struct ReferenceBiquad
    {
        // The default is the identity (b0 = 1); s1 and s2 hold the filter state between calls.
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, s1 = 0.0, s2 = 0.0;

        ReferenceBiquad() = default;
        ReferenceBiquad (double nb0, double nb1, double nb2, double na0, double na1, double na2)
            : b0 (nb0 / na0), b1 (nb1 / na0), b2 (nb2 / na0), a1 (na1 / na0), a2 (na2 / na0) {}

        double process (double x)
        {
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    /** A stereo test signal whose low band swells and fades, with a little treble on top, so that
        every level-dependent part of the stages runs through its whole range. */
    juce::AudioBuffer<double> swellingSignal (int length, double lowHz, double lowPeak, double highHz, double highLevel)
    {
        juce::AudioBuffer<double> b (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
            {
                const double t = (double) i / length;
                // sin² rises from 0 to a peak and back to 0; the right channel swells to only 0.6,
                // its low tone is 10 % higher and its treble is offset in phase.
                const double swell = std::pow (std::sin (juce::MathConstants<double>::pi * t), 2.0) * (c == 0 ? 1.0 : 0.6);
                b.setSample (c, i, lowPeak * swell * std::sin (twoPi * lowHz * (1.0 + 0.1 * c) * i / rate48k)
                                       + highLevel * std::sin (twoPi * highHz * i / rate48k + c));
            }
        return b;
    }
}

TEST (TransformerStages, DriveStageIsTheSaturatorWrittenOut)
{
    // The saturator term by term at the stage rate, between an oversampler of its own built like
    // the stage's: pre-gain, 20 Hz level low-pass, follower, drive, high-passed residue, and the
    // shelf blended in by the smooth step of the level against 0.006.
    constexpr int block = 256, length = 256 * 300;
    auto drive = makeDrive (rate48k, block, 2);
    auto signal = swellingSignal (length, 90.0, 0.12, 9000.0, 0.01);
    auto reference = signal;
    runInBlocks (*drive, signal, block);

    // JUCE Oversampling for 2 channels at factor 2^1, with half-band equiripple FIR, maximum
    // quality and integer latency, built like the stage's oversampler.
    juce::dsp::Oversampling<double> oversampler (2, 1, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, true);
    oversampler.initProcessing (block);

    // r is the oversampled rate and g is the pre-gain that is divided out again after the
    // saturation.
    const double r = 2.0 * rate48k, g = 4.0;
    const double lowpass = std::exp (-twoPi * 20.0 / r);
    // Follower coefficients for 0.2 s attack and 0.25 s release at the oversampled rate.
    const double attack = std::exp (-1.0 / (0.2 * r)), release = std::exp (-1.0 / (0.25 * r));

    // An RBJ high-pass at 4 kHz with Q = 1/√2, so alpha = sin(w)/√2.
    const double hw = twoPi * 4000.0 / r, hAlpha = std::sin (hw) / (2.0 / std::sqrt (2.0));
    const double sw = twoPi * 3500.0 / r, gainA = std::pow (10.0, 3.18 / 40.0);
    // RBJ high-shelf alpha for shelf slope 0.9, with A = 10^(3.18/40).
    const double sAlpha = std::sin (sw) / 2.0 * std::sqrt ((gainA + 1.0 / gainA) * (1.0 / 0.9 - 1.0) + 2.0);
    const double rootA = 2.0 * std::sqrt (gainA) * sAlpha, cw = std::cos (sw);

    struct Channel { double low = 0.0, level = 0.0; ReferenceBiquad highpass, shelf; };
    Channel ch[2];
    for (auto& c : ch)
    {
        c.highpass = { (1.0 + std::cos (hw)) / 2.0, -(1.0 + std::cos (hw)), (1.0 + std::cos (hw)) / 2.0,
                       1.0 + hAlpha, -2.0 * std::cos (hw), 1.0 - hAlpha };
        c.shelf = { gainA * ((gainA + 1.0) + (gainA - 1.0) * cw + rootA), -2.0 * gainA * ((gainA - 1.0) + (gainA + 1.0) * cw),
                    gainA * ((gainA + 1.0) + (gainA - 1.0) * cw - rootA),
                    (gainA + 1.0) - (gainA - 1.0) * cw + rootA, 2.0 * ((gainA - 1.0) - (gainA + 1.0) * cw),
                    (gainA + 1.0) - (gainA - 1.0) * cw - rootA };
    }

    double lowestBlend = 1.0, highestBlend = 0.0, highestDrive = 0.0;
    // Each 256-sample block becomes 512 samples at the oversampled rate.
    for (int start = 0; start < length; start += block)
    {
        juce::dsp::AudioBlock<double> view (reference.getArrayOfWritePointers(), 2, (size_t) start, (size_t) block);
        auto up = oversampler.processSamplesUp (view);

        for (size_t c = 0; c < 2; ++c)
        {
            auto& s = ch[c];
            double* x = up.getChannelPointer (c);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
            {
                const double in = g * x[i];
                s.low = (1.0 - lowpass) * in + lowpass * s.low;
                // The 3.056 scaling of the 20 Hz low-passed signal gives the follower's input.
                const double e = std::abs (3.056 * s.low);
                const double a = e > s.level ? attack : release;
                s.level = (1.0 - a) * e + a * s.level;
                // The drive is 80 times the level, clamped to [1e-6, 4]; for example, a level of
                // 0.02 gives 1.6.
                const double k = std::max (1.0e-6, std::min (4.0, 80.0 * s.level));
                // tanh(k·in)/k - in is what the saturation adds; it is high-passed, weighted by
                // 1.4 and added back before the pre-gain is removed.
                const double y = (in + 1.4 * s.highpass.process (std::tanh (k * in) / k - in)) / g;
                const double shelved = s.shelf.process (y);
                // Smooth step 3w² - 2w³ with w = level / 0.006; for example, a level of 0.003
                // gives w = 0.5 and m = 0.5.
                const double w = std::clamp (s.level / 0.006, 0.0, 1.0), m = w * w * (3.0 - 2.0 * w);
                x[i] = y * (1.0 - m) + shelved * m;

                lowestBlend = std::min (lowestBlend, m);
                highestBlend = std::max (highestBlend, m);
                highestDrive = std::max (highestDrive, k);
            }
        }

        // processSamplesDown writes the result back into view, and so into reference.
        oversampler.processSamplesDown (view);
    }

    // The signal takes the blend from out to fully in and the drive up to its largest.
    ASSERT_LT (lowestBlend, 0.01);
    // Exact values are possible because the clamps return their bounds; they show the signal swept
    // both ranges completely.
    ASSERT_EQ (highestBlend, 1.0);
    ASSERT_EQ (highestDrive, 4.0);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (signal.getSample (c, i), reference.getSample (c, i), 1.0e-12) << "channel " << c << " at " << i;
}

TEST (TransformerStages, LowStageIsTheBellAndResidueWrittenOut)
{
    // The low stage term by term at the host rate: the 0 dB band-pass, the band follower, the
    // bell rebuilt every sample from the smooth step of the level against -14 dB, and the biased
    // residue through the 8 Hz DC blocker at 1 - m^3/2.
    constexpr int length = 48000;
    auto low = makeLow (rate48k, 480, 2);
    auto signal = swellingSignal (length, 120.0, 0.6, 3000.0, 0.05);
    auto reference = signal;
    runInBlocks (*low, signal, 480);

    // An RBJ band-pass with 0 dB peak gain (b = α, 0, -α) at 130 Hz and Q 0.8.
    const double w0 = twoPi * 130.0 / rate48k, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * 0.8);
    const double attack = std::exp (-1.0 / (0.005 * rate48k)), release = std::exp (-1.0 / (0.15 * rate48k));
    // -14 dB is about 0.1995 in linear terms; dcPole is the 8 Hz DC blocker's pole.
    const double threshold = std::pow (10.0, -14.0 / 20.0), dcPole = std::exp (-twoPi * 8.0 / rate48k);

    double lowestLift = 1.0, highestLift = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        // bell starts as the identity; its coefficients are replaced every sample while s1 and s2
        // carry over.
        ReferenceBiquad band (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cw, 1.0 - alpha), bell;
        double level = 0.0, previousResidue = 0.0, blocked = 0.0;
        double* x = reference.getWritePointer (c);

        for (int i = 0; i < length; ++i)
        {
            const double v = band.process (x[i]);
            const double a = std::abs (v) > level ? attack : release;
            level = (1.0 - a) * std::abs (v) + a * level;
            const double q = std::clamp (level / threshold, 0.0, 1.0), m = q * q * (3.0 - 2.0 * q);

            // RBJ peaking gain A = 10^(m·2.5/40); at m = 1 this is the full 2.5 dB.
            const double gainA = std::pow (10.0, m * 2.5 / 40.0);
            const ReferenceBiquad coefficients (1.0 + alpha * gainA, -2.0 * cw, 1.0 - alpha * gainA,
                                                1.0 + alpha / gainA, -2.0 * cw, 1.0 - alpha / gainA);
            // Only the coefficients are copied, so bell keeps its filter state.
            bell.b0 = coefficients.b0; bell.b1 = coefficients.b1; bell.b2 = coefficients.b2;
            bell.a1 = coefficients.a1; bell.a2 = coefficients.a2;
            const double y = bell.process (x[i]);

            const double r = (std::tanh (4.0 * v + 0.15) - std::tanh (0.15)) / 4.0 - v;
            // The DC blocker's recurrence: y[n] = p·y[n-1] + r[n] - r[n-1].
            blocked = dcPole * blocked + r - previousResidue;
            previousResidue = r;
            // The residue weight is 1 at no lift and 0.5 at full lift.
            x[i] = y + blocked * (1.0 - m * m * m / 2.0);

            lowestLift = std::min (lowestLift, m);
            highestLift = std::max (highestLift, m);
        }
    }

    ASSERT_LT (lowestLift, 0.01);
    ASSERT_EQ (highestLift, 1.0);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (signal.getSample (c, i), reference.getSample (c, i), 1.0e-12) << "channel " << c << " at " << i;
}

TEST (TransformerStages, ProcessingAndSettersAllocateNothing)
{
    auto drive = makeDrive (rate48k, 512, 2);
    auto low = makeLow (rate48k, 512, 2);
    auto signal = tone (48000, 90.0, 0.7, 2);

    // Counts heap allocations and deallocations made from here on, across processing, setter calls
    // and reset.
    AllocationCounter counter;
    runInBlocks (*drive, signal, 512);
    // 333 does not divide 48000, so one shorter block is also run.
    runInBlocks (*low, signal, 333);
    drive->setShelfGainDb (6.0);
    low->setThresholdDb (-20.0);
    runInBlocks (*drive, signal, 100);
    runInBlocks (*low, signal, 100);
    drive->reset();
    low->reset();

    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.deallocations(), 0u);
}
