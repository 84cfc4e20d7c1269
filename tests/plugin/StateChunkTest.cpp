/*
 * Tests how PluginProcessor writes and reads its host state through StateChunk. A block is JUCE's
 * binary XML container: the magic "VC2!", a 32-bit little-endian text length, the XML text and a
 * zero byte. The tests build blocks by hand with state and param and restore them through
 * TestHost. They detect acceptance by the processor's state generation, which rises by one per
 * accepted restore. expectOwnOutputAccepted then checks that the writer's output fits the size
 * limit, restores into a fresh instance and is written back byte for byte. Groups cover the
 * format, size and nesting limits, legacy migration, where the loaded preset resolves, and locking
 * across threads.
 */
#include "core/ParamIDs.h"
#include "presets/PresetFile.h"
#include "presets/SavePlanning.h"
#include "plugin/StateChunk.h"
#include "platform/Platform.h"
#include "support/StateContainer.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/TestHost.h"
#include "presets/StoreFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

using namespace vorn;

namespace
{
    // Every hand-built state starts with this declaration, as the writer's own output does.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

    using StateContainer::wrap;

    /** A state document: the root with the given attributes and children. */
    juce::MemoryBlock state (const std::string& rootAttributes, const std::string& children,
                             const std::string& rootTag = "VORN")
    {
        // rootAttributes is inserted as written, so repeated or unknown attributes reach the
        // reader unchanged; wrap adds the container around the text.
        return wrap (declaration + "<" + rootTag + (rootAttributes.empty() ? "" : " " + rootAttributes) + ">" + children
                     + "</" + rootTag + ">");
    }

    std::string param (const juce::String& id, const std::string& value)
    {
        // A PARAM child with id and value attributes; the value text goes in as given.
        return "<PARAM id=\"" + id.toStdString() + "\" value=\"" + value + "\"/>";
    }

    std::unique_ptr<juce::XmlElement> unwrap (const juce::MemoryBlock& block)
    {
        // JUCE returns null when the magic, the length or the XML is wrong.
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    float raw (PluginProcessor& p, const juce::String& id)
    {
        return p.getValueTreeState().getRawParameterValue (id)->load();
    }

    // getDefaultValue is normalised; the range converts it to the plain value that raw reports.
    float defaultOf (PluginProcessor& p, const juce::String& id)
    {
        auto* param = p.getValueTreeState().getParameter (id);
        return param->convertFrom0to1 (param->getDefaultValue());
    }

    /** Restores block; true when the processor took it (a refused block changes nothing, so
        the restore counter is the witness). */
    bool restore (TestHost& host, const juce::MemoryBlock& block)
    {
        // A refused block leaves everything as it was, the generation included, so one step up
        // means it was taken.
        const int before = host.processor().getStateGeneration();
        host.restoreState (block);
        return host.processor().getStateGeneration() == before + 1;
    }

    /** What the processor writes restores into a fresh instance, which then writes the same. */
    void expectOwnOutputAccepted (TestHost& host)
    {
        // The writer must fit its own limit.
        const auto written = host.saveState();
        EXPECT_LE (written.getSize(), (size_t) StateChunk::maxBytes);

        TestHost other;
        ASSERT_TRUE (restore (other, written)) << "the reader refused the writer's own output";
        // Equal bytes show the write is stable: reading and writing again changes nothing.
        EXPECT_EQ (other.saveState(), written);
    }

    // Counts direct children only; an empty id matches any id.
    int countChildren (const juce::XmlElement& xml, const juce::String& tag, const juce::String& id = {})
    {
        int n = 0;
        for (auto* child : xml.getChildIterator())
            if (child->getTagName() == tag && (id.isEmpty() || child->getStringAttribute ("id") == id))
                ++n;
        return n;
    }

    /** A legal value of every parameter that differs from its default. */
    float movedValue (juce::RangedAudioParameter& p)
    {
        // Tries normalised points 0.37, 0.71, 0 and 1, snapped to legal values, and returns the
        // first that differs from the default; a parameter with one legal value returns its
        // default.
        const auto& range = p.getNormalisableRange();
        const float defaultValue = range.convertFrom0to1 (p.getDefaultValue());
        for (float x : { 0.37f, 0.71f, 0.0f, 1.0f })
        {
            const float v = range.snapToLegalValue (range.convertFrom0to1 (x));
            if (v != defaultValue)
                return v;
        }
        return defaultValue;
    }

    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 3000)
    {
        // Runs the message loop in 5 ms slices until done holds or the timeout passes, then asks
        // done once more, so a condition met at the last moment still counts.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return done();
    }
}

/** State tests that need the preset bank on disk (a fresh one per test). */
class HostState : public StoreTest
{
};

//==============================================================================
TEST (HostStateFormat, ContainerAndRootAsWritten)
{
    TestHost host;
    const auto block = host.saveState();
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Eight header bytes plus the final zero make nine bytes of container.
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (std::string ((const char*) bytes, 4), "VC2!");
    // Bytes 4 to 7 hold the text length, low byte first.
    const auto n = (size_t) bytes[4] | ((size_t) bytes[5] << 8) | ((size_t) bytes[6] << 16) | ((size_t) bytes[7] << 24);
    // The length counts the text only, not the header or the trailing zero.
    EXPECT_EQ (n, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const std::string text ((const char*) bytes + 8, n);
    EXPECT_EQ (text.rfind (declaration, 0), 0u);
    // The writer puts the whole document on one line.
    EXPECT_EQ (text.find ('\n'), std::string::npos);

    // The block must also read back through JUCE's own reader.
    const auto xml = unwrap (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VORN");

    // A fresh instance writes these root attributes in this order.
    const juce::StringArray expectedOrder { "ov_vorn_version", "vorn_loadedname", "vorn_loadedpath",
                                            "vorn_loadedmtime", "vornfmt", "ov_vorn_versioncode" };
    ASSERT_EQ (xml->getNumAttributes(), expectedOrder.size());
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), expectedOrder[i]);

    EXPECT_EQ (xml->getStringAttribute ("ov_vorn_version"), "17");
    // A fresh instance has loaded the startup Default, by name only.
    EXPECT_EQ (xml->getStringAttribute ("vorn_loadedname"), host.processor().getLoadedName());
    // An empty key and a time of 0 go with a Default loaded by name only.
    EXPECT_EQ (xml->getStringAttribute ("vorn_loadedpath"), "");
    EXPECT_EQ (xml->getStringAttribute ("vorn_loadedmtime"), "0");
    EXPECT_EQ (xml->getStringAttribute ("vornfmt"), "1");
    EXPECT_EQ (xml->getStringAttribute ("ov_vorn_versioncode"), "66050");

    // Every parameter once, then exactly one baseline, last.
    EXPECT_EQ (countChildren (*xml, "PARAM"), ParamIDs::numParameters);
    for (const auto& id : host.processor().getParameterIds())
        EXPECT_EQ (countChildren (*xml, "PARAM", id), 1) << id;
    EXPECT_EQ (countChildren (*xml, "PresetBaseline"), 1);
    // The baseline is the last child, and empty because the values are the ones just loaded.
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "PresetBaseline");
    EXPECT_EQ (xml->getChildByName ("PresetBaseline")->getNumChildElements(), 0);
}

