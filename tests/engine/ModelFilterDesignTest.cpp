/*
 * Tests the filter designs that ModelFilterDesign builds from the ModelTable constants, and how
 * ModelEngine runs them. The helpers find a cascade's response by multiplying each section's
 * transfer function at z^-1 = e^{-j2πf/rate}. They also tell first-order sections from biquads,
 * check pole radii, and rebuild the anti-alias band edges from the table. The tests bound section
 * counts over a dense sweep of host rates, check design rates and how the lists share sections,
 * and measure ripple, stopband floor and the elliptic, emphasis and Butterworth shapes. The last
 * test runs the engine in uneven blocks and requires output identical to plain JUCE IIR filters.
 */
#include "engine/ModelEngine.h"
#include "engine/ModelFilterDesign.h"
#include "engine/ModelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

using namespace vorn;

namespace
{
    using List = ModelFilterDesign::List;
    using Complex = std::complex<double>;

    // Shared by the helpers and tests below; ConstantsKeepEveryDesignInsideItsLimits guards the
    // relations among its entries that the other tests rely on.
    const ModelTable& table = ModelTable::standard();

    Complex sectionResponse (const ModelFilterDesign::Coefficients& s, double hz, double rate)
    {
        // The coefficients are read the way the formula below uses them: numerator b0, b1, b2 at
        // c[0..2], and denominator a1, a2 at c[3], c[4] with a0 taken as 1.
        const auto* c = s.getRawCoefficients();
        // z1 is z^-1 on the unit circle; for example f = rate / 4 gives z1 = -j.
        const Complex z1 = std::exp (Complex (0.0, -juce::MathConstants<double>::twoPi * hz / rate));
        // A first-order section has zero c[2] and c[4], so the same biquad formula serves it too.
        return (c[0] + c[1] * z1 + c[2] * z1 * z1) / (1.0 + c[3] * z1 + c[4] * z1 * z1);
    }

    double responseDb (const List& list, double hz, double rate)
    {
        // Starting at 1 makes an empty list read as exactly 0 dB.
        Complex h (1.0, 0.0);
        for (auto* s : list)
            h *= sectionResponse (*s, hz, rate);
        // A response zero at f gives log10(0), so the result would be -infinity rather than a
        // finite number.
        return 20.0 * std::log10 (std::abs (h));
    }

    // Lets single sections or slices of a design be passed to responseDb, which takes a List.
    List listOf (std::initializer_list<ModelFilterDesign::Coefficients*> sections)
    {
        List l;
        for (auto* s : sections)
            l.add (s);
        return l;
    }

    bool isFirstOrder (const ModelFilterDesign::Coefficients& s)
    {
        const auto* c = s.getRawCoefficients();
        // Exact zero comparison: a section counts as first order only when both z^-2 terms are
        // exactly zero.
        return c[2] == 0.0 && c[4] == 0.0;
    }

    /** Every section a biquad with its poles inside the unit circle and finite coefficients. */
    void expectStableBiquads (const List& list, const std::string& what)
    {
        for (auto* s : list)
        {
            // ASSERT aborts the helper at the first bad section; the caller's test continues, and
            // `what` names the list that failed.
            ASSERT_EQ (s->getFilterOrder(), 2u) << what;
            const auto* c = s->getRawCoefficients();
            for (int i = 0; i < 5; ++i)
                ASSERT_TRUE (std::isfinite (c[i])) << what;

            // z^2 + a1 z + a2: both roots inside the unit circle.
            const Complex disc = std::sqrt (Complex (c[3] * c[3] - 4.0 * c[4], 0.0));
            // With complex poles the discriminant is imaginary and these two lines give the
            // conjugate pair. For example, a1 = -1 and a2 = 0.5 give disc = j and poles 0.5 ±
            // 0.5j, with radius 0.707.
            EXPECT_LT (std::abs ((-c[3] + disc) / 2.0), 1.0) << what;
            EXPECT_LT (std::abs ((-c[3] - disc) / 2.0), 1.0) << what;
        }
    }

    // Stop edge: the host Nyquist frequency, capped by table[1]; at 44100 Hz it is min(22050,
    // table[1]).
    double antiAliasStop (double sampleRate) { return std::min (sampleRate / 2.0, table[1]); }
    // Pass edge: table[2] below the stop edge, capped by table[0]. The limits test requires this
    // to stay positive at the lowest host rate that gets a design.
    double antiAliasPass (double sampleRate) { return std::min (antiAliasStop (sampleRate) - table[2], table[0]); }
}

