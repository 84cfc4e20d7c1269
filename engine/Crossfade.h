#pragma once

#include "engine/DryRing.h"
#include "engine/EngineSpec.h"
#include "engine/HoldSettings.h"
#include "engine/HoldStage.h"
#include "engine/ModelPath.h"
#include "engine/PathConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vorn
{

/** The two processing paths and the 20 ms crossfade between them.

    One path is active; a change of configuration configures the other (the standby path), warms
    it up on recent signal so that it does not start from rest, and then fades from the active
    path to it while both run, and they swap. Switching HOLD on needs 3N samples of history
    through HOLD before the fade can start; that priming is spread over the following chunks (at
    most holdPrimingSpeed times each chunk's length), so no callback pays for it all at once.

    HOLD's share of each chunk's priming is fixed (it reads the gain and the grid of that chunk);
    the standby path's is not: HOLD's output waits in the priming buffer, and the standby path
    takes it at its own pace, as long as it has taken all of it when the fade begins. It takes
    nothing in a chunk where HOLD analyses a grab (the costliest chunk of the priming) when the
    chunks left before the fade can take the rest, at most standbyCatchUp chunk lengths more
    each. The paths run the same samples in the same order either way, so the sound is the same.

    Audio thread only, but for the accessors. Nothing here allocates after prepare(). */
class Crossfade
{
public:
    explicit Crossfade (const ModelTable& table);

    /** Prepares both paths and sizes the standby and priming buffers. */
    void prepare (const EngineSpec& spec);

    /** Back to steady on the active path, without a swap. */
    void reset() noexcept;

    /** What priming the incoming path reads at the chunk where it happens. */
    struct Sources
    {
        const DryRing& dry;          // the input before the input gain
        HoldStage& hold;             // HOLD, shared with the active path
        bool holdOn;                 // HOLD runs on the active path
        double inputGain;            // the input gain at the start of this chunk
        HoldSettings holdAtBlockStart;
        double sampleRate;
        int chunkPosition;           // this chunk's first sample in the host block
    };

    /** Starts the change to `config`, whose dry delay is `dryDelay`, on the standby path: the fade
        begins in this chunk of n samples, or once HOLD is primed. */
    void start (const PathConfig& config, int dryDelay, int n, const Sources& sources) noexcept;

    /** Goes on priming HOLD for a chunk of n samples; the fade begins when it has caught up. */
    void continuePriming (int n, const Sources& sources) noexcept;

    /** The standby path's input for this chunk: a copy of `from`, whose n samples are the chunk
        (or HOLD's output when the incoming path has HOLD on). Returns a view on it. */
    juce::AudioBuffer<double> takeStandbyInput (const juce::AudioBuffer<double>& from, int n) noexcept;

    /** Runs the standby path over its input (a view from takeStandbyInput). */
    void processStandby (juce::AudioBuffer<double>& standby) noexcept { paths[(std::size_t) (1 - activeIndex)].process (standby); }

    /** One sample further into the fade. */
    void step() noexcept { position = juce::jmin (1.0, position + fadeStep); }

    /** After a chunk of n samples: the priming falls behind by n, and a completed fade swaps the
        paths. True when the paths have just swapped. */
    bool endChunk (int n) noexcept;

    ModelPath& active() noexcept { return paths[(std::size_t) activeIndex]; }
    const ModelPath& path (int i) const noexcept { return paths[(std::size_t) i]; }
    ModelPath& path (int i) noexcept { return paths[(std::size_t) i]; }
    int getActiveIndex() const noexcept { return activeIndex; }
    bool isFading() const noexcept { return fading; }
    bool isPrimingHold() const noexcept { return primingHold; }
    /** Changes wait while a fade runs or HOLD is primed. */
    bool isBusy() const noexcept { return fading || primingHold; }
    double getPosition() const noexcept { return position; }
    bool incomingHoldOn() const noexcept { return pendingHoldOn; }
    int incomingDryDelay() const noexcept { return pendingDryDelay; }

    static constexpr int holdPrimingSpeed = 4;
    static constexpr int standbyCatchUp = 2;

    /** Samples of HOLD's priming output that the standby path took in the last chunk, and those
        still waiting for it. */
    int getStandbyPrimedInLastChunk() const noexcept { return standbyPrimedInLastChunk; }
    int getStandbyPrimingWaiting() const noexcept { return waitingCount; }

private:
    ModelPath& standbyPath() noexcept { return paths[(std::size_t) (1 - activeIndex)]; }
    void primeStandby (const Sources& sources) noexcept;
    void beginHoldPriming (const Sources& sources) noexcept;
    bool advanceHoldPriming (int n, const Sources& sources) noexcept;
    int standbyShare (int n, int added, bool holdAnalysed) const noexcept;
    void feedStandby (int count) noexcept;
    void beginFade() noexcept;

    std::array<ModelPath, 2> paths;
    int activeIndex = 0;
    bool fading = false;
    double position = 0.0;
    double fadeStep = 0.01;
    int holdFrameSize = 0;

    bool pendingHoldOn = false;
    int pendingDryDelay = 0;
    double primingGain = 1.0;

    bool primingHold = false;
    int primingLag = 0;   // samples between HOLD's next priming input and this chunk's start
    int historyLimit = 256;   // the most history one chunk primes
    // HOLD's priming output that the standby path has not taken yet, in the priming buffer.
    int waitingStart = 0, waitingCount = 0;
    int standbyPrimedInLastChunk = 0;

    juce::AudioBuffer<double> standbyBuffer, primingBuffer;

    JUCE_DECLARE_NON_COPYABLE (Crossfade)
};

} // namespace vorn
