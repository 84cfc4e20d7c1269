/*
 * Tests DoubleFft in three ways: against a direct DFT summed in long double, for complex
 * transforms both ways; for the packed pair of real frames and its inverse; and against JUCE's
 * single-precision real FFT for bin layout and scale. Each test calls prepare with the size before
 * any transform. Inputs are uniform random values in [-1, 1) from fixed seeds, so every run sees
 * the same numbers.
 */
#include "engine/DoubleFft.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace vorn;

namespace
{
    // 2π is given to more digits than a double holds, and is widened to long double in the direct
    // sum.
    constexpr double twoPi = 6.283185307179586476925286766559;

    /** The transform written out term by term, in long double. */
    std::vector<std::complex<double>> directTransform (const std::vector<std::complex<double>>& x, bool inverse)
    {
        const auto n = x.size();
        std::vector<std::complex<double>> out (n);
        const long double sign = inverse ? 1.0L : -1.0L;

        for (size_t k = 0; k < n; ++k)
        {
            std::complex<long double> sum = 0.0L;
            for (size_t j = 0; j < n; ++j)
            {
                // Reducing k·j modulo n first keeps the angle within one turn, so large products
                // such as 511·511 at n = 512 lose no precision in the cosine and sine.
                const long double angle = sign * (long double) twoPi * (long double) ((k * j) % n) / (long double) n;
                sum += std::complex<long double> (x[j].real(), x[j].imag())
                     * std::complex<long double> (std::cos (angle), std::sin (angle));
            }

            // The inverse carries the 1/n scale, the convention DoubleFft must match.
            if (inverse)
                sum /= (long double) n;

            out[k] = { (double) sum.real(), (double) sum.imag() };
        }

        return out;
    }

    std::vector<double> randomSignal (size_t n, unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> v (n);
        for (auto& s : v)
            s = dist (generator);
        return v;
    }
}

TEST (DoubleFft, ComplexTransformMatchesTheDirectSumBothWays)
{
    for (const int n : { 2, 8, 64, 512 })
    {
        DoubleFft fft;
        fft.prepare (n);
        ASSERT_EQ (fft.getSize(), n);

        for (const bool inverse : { false, true })
        {
            // Seeds differ with n and between the real and imaginary parts, so the two parts are
            // unrelated.
            const auto re = randomSignal ((size_t) n, 1u + (unsigned) n);
            const auto im = randomSignal ((size_t) n, 7u + (unsigned) n);

            std::vector<std::complex<double>> x ((size_t) n);
            for (int i = 0; i < n; ++i)
                x[(size_t) i] = { re[(size_t) i], im[(size_t) i] };

            const auto expected = directTransform (x, inverse);

            auto r = re, m = im;
            fft.perform (r.data(), m.data(), inverse);

            for (int k = 0; k < n; ++k)
            {
                // The allowed error grows with the size: 1e-12·n is 2e-12 at n = 2 and about
                // 5.1e-10 at n = 512.
                EXPECT_NEAR (r[(size_t) k], expected[(size_t) k].real(), 1e-12 * n) << "n " << n << " bin " << k;
                EXPECT_NEAR (m[(size_t) k], expected[(size_t) k].imag(), 1e-12 * n) << "n " << n << " bin " << k;
            }
        }
    }
}

