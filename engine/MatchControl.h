#pragma once

#include "engine/EngineSpec.h"
#include "engine/LoudnessMatcher.h"

#include <atomic>

namespace vorn
{

/** MATCH as the chain drives it: the loudness matcher, and the control step that starts and stops
    it with the Match parameter, commits a correction when the user clicks MATCH off (the processor
    then carries it into Output), hands the level over when Output has taken it, follows Input and
    pauses the measurement after other changes.

    The control step runs on the audio thread once per chunk; the per-sample work is the matcher's,
    inside the chain's mix. The editor's trigger and the processor's request cross threads as
    atomics. */
class MatchControl
{
public:
    void prepare (const EngineSpec& spec) noexcept;

    /** Clears the matcher's measurement; the correction, the gain and the control state stay. */
    void reset() noexcept { matcher.reset(); }

    /** The mirror's values for one control step. */
    struct Inputs
    {
        float output;            // dB
        bool matchOn;
        float input;             // dB
        double processedShare;   // the mix's weight of the processed signal
        int changeCount;         // changes of the parameters that alter the sound
        double holdPeriodSeconds;
    };

    /** The control step at the start of a chunk of n samples (n = 0 from a reset). Returns true
        when Output has just taken over a committed correction: the chain must then put its output
        gain at Output at once, without a ramp, as the matcher's gain returns to unity. */
    bool control (int n, const Inputs& in) noexcept;

    // Per sample, inside the chain's mix.
    void addSample (int channel, double dry, double wet) noexcept { matcher.addSample (channel, dry, wet); }
    void countSample() noexcept { matcher.countSample(); }
    double nextGain() noexcept { return matcher.nextGain(); }

    /** Any thread (the editor): the user has clicked MATCH off; commit the correction. */
    void trigger() noexcept { matchTrigger.exchange (1); }

    /** Audio thread: publishes a committed Output value (dB) for the processor's timer. The gain is
        stored before the flag, and the flag with release order, so the timer that takes the flag
        (acquire) always reads this gain. */
    void postRequest (float outputDb) noexcept;

    /** Any thread (the processor's timer): takes a pending request and its Output value. */
    bool takeRequest (float& outputDb) noexcept;
    bool isRequestPending() const noexcept { return matchRequest.load() != 0; }

    const LoudnessMatcher& getMatcher() const noexcept { return matcher; }

private:
    LoudnessMatcher matcher;
    double sampleRate = 44100.0;

    std::atomic<int> matchTrigger { 0 };
    std::atomic<int> matchRequest { 0 };
    std::atomic<float> matchRequestGain { 0.0f };

    int lastChangeCount = 0;
    bool awaitingOutput = false;
    double outputAtCommit = 0.0;
    double requestedOutput = 0.0;
    int triggerCountdown = 0;
};

} // namespace vorn
