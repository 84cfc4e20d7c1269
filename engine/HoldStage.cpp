#include "engine/HoldStage.h"

#include <algorithm>
#include <cmath>

namespace vorn
{

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Hann analysis times Hann synthesis overlaps to 3/2 at a hop of N/4.
    constexpr double overlapGain = 2.0 / 3.0;

    constexpr int64_t longAgo = -(int64_t (1) << 60);

    template <typename T>
    void sizeAndClear (std::vector<T>& v, size_t n)
    {
        if (v.size() != n)
            v.assign (n, T {});
        else
            std::fill (v.begin(), v.end(), T {});
    }

    bool isFinite (double x) noexcept { return std::isfinite (x); }
}

int HoldStage::fftSizeFor (double sampleRate)
{
    const double x = juce::jmax (64.0, 0.0427 * sampleRate);
    return 1 << (int) std::lround (std::log2 (x));
}

//==============================================================================
void HoldStage::prepare (const EngineSpec& spec)
{
    const double newSampleRate = spec.sampleRate;
    const int numChannels = spec.channels;
    sampleRate = newSampleRate > 0.0 && isFinite (newSampleRate) ? newSampleRate : 44100.0;
    channels = juce::jmax (0, numChannels);

    fftSize = fftSizeFor (sampleRate);
    hop = fftSize / 4;
    bins = fftSize / 2 + 1;
    ringSize = 4 * fftSize;
    ringMask = ringSize - 1;

    if ((int) window.size() != fftSize)
    {
        window.resize ((size_t) fftSize);
        for (int n = 0; n < fftSize; ++n)
            window[(size_t) n] = 0.5 - 0.5 * std::cos (twoPi * n / fftSize);

        fadeTable.resize ((size_t) hop);
        for (int i = 0; i < hop; ++i)
        {
            const double s = std::sin (i * (pi / 2.0) / hop);
            fadeTable[(size_t) i] = s * s;
        }

        fft.prepare (fftSize);
    }

    const auto perChannelRing = (size_t) channels * (size_t) ringSize;
    const auto perVoiceBins = (size_t) (2 * channels) * (size_t) bins;

    sizeAndClear (inRing, perChannelRing);
    sizeAndClear (outRing, (size_t) channels * outRingSize);
    sizeAndClear (frozen, 2 * perChannelRing);
    for (auto* v : { &magnitude, &phasorRe, &phasorIm, &turnRe, &turnIm })
        sizeAndClear (*v, perVoiceBins);

    for (auto* v : { &frameA, &frameB })
        sizeAndClear (*v, (size_t) fftSize);
    for (auto* v : { &jobRe, &jobIm })
        sizeAndClear (*v, (size_t) (2 * ((channels + 1) / 2)) * (size_t) fftSize);
    for (auto* v : { &specARe, &specAIm, &specBRe, &specBIm })
        sizeAndClear (*v, (size_t) bins);

    onsetDecay = std::exp (-1.0 / (0.005 * sampleRate));
    onsetSlowCoef = std::exp (-1.0 / (0.03 * sampleRate));

    reset();
}

void HoldStage::reset()
{
    std::fill (inRing.begin(), inRing.end(), 0.0);
    std::fill (outRing.begin(), outRing.end(), 0.0);
    std::fill (frozen.begin(), frozen.end(), 0.0);
    for (auto* v : { &magnitude, &phasorRe, &phasorIm, &turnRe, &turnIm })
        std::fill (v->begin(), v->end(), 0.0);

    for (auto& v : voices)
        v = Voice {};

    now = 0;
    outWritePos = 0;
    queueHead = 0;
    queueCount = 0;
    currentVoice = -1;
    previousVoice = -1;
    gridPpq = 0.0;
    lastGridIndex = -1.0e18;
    freeCountdown = fftSize + hop;
    lastGrab = longAgo;
    grabStart = -1;
    onsetEnv = 0.0;
    onsetSlow = 0.0;
    lastOnset = -1000000;
    lastPeriod = 0.0;
    hitCount.exchange (0);
}

//==============================================================================
float HoldStage::getHit (int i) const noexcept
{
    return hitRing[(size_t) ((unsigned) i % (unsigned) hitRingSize)].load (std::memory_order_relaxed);
}

void HoldStage::publishHit (float position) noexcept
{
    // The count wraps like an unsigned counter; the slot stays inside the ring whatever it is.
    const auto count = (unsigned) hitCount.load (std::memory_order_relaxed);
    hitRing[(size_t) (count % (unsigned) hitRingSize)].store (position, std::memory_order_relaxed);
    hitCount.store ((int) (count + 1u), std::memory_order_release);
}