TEST (HostStateFormat, AKeyTheTreeHoldsKeepsItsPlace)
{
    TestHost host;
    // zz is unknown to the plug-in, and vornfmt comes before the version, unlike the writer's own
    // order.
    ASSERT_TRUE (restore (host, state ("vornfmt=\"1\" zz=\"q\" ov_vorn_version=\"17\"", param (ParamIDs::output, "-2"))));

    const auto xml = unwrap (host.saveState());
    // The restored keys keep their order; the writer's keys the block lacked follow them.
    const juce::StringArray expectedOrder { "vornfmt", "zz", "ov_vorn_version", "vorn_loadedname",
                                            "vorn_loadedpath", "vorn_loadedmtime", "ov_vorn_versioncode" };
    ASSERT_EQ (xml->getNumAttributes(), expectedOrder.size());
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), expectedOrder[i]);
    EXPECT_EQ (xml->getStringAttribute ("zz"), "q");
}

TEST (HostStateFormat, BaselineValuesWithNineSignificantDigits)
{
    // Nine significant digits bring any float back exactly, and trailing zeros and a needless
    // point are dropped: 0.3f prints as 0.300000012, and 123456789 as its nearest float,
    // 123456792.
    const std::vector<std::pair<float, std::string>> cases {
        { 0.3f, "0.300000012" }, { 10.0f, "10" }, { -24.0f, "-24" }, { 0.0f, "0" },
        { 8.0f, "8" }, { -6.5f, "-6.5" }, { 1.0e-10f, "1.00000001e-10" }, { 123456789.0f, "123456792" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (StateChunk::formatBaselineValue (value), juce::String (text)) << value;
}

TEST (HostStateFormat, LeadingDecimal)
{
    // Only a run of digits at the very start counts: "12abc" gives 12. A sign or a leading blank
    // gives 0, and a value above the largest int64 gives 0 rather than a wrapped number.
    const std::vector<std::pair<std::string, juce::int64>> cases {
        { "1234567890123", 1234567890123 }, { "12abc", 12 }, { "abc", 0 }, { "", 0 }, { "-5", 0 },
        { " 7", 0 }, { "9223372036854775807", 9223372036854775807 }, { "9223372036854775808", 0 },
        { "99999999999999999999999", 0 },
    };

    for (const auto& [text, value] : cases)
        EXPECT_EQ (StateChunk::leadingDecimal (juce::String (text)), value) << text;
}

//==============================================================================
TEST_F (HostState, RoundTripIntoASecondProcessor)
{
    TestHost host;
    auto& p = host.processor();

    // Every parameter away from its default.
    for (const auto& id : p.getParameterIds())
        host.setParameter (id, movedValue (host.parameter (id)));
    // Checks that movedValue found a value other than the default for every parameter.
    for (const auto& id : p.getParameterIds())
        ASSERT_NE (raw (p, id), defaultOf (p, id)) << id;

    // A preset in the bank, loaded; then one control moved away from it.
    const auto file = inBank ("Drums/Kit.VORNPreset");
    // The values captured as "Kit" go into a preset file with a fixed modification time, then are
    // applied and marked loaded.
    const auto record = p.captureValues ("Kit", {});
    ASSERT_TRUE (PresetStore::writePresetFile (file, record, nullptr));
    setWriteTimeMs (file, 1700000000123);
    p.applyPreset (record, "Kit");
    p.setLoadedPreset (file, "Kit");
    ASSERT_EQ (p.getLoadedMtimeMs(), 1700000000123);

    const float presetOutput = raw (p, ParamIDs::output);
    // Moving output 1.5 away from the preset makes it the only control that differs from the
    // baseline.
    host.setParameter (ParamIDs::output, presetOutput + 1.5f);

    const auto saved = host.saveState();
    const auto xml = unwrap (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("vorn_loadedname"), "Kit");
    // The path is stored relative to the bank, and the time as the file had it.
    EXPECT_EQ (xml->getStringAttribute ("vorn_loadedpath"), "Drums/Kit.VORNPreset");
    EXPECT_EQ (xml->getStringAttribute ("vorn_loadedmtime"), "1700000000123");

    // The baseline is stored only where it differs from the values in force: the moved control.
    const auto* stored = xml->getChildByName ("PresetBaseline");
    ASSERT_NE (stored, nullptr);
    ASSERT_EQ (stored->getNumChildElements(), 1);
    EXPECT_EQ (stored->getChildElement (0)->getStringAttribute ("id"), ParamIDs::output);
    EXPECT_EQ (stored->getChildElement (0)->getStringAttribute ("v"), StateChunk::formatBaselineValue (presetOutput));

    // The file changes after the project was saved: the restore keeps the time of the save.
    setWriteTimeMs (file, 1700000099999);

    TestHost second;
    auto& q = second.processor();
    ASSERT_TRUE (restore (second, saved));

    // The second processor takes every value, the loaded file, the stored time and the baseline.
    for (const auto& id : p.getParameterIds())
        EXPECT_EQ (raw (q, id), raw (p, id)) << id;
    EXPECT_EQ (q.getLoadedName(), "Kit");
    EXPECT_EQ (q.getLoadedFile(), file);
    EXPECT_EQ (q.getLoadedMtimeMs(), 1700000000123);
    EXPECT_EQ (q.getBaseline(), p.getBaseline());
    EXPECT_EQ (q.getBaseline().at (ParamIDs::output), presetOutput);

    // Restored on the message thread: both A/B slots at once, with the name and the baseline.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (q.abCompare().initialised[(size_t) i]);
        EXPECT_EQ (q.abCompare().labels[(size_t) i], "Kit");
        EXPECT_EQ (q.abCompare().baselines[(size_t) i], p.getBaseline());
    }

    // Writing the restored state gives the same bytes.
    EXPECT_EQ (second.saveState(), saved);
}

TEST_F (HostState, BaselineIsEmptyRightAfterALoadAndHoldsOneMovedControl)
{
    TestHost host;
    auto& p = host.processor();
    host.setParameter (ParamIDs::mix, 30.0f);
    // Applying captured values makes the baseline equal to the values, so no entry is stored.
    p.applyPreset (p.captureValues ("Pad", {}), "Pad");

    auto xml = unwrap (host.saveState());
    ASSERT_NE (xml->getChildByName ("PresetBaseline"), nullptr);
    EXPECT_EQ (xml->getChildByName ("PresetBaseline")->getNumChildElements(), 0);

    // Mix moves to 55.5, and its baseline entry keeps the preset's 30.
    host.setParameter (ParamIDs::mix, 55.5f);
    xml = unwrap (host.saveState());
    const auto* stored = xml->getChildByName ("PresetBaseline");
    ASSERT_EQ (stored->getNumChildElements(), 1);
    EXPECT_EQ (stored->getChildElement (0)->getTagName(), "V");
    EXPECT_EQ (stored->getChildElement (0)->getStringAttribute ("id"), ParamIDs::mix);
    EXPECT_EQ (stored->getChildElement (0)->getStringAttribute ("v"), "30");

    // Moving it back empties the stored baseline again.
    host.setParameter (ParamIDs::mix, 30.0f);
    xml = unwrap (host.saveState());
    EXPECT_EQ (xml->getChildByName ("PresetBaseline")->getNumChildElements(), 0);
}

TEST_F (HostState, ABaselineOfMinusZeroKeepsItsSign)
{
    // A baseline of -0 where the control holds 0, and of 0 where it holds -0: each comes back
    // with its own sign after one save and restore more.
    struct Case
    {
        const char* baseline;
        const char* value;
    };

    for (const auto& c : { Case { "-0", "0" }, Case { "0", "-0" } })
    {
        SCOPED_TRACE (c.baseline);
        // The product's current version code, so no migration touches the values.
        const auto version = "ov_vorn_version=\"" + std::to_string (ParamIDs::productVersionCode) + "\"";
        TestHost first;
        // input holds one zero and the baseline the other; -0 == 0, so only the sign tells them
        // apart.
        ASSERT_TRUE (restore (first, state (version, param (ParamIDs::input, c.value) + "<PresetBaseline><V id=\""
                                                         + ParamIDs::input.toStdString() + "\" v=\"" + c.baseline
                                                         + "\"/></PresetBaseline>")));
        const bool negative = c.baseline[0] == '-';
        ASSERT_EQ (std::signbit (first.processor().getBaseline().at (ParamIDs::input)), negative);

        TestHost second;
        ASSERT_TRUE (restore (second, first.saveState()));
        const auto restored = second.processor().getBaseline().at (ParamIDs::input);
        // Equal to zero and with the sign it had: the writer stored the baseline even though it
        // compares equal to the value.
        EXPECT_EQ (restored, 0.0f);
        EXPECT_EQ (std::signbit (restored), negative);
    }
}

//==============================================================================
TEST (HostStateLimits, SizeOfTheBlock)
{
    // A valid state padded to an exact size with a property of no meaning.
    const auto ofSize = [] (size_t total)
    {
        // Fills a pad attribute so the block is exactly total bytes: nine bytes of container, then
        // head, the x's and tail.
        const std::string head = declaration + "<VORN pad=\"";
        const std::string tail = "\">" + param (ParamIDs::output, "-5") + "</VORN>";
        const size_t text = total - 9;
        return wrap (head + std::string (text - head.size() - tail.size(), 'x') + tail);
    };

    {
        TestHost host;
        // 65536 bytes is the largest block taken.
        const auto block = ofSize (65536);
        ASSERT_EQ (block.getSize(), 65536u);
        EXPECT_TRUE (restore (host, block));
        EXPECT_EQ (raw (host.processor(), ParamIDs::output), -5.0f);

        // The padding makes what the writer would write too big; the writer leaves out what the
        // plug-in does not own, and its output restores with the settings.
        const auto written = host.saveState();
        EXPECT_LE (written.getSize(), 65536u);
        EXPECT_FALSE (unwrap (written)->hasAttribute ("pad"));
        TestHost other;
        EXPECT_TRUE (restore (other, written));
        EXPECT_EQ (raw (other.processor(), ParamIDs::output), -5.0f);
    }

    {
        // The value a child of another tag gave a parameter survives the reduction too.
        TestHost host;
        const std::string head = declaration + "<VORN pad=\"";
        const std::string tail = "\"><Other id=\"ov_vorn_mix_s\" value=\"12\"/></VORN>";
        // An Other child with mix's ID sets mix to 12, and that value must survive when the writer
        // drops foreign content.
        ASSERT_TRUE (restore (host, wrap (head + std::string (65536 - 9 - head.size() - tail.size(), 'x') + tail)));
        EXPECT_EQ (raw (host.processor(), ParamIDs::mix), 12.0f);

        TestHost other;
        ASSERT_TRUE (restore (other, host.saveState()));
        EXPECT_EQ (raw (other.processor(), ParamIDs::mix), 12.0f);
    }

    // One byte over the limit and an empty block are both refused, and output keeps its 3.
    for (const auto& block : { ofSize (65537), juce::MemoryBlock() })
    {
        TestHost host;
        host.setParameter (ParamIDs::output, 3.0f);
        EXPECT_FALSE (restore (host, block)) << block.getSize();
        EXPECT_EQ (raw (host.processor(), ParamIDs::output), 3.0f);
    }

    TestHost host;
    // Null data with a size: nothing is restored and the generation stays 0.
    host.processor().setStateInformation (nullptr, 100);
    EXPECT_EQ (host.processor().getStateGeneration(), 0);
}

TEST (HostStateLimits, WriterNeverExceedsTheLimitWithLongForeignText)
{
    // Every character outside plain ASCII is written as a character reference, several times
    // its size: a state near the limit with such text restores, and what the processor then
    // writes must still be accepted.
    std::string text;
    // 30000 two-byte characters, each written back as a character reference several bytes long.
    while (text.size() < 60000)
        text += "\xc3\xa9";   // é

    TestHost host;
    // A long foreign note attribute, a loaded name and a Custom child, next to bits of 4.
    ASSERT_TRUE (restore (host, state ("ov_vorn_version=\"17\" note=\"" + text + "\" vorn_loadedname=\"Pad\"",
                                       param (ParamIDs::bits, "4") + "<Custom t=\"" + text.substr (0, 100) + "\"/>")));
    EXPECT_EQ (host.processor().getLoadedName(), "Pad");
    expectOwnOutputAccepted (host);
    EXPECT_EQ (raw (host.processor(), ParamIDs::bits), 4.0f);

    // A loaded preset key that cannot fit either: the name and key go, the sound stays.
    TestHost keyHost;
    // A key of 40000 characters, half of them the control character 0x7f, together with a loaded
    // name.
    ASSERT_TRUE (restore (keyHost, state ("vorn_loadedname=\"Pad\" vorn_loadedpath=\"" + std::string (20000, 'k')
                                              + std::string (20000, '\x7f') + ".VORNPreset\"",
                                          param (ParamIDs::mix, "20"))));
    expectOwnOutputAccepted (keyHost);
}

TEST (HostStateLimits, NestingDepth)
{
    // Builds the root plus levels − 1 nested n elements, so nested (64, "") is 64 levels deep
    // counting the root; with closed false the elements are never closed.
    const auto nested = [] (int levels, const std::string& attribute, bool closed = true)
    {
        std::string open, close;
        for (int i = 1; i < levels; ++i)
        {
            open += "<n" + attribute + ">";
            if (closed)
                close = "</n>" + close;
        }
        return state ("", param (ParamIDs::output, "-7") + open + close);
    };

    // Seventy "<a" in a value, more than the depth limit if they were counted.
    std::string manyOpenings;
    for (int i = 0; i < 70; ++i)
        manyOpenings += "<a";

    struct Case { const char* what; juce::MemoryBlock block; bool accepted; };
    const std::vector<Case> cases {
        { "64 levels", nested (64, ""), true },
        { "65 levels", nested (65, ""), false },
        { "65 levels, each hiding a \"/>\" in a value", nested (65, " x=\"/>\""), false },
        { "values full of \"<a\" do not count", nested (3, " x=\"" + manyOpenings + "\""), true },
        { "20000 unclosed levels within the size limit", nested (20000, "", false), false },
        // JUCE's parser would loop forever on these, growing its memory.
        { "a processing instruction before text", state ("", param (ParamIDs::output, "-7") + "<n><?pi?>text</n>"), false },
        { "the same after a comment", state ("", param (ParamIDs::output, "-7") + "<n><?pi?><!-- c -->x</n>"), false },
        { "a processing instruction before markup", state ("", param (ParamIDs::output, "-7") + "<n><?pi?> <m/></n>"), true },
        { "markup in a comment and CDATA does not count",
          state ("", param (ParamIDs::output, "-7") + "<!--" + std::string (300, '<') + "a>--><n><![CDATA["
                         + std::string (200, '<') + "b>]]></n>"),
          true },
    };

    // A refused block leaves output at its default of 0; an accepted one sets -7.
    for (const auto& c : cases)
    {
        TestHost host;
        EXPECT_EQ (restore (host, c.block), c.accepted) << c.what;
        EXPECT_EQ (raw (host.processor(), ParamIDs::output), c.accepted ? -7.0f : 0.0f) << c.what;
        if (c.accepted)
            expectOwnOutputAccepted (host);
    }
}

TEST (HostStateLimits, RootTagAndContainer)
{
    struct Case { const char* what; juce::MemoryBlock block; bool accepted; };
    // The first magic byte changed.
    auto badMagic = state ("", param (ParamIDs::output, "-4"));
    static_cast<char*> (badMagic.getData())[0] = 'X';
    // Bytes 4 to 7, the length field, set to zero.
    auto zeroLength = state ("", param (ParamIDs::output, "-4"));
    for (int i = 4; i < 8; ++i)
        static_cast<char*> (zeroLength.getData())[i] = 0;

    // The root tag matches VORN in any letter case and nothing else; the byte 0xff is not valid
    // UTF-8.
    const std::vector<Case> cases {
        { "VORN", state ("", param (ParamIDs::output, "-4")), true },
        { "vorn in lower case", state ("", param (ParamIDs::output, "-4"), "vorn"), true },
        { "another root", state ("", param (ParamIDs::output, "-4"), "VORNX"), false },
        { "a preset's root with another name", state ("", param (ParamIDs::output, "-4"), "Other"), false },
        { "not a wrapped block", badMagic, false },
        { "a length field of 0", zeroLength, false },
        { "no XML", wrap ("not xml at all"), false },
        { "text that is not UTF-8", wrap (declaration + "<VORN a=\"\xff\">" + param (ParamIDs::output, "-4") + "</VORN>"), false },
    };

    for (const auto& c : cases)
    {
        TestHost host;
        // Output at 2 first, so a refused block is seen to leave it there.
        host.setParameter (ParamIDs::output, 2.0f);
        EXPECT_EQ (restore (host, c.block), c.accepted) << c.what;
        EXPECT_EQ (raw (host.processor(), ParamIDs::output), c.accepted ? -4.0f : 2.0f) << c.what;
        if (c.accepted)
            expectOwnOutputAccepted (host);
    }
}

//==============================================================================
TEST (HostStateMigration, LegacyStates)
{
    // The old and the new Division parameters.
    const auto& oldDiv = ParamIDs::divisionOld;
    const auto& newDiv = ParamIDs::division;

    // transformersBefore is set on the instance before the restore; the last three fields are the
    // values expected after it.
    struct Case
    {
        const char* what;
        std::string attributes, children;
        float transformersBefore;
        float divisionOld, division, transformers;
    };

    // Reading the table: a schema 15 state with old Division 6 gives new Division 10, and schema
    // 16 keeps 6. An old value of 2.5 rounds to 2 and gives 6, and 3.5 rounds to 4 and gives 8.
    // Values above and below the old list give 14 and 4.
    const std::vector<Case> cases {
        { "schema 15 without a version code: converted, then moved", "ov_vorn_version=\"15\"",
          param (oldDiv, "6"), 1.0f, 6.0f, 10.0f, 0.0f },
        { "schema 16: not converted, still moved", "ov_vorn_version=\"16\"", param (oldDiv, "6"), 1.0f, 6.0f, 6.0f, 0.0f },
        { "version code 66050: left alone", "ov_vorn_version=\"17\" ov_vorn_versioncode=\"66050\"",
          param (oldDiv, "3"), 0.0f, 3.0f, 10.0f, 0.0f },
        { "version code 66048 passes the bound but the migration changes nothing",
          "ov_vorn_version=\"17\" ov_vorn_versioncode=\"66048\"", param (oldDiv, "3"), 1.0f, 3.0f, 10.0f, 1.0f },
        { "no version at all: legacy, and Transformers stays as the instance has it", "",
          param (oldDiv, "6"), 1.0f, 6.0f, 10.0f, 1.0f },
        { "no version, format 2: not legacy", "fmt=\"2\"", param (oldDiv, "6"), 0.0f, 6.0f, 6.0f, 0.0f },
        { "no version, a version-code EXTRA: not legacy",
          "", param (oldDiv, "6") + "<EXTRA id=\"ov_vorn_versioncode\" value=\"66050\"/>", 1.0f, 6.0f, 6.0f, 1.0f },
        { "both divisions stored: nothing moves", "ov_vorn_version=\"16\"", param (oldDiv, "6") + param (newDiv, "3"),
          1.0f, 6.0f, 3.0f, 0.0f },
        { "an unreadable schema counts as 0", "ov_vorn_version=\"abc\"", param (oldDiv, "6"), 1.0f, 6.0f, 10.0f, 0.0f },
        { "ties to even: 2.5 is 2", "ov_vorn_version=\"15\"", param (oldDiv, "2.5"), 1.0f, 6.0f, 6.0f, 0.0f },
        { "ties to even: 3.5 is 4", "ov_vorn_version=\"15\"", param (oldDiv, "3.5"), 1.0f, 6.0f, 8.0f, 0.0f },
        { "above the old list", "ov_vorn_version=\"15\"", param (oldDiv, "12"), 1.0f, 6.0f, 14.0f, 0.0f },
        { "below the old list", "ov_vorn_version=\"15\"", param (oldDiv, "-2"), 1.0f, 6.0f, 4.0f, 0.0f },
        { "Transformers stored is kept", "ov_vorn_version=\"15\"", param (oldDiv, "0") + param (ParamIDs::transformers, "1"),
          0.0f, 6.0f, 4.0f, 1.0f },
        { "repeated old Division: the last one counts everywhere", "ov_vorn_version=\"16\"",
          param (oldDiv, "3") + param (oldDiv, "8"), 1.0f, 6.0f, 8.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestHost host;
        auto& p = host.processor();
        // Transformers is set first so the table shows whether the restore changed it.
        host.setParameter (ParamIDs::transformers, c.transformersBefore);

        ASSERT_TRUE (restore (host, state (c.attributes, c.children)));
        EXPECT_EQ (raw (p, oldDiv), c.divisionOld);
        EXPECT_EQ (raw (p, newDiv), c.division);
        EXPECT_EQ (raw (p, ParamIDs::transformers), c.transformers);
        // The engine receives the same Transformers value as the tree.
        EXPECT_EQ (p.getEngine().getParameter (EngineParameter::transformers), c.transformers);
        expectOwnOutputAccepted (host);
    }
}

TEST (HostStateMigration, BaselineFollowsTheMigration)
{
    // The baseline holds an old Division of 3 while the values hold 6: the migration moves both.
    TestHost host;
    auto& p = host.processor();
    // Schema 16, so old Division 6 moves to the new one; the baseline's old Division of 3 must
    // move with it.
    ASSERT_TRUE (restore (host, state ("ov_vorn_version=\"16\"",
                                       param (ParamIDs::divisionOld, "6") + param (ParamIDs::output, "-3")
                                           + "<PresetBaseline><V id=\"ov_vorn_division_s\" v=\"3\"/>"
                                             "<V id=\"ov_vorn_output_s\" v=\"-1\"/></PresetBaseline>")));

    EXPECT_EQ (raw (p, ParamIDs::division), 6.0f);
    EXPECT_EQ (raw (p, ParamIDs::divisionOld), 6.0f);

    const auto baseline = p.getBaseline();
    // The baseline has one entry per parameter; those it lacked, like mix, take the values in
    // force.
    EXPECT_EQ (baseline.size(), (size_t) ParamIDs::numParameters);
    EXPECT_EQ (baseline.at (ParamIDs::division), 3.0f);
    // The baseline's old Division takes the value in force, 6.
    EXPECT_EQ (baseline.at (ParamIDs::divisionOld), 6.0f);
    EXPECT_EQ (baseline.at (ParamIDs::output), -1.0f);
    EXPECT_EQ (baseline.at (ParamIDs::mix), raw (p, ParamIDs::mix));
    expectOwnOutputAccepted (host);
}

TEST (HostStateMigration, NonFiniteAndRepeatedValues)
{
    TestHost host;
    auto& p = host.processor();
    // Non-default values first, so a fall back to the default can be seen.
    host.setParameter (ParamIDs::output, 5.0f);
    host.setParameter (ParamIDs::input, 5.0f);
    host.setParameter (ParamIDs::mix, 5.0f);

    // 1e400 overflows a double to infinity; 1e300 is finite but far beyond holdSegment's range;
    // bits appears twice.
    ASSERT_TRUE (restore (host, state ("ov_vorn_version=\"17\" ov_vorn_versioncode=\"66050\"",
                                       param (ParamIDs::output, "nan") + param (ParamIDs::input, "inf")
                                           + param (ParamIDs::mix, "1e400") + param (ParamIDs::bits, "3")
                                           + param (ParamIDs::bits, "5") + param (ParamIDs::holdSegment, "1e300")
                                           + "<PresetBaseline><V id=\"ov_vorn_model_s\" v=\"inf\"/>"
                                             "<V id=\"ov_vorn_rate_s\" v=\"nan\"/><V id=\"ov_vorn_hold_s\" v=\"1e300\"/>"
                                             "<V id=\"ov_vorn_nothing_s\" v=\"1\"/><V id=\"ov_vorn_bits_s\" v=\"2\"/>"
                                             "</PresetBaseline>")));

    // A value that is not finite is dropped: the parameter takes its default.
    EXPECT_EQ (raw (p, ParamIDs::output), defaultOf (p, ParamIDs::output));
    EXPECT_EQ (raw (p, ParamIDs::input), defaultOf (p, ParamIDs::input));
    EXPECT_EQ (raw (p, ParamIDs::mix), defaultOf (p, ParamIDs::mix));
    // A finite value beyond the range is clamped by the parameter.
    EXPECT_EQ (raw (p, ParamIDs::holdSegment), 90.0f);
    // Of repeated IDs the last counts, and only that one is written back.
    EXPECT_EQ (raw (p, ParamIDs::bits), 5.0f);

    // Baseline entries that are not finite, beyond a float or of no parameter are ignored.
    const auto baseline = p.getBaseline();
    EXPECT_EQ (baseline.size(), (size_t) ParamIDs::numParameters);
    // Baseline entries of infinity, NaN and 1e300 (beyond a float) fall back to the values in
    // force, an unknown ID is ignored, and bits 2 is kept.
    EXPECT_EQ (baseline.at (ParamIDs::model), raw (p, ParamIDs::model));
    EXPECT_EQ (baseline.at (ParamIDs::rate), raw (p, ParamIDs::rate));
    EXPECT_EQ (baseline.at (ParamIDs::hold), raw (p, ParamIDs::hold));
    EXPECT_EQ (baseline.at (ParamIDs::bits), 2.0f);

    // The tree takes a value from any child with a parameter's ID: such a child is held to the
    // same rules, or a NaN would reach the parameter and the engine.
    TestHost other;
    auto& q = other.processor();
    other.setParameter (ParamIDs::output, 5.0f);
    // Children of another tag carrying a parameter's ID: the NaN one is held to the PARAM rules,
    // and the one with an unrelated ID is ignored.
    ASSERT_TRUE (restore (other, state ("", "<Other id=\"ov_vorn_output_s\" value=\"nan\"/>"
                                            "<Other id=\"ov_vorn_mix_s\" value=\"12\"/><Other id=\"unrelated\" value=\"nan\"/>")));
    EXPECT_EQ (raw (q, ParamIDs::output), defaultOf (q, ParamIDs::output));
    // The engine gets the default too, not the NaN.
    EXPECT_EQ (q.getEngine().getParameter (EngineParameter::output), defaultOf (q, ParamIDs::output));
    EXPECT_EQ (raw (q, ParamIDs::mix), 12.0f);
    expectOwnOutputAccepted (other);

    const auto xml = unwrap (host.saveState());
    // The repeated bits is written once, with the last value, 5.
    EXPECT_EQ (countChildren (*xml, "PARAM", ParamIDs::bits), 1);
    EXPECT_EQ (xml->getChildByAttribute ("id", ParamIDs::bits)->getDoubleAttribute ("value"), 5.0);
    expectOwnOutputAccepted (host);
}

TEST (HostStateMigration, OldSlotsAreDroppedAndForeignContentKept)
{
    TestHost host;
    // ABSlots is an old child the writer drops; the custom attribute and the Custom child are
    // foreign content kept as they are.
    ASSERT_TRUE (restore (host, state ("ov_vorn_version=\"17\" custom_key=\"kept\"",
                                       "<ABSlots><A x=\"1\"/></ABSlots>" + param (ParamIDs::output, "-1")
                                           + "<Custom a=\"b\"/>")));

    const auto xml = unwrap (host.saveState());
    EXPECT_EQ (xml->getChildByName ("ABSlots"), nullptr);
    EXPECT_EQ (xml->getStringAttribute ("custom_key"), "kept");
    ASSERT_NE (xml->getChildByName ("Custom"), nullptr);
    EXPECT_EQ (xml->getChildByName ("Custom")->getStringAttribute ("a"), "b");
    expectOwnOutputAccepted (host);
}

//==============================================================================
TEST_F (HostState, LoadedPresetResolvedInsideTheBankOnly)
{
    // Bank layout: a real preset, a folder named like a preset, a preset outside the bank and a
    // bank folder that links outside.
    writeText (inBank ("Drums/Kit.VORNPreset"), "x");
    inBank ("Odd.VORNPreset").createDirectory();
    const auto outside = TestSupport::isolatedHome().getChildFile ("Outside.VORNPreset");
    writeText (outside, "x");

    // A folder of the bank that is a link to a folder outside it, with a preset there.
    const auto elsewhere = TestSupport::isolatedHome().getChildFile ("elsewhere");
    writeText (elsewhere.getChildFile ("x.VORNPreset"), "x");
    // Shared inside the bank is a symbolic link to the elsewhere folder.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), inBank ("Shared").getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* what;
        std::string name, key, mtime;
        juce::String loadedName;
        juce::File loadedFile, missing;
        juce::int64 mtimeMs;
    };

    // A key resolves to loadedFile only for an existing regular preset file inside the bank not
    // reached through a link. A key inside the bank with no file there, or with a folder, becomes
    // missing; a key that leaves the bank or names another kind of file gives neither. The time
    // counts only with a loaded file and is read by leadingDecimal, so "1234567890123abc" gives
    // 1234567890123. The name loses blanks and control characters.
    const std::vector<Case> cases {
        { "no key: the name alone", "Pad", "", "5", "Pad", {}, {}, 0 },
        { "an existing preset, with the stored time", "Kit", "Drums/Kit.VORNPreset", "1234567890123abc", "Kit",
          inBank ("Drums/Kit.VORNPreset"), {}, 1234567890123 },
        { "a time without digits", "Kit", "Drums/Kit.VORNPreset", "x1", "Kit", inBank ("Drums/Kit.VORNPreset"), {}, 0 },
        { "a deleted preset is remembered as missing", "Gone", "Drums/Gone.VORNPreset", "9", "Gone", {},
          inBank ("Drums/Gone.VORNPreset"), 0 },
        { "a folder where the preset was", "Odd", "Odd.VORNPreset", "9", "Odd", {}, inBank ("Odd.VORNPreset"), 0 },
        { "a key that climbs out of the bank", "Out", "../Outside.VORNPreset", "9", "Out", {}, {}, 0 },
        { "a key that climbs out further down", "Out", "Drums/../../Outside.VORNPreset", "9", "Out", {}, {}, 0 },
        { "an absolute key", "Out", outside.getFullPathName().toStdString(), "9", "Out", {}, {}, 0 },
        { "a key through a link in the bank", "X", "Shared/x.VORNPreset", "9", "X", {}, {}, 0 },
        { "a key through a link, to nothing", "Y", "Shared/y.VORNPreset", "9", "Y", {}, {}, 0 },
        { "a key to another kind of file", "Txt", "Drums/Kit.txt", "9", "Txt", {}, {}, 0 },
        { "a name with control characters and blanks", "  Pad\x07 ", "", "0", "Pad", {}, {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestHost host;
        auto& p = host.processor();
        // A loaded preset set beforehand, so each case shows the restore replacing it.
        p.setLoadedPreset (inBank ("Drums/Kit.VORNPreset"), "Before");

        ASSERT_TRUE (restore (host, state ("vorn_loadedname=\"" + c.name + "\" vorn_loadedpath=\"" + c.key
                                               + "\" vorn_loadedmtime=\"" + c.mtime + "\"",
                                           param (ParamIDs::output, "-1"))));
        // Name, file, time and missing path all come from the block alone.
        EXPECT_EQ (p.getLoadedName(), c.loadedName);
        EXPECT_EQ (p.getLoadedFile(), c.loadedFile);
        EXPECT_EQ (p.getLoadedMtimeMs(), c.mtimeMs);
        EXPECT_EQ (p.getMissingLoadedPath(), c.missing);

        // The label of the A/B slots is the restored name, or INIT.
        EXPECT_EQ (p.abCompare().labels[0], c.loadedName.isEmpty() ? "INIT" : c.loadedName);

        // The writer stores what the reader resolved: the key of the file or of the missing one.
        const auto written = unwrap (host.saveState());
        const auto expectedKey = c.loadedFile != juce::File() ? PresetStore::favouriteKeyFor (c.loadedFile)
                                                              : PresetStore::favouriteKeyFor (c.missing);
        EXPECT_EQ (written->getStringAttribute ("vorn_loadedpath"), expectedKey);
        EXPECT_EQ (written->getStringAttribute ("vorn_loadedname"), c.loadedName);
        expectOwnOutputAccepted (host);
    }
}

TEST_F (HostState, EmptyNameRestoresAsInit)
{
    TestHost host;
    // No loaded name in the block.
    ASSERT_TRUE (restore (host, state ("", param (ParamIDs::output, "-1"))));
    EXPECT_EQ (host.processor().getLoadedName(), "");
    EXPECT_EQ (host.processor().abCompare().labels[0], "INIT");
    EXPECT_EQ (host.processor().abCompare().labels[1], "INIT");
}

//==============================================================================
TEST (HostStateThreads, RestoreOnAHostThreadSeedsTheSlotsOnTheMessageThread)
{
    TestHost source;
    auto& s = source.processor();
    // The preset is captured at -4 dB, then output moves to -8 dB: baseline -4, value -8.
    source.setParameter (ParamIDs::output, -4.0f);
    s.applyPreset (s.captureValues ("Lead", {}), "Lead");
    s.setLoadedPreset ({}, "Lead");
    source.setParameter (ParamIDs::output, -8.0f);
    const auto block = source.saveState();

    TestHost host;
    auto& p = host.processor();
    // Slots reset so the test sees whether and when the restore seeds them.
    p.abCompare().initialised = { false, false };
    p.abCompare().labels = { juce::String ("before"), juce::String ("before") };

    // The restore runs on a thread that is not the message thread.
    std::thread restoreThread ([&] { host.restoreState (block); });
    restoreThread.join();

    // Values and baseline are applied at once, on the restoring thread.
    EXPECT_EQ (p.getStateGeneration(), 1);
    EXPECT_EQ (raw (p, ParamIDs::output), -8.0f);
    EXPECT_EQ (p.getBaseline().at (ParamIDs::output), -4.0f);

    // The slots belong to the message thread: nothing happened to them yet.
    EXPECT_TRUE (PluginProcessorTestAccess::seedingPending (p));
    EXPECT_FALSE (p.abCompare().initialised[0]);
    EXPECT_FALSE (p.abCompare().initialised[1]);

    // Pumping the message loop lets the deferred seeding run.
    ASSERT_TRUE (pumpUntil ([&] { return p.abCompare().initialised[0] && p.abCompare().initialised[1]; }));
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (p.abCompare().labels[i], "Lead");
        EXPECT_EQ (p.abCompare().baselines[i], p.getBaseline());
        // Each slot holds the values in force, -8 dB, with the baseline's -4 kept apart.
        EXPECT_EQ (p.abCompare().slots[i].params.at (ParamIDs::output), -8.0f);
    }
    EXPECT_FALSE (PluginProcessorTestAccess::seedingPending (p));
}

TEST (HostStateThreads, StateLockIsHeldWheneverTheTreeIsEntered)
{
    // The parameter tree calls these listeners under its own lock. Each checks from another
    // thread that the state lock is held at that moment, which fixes the order: state lock,
    // then the tree's lock.
    struct Probe : juce::AudioProcessorValueTreeState::Listener, juce::ValueTree::Listener
    {
        explicit Probe (PluginProcessor& p) : processor (p) {}

        // The lock is tried from a second thread because a thread holding a juce::CriticalSection
        // can enter it again, which would hide whether it is held.
        void check()
        {
            bool held = false;
            std::thread other ([&] {
                held = ! processor.stateLock().tryEnter();
                if (! held)
                    processor.stateLock().exit();
            });
            other.join();
            // Counts each call as made with the lock held or free.
            ++(held ? heldCount : freeCount);
        }

        void parameterChanged (const juce::String&, float) override { check(); }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { check(); }

        PluginProcessor& processor;
        int heldCount = 0, freeCount = 0;
    };

    TestHost host;
    auto& p = host.processor();
    auto& tree = p.getValueTreeState();
    const auto block = state ("", param (ParamIDs::output, "-6") + param (ParamIDs::mix, "20"));

    Probe probe (p);
    // Parameter listeners see each value the restore writes.
    tree.addParameterListener (ParamIDs::output, &probe);
    tree.addParameterListener (ParamIDs::mix, &probe);
    ASSERT_TRUE (restore (host, block));
    EXPECT_GT (probe.heldCount, 0);
    // At least one call came, and none without the state lock held.
    EXPECT_EQ (probe.freeCount, 0);
    tree.removeParameterListener (ParamIDs::output, &probe);
    tree.removeParameterListener (ParamIDs::mix, &probe);

    // Saving flushes the parameters into the tree under the tree's lock.
    host.setParameter (ParamIDs::output, -2.0f);
    tree.state.addListener (&probe);
    probe.heldCount = probe.freeCount = 0;
    host.saveState();
    tree.state.removeListener (&probe);
    EXPECT_GT (probe.heldCount, 0);
    EXPECT_EQ (probe.freeCount, 0);
}

TEST (HostStateThreads, HostThreadsSaveAndRestoreWhileTheEditorAndAutomationRun)
{
    TestHost host;
    auto& p = host.processor();
    const auto a = state ("vorn_loadedname=\"A\"", param (ParamIDs::output, "-3"));
    const auto b = state ("vorn_loadedname=\"B\"", param (ParamIDs::output, "3") + "<PresetBaseline/>");

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };

    // The host thread alternates a and b 200 times, saving after each restore.
    std::thread hostThread ([&] {
        for (int i = 0; i < 200; ++i)
        {
            p.setStateInformation ((i % 2 == 0 ? a : b).getData(), (int) (i % 2 == 0 ? a : b).getSize());
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            ++restores;
        }
        stop = true;
    });

    // Meanwhile another thread keeps moving mix until the host thread is done.
    std::thread automation ([&] {
        for (int i = 0; ! stop; ++i)
            host.setParameter (ParamIDs::mix, (float) (i % 100));
    });

    // The message thread: what an editor reads, and the deferred seedings.
    while (! stop)
    {
        // Calls an editor makes on the message thread, racing the host thread.
        juce::ignoreUnused (p.getLoadedName(), p.getBaseline(), p.lacksWindowWidth(), p.getMissingLoadedPath());
        // Passes the generation just read, as an editor would with a baseline meant for that
        // state, while restores keep raising it.
        p.setBaselineIfGeneration ({ { ParamIDs::output, 1.0f } }, p.getStateGeneration());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    hostThread.join();
    automation.join();
    // 200 restores counted, the generation is 200, and the last one, with i = 199, was b, so the
    // name is B.
    EXPECT_EQ (restores.load(), 200);
    EXPECT_EQ (p.getStateGeneration(), 200);
    EXPECT_EQ (p.getLoadedName(), "B");
}

TEST (HostStateMigration, RepeatedAttributesKeepTheFirstWhereverTheyAre)
{
    // JUCE's parser keeps repeated attributes: the reader checked the first while the writer
    // wrote back the last, so the next load gave +24 dB, Bypass on, a legacy version or a key
    // that leaves the bank. The later repeats are dropped before anything uses the element.
    TestHost host;
    auto& p = host.processor();

    // Repeated attributes on the root and on PARAMs: the first of each counts, giving output 0,
    // bypass off, bits 2, input -3, schema 17 and the key Kit.VORNPreset.
    ASSERT_TRUE (restore (host, state ("ov_vorn_version=\"17\" ov_vorn_versioncode=\"66050\" ov_vorn_version=\"15\" "
                                       "vorn_loadedname=\"Kit\" vorn_loadedpath=\"Kit.VORNPreset\" "
                                       "vorn_loadedpath=\"../Outside.VORNPreset\"",
                                       "<PARAM id=\"ov_vorn_output_s\" value=\"0\" value=\"1e38\"/>"
                                       "<PARAM id=\"ov_vorn_bypass_b\" value=\"0\" value=\"1\"/>"
                                       "<PARAM id=\"ov_vorn_bits_s\" value=\"2\" value=\"nan\"/>"
                                       "<PARAM id=\"ov_vorn_input_s\" value=\"-3\" value=\"inf\"/>")));

    EXPECT_EQ (raw (p, ParamIDs::output), 0.0f);
    EXPECT_EQ (raw (p, ParamIDs::bypass), 0.0f);
    EXPECT_EQ (raw (p, ParamIDs::bits), 2.0f);
    EXPECT_EQ (raw (p, ParamIDs::input), -3.0f);

    const auto written = host.saveState();
    // The XML text between the eight header bytes and the final zero.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (written.getData()) + 8, (int) written.getSize() - 9);
    // Each key is looked up from both ends; equal first and last positions mean it occurs at most
    // once.
    for (const char* key : { "ov_vorn_version=", "vorn_loadedpath=", "value=\"1e38\"", "value=\"nan\"", "value=\"inf\"" })
    {
        SCOPED_TRACE (key);
        EXPECT_EQ (text.indexOf (key), text.lastIndexOf (key)) << "written once at most";
    }

    const auto xml = unwrap (written);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("ov_vorn_version"), "17");
    EXPECT_EQ (xml->getStringAttribute ("vorn_loadedpath"), "Kit.VORNPreset") << "the first, remembered as missing";

    // The next load gives what the first one checked.
    TestHost next;
    // A second load of the written state gives the same values.
    ASSERT_TRUE (restore (next, written));
    EXPECT_EQ (raw (next.processor(), ParamIDs::output), 0.0f);
    EXPECT_EQ (raw (next.processor(), ParamIDs::bypass), 0.0f);
    EXPECT_EQ (raw (next.processor(), ParamIDs::bits), 2.0f);
    EXPECT_EQ (raw (next.processor(), ParamIDs::input), -3.0f);
    expectOwnOutputAccepted (host);
}

TEST (HostStateFormat, ARootInLowerCaseIsWrittenBackAsVORN)
{
    TestHost host;
    // Root tag in lower case.
    ASSERT_TRUE (restore (host, state ("ov_vorn_version=\"17\"", param (ParamIDs::output, "-2"), "vorn")));
    EXPECT_EQ (raw (host.processor(), ParamIDs::output), -2.0f);

    const auto xml = unwrap (host.saveState());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VORN");
    expectOwnOutputAccepted (host);
}

TEST (HostStateFormat, ValueTextsThatAreNoPlainNumberAreWrittenAsTheValueHeld)
{
    // Value texts that are not plain numbers; the tree reads something from each, and the writer
    // must write back what it holds using only digits, point and minus.
    for (const char* text : { "5abc", "0x10", "", " 3", "2e", "+4" })
    {
        SCOPED_TRACE (text);
        TestHost host;
        auto& p = host.processor();
        ASSERT_TRUE (restore (host, state ("ov_vorn_version=\"17\" ov_vorn_versioncode=\"66050\"",
                                           param (ParamIDs::output, text))));

        const float held = raw (p, ParamIDs::output);
        const auto xml = unwrap (host.saveState());
        ASSERT_NE (xml, nullptr);
        const auto written = xml->getChildByAttribute ("id", ParamIDs::output)->getStringAttribute ("value");
        EXPECT_TRUE (written.isNotEmpty() && written.containsOnly ("0123456789.-")) << written;
        // The written text converts back to the held float exactly.
        EXPECT_EQ ((float) written.getDoubleValue(), held) << written;
        expectOwnOutputAccepted (host);
    }
}

TEST (HostStateFormat, WithoutTheTreeTheChunkStillCarriesEveryParameter)
{
    TestHost host;
    auto& p = host.processor();
    host.setParameter (ParamIDs::output, -4.5f);
    host.setParameter (ParamIDs::model, 2.0f);

    juce::MemoryBlock block;
    // An invalid ValueTree and empty other arguments: the writer takes every parameter from the
    // tree state itself.
    StateChunk::write (juce::ValueTree(), {}, {}, p.getValueTreeState(), block);
    ASSERT_GT (block.getSize(), 0u) << "never an empty chunk";

    const auto xml = unwrap (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VORN");
    EXPECT_EQ (countChildren (*xml, "PARAM"), ParamIDs::numParameters);
    EXPECT_EQ (xml->getStringAttribute ("ov_vorn_versioncode"), "66050");

    TestHost other;
    ASSERT_TRUE (restore (other, block));
    for (const auto& id : p.getParameterIds())
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (raw (other.processor(), id), raw (p, id));
    }
}

TEST_F (HostState, ALoadedPresetRenamedInLetterCaseReadsAsChangedNotMissing)
{
    // key is the stored path, onDisk the spelling on disk, and changed whether planSave should
    // report the loaded file as changed.
    struct Case { const char* what; const char* key; const char* onDisk; bool changed; };
    const Case cases[] = {
        { "the same spelling", "Drums/Kit.VORNPreset", "Drums/Kit.VORNPreset", false },
        { "the file renamed in letter case", "Drums/Kit.VORNPreset", "Drums/KIT.VORNPreset", true },
        { "the folder renamed in letter case", "Drums/Kit.VORNPreset", "DRUMS/Kit.VORNPreset", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        wipeHome();
        ASSERT_TRUE (root().createDirectory().wasOk());
        // The stored time is the file's own, so only letter case can set the cases apart.
        const auto file = writeText (inBank (c.onDisk), "x");
        juce::int64 mtime = 0;
        ASSERT_TRUE (Platform::lastWriteTimeMs (file, mtime));

        TestHost host;
        auto& p = host.processor();
        ASSERT_TRUE (restore (host, state ("vorn_loadedname=\"Kit\" vorn_loadedpath=\"" + std::string (c.key)
                                               + "\" vorn_loadedmtime=\"" + std::to_string (mtime) + "\"",
                                           param (ParamIDs::output, "-1"))));

        EXPECT_EQ (p.getMissingLoadedPath(), juce::File()) << "not missing";
        ASSERT_NE (p.getLoadedFile(), juce::File());
        // The loaded file sits in the same folder as the file on disk.
        EXPECT_TRUE (Platform::isSameFile (p.getLoadedFile().getParentDirectory(), file.getParentDirectory()));

        // Planning a save to the loaded file reports a change when the file name's case differs,
        // and no error when only the folder's case does.
        const auto plan = PresetStore::planSave (p.getLoadedFile(), p.getLoadedMtimeMs(), {}, false, "Kit");
        if (c.changed)
            EXPECT_TRUE (plan.error.startsWith ("Changed on disk since you loaded it")) << plan.error;
        else
            EXPECT_EQ (plan.error, "");
    }
}