//==============================================================================
TEST (ModelTable, ConstantsKeepEveryDesignInsideItsLimits)
{
    // table[3] is used as the passband ripple and must lie in (-20, 0) dB; table[4] is used as the
    // stopband floor and must lie in (-300, -20) dB.
    EXPECT_GT (table[3], -20.0);
    EXPECT_LT (table[3], 0.0);
    EXPECT_GT (table[4], -300.0);
    EXPECT_LT (table[4], -20.0);
    // The cap on the stop edge must lie above the cap on the pass edge, or antiAliasPass could
    // exceed antiAliasStop.
    EXPECT_GT (table[1], table[0]);
    EXPECT_GT (table[2], 0.0);
    // The lowest host rate with a design is 11 kHz (8 x 11000 = 88000): its passband edge.
    EXPECT_GT (std::min (5500.0 - table[2], table[0]), 0.0);

    // table[5] is multiplied by ModelFilterDesign::spRate to give the input Butterworth corner.
    EXPECT_GT (table[5], 0.0);
    EXPECT_LT (table[5], 0.5);   // below the SP-1200's Nyquist frequency
    for (int i = 6; i <= 9; ++i)
        EXPECT_GT (table[i], 0.0);
    EXPECT_GT (table[10], 0.0);
    EXPECT_GT (table[11], table[10]);

    // table[12] to table[14] are the emphasis corner frequency, the gain at that corner and the
    // gain at Nyquist, as EmphasisPairInSeriesIsTheIdentity reads them.
    EXPECT_GT (table[12], 0.0);
    EXPECT_GE (table[13], 0.0);
    EXPECT_LT (table[13], table[14]);

    // table[15] to table[30] must rise strictly.
    for (int i = 16; i <= 30; ++i)
        EXPECT_GT (table[i], table[i - 1]);
    EXPECT_GT (table[31], -100.0);
}

TEST (ModelFilterDesign, NoListExceedsTenSectionsAtAnyHostRateFrom8To384kHz)
{
    std::vector<double> rates;
    // A 25 Hz grid covers about 15 000 rates; the lists below add the points around each factor
    // change and the common host rates.
    for (double r = 8000.0; r <= 384000.0; r += 25.0)
        rates.push_back (r);
    // Just below each rate where an oversampling factor steps down, the design rate is highest.
    for (double edge : { 11000.0, 22000.0, 44000.0, 88000.0, 176000.0 })
        for (double r : { edge - 1.0, edge - 0.001, edge, edge + 0.001 })
            rates.push_back (r);
    for (double r : { 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 })
        rates.push_back (r);

    int largest = 0;
    for (double sr : rates)
    {
        // Both oversampling rules are tried; the factor times the host rate is the rate the
        // anti-alias filter is designed at.
        for (double rule : { 176000.0, 88000.0 })
        {
            const double rate = ModelFilterDesign::oversamplingFactor (sr, rule) * sr;
            const auto aa = ModelFilterDesign::designAntiAlias (table, sr, rate);

            // spInput adds four sections to it and the M.93 lists three.
            ASSERT_LE (aa.size() + 4, ModelEngine::maxSections)
                << "anti-alias design of " << aa.size() << " sections at host rate " << sr << " Hz (design rate "
                << rate << " Hz) would cut the SP-1200 input chain";
            // The design is empty exactly when the design rate is below 88 kHz; for example, 8000
            // Hz times 8 is 64000 Hz, which gives no sections.
            ASSERT_EQ (aa.isEmpty(), rate < 88000.0) << sr;
            largest = std::max (largest, aa.size());
        }
    }

    // Without this, a sweep that only ever produced short designs would pass the size check
    // trivially.
    EXPECT_GE (largest, 5);   // the sweep really reached the demanding designs

    // 43999 lies just below a factor change, and 8000 has no anti-alias design; every list must
    // fit within maxSections at each of these rates.
    for (double sr : { 8000.0, 11025.0, 43999.0, 44100.0, 48000.0, 96000.0, 384000.0 })
    {
        const auto l = ModelFilterDesign::designFilters (table, sr);
        for (const List* list : { &l.antiAlias, &l.antiAliasHost, &l.spInput })
            EXPECT_LE (list->size(), ModelEngine::maxSections) << sr;
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_LE (l.m93In[i].size(), ModelEngine::maxSections) << sr;
            EXPECT_LE (l.m93Out[i].size(), ModelEngine::maxSections) << sr;
        }
    }
}

