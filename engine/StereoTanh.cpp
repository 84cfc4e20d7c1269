#include "engine/StereoTanh.h"

#include <cmath>
#include <cstdint>

#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 #define VORN_STEREO_TANH_LANES 1
#else
 #define VORN_STEREO_TANH_LANES 0
#endif

namespace vorn
{

namespace
{
    inline void tanhEachLane (StereoFrame& f) noexcept
    {
        f = StereoFrame { std::tanh (f[0]), std::tanh (f[1]) };
    }

#if VORN_STEREO_TANH_LANES
    // This file is compiled with -ffp-contract=off: a multiply and an add stay two roundings
    // unless a fused multiply-add is asked for below, exactly where glibc's code has one.
    #define VORN_FMA_LANES __attribute__ ((target ("avx2,fma"), always_inline)) inline

    /** Two frames, four lanes: the widest register every FMA machine has. */
    using Lanes = double __attribute__ ((vector_size (32)));
    using Bits = long long __attribute__ ((vector_size (32)));

    // fdlibm's expm1 constants, bit for bit as glibc holds them.
    constexpr double ln2Hi = 0x1.62e42feep-1;
    constexpr double ln2Lo = 0x1.a39ef35793c76p-33;
    constexpr double invLn2 = 0x1.71547652b82fep+0;
    constexpr double q1 = -0x1.11111111110f4p-5;
    constexpr double q2 = 0x1.a01a019fe5585p-10;
    constexpr double q3 = -0x1.4ce199eaadbb7p-14;
    constexpr double q4 = 0x1.0cfca86e65239p-18;
    constexpr double q5 = -0x1.afdb76e09c32dp-23;

    VORN_FMA_LANES Lanes fma (Lanes a, Lanes b, Lanes c) noexcept   // a b + c
    {
        return (Lanes) _mm256_fmadd_pd ((__m256d) a, (__m256d) b, (__m256d) c);
    }

    VORN_FMA_LANES Lanes fms (Lanes a, Lanes b, Lanes c) noexcept   // a b - c
    {
        return (Lanes) _mm256_fmsub_pd ((__m256d) a, (__m256d) b, (__m256d) c);
    }

    VORN_FMA_LANES Lanes fnma (Lanes a, Lanes b, Lanes c) noexcept  // c - a b
    {
        return (Lanes) _mm256_fnmadd_pd ((__m256d) a, (__m256d) b, (__m256d) c);
    }

    VORN_FMA_LANES Lanes pick (Bits mask, Lanes yes, Lanes no) noexcept
    {
        return (Lanes) _mm256_blendv_pd ((__m256d) no, (__m256d) yes, (__m256d) mask);
    }

    VORN_FMA_LANES Lanes splat (double v) noexcept { return Lanes { v, v, v, v }; }

    VORN_FMA_LANES Lanes magnitude (Lanes x) noexcept
    {
        return (Lanes) ((Bits) x & ~(Bits) splat (-0.0));
    }

    /** expm1 as glibc's __expm1_fma computes it, for lanes in [-2, -2^-54] or [2, 44): every
        argument that tanh below 22 gives it. The branches of the scalar code all run and each
        lane keeps the one its k selects. */
    VORN_FMA_LANES Lanes expm1Lanes (Lanes x) noexcept
    {
        const Lanes ax = magnitude (x);
        const Bits negative = x < splat (0.0);

        // x = k ln2 + r, r = hi - lo, with c what rounding r lost. |x| <= ln2/2 is not reduced,
        // |x| < 3 ln2/2 takes k = +-1 without a multiply, the rest k = trunc (x/ln2 +- 1/2).
        const Bits unreduced = ax < splat (0x1.62e43p-2);
        const Bits nearOne = ax < splat (0x1.0a2b2p+0);
        const Lanes z = x * invLn2 + pick (negative, splat (-0.5), splat (0.5));
        const Lanes t = (Lanes) _mm256_round_pd ((__m256d) z, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);

        const Lanes hi = pick (nearOne, pick (negative, x + ln2Hi, x - ln2Hi), fnma (t, splat (ln2Hi), x));
        const Lanes lo = pick (nearOne, pick (negative, splat (-ln2Lo), splat (ln2Lo)), t * ln2Lo);
        const Lanes kd = pick (unreduced, splat (0.0), pick (nearOne, pick (negative, splat (-1.0), splat (1.0)), t));
        const Lanes reduced = hi - lo;
        const Lanes r = pick (unreduced, x, reduced);
        const Lanes c = pick (unreduced, splat (0.0), (hi - reduced) - lo);

        // k as a 64-bit integer per lane: |k| is far below 2^51, so adding 1.5 2^52 puts it in the
        // low bits exactly.
        const Bits k = (Bits) (kd + 0x1.8p52) - (Bits) splat (0x1.8p52);

        const Lanes hfx = r * 0.5;
        const Lanes hxs = r * hfx;
        const Lanes r1 = fma (hxs, splat (q1), splat (1.0));
        const Lanes r2 = fma (hxs, splat (q3), splat (q2));
        const Lanes r3 = fma (hxs, splat (q5), splat (q4));
        const Lanes h2 = hxs * hxs;
        const Lanes h4 = h2 * h2;
        const Lanes p = fma (h4, r3, fma (h2, r2, r1));
        const Lanes u = fnma (p, hfx, splat (3.0));
        const Lanes e = ((p - u) / fnma (r, u, splat (6.0))) * hxs;

        const Lanes atZero = r - fms (e, r, hxs);
        const Lanes f = fms (e - c, r, c) - hxs;
        const Lanes atMinusOne = fma (r - f, splat (0.5), splat (-0.5));

        // 2^k times y by adding k to y's exponent; 2^-k from its bits.
        const Bits kPower = k << 52;
        const Lanes twoToMinusK = (Lanes) ((Bits) splat (1.0) - kPower);
        const Bits outer = (k < -1) | (k > 56);
        const Lanes y = pick (outer, 1.0 - (f - r),
                              pick (k < 20, (1.0 - twoToMinusK) - (f - r), (r - (f + twoToMinusK)) + 1.0));
        const Lanes scaled = (Lanes) ((Bits) y + kPower);
        const Lanes general = pick (outer, scaled - 1.0, scaled);

        // k = 1 (glibc's own branch) needs x in (ln2/2, 3 ln2/2), which tanh never passes on.
        return pick (k == 0, atZero, pick (k == -1, atMinusOne, general));
    }

