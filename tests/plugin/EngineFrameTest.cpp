/*
 * Checks the frame around the processing chain: the INPUT and OUTPUT gains, and the MIX blend with
 * a dry path delayed by the reported latency. It also covers the bypass crossfade, the peak
 * meters, the scope rings, the parameter mirror with its change count, and the crossfades between
 * two converter paths. Most tests build hosts through makeHost with settings applied before
 * prepare, render the same signal through hosts that differ in one setting, and compare them
 * sample by sample against formulas built on dbGain. configs lists chain settings with different
 * latencies, so the latency-dependent checks run over several delays.
 */
#include "plugin/EngineBinding.h"
#include "core/ParamIDs.h"
#include "engine/AudioEngine.h"
#include "support/TestHost.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace vorn;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    // Converts decibels to linear amplitude: -3 dB gives about 0.708, -6 dB about 0.501 and +6 dB
    // about 1.995.
    double dbGain (double db) { return std::pow (10.0, db / 20.0); }

    using Settings = std::vector<std::pair<juce::String, float>>;

    /** A host prepared at 48 kHz / 512 with the settings in place before the prepare, so that
        nothing ramps at the start. */
    std::unique_ptr<TestHost> makeHost (const Settings& settings)
    {
        auto host = std::make_unique<TestHost>();
        // Applies the settings in order, so a later entry for the same ID wins.
        for (const auto& [id, value] : settings)
            host->setParameter (id, value);
        host->prepare (rate, block);
        return host;
    }

    juce::AudioBuffer<double> render (TestHost& host, const juce::AudioBuffer<double>& input)
    {
        // Renders a copy in block-sized pieces and leaves the input unchanged, so one input can be
        // reused across several hosts.
        auto out = input;
        host.render (out, block);
        return out;
    }

    // Takes base by value and appends more, so the caller's lists stay as they were.
    Settings with (Settings base, const Settings& more)
    {
        base.insert (base.end(), more.begin(), more.end());
        return base;
    }

    struct Config { const char* name; Settings settings; };

    /** Configurations of the processed path whose latencies differ. */
    const std::vector<Config>& configs()
    {
        // Builds the list once as a static, so the returned reference stays valid for every
        // caller.
        static const std::vector<Config> c {
            { "default", {} },
            { "HOLD Free", { { ParamIDs::hold, 1.0f } } },
            { "Linear 8 bit, 8 kHz", { { ParamIDs::bits, 6.0f }, { ParamIDs::rate, 7.0f } } },
            { "SP-1200, Transformers off", { { ParamIDs::model, 1.0f }, { ParamIDs::transformers, 0.0f } } },
            { "M.93 4x, HOLD Sync", { { ParamIDs::model, 2.0f }, { ParamIDs::multiply, 2.0f }, { ParamIDs::hold, 2.0f } } },
        };
        return c;
    }
}

//==============================================================================
TEST (EngineFrame, MixBlendsTheProcessedSignalWithTheDelayCompensatedDrySignal)
{
    const auto input = TestSignals::tones<double> (2, 8192);
    const double h = dbGain (-3.0);

    for (const auto& config : configs())
    {
        SCOPED_TRACE (config.name);
        // Gives all three blended hosts +4 dB INPUT and -3 dB OUTPUT. unityHost leaves OUTPUT
        // unset, so comparing it with wetHost isolates OUTPUT's effect.
        const Settings gains { { ParamIDs::input, 4.0f }, { ParamIDs::output, -3.0f } };

        // MIX 0 is fully processed, MIX 100 fully dry and MIX 37 the blend. The hosts are
        // otherwise equal, so their outputs can be combined sample by sample.
        auto wetHost = makeHost (with (with (config.settings, gains), { { ParamIDs::mix, 0.0f } }));
        auto dryHost = makeHost (with (with (config.settings, gains), { { ParamIDs::mix, 100.0f } }));
        auto blendHost = makeHost (with (with (config.settings, gains), { { ParamIDs::mix, 37.0f } }));
        auto unityHost = makeHost (with (config.settings, { { ParamIDs::input, 4.0f }, { ParamIDs::mix, 0.0f } }));

        const int latency = dryHost->processor().getLatencySamples();
        // Requires the latency reported to the host to equal the dry path's delay, which the dry
        // formula below relies on.
        ASSERT_EQ (latency, dryHost->engine().getDryDelay());

        const auto wet = render (*wetHost, input);
        const auto dry = render (*dryHost, input);
        const auto blend = render (*blendHost, input);
        const auto unity = render (*unityHost, input);

        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < input.getNumSamples(); ++k)
            {
                // MIX 100: the input delayed by the reported latency, times OUTPUT, whatever INPUT is.
                const double delayed = k >= latency ? input.getSample (c, k - latency) : 0.0;
                ASSERT_DOUBLE_EQ (dry.getSample (c, k), h * delayed) << "channel " << c << ", sample " << k;

                // MIX 37: 63 % processed, 37 % delayed dry.
                ASSERT_NEAR (blend.getSample (c, k), 0.63 * wet.getSample (c, k) + 0.37 * dry.getSample (c, k), 1.0e-12)
                    << "channel " << c << ", sample " << k;

                // OUTPUT scales the processed signal after the chain.
                ASSERT_NEAR (wet.getSample (c, k), h * unity.getSample (c, k), 1.0e-12)
                    << "channel " << c << ", sample " << k;
            }
    }
}