TEST (DoubleFft, TwoRealFramesShareOneTransform)
{
    constexpr int n = 256;
    DoubleFft fft;
    fft.prepare (n);

    const auto a = randomSignal (n, 3);
    const auto b = randomSignal (n, 4);

    std::vector<double> aRe (n / 2 + 1), aIm (n / 2 + 1), bRe (n / 2 + 1), bIm (n / 2 + 1);
    // One call transforms both real frames; each half spectrum holds bins 0 to n/2, which is 129
    // values at n = 256.
    fft.forwardTwoReal (a.data(), b.data(), aRe.data(), aIm.data(), bRe.data(), bIm.data());

    for (const auto& [signal, re, im] : { std::tuple { &a, &aRe, &aIm }, std::tuple { &b, &bRe, &bIm } })
    {
        std::vector<std::complex<double>> x (n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (*signal)[(size_t) i];

        const auto expected = directTransform (x, false);
        for (int k = 0; k <= n / 2; ++k)
        {
            EXPECT_NEAR ((*re)[(size_t) k], expected[(size_t) k].real(), 1e-11) << k;
            EXPECT_NEAR ((*im)[(size_t) k], expected[(size_t) k].imag(), 1e-11) << k;
        }
    }

    // And back: the pair of half spectra returns both frames.
    std::vector<double> outA (n), outB (n);
    // The round trip through both half spectra must give a and b back within 1e-13.
    fft.inverseTwoReal (aRe.data(), aIm.data(), bRe.data(), bIm.data(), outA.data(), outB.data());
    for (int i = 0; i < n; ++i)
    {
        EXPECT_NEAR (outA[(size_t) i], a[(size_t) i], 1e-13);
        EXPECT_NEAR (outB[(size_t) i], b[(size_t) i], 1e-13);
    }
}

TEST (DoubleFft, InverseOfHalfSpectrumMirrorsTheUpperBinsAndDropsEdgeImaginaryParts)
{
    // A half spectrum with non-zero imaginary parts at bins 0 and N/2: the full spectrum is the
    // Hermitian extension with those parts set to 0.
    constexpr int n = 64;
    DoubleFft fft;
    fft.prepare (n);

    const auto re = randomSignal (n / 2 + 1, 11);
    const auto im = randomSignal (n / 2 + 1, 12);

    std::vector<std::complex<double>> full (n);
    for (int k = 0; k <= n / 2; ++k)
        full[(size_t) k] = { re[(size_t) k], (k == 0 || k == n / 2) ? 0.0 : im[(size_t) k] };
    for (int k = n / 2 + 1; k < n; ++k)
        full[(size_t) k] = std::conj (full[(size_t) (n - k)]);

    const auto expected = directTransform (full, true);

    std::vector<double> out (n);
    // A null second spectrum and a null second output ask for a single frame.
    fft.inverseTwoReal (re.data(), im.data(), nullptr, nullptr, out.data(), nullptr);

    for (int i = 0; i < n; ++i)
    {
        EXPECT_NEAR (out[(size_t) i], expected[(size_t) i].real(), 1e-14);
        // The direct inverse of the Hermitian spectrum is real, which confirms the reference
        // itself.
        EXPECT_NEAR (expected[(size_t) i].imag(), 0.0, 1e-14);
    }
}

TEST (DoubleFft, AgreesWithJuceRealTransformInLayoutAndScale)
{
    // JUCE's transform (single precision) is the independent reference for sign and scale: its
    // real-only forward output is interleaved re/im for bins 0..N-1, unscaled.
    constexpr int order = 11;
    constexpr int n = 1 << order;

    juce::dsp::FFT reference (order);
    std::vector<float> data (2 * n, 0.0f);
    const auto signal = randomSignal (n, 21);
    for (int i = 0; i < n; ++i)
        data[(size_t) i] = (float) signal[(size_t) i];

    // JUCE works in place on 2n floats, the first n of which hold the signal.
    reference.performRealOnlyForwardTransform (data.data());

    DoubleFft fft;
    fft.prepare (n);
    std::vector<double> re (n / 2 + 1), im (n / 2 + 1), unusedRe (n / 2 + 1), unusedIm (n / 2 + 1);
    std::vector<double> silent (n, 0.0);
    // A silent second frame fills the pair; its spectrum is not checked.
    fft.forwardTwoReal (signal.data(), silent.data(), re.data(), im.data(), unusedRe.data(), unusedIm.data());

    for (int k = 0; k <= n / 2; ++k)
    {
        // 2e-3 allows for the float rounding of the JUCE reference over 2048 points.
        EXPECT_NEAR (re[(size_t) k], data[(size_t) (2 * k)], 2e-3) << k;
        EXPECT_NEAR (im[(size_t) k], data[(size_t) (2 * k + 1)], 2e-3) << k;
    }

    // JUCE's inverse scales by 1/N as ours does.
    reference.performRealOnlyInverseTransform (data.data());
    std::vector<double> back (n);
    // Our inverse starts from our own spectrum, so the forward and inverse paths are both compared
    // with JUCE at once, within 1e-5.
    fft.inverseTwoReal (re.data(), im.data(), nullptr, nullptr, back.data(), nullptr);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR (back[(size_t) i], data[(size_t) i], 1e-5) << i;
}
