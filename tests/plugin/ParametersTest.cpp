/*
 * Fixes the host-facing contract of the sixteen parameters. This covers ids, names, value texts,
 * flags and version hints, plus ranges, steps and skews. It also covers choice lists, text
 * formatting and parsing, the value tables behind the lists, and the shared key strings. Most
 * tests go through a TestHost's processor as a host would. The value table, finiteOnly and key
 * tests call the helpers directly. A changed expectation here is a change in what hosts,
 * automation or stored state see.
 */
#include "core/ChoiceLists.h"
#include "core/ParamIDs.h"
#include "core/ParameterText.h"
#include "core/ValueTables.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorn;

namespace
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* text;      // value text of a fresh instance
        // Whether the host may automate the parameter; the old division and Match are not
        // automatable.
        bool automatable;
        // The version hint the host sees: 2 for Transformers and the later Division, 1 for the
        // rest.
        int versionHint;
    };

    // In host order: index 8 keeps the old division, so the ids after it stay at their indices.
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
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (expected[i].id);
        EXPECT_EQ (p->getParameterID(), expected[i].id);
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getCurrentValueAsText(), expected[i].text);
        EXPECT_EQ (p->isAutomatable(), expected[i].automatable);
        EXPECT_EQ (p->getVersionHint(), expected[i].versionHint);
        // No unit label: units are part of the value text.
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (host.processor().getParameterIds()[i], expected[i].id);
    }

    EXPECT_EQ (host.processor().getParameterIds().size(), 16);
    EXPECT_EQ (host.processor().getParameterIds()[8], "ov_vorn_division_s");
    // The first parameter is the host's bypass parameter.
    EXPECT_EQ (host.processor().getBypassParameter(), params[0]);
}

TEST (Parameters, RangesStepsAndSkews)
{
    TestHost host;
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
        // The skew runs from the start of the range, not around a centre.
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), r.def);
    }

    // The skew gives the lower Hold Rates more of the travel.
    EXPECT_LT (host.parameter ("ov_vorn_holdrate_s").convertFrom0to1 (0.5f), 8.5f);
    // Snaps to the 0.1 Hz interval: 3.14 becomes 3.1.
    EXPECT_NEAR (host.parameter ("ov_vorn_holdrate_s").getNormalisableRange().snapToLegalValue (3.14f), 3.1f, 1e-5f);
    // A step of 1 rounds 33.4 down to 33.
    EXPECT_FLOAT_EQ (host.parameter ("ov_vorn_holdsegment_s").getNormalisableRange().snapToLegalValue (33.4f), 33.0f);
}

TEST (Parameters, ChoiceListsAndDefaults)
{
    TestHost host;
    auto& division = dynamic_cast<juce::AudioParameterChoice&> (host.parameter ("ov_vorn_division2_s"));
    EXPECT_EQ (division.choices, ChoiceLists::divisions);
    // Index 10 of the later list is "1/16". The old list's default index 6 is also "1/16", because
    // the old list starts at "1/4".
    EXPECT_EQ (division.getIndex(), 10);
    EXPECT_EQ (ChoiceLists::divisions[13], "1/32");
    EXPECT_EQ (ChoiceLists::divisions[14], "1/32T");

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
    // Converts a plain value to normalised first, since getText takes the normalised value a host
    // would pass.
    auto text = [&] (const char* id, float v) { return host.parameter (id).getText (host.parameter (id).convertTo0to1 (v), 100); };
    auto& input = host.parameter ("ov_vorn_input_s");

    // A value a hair below zero never shows as "-0.00 dB" (the parameter would snap it to the
    // grid first, so ask the text function itself).
    EXPECT_EQ (ParameterText::decibels (-4.0e-7f, 100), "0.00 dB");
    // Negative zero prints without a sign as well.
    EXPECT_EQ (ParameterText::decibels (-0.0f, 100), "0.00 dB");
    EXPECT_EQ (ParameterText::decibels (-0.01f, 100), "-0.01 dB");
    EXPECT_EQ (input.getText (input.convertTo0to1 (-4.0e-7f), 100), "0.00 dB");

    // Nor does any value on the 0.01 dB grid of Input and Output.
    for (const auto* id : { "ov_vorn_input_s", "ov_vorn_output_s" })
        for (int i = 0; i <= 4800; ++i)
        {
            auto& p = host.parameter (id);
            const auto t = p.getText (p.convertTo0to1 (-24.0f + 0.01f * (float) i), 100);
            ASSERT_FALSE (t.startsWith ("-0.00")) << id << " " << i;
            ASSERT_TRUE (t.endsWith (" dB")) << id << " " << i;
        }
    EXPECT_EQ (text ("ov_vorn_output_s", -6.5f), "-6.50 dB");
    // Mix shows one decimal at 33.3 but none at 100.
    EXPECT_EQ (text ("ov_vorn_mix_s", 33.3f), "33.3% D");
    EXPECT_EQ (text ("ov_vorn_mix_s", 100.0f), "100% D");
    EXPECT_EQ (text ("ov_vorn_holdrate_s", 12.3f), "12.3 Hz");
    EXPECT_EQ (text ("ov_vorn_holdsegment_s", 90.0f), "90 %");
    EXPECT_EQ (text ("ov_vorn_transformers_b", 0.0f), "OFF");
}

