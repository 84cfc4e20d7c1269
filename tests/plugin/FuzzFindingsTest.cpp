// Inputs the fuzzers found, reduced to what shows each fault (more of the state reader's are in
// StateChunkTest). Each used to hang, to read a value that is not finite, or to reach undefined
// behaviour inside JUCE's number readers.

#include "core/NumberText.h"
#include "core/ParamIDs.h"
#include "presets/PresetFile.h"
#include "support/TestHost.h"
#include "presets/StoreFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vorn;

namespace
{
    // Frames text as "VC2!" followed by the text length as four little-endian bytes, then the text
    // and one trailing zero byte that the length does not count. For example, a 300-byte text
    // gives the length bytes 0x2C 0x01 0 0.
    juce::MemoryBlock wrap (const std::string& text)
    {
        juce::MemoryBlock block;
        const auto n = (juce::uint32) text.size();
        const unsigned char header[8] = { 'V', 'C', '2', '!', (unsigned char) (n & 0xff), (unsigned char) ((n >> 8) & 0xff),
                                          (unsigned char) ((n >> 16) & 0xff), (unsigned char) (n >> 24) };
        block.append (header, 8);
        block.append (text.data(), text.size());
        const char zero = 0;
        block.append (&zero, 1);
        return block;
    }
}

// Each case is written as a format-1 VORN preset into the fixture's bank and read back through the
// real file reader.
class FuzzFindings : public StoreTest
{
protected:
    bool read (const std::string& body, PresetRecord& r)
    {
        const auto f = inBank ("Found.VORNPreset");
        const auto block = wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><VORN fmt=\"1\">" + body + "</VORN>");
        // Uses EXPECT rather than ASSERT, so the read still runs and its result is still returned
        // if the write fails.
        EXPECT_TRUE (f.replaceWithData (block.getData(), block.getSize()));
        return PresetStore::readPresetFile (f, r);
    }
};

// A processing instruction followed by text must be refused, while one before markup or at the
// very end is read. The five cases trace where the instruction falls relative to text.
TEST_F (FuzzFindings, ProcessingInstructionBeforeTextIsRefusedNotParsedForever)
{
    struct Case { const char* what; std::string body; bool read; };
    const Case cases[] = {
        { "before text", "<PARAM id=\"ov_vorn_bits_s\" value=\"3\"/><?pi?>text", false },
        { "a declaration inside, then text", "<n><?xml version=\"0.0\"?>*</n>", false },
        { "after a comment, before text", "<!-- c --><?pi?> <!-- d --> x", false },
        { "before markup", "<?pi?> <PARAM id=\"ov_vorn_bits_s\" value=\"3\"/>", true },
        { "at the end", "<PARAM id=\"ov_vorn_bits_s\" value=\"3\"/><?pi?>", true },
    };

    for (const auto& c : cases)
    {
        PresetRecord r;
        EXPECT_EQ (read (c.body, r), c.read) << c.what;
    }
}

TEST_F (FuzzFindings, ValuesBeyondTheFloatRangeAreSkipped)
{
    PresetRecord r;
    // Sixty-four 2s and -1e39 both lie beyond the float range, which ends near 3.4028e38, while
    // 3.4e38 fits. Only bits should therefore survive into the record.
    ASSERT_TRUE (read ("<PARAM id=\"ov_vorn_rate_s\" value=\"" + std::string (64, '2') + "\"/>"
                       "<PARAM id=\"ov_vorn_mix_s\" value=\"-1e39\"/><PARAM id=\"ov_vorn_bits_s\" value=\"3.4e38\"/>"
                       "<EXTRA id=\"ov_vorn_versioncode\" value=\"66050\"/>",
                       r));
    EXPECT_EQ (r.params, (ValueMap { { ParamIDs::bits, 3.4e38f } }));
}

// readDouble must match JUCE's getDoubleValue wherever the exponent is not overlong. Overflow
// becomes infinity, underflow becomes zero, and zero times any exponent stays zero.
TEST (NumberText, ReadsLikeJuceWithoutItsOverflows)
{
    const std::vector<std::pair<std::string, double>> doubles {
        { "1.5", 1.5 }, { " -2e3x", -2000.0 }, { "+7", 7.0 }, { "abc", 0.0 }, { "", 0.0 }, { "1e308", 1e308 },
        { "1e400", std::numeric_limits<double>::infinity() }, { "1e-400", 0.0 },
        { "044444444e444444444444444444444444444444", std::numeric_limits<double>::infinity() },
        { "-5e444444444444", -std::numeric_limits<double>::infinity() },
        { "5e-444444444444", 0.0 }, { "0e444444444444", 0.0 }, { "1e000000000000000002", 100.0 },
    };

    for (const auto& [text, value] : doubles)
    {
        EXPECT_EQ (NumberText::readDouble (juce::String (text)), value) << text;
        // JUCE's own reader is only consulted for texts it can handle without overflowing.
        if (! NumberText::hasOverlongExponent (juce::String (text)))
        {
            EXPECT_EQ (NumberText::readDouble (juce::String (text)), juce::String (text).getDoubleValue()) << text;
        }
    }

    EXPECT_TRUE (std::isnan (NumberText::readDouble ("nan")));
    // Only the exponent's significant digits count: seven in 1e1234567 is overlong, but 0000123456
    // is not, because its leading zeros are ignored.
    EXPECT_TRUE (NumberText::hasOverlongExponent ("1e1234567"));
    EXPECT_FALSE (NumberText::hasOverlongExponent ("1e0000123456"));

    // Integers out of range clamp to the int limits rather than wrapping.
    const std::vector<std::pair<std::string, int>> ints {
        { "17", 17 }, { "  -3x", -3 }, { "abc", 0 }, { "2147483647", 2147483647 }, { "-2147483648", -2147483647 - 1 },
        { "99999999999999", 2147483647 }, { "-99999999999999", -2147483647 - 1 },
    };

    for (const auto& [text, value] : ints)
        EXPECT_EQ (NumberText::readInt (juce::String (text)), value) << text;
}

TEST (HostStateFuzzFindings, ExponentsTooLongForJucesReaderAreReadAsWhatTheyMean)
{
    TestHost host;
    auto& p = host.processor();
    // An output value that reads as infinity, an input that underflows to zero, and a baseline
    // value that reads as infinity are all packed into one chunk.
    const auto block = wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><VORN ov_vorn_version=\"17\" ov_vorn_versioncode=\"66050\">"
                             "<PARAM id=\"ov_vorn_output_s\" value=\"5e444444444444\"/>"
                             "<PARAM id=\"ov_vorn_input_s\" value=\"3e-444444444444\"/>"
                             "<PresetBaseline><V id=\"ov_vorn_mix_s\" v=\"1e99999999999\"/></PresetBaseline></VORN>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    // A fresh host starts at generation 0, so 1 means this single restore was accepted.
    ASSERT_EQ (p.getStateGeneration(), 1);

    const auto* output = p.getValueTreeState().getParameter (ParamIDs::output);
    EXPECT_EQ (p.getValueTreeState().getRawParameterValue (ParamIDs::output)->load(),
               output->convertFrom0to1 (output->getDefaultValue()));    // infinite: dropped
    EXPECT_EQ (p.getValueTreeState().getRawParameterValue (ParamIDs::input)->load(), 0.0f);
    // The infinite baseline entry falls back to the live mix value rather than keeping infinity.
    EXPECT_EQ (p.getBaseline().at (ParamIDs::mix), p.getValueTreeState().getRawParameterValue (ParamIDs::mix)->load());
}
