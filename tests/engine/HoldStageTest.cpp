#include "engine/HoldStage.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vorn;

namespace
{
    constexpr double rate48k = 48000.0;

    HoldSettings freeSettings (double rateHz, double segment)
    {
        HoldSettings s;
        s.synced = false;
        s.rateHz = rateHz;
        s.segment = segment;
        return s;
    }

    /** A host transport that plays from a start position at a fixed tempo. */
    HoldSettings syncSettings (double beats, double segment, double bpm, double ppq, bool playing = true)
    {
        HoldSettings s;
        s.synced = true;
        s.beats = beats;
        s.segment = segment;
        s.bpmValid = true;
        s.bpm = bpm;
        s.ppqValid = true;
        s.ppq = ppq;
        s.isPlaying = playing;
        return s;
    }

    juce::AudioBuffer<double> noise (int channels, int length, unsigned seed, double amplitude = 0.5)
    {
        juce::AudioBuffer<double> b (channels, length);
        std::mt19937 generator (seed);
        std::uniform_real_distribution<double> dist (-amplitude, amplitude);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, dist (generator));
        return b;
    }

    juce::AudioBuffer<double> sine (int channels, int length, double hz, double sampleRate,
                                    std::vector<double> amplitudes)
    {
        juce::AudioBuffer<double> b (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, amplitudes[(size_t) c] * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate + 0.3 * c));
        return b;
    }

    /** Runs a whole signal through the stage in chunks, the settings asked for at each chunk's
        first sample; `after` sees the stage after each chunk with the position reached. */
    void render (HoldStage& stage, juce::AudioBuffer<double>& signal, int chunk,
                 const std::function<HoldSettings (int64_t)>& settingsAt,
                 const std::function<void (int64_t)>& after = {})
    {
        const int total = signal.getNumSamples();
        for (int start = 0; start < total; start += chunk)
        {
            const int len = juce::jmin (chunk, total - start);
            juce::AudioBuffer<double> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, len);
            stage.setSettings (settingsAt (start));
            stage.process (view);
            if (after)
                after (start + len);
        }
    }

    /** Starts of the voices as they begin, in the stage's own time. */
    struct GrabLog
    {
        std::vector<int64_t> starts;
        std::vector<int64_t> lengths;

        void look (const HoldStage& stage)
        {
            const int v = stage.getCurrentVoice();
            if (v < 0)
                return;

            const auto s = stage.getVoiceStart (v);
            if (starts.empty() || starts.back() != s)
            {
                starts.push_back (s);
                lengths.push_back (stage.getVoiceLength (v));
            }
        }
    };

    double rms (const double* x, int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += x[i] * x[i];
        return std::sqrt (sum / juce::jmax (1, to - from));
    }

    /** Maximal runs [begin, end) where the output equals the input delayed by `delay`. */
    std::vector<std::pair<int, int>> passRuns (const double* in, const double* out, int length, int delay)
    {
        std::vector<std::pair<int, int>> runs;
        int begin = -1;
        for (int t = delay; t <= length; ++t)
        {
            const bool same = t < length && std::abs (out[t] - in[t - delay]) < 1e-12;
            if (same && begin < 0)
                begin = t;
            if (! same && begin >= 0)
            {
                runs.emplace_back (begin, t);
                begin = -1;
            }
        }
        return runs;
    }
}

