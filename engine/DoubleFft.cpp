#include "engine/DoubleFft.h"

#include <cmath>
#include <utility>

namespace vorn
{

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;
}

void DoubleFft::prepare (int newSize)
{
    int bits = 0;
    while ((1 << bits) < newSize)
        ++bits;

    size = 1 << bits;

    cosTable.resize ((size_t) size / 2);
    sinTable.resize ((size_t) size / 2);
    for (int i = 0; i < size / 2; ++i)
    {
        const double phase = twoPi * (double) i / (double) size;
        cosTable[(size_t) i] = std::cos (phase);
        sinTable[(size_t) i] = std::sin (phase);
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

void DoubleFft::perform (double* re, double* im, bool inverse) const noexcept
{
    const int n = size;

    for (int i = 0; i < n; ++i)
    {
        const int j = bitReverse[(size_t) i];
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }

    const double sign = inverse ? 1.0 : -1.0;
    const double* cosines = cosTable.data();
    const double* sines = sinTable.data();

    for (int span = 2; span <= n; span <<= 1)
    {
        const int half = span >> 1;
        const int step = n / span;

        for (int k = 0; k < half; ++k)
        {
            const double wr = cosines[k * step];
            const double wi = sign * sines[k * step];

            for (int start = k; start < n; start += span)
            {
                const int b = start + half;
                const double tr = wr * re[b] - wi * im[b];
                const double ti = wr * im[b] + wi * re[b];
                re[b] = re[start] - tr;
                im[b] = im[start] - ti;
                re[start] += tr;
                im[start] += ti;
            }
        }
    }

    if (inverse)
    {
        const double scale = 1.0 / (double) n;
        for (int i = 0; i < n; ++i)
        {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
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

void DoubleFft::inverseTwoReal (const double* aRe, const double* aIm, const double* bRe, const double* bIm,
                                double* outA, double* outB) noexcept
{
    const int n = size;
    const int half = n / 2;
    double* re = workRe.data();
    double* im = workIm.data();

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

    perform (re, im, true);

    for (int i = 0; i < n; ++i)
        outA[i] = re[i];

    if (outB != nullptr && bRe != nullptr)
        for (int i = 0; i < n; ++i)
            outB[i] = im[i];
}

} // namespace vorn
