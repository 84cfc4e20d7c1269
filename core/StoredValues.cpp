/*
 * Implements the two StoredValues views and the version migration that runs over either of them.
 * SessionValues finds and edits the PARAM children of a host state's XML, and PresetMapValues
 * edits a preset's map of ID to float. migrateStoredValues only goes through has, get and set, so
 * the same step updates a saved session and a preset. The legacy division conversion and the
 * parameter-rename lookup stand on their own.
 */
#include "core/StoredValues.h"

#include "core/ParamIDs.h"

#include <cmath>
#include <map>

namespace vorn
{

juce::XmlElement* SessionValues::findParam (const char* id) const
{
    // This is a linear scan: the tag is matched ignoring case and the id exactly, so with
    // duplicate ids the first child serves both reads and writes.
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (ParamIDs::paramTag)
            && child->getStringAttribute ("id") == juce::StringRef (id))
            return child;

    return nullptr;
}

bool SessionValues::has (const char* id) const
{
    const auto* p = findParam (id);
    // A missing or non-finite value attribute counts as absent, so get returns the fallback for
    // it.
    return p != nullptr && p->hasAttribute ("value") && std::isfinite (p->getDoubleAttribute ("value"));
}

double SessionValues::get (const char* id, double fallback) const
{
    return has (id) ? findParam (id)->getDoubleAttribute ("value") : fallback;
}

void SessionValues::set (const char* id, double value)
{
    if (! std::isfinite (value))
        return;

    auto* p = findParam (id);
    if (p == nullptr)
    {
        p = root.createNewChildElement (ParamIDs::paramTag);
        p->setAttribute ("id", juce::String (id));
    }

    p->setAttribute ("value", juce::String (value));
}

bool PresetMapValues::has (const char* id) const
{
    return values.find (juce::String (id)) != values.end();
}

double PresetMapValues::get (const char* id, double fallback) const
{
    const auto it = values.find (juce::String (id));
    return it != values.end() ? (double) it->second : fallback;
}

void PresetMapValues::set (const char* id, double value)
{
    if (std::isfinite (value))
        values[juce::String (id)] = (float) value;
}

bool needsMigration (int versionCode)
{
    return versionCode < ParamIDs::productVersionCode;
}

void migrateStoredValues (int versionCode, StoredValues& values)
{
    if (versionCode >= migrationGateVersionCode)
        return;

    const char* oldId = ParamIDs::divisionOld.toRawUTF8();
    const char* newId = ParamIDs::division.toRawUTF8();

    // The move runs only when the old ID is present and the new one is not; afterwards the new ID
    // exists, so a second run changes nothing.
    if (values.has (oldId) && ! values.has (newId))
    {
        values.set (newId, values.get (oldId, 10.0));
        values.set (oldId, 6.0);
    }
}

double convertLegacyDivision (double oldIndex)
{
    if (std::isnan (oldIndex))
        return 4.0;

    // Round half to even without depending on the floating-point environment's rounding mode.
    double i = std::floor (oldIndex);
    const double fraction = oldIndex - i;
    // Worked numbers: 2.5 keeps 2 (result 6), 3.5 rises to 4 (result 8), -0.4 becomes 0 (result
    // 4), and 12.3 is capped at 10 (result 14). fmod of a negative odd i is -1, which is still
    // non-zero.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (i, 2.0) != 0.0))
        i += 1.0;

    if (i < 0.0)
        return 4.0;

    // With +infinity the fraction is NaN, so both tests fail and min gives 10, for a result of 14;
    // -infinity ends at the check below 0 and gives 4.
    return std::min (i, 10.0) + 4.0;
}

juce::String migrateParameterId (const juce::String& id)
{
    // Old ID → new ID, one row per parameter ever renamed. None has been so far.
    static const std::map<juce::String, juce::String> renamed;

    const auto it = renamed.find (id);
    // The table is empty, so every id comes back exactly as given.
    return it != renamed.end() ? it->second : id;
}

} // namespace vorn
