#include "plugin/StateChunk.h"

#include "core/NumberText.h"
#include "core/ParamIDs.h"
#include "core/StoredValues.h"
#include "presets/XmlDepth.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace vorn
{

namespace
{
    const juce::String abSlotsTag { "ABSlots" };
    const juce::String baselineEntryTag { "V" };
    const juce::String idAttribute { "id" };
    const juce::String valueAttribute { "value" };
    const juce::String baselineValueAttribute { "v" };
    const juce::String formatAttribute { "fmt" };

    bool isParamElement (const juce::XmlElement& e)
    {
        return e.getTagName().equalsIgnoreCase (ParamIDs::paramTag);
    }

    juce::XmlElement* firstChildNamed (juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }

    void removeFirstChildNamed (juce::XmlElement& parent, const juce::String& tag)
    {
        if (auto* child = firstChildNamed (parent, tag))
            parent.removeChildElement (child, true);
    }

    /** A double as the float it stands for; beyond the float range it is an infinity (which
        the callers then drop) rather than undefined behaviour. */
    float narrow (double v) noexcept
    {
        if (std::isnan (v))
            return std::numeric_limits<float>::quiet_NaN();
        if (v > (double) FLT_MAX)
            return std::numeric_limits<float>::infinity();
        if (v < -(double) FLT_MAX)
            return -std::numeric_limits<float>::infinity();
        return (float) v;
    }

    /** Two values are the same baseline value only with the same sign as well: a preset's -0
        must come back as -0, not as the 0 a parameter holds. */
    bool sameBaselineValue (float a, float b) noexcept
    {
        return a == b && std::signbit (a) == std::signbit (b);
    }

    /** Leaves only what the plug-in itself writes: its own root keys, one "PARAM" per
        parameter with just its ID and value, and the baseline. Every value is written anew
        from its number. */
    void keepOwnContent (juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& params)
    {
        const juce::StringArray ownKeys { ParamIDs::stateVersion, ParamIDs::loadedName, ParamIDs::loadedPath,
                                          ParamIDs::loadedMtime, ParamIDs::formatKey, ParamIDs::versionCode,
                                          ParamIDs::windowWidth };

        for (int i = xml.getNumAttributes(); --i >= 0;)
        {
            const auto name = xml.getAttributeName (i);
            if (! ownKeys.contains (name))
                xml.removeAttribute (name);
        }

        if (xml.hasAttribute (ParamIDs::windowWidth))
            xml.setAttribute (ParamIDs::windowWidth, NumberText::intAttribute (xml, ParamIDs::windowWidth, 0));

        // The value the tree holds for each parameter, from the last child with its ID (which
        // the reader made the only one). A parameter still at its default may have no value in
        // the tree: it keeps none.
        std::map<juce::String, std::optional<double>> values;
        for (auto* child : xml.getChildIterator())
            if (const auto id = child->getStringAttribute (idAttribute);
                isParamElement (*child) || params.getParameter (id) != nullptr)
            {
                auto& v = values[id];
                v = std::nullopt;
                if (child->hasAttribute (valueAttribute))
                    v = NumberText::doubleAttribute (*child, valueAttribute);
            }

        // The writer appends its own baseline last.
        std::unique_ptr<juce::XmlElement> baseline;
        if (auto* last = xml.getChildElement (xml.getNumChildElements() - 1))
            if (last->hasTagName (ParamIDs::presetBaseline))
                baseline = std::make_unique<juce::XmlElement> (*last);

        xml.deleteAllChildElements();

        for (const auto& [id, value] : values)
            if (params.getParameter (id) != nullptr)
            {
                auto* p = xml.createNewChildElement (ParamIDs::paramTag);
                p->setAttribute (idAttribute, id);
                if (value.has_value() && std::isfinite (*value))
                    p->setAttribute (valueAttribute, *value);
            }

        if (baseline != nullptr)
            xml.addChildElement (baseline.release());
    }
}

namespace StateChunk
{
    std::unique_ptr<juce::XmlElement> parametersOnlyXml (const juce::AudioProcessorValueTreeState& params)
    {
        auto xml = std::make_unique<juce::XmlElement> (ParamIDs::treeType);
        xml->setAttribute (ParamIDs::stateVersion, ParamIDs::stateSchemaVersion);
        xml->setAttribute (ParamIDs::formatKey, formatNumber);
        xml->setAttribute (ParamIDs::versionCode, ParamIDs::productVersionCode);

        for (auto* parameter : params.processor.getParameters())
            if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                if (const auto* raw = params.getRawParameterValue (p->paramID))
                {
                    auto* child = xml->createNewChildElement (ParamIDs::paramTag);
                    child->setAttribute (idAttribute, p->paramID);
                    child->setAttribute (valueAttribute, juce::var (raw->load()).toString());
                }

        xml->createNewChildElement (ParamIDs::presetBaseline);
        return xml;
    }

    juce::String formatBaselineValue (float value)
    {
        char text[64] {};
        const auto r = std::to_chars (text, text + sizeof (text) - 1, (double) value, std::chars_format::general, 9);
        return r.ec == std::errc() ? juce::String (text, (size_t) (r.ptr - text)) : juce::String();
    }

    juce::int64 leadingDecimal (const juce::String& text)
    {
        juce::int64 v = 0;
        for (auto p = text.getCharPointer(); *p >= '0' && *p <= '9'; ++p)
        {
            const auto digit = (juce::int64) (*p - '0');
            if (v > (std::numeric_limits<juce::int64>::max() - digit) / 10)
                return 0;
            v = v * 10 + digit;
        }

        return v;
    }

    std::unique_ptr<juce::XmlElement> createXml (juce::ValueTree copy, const LoadedPreset& loaded,
                                                 const ValueMap& baseline,
                                                 const juce::AudioProcessorValueTreeState& params)
    {
        copy.setProperty (ParamIDs::stateVersion, ParamIDs::stateSchemaVersion, nullptr);
        copy.setProperty (ParamIDs::loadedName, loaded.name, nullptr);
        copy.setProperty (ParamIDs::loadedPath, loaded.key, nullptr);
        copy.setProperty (ParamIDs::loadedMtime, juce::String (loaded.mtimeMs), nullptr);
        copy.setProperty (ParamIDs::formatKey, formatNumber, nullptr);
        copy.setProperty (ParamIDs::versionCode, ParamIDs::productVersionCode, nullptr);

        auto xml = copy.createXml();
        if (xml == nullptr)
            return nullptr;

        // The keys just set are the first of their names; nothing the tree may have kept from
        // a restored element with repeated attributes is written beside them.
        PresetStore::dropRepeatedAttributes (*xml);

        // What is written is the value each parameter holds, whatever text the tree still
        // keeps from the restored state ("5abc", "0x10", an empty value).
        for (auto* child : xml->getChildIterator())
            if (isParamElement (*child))
                if (const auto id = child->getStringAttribute (idAttribute); params.getParameter (id) != nullptr)
                    if (const auto* raw = params.getRawParameterValue (id))
                        child->setAttribute (valueAttribute, juce::var (raw->load()).toString());

        removeFirstChildNamed (*xml, abSlotsTag);
        removeFirstChildNamed (*xml, ParamIDs::presetBaseline);

        std::map<juce::String, double> written;
        for (auto* child : xml->getChildIterator())
            if (isParamElement (*child))
                written[child->getStringAttribute (idAttribute)] = NumberText::doubleAttribute (*child, valueAttribute, 0.0);

        // Only where the baseline differs from the values in force; the reader fills in the rest
        // from the restored values.
        auto* stored = xml->createNewChildElement (ParamIDs::presetBaseline);
        for (const auto& [id, value] : baseline)
        {
            const auto it = written.find (id);
            const bool differsFromWritten = it == written.end() || ! sameBaselineValue (narrow (it->second), value);

            const auto* live = params.getParameter (id) != nullptr ? params.getRawParameterValue (id) : nullptr;
            const bool differsFromLive = live == nullptr || ! sameBaselineValue (live->load(), value);

            if (differsFromWritten && differsFromLive)
            {
                auto* v = stored->createNewChildElement (baselineEntryTag);
                v->setAttribute (idAttribute, id);
                v->setAttribute (baselineValueAttribute, formatBaselineValue (value));
            }
        }

        return xml;
    }

    void write (juce::ValueTree copy, const LoadedPreset& loaded, const ValueMap& baseline,
                const juce::AudioProcessorValueTreeState& params, juce::MemoryBlock& destData)
    {
        auto xml = createXml (std::move (copy), loaded, baseline, params);

        // Should the tree not convert, the host still gets the sound.
        if (xml == nullptr)
            xml = parametersOnlyXml (params);

        const auto wrap = [&]
        {
            destData.reset();
            juce::AudioProcessor::copyXmlToBinary (*xml, destData);
            return destData.getSize() <= (size_t) maxBytes;
        };

        if (wrap())
            return;

        keepOwnContent (*xml, params);
        if (wrap())
            return;

        xml->setAttribute (ParamIDs::loadedName, juce::String());
        xml->setAttribute (ParamIDs::loadedPath, juce::String());
        xml->setAttribute (ParamIDs::loadedMtime, "0");
        wrap();
    }

    std::optional<Parsed> parse (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& params,
                                 float transformersNow)
    {
        if (data == nullptr || sizeInBytes <= 0 || sizeInBytes > maxBytes)
            return std::nullopt;

        // Measured on the raw bytes: JUCE's parser recurses once per level.
        if (PresetStore::xmlNestingDepth (data, sizeInBytes) > PresetStore::maxXmlNestingDepth)
            return std::nullopt;

        auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (params.state.getType().toString()))
            return std::nullopt;

        // A root in another letter case is accepted, and becomes the tree's own type, which the
        // writer then writes.
        xml->setTagName (params.state.getType().toString());

        // A repeated attribute is malformed like any other: the first stays, so that every
        // check below and the tree see the same value.
        PresetStore::dropRepeatedAttributes (*xml);

        removeFirstChildNamed (*xml, abSlotsTag);

        // States from before the 15-item note divisions.
        bool legacy = false;
        if (xml->hasAttribute (ParamIDs::stateVersion))
        {
            legacy = NumberText::intAttribute (*xml, ParamIDs::stateVersion, 0) < firstNonLegacySchema;
        }
        else
        {
            bool versionExtra = false;
            for (auto* child : xml->getChildIterator())
                versionExtra = versionExtra
                            || (child->getTagName().equalsIgnoreCase (ParamIDs::extraTag)
                                && child->getStringAttribute (idAttribute) == ParamIDs::versionCode);

            legacy = ! versionExtra && NumberText::intAttribute (*xml, formatAttribute, 1) < 2;
        }

        // Transformers: off for a project saved before it existed; a state without any version
        // keeps what the instance has.
        bool hasTransformers = false;
        for (auto* child : xml->getChildIterator())
            hasTransformers = hasTransformers
                           || (isParamElement (*child) && child->getStringAttribute (idAttribute) == ParamIDs::transformers);

        if (! hasTransformers)
        {
            const bool predatesTransformers = xml->hasAttribute (ParamIDs::stateVersion)
                                           && NumberText::intAttribute (*xml, ParamIDs::stateVersion, 0) < firstSchemaWithTransformers;
            auto* p = xml->createNewChildElement (ParamIDs::paramTag);
            p->setAttribute (idAttribute, ParamIDs::transformers);
            p->setAttribute (valueAttribute, predatesTransformers ? 0.0 : (double) transformersNow);
        }

        // Values: IDs brought up to date, non-finite values dropped (the parameter then takes
        // its default), the old Division of legacy states moved onto the 15-item list. The
        // parameter tree takes a parameter's value from the last child with its ID, whatever
        // that child's tag: such children are checked like "PARAM" ones, and of repeated IDs
        // only the last entry stays, so that the migration below sees the value the tree takes.
        std::map<juce::String, juce::XmlElement*> lastOfId;
        std::vector<juce::XmlElement*> superseded;

        for (auto* child : xml->getChildIterator())
        {
            const auto stored = child->getStringAttribute (idAttribute);
            const bool tagged = isParamElement (*child);
            const auto id = tagged ? migrateParameterId (stored) : stored;

            if (! tagged && params.getParameter (id) == nullptr)
                continue;

            if (id != stored)
                child->setAttribute (idAttribute, id);

            if (child->hasAttribute (valueAttribute))
            {
                // An exponent too long for JUCE's own reader is written out as the number it
                // stands for, since the parameter tree reads the text with that reader.
                const double v = NumberText::doubleAttribute (*child, valueAttribute);
                if (! std::isfinite (v))
                    child->removeAttribute (valueAttribute);
                else if (legacy && id == ParamIDs::divisionOld)
                    child->setAttribute (valueAttribute, convertLegacyDivision (v));
                else if (NumberText::hasOverlongExponent (child->getStringAttribute (valueAttribute)))
                    child->setAttribute (valueAttribute, v);
            }

            if (id.isNotEmpty())
            {
                auto& last = lastOfId[id];
                if (last != nullptr)
                    superseded.push_back (last);
                last = child;
            }
        }

        for (auto* child : superseded)
            xml->removeChildElement (child, true);

        Parsed parsed;

        if (auto* stored = firstChildNamed (*xml, ParamIDs::presetBaseline))
        {
            parsed.baselineRead = true;

            for (auto* entry : stored->getChildIterator())
                if (entry->getTagName().equalsIgnoreCase (baselineEntryTag) && entry->hasAttribute (baselineValueAttribute))
                {
                    const auto id = migrateParameterId (entry->getStringAttribute (idAttribute));
                    const float value = narrow (NumberText::doubleAttribute (*entry, baselineValueAttribute));
                    if (params.getParameter (id) != nullptr && std::isfinite (value))
                        parsed.baseline[id] = value;
                }

            xml->removeChildElement (stored, true);
        }

        const int code = xml->hasAttribute (ParamIDs::versionCode)
                             ? std::max (0, NumberText::intAttribute (*xml, ParamIDs::versionCode, 0))
                             : 0;

        if (code < ParamIDs::productVersionCode)
        {
            // The baseline follows the same migration as the values.
            if (parsed.baselineRead)
            {
                ValueMap values;
                for (auto* child : xml->getChildIterator())
                    if (isParamElement (*child) && child->hasAttribute (valueAttribute))
                        values[child->getStringAttribute (idAttribute)] = narrow (NumberText::doubleAttribute (*child, valueAttribute));

                for (const auto& [id, value] : parsed.baseline)
                    values[id] = value;

                const auto before = values;
                if (! values.empty() && needsMigration (code))
                {
                    PresetMapValues view (values);
                    migrateStoredValues (code, view);
                }

                for (const auto& [id, value] : values)
                {
                    if (params.getParameter (id) == nullptr)
                        continue;

                    const auto it = before.find (id);
                    if (it == before.end() || it->second != value)
                        parsed.baseline[id] = value;
                    else if (parsed.baseline.count (id) != 0)
                        parsed.baseline[id] = value;
                }
            }

            if (needsMigration (code))
            {
                SessionValues view (*xml);
                migrateStoredValues (code, view);
            }
        }

        parsed.xml = std::move (xml);
        return parsed;
    }
}

} // namespace vorn