TEST (ModelFilterDesign, DesignRatesFollowTheHostRate)
{
    struct Case
    {
        double sampleRate;
        int factor176, factor88;
        double designRate;
        bool hostDesigned;
    };

    // For example, at 48000 Hz factor176 = 4 gives a design rate of 192000. At 8000 Hz even factor
    // 8 gives only 64000, so nothing is designed and designRate stays at the host rate.
    for (const auto& c : { Case { 44100.0, 4, 2, 176400.0, true }, Case { 48000.0, 4, 2, 192000.0, true },
                           Case { 96000.0, 2, 1, 192000.0, true }, Case { 192000.0, 1, 1, 192000.0, true },
                           Case { 11025.0, 8, 8, 88200.0, true }, Case { 8000.0, 8, 8, 8000.0, false } })
    {
        SCOPED_TRACE (c.sampleRate);
        const auto l = ModelFilterDesign::designFilters (table, c.sampleRate);
        EXPECT_EQ (l.factor176, c.factor176);
        EXPECT_EQ (l.factor88, c.factor88);
        EXPECT_EQ (l.designRate, c.designRate);
        EXPECT_EQ (l.antiAlias.isEmpty(), ! c.hostDesigned);
        EXPECT_EQ (l.antiAliasHost.isEmpty(), ! c.hostDesigned);

        // The lists that contain the anti-alias filter carry only their own part without it.
        EXPECT_EQ (l.spInput.size(), l.antiAlias.size() + 4);
        for (size_t i = 0; i < 4; ++i)
        {
            // Each m93 list holds the anti-alias sections plus three sections of its own.
            EXPECT_EQ (l.m93In[i].size(), l.antiAlias.size() + 3);
            EXPECT_EQ (l.m93Out[i].size(), l.antiAlias.size() + 3);
            // Elements are compared as pointers, so m93In must start with the very section object
            // that antiAlias (or m93Out) holds.
            EXPECT_EQ (l.m93In[i][0], l.antiAlias.isEmpty() ? l.m93Out[i][0] : l.antiAlias[0]);
        }

        expectStableBiquads (l.spInput, "spInput");
        expectStableBiquads (l.antiAliasHost, "antiAliasHost");
        for (size_t i = 0; i < 4; ++i)
            expectStableBiquads (l.m93Out[i], "m93Out");
    }
}

TEST (ModelFilterDesign, AntiAliasPassbandStaysInsideItsRippleAndItsStopbandBelowTheFloor)
{
    // table[3] is negative, so its magnitude is the allowed ripple depth.
    const double ripple = std::abs (table[3]);

    for (double sr : { 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 })
    {
        for (double rule : { 176000.0, 88000.0 })
        {
            const double rate = ModelFilterDesign::oversamplingFactor (sr, rule) * sr;
            const auto aa = ModelFilterDesign::designAntiAlias (table, sr, rate);
            SCOPED_TRACE ("host " + std::to_string (sr) + " design " + std::to_string (rate));
            ASSERT_FALSE (aa.isEmpty());

            // JUCE puts an even order's ripple above 0 dB (it leaves out the passband gain
            // factor) and an odd order's below.
            int firstOrder = 0;
            for (auto* s : aa)
                firstOrder += isFirstOrder (*s) ? 1 : 0;
            // Exactly one section with zero z^-2 terms means the overall order is odd.
            const bool odd = firstOrder == 1;
            // Odd orders must stay within [-ripple, 0] and even orders within [0, ripple]. There
            // is 0.01 dB of slack on the ripple side and 1e-9 on the 0 dB side.
            const double low = odd ? -ripple - 0.01 : 0.0 - 1e-9;
            const double high = odd ? 0.0 + 1e-9 : ripple + 0.01;

            const double pass = antiAliasPass (sr);
            for (int i = 0; i <= 400; ++i)
            {
                // 401 points from DC up to and including the pass edge.
                const double f = pass * i / 400.0;
                const double db = responseDb (aa, f, rate);
                ASSERT_GE (db, low) << f << " Hz";
                ASSERT_LE (db, high) << f << " Hz";
            }

            const double stop = antiAliasStop (sr);
            for (int i = 0; i <= 400; ++i)
            {
                // From the stop edge to the design rate's Nyquist frequency; for example, host
                // 44100 with design 176400 sweeps from min(22050, table[1]) to 88200 Hz.
                const double f = stop + (rate / 2.0 - stop) * i / 400.0;
                ASSERT_LE (responseDb (aa, f, rate), table[4] + 1.0) << f << " Hz";
            }
        }
    }
}

