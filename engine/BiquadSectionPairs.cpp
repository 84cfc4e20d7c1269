/*
 * Runs a biquad cascade over interleaved stereo frames two sections per AVX register: lanes 0 and
 * 1 hold section 2p for both channels, lanes 2 and 3 hold section 2p + 1. process() checks AVX2 at
 * run time and the section count, then picks run<pairs> with pairs = ceil(count / 2). run() loads
 * the coefficients and state into a Wavefront and makes numFrames + count - 1 steps, masking the
 * state updates at both edges. It then writes the state back. At each step, every pair's output
 * feeds the next section at the following step.
 */
#include "engine/BiquadSectionPairs.h"

#include "engine/Biquad.h"

#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 // Decided at compile time: elsewhere process() always returns false.
 #define VORN_SECTION_PAIRS 1
#else
 #define VORN_SECTION_PAIRS 0
#endif

namespace vorn
{

#if VORN_SECTION_PAIRS
namespace
{
    // Plain AVX2, no FMA: every product is rounded before it is added, as in the scalar step.
    #define VORN_AVX2 __attribute__ ((target ("avx2")))

    /** Sections 2p (low half) and 2p + 1 (high half) of the cascade, both channels each. */
    struct PairCoefficients
    {
        __m256d b0, b1, b2, a1, a2;
    };

    template <int pairs>
    struct Wavefront
    {
        PairCoefficients k[(std::size_t) pairs];
        __m256d z1[(std::size_t) pairs], z2[(std::size_t) pairs];
        __m256d out[(std::size_t) pairs];   // each pair's outputs at the previous step
    };

    VORN_AVX2 inline __m256d sectionsOf (double low, double high) noexcept
    {
        // _mm256_set_pd takes the highest lane first, so `low` lands in lanes 0 and 1.
        return _mm256_set_pd (high, high, low, low);
    }

    /** Step k of the wavefront: section m on frame k - m. With `edge`, the sections that have no
        frame at this step (before the first or after the last) keep their state. */
    template <int pairs, bool edge>
    VORN_AVX2 inline __attribute__ ((always_inline)) void step (Wavefront<pairs>& w, double* x, int numFrames, int last, int k) noexcept
    {
        // Past the last frame a zero enters section 0; the edge mask keeps that from touching its
        // state.
        const __m128d in = k < numFrames ? _mm_loadu_pd (x + 2 * k) : _mm_setzero_pd();

        // From the last pair down, so that each reads its neighbour's output of the step before.
        for (int p = pairs - 1; p >= 0; --p)
        {
            // Pair 0 takes the new frame low and section 0's last output high; 0x21 gives section
            // 2p the output of 2p - 1 and section 2p + 1 that of 2p, both from the step before.
            const __m256d input = p == 0 ? _mm256_insertf128_pd (_mm256_castpd128_pd256 (in), _mm256_castpd256_pd128 (w.out[0]), 1)
                                         : _mm256_permute2f128_pd (w.out[p - 1], w.out[p], 0x21);
            const auto& c = w.k[p];

            // Separate multiplies and adds in the scalar step's order, so each lane rounds exactly
            // as BiquadCascade::step.
            const __m256d y = _mm256_add_pd (_mm256_mul_pd (input, c.b0), w.z1[p]);
            const __m256d z1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (input, c.b1), _mm256_mul_pd (y, c.a1)), w.z2[p]);
            const __m256d z2 = _mm256_sub_pd (_mm256_mul_pd (input, c.b2), _mm256_mul_pd (y, c.a2));

            if (edge)
            {
                // The unsigned cast wraps a negative frame index to a huge value, so one compare
                // tests 0 <= frame < numFrames; e.g. k = 1, p = 1 gives -1 for the low half, which
                // is inactive.
                const auto low = (unsigned) (k - 2 * p) < (unsigned) numFrames ? -1ll : 0ll;
                const auto high = (unsigned) (k - 2 * p - 1) < (unsigned) numFrames ? -1ll : 0ll;
                const __m256d active = _mm256_castsi256_pd (_mm256_set_epi64x (high, high, low, low));
                w.z1[p] = _mm256_blendv_pd (w.z1[p], z1, active);
                w.z2[p] = _mm256_blendv_pd (w.z2[p], z2, active);
            }
            else
            {
                w.z1[p] = z1;
                w.z2[p] = z2;
            }

            w.out[p] = y;
        }