//==============================================================================
TEST (HoldStage, FrameSizeHopAndLatencyFollowTheRate)
{
    struct Case { double rate; int n; };
    const Case cases[] = { { 22050.0, 1024 }, { 44100.0, 2048 }, { 48000.0, 2048 }, { 88200.0, 4096 },
                           { 96000.0, 4096 }, { 176400.0, 8192 }, { 192000.0, 8192 }, { 1000.0, 64 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (HoldStage::fftSizeFor (c.rate), c.n) << c.rate;
        EXPECT_EQ (HoldStage::latencyFor (c.rate), c.n / 4) << c.rate;

        HoldStage stage;
        stage.prepare ({ c.rate, 512, 1 });
        EXPECT_EQ (stage.getFftSize(), c.n);
        EXPECT_EQ (stage.getHop(), c.n / 4);
        EXPECT_EQ (stage.getLatencySamples(), c.n / 4);

        // Silent for the first hop after a reset, then the input delayed by the hop (no grab yet:
        // the first one comes N + hop samples after the reset).
        const int length = c.n + c.n / 4;
        auto in = noise (1, length, 5);
        auto out = in;
        stage.setSettings (freeSettings (0.1, 0.5));
        stage.process (out);

        for (int t = 0; t < c.n / 4; ++t)
            ASSERT_EQ (out.getSample (0, t), 0.0) << c.rate << " at " << t;
        for (int t = c.n / 4; t < length; ++t)
            ASSERT_EQ (out.getSample (0, t), in.getSample (0, t - c.n / 4)) << c.rate << " at " << t;
    }
}

TEST (HoldStage, FreeGrabsEveryPeriodAndPassesFadesAndHoldsTheSegment)
{
    // 8 Hz at 48 kHz: a grab every 6000 samples, the first N + hop = 2560 after the reset. With
    // Segment 50 % the input passes for 3000 - 512 samples, fades over 512 into the frozen sound.
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 2 });

    const int length = 48000;
    auto in = noise (2, length, 9);
    auto out = in;
    GrabLog log;
    render (stage, out, 480, [] (int64_t) { return freeSettings (8.0, 0.5); },
            [&] (int64_t) { log.look (stage); });

    ASSERT_GE (log.starts.size(), 7u);
    for (size_t k = 0; k < log.starts.size(); ++k)
    {
        EXPECT_EQ (log.starts[k], 2560 + 6000 * (int64_t) k);
        EXPECT_EQ (log.lengths[k], 3000);
    }

    for (int c = 0; c < 2; ++c)
    {
        const auto runs = passRuns (in.getReadPointer (c), out.getReadPointer (c), length, 512);
        ASSERT_GE (runs.size(), log.starts.size());

        // Voice times are input times: a grab at input time s shows at output index s + 512.
        // The pass run also takes in the fade's first sample, whose weight is 0.
        // Before any voice the input passes; the first voice fades in over the same input.
        EXPECT_EQ (runs[0].first, 512);
        EXPECT_EQ (runs[0].second, 512 + 2560 + 2488 + 1);

        for (size_t k = 1; k < log.starts.size(); ++k)
        {
            const auto start = (int) log.starts[k] + 512;
            if (start + 6000 > length)
                break;
            EXPECT_EQ (runs[k].first, start) << "grab " << k;
            EXPECT_EQ (runs[k].second, start + 2488 + 1) << "grab " << k;

            // The held part is neither silent nor the input.
            const double held = rms (out.getReadPointer (c), start + 3000, start + 6000 - 512);
            EXPECT_GT (held, 0.05) << "grab " << k;
        }
    }
}

TEST (HoldStage, SustainedFramesAreMadeInSharesOverTheHopBeforeThem)
{
    // Free at 2 Hz with Segment 10 %: one voice sustains from 4960 to the next grab at 26560.
    // In 64-sample chunks, no chunk of the sustain may carry a whole frame's inverse transform.
    HoldStage stage;
    stage.prepare ({ rate48k, 64, 2 });

    auto signal = noise (2, 24000, 4);
    const int perFrame = stage.getSynthesisStepsPerFrame();
    int most = 0, total = 0;
    render (stage, signal, 64, [] (int64_t) { return freeSettings (2.0, 0.1); },
            [&] (int64_t reached)
            {
                if (reached > 6000)
                {
                    most = juce::jmax (most, stage.getSynthesisStepsInLastProcess());
                    total += stage.getSynthesisStepsInLastProcess();
                }
            });

    EXPECT_GE (total, 30 * perFrame);   // a frame per hop of 512 samples
    EXPECT_LE (most, perFrame / 4) << "of " << perFrame << " steps per frame";
}