TEST (EngineFrame, BypassCrossesToTheDelayedDrySignalIn5msThenIsBitExact)
{
    // Bypass switches on at the start of block 4 (sample 2048) and off four blocks later (sample
    // 4096).
    const int onset = 4 * block;
    const int ramp = (int) std::floor (0.005 * rate);   // 240
    // HOLD 1 and unequal gains keep the processed output clearly apart from the dry signal.
    const Settings settings { { ParamIDs::hold, 1.0f }, { ParamIDs::input, 3.0f }, { ParamIDs::output, -6.0f } };

    for (const bool doublePath : { true, false })
    {
        SCOPED_TRACE (doublePath ? "64-bit" : "32-bit");
        const auto input = TestSignals::tones<double> (2, 12 * block);

        auto reference = makeHost (settings);
        auto bypassed = makeHost (settings);
        const int latency = bypassed->processor().getLatencySamples();

        // Feeds the input one 512-sample block at a time in the precision under test, toggling
        // bypass between blocks when toggles is set. On the float path the input is rounded to
        // float first.
        auto runHost = [&] (TestHost& host, bool toggles)
        {
            juce::AudioBuffer<double> out (2, input.getNumSamples());
            for (int start = 0; start < input.getNumSamples(); start += block)
            {
                if (toggles && start == onset)
                    host.setParameter (ParamIDs::bypass, 1.0f);
                if (toggles && start == onset + 4 * block)
                    host.setParameter (ParamIDs::bypass, 0.0f);

                if (doublePath)
                {
                    juce::AudioBuffer<double> b (2, block);
                    for (int c = 0; c < 2; ++c)
                        b.copyFrom (c, 0, input, c, start, block);
                    host.processBlock (b);
                    for (int c = 0; c < 2; ++c)
                        out.copyFrom (c, start, b, c, 0, block);
                }
                else
                {
                    juce::AudioBuffer<float> b (2, block);
                    for (int c = 0; c < 2; ++c)
                        for (int k = 0; k < block; ++k)
                            b.setSample (c, k, (float) input.getSample (c, start + k));
                    host.processBlock (b);
                    for (int c = 0; c < 2; ++c)
                        for (int k = 0; k < block; ++k)
                            out.setSample (c, start + k, b.getSample (c, k));
                }
            }
            return out;
        };

        const auto ref = runHost (*reference, false);
        const auto out = runHost (*bypassed, true);
        const double tolerance = doublePath ? 1.0e-12 : 1.0e-6;

        for (int c = 0; c < 2; ++c)
        {
            auto dry = [&] (int k)
            {
                const double x = k >= latency ? input.getSample (c, k - latency) : 0.0;
                // Rounds the dry reference through float on the float path, as its input was
                // rounded.
                return doublePath ? x : (double) (float) x;
            };

            // Before the switch, the output must equal the never-bypassed output exactly.
            for (int k = 0; k < onset; ++k)
                ASSERT_EQ (out.getSample (c, k), ref.getSample (c, k)) << "sample " << k;

            // The ramp: a straight line from the processed to the dry signal over 240 samples.
            for (int j = 0; j < ramp; ++j)
            {
                const int k = onset + j;
                // t runs from 1/240 at the first ramp sample to 1 at the 240th, so sample onset +
                // 239 is fully dry.
                const double t = (j + 1) / (double) ramp;
                ASSERT_NEAR (out.getSample (c, k), ref.getSample (c, k) * (1.0 - t) + dry (k) * t, tolerance) << "sample " << k;
            }

            // Just before the end it is not yet the dry signal.
            const int last = onset + ramp - 2;
            if (std::abs (ref.getSample (c, last) - dry (last)) > 1.0e-3)
            {
                EXPECT_NE (out.getSample (c, last), dry (last));
            }

            // Then exactly the input, delayed by the reported latency.
            for (int k = onset + ramp - 1; k < onset + 4 * block; ++k)
                ASSERT_EQ (out.getSample (c, k), dry (k)) << "sample " << k;

            // The chain ran on while bypassed: once the way back has ramped, the output is the
            // never-bypassed one again.
            for (int k = onset + 4 * block + ramp; k < input.getNumSamples(); ++k)
                ASSERT_EQ (out.getSample (c, k), ref.getSample (c, k)) << "sample " << k;
        }
    }
}