void HoldStage::queueGrab (int64_t time, int64_t length) noexcept
{
    // Too early for a full frame of history, or too close to the last grab for two fades.
    if (time < fftSize + hop || time < lastGrab + 2 * hop)
        return;

    lastGrab = time;

    if (queueCount == queueCapacity)
    {
        queueHead = (queueHead + 1) % queueCapacity;
        --queueCount;
    }

    const int slot = (queueHead + queueCount) % queueCapacity;
    queueTime[(size_t) slot] = time;
    queueLength[(size_t) slot] = length;
    ++queueCount;
}

void HoldStage::startVoice (int64_t time, int64_t length) noexcept
{
    previousVoice = currentVoice;
    currentVoice = currentVoice < 0 ? 0 : 1 - currentVoice;

    auto& v = voices[(size_t) currentVoice];
    v.active = true;
    v.earlyFrameDone = false;
    v.analysed = false;
    v.start = time;
    v.length = length;
    v.synthPos = time;
    v.frames = 0;
    v.jobStep = 0;

    for (int c = 0; c < channels; ++c)
    {
        auto* ring = frozenRing (currentVoice, c);
        std::fill (ring, ring + ringSize, 0.0);
    }
}

namespace
{
    /** Magnitude and unit phasor of a bin; a bin without energy has phase 0, as atan2 (0, 0) gives. */
    double unitPhasor (double re, double im, double& ur, double& ui) noexcept
    {
        const double m = std::hypot (re, im);
        ur = m > 0.0 ? re / m : 1.0;
        ui = m > 0.0 ? im / m : 0.0;
        return m;
    }
}

void HoldStage::transformFramePair (int c, int64_t from) noexcept
{
    // Channel c's windowed frame in frameA, channel c + 1's (or silence) in frameB; their
    // spectra, bins 0..N/2, in specA and specB.
    const bool pair = c + 1 < channels;
    const double* ring0 = inRing.data() + (size_t) c * (size_t) ringSize;
    const double* ring1 = pair ? ring0 + ringSize : nullptr;

    for (int n = 0; n < fftSize; ++n)
    {
        const auto at = (from + n) & ringMask;
        frameA[(size_t) n] = window[(size_t) n] * ring0[at];
        frameB[(size_t) n] = pair ? window[(size_t) n] * ring1[at] : 0.0;
    }

    fft.forwardTwoReal (frameA.data(), frameB.data(),
                        specARe.data(), specAIm.data(), specBRe.data(), specBIm.data());
}

void HoldStage::analyseEarlyFrame (int v) noexcept
{
    // Frame A, one hop before the segment's last N samples, is complete a hop before the segment
    // ends: transforming it then takes a third of the work out of the burst at the segment's end.
    // Its phasors wait in the turn arrays until frame B comes.
    auto& voice = voices[(size_t) v];
    const int64_t c0 = voice.start + voice.length - fftSize;

    for (int c = 0; c < channels; c += 2)
    {
        transformFramePair (c, c0 - hop);

        for (int p = 0; p < juce::jmin (2, channels - c); ++p)
        {
            const double* re = p == 0 ? specARe.data() : specBRe.data();
            const double* im = p == 0 ? specAIm.data() : specBIm.data();
            double* tr = spectrum (turnRe, v, c + p);
            double* ti = spectrum (turnIm, v, c + p);

            for (int k = 0; k < bins; ++k)
                unitPhasor (re[k], im[k], tr[k], ti[k]);
        }
    }

    voice.earlyFrameDone = true;
    ++framesAnalysedInLastProcess;
}

