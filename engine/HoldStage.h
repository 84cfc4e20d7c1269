#pragma once

#include "engine/DoubleFft.h"
#include "engine/EngineSpec.h"
#include "engine/HoldSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn
{

/** HOLD: grabs the input once per period (free-running in Hz, or on the host's beat grid), lets
    the segment pass, then crossfades into a frozen copy of the sound at the segment's end and
    holds it until the next grab fades in.

    The frozen sound comes from a phase vocoder: the spectrum of the segment's last frame is
    resynthesised hop after hop with each bin's own measured frequency, so it sustains without
    looping. Two voices alternate, so each grab can fade in while the previous one fades out.
    In Sync mode the stage also detects onsets and publishes where they fall within the period.

    The output is the input delayed by getLatencySamples() (a quarter of the frame size). Life
    cycle as in juce_dsp: prepare() sizes everything, reset() and process() never allocate.
    Everything runs on the audio thread except getHit()/getHitCount(), which any thread may call. */
class HoldStage
{
public:
    static constexpr int queueCapacity = 64;
    static constexpr int hitRingSize = 64;
    static constexpr int outRingSize = 1024;

    /** Frame size N for a rate: the power of two nearest (in log2) to 42.7 ms, at least 64. */
    static int fftSizeFor (double sampleRate);

    /** The stage's latency for a rate: N/4. */
    static int latencyFor (double sampleRate) { return fftSizeFor (sampleRate) / 4; }

    HoldStage() = default;

    /** Sizes the tables and buffers for the rate and channel count (reallocating only what changes
        size), then resets. */
    void prepare (const EngineSpec& spec);

    /** No voice, an empty queue, silent rings. The published hits keep their values; the count
        becomes 0. */
    void reset();

    /** The grid, rate and segment for the next process() call: one chunk's settings. */
    void setSettings (const HoldSettings& s) noexcept { settings = s; }

    /** Processes the first min(prepared, buffer) channels of the buffer in place. */
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    /** Copies the last min(n, 1024) output samples of each channel to the start of the buffer. */
    void copyRecentOutput (juce::AudioBuffer<double>& buffer, int n) const noexcept;

    /** Onset position within the period, in periods, of hit i (taken modulo the ring's size).
        Any thread. */
    float getHit (int i) const noexcept;

    /** Number of hits written since the count was last cleared. Any thread. */
    int getHitCount() const noexcept { return hitCount.load (std::memory_order_acquire); }

    int getFftSize() const noexcept { return fftSize; }
    int getHop() const noexcept { return hop; }
    int getLatencySamples() const noexcept { return hop; }

    // State for tests and displays: the stage's own clock and the voices' grabs.
    int64_t getSamplesSinceReset() const noexcept { return now; }
    int getCurrentVoice() const noexcept { return currentVoice; }
    int64_t getVoiceStart (int v) const noexcept { return voices[(size_t) (v & 1)].start; }
    int64_t getVoiceLength (int v) const noexcept { return voices[(size_t) (v & 1)].length; }
    /** Steps of resynthesis work: one frame's, and those done by the last process(). */
    int getSynthesisStepsPerFrame() const noexcept { return synthesisSteps(); }
    int getSynthesisStepsInLastProcess() const noexcept { return stepsInLastProcess; }
    /** Frames transformed for analysis by the last process(): a grab's analysis is the stage's
        costliest moment, so a caller with work of its own to place can keep it off that call. */
    int getFramesAnalysedInLastProcess() const noexcept { return framesAnalysedInLastProcess; }

private:
    struct Voice
    {
        bool active = false;
        bool earlyFrameDone = false;   // the first analysis frame is transformed
        bool analysed = false;
        int64_t start = 0;
        int64_t length = 0;
        int64_t synthPos = 0;   // start of the next frame to resynthesise
        int frames = 0;
        int jobStep = 0;        // steps of the next frame's resynthesis done so far
    };

    void queueGrab (int64_t time, int64_t length) noexcept;
    void startVoice (int64_t time, int64_t length) noexcept;
    void transformFramePair (int c, int64_t from) noexcept;
    void analyseEarlyFrame (int v) noexcept;
    void analyse (int v) noexcept;
    int synthesisSteps() const noexcept { return ((channels + 1) / 2) * (fft.getNumStages() + 3); }
    void synthesisStep (int v, int step, int64_t t) noexcept;
    void synthesise (int v, int64_t t) noexcept;
    void synthesiseAhead (int n) noexcept;
    void finishFrame (Voice& voice) noexcept;
    double voiceValue (int v, int c, int64_t t, double d) const noexcept;
    void publishHit (float position) noexcept;

    double* spectrum (std::vector<double>& table, int v, int c) noexcept
    {
        return table.data() + (size_t) (v * channels + c) * (size_t) bins;
    }

    double* frozenRing (int v, int c) noexcept
    {
        return frozen.data() + (size_t) (v * channels + c) * (size_t) ringSize;
    }

    const double* frozenRing (int v, int c) const noexcept
    {
        return frozen.data() + (size_t) (v * channels + c) * (size_t) ringSize;
    }

    // Sizes.
    double sampleRate = 44100.0;
    int channels = 0;
    int fftSize = 0;      // N
    int hop = 0;          // N/4, also the fade length F
    int bins = 0;         // N/2 + 1
    int ringSize = 0;     // 4N
    int ringMask = 0;

    // Tables.
    std::vector<double> window, fadeTable;
    DoubleFft fft;

    // Rings and spectra.
    std::vector<double> inRing;          // channels x 4N
    std::vector<double> outRing;         // channels x 1024
    std::vector<double> frozen;          // 2 voices x channels x 4N
    // Per voice and channel, N/2 + 1 bins each: the magnitude of the segment's last frame, each
    // bin's phase as a unit phasor, and the phasor's turn per hop. The turn per hop of a bin with
    // measured frequency f is e^(i hop f), which is the phase step between the two analysis
    // frames, so the resynthesis needs no trigonometry at all.
    std::vector<double> magnitude, phasorRe, phasorIm, turnRe, turnIm;
    std::array<Voice, 2> voices {};

    // Scratch for one transform pair (two channels' frames, or two channels' outputs).
    std::vector<double> frameA, frameB;
    std::vector<double> specARe, specAIm, specBRe, specBIm;
    // Per voice and channel pair, N points: the complex transform of the voice's next frame while
    // its resynthesis is under way.
    std::vector<double> jobRe, jobIm;
    int stepsInLastProcess = 0;
    int framesAnalysedInLastProcess = 0;

    // Clock and grab state.
    int64_t now = 0;
    int outWritePos = 0;
    std::array<int64_t, queueCapacity> queueTime {}, queueLength {};
    int queueHead = 0, queueCount = 0;
    int currentVoice = -1, previousVoice = -1;
    double tempo = 120.0;   // last valid host tempo, kept across resets
    double gridPpq = 0.0;
    double lastGridIndex = -1.0e18;
    double freeCountdown = 0.0;
    int64_t lastGrab = 0;
    int64_t grabStart = -1;

    // Onsets.
    double onsetEnv = 0.0, onsetSlow = 0.0;
    double onsetDecay = 0.0, onsetSlowCoef = 0.0;
    int64_t lastOnset = -1000000;
    double lastPeriod = 0.0;

    std::array<std::atomic<float>, hitRingSize> hitRing {};
    std::atomic<int> hitCount { 0 };

    HoldSettings settings;   // for the next process()

    JUCE_DECLARE_NON_COPYABLE (HoldStage)
};

} // namespace vorn