TEST (EngineFrame, PeaksHoldTheChannelAverageSinceTheLastTake)
{
    // MIX 100 makes the output the delayed input times OUTPUT, so the output peak follows from the
    // input.
    auto host = makeHost ({ { ParamIDs::input, 6.0f }, { ParamIDs::output, -6.0f }, { ParamIDs::mix, 100.0f } });
    auto& p = host->processor();
    const double g = dbGain (6.0), h = dbGain (-6.0);

    // Channel peaks 0.5 and 0.25: the peaks are the average of the two, after INPUT and after
    // everything.
    auto loud = TestSignals::constant<double> (2, 4 * block, 0.5);
    // Sets channel 1 to -0.25, so the peak must be taken on magnitude.
    juce::FloatVectorOperations::fill (loud.getWritePointer (1), -0.25, 4 * block);
    host->render (loud, block);

    // The input peak is (0.5 + 0.25)·g / 2 ≈ 0.748, and the output peak is the same with h, ≈
    // 0.188.
    EXPECT_FLOAT_EQ (p.takeInputPeak(), (float) ((0.5 * g + 0.25 * g) / 2.0));
    EXPECT_FLOAT_EQ (p.takeOutputPeak(), (float) ((0.5 * h + 0.25 * h) / 2.0));
    // A take resets the peak, so a second take right after it reads 0.
    EXPECT_EQ (p.takeInputPeak(), 0.0f);
    EXPECT_EQ (p.takeOutputPeak(), 0.0f);

    // The maximum since the last take, not the last block.
    auto quiet = TestSignals::constant<double> (2, block, 0.1);
    auto louder = TestSignals::constant<double> (2, block, 0.4);
    // Processes the louder block first, then the quiet one: the take must return 0.4·g, not 0.1·g.
    host->processBlock (louder);
    host->processBlock (quiet);
    EXPECT_FLOAT_EQ (p.takeInputPeak(), (float) (0.4 * g));

    // Silence marked clear gives 0 once the delayed signal has left.
    for (int i = 0; i < 32; ++i)
    {
        juce::AudioBuffer<double> silent (2, block);
        silent.clear();
        host->processBlock (silent);
    }
    p.takeInputPeak();
    p.takeOutputPeak();

    juce::AudioBuffer<double> silent (2, block);
    silent.clear();
    // Only this block's peaks are read, with the delay line already silent.
    host->processBlock (silent);
    EXPECT_EQ (p.takeInputPeak(), 0.0f);
    EXPECT_EQ (p.takeOutputPeak(), 0.0f);
}

