/*
 * Tests the helpers that read and move stored parameter values: the mapping of the old Division
 * index onto the fifteen-item list, the migration that moves the old Division value for older
 * version codes, the two value views (one over a session's XML, one over a preset's ValueMap) and
 * the parameter ID rename table. Both views offer has, get and set, and set in either drops values
 * that are not finite.
 */
#include "core/ParamIDs.h"
#include "core/StoredValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorn;

TEST (StoredValues, LegacyDivisionMapsOntoTheFifteenItemList)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double old; double expected; };
    // The old index is rounded half to even, clamped to 0..10 and raised by 4: 6 gives 10, 2.5
    // rounds to 2 and gives 6, 2.5001 rounds to 3 and gives 7. Anything above 10, including
    // infinity, gives 14; anything negative, negative infinity or NaN gives 4.
    const Case cases[] = {
        { 0.0, 4.0 },      // "1/4"
        { 6.0, 10.0 },     // "1/16"
        { 10.0, 14.0 },    // "1/32T"
        { 11.0, 14.0 }, { 250.0, 14.0 }, { inf, 14.0 },
        { -0.4, 4.0 }, { -1.0, 4.0 }, { -inf, 4.0 }, { std::nan (""), 4.0 },
        { 2.5, 6.0 },      // ties to even: 2
        { 3.5, 8.0 },      // ties to even: 4
        { -0.5, 4.0 },     // ties to even: 0
        { 0.5, 4.0 }, { 1.5, 6.0 }, { 2.4999, 6.0 }, { 2.5001, 7.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.old);
        EXPECT_EQ (convertLegacyDivision (c.old), c.expected);
    }
}

TEST (StoredValues, MigrationMovesTheOldDivisionOnlyForOlderVersions)
{
    struct Case
    {
        int code;
        ValueMap before;
        ValueMap after;
    };

    const auto& oldId = ParamIDs::divisionOld;
    const auto& newId = ParamIDs::division;

    // Below 66048 an old value on its own is copied unchanged to the new ID and the old ID is
    // reset to 6; a new value already present wins and the old one is left as it was. From 66048
    // on nothing moves.
    const Case cases[] = {
        { 0,     { { oldId, 10.0f } },                  { { oldId, 6.0f }, { newId, 10.0f } } },
        { 66047, { { oldId, 12.0f } },                  { { oldId, 6.0f }, { newId, 12.0f } } },
        { 66047, { { oldId, 12.0f }, { newId, 3.0f } }, { { oldId, 12.0f }, { newId, 3.0f } } },  // new one wins
        { 66047, { { newId, 3.0f } },                   { { newId, 3.0f } } },
        { 66047, {},                                    {} },
        { 66048, { { oldId, 12.0f } },                  { { oldId, 12.0f } } },   // 1.2.0 already had both
        { 66049, { { oldId, 12.0f } },                  { { oldId, 12.0f } } },
        { 66050, { { oldId, 12.0f } },                  { { oldId, 12.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        auto values = c.before;
        PresetMapValues view (values);
        migrateStoredValues (c.code, view);
        EXPECT_EQ (values, c.after);
    }

    // needsMigration draws its line at 66050, above the 66048 where the Division move stops.
    EXPECT_TRUE (needsMigration (0));
    EXPECT_TRUE (needsMigration (66048));
    EXPECT_TRUE (needsMigration (66049));
    EXPECT_FALSE (needsMigration (66050));
    EXPECT_FALSE (needsMigration (70000));
}

TEST (StoredValues, SessionValuesReadAndWriteParamChildren)
{
    auto xml = juce::parseXML ("<VORN><param id=\"a\" value=\"2.5\"/><PARAM id=\"b\"/><PARAM id=\"c\" value=\"nan\"/>"
                               "<PARAM id=\"d\" value=\"inf\"/><PARAM id=\"A\" value=\"9\"/><PARAM id=\"a\" value=\"7\"/></VORN>");
    ASSERT_NE (xml, nullptr);
    // Children are matched by tag without case and by id with case; the first child with an id
    // wins, and one with no value or a non-finite value counts as absent.
    SessionValues values (*xml);

    EXPECT_TRUE (values.has ("a"));             // the tag ignores case, the first child wins
    EXPECT_EQ (values.get ("a", -1.0), 2.5);
    EXPECT_FALSE (values.has ("b"));            // no value
    EXPECT_EQ (values.get ("b", -1.0), -1.0);
    EXPECT_FALSE (values.has ("c"));            // not finite
    EXPECT_EQ (values.get ("c", -1.0), -1.0);
    EXPECT_FALSE (values.has ("d"));
    EXPECT_TRUE (values.has ("A"));             // the id does not
    EXPECT_FALSE (values.has ("z"));

    // set fills in an existing child (b, which had no value) and appends a new PARAM child for an
    // unknown id; a NaN is dropped, so a keeps 2.5. The value 10 is written as "10".
    values.set ("b", 10.0);
    values.set ("z", 0.125);
    values.set ("a", std::numeric_limits<double>::quiet_NaN());

    EXPECT_EQ (xml->getChildByAttribute ("id", "b")->getStringAttribute ("value"), "10");
    auto* z = xml->getChildByAttribute ("id", "z");
    ASSERT_NE (z, nullptr);
    EXPECT_EQ (z->getTagName(), "PARAM");
    EXPECT_EQ (z->getStringAttribute ("value"), "0.125");
    EXPECT_EQ (values.get ("a", -1.0), 2.5) << "a value that is not finite is ignored";
}

TEST (StoredValues, PresetValuesViewTheValueMap)
{
    ValueMap map { { "a", 0.3f } };
    PresetMapValues values (map);

    EXPECT_TRUE (values.has ("a"));
    // The view widens the stored float, so the compare uses the float 0.3 widened to double rather
    // than 0.3 itself.
    EXPECT_EQ (values.get ("a", 0.0), (double) 0.3f);
    EXPECT_EQ (values.get ("b", 4.0), 4.0);

    values.set ("b", 1.5);
    // set narrows to float and skips the infinite value, so the map ends with two entries.
    values.set ("c", std::numeric_limits<double>::infinity());   // ignored
    EXPECT_EQ (map["b"], 1.5f);
    EXPECT_FALSE (values.has ("c"));
    EXPECT_EQ (map.size(), 2u);
}

TEST (StoredValues, ParameterIdsPassThroughTheRenameTable)
{
    // Every ID here, including an unknown and an empty one, comes back unchanged.
    for (const auto& id : { ParamIDs::bits, ParamIDs::divisionOld, ParamIDs::division, juce::String ("unknown"), juce::String() })
        EXPECT_EQ (migrateParameterId (id), id);
}