TEST (HoldStage, OutputDoesNotDependOnHowTheInputIsChunked)
{
    // Frames made ahead, in shares, or when first needed must all sound the same, to the bit.
    const struct { HoldSettings settings; int channels; } setups[] = {
        { freeSettings (8.0, 0.3), 2 },
        { freeSettings (2.0, 0.1), 1 },
        { freeSettings (30.0, 0.9), 2 },
    };

    for (const auto& setup : setups)
    {
        auto reference = noise (setup.channels, 60000, 12);
        const auto input = reference;
        {
            HoldStage stage;
            stage.prepare ({ rate48k, 4096, setup.channels });
            render (stage, reference, 4096, [&] (int64_t) { return setup.settings; });
        }

        for (const int chunk : { 1, 64, 333, 512 })
        {
            SCOPED_TRACE ("chunk " + std::to_string (chunk) + ", rate " + std::to_string (setup.settings.rateHz));
            HoldStage stage;
            stage.prepare ({ rate48k, 4096, setup.channels });
            auto out = input;
            render (stage, out, chunk, [&] (int64_t) { return setup.settings; });

            int differing = 0;
            for (int c = 0; c < setup.channels; ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    differing += out.getSample (c, i) != reference.getSample (c, i) ? 1 : 0;

            EXPECT_EQ (differing, 0);
        }
    }
}

TEST (HoldStage, FasterFreeRateTakesEffectAtOnce)
{
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 1 });
    auto signal = noise (1, 60000, 2);
    GrabLog log;

    // 1 Hz: the first grab at 2560, the next would be 48000 samples later; at 20000 the rate
    // becomes 10 Hz and the countdown shrinks to one period of 4800.
    render (stage, signal, 500,
            [] (int64_t pos) { return freeSettings (pos < 20000 ? 1.0 : 10.0, 0.5); },
            [&] (int64_t) { log.look (stage); });

    ASSERT_GE (log.starts.size(), 3u);
    EXPECT_EQ (log.starts[0], 2560);
    EXPECT_LE (log.starts[1], 20000 + 4800);
    EXPECT_EQ (log.starts[2] - log.starts[1], 4800);
}

TEST (HoldStage, SyncFollowsTheMovingPlayHead)
{
    // 120 BPM, one beat: P = 24000 samples; Segment 10 % gives S = 2400.
    struct Case { double startPpq; int chunk; int64_t firstGrab; };
    const Case cases[] = { { 0.0, 512, 24000 }, { 0.5, 100, 12000 }, { 3.75, 333, 6000 } };

    for (const auto& c : cases)
    {
        HoldStage stage;
        stage.prepare ({ rate48k, 512, 2 });
        auto signal = noise (2, 110000, 4);
        GrabLog log;

        render (stage, signal, c.chunk,
                [&] (int64_t pos) { return syncSettings (1.0, 0.1, 120.0, c.startPpq + pos * 120.0 / (60.0 * rate48k)); },
                [&] (int64_t) { log.look (stage); });

        ASSERT_GE (log.starts.size(), 3u) << c.startPpq;
        for (size_t k = 0; k < log.starts.size(); ++k)
        {
            EXPECT_EQ (log.starts[k], c.firstGrab + 24000 * (int64_t) k) << c.startPpq << " grab " << k;
            EXPECT_EQ (log.lengths[k], 2400);
        }
    }
}

TEST (HoldStage, SyncRunsOnWhileStoppedAndFollowsARestart)
{
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 1 });
    auto signal = noise (1, 200000, 6);
    GrabLog log;

    const int64_t stopAt = 80000, restartAt = 130000;
    render (stage, signal, 250,
            [&] (int64_t pos)
            {
                if (pos < stopAt)
                    return syncSettings (1.0, 0.5, 120.0, pos / 24000.0);
                if (pos < restartAt)   // stopped: the host keeps showing where it stopped
                    return syncSettings (1.0, 0.5, 120.0, stopAt / 24000.0, false);
                return syncSettings (1.0, 0.5, 120.0, (pos - restartAt) / 24000.0);   // from bar 1 again
            },
            [&] (int64_t) { log.look (stage); });

    const std::vector<int64_t> expected { 24000, 48000, 72000, 96000, 120000, 130000, 154000, 178000 };
    EXPECT_EQ (log.starts, expected);
}

TEST (HoldStage, TransportValuesThatAreNotFiniteAreIgnored)
{
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 1 });
    auto signal = noise (1, 100000, 8);
    GrabLog log;

    render (stage, signal, 256,
            [&] (int64_t pos)
            {
                auto s = syncSettings (1.0, 0.5, 120.0, pos / 24000.0);
                if (pos >= 30000)
                {
                    s.bpm = std::numeric_limits<double>::quiet_NaN();
                    s.ppq = std::numeric_limits<double>::infinity();
                }
                return s;
            },
            [&] (int64_t) { log.look (stage); });

    // The grid runs on at the last good tempo from where it was.
    const std::vector<int64_t> expected { 24000, 48000, 72000, 96000 };
    EXPECT_EQ (log.starts, expected);
    for (int i = 0; i < signal.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (signal.getSample (0, i)));
}