void HoldStage::analyse (int v) noexcept
{
    auto& voice = voices[(size_t) v];
    if (! voice.earlyFrameDone)
        analyseEarlyFrame (v);

    const int64_t c0 = voice.start + voice.length - fftSize;   // the segment's last N samples
    const int64_t t = now - hop - 1;                            // the output sample being made
    const int first = (int) juce::jlimit ((int64_t) 0, (int64_t) fftSize, t - c0);

    for (int c = 0; c < channels; c += 2)
    {
        transformFramePair (c, c0);

        for (int p = 0; p < juce::jmin (2, channels - c); ++p)
        {
            const double* re = p == 0 ? specARe.data() : specBRe.data();
            const double* im = p == 0 ? specAIm.data() : specBIm.data();
            double* mag = spectrum (magnitude, v, c + p);
            double* phRe = spectrum (phasorRe, v, c + p);
            double* phIm = spectrum (phasorIm, v, c + p);
            double* tr = spectrum (turnRe, v, c + p);
            double* ti = spectrum (turnIm, v, c + p);

            for (int k = 0; k < bins; ++k)
            {
                // A bin's frequency is its phase step over one hop, unwrapped around the bin's
                // centre; turned by hop times that frequency, the phase moves by exactly the
                // step from frame A to frame B (modulo 2 pi), whatever the unwrapping.
                double br, bi;
                mag[k] = unitPhasor (re[k], im[k], br, bi);

                const double ar = tr[k], ai = ti[k];
                phRe[k] = br;
                phIm[k] = bi;
                tr[k] = br * ar + bi * ai;   // e^(i phiB) e^(-i phiA)
                ti[k] = bi * ar - br * ai;
            }

            // The first resynthesised frame is the analysed frame itself (a real frame's spectrum
            // is already Hermitian), windowed once more: no inverse transform needed.
            const double* frame = p == 0 ? frameA.data() : frameB.data();
            double* ring = frozenRing (v, c + p);
            for (int n = first; n < fftSize; ++n)
                ring[(c0 + n) & ringMask] += window[(size_t) n] * frame[n];
        }
    }

    voice.analysed = true;
    voice.synthPos = c0 + hop;
    voice.frames = 1;
    ++framesAnalysedInLastProcess;
}

void HoldStage::synthesisStep (int v, int step, int64_t t) noexcept
{
    // A frame's resynthesis, per channel pair: the spectrum (advancing each bin's phasor by its
    // turn) packed into one complex transform, the reordering, each butterfly stage, and the
    // scaling with the overlap-add. One inverse transform serves two channels: the second rides
    // in the imaginary part.
    auto& voice = voices[(size_t) v];
    ++stepsInLastProcess;
    const int stepsPerPair = fft.getNumStages() + 3;
    const int c = 2 * (step / stepsPerPair);
    const int local = step % stepsPerPair;
    const bool pair = c + 1 < channels;
    const auto slot = (size_t) (v * ((channels + 1) / 2) + c / 2) * (size_t) fftSize;
    double* re = jobRe.data() + slot;
    double* im = jobIm.data() + slot;

    if (local == 0)
    {
        const bool advance = voice.frames > 0;

        auto makeSpectrum = [&] (int ch, double* specRe, double* specIm)
        {
            const double* mag = spectrum (magnitude, v, ch);
            const double* tr = spectrum (turnRe, v, ch);
            const double* ti = spectrum (turnIm, v, ch);
            double* phRe = spectrum (phasorRe, v, ch);
            double* phIm = spectrum (phasorIm, v, ch);

            if (advance)
            {
                for (int k = 0; k < bins; ++k)
                {
                    const double r = phRe[k] * tr[k] - phIm[k] * ti[k];
                    const double i = phRe[k] * ti[k] + phIm[k] * tr[k];
                    phRe[k] = r;
                    phIm[k] = i;
                }
            }

            for (int k = 0; k < bins; ++k)
            {
                specRe[k] = mag[k] * phRe[k];
                specIm[k] = mag[k] * phIm[k];
            }
        };

        makeSpectrum (c, specARe.data(), specAIm.data());
        if (pair)
            makeSpectrum (c + 1, specBRe.data(), specBIm.data());

        fft.packTwoHermitian (specARe.data(), specAIm.data(),
                              pair ? specBRe.data() : nullptr, pair ? specBIm.data() : nullptr, re, im);
    }
    else if (local == 1)
    {
        fft.reorder (re, im);
    }
    else if (local < stepsPerPair - 1)
    {
        fft.butterflyStage (re, im, local - 2, true);
    }
    else
    {
        fft.scale (re, im);

        // Only what is still to be heard: the samples before t are gone.
        const int first = (int) juce::jlimit ((int64_t) 0, (int64_t) fftSize, t - voice.synthPos);

        for (int p = 0; p < (pair ? 2 : 1); ++p)
        {
            double* ring = frozenRing (v, c + p);
            const double* out = p == 0 ? re : im;

            for (int n = first; n < fftSize; ++n)
                ring[(voice.synthPos + n) & ringMask] += window[(size_t) n] * out[n];
        }
    }
}

void HoldStage::synthesise (int v, int64_t t) noexcept
{
    // Whatever of the frame was not done ahead is done now.
    auto& voice = voices[(size_t) v];
    const int steps = synthesisSteps();

    for (; voice.jobStep < steps; ++voice.jobStep)
        synthesisStep (v, voice.jobStep, t);

    finishFrame (voice);
}

