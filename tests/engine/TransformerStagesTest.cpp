#include "engine/TransformerDriveStage.h"
#include "engine/TransformerLowStage.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>

namespace
{
    constexpr double rate48k = 48000.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** Both stages as the engine configures them. */
    std::unique_ptr<TransformerDriveStage> makeDrive (double rate, int block, int channels)
    {
        auto s = std::make_unique<TransformerDriveStage>();
        s->setShelfGainDb (3.18);
        s->setOversamplingFactor (2);
        s->prepare (rate, block, channels);
        return s;
    }

    std::unique_ptr<TransformerLowStage> makeLow (double rate, int block, int channels)
    {
        auto s = std::make_unique<TransformerLowStage>();
        s->setBandHz (130.0);
        s->setBandQ (0.8);
        s->setBellMaxDb (2.5);
        s->setAttackS (0.005);
        s->setReleaseS (0.15);
        s->setThresholdDb (-14.0);
        s->prepare (rate, block, channels);
        return s;
    }

    template <typename Stage>
    void runInBlocks (Stage& stage, juce::AudioBuffer<double>& signal, int block)
    {
        for (int start = 0; start < signal.getNumSamples(); start += block)
        {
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
            residue[(size_t) i] = (std::tanh (4.0 * v + 0.15) - std::tanh (0.15)) / 4.0 - v;
        }

        const std::complex<double> jw (0.0, twoPi * 130.0 / rate48k);
        const auto dcBlock = (1.0 - std::exp (-jw)) / (1.0 - std::exp (-twoPi * 8.0 / rate48k) * std::exp (-jw));
        const std::complex<double> in (0.0, -amplitude);   // the input sine as a phasor
        const auto expected = in * std::pow (10.0, bellDb / 20.0)
                            + component (residue.data(), from, length, 130.0) * dcBlock * (1.0 - m * m * m / 2.0);
        const auto measured = component (signal.getReadPointer (0), from, length, 130.0);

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
        signal.setSample (0, 100, 1e-3);
        runInBlocks (*drive, signal, 256);

        int peak = 0;
        for (int i = 0; i < signal.getNumSamples(); ++i)
            if (std::abs (signal.getSample (0, i)) > std::abs (signal.getSample (0, peak)))
                peak = i;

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
        for (double h = fromHz; h < toHz; h += 2.0 * hz)
            sum += std::norm (component (signal.getReadPointer (0), 24000, 24000, h));
        return std::sqrt (sum) / fundamental;
    };

    EXPECT_GT (harmonics (1000.0, 0.5, 5000.0, 20000.0), 1e-2);
    EXPECT_LT (harmonics (1000.0, 1e-4, 5000.0, 20000.0), 1e-6);
    EXPECT_LT (harmonics (100.0, 0.5, 300.0, 1000.0), 5e-3);
}

TEST (TransformerStages, ProcessingAndSettersAllocateNothing)
{
    auto drive = makeDrive (rate48k, 512, 2);
    auto low = makeLow (rate48k, 512, 2);
    auto signal = tone (48000, 90.0, 0.7, 2);

    AllocationCounter counter;
    runInBlocks (*drive, signal, 512);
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