TEST (HoldStage, HeldSineComesBackAtItsInputLevel)
{
    struct Case { double hz; double rate; };
    const Case cases[] = { { 1000.0, 48000.0 }, { 441.0, 44100.0 }, { 97.0, 48000.0 }, { 5123.0, 96000.0 } };

    for (const auto& c : cases)
    {
        HoldStage stage;
        stage.prepare ({ c.rate, 512, 2 });
        const int n = stage.getFftSize(), hop = stage.getHop();

        const int length = (int) c.rate * 2;
        auto in = sine (2, length, c.hz, c.rate, { 0.5, 0.25 });
        auto out = in;
        GrabLog log;
        render (stage, out, 512, [] (int64_t) { return freeSettings (1.0, 0.1); },
                [&] (int64_t) { log.look (stage); });

        // First grab at N + hop, the segment is 10 % of a second; hold from the fade's end to the
        // next fade (output indices are input times plus the hop).
        ASSERT_EQ (log.starts.front(), n + hop);
        const int from = (int) (log.starts.front() + log.lengths.front()) + hop;
        const int to = (int) log.starts.front() + (int) c.rate;

        for (int ch = 0; ch < 2; ++ch)
        {
            const double ratioDb = 20.0 * std::log10 (rms (out.getReadPointer (ch), from, to)
                                                      / rms (in.getReadPointer (ch), 0, length));
            EXPECT_NEAR (ratioDb, 0.0, 1.0) << c.hz << " Hz at " << c.rate << ", channel " << ch;
        }
    }
}

