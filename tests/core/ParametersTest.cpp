/*
 * Checks, through a test host, the sixteen parameters the processor shows a host: their order,
 * IDs, names, default value texts, automation flags and version hints, then the ranges, steps and
 * skews of the continuous ones, the choice lists of the selectors, how values print as text and
 * how text parses back. The table below is compared by position with the host's parameter list, so
 * adding or moving a parameter means editing the table at the same index. Each test builds its own
 * TestHost, so no state carries between tests.
 */
#include "core/ChoiceLists.h"
#include "core/ParamIDs.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* text;      // value text of a fresh instance
        bool automatable;
        int versionHint;
    };

    // Row i must match host parameter i: the old Division stays at index 8 and is not automatable,
    // Match is not automatable either, and the two version-2 parameters come last.
    const Expected expected[] = {
        { "ov_vorn_bypass_b", "Bypass", "OFF", true, 1 },
        { "ov_vorn_model_s", "Model", "Linear", true, 1 },
        { "ov_vorn_bits_s", "Bits", "16 bit", true, 1 },
        { "ov_vorn_rate_s", "Rate", "Host", true, 1 },
        { "ov_vorn_multiply_s", "Multiply", "1x", true, 1 },
        { "ov_vorn_zxchannels_s", "ZX Channels", "Mono", true, 1 },
        { "ov_vorn_hold_s", "Hold", "Off", true, 1 },
        { "ov_vorn_holdrate_s", "Hold Rate", "8.0 Hz", true, 1 },
        { "ov_vorn_division_s", "Division (old)", "1/16", false, 1 },
        { "ov_vorn_holdsegment_s", "Segment", "50 %", true, 1 },
        { "ov_vorn_input_s", "Input", "0.00 dB", true, 1 },
        { "ov_vorn_mix_s", "Mix", "0% D", true, 1 },
        { "ov_vorn_output_s", "Output", "0.00 dB", true, 1 },
        { "ov_vorn_match_b", "Match", "OFF", false, 1 },
        { "ov_vorn_transformers_b", "Transformers", "ON", true, 2 },
        { "ov_vorn_division2_s", "Division", "1/16", true, 2 },
    };
}

TEST (Parameters, HostSeesSixteenInTableOrderWithNamesTextsFlagsAndVersionHints)
{
    TestHost host;
    const auto& params = host.processor().getParameters();
    ASSERT_EQ (params.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        // Every parameter must be a RangedAudioParameter; anything else fails the cast and stops
        // the test here.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (expected[i].id);
        EXPECT_EQ (p->getParameterID(), expected[i].id);
        // A limit of 100 characters is long enough that none of these names gets shortened.
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getCurrentValueAsText(), expected[i].text);
        EXPECT_EQ (p->isAutomatable(), expected[i].automatable);
        EXPECT_EQ (p->getVersionHint(), expected[i].versionHint);
        EXPECT_EQ (p->getLabel(), juce::String());
        // The processor's own ID list must agree with the host's order, entry by entry.
        EXPECT_EQ (host.processor().getParameterIds()[i], expected[i].id);
    }

    EXPECT_EQ (host.processor().getParameterIds().size(), 16);
    EXPECT_EQ (host.processor().getParameterIds()[8], "ov_vorn_division_s");
    // Bypass is the first parameter and also the one handed to the host as the bypass control.
    EXPECT_EQ (host.processor().getBypassParameter(), params[0]);
}

TEST (Parameters, RangesStepsAndSkews)
{
    TestHost host;
    // Start, end, step, skew and default, all in the units the control shows.
    struct Row { const char* id; float start, end, interval, skew, def; };
    const Row rows[] = {
        { "ov_vorn_holdrate_s", 1.0f, 16.0f, 0.1f, 0.6f, 8.0f },
        { "ov_vorn_holdsegment_s", 10.0f, 90.0f, 1.0f, 1.0f, 50.0f },
        { "ov_vorn_input_s", -24.0f, 24.0f, 0.01f, 1.0f, 0.0f },
        { "ov_vorn_mix_s", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f },
        { "ov_vorn_output_s", -24.0f, 24.0f, 0.01f, 1.0f, 0.0f },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.id);
        auto& p = host.parameter (r.id);
        const auto& range = p.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, r.start);
        EXPECT_FLOAT_EQ (range.end, r.end);
        EXPECT_FLOAT_EQ (range.interval, r.interval);
        EXPECT_FLOAT_EQ (range.skew, r.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is held normalised, so it goes through convertFrom0to1 before the compare;
        // Hold Rate's must come back as 8.0 Hz.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), r.def);
    }

    // The skew gives the lower Hold Rates more of the travel.
    EXPECT_LT (host.parameter ("ov_vorn_holdrate_s").convertFrom0to1 (0.5f), 8.5f);
    // Hold Rate steps by 0.1 from 1, so 3.14 snaps to 3.1; the tolerance absorbs float error in
    // the step.
    EXPECT_NEAR (host.parameter ("ov_vorn_holdrate_s").getNormalisableRange().snapToLegalValue (3.14f), 3.1f, 1e-5f);
    // Segment steps by whole units from 10, so 33.4 snaps down to 33.
    EXPECT_FLOAT_EQ (host.parameter ("ov_vorn_holdsegment_s").getNormalisableRange().snapToLegalValue (33.4f), 33.0f);
}