void HoldStage::finishFrame (Voice& voice) noexcept
{
    voice.jobStep = 0;
    voice.synthPos += hop;
    voice.frames += 1;
}

void HoldStage::synthesiseAhead (int n) noexcept
{
    // A sustaining voice's next frame is known a hop before it is heard (its phasors only turn):
    // its steps are spread over that hop, a share per chunk in proportion to the chunk's length,
    // so that no chunk pays for a whole inverse transform. The frame is added to the frozen ring
    // only where no sample has been read yet, and frames are added in order, so the sound is the
    // same as if each frame were made when it is first needed. A voice that a new grab takes over
    // drops its unfinished frame (startVoice).
    const int64_t t = now - hop - 1;   // the last output sample
    const int steps = synthesisSteps();

    for (const int v : { currentVoice, previousVoice })
    {
        if (v < 0)
            continue;

        auto& voice = voices[(size_t) v];
        if (! voice.analysed || t < voice.synthPos - hop)
            continue;

        const int64_t untilDue = voice.synthPos - t;   // at least 1: frames due are made in process()
        const int left = steps - voice.jobStep;
        const auto share = juce::jmin ((int64_t) left, (left * (int64_t) n + untilDue - 1) / untilDue);

        for (int i = 0; i < share; ++i, ++voice.jobStep)
            synthesisStep (v, voice.jobStep, t);

        if (voice.jobStep == steps)
            finishFrame (voice);
    }
}

double HoldStage::voiceValue (int v, int c, int64_t t, double d) const noexcept
{
    const auto& voice = voices[(size_t) v];
    const int64_t r = t - voice.start;

    if (r < 0)
        return fadeTable[(size_t) juce::jmax ((int64_t) 0, hop + r)] * d;

    const int64_t fadeStart = voice.length - hop;

    if (r < fadeStart)
        return d;

    const double z = frozenRing (v, c)[t & ringMask];

    if (r < voice.length)
    {
        const double f = fadeTable[(size_t) (r - fadeStart)];
        double a = (1.0 - f) * d;
        if (f > 0.0)
            a += f * z * overlapGain;
        return a;
    }

    return z * overlapGain;
}