TEST (ModelFilterDesign, Elliptic5HasThreeSectionsUnityAtDcAndItsEdges)
{
    struct Case
    {
        double fp, rate, rp, rs;
    };

    for (const auto& c : { Case { 9000.0, 176400.0, 0.5, 60.0 }, Case { 1125.0, 192000.0, 0.5, 60.0 },
                           Case { 3000.0, 48000.0, 0.1, 40.0 }, Case { 2000.0, 8000.0, 1.0, 80.0 },
                           Case { 10000.0, 88200.0, 3.0, 30.0 } })
    {
        SCOPED_TRACE (c.fp);
        // The arguments are used below as pass edge fp, design rate, ripple rp and stopband
        // attenuation rs.
        const auto e = ModelFilterDesign::designElliptic5 (c.fp, c.rate, c.rp, c.rs);
        // One first-order section and two biquads make order 1 + 2 + 2 = 5.
        ASSERT_EQ (e.size(), 3);
        EXPECT_TRUE (isFirstOrder (*e[0]));
        EXPECT_FALSE (isFirstOrder (*e[1]));
        EXPECT_FALSE (isFirstOrder (*e[2]));
        expectStableBiquads (e, "elliptic5");

        EXPECT_NEAR (responseDb (e, 0.0, c.rate), 0.0, 1e-9);
        // An odd-order elliptic is at 0 dB at DC and at exactly -rp at its pass edge.
        EXPECT_NEAR (responseDb (e, c.fp, c.rate), -c.rp, 0.01);

        // The passband ripples between 0 and -rp.
        for (int i = 0; i <= 200; ++i)
        {
            const double db = responseDb (e, c.fp * i / 200.0, c.rate);
            ASSERT_LE (db, 1e-9);
            ASSERT_GE (db, -c.rp - 0.01);
        }

        // The stopband begins where the selectivity puts it (prewarped) and stays down.
        const double k = ModelFilterDesign::elliptic5Selectivity (c.rp, c.rs);
        // The pass edge is prewarped with tan, divided by the selectivity k and mapped back. For
        // fp 3000 at 48000, tan(π/16) ≈ 0.199, so the stop edge is 48000/π · atan(0.199 / k).
        const double stop = c.rate / juce::MathConstants<double>::pi
                          * std::atan (std::tan (juce::MathConstants<double>::pi * c.fp / c.rate) / k);
        // JUCE's complete elliptic integral runs four Landen steps, a little short for the
        // complementary modulus of a tiny k1: the attenuation reached falls short of the one
        // asked for by a few hundredths of a dB at 60 dB, a few tenths at 80 dB.
        double stopbandPeak = -400.0;
        for (int i = 0; i <= 400; ++i)
            stopbandPeak = std::max (stopbandPeak, responseDb (e, stop + (c.rate / 2.0 - stop) * i / 400.0, c.rate));
        EXPECT_LE (stopbandPeak, -c.rs + 0.5);
        EXPECT_GT (stopbandPeak, -c.rs - 1.0);
        EXPECT_GT (responseDb (e, 0.97 * stop, c.rate), -c.rs);   // the narrowest transition order 5 reaches
    }
}

TEST (ModelFilterDesign, EmphasisPairInSeriesIsTheIdentity)
{
    for (double sr : { 8000.0, 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sr);
        const auto l = ModelFilterDesign::designFilters (table, sr);
        const double rate = l.designRate;

        // The round trip must return each of 20000 random inputs within 1e-12; the fixed seed
        // keeps the input repeatable.
        juce::dsp::IIR::Filter<double> pre (l.preEmphasis), de (l.deEmphasis);
        juce::Random random (3);
        double worst = 0.0;
        for (int k = 0; k < 20000; ++k)
        {
            const double x = random.nextDouble() * 2.0 - 1.0;
            worst = std::max (worst, std::abs (de.processSample (pre.processSample (x)) - x));
        }
        EXPECT_LT (worst, 1e-12);

        // Unity at DC, the high-frequency gain at Nyquist, the corner's power gain at the corner.
        const auto preOnly = listOf ({ l.preEmphasis.get() });
        EXPECT_NEAR (responseDb (preOnly, 0.0, rate), 0.0, 1e-9);
        EXPECT_NEAR (responseDb (preOnly, rate / 2.0, rate), table[14], 1e-6);
        // The corner is table[12] capped at 0.4 times the host rate, so at 8000 Hz it is at most
        // 3200 Hz. The response is read at the design rate.
        EXPECT_NEAR (responseDb (preOnly, std::min (0.4 * sr, table[12]), rate), table[13], 1e-6);
    }
}