TEST (Parameters, ChoiceListsAndDefaults)
{
    TestHost host;
    // Default index 10 reads "1/16", the same default text the table above expects; indices 13 and
    // 14 are the last two of the fifteen items.
    auto& division = dynamic_cast<juce::AudioParameterChoice&> (host.parameter ("ov_vorn_division2_s"));
    EXPECT_EQ (division.choices, ChoiceLists::divisions);
    EXPECT_EQ (division.getIndex(), 10);
    EXPECT_EQ (ChoiceLists::divisions[13], "1/32");
    EXPECT_EQ (ChoiceLists::divisions[14], "1/32T");

    // The old Division keeps an 11-item list without 1/1 and 1/2; its default index 6 also reads
    // "1/16".
    auto& old = dynamic_cast<juce::AudioParameterChoice&> (host.parameter ("ov_vorn_division_s"));
    EXPECT_EQ (old.choices.size(), 11);
    EXPECT_EQ (old.getIndex(), 6);
    EXPECT_FALSE (old.choices.contains ("1/1"));
    EXPECT_FALSE (old.choices.contains ("1/2"));

    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (host.parameter ("ov_vorn_bits_s")).choices.size(), 12);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (host.parameter ("ov_vorn_rate_s")).choices.size(), 11);
}

TEST (Parameters, ValueTextsAroundZeroAndFormats)
{
    TestHost host;
    // Each check converts a plain value to 0..1 and back through getText, so both of the
    // parameter's conversions are exercised.
    auto text = [&] (const char* id, float v) { return host.parameter (id).getText (host.parameter (id).convertTo0to1 (v), 100); };
    auto& input = host.parameter ("ov_vorn_input_s");

    // A value a hair below zero never shows as "-0.00 dB".
    EXPECT_EQ (input.getText (input.convertTo0to1 (-4.0e-7f), 100), "0.00 dB");
    // Negative gains keep their sign and print with two decimals.
    EXPECT_EQ (text ("ov_vorn_output_s", -6.5f), "-6.50 dB");
    // Mix prints one decimal, yet its top value prints as "100% D" without one.
    EXPECT_EQ (text ("ov_vorn_mix_s", 33.3f), "33.3% D");
    EXPECT_EQ (text ("ov_vorn_mix_s", 100.0f), "100% D");
    EXPECT_EQ (text ("ov_vorn_holdrate_s", 12.3f), "12.3 Hz");
    // Segment prints whole numbers, even at the top of its range.
    EXPECT_EQ (text ("ov_vorn_holdsegment_s", 90.0f), "90 %");
    EXPECT_EQ (text ("ov_vorn_transformers_b", 0.0f), "OFF");
}

TEST (Parameters, TextParsingKeepsValueOnNonFiniteText)
{
    TestHost host;
    auto& rate = host.parameter ("ov_vorn_holdrate_s");
    // The rate is first set to 5 Hz, so the cases below can show that text giving no finite number
    // leaves it there instead of moving to an end of the range.
    host.setParameter ("ov_vorn_holdrate_s", 5.0f);
    // Mirror follows the parameter through the listener.
    EXPECT_FLOAT_EQ (host.engine().holdRate.load(), 5.0f);

    struct Case { const char* text; float expected; };
    const Case cases[] = {
        { "inf", 5.0f },
        { "-inf", 5.0f },
        { "nan", 5.0f },
        { "1e999", 5.0f },
        { "hello", 1.0f },      // no number reads as 0, which the range clamps to 1 Hz
        { " 12.5 Hz", 12.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // getValueForText returns a 0..1 value; it is turned back into Hz for the compare, and a
        // leading space and trailing unit still parse to 12.5.
        const float normalised = rate.getValueForText (c.text);
        EXPECT_NEAR (rate.convertFrom0to1 (normalised), c.expected, 1e-4f);
    }

    auto& mix = host.parameter ("ov_vorn_mix_s");
    // Mix parses a value with the percent sign attached and no D.
    EXPECT_NEAR (mix.convertFrom0to1 (mix.getValueForText ("12.5%")), 12.5f, 1e-4f);
}