    /** glibc's tanh (fdlibm's) on four lanes, over its expm1 above. */
    VORN_FMA_LANES Lanes tanhLanes (Lanes x) noexcept
    {
        const Lanes a = magnitude (x);
        const Bits large = a >= splat (1.0);

        // |x| >= 1: 1 - 2/(expm1 (2|x|) + 2); below: -t/(t + 2) with t = expm1 (-2|x|).
        const Lanes t = expm1Lanes (pick (large, a + a, a * -2.0));
        const Lanes q = pick (large, splat (2.0), -t) / (t + 2.0);
        const Lanes z = pick (large, 1.0 - q, q);

        // Below 2^-55 tanh x is x (1 + x), zero included. At 22 and beyond, and for NaN,
        // std::tanh itself.
        Lanes y = pick (a < splat (0x1p-55), (1.0 + x) * x, pick (x < splat (0.0), -z, z));

        const Bits inRange = a < splat (22.0);
        if (_mm256_movemask_pd ((__m256d) inRange) != 0xf)
            for (int lane = 0; lane < 4; ++lane)
                if (inRange[lane] == 0)
                    y[lane] = std::tanh (x[lane]);

        return y;
    }

    __attribute__ ((target ("avx2,fma"))) void tanhFrames (StereoFrame* frames, int n) noexcept
    {
        double* d = reinterpret_cast<double*> (frames);
        const int values = 2 * n;
        int i = 0;

        for (; i + 4 <= values; i += 4)
            _mm256_storeu_pd (d + i, (__m256d) tanhLanes ((Lanes) _mm256_loadu_pd (d + i)));

        if (i < values)
        {
            const Lanes last = tanhLanes (Lanes { d[i], d[i + 1], 0.0, 0.0 });
            d[i] = last[0];
            d[i + 1] = last[1];
        }
    }

    /** Whether this machine's C library runs the FMA build of expm1 that tanhLanes follows,
        and the lanes give exactly std::tanh over a sweep of every octave it covers. */
    bool lanesMatchTheLibrary() noexcept
    {
        __builtin_cpu_init();
        if (! (__builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2")))
            return false;

        constexpr int perOctave = 24;
        StereoFrame probes[2 * perOctave];
        uint64_t seed = 0x2545f4914f6cdd1dull;

        for (int octave = -60; octave <= 5; ++octave)
        {
            for (int j = 0; j < perOctave; ++j)
            {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                const double m = 1.0 + (double) (seed >> 11) * 0x1p-53;
                const double v = std::ldexp (j % 2 == 0 ? m : 1.0 + j / (double) perOctave, octave);
                probes[2 * j] = StereoFrame { v, -v };
                probes[2 * j + 1] = StereoFrame { -0.5 * v, 0.75 * v };
            }

            StereoFrame expected[2 * perOctave];
            for (int j = 0; j < 2 * perOctave; ++j)
            {
                expected[j] = probes[j];
                tanhEachLane (expected[j]);
            }

            tanhFrames (probes, 2 * perOctave);

            for (int j = 0; j < 2 * perOctave; ++j)
                for (int lane = 0; lane < 2; ++lane)
                    if (std::signbit (probes[j][lane]) != std::signbit (expected[j][lane])
                        || probes[j][lane] != expected[j][lane])
                        return false;
        }

        return true;
    }

    const bool lanes = lanesMatchTheLibrary();
#else
    constexpr bool lanes = false;
#endif
}

void StereoTanh::process (StereoFrame* x, int n) noexcept
{
#if VORN_STEREO_TANH_LANES
    if (lanes)
    {
        tanhFrames (x, n);
        return;
    }
#endif

    for (int i = 0; i < n; ++i)
        tanhEachLane (x[i]);
}

bool StereoTanh::isVectorised() noexcept
{
    return lanes;
}

} // namespace vorn
