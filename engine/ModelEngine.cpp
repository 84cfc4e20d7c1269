/*
 * Turns a stereo-paired buffer into the sound of one of four converter models. prepare() derives
 * the filter design and the ZX level table from the host rate, and must run before configure().
 * configure() then picks the model, the oversampling factor, the filter chains and the model
 * clock. process() cuts each buffer into chunks of subBlock samples and handles each chunk in five
 * steps: zero-stuff the input into pair-interleaved tick frames, run the input chains, clock and
 * quantise each tick with optional step correction, run the output chains, and keep one tick per
 * host sample. Per-channel hold state, the envelope and the clock phase carry over from block to
 * block until reset().
 */
#include "engine/ModelEngine.h"

#include "core/ValueTables.h"
#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn
{

namespace
{
    /** Gains of the M.93 ranges: 0, 10, 20 and 30 dB. */
    constexpr std::array<double, 4> rangeGains { 1.0, 3.1622776601683795, 10.0, 31.622776601683793 };

    /** NaN becomes silence and anything beyond +-16 is clamped before it reaches a filter. */
    inline double cleanInput (double x) noexcept
    {
        // NaN is tested first because both comparisons below are false for NaN, so the clamp alone
        // would let it through to the filters.
        if (std::isnan (x))
            return 0.0;

        // For example, 20 becomes 16, and -infinity becomes -16.
        return x < -16.0 ? -16.0 : (x > 16.0 ? 16.0 : x);
    }

    /** std::round (halves away from zero, the sign of zero kept) without the call into libm that
        the baseline instruction set needs for it: truncation through a 64-bit integer, whose
        remainder x - t is exact. Beyond 2^52 every double is an integer already. */
    inline double roundHalfAway (double x) noexcept
    {
        // The negated test also sends NaN and the infinities to std::round, so the int64_t cast
        // below only ever sees magnitudes under 2^52, which it can hold.
        if (! (std::abs (x) < 4503599627370496.0))
            return std::round (x);

        // Without branches: which way a sample rounds is as good as random.
        const double t = (double) (int64_t) x;
        // The cast truncates toward zero. For x = -2.5, t = -2 and rest = -0.5, so step = -1 and
        // the result is -3, matching std::round.
        const double rest = x - t;
        const int step = (int) (rest >= 0.5) - (int) (rest <= -0.5);
        // copysign restores negative zero. For x = -0.3, t + step is 0, and the result is -0.0, as
        // std::round gives.
        return std::copysign (t + (double) step, x);
    }

    /** One channel's tick in a pair's frames, read and written as plain doubles in memory: an
        element of a vector picked by a variable index would go through a copy on the stack. */
    inline double laneAt (const StereoFrame* frames, int k, int lane) noexcept
    {
        double v;
        // Copies the lane-th double of frame k. Callers pass c & 1, so lane 0 is the left channel
        // of a pair and lane 1 the right.
        std::memcpy (&v, reinterpret_cast<const char*> (frames + k) + sizeof (double) * (size_t) lane, sizeof (double));
        return v;
    }

    inline void setLane (StereoFrame* frames, int k, int lane, double v) noexcept
    {
        std::memcpy (reinterpret_cast<char*> (frames + k) + sizeof (double) * (size_t) lane, &v, sizeof (double));
    }

    // The quantisers and the dither, for the tick loop to inline (the public static members
    // call these too: a call through them from the loop would go through the PLT).

    /** 1/L when dividing by L is the same as multiplying by it (L a power of two, as every
        model's is), else 0. */
    inline double exactInverse (double L) noexcept
    {
        int exponent = 0;
        // frexp returns a mantissa in [0.5, 1), which is exactly 0.5 only for a power of two. For
        // example, 512 gives 1/512, while 3 gives a mantissa of 0.75 and so 0, which sends callers
        // to a true division.
        return std::frexp (L, &exponent) == 0.5 ? 1.0 / L : 0.0;
    }

    inline double linearQuantizer (double s, double L, double inverseL, bool follower, double gain, double ditherValue) noexcept
    {
        // a is the follower's lift factor. It stays 1 when the follower is off, so the division in
        // the return line is skipped.
        double a = 1.0;

        if (follower)
        {
            // Clamping to [-1, (L-1)/L] keeps the divisor below positive and the peak under full
            // scale. For example, L = 2048, s = 0.5 and gain = 10 give a = min(10, 2026.53/1024) ≈
            // 1.979.
            s = juce::jlimit (-1.0, (L - 1.0) / L, s);
            // Lifted, the sample stays just below full scale.
            a = juce::jmin (gain, (L - 1.0) * 0.99 / (L * juce::jmax (1.0e-12, std::abs (s))));
        }

        // Dither is added in units of one level, before rounding.
        double q = roundHalfAway (a * s * L + ditherValue);
        // Clamps to the L-1 top level and the -L bottom. For example, L = 4 and q = 5 give 3.
        q = q < -L ? -L : juce::jmin (L - 1.0, q);
        // Both branches give the same bits when L is a power of two. The multiply is used only
        // when exactInverse proved that.
        const double scaled = inverseL != 0.0 ? q * inverseL : q / L;
        // Dividing by a undoes the lift. The follower therefore changes how finely a quiet signal
        // is stepped, not its level.
        return follower ? scaled / a : scaled;   // a is 1 without the follower
    }

    /** linearQuantizer on both lanes of a pair, with the follower on: the same arithmetic per
        lane, so the same bits, but each division done once for both lanes. `top` is (L - 1)/L
        and `lift` (L - 1) * 0.99, as linearQuantizer computes them. */
    inline StereoFrame linearPairQuantizer (StereoFrame s, double L, double inverseL, double top, double lift,
                                            double gain, StereoFrame ditherValue) noexcept
    {
        s = stereoLimit (stereoSplat (-1.0), stereoSplat (top), s);
        const StereoFrame a = stereoMin (stereoSplat (gain),
                                         lift / (L * stereoMax (stereoSplat (1.0e-12), stereoAbs (s))));

        const StereoFrame lifted = a * s * L + ditherValue;
        // Rounds each lane with the scalar helper, so the pair path matches linearQuantizer bit
        // for bit.
        StereoFrame q { roundHalfAway (lifted[0]), roundHalfAway (lifted[1]) };
        q = q < -L ? stereoSplat (-L) : stereoMin (stereoSplat (L - 1.0), q);
        const StereoFrame scaled = inverseL != 0.0 ? q * inverseL : q / L;
        return scaled / a;
    }

    inline double gainRangedQuantizer (double s, double L, int holdCount, ModelEngine::GainRange& r) noexcept
    {
        // A drop flagged by the previous sample takes effect here, before this sample is scaled.
        // The loud sample that raised the flag was still quantised in the old range.
        if (r.rangeDownPending)
        {
            if (r.rangeIndex > 0)
                --r.rangeIndex;

            r.rangeDownPending = false;
        }

        // The index is clamped to 0..3, so a corrupt rangeIndex cannot read past the four gains.
        const double g = rangeGains[(size_t) juce::jlimit (0, 3, r.rangeIndex)];
        double b = g * s;
        // The gain is applied before the clamp. In range 3 (30 dB), an input of 0.05 already
        // reaches full scale.
        b = std::isnan (b) ? 0.0 : juce::jlimit (-1.0, 1.0, b);

        // For example, L = 512 and b = 0.3 give 153.6, which rounds to 154, so q = 154/512 ≈
        // 0.3008.
        double q = roundHalfAway (L * b) / L;
        q = q < -1.0 ? -1.0 : juce::jmin ((L - 1.0) / L, q);

        // A loud model sample drops the gain one range from the next sample on.
        if (std::abs (q) > 0.875)
            r.rangeDownPending = true;

        // A quiet run of holdCount model samples lifts it one range.
        if (std::abs (q) < 0.25)
        {
            // lowRun counts consecutive quiet model samples. At holdCount it raises the range by
            // one, up to index 3, and starts counting again. Any louder sample resets the count.
            if (++r.lowRun >= holdCount)
            {
                r.rangeIndex = juce::jmin (3, r.rangeIndex + 1);
                r.lowRun = 0;
            }
        }
        else
        {
            r.lowRun = 0;
        }

        // Dividing by g returns to the input scale. Higher ranges therefore give finer steps for
        // quiet signals.
        return q / g;
    }

    inline double levelsQuantizer (double s, const std::array<double, 16>& zx, double mid, double gain) noexcept
    {
        // Zero, negative or NaN gains output silence. This also keeps the final division by gain
        // from running with a zero divisor.
        if (! (gain > 0.0))
            return 0.0;

        double y = s * gain;
        y = std::isnan (y) ? 0.0 : juce::jlimit (-1.0, 1.0, y);
        // Maps [-1, 1] onto [0, 1], the range that prepare() normalised the sixteen levels into.
        const double e = (y + 1.0) / 2.0;

        // Strictly nearer only: a tie keeps the lower index.
        size_t best = 0;
        // A linear scan of all sixteen levels finds the nearest one.
        double bestDistance = std::abs (e - zx[0]);
        for (size_t i = 1; i < zx.size(); ++i)
        {
            const double d = std::abs (e - zx[i]);
            if (d < bestDistance)
            {
                best = i;
                bestDistance = d;
            }
        }

        // Subtracting mid centres the output on the level nearest 0.5. For example, level 1, mid
        // 0.5 and gain 1 give 1.0.
        return (zx[best] - mid) * 2.0 / gain;
    }

    inline double tpdfDither (int64_t counter, int f, int tick, int channel) noexcept
    {
        // The per-sample tick count is floored at 2, and the channel is folded into 0..63,
        // negatives included. The key thus combines counter, tick and lane, so ticks of one sample
        // and channels below 64 get different keys.
        const auto perSample = (uint64_t) juce::jmax (2, f);
        const auto lane = (uint64_t) (((channel % 64) + 64) % 64);
        const uint64_t key = (((perSample * (uint64_t) counter + (uint64_t) tick) * 64u) + lane) ^ 0x5eed2026u;

        // SplitMix64 output for the state `key`.
        uint64_t z = key + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;

        constexpr double scale = 1.0 / 4294967296.0;
        // The high 32 bits minus the low 32 bits, each scaled to [0, 1), is a difference of two
        // uniform values. It gives a triangular distribution over (-1, 1), that is, up to one
        // level either way.
        return (double) (z >> 32) * scale - (double) (z & 0xffffffffull) * scale;
    }
}

ModelEngine::ModelEngine (const ModelTable& t)
    : table (t)
{
}

ModelEngine::~ModelEngine() = default;

std::array<double, 4> ModelEngine::m93PassbandEdges() const noexcept
{
    // Returns table entries 6 to 9, in that order.
    return { table[6], table[7], table[8], table[9] };
}

ModelEngine::GainRange ModelEngine::getGainRange (int channel) const noexcept
{
    // An out-of-range channel yields a default GainRange instead of indexing past the state.
    if (channel < 0 || channel >= (int) state.size())
        return {};

    return state[(size_t) channel].range;
}

//==============================================================================
void ModelEngine::prepare (const EngineSpec& spec)
{
    double newSampleRate = spec.sampleRate;
    const int numChannels = spec.channels;

    // NaN, infinite, zero or negative rates fall back to 44100.
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        newSampleRate = 44100.0;

    // Until configure() runs, the engine is a 1x pass with no hold clock.
    sampleRate = oversampledRate = newSampleRate;
    factor = 1;
    channels = juce::jmax (0, numChannels);
    modelRate = sampleRate;
    holdActive = false;
    phaseStep = 1.0;

    // DAC levels normalised so that the first is 0 and the last 1.
    const double lowest = table[15];
    const double span = table[30] - table[15];
    for (int i = 0; i < 16; ++i)
        zxLevels[(size_t) i] = span != 0.0 ? (table[15 + i] - lowest) / span : i / 15.0;

    zxGain = dbToGain (table[31]);

    // zxMid is the level nearest 0.5. Because the comparison is strict, the earliest such level
    // wins a tie.
    zxMid = zxLevels[0];
    for (auto level : zxLevels)
        if (std::abs (level - 0.5) < std::abs (zxMid - 0.5))
            zxMid = level;

    // Tick storage is one block of ticksPerPair frames per channel pair, rounded up. Three
    // channels get two pairs, the last with a silent right lane.
    state.assign ((size_t) channels, ChannelState {});
    ticks.assign ((size_t) ((channels + 1) / 2) * (size_t) ticksPerPair, StereoFrame {});

    attackCoef = releaseCoef = 0.0;
    inputChainOn = outputChainOn = emphasisOn = stepCorrection = false;
    inputChains.assign ((size_t) (channels + 1) / 2, Chain {});
    outputChains.assign ((size_t) (channels + 1) / 2, Chain {});
    inputFilters = outputFilters = 0;

    // The design depends only on the table and the host rate. configure() reads it, so prepare()
    // must come first.
    design = ModelFilterDesign::designFilters (table, sampleRate);

    reset();
}

void ModelEngine::appendSection (const ModelFilterDesign::Coefficients* coefficients, Chain& chain) noexcept
{
    // Every designed section is a biquad: five normalised coefficients.
    if (coefficients == nullptr || coefficients->getFilterOrder() != 2)
        return;

    const auto* c = coefficients->getRawCoefficients();
    chain.addSection ({ c[0], c[1], c[2], c[3], c[4] });
}

void ModelEngine::appendSections (const ModelFilterDesign::List& list, Chain& chain) noexcept
{
    // A list longer than ten sections is cut to ten.
    const int count = juce::jmin (maxSections, list.size());

    for (int i = 0; i < count; ++i)
        appendSection (list.getObjectPointerUnchecked (i), chain);
}

void ModelEngine::configure (int newModel, int bitsOrZx, int rateIndex, int multiplyIndex, bool ditherOn) noexcept
{
    // Out-of-range model and rate indices are clamped, not rejected.
    model = juce::jlimit (0, 3, newModel);
    rateIndex = juce::jlimit (0, ValueTables::numRates - 1, rateIndex);

    // The full path needs an anti-alias design. It is skipped for Linear at rate index 0, which
    // leaves the host rate unreduced.
    const bool hostRateLinear = model == linear && rateIndex == 0;
    const bool fullPath = ! design.antiAlias.isEmpty() && ! hostRateLinear;

    if (fullPath)
        factor = design.factor176;
    else
        factor = model == linear && ! design.antiAliasHost.isEmpty() ? design.factor88 : 1;

    // Every flag is cleared first, so nothing from the previous model carries into this one.
    dither = false;
    inputChainOn = outputChainOn = emphasisOn = stepCorrection = false;
    oversampledRate = factor * sampleRate;

    const ModelFilterDesign::List* inputList = &design.antiAlias;
    const ModelFilterDesign::List* outputList = &design.antiAlias;

    switch (model)
    {
        case sp1200:
            levels = 2048.0;
            modelRate = ModelFilterDesign::spRate;
            inputList = &design.spInput;
            inputChainOn = true;
            outputChainOn = fullPath;
            stepCorrection = fullPath;
            break;

        case zxSpectrum:
            levels = 16.0;
            modelRate = 8000.0;
            inputChainOn = outputChainOn = fullPath;
            stepCorrection = fullPath;
            // For this model, bitsOrZx selects the mode, and 0 means mono.
            zxMono = juce::jlimit (0, 1, bitsOrZx) == 0;
            break;

        case m93:
        {
            const auto m = (size_t) juce::jlimit (0, ValueTables::numMultiply - 1, multiplyIndex);
            levels = 512.0;
            modelRate = ValueTables::multiplyRatesHz[m];
            inputList = &design.m93In[m];
            outputList = &design.m93Out[m];
            inputChainOn = outputChainOn = true;
            emphasisOn = true;
            stepCorrection = fullPath;
            break;
        }

        default:
        {
            const int bits = ValueTables::bitDepths[juce::jlimit (0, ValueTables::numBitDepths - 1, bitsOrZx)];
            // L is half the number of codes. For example, 16 bits give L = 32768 and a quantiser
            // range of -32768..32767 levels.
            levels = std::ldexp (1.0, bits - 1);
            dither = ditherOn;
            const double rate = ValueTables::sampleRatesHz[rateIndex];
            // A rate of 0 means no rate reduction: the model then runs at the oversampled rate.
            modelRate = rate > 0.0 ? rate : oversampledRate;

            if (fullPath)
            {
                inputChainOn = outputChainOn = true;
                stepCorrection = true;
            }
            else if (! design.antiAliasHost.isEmpty())
            {
                // The host-rate filters always run on the output. The input only needs them when
                // zero stuffing adds images, that is, when the factor is above 1.
                inputList = outputList = &design.antiAliasHost;
                outputChainOn = true;
                inputChainOn = factor > 1;
            }
            break;
        }
    }

    // Pre-emphasis runs after the input filters and de-emphasis before the output filters.
    Chain inputChain, outputChain;

    if (inputChainOn)
        appendSections (*inputList, inputChain);
    // Counted before pre-emphasis is appended, so inputFilters covers only the filter list.
    inputFilters = inputChain.getNumSections();

    if (emphasisOn)
    {
        appendSection (design.preEmphasis.get(), inputChain);
        appendSection (design.deEmphasis.get(), outputChain);
    }

    if (outputChainOn)
        appendSections (*outputList, outputChain);
    // De-emphasis sits first in the output chain and is left out of outputFilters.
    outputFilters = outputChain.getNumSections() - (emphasisOn ? 1 : 0);

    // Every pair gets a copy of the same template chain. The reset() at the end clears their
    // state.
    for (auto& c : inputChains)
        c = inputChain;
    for (auto& c : outputChains)
        c = outputChain;

    levelsInverse = exactInverse (levels);

    // The hold clock runs only when the model is slower than the ticks. Otherwise every tick is a
    // model sample, and modelRate becomes the tick rate.
    holdActive = oversampledRate > modelRate;
    if (! holdActive)
        modelRate = oversampledRate;

    // For example, an 8000 Hz model at 176400 ticks/s gives a step of about 0.0454, so each model
    // sample is held for about 22 ticks.
    phaseStep = modelRate / oversampledRate;
    // 25 ms of model samples, at least 1. At 8000 Hz that is 200.
    rangeHoldCount = juce::jmax (1, (int) std::lround (0.025 * modelRate));

    // The amount glides over 10 ms of ticks.
    amount.reset ((int) std::floor (0.01 * oversampledRate));
    computeFollowerCoefficients();

    reset();
}

void ModelEngine::reset() noexcept
{
    followerGain = 1.0;
    envelope = 0.0;
    phase = 0.0;
    // Zeroing ditherCounter also tells setDynamics() that no tick has run since this reset.
    ditherCounter = 0;
    subIndex = 0;

    for (auto& s : state)
        s = ChannelState {};

    for (auto& c : inputChains)
        c.reset();
    for (auto& c : outputChains)
        c.reset();
}

void ModelEngine::computeFollowerCoefficients() noexcept
{
    auto coefficient = [this] (double ms)
    {
        // A one-pole coefficient from the time constant in ticks, at least one tick. For example,
        // 10 ms at 176400 ticks/s gives 1764 ticks, and exp(-1/1764) ≈ 0.99943.
        return std::exp (-1.0 / juce::jmax (ms * 0.001 * oversampledRate, 1.0));
    };

    attackCoef = coefficient (attackMs);
    releaseCoef = coefficient (releaseMs);
}

void ModelEngine::setDynamics (double amountPercent, double newAttackMs, double newReleaseMs) noexcept
{
    const double a = juce::jlimit (0.0, 1.0, amountPercent / 100.0);

    // Before any tick has run, the amount jumps to the new value; after that it glides.
    if (ditherCounter == 0)
        amount.setCurrentAndTargetValue (a);
    else
        amount.setTargetValue (a);

    // attackCoef is 0 only before the first computation, which forces coefficients after
    // prepare().
    if (newAttackMs != attackMs || newReleaseMs != releaseMs || attackCoef == 0.0)
    {
        attackMs = newAttackMs;
        releaseMs = newReleaseMs;
        computeFollowerCoefficients();
    }
}

//==============================================================================
double ModelEngine::quantizeLinear (double s, double L, bool follower, double gain, double ditherValue) noexcept
{
    // The public wrappers recompute the inverse on every call. The tick loops use the cached
    // levelsInverse.
    return linearQuantizer (s, L, exactInverse (L), follower, gain, ditherValue);
}

double ModelEngine::quantizeGainRanged (double s, double L, int holdCount, GainRange& r) noexcept
{
    return gainRangedQuantizer (s, L, holdCount, r);
}

double ModelEngine::quantizeToLevels (double s, const std::array<double, 16>& zx, double mid, double gain) noexcept
{
    return levelsQuantizer (s, zx, mid, gain);
}

double ModelEngine::ditherNoise (int64_t counter, int f, int tick, int channel) noexcept
{
    return tpdfDither (counter, f, tick, channel);
}

inline double ModelEngine::quantize (int channel, double s, double currentAmount) noexcept
{
    switch (model)
    {
        case m93:
            // The channel selects the M.93 range state, or the dither lane in the Linear case.
            return gainRangedQuantizer (s, levels, rangeHoldCount, state[(size_t) channel].range);

        case zxSpectrum:
            return levelsQuantizer (s, zxLevels, zxMid, zxGain);

        case linear:
            // The follower is used only while the amount is above 0.
            return linearQuantizer (s, levels, levelsInverse, currentAmount > 0.0, followerGain,
                                    dither ? tpdfDither (ditherCounter, factor, subIndex, channel) : 0.0);

        default:
            return linearQuantizer (s, levels, levelsInverse, false, 1.0, 0.0);
    }
}

//==============================================================================
void ModelEngine::runChains (std::vector<Chain>& chains, int numChannels, int numTicks) noexcept
{
    // Pair c/2 holds channels c and c+1, so one chain filters both.
    for (int c = 0; c < numChannels; c += 2)
        chains[(size_t) c / 2].processFrames (pairTicks (c / 2), numTicks);
}

void ModelEngine::takeOverFollower (const ModelEngine& outgoing) noexcept
{
    // Only a Linear engine runs the follower, so an envelope from any other model is ignored.
    if (outgoing.model != linear)
        return;

    envelope = outgoing.envelope;
    // Rebuilds the gain with the same formula the tick loops use. The 0.001 envelope floor caps
    // the gain.
    followerGain = std::pow (((levels - 1.0) * 0.99 / levels) / juce::jmax (0.001, envelope),
                             amount.getCurrentValue());
}

void ModelEngine::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    // Works on the fewest channels among the engine, the buffer and the allocated state.
    const int numChannels = juce::jmin (channels, buffer.getNumChannels(), (int) state.size());

    for (int start = 0; start < n; start += subBlock)
        processSubBlock (buffer, numChannels, start, juce::jmin (subBlock, n - start));
}