TEST (EngineFrame, ScopeTracesTheModelInputAndOutputLinedUp)
{
    // Transformers and HOLD off, MIX 0, OUTPUT 0 dB: the chain's output is the model's output,
    // and the model's input is the input times INPUT.
    auto host = makeHost ({ { ParamIDs::transformers, 0.0f }, { ParamIDs::input, 6.0f }, { ParamIDs::bits, 5.0f } });
    const auto input = TestSignals::tones<double> (2, 5000);
    const auto output = render (*host, input);
    const double g = dbGain (6.0);

    auto& engine = host->engine();
    // The scope write position counts every processed sample, so it reads 5000 after 5000 samples.
    EXPECT_EQ (engine.getScopeWritePos(), 5000);
    // Delays the input trace by d, which must equal the latency table's variantLatency for the
    // indices 0, 0, 0. Input trace sample i is then g times input sample k - d.
    const int d = engine.getScopeLatency();
    EXPECT_EQ (d, engine.getLatencyTable().variantLatency (0, 0, 0));

    std::vector<float> in (1000), out (1000);
    // Copies the latest 1000 samples of both traces, oldest first, so index i is sample 4000 + i.
    host->processor().copyScope (in.data(), out.data(), 1000);
    for (int i = 0; i < 1000; ++i)
    {
        const int k = 5000 - 1000 + i;
        ASSERT_FLOAT_EQ (in[(size_t) i], (float) (g * input.getSample (0, k - d))) << i;
        // Checks the output trace exactly and the input trace to float equality, since the input
        // trace has been scaled by INPUT.
        ASSERT_EQ (out[(size_t) i], (float) output.getSample (0, k)) << i;
    }

    // At most 4096 samples are copied; the rest of the caller's arrays stays as it was.
    std::vector<float> in5000 (5000, 42.0f), out5000 (5000, 42.0f), in4096 (4096), out4096 (4096);
    // Pre-fills the 5000-element arrays with 42, so any write past index 4096 shows. Their first
    // 4096 values must match a plain 4096-sample copy.
    host->processor().copyScope (in5000.data(), out5000.data(), 5000);
    host->processor().copyScope (in4096.data(), out4096.data(), 4096);
    for (int i = 0; i < 5000; ++i)
    {
        ASSERT_EQ (in5000[(size_t) i], i < 4096 ? in4096[(size_t) i] : 42.0f) << i;
        ASSERT_EQ (out5000[(size_t) i], i < 4096 ? out4096[(size_t) i] : 42.0f) << i;
    }
}

TEST (EngineFrame, ScopeCopyCutsLengthAndLatencyToHalfTheRing)
{
    auto inRing = std::make_unique<AudioEngine::ScopeRing>();
    auto outRing = std::make_unique<AudioEngine::ScopeRing>();
    // Fills the rings with j and -j, so each copied value names the ring position it came from.
    for (int j = 0; j < AudioEngine::scopeSize; ++j)
    {
        (*inRing)[(size_t) j] = (float) j;
        (*outRing)[(size_t) j] = (float) -j;
    }

    // The expected values restate the rule: the copy length is n cut to 0..4096, and the latency
    // is cut to 0..4096. Output index i reads ring position writePos - copied + i, and the input
    // trace reads that position minus the used latency.
    struct Case { int writePos, latency, n, copied, usedLatency; };
    const Case cases[] = {
        { 10000, 0, 100, 100, 0 },
        { 10000, 300, 100, 100, 300 },
        { 10000, 9000, 100, 100, 4096 },
        { 10000, -5, 100, 100, 0 },
        { 10000, 9000, 5000, 4096, 4096 },
        { 5, 20, 50, 50, 20 },            // the ring wraps below zero
        { 3, 0, -7, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pos " << c.writePos << " latency " << c.latency << " n " << c.n);
        std::vector<float> in (5000, 0.5f), out (5000, 0.5f);
        AudioEngine::copyScopeRings (*inRing, *outRing, c.writePos, c.latency, in.data(), out.data(), c.n);

        for (int i = 0; i < 5000; ++i)
        {
            if (i >= c.copied)
            {
                ASSERT_EQ (in[(size_t) i], 0.5f);
                ASSERT_EQ (out[(size_t) i], 0.5f);
                continue;
            }

            // For writePos 5 and 50 copied, at runs from -45 to 4, and masking with scopeMask
            // folds the negative positions back into the ring.
            const int at = c.writePos - c.copied + i;
            ASSERT_EQ (in[(size_t) i], (float) ((at - c.usedLatency) & AudioEngine::scopeMask)) << i;
            ASSERT_EQ (out[(size_t) i], (float) -(at & AudioEngine::scopeMask)) << i;
        }
    }
}

TEST (EngineFrame, SetParameterStoresTheMirrorAndCountsAllButGainsBypassAndMatch)
{
    AudioEngine engine;

    // Lists each mirror member with a readable name, so every write can be checked against all of
    // them.
    const std::vector<std::pair<const char*, EngineParameter>> members {
        { "bypass", EngineParameter::bypass }, { "match", EngineParameter::match },
        { "transformers", EngineParameter::transformers }, { "mix", EngineParameter::mix },
        { "output", EngineParameter::output }, { "input", EngineParameter::input },
        { "hold", EngineParameter::hold }, { "holdRate", EngineParameter::holdRate },
        { "division2", EngineParameter::division }, { "holdSegment", EngineParameter::holdSegment },
        { "model", EngineParameter::model }, { "bits", EngineParameter::bits }, { "rate", EngineParameter::rate },
        { "multiply", EngineParameter::multiply }, { "zxChannels", EngineParameter::zxChannels },
    };

    // Each host parameter reaches the engine through the target the processor binds it to.
    struct Row { juce::String id; EngineParameter member; bool counted; };
    // Maps each host ID to a mirror member. bypass, match, output and input do not count as
    // changes; every other row counts, including the old division and an unknown ID, both of which
    // map to none.
    const Row rows[] = {
        { ParamIDs::bypass, EngineParameter::bypass, false },
        { ParamIDs::match, EngineParameter::match, false },
        { ParamIDs::output, EngineParameter::output, false },
        { ParamIDs::input, EngineParameter::input, false },
        { ParamIDs::transformers, EngineParameter::transformers, true },
        { ParamIDs::mix, EngineParameter::mix, true },
        { ParamIDs::hold, EngineParameter::hold, true },
        { ParamIDs::holdRate, EngineParameter::holdRate, true },
        { ParamIDs::division, EngineParameter::division, true },
        { ParamIDs::holdSegment, EngineParameter::holdSegment, true },
        { ParamIDs::model, EngineParameter::model, true },
        { ParamIDs::bits, EngineParameter::bits, true },
        { ParamIDs::rate, EngineParameter::rate, true },
        { ParamIDs::multiply, EngineParameter::multiply, true },
        { ParamIDs::zxChannels, EngineParameter::zxChannels, true },
        { ParamIDs::divisionOld, EngineParameter::none, true },   // no mirror member follows the old division
        { "ov_vorn_nothing_s", EngineParameter::none, true },
    };

    // Gives each row its own value (1.25, 2.25, …), so a write that lands on the wrong member
    // shows.
    float value = 1.25f;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        ASSERT_EQ (EngineBinding::targetFor (row.id), row.member);

        std::vector<float> before;
        for (const auto& m : members)
            before.push_back (engine.getParameter (m.second));

        const int count = engine.getChangeCount();
        // After the write only the targeted member has changed. A none target changes no member
        // but still adds to the count.
        engine.setParameter (EngineBinding::targetFor (row.id), value);
        EXPECT_EQ (engine.getChangeCount(), count + (row.counted ? 1 : 0));

        for (size_t i = 0; i < members.size(); ++i)
        {
            const bool written = members[i].second == row.member;
            EXPECT_EQ (engine.getParameter (members[i].second), written ? value : before[i]) << members[i].first;
        }

        value += 1.0f;
    }

    // A non-finite value changes nothing at all.
    for (const float bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        const int count = engine.getChangeCount();
        // Neither MIX nor model stores a bad value or counts a change, though both count for
        // finite values.
        engine.setParameter (EngineParameter::mix, bad);
        engine.setParameter (EngineParameter::model, bad);
        EXPECT_EQ (engine.getChangeCount(), count);
        EXPECT_TRUE (std::isfinite (engine.getParameter (EngineParameter::mix)));
        EXPECT_TRUE (std::isfinite (engine.getParameter (EngineParameter::model)));
    }
}