TEST (Parameters, TextParsingKeepsValueOnNonFiniteText)
{
    TestHost host;
    auto& rate = host.parameter ("ov_vorn_holdrate_s");
    host.setParameter ("ov_vorn_holdrate_s", 5.0f);
    // Mirror follows the parameter through the listener.
    EXPECT_FLOAT_EQ (host.engine().getParameter (EngineParameter::holdRate), 5.0f);

    struct Case { const char* text; float expected; };
    // Infinite, NaN and overflowing texts keep the current 5 Hz. Text with no number reads as 0
    // and is clamped, and leading spaces and a trailing unit are accepted.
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
        // getValueForText returns a normalised value, hence the conversion back before comparing.
        const float normalised = rate.getValueForText (c.text);
        EXPECT_NEAR (rate.convertFrom0to1 (normalised), c.expected, 1e-4f);
    }

    auto& mix = host.parameter ("ov_vorn_mix_s");
    // A trailing "%" is accepted on Mix.
    EXPECT_NEAR (mix.convertFrom0to1 (mix.getValueForText ("12.5%")), 12.5f, 1e-4f);
}

TEST (Parameters, ChoiceItemsInIndexOrder)
{
    TestHost host;
    struct Row { const char* id; juce::StringArray items; };
    const Row rows[] = {
        { "ov_vorn_model_s", { "Linear", "SP-1200", "M.93", "ZX Spectrum 128" } },
        { "ov_vorn_bits_s", { "24 bit", "20 bit", "16 bit", "14 bit", "12 bit", "10 bit", "8 bit", "6 bit", "5 bit",
                              "4 bit", "3 bit", "2 bit" } },
        { "ov_vorn_rate_s", { "Host", "44.1 kHz", "32 kHz", "26.04 kHz", "22.05 kHz", "16 kHz", "11.025 kHz", "8 kHz",
                              "6 kHz", "4 kHz", "2 kHz" } },
        { "ov_vorn_multiply_s", { "1x", "2x", "4x", "8x" } },
        { "ov_vorn_zxchannels_s", { "Mono", "Stereo" } },
        { "ov_vorn_hold_s", { "Off", "Free", "Sync" } },
        { "ov_vorn_division2_s", { "1/1", "1/2", "1/2.", "1/2T", "1/4", "1/4.", "1/4T", "1/8", "1/8.", "1/8T", "1/16",
                                   "1/16.", "1/16T", "1/32", "1/32T" } },
        { "ov_vorn_division_s", { "1/4", "1/4.", "1/4T", "1/8", "1/8.", "1/8T", "1/16", "1/16.", "1/16T", "1/32",
                                  "1/32T" } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& choice = dynamic_cast<juce::AudioParameterChoice&> (host.parameter (row.id));
        EXPECT_EQ (choice.choices, row.items);
        juce::RangedAudioParameter& p = choice;
        for (int i = 0; i < row.items.size(); ++i)
        {
            // The framework's own text and parsing: the item text both ways.
            EXPECT_EQ (p.getText (p.convertTo0to1 ((float) i), 100), row.items[i]);
            // Rounds because the normalised round trip need not return the index exactly.
            EXPECT_EQ (juce::roundToInt (p.convertFrom0to1 (p.getValueForText (row.items[i]))), i);
        }
    }

    // Bools read and write "ON" and "OFF".
    for (const auto* id : { "ov_vorn_bypass_b", "ov_vorn_match_b", "ov_vorn_transformers_b" })
    {
        SCOPED_TRACE (id);
        auto& p = host.parameter (id);
        // Normalised 1 and 0 give "ON" and "OFF".
        EXPECT_EQ (p.getText (1.0f, 100), "ON");
        EXPECT_EQ (p.getText (0.0f, 100), "OFF");
    }
}

TEST (Parameters, ValueTablesBehindTheLists)
{
    const int bits[] = { 24, 20, 16, 14, 12, 10, 8, 6, 5, 4, 3, 2 };
    // Index 0 holds 0, standing for the host's own rate, as modelRateOf in the latency tests
    // shows.
    const double rates[] = { 0, 44100, 32000, 26040.2, 22050, 16000, 11025, 8000, 6000, 4000, 2000 };
    // Multiply's clock in Hz, falling as the multiply choice rises: 1x is 32000 and 8x is 4000.
    const double multiply[] = { 32000, 16000, 8000, 4000 };
    // Note lengths in beats: 1/1 is 4, the dotted 1/2 is 3, and the triplet 1/2 is 2·2/3 = 4/3.
    const double beats[] = { 4, 2, 3, 4.0 / 3.0, 1, 1.5, 2.0 / 3.0, 0.5, 0.75, 1.0 / 3.0, 0.25, 0.375, 1.0 / 6.0,
                             0.125, 1.0 / 12.0 };

    // Equal sizes give every choice index a value in its table.
    ASSERT_EQ (ValueTables::numBitDepths, ChoiceLists::bitDepths.size());
    ASSERT_EQ (ValueTables::numRates, ChoiceLists::rates.size());
    ASSERT_EQ (ValueTables::numMultiply, ChoiceLists::multiply.size());
    ASSERT_EQ (ValueTables::numDivisions, ChoiceLists::divisions.size());

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (ValueTables::bitDepths[i], bits[i]) << i;
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (ValueTables::sampleRatesHz[i], rates[i]) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (ValueTables::multiplyRatesHz[i], multiply[i]) << i;
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (ValueTables::divisionBeats[i], beats[i]) << i;
}

TEST (Parameters, FiniteOnlyFallsBackToTheValueAtParseTime)
{
    std::atomic<float> fallback { 3.0f };
    // Without a parser, the plain number in the text is read, as the plainResult column shows.
    const auto plain = ParameterText::finiteOnly (nullptr, fallback);
    const auto doubled = ParameterText::finiteOnly ([] (const juce::String& t) { return 2.0f * t.getFloatValue(); }, fallback);

    struct Case { const char* text; float fallbackValue, plainResult, doubledResult; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Text with no number gives 0, not the fallback; only non-finite results fall back. A
    // non-finite fallback gives 0, and 3e38 doubled overflows, so the doubled parser falls back to
    // 3.
    const Case cases[] = {
        { " 4.5 dB", 3.0f, 4.5f, 9.0f },
        { "-0.25", 3.0f, -0.25f, -0.5f },
        { "abc", 3.0f, 0.0f, 0.0f },
        { "inf", 3.0f, 3.0f, 3.0f },
        { "nan", 7.0f, 7.0f, 7.0f },      // the fallback is read when the text is parsed
        { "-inf", nan, 0.0f, 0.0f },      // and when it is not finite either, the result is 0
        { "3e38", 3.0f, 3.0e38f, 3.0f },  // finite, but doubled it overflows to infinity
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Stored before each call, since the fallback is read at parse time rather than when the
        // parser is made.
        fallback.store (c.fallbackValue);
        EXPECT_EQ (plain (c.text), c.plainResult);
        EXPECT_EQ (doubled (c.text), c.doubledResult);
    }
}

TEST (Parameters, SharedKeysAndNames)
{
    // Fixes each key and name string shared with stored state and preset files.
    EXPECT_EQ (ParamIDs::treeType, "VORN");
    EXPECT_EQ (ParamIDs::productName, "Vorn");
    EXPECT_EQ (ParamIDs::presetExtension, ".VORNPreset");
    EXPECT_EQ (ParamIDs::paramTag, "PARAM");
    EXPECT_EQ (ParamIDs::extraTag, "EXTRA");
    EXPECT_EQ (ParamIDs::stateVersion, "ov_vorn_version");
    EXPECT_EQ (ParamIDs::versionCode, "ov_vorn_versioncode");
    EXPECT_EQ (ParamIDs::loadedName, "vorn_loadedname");
    EXPECT_EQ (ParamIDs::loadedPath, "vorn_loadedpath");
    EXPECT_EQ (ParamIDs::loadedMtime, "vorn_loadedmtime");
    EXPECT_EQ (ParamIDs::formatKey, "vornfmt");
    EXPECT_EQ (ParamIDs::presetBaseline, "PresetBaseline");
    EXPECT_EQ (ParamIDs::windowWidth, "ov_vorn_wwidth");
    // Three characters: a space, one character given as UTF-8 bytes, and a space.
    EXPECT_EQ (ParamIDs::labelSeparator, juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")));
    EXPECT_EQ (ParamIDs::labelSeparator.length(), 3);
    // A single line feed.
    EXPECT_EQ (ParamIDs::favouritesSeparator, juce::String::charToString ((juce::juce_wchar) 10));
    EXPECT_EQ (ParamIDs::stateSchemaVersion, 17);
    // Three parts packed one per byte, here 1, 2 and 2, giving 65536 + 512 + 2 = 66050.
    EXPECT_EQ (ParamIDs::productVersionCode, 1 * 65536 + 2 * 256 + 2);
}
