#pragma once

#include "core/PresetRecord.h"

#include <juce_core/juce_core.h>

namespace vorn
{

/** Stored parameter values addressed by parameter ID, over which the version migration runs:
    the values of a host state or the values of a preset. */
class StoredValues
{
public:
    virtual ~StoredValues() = default;

    /** The stored value of id, or fallback when there is none. */
    virtual double get (const char* id, double fallback) const = 0;

    /** Stores value under id; a value that is not finite is ignored. */
    virtual void set (const char* id, double value) = 0;

    virtual bool has (const char* id) const = 0;
};

/** A view of a host state's XML: its "PARAM" children with "id" and "value". Owns nothing. */
class SessionValues final : public StoredValues
{
public:
    explicit SessionValues (juce::XmlElement& stateRoot) noexcept : root (stateRoot) {}

    double get (const char* id, double fallback) const override;
    void set (const char* id, double value) override;
    bool has (const char* id) const override;

private:
    juce::XmlElement* findParam (const char* id) const;

    juce::XmlElement& root;
};

/** A view of a preset's value map. Owns nothing. */
class PresetMapValues final : public StoredValues
{
public:
    explicit PresetMapValues (ValueMap& presetValues) noexcept : values (presetValues) {}

    double get (const char* id, double fallback) const override;
    void set (const char* id, double value) override;
    bool has (const char* id) const override;

private:
    ValueMap& values;
};

/** Version codes: 1.2.0 moved the note division onto the 15-item list. */
constexpr int migrationGateVersionCode = 66048;

/** True for data written before this version (66050, 1.2.2). */
bool needsMigration (int versionCode);

/** Brings values written by an older version up to date: before 1.2.0 only the old Division ID
    was stored, and its value (already on the 15-item list) moves into the new Division. */
void migrateStoredValues (int versionCode, StoredValues& values);

/** Maps an index of the 11-item old division list onto the 15-item list: the index rounded to
    the nearest integer (ties to even), below 0 → 4 ("1/4"), else min(i, 10) + 4. A value that is
    not a number maps to 4. */
double convertLegacyDivision (double oldIndex);

/** The current ID of a parameter ID that may have been renamed since the data was written;
    the ID itself when it was never renamed. */
juce::String migrateParameterId (const juce::String& id);

} // namespace vorn