TEST (EngineFrame, NonFiniteParameterValueFromTheHostChangesNothing)
{
    // A host that writes NaN into a float parameter: the engine keeps the value it had and runs
    // exactly as if nothing had arrived (no slot left gliding towards NaN for ever).
    const Settings settings { { ParamIDs::mix, 40.0f }, { ParamIDs::output, -2.0f }, { ParamIDs::hold, 1.0f } };
    auto reference = makeHost (settings);
    auto host = makeHost (settings);

    // Writes NaN through the host-facing parameter objects, covering parameters in settings and
    // ones left at their defaults.
    for (const auto& id : { ParamIDs::mix, ParamIDs::output, ParamIDs::input, ParamIDs::holdRate, ParamIDs::holdSegment })
        host->parameter (id).setValueNotifyingHost (std::nanf (""));

    EXPECT_EQ (host->engine().getParameter (EngineParameter::mix), 40.0f);
    EXPECT_EQ (host->engine().getParameter (EngineParameter::output), -2.0f);
    // holdRate, never set here, keeps 8.
    EXPECT_EQ (host->engine().getParameter (EngineParameter::holdRate), 8.0f);

    const auto signal = TestSignals::tones<double> (2, 8 * block);
    const auto expected = render (*reference, signal);
    const auto out = render (*host, signal);
    // No slot is left ramping, and the output equals the reference bit for bit.
    EXPECT_FALSE (host->engine().getSlots().anySlotRamping());
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < signal.getNumSamples(); ++k)
            ASSERT_EQ (out.getSample (c, k), expected.getSample (c, k)) << k;
}

