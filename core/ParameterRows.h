#pragma once

#include "core/ChoiceLists.h"
#include "core/EngineParameter.h"
#include "core/ParamIDs.h"
#include "core/ParameterText.h"

#include <juce_core/juce_core.h>

#include <array>

namespace vorn
{
    /** The host parameters, in the order hosts list them. */
    enum class Param
    {
        bypass, model, bits, rate, multiply, zxChannels, hold, holdRate, divisionOld, holdSegment,
        input, mix, output, match, transformers, division
    };

    /** The engine's glide slots; the first three (input, mix, output) give a gain per sample. */
    enum class SmoothingSlot { none = -1, input, mix, output, holdRate, segment };
    inline constexpr int numSmoothingSlots = 5;

    /** What a parameter is to a host: an on/off switch, a list of items, or a continuous value. */
    enum class ParameterKind { toggle, choice, continuous };

    /** Everything there is to know about one host parameter, in one place: the layout, the
        engine binding, the engine's defaults, the editor's controls and their help texts are all
        made from these rows, so that a new parameter is one new row. */
    struct ParameterRow
    {
        Param param;
        const char* id;
        const char* name;
        ParameterKind kind;
        float defaultValue;                // a choice's index; 0 or 1 for a toggle
        float min = 0.0f, max = 1.0f, interval = 0.0f, skew = 1.0f;   // continuous only
        const juce::StringArray* items = nullptr;                      // choice only
        juce::String (*valueToText) (float, int) = nullptr;            // toggle and continuous
        float (*textToValue) (const juce::String&) = nullptr;          // continuous; null: the leading number
        bool automatable = true;
        int versionHint = 1;
        /** What it drives in the engine; none for a parameter the engine does not follow. */
        EngineParameter target = EngineParameter::none;
        /** The glide slot the engine follows it through, if any. */
        SmoothingSlot smoothing = SmoothingSlot::none;
        /** The fixed help text of its panel control (its help key is its ID); null without a control. */
        const char* help = nullptr;

        juce::NormalisableRange<float> range() const { return { min, max, interval, skew }; }
        bool drivesEngine() const noexcept { return target != EngineParameter::none; }
    };

    inline constexpr int numParameterRows = ParamIDs::numParameters;

    namespace ParameterRows
    {
        /** Every host parameter, in host order (rows()[i].param == (Param) i). */
        const std::array<ParameterRow, numParameterRows>& rows() noexcept;

        const ParameterRow& of (Param p) noexcept;

        /** The row of a parameter ID, or null for an ID no parameter has. */
        const ParameterRow* find (const juce::String& id) noexcept;

        /** The row that drives an engine target, or null (for none). */
        const ParameterRow* drivingRow (EngineParameter target) noexcept;

        inline const char* idOf (Param p) noexcept { return of (p).id; }
    }
}
