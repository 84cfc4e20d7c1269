#pragma once

#include "engine/EngineSpec.h"
#include "engine/ModelEngine.h"
#include "engine/PathConfig.h"
#include "engine/TransformerDriveStage.h"
#include "engine/TransformerLowStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorn
{

/** One processing path of the chain: the Transformers drive stage, a converter model and the
    Transformers low stage, in that order. The engine has two, so that a change of configuration
    can crossfade from one to the other while both run. */
class ModelPath
{
public:
    explicit ModelPath (const ModelTable& table);

    /** Prepares the model and the Transformers stages for the spec (allocates). */
    void prepare (const EngineSpec& spec);

    /** Clears the Transformers stages (the model is reset by configure()). */
    void reset() noexcept;

    /** Selects the model with dither (which resets it) and whether Transformers runs. */
    void configure (const PathConfig& config) noexcept;

    /** The whole path, in place. */
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // The path's parts, for a chain that taps the signal between them.
    void processDrive (juce::AudioBuffer<double>& buffer) noexcept;
    void processModel (juce::AudioBuffer<double>& buffer) noexcept { model.process (buffer); }
    void processLow (juce::AudioBuffer<double>& buffer) noexcept;

    bool isTransformersOn() const noexcept { return transformersOn; }
    ModelEngine& getModel() noexcept { return model; }
    const ModelEngine& getModel() const noexcept { return model; }

    /** The drive stage's oversampling latency in whole samples (0 without an oversampler). */
    int getTransformerLatency() const noexcept;

private:
    /** Sets the Transformers stages' voicing and prepares them. */
    void configureTransformers();

    ModelEngine model;
    TransformerDriveStage drive;
    TransformerLowStage low;
    EngineSpec spec;
    int maxBlock = 0;   // 0 until prepared: the stages then run nothing
    bool transformersOn = false;

    JUCE_DECLARE_NON_COPYABLE (ModelPath)
};

} // namespace vorn