void ModelEngine::processSubBlock (juce::AudioBuffer<double>& buffer, int numChannels, int start, int length) noexcept
{
    // All tick storage is sized by length times factor, and those ticks are what the chains and
    // tick loops process.
    const int numTicks = length * factor;

    // Up to the oversampled rate (zero stuffing with gain), then the input filters. A lone last
    // channel has a silent partner lane.
    for (int c = 0; c < numChannels; c += 2)
    {
        const double* left = buffer.getReadPointer (c, start);
        const double* right = c + 1 < numChannels ? buffer.getReadPointer (c + 1, start) : nullptr;
        StereoFrame* d = pairTicks (c / 2);

        auto frame = [left, right] (int j) noexcept
        {
            return StereoFrame { cleanInput (left[j]), right != nullptr ? cleanInput (right[j]) : 0.0 };
        };

        // With a factor of 1, ticks are the samples themselves.
        if (factor == 1)
        {
            for (int j = 0; j < length; ++j)
                d[j] = frame (j);
        }
        else
        {
            // Zero stuffing: each sample lands on the first tick of its group. Scaling by the
            // factor keeps its level after the anti-alias lowpass.
            std::fill (d, d + numTicks, StereoFrame {});
            for (int j = 0; j < length; ++j)
                d[j * factor] = frame (j) * (double) factor;
        }
    }

    // Runs the input chains over all ticks, then either the register-held Linear pair loop or the
    // generic loop.
    runChains (inputChains, numChannels, numTicks);

    // Clock, follower, quantiser and step correction, tick by tick: a steady Linear pair in a
    // loop of its own that keeps its state in registers.
    if (model == linear && numChannels <= 2 && ! amount.isSmoothing() && amount.getCurrentValue() > 0.0)
        linearPairTicks (numChannels, numTicks);
    else
        genericTicks (numChannels, numTicks);

    // Output filters, then back to the host rate by keeping the last tick of each sample.
    runChains (outputChains, numChannels, numTicks);

    // Keeps the last tick of each group. For example, with a factor of 4, sample 2 is read from
    // tick 11.
    for (int c = 0; c < numChannels; ++c)
    {
        const StereoFrame* d = pairTicks (c / 2);
        double* x = buffer.getWritePointer (c, start);
        for (int j = 0; j < length; ++j)
            x[j] = laneAt (d, j * factor + factor - 1, c & 1);
    }
}

