/*
 * Produces repeatable test signals as doubles, then scales them so the loudest sample of any
 * channel lands at the requested dBFS and writes them to the float buffer. generate fills a
 * cleared double work buffer by kind; demo builds arpeggio, bass and hat voices sample by sample.
 * All noise comes from a seeded xorshift generator, so nothing carries over between calls. Scaling
 * after generation makes every kind reach the same peak.
 */
#include "SignalGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    /** xorshift32: a fixed seed gives the same noise on every machine. */
    struct Noise
    {
        std::uint32_t state;

        double next() noexcept   // uniform in [-1, 1)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // state is never 0, so state / 2^31 lies in (0, 2) and the result in (-1, 1).
            return (double) state / 2147483648.0 - 1.0;
        }
    };

    double midiToHz (int note) noexcept
    {
        // Equal temperament around note 69 at 440 Hz: note 57 gives 440 * 2^-1 = 220 Hz.
        return 440.0 * std::pow (2.0, (note - 69) / 12.0);
    }

    /** A band-limited sawtooth-like tone: harmonics 1/k below 0.45 of the sample rate. */
    double richTone (double phaseCycles, double f0, double sampleRate) noexcept
    {
        double s = 0.0;
        // At most 12 harmonics, stopping at the first that reaches 0.45 of the rate: at 48000 Hz
        // the limit is 21600 Hz, so a 2000 Hz tone keeps 10.
        for (int k = 1; k <= 12 && k * f0 < 0.45 * sampleRate; ++k)
            s += std::sin (twoPi * k * phaseCycles) / k;
        return s;
    }
}

void SignalGenerator::demo (double sampleRate, juce::AudioBuffer<double>& out)
{
    // Am, F, C, G: one chord a second, its notes arpeggiated in eighths at 120 BPM.
    const std::array<std::array<int, 4>, 4> chords { { { 57, 60, 64, 69 },
                                                        { 53, 57, 60, 65 },
                                                        { 55, 60, 64, 67 },
                                                        { 55, 59, 62, 67 } } };
    const std::array<int, 4> bassRoots { 45, 41, 48, 43 };
    const double eighth = 0.25;   // seconds

    const int n = out.getNumSamples();
    const bool stereo = out.getNumChannels() > 1;
    Noise noise { 0x1234567u };
    double previousNoise = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        // Example at t = 1.3 s: step 5, inStep 0.05 s, chord (5 / 4) % 4 = 1, note chords[1][1] =
        // 57 at 220 Hz, pan 0.65, and a hat sounds because the step is odd; the pattern repeats
        // every 16 steps, four seconds.
        const int step = (int) std::floor (t / eighth);
        const double inStep = t - step * eighth;
        const int chord = (step / 4) % 4;

        // Arpeggio: a plucked note on every eighth, alternating left and right of centre.
        const int note = chords[(size_t) chord][(size_t) (step % 4)];
        const double fArp = midiToHz (note);
        const double arp = 0.35 * std::exp (-inStep / 0.18) * richTone (fArp * inStep, fArp, sampleRate);
        const double pan = (step % 2 == 0) ? 0.35 : 0.65;

        // Bass: one note a beat, an octave below the chord's root.
        const double beatPos = t - 0.5 * std::floor (t / 0.5);
        const double fBass = midiToHz (bassRoots[(size_t) chord]);
        // Decays from the start of each half-second beat, with the second harmonic at 0.3 for
        // body.
        const double bass = 0.45 * std::exp (-beatPos / 0.4)
                            * (std::sin (twoPi * fBass * beatPos) + 0.3 * std::sin (twoPi * 2.0 * fBass * beatPos));

        // Hats: short bursts of differentiated (bright) noise on the off-beats.
        const double white = noise.next();
        // next() runs on every sample, even when no hat sounds, so the noise sequence stays tied
        // to the sample index; the first difference tilts it toward high frequencies.
        const double bright = white - previousNoise;
        previousNoise = white;
        const double hat = (step % 2 == 1) ? 0.12 * std::exp (-inStep / 0.015) * bright : 0.0;

        // Only channels 0 and 1 are written; any further channels keep the zeros that generate
        // cleared them to.
        if (stereo)
        {
            out.setSample (0, i, arp * (1.0 - pan) + bass * 0.5 + hat * 0.3);
            out.setSample (1, i, arp * pan + bass * 0.5 + hat * 0.7);
        }
        else
        {
            out.setSample (0, i, arp * 0.5 + bass * 0.5 + hat * 0.5);
        }
    }
}

void SignalGenerator::generate (RenderOptions::Signal kind, double sampleRate, double frequency,
                                double levelDb, juce::AudioBuffer<float>& out)
{
    const int channels = out.getNumChannels();
    const int n = out.getNumSamples();
    juce::AudioBuffer<double> work (channels, n);
    work.clear();

    switch (kind)
    {
        case RenderOptions::Signal::demo:
            demo (sampleRate, work);
            break;

        case RenderOptions::Signal::sine:
            for (int i = 0; i < n; ++i)
            {
                // Phase from the sample index, not an accumulator, so long signals stay exact.
                const double cycles = std::fmod (frequency * i / sampleRate, 1.0);
                const double v = std::sin (twoPi * cycles);
                for (int c = 0; c < channels; ++c)
                    work.setSample (c, i, v);
            }
            break;

        case RenderOptions::Signal::noise:
            for (int c = 0; c < channels; ++c)
            {
                // A distinct seed per channel keeps the channels uncorrelated while each one is
                // identical on every run.
                Noise noise { 0x9e3779b9u + 0x1000193u * (std::uint32_t) c };
                for (int i = 0; i < n; ++i)
                    work.setSample (c, i, noise.next());
            }
            break;

        case RenderOptions::Signal::silence:
        case RenderOptions::Signal::none:
            break;
    }

    double peak = 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (work.getSample (c, i)));

    // Example: -6 dBFS gives 10^-0.3 ≈ 0.501, so a signal peaking at 2 is multiplied by about
    // 0.25; an all-zero buffer, from silence or none, stays at zero instead of dividing by zero.
    const double scale = peak > 0.0 ? std::pow (10.0, levelDb / 20.0) / peak : 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            out.setSample (c, i, (float) (work.getSample (c, i) * scale));
}
