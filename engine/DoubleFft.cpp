#include "engine/DoubleFft.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace vorn
{

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    using Quad = double __attribute__ ((vector_size (32)));

    // By reference: a 32-byte vector passed by value would change the ABI between the builds.
    inline void load (Quad& v, const double* p) noexcept { std::memcpy (&v, p, sizeof v); }
    inline void store (double* p, const Quad& v) noexcept { std::memcpy (p, &v, sizeof v); }
}

void DoubleFft::prepare (int newSize)
{
    int bits = 0;
    while ((1 << bits) < newSize)
        ++bits;

    size = 1 << bits;
    stages = bits;

    // The angle of twiddle k in a stage of span S is 2 pi (k N/S) / N, computed as that
    // expression so that every stage sees the values of one table of cos and sin of 2 pi i / N.
    stageCos.assign (size > 1 ? (size_t) (size - 1) : 1, 0.0);
    stageSin.assign (stageCos.size(), 0.0);
    stageNegSin.assign (stageCos.size(), 0.0);
    for (int half = 1; half < size; half <<= 1)
    {
        const int step = size / (2 * half);
        for (int k = 0; k < half; ++k)
        {
            const double phase = twoPi * (double) (k * step) / (double) size;
            const auto at = (size_t) (half - 1 + k);
            stageCos[at] = std::cos (phase);
            stageSin[at] = std::sin (phase);
            stageNegSin[at] = -1.0 * stageSin[at];
        }
    }

    bitReverse.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if ((i >> b) & 1)
                r |= 1 << (bits - 1 - b);

        bitReverse[(size_t) i] = r;
    }

    workRe.assign ((size_t) size, 0.0);
    workIm.assign ((size_t) size, 0.0);
}

void DoubleFft::reorder (double* re, double* im) const noexcept
{
    for (int i = 0; i < size; ++i)
    {
        const int j = bitReverse[(size_t) i];
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }
}

// The same operations in the same order whichever build runs: AVX2 holds the four butterflies in
// one register instead of two (no fused multiply-add is enabled, nor allowed in this file).
#if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__)
__attribute__ ((target_clones ("avx2", "default")))
#endif
void DoubleFft::butterflyStage (double* re, double* im, int stage, bool inverse) const noexcept
{
    // The butterflies of a stage are independent; running them group by group reads the twiddles
    // in order, four at a time.
    const int half = 1 << stage;
    const int span = half << 1;
    const double* cosines = stageCos.data() + (half - 1);
    const double* sines = (inverse ? stageSin.data() : stageNegSin.data()) + (half - 1);

    for (int start = 0; start < size; start += span)
    {
        double* const ar = re + start;
        double* const ai = im + start;
        double* const br = ar + half;
        double* const bi = ai + half;

        // Four butterflies at a time in vectors, each lane the scalar arithmetic below.
        int k = 0;
        for (; k + 4 <= half; k += 4)
        {
            Quad wr, wi, xr, xi, yr, yi;
            load (wr, cosines + k);
            load (wi, sines + k);
            load (xr, br + k);
            load (xi, bi + k);
            load (yr, ar + k);
            load (yi, ai + k);

            const Quad tr = wr * xr - wi * xi;
            const Quad ti = wr * xi + wi * xr;
            store (br + k, yr - tr);
            store (bi + k, yi - ti);
            store (ar + k, yr + tr);
            store (ai + k, yi + ti);
        }

        for (; k < half; ++k)
        {
            const double wr = cosines[k];
            const double wi = sines[k];
            const double tr = wr * br[k] - wi * bi[k];
            const double ti = wr * bi[k] + wi * br[k];
            br[k] = ar[k] - tr;
            bi[k] = ai[k] - ti;
            ar[k] += tr;
            ai[k] += ti;
        }
    }
}

void DoubleFft::scale (double* re, double* im) const noexcept
{
    const double factor = 1.0 / (double) size;
    for (int i = 0; i < size; ++i)
    {
        re[i] *= factor;
        im[i] *= factor;
    }
}

void DoubleFft::perform (double* re, double* im, bool inverse) const noexcept
{
    reorder (re, im);

    for (int s = 0; s < stages; ++s)
        butterflyStage (re, im, s, inverse);

    if (inverse)
        scale (re, im);
}

void DoubleFft::forwardTwoReal (const double* a, const double* b,
                                double* aRe, double* aIm, double* bRe, double* bIm) noexcept
{
    const int n = size;
    double* re = workRe.data();
    double* im = workIm.data();

    for (int i = 0; i < n; ++i)
    {
        re[i] = a[i];
        im[i] = b[i];
    }

    perform (re, im, false);

    // Z = A + iB with A and B Hermitian: A[k] = (Z[k] + conj Z[N-k]) / 2, B[k] = (Z[k] - conj Z[N-k]) / 2i.
    for (int k = 0; k <= n / 2; ++k)
    {
        const int m = (n - k) & (n - 1);
        aRe[k] = 0.5 * (re[k] + re[m]);
        aIm[k] = 0.5 * (im[k] - im[m]);
        bRe[k] = 0.5 * (im[k] + im[m]);
        bIm[k] = -0.5 * (re[k] - re[m]);
    }
}

void DoubleFft::packTwoHermitian (const double* aRe, const double* aIm, const double* bRe, const double* bIm,
                                  double* re, double* im) const noexcept
{
    const int n = size;
    const int half = n / 2;

    auto imagA = [&] (int k) { return k == 0 || k == half ? 0.0 : aIm[k]; };
    auto imagB = [&] (int k) { return bIm == nullptr || k == 0 || k == half ? 0.0 : bIm[k]; };
    auto realB = [&] (int k) { return bRe == nullptr ? 0.0 : bRe[k]; };

    // Z = A + iB; the real part of its inverse is a, the imaginary part b.
    for (int k = 0; k <= half; ++k)
    {
        re[k] = aRe[k] - imagB (k);
        im[k] = imagA (k) + realB (k);
    }

    for (int k = half + 1; k < n; ++k)
    {
        const int m = n - k;   // conj A[m] + i conj B[m]
        re[k] = aRe[m] + imagB (m);
        im[k] = -imagA (m) + realB (m);
    }
}

void DoubleFft::inverseTwoReal (const double* aRe, const double* aIm, const double* bRe, const double* bIm,
                                double* outA, double* outB) noexcept
{
    const int n = size;
    double* re = workRe.data();
    double* im = workIm.data();

    packTwoHermitian (aRe, aIm, bRe, bIm, re, im);
    perform (re, im, true);

    for (int i = 0; i < n; ++i)
        outA[i] = re[i];

    if (outB != nullptr && bRe != nullptr)
        for (int i = 0; i < n; ++i)
            outB[i] = im[i];
}

} // namespace vorn
