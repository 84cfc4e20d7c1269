#pragma once

#include "presets/Favourites.h"
#include "core/PresetRecord.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

/** The block the host stores with its project: JUCE's binary-wrapped XML of the parameter tree
    (root "VORN"), with version keys, the loaded preset and the baseline of the loaded preset's
    values. The processor's getStateInformation and setStateInformation hold the locks and own
    the bookkeeping; these functions do the XML work on both sides, so that neither needs the
    processor. The A/B slots are never stored. */
namespace vorn::StateChunk
{
    /** Blocks above this size, and empty ones, are refused unread. */
    constexpr int maxBytes = 65536;

    /** "ov_vorn_version" below this marks a state written before the 15-item note divisions. */
    constexpr int firstNonLegacySchema = 16;

    /** "ov_vorn_version" below this marks a state written before the Transformers parameter. */
    constexpr int firstSchemaWithTransformers = 17;

    /** The format number written as "vornfmt". */
    constexpr int formatNumber = 1;

    /** The loaded preset as the writer stores it. */
    struct LoadedPreset
    {
        juce::String name;
        FavouriteKey key;           // empty when none, or when the file lies outside the bank
        juce::int64 mtimeMs = 0;    // as remembered at load time; 0 when none
    };

    /** The wrapped block for a flushed copy of the parameter tree. baseline entries are stored
        only where they differ from the values in force (in the copy and in params). When the
        block would be refused by the reader for its size (a restored state may have brought
        foreign properties or children, and the writer escapes every character outside plain
        ASCII), what the plug-in does not own is left out, and if even that is not enough,
        the loaded preset's name and key: the sound itself always survives. */
    void write (juce::ValueTree copy, const LoadedPreset& loaded, const ValueMap& baseline,
                const juce::AudioProcessorValueTreeState& params, juce::MemoryBlock& destData);

    /** The state write falls back to should the tree not convert to XML: the version keys and
        every parameter's value, with an empty baseline. */
    std::unique_ptr<juce::XmlElement> parametersOnlyXml (const juce::AudioProcessorValueTreeState& params);

    /** The XML that write wraps, before any size reduction. Null when the tree does not
        convert. */
    std::unique_ptr<juce::XmlElement> createXml (juce::ValueTree copy, const LoadedPreset& loaded,
                                                 const ValueMap& baseline,
                                                 const juce::AudioProcessorValueTreeState& params);

    /** A block the reader accepted, ready for the parameter tree. */
    struct Parsed
    {
        /** The state with its values checked and migrated, without the baseline and the A/B
            slots of older versions; this becomes the parameter tree. */
        std::unique_ptr<juce::XmlElement> xml;

        /** True when the block carried a "PresetBaseline" (possibly empty). */
        bool baselineRead = false;

        /** The finite baseline entries that name a parameter, migrated like the values. */
        ValueMap baseline;
    };

    /** Everything the reader does before it touches the processor. Nothing when the block is
        refused: empty, above maxBytes, nested deeper than the XML limit, not a wrapped XML
        document, or with a root other than params' tree type (letter case aside).
        transformersNow is the value a state without a Transformers entry keeps, unless its
        version predates that parameter. */
    std::optional<Parsed> parse (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& params,
                                 float transformersNow);

    /** The leading decimal digits of text as a 64-bit number; 0 when there are none or when
        they do not fit. */
    juce::int64 leadingDecimal (const juce::String& text);

    /** value printed like printf's "%.9g" (nine significant digits: 0.3f gives 0.300000012,
        10 gives 10), whatever locale the host has set. */
    juce::String formatBaselineValue (float value);
}