        // The last section's output at step k is frame k - last, in the high half when last is
        // odd; e.g. count 3: last 2, low half of pair 1.
        if (k >= last)
        {
            const __m256d o = w.out[last / 2];
            _mm_storeu_pd (x + 2 * (k - last), (last & 1) != 0 ? _mm256_extractf128_pd (o, 1) : _mm256_castpd256_pd128 (o));
        }
    }

    template <int pairs>
    VORN_AVX2 void run (const BiquadCoefficients* sections, int count, StereoFrame* z1, StereoFrame* z2,
                        StereoFrame* frames, int numFrames) noexcept
    {
        Wavefront<pairs> w;
        // A zero section outputs zero and keeps zero state, and its state is never written back.
        const BiquadCoefficients none { 0.0, 0.0, 0.0, 0.0, 0.0 };   // beside an odd last section

        for (int p = 0; p < pairs; ++p)
        {
            const auto& lo = sections[2 * p];
            const bool hasHigh = 2 * p + 1 < count;
            const auto& hi = hasHigh ? sections[2 * p + 1] : none;
            w.k[p] = { sectionsOf (lo.b0, hi.b0), sectionsOf (lo.b1, hi.b1), sectionsOf (lo.b2, hi.b2),
                       sectionsOf (lo.a1, hi.a1), sectionsOf (lo.a2, hi.a2) };

            const StereoFrame high1 = hasHigh ? z1[2 * p + 1] : StereoFrame {};
            const StereoFrame high2 = hasHigh ? z2[2 * p + 1] : StereoFrame {};
            w.z1[p] = _mm256_set_pd (high1[1], high1[0], z1[2 * p][1], z1[2 * p][0]);
            w.z2[p] = _mm256_set_pd (high2[1], high2[0], z2[2 * p][1], z2[2 * p][0]);
            w.out[p] = _mm256_setzero_pd();
        }

        // Frame k is read as the two doubles at x + 2k, channel 0 first.
        double* x = reinterpret_cast<double*> (frames);
        const int last = count - 1;
        // E.g. 4 frames through 3 sections take 6 steps.
        const int steps = numFrames + last;

        // Every section has a frame from step `last` until the input runs out.
        int k = 0;
        // Only the first `last` steps and the final ones need the mask; if numFrames <= last, the
        // middle loop never runs.
        for (; k < steps && k < last; ++k)
            step<pairs, true> (w, x, numFrames, last, k);
        for (; k < numFrames; ++k)
            step<pairs, false> (w, x, numFrames, last, k);
        for (; k < steps; ++k)
            step<pairs, true> (w, x, numFrames, last, k);

        for (int p = 0; p < pairs; ++p)
        {
            // Aligned because _mm256_store_pd needs 32-byte alignment.
            alignas (32) double s1[4], s2[4];
            _mm256_store_pd (s1, w.z1[p]);
            _mm256_store_pd (s2, w.z2[p]);
            z1[2 * p] = StereoFrame { s1[0], s1[1] };
            z2[2 * p] = StereoFrame { s2[0], s2[1] };

            if (2 * p + 1 < count)
            {
                z1[2 * p + 1] = StereoFrame { s1[2], s1[3] };
                z2[2 * p + 1] = StereoFrame { s2[2], s2[3] };
            }
        }
    }

    bool processorHasAvx2() noexcept
    {
        // Required because hasAvx2 is set during static initialisation, possibly before the
        // runtime's own CPU detection.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2");
    }

    const bool hasAvx2 = processorHasAvx2();
}
#endif

bool BiquadSectionPairs::process (const BiquadCoefficients* sections, int count, StereoFrame* z1, StereoFrame* z2,
                                  StereoFrame* x, int numFrames) noexcept
{
#if VORN_SECTION_PAIRS
    // Returning false before touching anything leaves the caller to run its scalar wavefront.
    if (! hasAvx2 || count < 2 || count > maxSections || numFrames <= 0)
        return false;

    // At most twelve sections give at most six pairs, so the default covers six.
    switch ((count + 1) / 2)
    {
        case 1:  run<1> (sections, count, z1, z2, x, numFrames); break;
        case 2:  run<2> (sections, count, z1, z2, x, numFrames); break;
        case 3:  run<3> (sections, count, z1, z2, x, numFrames); break;
        case 4:  run<4> (sections, count, z1, z2, x, numFrames); break;
        case 5:  run<5> (sections, count, z1, z2, x, numFrames); break;
        default: run<6> (sections, count, z1, z2, x, numFrames); break;
    }

    return true;
#else
    (void) sections; (void) count; (void) z1; (void) z2; (void) x; (void) numFrames;
    return false;
#endif
}

} // namespace vorn
