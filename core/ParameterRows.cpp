/*
 * Holds the single table of host-parameter rows and the lookups over it. Small constexpr builders
 * (row, then toggle, choice or continuous on top of it) fill each ParameterRow with the fields its
 * kind needs and leave the rest at their defaults. The table is constant-initialised and checked
 * at compile time to sit in host order, so a row's index equals its Param value. The lookups then
 * take the row by index, by ID string, or by engine target; all of them read the same fixed table
 * and change nothing.
 */
#include "core/ParameterRows.h"

namespace vorn::ParameterRows
{
    namespace
    {
        using namespace ParameterText;
        using E = EngineParameter;

        // Sets only the fields every kind shares; the kind-specific builders fill range, items,
        // text functions and smoothing afterwards, and whatever they leave stays at the struct's
        // default.
        constexpr ParameterRow row (Param p, const char* id, const char* name, ParameterKind kind, float defaultValue,
                                    bool automatable, int versionHint, E target, const char* help)
        {
            ParameterRow r { p, id, name, kind, defaultValue };
            r.automatable = automatable;
            r.versionHint = versionHint;
            r.target = target;
            r.help = help;
            return r;
        }

        // A toggle gets onOff as its value text and no parser, so its textToValue stays null.
        constexpr ParameterRow toggle (Param p, const char* id, const char* name, float defaultValue,
                                       bool automatable, int versionHint, E target, const char* help)
        {
            auto r = row (p, id, name, ParameterKind::toggle, defaultValue, automatable, versionHint, target, help);
            r.valueToText = onOff;
            return r;
        }

        // Stores only the address of items, so the list must live at least as long as the table;
        // the ChoiceLists arrays passed here have static storage.
        constexpr ParameterRow choice (Param p, const char* id, const char* name, float defaultIndex,
                                       const juce::StringArray& items, bool automatable, int versionHint,
                                       E target, const char* help)
        {
            auto r = row (p, id, name, ParameterKind::choice, defaultIndex, automatable, versionHint, target, help);
            r.items = &items;
            return r;
        }

        /** Always automatable, with version hint 1, as every continuous parameter has been. */
        constexpr ParameterRow continuous (Param p, const char* id, const char* name, float defaultValue,
                                           float min, float max, float interval, float skew,
                                           juce::String (*toText) (float, int), float (*fromText) (const juce::String&),
                                           E target, SmoothingSlot smoothing, const char* help)
        {
            // Goes through row() first so kind, default and help are set the same way as for the
            // other kinds, then overrides range, text functions and glide slot.
            auto r = row (p, id, name, ParameterKind::continuous, defaultValue, true, 1, target, help);
            r.min = min;
            r.max = max;
            // Interval 0.1 and skew 0.6 on Hold Rate: JUCE spends more of the normalised range on
            // low values when skew is below 1, so 1 to 16 Hz gives finer control near 1 Hz.
            r.interval = interval;
            r.skew = skew;
            r.valueToText = toText;
            r.textToValue = fromText;
            r.smoothing = smoothing;
            return r;
        }