//==============================================================================
void HoldStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    int n = buffer.getNumSamples();
    const juce::ScopedNoDenormals noDenormals;
    stepsInLastProcess = 0;
    framesAnalysedInLastProcess = 0;

    if (fftSize == 0)
        return;

    const int numChannels = juce::jmin (channels, buffer.getNumChannels());
    auto* const* x = buffer.getArrayOfWritePointers();

    // Per chunk. Transport values come from the host: only finite ones are taken.
    if (settings.bpmValid && isFinite (settings.bpm))
        tempo = juce::jlimit (1.0, 999.0, settings.bpm);

    const bool synced = settings.synced;

    if (synced && settings.ppqValid && settings.isPlaying && isFinite (settings.ppq))
        gridPpq = settings.ppq;

    const double rateHz = isFinite (settings.rateHz) ? juce::jlimit (0.1, 100.0, settings.rateHz) : 0.1;
    const double freePeriod = sampleRate / rateHz;

    if (! synced)
        freeCountdown = juce::jmin (freePeriod, freeCountdown);

    const double beats = isFinite (settings.beats) ? juce::jmax (settings.beats, 1.0e-4) : 1.0;
    const double period = synced ? beats * 60.0 / tempo * sampleRate : freePeriod;
    const double segment = isFinite (settings.segment) ? juce::jlimit (0.1, 0.9, settings.segment) : 0.5;
    const auto segmentLength = (int64_t) std::round (segment * period);
    const int64_t grabLength = juce::jmax ((int64_t) hop, segmentLength);

    if (synced && std::abs (period - lastPeriod) > 0.005 * lastPeriod)
    {
        hitCount.exchange (0);
        lastPeriod = period;
    }

    const double ppqPerSample = tempo / (60.0 * sampleRate);
    const auto onsetGap = (int64_t) (0.05 * sampleRate);
    const double hitOffset = (0.03 * sampleRate + hop) / period;

    for (int i = 0; i < n; ++i)
    {
        // 1. Grab timing.
        if (synced)
        {
            const double g = std::floor (gridPpq / beats + 1.0e-9);
            if (g != lastGridIndex)
            {
                grabStart = now;
                queueGrab (now, grabLength);
                lastGridIndex = g;
            }
            gridPpq += ppqPerSample;
        }
        else
        {
            if (freeCountdown <= 0.0)
            {
                grabStart = now;
                queueGrab (now, grabLength);
                freeCountdown += freePeriod;
            }
            freeCountdown -= 1.0;
        }

        // 2. Input.
        double peak = 0.0;
        const int writeAt = (int) (now & ringMask);
        for (int c = 0; c < numChannels; ++c)
        {
            const double s = x[c][i];
            inRing[(size_t) c * (size_t) ringSize + (size_t) writeAt] = s;
            peak = juce::jmax (peak, std::abs (s));
        }

        // 3. Onsets, for the editor's segment display.
        if (synced)
        {
            onsetEnv = juce::jmax (onsetDecay * onsetEnv, peak);

            if (onsetEnv > 4.0 * onsetSlow && onsetEnv > 0.01 && grabStart >= 0 && now - lastOnset > onsetGap)
            {
                const double w = (double) (now - grabStart) / period;
                if (w < 1.0)
                    publishHit ((float) (hitOffset + w));

                lastOnset = now;
            }

            onsetSlow = (onsetSlow - onsetEnv) * onsetSlowCoef + onsetEnv;
        }

        // 4.
        ++now;

        // 5. Analysis once a voice's segment is complete (its first frame a hop earlier). A voice
        //    that is neither current nor previous is never heard again: it is left alone.
        for (const int v : { currentVoice, previousVoice })
        {
            if (v < 0)
                continue;

            const auto& voice = voices[(size_t) v];
            if (voice.active && ! voice.analysed)
            {
                const int64_t end = voice.start + voice.length;
                if (now >= end)
                    analyse (v);
                else if (! voice.earlyFrameDone && now >= end - hop)
                    analyseEarlyFrame (v);
            }
        }

        // 6. The output sample, written hop samples ago.
        const int64_t t = now - hop - 1;

        if (t >= 0)
        {
            while (queueCount > 0 && t >= queueTime[(size_t) queueHead] - hop)
            {
                const int64_t time = queueTime[(size_t) queueHead];
                const int64_t length = queueLength[(size_t) queueHead];
                queueHead = (queueHead + 1) % queueCapacity;
                --queueCount;
                startVoice (time, length);
            }

            if (previousVoice >= 0 && t >= voices[(size_t) currentVoice].start)
                previousVoice = -1;

            for (const int v : { currentVoice, previousVoice })
                if (v >= 0 && voices[(size_t) v].analysed)
                    while (t >= voices[(size_t) v].synthPos)
                        synthesise (v, t);
        }

        // 7. Output.
        const int readAt = (int) (t & ringMask);
        for (int c = 0; c < numChannels; ++c)
        {
            double y = 0.0;

            if (t >= 0)
            {
                const double d = inRing[(size_t) c * (size_t) ringSize + (size_t) readAt];

                if (currentVoice < 0)
                {
                    y = d;
                }
                else
                {
                    y = voiceValue (currentVoice, c, t, d);

                    const int64_t r = t - voices[(size_t) currentVoice].start;
                    if (r < 0)
                    {
                        const double fadeIn = fadeTable[(size_t) juce::jmax ((int64_t) 0, hop + r)];
                        const double before = previousVoice >= 0 ? voiceValue (previousVoice, c, t, d) : d;
                        y += (1.0 - fadeIn) * before;
                    }
                }

                // 8. Frozen samples are consumed once.
                if (currentVoice >= 0)
                    frozenRing (currentVoice, c)[readAt] = 0.0;
                if (previousVoice >= 0)
                    frozenRing (previousVoice, c)[readAt] = 0.0;
            }

            x[c][i] = y;
            outRing[(size_t) c * outRingSize + (size_t) outWritePos] = y;
        }

        outWritePos = (outWritePos + 1) & (outRingSize - 1);
    }

    synthesiseAhead (n);
}

void HoldStage::copyRecentOutput (juce::AudioBuffer<double>& buffer, int n) const noexcept
{
    const int m = juce::jmin (n, outRingSize, buffer.getNumSamples());
    const int numChannels = juce::jmin (channels, buffer.getNumChannels());

    for (int c = 0; c < numChannels; ++c)
    {
        const double* ring = outRing.data() + (size_t) c * outRingSize;
        double* dst = buffer.getWritePointer (c);

        for (int j = 0; j < m; ++j)
            dst[j] = ring[(j + outWritePos - m) & (outRingSize - 1)];
    }
}

} // namespace vorn