TEST (EngineFrame, ConverterChangesCrossfadeOnceOver20ms)
{
    // 32-sample blocks, so that the fade's end can be seen to within a block.
    struct Step { Settings change; bool fades; };
    struct Case { const char* name; Settings start; std::vector<Step> steps; };
    const Case cases[] = {
        { "model Linear to SP-1200", {}, { { { { ParamIDs::model, 1.0f } }, true } } },
        { "Bits under SP-1200", { { ParamIDs::model, 1.0f } }, { { { { ParamIDs::bits, 8.0f } }, false } } },
        { "Bits under Linear", {}, { { { { ParamIDs::bits, 8.0f } }, true } } },
        { "Multiply under M.93", { { ParamIDs::model, 2.0f } }, { { { { ParamIDs::multiply, 3.0f } }, true } } },
        { "ZX channels under ZX", { { ParamIDs::model, 3.0f } }, { { { { ParamIDs::zxChannels, 1.0f } }, true } } },
        { "HOLD Free to Sync", { { ParamIDs::hold, 1.0f } }, { { { { ParamIDs::hold, 2.0f } }, false } } },
        { "HOLD Off to Free", {}, { { { { ParamIDs::hold, 1.0f } }, true } } },
        { "Transformers off", {}, { { { { ParamIDs::transformers, 0.0f } }, true } } },
        { "Mix and Output", {}, { { { { ParamIDs::mix, 50.0f }, { ParamIDs::output, -3.0f } }, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestHost host;
        for (const auto& [id, v] : c.start)
            host.setParameter (id, v);
        ASSERT_TRUE (host.prepare (rate, 32));
        auto& engine = host.engine();

        auto run = [&] (int blocks)
        {
            for (int i = 0; i < blocks; ++i)
            {
                // Varies the third argument with the block index, so successive blocks differ.
                auto b = TestSignals::tones<double> (2, 32, i);
                host.processBlock (b);
            }
        };

        run (1);
        EXPECT_FALSE (engine.isFading());   // the first block after prepare starts none

        for (const auto& step : c.steps)
        {
            // Records the active path before the change; a fade must flip it between 0 and 1.
            const int active = engine.getActiveIndex();
            for (const auto& [id, v] : step.change)
                host.setParameter (id, v);

            // Switching HOLD on primes the standby path over the next few blocks first; the
            // fade starts in the block where the priming is done.
            run (1);
            while (engine.isPrimingHold())
                run (1);

            // With the run(1) after the change, 29 blocks of 32 make 928 samples, under the 960
            // samples that 20 ms takes at 48 kHz.
            run (28);   // 928 samples of the fade: not yet 20 ms
            EXPECT_EQ (engine.isFading(), step.fades);
            EXPECT_EQ (engine.getActiveIndex(), active);

            // 992 samples is past 960, so the fade has ended, and the active index flips only when
            // a fade ran.
            run (2);    // 992 samples
            EXPECT_FALSE (engine.isFading());
            EXPECT_EQ (engine.getActiveIndex(), step.fades ? 1 - active : active);
            // After the fade, the dry delay must match the new latency.
            EXPECT_EQ (engine.getDryDelay(), engine.getLatencySamples());
        }
    }
}

TEST (EngineFrame, ChangeDuringAFadeWaitsForTheNextChunkAfterIt)
{
    TestHost host;
    ASSERT_TRUE (host.prepare (rate, 32));
    auto& engine = host.engine();

    auto run = [&]
    {
        auto b = TestSignals::tones<double> (2, 32);
        host.processBlock (b);
    };

    run();
    host.setParameter (ParamIDs::model, 1.0f);
    // The switch from Linear to SP-1200 starts its fade in this block.
    run();
    ASSERT_TRUE (engine.isFading());
    host.setParameter (ParamIDs::model, 2.0f);   // arrives during the fade

    // The 100-block bound stops a fade that never ends from hanging the test.
    int blocks = 1;
    while (engine.isFading() && blocks < 100)
    {
        run();
        ++blocks;
    }

    ASSERT_FALSE (engine.isFading());
    // The first fade has completed onto path 1, and the change that arrived during it has not
    // started yet.
    EXPECT_EQ (engine.getActiveIndex(), 1);
    run();   // the first chunk after the fade starts the second one
    EXPECT_TRUE (engine.isFading());

    // 40 blocks make 1280 samples, enough for the second 960-sample fade to finish on path 0.
    for (int i = 0; i < 40; ++i)
        run();
    EXPECT_FALSE (engine.isFading());
    EXPECT_EQ (engine.getActiveIndex(), 0);
}