TEST (HoldStage, FrozenSoundIsTheVocoderResynthesisWrittenOut)
{
    // The vocoder written out term by term: both analysis frames by a direct DFT, each bin's
    // phase step unwrapped around its centre into a frequency, every frame's phase advanced by
    // hop times that frequency and folded, the half spectrum extended as its conjugate, a direct
    // inverse DFT, windowed overlap-add, times 2/3. At 6 kHz N = 256 keeps the direct sums small.
    constexpr double rate = 6000.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    HoldStage stage;
    stage.prepare ({ rate, 512, 1 });
    const int n = stage.getFftSize(), hop = stage.getHop();
    ASSERT_EQ (n, 256);

    const int length = 3000;
    auto in = noise (1, length, 31, 0.4);
    for (int i = 0; i < length; ++i)   // noise plus two tones, one between bins
        in.setSample (0, i, in.getSample (0, i) + 0.3 * std::sin (0.37 * i) + 0.2 * std::cos (1.234 * i));
    auto out = in;
    GrabLog log;
    render (stage, out, 100, [] (int64_t) { return freeSettings (2.0, 0.3); }, [&] (int64_t) { log.look (stage); });

    // The first grab at N + hop = 320 lasts 900 samples; its frames end at the segment's end.
    ASSERT_EQ (log.starts.front(), 320);
    ASSERT_EQ (log.lengths.front(), 900);
    const int c0 = 320 + 900 - n;
    const double* x = in.getReadPointer (0);

    auto dft = [&] (const std::vector<double>& frame, std::vector<std::complex<double>>& spectrum)
    {
        for (int k = 0; k <= n / 2; ++k)
        {
            std::complex<double> sum = 0.0;
            for (int j = 0; j < n; ++j)
                sum += frame[(size_t) j] * std::polar (1.0, -twoPi * (double) ((k * j) % n) / n);
            spectrum[(size_t) k] = sum;
        }
    };

    std::vector<double> window ((size_t) n), frameA ((size_t) n), frameB ((size_t) n);
    for (int j = 0; j < n; ++j)
    {
        window[(size_t) j] = 0.5 - 0.5 * std::cos (twoPi * j / n);
        frameA[(size_t) j] = window[(size_t) j] * x[c0 - hop + j];
        frameB[(size_t) j] = window[(size_t) j] * x[c0 + j];
    }

    std::vector<std::complex<double>> a ((size_t) n / 2 + 1), b ((size_t) n / 2 + 1);
    dft (frameA, a);
    dft (frameB, b);

    std::vector<double> magnitude ((size_t) n / 2 + 1), frequency ((size_t) n / 2 + 1), phase ((size_t) n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
    {
        const double phiA = std::atan2 (a[(size_t) k].imag(), a[(size_t) k].real());
        const double phiB = std::atan2 (b[(size_t) k].imag(), b[(size_t) k].real());
        const double omega = twoPi * k / n;
        double dev = phiB - phiA - hop * omega;
        dev -= twoPi * std::floor ((dev + juce::MathConstants<double>::pi) / twoPi);
        frequency[(size_t) k] = dev / hop + omega;
        magnitude[(size_t) k] = std::hypot (b[(size_t) k].real(), b[(size_t) k].imag());
        phase[(size_t) k] = phiB;
    }

    // Frames m = 0..11 cover input times up to c0 + 12 hop.
    const int frames = 12;
    std::vector<double> frozen ((size_t) (c0 + frames * hop + n), 0.0);
    for (int m = 0; m < frames; ++m)
    {
        if (m > 0)
            for (int k = 0; k <= n / 2; ++k)
            {
                double p = phase[(size_t) k] + hop * frequency[(size_t) k];
                phase[(size_t) k] = p - twoPi * std::floor (p / twoPi);
            }

        std::vector<std::complex<double>> full ((size_t) n);
        for (int k = 0; k <= n / 2; ++k)
            full[(size_t) k] = std::polar (magnitude[(size_t) k], phase[(size_t) k]);
        full[0].imag (0.0);
        full[(size_t) n / 2].imag (0.0);
        for (int k = n / 2 + 1; k < n; ++k)
            full[(size_t) k] = std::conj (full[(size_t) (n - k)]);

        for (int j = 0; j < n; ++j)
        {
            std::complex<double> sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += full[(size_t) k] * std::polar (1.0, twoPi * (double) ((k * j) % n) / n);
            frozen[(size_t) (c0 + m * hop + j)] += window[(size_t) j] * sum.real() / n;
        }
    }

    // Over the segment's last hop the input fades into the frozen sound (sin^2 over F = hop);
    // from the segment's end (input time 1220) it is held, here until the frames run out. The
    // output index is the input time plus the hop.
    const int end = 320 + 900, to = c0 + frames * hop;
    for (int t = end - hop; t < to; ++t)
    {
        double expected = frozen[(size_t) t] * 2.0 / 3.0;
        if (t < end)
        {
            const double s = std::sin ((t - (end - hop)) * (juce::MathConstants<double>::halfPi / hop));
            expected = (1.0 - s * s) * x[t] + s * s * expected;
        }
        ASSERT_NEAR (out.getSample (0, t + hop), expected, 1e-12) << "input time " << t;
    }
}

TEST (HoldStage, EachChannelIsHeldAsIfItWereAlone)
{
    // Channels share their transforms in pairs (one rides in the imaginary part); a channel held
    // beside others must come out exactly as it does on its own, whichever place it takes.
    constexpr int length = 256 * 240;
    auto signal = noise (3, length, 41);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < length; ++i)
            signal.setSample (c, i, signal.getSample (c, i) + 0.3 * std::sin (0.01 * (c + 1) * i));

    auto together = signal;
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 3 });
    render (stage, together, 256, [] (int64_t) { return freeSettings (5.0, 0.3); });

    for (int c = 0; c < 3; ++c)
    {
        juce::AudioBuffer<double> alone (1, length);
        alone.copyFrom (0, 0, signal, c, 0, length);
        HoldStage single;
        single.prepare ({ rate48k, 512, 1 });
        render (single, alone, 256, [] (int64_t) { return freeSettings (5.0, 0.3); });

        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (together.getSample (c, i), alone.getSample (0, i), 1.0e-12) << "channel " << c << " at " << i;
    }
}

TEST (HoldStage, HeldSineContinuesInPhaseForSeconds)
{
    // Each bin turns by its own measured frequency, so a held steady sine is the same sine
    // carried on: seconds into the hold it still lines up with the input it was grabbed from.
    for (const double hz : { 1000.0, 2718.3 })
    {
        HoldStage stage;
        stage.prepare ({ rate48k, 512, 2 });

        const int length = 4 * 48000;
        auto in = sine (2, length, hz, rate48k, { 0.5, 0.3 });
        auto out = in;
        render (stage, out, 512, [] (int64_t) { return freeSettings (0.1, 0.1); });

        // Held from 2560 + 48000 on; compare the last half second with the delayed input.
        for (int c = 0; c < 2; ++c)
        {
            double error = 0.0, level = 0.0;
            for (int t = length - 24000; t < length; ++t)
            {
                const double d = in.getSample (c, t - 512);
                error += (out.getSample (c, t) - d) * (out.getSample (c, t) - d);
                level += d * d;
            }
            EXPECT_LT (10.0 * std::log10 (error / level), -40.0) << hz << " Hz, channel " << c;
        }
    }
}

