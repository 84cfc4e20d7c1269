#pragma once

#include "engine/EngineSpec.h"
#include "engine/KWeightingFilter.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace vorn
{

/** MATCH: makes the processed signal as loud as the dry one.

    While active it K-weights the dry and the wet signal (after the mix, before the output
    gain), compares their power over 10 ms windows and steers a correction in dB, applied as a
    gain beside the output gain, so that the output gain plus the correction make up the
    loudness difference, within +-24 dB in total. The first audible windows are only measured;
    then the correction converges quickly until 3.5 s of audio have been heard, and afterwards
    follows slowly with a 0.3 dB / 0.05 dB hysteresis.

    Audio thread only, but for the three published values, which the editor reads lock-free.
    The engine's mix step calls addSample(), countSample() and nextGain() per sample; the
    control operations run once at the start of every chunk. */
class LoudnessMatcher
{
public:
    enum State { off = 0, matching = 1, waitingForAudio = 2, atLimit = 3 };

    LoudnessMatcher() noexcept;

    /** Derives the window length and every constant from the rate; clamps channels to 1..2. */
    void prepare (const EngineSpec& spec) noexcept;

    /** Clears the measurement (filters, window, means, holdoff, hysteresis and quiet count).
        Keeps whether it is active, the correction and the gain. */
    void reset() noexcept;

    /** on: starts matching, from the gain still in force when a commit is awaiting its
        hand-over. Off with keepGain (a commit): the gain freezes where it is until the hand-over.
        Off without keepGain: the gain returns to 1 over one window. */
    void setActive (bool on, bool keepGain) noexcept;

    //==============================================================================
    // Per sample, inside the engine's mix step.

    void addSample (int channel, double dry, double wet) noexcept
    {
        if (! active || channel >= channels)
            return;

        const double d = dryFilter.processSample (channel, dry);
        const double w = wetFilter.processSample (channel, wet);
        drySum += d * d;
        wetSum += w * w;
    }

    void countSample() noexcept
    {
        if (active && ++windowCount >= windowLength)
            endWindow();
    }

    /** One step of the correction gain's ramp; called for every sample, active or not. */
    double nextGain() noexcept
    {
        if (gainCountdown > 0)
        {
            if (--gainCountdown == 0)
                gainNow = gainTarget;
            else
                gainNow += gainStep;
        }

        return gainNow;
    }

    //==============================================================================
    // The engine's control step, at the start of a chunk.

    /** The Output value in dB in force for this chunk. */
    void setOutputOffset (double db) noexcept { outputOffset = db; }

    /** Output has taken over a committed value while matching was switched back on: the
        correction, the reference and the gain move by deltaDb (the old Output minus the new)
        so that Output plus correction stays where it was. */
    void handOverWhileMatching (double deltaDb) noexcept;

    /** Output has taken over a committed value (or there was nothing to hand over): the gain
        returns to 1 at once. */
    void releaseKeptGain() noexcept;

    /** Follows a change of Input at once: the processed share of the change is taken off the
        correction, then the measurement pauses for the holdoff. */
    void compensateInput (double inputDb, double processedShare) noexcept;

    /** Ignores the next windows (the long means restart), after a change of the sound. */
    void startHoldoff() noexcept;

    /** At least one full hold period must be measured before correcting. */
    void setHoldPeriod (double seconds) noexcept;

    void publish() noexcept;

    //==============================================================================
    double getGainDb() const noexcept;
    bool isActive() const noexcept { return active; }
    bool isKept() const noexcept { return kept; }
    bool isCorrecting() const noexcept { return correcting; }
    double getCorrection() const noexcept { return correction; }
    double getResidual() const noexcept { return residual; }
    double getReference() const noexcept { return reference; }
    double getGainTarget() const noexcept { return gainTarget; }
    int getGainCountdown() const noexcept { return gainCountdown; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getChannels() const noexcept { return channels; }
    int getWindowLength() const noexcept { return windowLength; }
    int getMinWindowsBase() const noexcept { return minWindowsBase; }
    int getCapWindows() const noexcept { return capWindows; }
    int getHoldoffWindows() const noexcept { return holdoffWindows; }
    int getQuietWindows() const noexcept { return quietWindows; }
    int getMinWindows() const noexcept { return minWindows; }
    int getLongCount() const noexcept { return longCount; }
    int getHoldoff() const noexcept { return holdoff; }
    int getQuietCount() const noexcept { return quietCount; }

    /** Read by the editor without a lock: correction in dB (0 while inactive), State, and the
        part of the wanted correction that the +-24 dB limit cuts off, in dB. */
    std::atomic<float> publishedCorrection { 0.0f };
    std::atomic<int> publishedState { off };
    std::atomic<float> publishedResidual { 0.0f };

private:
    void deriveConstants() noexcept;
    void endWindow() noexcept;
    void updateGainRamp() noexcept;
    double lowestCorrection() const noexcept { return -24.0 - outputOffset; }
    double highestCorrection() const noexcept { return 24.0 - outputOffset; }
    double clampCorrection (double x) const noexcept;

    double sampleRate = 44100.0;
    int channels = 2;
    int windowLength = 441;
    double cShort = 0.0, cLong = 0.0, cAdapt = 0.0, cSlow = 0.0;
    int minWindowsBase = 40;
    int capWindows = 350;
    int holdoffWindows = 10;
    int quietWindows = 50;
    double threshold = 1.0e-6;

    KWeightingFilter dryFilter, wetFilter;   // both channels each
    double drySum = 0.0, wetSum = 0.0;
    int windowCount = 0;

    double dryShort = 0.0, wetShort = 0.0;
    bool shortReady = false;
    double dryLong = 0.0, wetLong = 0.0;
    int longCount = 0;
    int minWindows = 40;
    int holdoff = 0;
    bool correcting = false;
    int quietCount = 0;

    bool active = false;
    bool kept = false;
    double correction = 0.0;
    double residual = 0.0;
    double outputOffset = 0.0;
    double reference = 0.0;
    double lastInput = 0.0;

    double gainNow = 1.0, gainTarget = 1.0, gainStep = 0.0;
    int gainCountdown = 0;
};

} // namespace vorn
