/*
 * Runs one path in place: the drive stage, the converter model, then the low stage. The two
 * transformer stages are voiced and prepared at construction and again in prepare once the spec is
 * known. They run only when configure switched them on. They process in views no longer than the
 * prepared block and no wider than the prepared channel count.
 */
#include "engine/ModelPath.h"

#include <cmath>

namespace vorn
{

namespace
{
    /** A view of the first `channels` channels of `b`, `n` samples from `start`. Allocates nothing
        for up to 32 channels. */
    juce::AudioBuffer<double> viewOf (juce::AudioBuffer<double>& b, int channels, int start, int n) noexcept
    {
        // Points at the buffer's own channel data from start, without copying samples.
        return juce::AudioBuffer<double> (b.getArrayOfWritePointers(), channels, start, n);
    }

    /** Runs a stage over the buffer in views of at most maxBlock samples and of the channels the
        path was prepared for. */
    template <typename Stage>
    void runInViews (Stage& stage, juce::AudioBuffer<double>& buffer, int maxBlock, int preparedChannels) noexcept
    {
        const int step = juce::jmax (1, maxBlock);
        const int channels = juce::jmin (preparedChannels, buffer.getNumChannels());
        const int n = buffer.getNumSamples();

        // Example: 1000 samples with maxBlock 512 run as views of 512 and then 488.
        for (int offset = 0; offset < n; offset += step)
        {
            auto view = viewOf (buffer, channels, offset, juce::jmin (step, n - offset));
            stage.process (view);
        }
    }
}

ModelPath::ModelPath (const ModelTable& table)
    : model (table)
{
    configureTransformers();
}

void ModelPath::configureTransformers()
{
    drive.setShelfGainDb (3.18);
    drive.setOversamplingFactor (2);
    drive.prepare (spec);

    low.setBandHz (130.0);
    low.setBandQ (0.8);
    low.setBellMaxDb (2.5);
    low.setAttackS (0.005);
    low.setReleaseS (0.15);
    low.setThresholdDb (-14.0);
    low.prepare (spec);
}

void ModelPath::prepare (const EngineSpec& newSpec)
{
    // The spec is stored before configureTransformers, so both stages prepare at the new rate and
    // block size.
    spec = newSpec;
    maxBlock = spec.maxBlock;
    model.prepare (spec);
    configureTransformers();
}

void ModelPath::reset() noexcept
{
    drive.reset();
    low.reset();
}

void ModelPath::configure (const PathConfig& c) noexcept
{
    // Dither is always on in a path, and the model resets here.
    model.configure (c.model, c.bitsOrZx, c.rateIndex, c.multiplyIndex, true);
    // Only a value of exactly 1 turns the stages on.
    transformersOn = c.transformersOn == 1;
}

void ModelPath::processDrive (juce::AudioBuffer<double>& buffer) noexcept
{
    if (transformersOn)
        runInViews (drive, buffer, maxBlock, spec.channels);
}

void ModelPath::processLow (juce::AudioBuffer<double>& buffer) noexcept
{
    if (transformersOn)
        runInViews (low, buffer, maxBlock, spec.channels);
}

void ModelPath::process (juce::AudioBuffer<double>& buffer) noexcept
{
    processDrive (buffer);
    processModel (buffer);
    processLow (buffer);
}

int ModelPath::getTransformerLatency() const noexcept
{
    // The oversampler's latency is rounded to the nearest whole sample.
    return drive.hasOversampler() ? (int) std::round (drive.getOversamplerLatency()) : 0;
}

} // namespace vorn