inline bool ModelEngine::clockTakes (double& at) noexcept
{
    if (! holdActive)
        return true;

    // at is the fraction of this tick at which the phase crossed 1. For example, phase 0.9 and
    // step 0.25 give 1.15, at = 0.1/0.25 = 0.4, and a new phase of 0.15.
    const double old = phase;
    phase += phaseStep;

    if (! (phase >= 1.0))
        return false;

    phase -= 1.0;
    at = (1.0 - old) / phaseStep;
    return true;
}

void ModelEngine::genericTicks (int numChannels, int numTicks) noexcept
{
    const bool linearModel = model == linear;
    // The mono ZX mode averages all channels in place before quantising, so every channel holds
    // the same value.
    const bool monoSum = model == zxSpectrum && zxMono && numChannels > 1;
    const double followerTarget = (levels - 1.0) * 0.99 / levels;

    for (int k = 0; k < numTicks; ++k)
    {
        const double currentAmount = amount.getNextValue();

        double at = 1.0;
        const bool take = clockTakes (at);

        if (monoSum)
        {
            double sum = 0.0;
            for (int c = 0; c < numChannels; ++c)
                sum += laneAt (pairTicks (c / 2), k, c & 1);

            const double mean = sum / numChannels;
            for (int c = 0; c < numChannels; ++c)
                setLane (pairTicks (c / 2), k, c & 1, mean);
        }

        if (linearModel && currentAmount > 0.0)
        {
            double p = 0.0;
            for (int c = 0; c < numChannels; ++c)
                p = juce::jmax (p, std::abs (laneAt (pairTicks (c / 2), k, c & 1)));

            // A one-pole peak follower: it uses the attack coefficient while the peak rises above
            // the envelope and the release coefficient otherwise.
            envelope = (envelope - p) * (p > envelope ? attackCoef : releaseCoef) + p;
            const double base = followerTarget / juce::jmax (0.001, envelope);
            // std::pow is skipped at full amount, where base^1 is base itself.
            followerGain = currentAmount == 1.0 ? base : std::pow (base, currentAmount);
        }

        for (int c = 0; c < numChannels; ++c)
        {
            auto& s = state[(size_t) c];
            StereoFrame* frames = pairTicks (c / 2);
            const double v = laneAt (frames, k, c & 1);
            const double heldBefore = s.held;

            // With the hold clock, the input is interpolated linearly to the point inside the tick
            // where the clock fired.
            if (take)
                s.held = quantize (c, holdActive ? s.prevIn + (v - s.prevIn) * at : v, currentAmount);

            s.prevIn = v;

            if (stepCorrection)
            {
                // Spread the step over this tick and the next, in proportion to when it fell.
                double carry = s.held;

                if (take)
                {
                    // w is half the step. Stepping from 0 to 1 at at = 0.5 outputs 0.125, then
                    // 0.875, then 1. With at = 1, it outputs the old value, then 0.5, then 1. The
                    // output is one tick late either way.
                    const double w = (s.held - heldBefore) / 2.0;
                    s.stepCarry += (1.0 - at) * (1.0 - at) * w;
                    carry = s.held - at * at * w;
                }

                setLane (frames, k, c & 1, s.stepCarry);
                s.stepCarry = carry;
            }
            else
            {
                setLane (frames, k, c & 1, s.held);
            }
        }

        // subIndex counts ticks within a host sample. ditherCounter counts host samples, and both
        // feed the dither key.
        if (++subIndex >= factor)
        {
            subIndex = 0;
            ++ditherCounter;
        }
    }
}