        // Constant-initialised, so the ID strings built from it at load time find it ready.
        constexpr std::array<ParameterRow, numParameterRows> table {
            toggle (Param::bypass, "ov_vorn_bypass_b", "Bypass", 0.0f, true, 1, E::bypass,
                    "Your track as it is, delayed by the plugin's latency so it stays in time with the mix."),
            choice (Param::model, "ov_vorn_model_s", "Model", 0.0f, ChoiceLists::models, true, 1, E::model,
                    "The converter: a word you set, or a real machine with its own word, rate and filters. The strip describes the one chosen."),
            choice (Param::bits, "ov_vorn_bits_s", "Bits", 2.0f /* "16 bit" */, ChoiceLists::bitDepths, true, 1, E::bits,
                    "Word length of Linear. Fewer bits: more grit and noise. Raise it for a cleaner sound under the hold."),
            choice (Param::rate, "ov_vorn_rate_s", "Rate", 0.0f, ChoiceLists::rates, true, 1, E::rate,
                    "Sample rate of Linear. Lower rates lose the top end and add the grain of an old sampler. Host keeps your session rate."),
            choice (Param::multiply, "ov_vorn_multiply_s", "Multiply", 0.0f, ChoiceLists::multiply, true, 1, E::multiply,
                    "The M.93's Delay Multiply. Each step lowers its sample rate and its filters, as on the hardware: darker and grainier."),
            choice (Param::zxChannels, "ov_vorn_zxchannels_s", "ZX Channels", 0.0f, ChoiceLists::zxChannels, true, 1, E::zxChannels,
                    "How the ZX plays your stereo track. Mono is the 128 as it was built; Stereo gives each side a chip of its own, for movement on held sounds."),
            choice (Param::hold, "ov_vorn_hold_s", "Hold", 0.0f, ChoiceLists::holdModes, true, 1, E::hold,
                    "Free grabs at HOLD RATE, Sync on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes until the next grab."),
            continuous (Param::holdRate, "ov_vorn_holdrate_s", "Hold Rate", 8.0f, 1.0f, 16.0f, 0.1f, 0.6f, hertz, nullptr,
                        E::holdRate, SmoothingSlot::holdRate,
                        "How often the hold grabs in Free, 1 to 16 times a second. Faster turns the freeze into a rhythmic stutter."),
            // Kept only so that older projects and presets still load; nothing follows it.
            choice (Param::divisionOld, "ov_vorn_division_s", "Division (old)", 6.0f /* "1/16" */, ChoiceLists::oldDivisions,
                    false, 1, E::none, nullptr),
            continuous (Param::holdSegment, "ov_vorn_holdsegment_s", "Segment", 50.0f, 10.0f, 90.0f, 1.0f, 1.0f, percent, nullptr,
                        E::holdSegment, SmoothingSlot::segment,
                        "How much of each grab plays untouched before it freezes. Short is more freeze, long is more of the real sound."),
            continuous (Param::input, "ov_vorn_input_s", "Input", 0.0f, -24.0f, 24.0f, 0.01f, 1.0f, decibels, nullptr,
                        E::input, SmoothingSlot::input,
                        "Gain into the hold and the crusher. Hotter hits the word harder. SHIFT + drag: OUTPUT counters it, so the level stays."),
            continuous (Param::mix, "ov_vorn_mix_s", "Mix", 0.0f, 0.0f, 100.0f, 0.1f, 1.0f, dryShare, leadingNumber,
                        E::mix, SmoothingSlot::mix,
                        "Blends the processed sound (W) with your dry track (D). The two stay in time, so any blend is free of comb filtering."),
            continuous (Param::output, "ov_vorn_output_s", "Output", 0.0f, -24.0f, 24.0f, 0.01f, 1.0f, decibels, nullptr,
                        E::output, SmoothingSlot::output,
                        "Final level after MIX. SHIFT + drag: INPUT counters it, so the level stays while the crush changes."),
            toggle (Param::match, "ov_vorn_match_b", "Match", 0.0f, false, 1, E::match,
                    "Engage to match the output level to bypass while you adjust the controls, so you judge the sound, not the volume."),
            toggle (Param::transformers, "ov_vorn_transformers_b", "Transformers", 1.0f, true, 2, E::transformers, nullptr),
            choice (Param::division, "ov_vorn_division2_s", "Division", 10.0f /* "1/16" */, ChoiceLists::divisions, true, 2, E::division,
                    "The note value of the grabs in Sync, locked to your tempo. Triplets over straight drums: raise SEGMENT to about 75 %."),
        };

        // Walks the table comparing each row's param with its position; e.g. if transformers (14)
        // and division (15) were swapped, i = 14 would find 15 and return false.
        constexpr bool inHostOrder()
        {
            for (size_t i = 0; i < table.size(); ++i)
                if ((size_t) table[i].param != i)
                    return false;
            return true;
        }

        // Fails the build instead of letting of() and rows()[i] return the wrong parameter's row.
        static_assert (inHostOrder(), "a row's place is its parameter's place in the host's list");
    }

    const std::array<ParameterRow, numParameterRows>& rows() noexcept
    {
        return table;
    }

    // Indexes without a check, so p must be one of the enumerators; any enumerator is in range
    // because the table has exactly numParameterRows entries in enum order.
    const ParameterRow& of (Param p) noexcept
    {
        return table[(size_t) p];
    }

    // Linear search over the sixteen rows, comparing the juce::String with each row's C string;
    // the first match wins, so IDs are expected to be unique.
    const ParameterRow* find (const juce::String& id) noexcept
    {
        for (const auto& r : table)
            if (id == r.id)
                return &r;

        return nullptr;
    }

    const ParameterRow* drivingRow (EngineParameter target) noexcept
    {
        // Needed because divisionOld's target is none; without this return a search for none would
        // hand back that row as the driver of nothing.
        if (target == EngineParameter::none)
            return nullptr;

        // Returns the first row with this target, so each target should be driven by one row only.
        for (const auto& r : table)
            if (r.target == target)
                return &r;

        return nullptr;
    }
}