TEST (HoldStage, SegmentShorterThanAFadeGrabsOneFadeLength)
{
    // 20 Hz: P = 2400, Segment 10 % gives S = 240 < F = 512, so each grab lasts F and the input
    // fades straight into the frozen sound: the input passes only at the voice's first sample,
    // where the fade to the frozen sound is still at 0.
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 1 });
    const int length = 30000;
    auto in = noise (1, length, 12);
    auto out = in;
    GrabLog log;
    render (stage, out, 64, [] (int64_t) { return freeSettings (20.0, 0.1); },
            [&] (int64_t) { log.look (stage); });

    ASSERT_GE (log.starts.size(), 5u);
    for (size_t k = 0; k < log.starts.size(); ++k)
    {
        EXPECT_EQ (log.lengths[k], 512);
        if (k > 0)
        {
            EXPECT_EQ (log.starts[k] - log.starts[k - 1], 2400);
        }
    }

    const auto runs = passRuns (in.getReadPointer (0), out.getReadPointer (0), length, 512);
    for (size_t r = 1; r < runs.size(); ++r)
        EXPECT_EQ (runs[r].second - runs[r].first, 1) << "run at " << runs[r].first;

    EXPECT_GT (rms (out.getReadPointer (0), (int) log.starts[2], (int) log.starts[3]), 0.05);
}

TEST (HoldStage, GrabsCloserThanTwoFadesAreDropped)
{
    // 100 Hz: ticks every 480 samples, but grabs need 2F = 1024 between them: every third tick.
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 1 });
    auto signal = noise (1, 20000, 13);
    GrabLog log;
    render (stage, signal, 32, [] (int64_t) { return freeSettings (100.0, 0.5); },
            [&] (int64_t) { log.look (stage); });

    ASSERT_GE (log.starts.size(), 5u);
    EXPECT_EQ (log.starts[0], 2880);   // the first tick at or after N + hop
    for (size_t k = 1; k < log.starts.size(); ++k)
        EXPECT_EQ (log.starts[k] - log.starts[k - 1], 1440);
}

//==============================================================================
namespace
{
    /** Clicks every `spacing` samples: one sample at 0.8 then silence. */
    juce::AudioBuffer<double> clicks (int length, int spacing, int first = 1000)
    {
        juce::AudioBuffer<double> b (1, length);
        b.clear();
        for (int i = first; i < length; i += spacing)
            b.setSample (0, i, 0.8);
        return b;
    }

    std::vector<float> hitsOf (const HoldStage& stage)
    {
        std::vector<float> hits;
        const int count = stage.getHitCount();
        for (int i = juce::jmax (0, count - HoldStage::hitRingSize); i < count; ++i)
            hits.push_back (stage.getHit (i));
        return hits;
    }
}

TEST (HoldStage, OnsetHitsOnlyInSyncAndNeverCloserThan50Ms)
{
    for (const bool synced : { false, true })
    {
        HoldStage stage;
        stage.prepare ({ rate48k, 512, 1 });

        // Clicks every 30 ms: every other one is within 50 ms of an accepted onset.
        auto signal = clicks (24000 * 3, 1440);
        render (stage, signal, 128,
                [&] (int64_t pos) { return synced ? syncSettings (1.0, 0.5, 120.0, pos / 24000.0)
                                                  : freeSettings (2.0, 0.5); });

        if (! synced)
        {
            EXPECT_EQ (stage.getHitCount(), 0);
            continue;
        }

        const auto hits = hitsOf (stage);
        ASSERT_GT (hits.size(), 10u);

        // Positions are (30 ms + F)/P plus the place in the period; consecutive hits within a
        // period are at least 50 ms apart, i.e. 2400/24000 of a period.
        const double offset = (0.03 * rate48k + 512) / 24000.0;
        for (size_t i = 0; i < hits.size(); ++i)
        {
            EXPECT_GE (hits[i], offset - 1e-6);
            EXPECT_LT (hits[i], offset + 1.0);
            if (i > 0 && hits[i] > hits[i - 1])
            {
                EXPECT_GT (hits[i] - hits[i - 1], 2400.0 / 24000.0 - 1e-6) << i;
            }
        }

        // Clicks 1440 apart, each accepted onset blocks the next one: 2880 samples apart.
        const int64_t perPeriod = 24000 / 2880 + 1;
        EXPECT_LE ((int64_t) hits.size(), 3 * perPeriod);
    }
}