void ModelEngine::linearPairTicks (int numChannels, int numTicks) noexcept
{
    // This loop runs only while the amount is not gliding, so one read serves every tick.
    const double currentAmount = amount.getCurrentValue();
    const double followerTarget = (levels - 1.0) * 0.99 / levels;
    const double linearTop = (levels - 1.0) / levels, linearLift = (levels - 1.0) * 0.99;
    const bool twin = numChannels > 1;
    StereoFrame* frames = pairTicks (0);

    auto& first = state[0];
    // With a single channel, second aliases first. Every use of second is guarded by twin, so the
    // first channel's state is never overwritten.
    auto& second = state[twin ? 1 : 0];
    StereoFrame prevIn { first.prevIn, twin ? second.prevIn : 0.0 };
    StereoFrame held { first.held, twin ? second.held : 0.0 };
    StereoFrame stepCarry { first.stepCarry, twin ? second.stepCarry : 0.0 };

    for (int k = 0; k < numTicks; ++k)
    {
        double at = 1.0;
        const bool take = clockTakes (at);

        const StereoFrame v = frames[k];
        const StereoFrame magnitude = stereoAbs (v);
        double p = juce::jmax (0.0, magnitude[0]);
        if (twin)
            p = juce::jmax (p, magnitude[1]);

        envelope = (envelope - p) * (p > envelope ? attackCoef : releaseCoef) + p;
        const double base = followerTarget / juce::jmax (0.001, envelope);
        followerGain = currentAmount == 1.0 ? base : std::pow (base, currentAmount);

        const StereoFrame heldBefore = held;

        if (take)
        {
            // Lanes 0 and 1 are the channel numbers genericTicks passes for a first pair, so both
            // loops draw the same noise.
            const StereoFrame d = dither ? StereoFrame { tpdfDither (ditherCounter, factor, subIndex, 0),
                                                         twin ? tpdfDither (ditherCounter, factor, subIndex, 1) : 0.0 }
                                         : StereoFrame {};
            held = linearPairQuantizer (holdActive ? prevIn + (v - prevIn) * at : v, levels, levelsInverse,
                                        linearTop, linearLift, followerGain, d);
        }

        prevIn = v;

        if (stepCorrection)
        {
            // Spread the step over this tick and the next, in proportion to when it fell.
            StereoFrame carry = held;

            if (take)
            {
                const StereoFrame w = (held - heldBefore) / 2.0;
                stepCarry += (1.0 - at) * (1.0 - at) * w;
                carry = held - at * at * w;
            }

            frames[k] = stepCarry;
            stepCarry = carry;
        }
        else
        {
            frames[k] = held;
        }

        if (++subIndex >= factor)
        {
            subIndex = 0;
            ++ditherCounter;
        }
    }

    // A lone channel's silent partner lane stays silent: its input is zero and so is its dither.
    first.prevIn = prevIn[0];
    // Writing the lanes back to the per-channel state lets the next chunk continue in either loop.
    first.held = held[0];
    first.stepCarry = stepCarry[0];

    if (twin)
    {
        second.prevIn = prevIn[1];
        second.held = held[1];
        second.stepCarry = stepCarry[1];
    }
}

} // namespace vorn
