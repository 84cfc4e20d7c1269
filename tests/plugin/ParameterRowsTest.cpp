/*
 * Pins the ParameterRows table against a hand-written copy of what hosts and stored sessions see.
 * Each row is matched by position against known. The test then checks the row against the
 * processor's parameter layout, EngineBinding's lookup, the engine's starting values and the
 * smoothing slots. Position matters: the order of known must equal both the row order and the
 * host's parameter index. A final count checks that as many parameters carry a slot as there are
 * slots.
 */
#include "core/ParameterRows.h"
#include "plugin/EngineBinding.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace
{
    /** What hosts see of each parameter today, and what drives what behind it. A row that
        changes any of it changes what a host or a stored session relies on. */
    struct Known
    {
        const char* id;
        ParameterKind kind;
        int items;                 // a choice's item count
        // The normalisable range as the host sees it. Choices run from 0 to items − 1 in steps of
        // 1 with a skew of 1.
        float start, end, interval, skew;
        float defaultValue;        // in the parameter's own unit (a choice's index)
        // The engine parameter this row drives; E::none means the parameter drives nothing in the
        // engine.
        EngineParameter target;
        // The smoothing slot that glides this parameter's value, or S::none when changes apply
        // without gliding.
        SmoothingSlot slot;
    };

    using K = ParameterKind;
    using E = EngineParameter;
    using S = SmoothingSlot;

    // In host order. The old division row (index 8) alone drives nothing; the later division row
    // drives E::division.
    const Known known[] = {
        { "ov_vorn_bypass_b",       K::toggle,      0,  0, 1, 1, 1,  0, E::bypass, S::none },
        { "ov_vorn_model_s",        K::choice,      4,  0, 3, 1, 1,  0, E::model, S::none },
        { "ov_vorn_bits_s",         K::choice,     12,  0, 11, 1, 1, 2, E::bits, S::none },
        { "ov_vorn_rate_s",         K::choice,     11,  0, 10, 1, 1, 0, E::rate, S::none },
        { "ov_vorn_multiply_s",     K::choice,      4,  0, 3, 1, 1,  0, E::multiply, S::none },
        { "ov_vorn_zxchannels_s",   K::choice,      2,  0, 1, 1, 1,  0, E::zxChannels, S::none },
        { "ov_vorn_hold_s",         K::choice,      3,  0, 2, 1, 1,  0, E::hold, S::none },
        { "ov_vorn_holdrate_s",     K::continuous,  0,  1, 16, 0.1f, 0.6f, 8, E::holdRate, S::holdRate },
        { "ov_vorn_division_s",     K::choice,     11,  0, 10, 1, 1, 6, E::none, S::none },
        { "ov_vorn_holdsegment_s",  K::continuous,  0, 10, 90, 1, 1, 50, E::holdSegment, S::segment },
        { "ov_vorn_input_s",        K::continuous,  0, -24, 24, 0.01f, 1, 0, E::input, S::input },
        { "ov_vorn_mix_s",          K::continuous,  0,  0, 100, 0.1f, 1, 0, E::mix, S::mix },
        { "ov_vorn_output_s",       K::continuous,  0, -24, 24, 0.01f, 1, 0, E::output, S::output },
        { "ov_vorn_match_b",        K::toggle,      0,  0, 1, 1, 1,  0, E::match, S::none },
        { "ov_vorn_transformers_b", K::toggle,      0,  0, 1, 1, 1,  1, E::transformers, S::none },
        { "ov_vorn_division2_s",    K::choice,     15,  0, 14, 1, 1, 10, E::division, S::none },
    };
}

TEST (ParameterRows, EveryRowAgreesWithTheLayoutTheBindingAndTheMirror)
{
    TestHost host;
    auto& processor = host.processor();
    auto& engine = host.engine();
    const auto& rows = ParameterRows::rows();

    // Equal counts make the index-by-index comparison below cover every row both ways.
    ASSERT_EQ (std::size (known), rows.size());
    ASSERT_EQ (processor.getParameters().size(), (int) rows.size());

    int wiredSlots = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& k = known[i];
        SCOPED_TRACE (k.id);

        // The row itself holds what hosts rely on.
        EXPECT_EQ (juce::String (row.id), k.id);
        // Each row's param field is its own index in the table.
        EXPECT_EQ ((size_t) row.param, i);
        EXPECT_EQ (row.kind, k.kind);
        EXPECT_EQ (row.defaultValue, k.defaultValue);
        EXPECT_EQ (row.target, k.target);
        EXPECT_EQ (row.smoothing, k.slot);
        // find returns the address of this very row, not an equal copy.
        EXPECT_EQ (ParameterRows::find (k.id), &row);

        // The layout made from it.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), k.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (processor.getParameterIds()[(int) i], k.id);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, k.start);
        EXPECT_FLOAT_EQ (range.end, k.end);
        EXPECT_FLOAT_EQ (range.interval, k.interval);
        EXPECT_FLOAT_EQ (range.skew, k.skew);
        // Converting the normalised default back must land exactly on the row's default in its own
        // unit.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), k.defaultValue);

        switch (k.kind)
        {
            case K::toggle:     EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
            case K::continuous: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case K::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices.size(), k.items);
                // The choice's items are the very list the row points to.
                EXPECT_EQ (choice->choices, *row.items);
                break;
            }
        }

        // The binding: what the parameter drives, and the engine starting where the host does.
        EXPECT_EQ (EngineBinding::targetFor (k.id), k.target);
        // A parameter counts as bound exactly when it has an engine target.
        EXPECT_EQ (EngineBinding::isBound (k.id), k.target != E::none);
        if (k.target != E::none)
        {
            // The engine's own default and a fresh engine's value both equal the row's default, so
            // engine and host start at the same value.
            EXPECT_EQ (AudioEngine::defaultValue (k.target), k.defaultValue);
            EXPECT_EQ (engine.getParameter (k.target), k.defaultValue);
            // drivingRow is the inverse lookup, from an engine target back to its row.
            EXPECT_EQ (ParameterRows::drivingRow (k.target), &row);
        }

        // The glide: the slot follows this parameter's value in this parameter's range.
        if (k.slot != S::none)
        {
            // Slots are indexed by the SmoothingSlot value.
            const auto& slot = engine.getSlots()[(int) k.slot];
            ASSERT_TRUE (slot.isWired());
            // The slot reads from the same source the engine keeps for this target, and uses the
            // parameter's own range and skew.
            EXPECT_EQ (slot.mirror, &engine.getParameterSource (k.target));
            EXPECT_FLOAT_EQ (slot.range.start, k.start);
            EXPECT_FLOAT_EQ (slot.range.end, k.end);
            EXPECT_FLOAT_EQ (slot.range.skew, k.skew);
            ++wiredSlots;
        }
    }

    EXPECT_EQ (wiredSlots, SmoothingSlots::numSlots) << "no slot is left without a parameter";
    // Unknown ids map to E::none and to a null row.
    EXPECT_EQ (EngineBinding::targetFor ("ov_vorn_nothing_s"), E::none);
    EXPECT_EQ (ParameterRows::find ("ov_vorn_nothing_s"), nullptr);
}