TEST (HoldStage, NoHitLaterThanOnePeriodAfterTheLastTick)
{
    // The host plays but its position is stuck: the grid index never changes after the first
    // tick, so hits stop one period after it.
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 1 });
    auto signal = clicks (24000 * 3, 4800, 100);

    std::vector<std::pair<int64_t, int>> countAt;
    render (stage, signal, 480, [] (int64_t) { return syncSettings (1.0, 0.5, 120.0, 0.25); },
            [&] (int64_t pos) { countAt.emplace_back (pos, stage.getHitCount()); });

    int atOnePeriod = -1;
    for (const auto& [pos, count] : countAt)
        if (pos == 24000)
            atOnePeriod = count;

    EXPECT_GT (atOnePeriod, 0);
    EXPECT_EQ (stage.getHitCount(), atOnePeriod);
}

TEST (HoldStage, ClearsHitsWhenTheSyncPeriodChangesByMoreThanHalfAPercent)
{
    struct Case { double newBpm; bool cleared; };
    // The period is 60/bpm: -0.5 % tempo lengthens it by 0.5025 %, +0.5 % shortens it by 0.4975 %.
    const Case cases[] = { { 120.0 * 1.003, false }, { 120.0 * 0.997, false }, { 120.0 * 1.005, false },
                           { 120.0 * 0.995, true }, { 120.0 / 1.006, true }, { 120.0 * 1.006, true } };

    for (const auto& c : cases)
    {
        HoldStage stage;
        stage.prepare ({ rate48k, 512, 1 });

        auto signal = clicks (24000 * 2, 4800, 100);
        render (stage, signal, 480, [] (int64_t pos) { return syncSettings (1.0, 0.5, 120.0, pos / 24000.0); });
        const int before = stage.getHitCount();
        ASSERT_GT (before, 0);

        juce::AudioBuffer<double> quiet (1, 480);
        quiet.clear();
        stage.setSettings (syncSettings (1.0, 0.5, c.newBpm, 2.0));
        stage.process (quiet);

        EXPECT_EQ (stage.getHitCount(), c.cleared ? 0 : before) << c.newBpm;
    }
}

//==============================================================================
TEST (HoldStage, RecentOutputIsWhatWasWrittenAndZeroAfterReset)
{
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 2 });
    auto signal = noise (2, 20000, 14);
    render (stage, signal, 300, [] (int64_t) { return freeSettings (8.0, 0.3); });

    for (const int n : { 256, 1024, 3000 })
    {
        juce::AudioBuffer<double> recent (2, 3000);
        recent.clear();
        stage.copyRecentOutput (recent, n);

        const int m = juce::jmin (n, 1024);
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < m; ++j)
                ASSERT_EQ (recent.getSample (c, j), signal.getSample (c, 20000 - m + j)) << n << " " << j;
    }

    stage.reset();
    juce::AudioBuffer<double> recent (2, 1024);
    recent.setSample (0, 0, 1.0);
    stage.copyRecentOutput (recent, 1024);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 1024; ++j)
            ASSERT_EQ (recent.getSample (c, j), 0.0);
}

TEST (HoldStage, ChannelsBeyondThePreparedCountAreUntouched)
{
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 1 });
    auto in = noise (2, 4000, 15);
    auto out = in;
    stage.setSettings (freeSettings (8.0, 0.5));
    stage.process (out);

    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ (out.getSample (1, i), in.getSample (1, i));
}

TEST (HoldStage, ProcessAndResetAllocateNothing)
{
    HoldStage stage;
    stage.prepare ({ rate48k, 512, 2 });
    auto signal = noise (2, 96000, 16);

    AllocationCounter counter;
    render (stage, signal, 512, [] (int64_t pos) { return pos < 48000 ? freeSettings (3.0, 0.2)
                                                                       : syncSettings (0.5, 0.3, 133.0, pos / 20000.0); });
    stage.reset();
    render (stage, signal, 64, [] (int64_t) { return freeSettings (30.0, 0.9); });

    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.deallocations(), 0u);
}