TEST (ModelFilterDesign, Sp1200InputIsASeventhOrderButterworthAfterTheAntiAlias)
{
    // At 48000 Hz the design rate is 192000, so the anti-alias list is not empty.
    const auto l = ModelFilterDesign::designFilters (table, 48000.0);
    const int first = l.antiAlias.size();
    // The four sections after the anti-alias ones: one first-order section and three biquads make
    // order 7.
    const auto butterworth = listOf ({ l.spInput[first].get(), l.spInput[first + 1].get(),
                                       l.spInput[first + 2].get(), l.spInput[first + 3].get() });
    EXPECT_TRUE (isFirstOrder (*butterworth[0]));
    // Compared as pointers: spInput reuses the anti-alias section objects themselves.
    for (int i = 0; i < l.antiAlias.size(); ++i)
        EXPECT_EQ (l.spInput[i], l.antiAlias[i]);

    // |H|^2 = 1 / (1 + (W / Wc)^14) on the prewarped frequency axis W = tan (pi f / rate).
    const double corner = table[5] * ModelFilterDesign::spRate;
    auto warped = [&] (double f) { return std::tan (juce::MathConstants<double>::pi * f / l.designRate); };
    // The exponent 14 is twice the order 7.
    for (double f : { 0.0, 1000.0, 0.5 * corner, corner, 1.5 * corner, 2.0 * corner, 40000.0 })
        EXPECT_NEAR (responseDb (butterworth, f, l.designRate),
                     -10.0 * std::log10 (1.0 + std::pow (warped (f) / warped (corner), 14.0)), 1e-6) << f;
}

TEST (ModelEngine, ChainsRunExactlyAsJuceIirFilters)
{
    // Linear 24 bit at "Host" and 96 kHz: no oversampling and no input chain, so the output is
    // the anti-alias chain over the bare quantiser. Three channels: a pair and one alone.
    constexpr int channels = 3;
    ModelEngine e;
    e.prepare ({ 96000.0, 512, channels });
    e.configure (ModelEngine::linear, 0, 0, 0, false);
    e.setDynamics (0.0, 10.0, 50.0);
    // Factor 1 and no input sections leave only the quantiser and antiAliasHost, which the
    // expected output below rebuilds.
    ASSERT_EQ (e.getFactor(), 1);
    ASSERT_EQ (e.getInputSections(), 0);
    ASSERT_GT (e.getOutputSections(), 0);

    juce::AudioBuffer<double> b (channels, 3000);
    juce::Random random (5);
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < b.getNumSamples(); ++k)
            b.setSample (c, k, 0.7 * std::sin (0.01 * (c + 1) * k) + 0.2 * (random.nextDouble() - 0.5));

    std::vector<std::vector<double>> expected ((size_t) channels);
    for (int c = 0; c < channels; ++c)
    {
        auto& y = expected[(size_t) c];
        for (int k = 0; k < b.getNumSamples(); ++k)
            y.push_back (ModelEngine::quantizeLinear (b.getSample (c, k), 8388608.0, false, 1.0, 0.0));

        // Each section runs over the whole channel in turn, each with a fresh JUCE filter. Since
        // the sections are linear and start from zero state, this equals running the cascade
        // sample by sample.
        for (auto* section : e.getDesign().antiAliasHost)
        {
            juce::dsp::IIR::Filter<double> f (section);
            for (auto& x : y)
                x = f.processSample (x);
        }
    }

    // In uneven pieces, so that runs end and resume mid-chain.
    for (int start = 0, piece = 1; start < b.getNumSamples(); start += piece, piece = piece * 3 % 97 + 1)
    {
        // Piece lengths follow piece·3 % 97 + 1: 1, 4, 13, 40, 24, …, clipped at the buffer's end.
        // The view aliases b, so process writes in place.
        juce::AudioBuffer<double> view (b.getArrayOfWritePointers(), channels, start,
                                        juce::jmin (piece, b.getNumSamples() - start));
        e.process (view);
    }

    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < b.getNumSamples(); ++k)
            ASSERT_EQ (b.getSample (c, k), expected[(size_t) c][(size_t) k]) << c << " " << k;
}
