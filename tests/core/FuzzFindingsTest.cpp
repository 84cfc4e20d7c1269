// Inputs the fuzzers found, reduced to what shows each fault, through the preset file reader
// (the state reader's cases are in StateChunkTest). Each used to hang, to read a value that is
// not finite, or to reach undefined behaviour.

#include "core/ParamIDs.h"
#include "core/PresetFile.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Builds the bytes of a preset file around an XML text: four fixed header bytes, the text's
    // length as a 32-bit little-endian count, the text, then one zero byte. For a 300-byte text
    // the length bytes are 0x2c, 0x01, 0, 0.
    juce::MemoryBlock wrap (const std::string& text)
    {
        juce::MemoryBlock block;
        const auto n = (juce::uint32) text.size();
        const unsigned char header[8] = { 'V', 'C', '2', '!', (unsigned char) (n & 0xff), (unsigned char) ((n >> 8) & 0xff),
                                          (unsigned char) ((n >> 16) & 0xff), (unsigned char) (n >> 24) };
        block.append (header, 8);
        block.append (text.data(), text.size());
        // The length in the header counts only the text, not this trailing zero byte.
        const char zero = 0;
        block.append (&zero, 1);
        return block;
    }
}

class FuzzFindings : public StoreTest
{
protected:
    // Each call overwrites the same bank file with the body wrapped in an XML declaration and a
    // VORN root, then returns what the store's reader reports for it.
    bool read (const std::string& body, PresetRecord& r)
    {
        const auto f = inBank ("Found.VORNPreset");
        const auto block = wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><VORN fmt=\"1\">" + body + "</VORN>");
        EXPECT_TRUE (f.replaceWithData (block.getData(), block.getSize()));
        return PresetStore::readPresetFile (f, r);
    }
};

TEST_F (FuzzFindings, ProcessingInstructionBeforeTextIsRefusedNotParsedForever)
{
    struct Case { const char* what; std::string body; bool read; };
    // A processing instruction is refused when character text follows it, even with comments
    // between; the file still reads when only markup, or nothing, follows the instruction.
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
    // The 64-digit rate is about 2.2e63 and -1e39 lies below the lowest float, so both are
    // dropped; 3.4e38 is just under the float maximum of about 3.40282e38 and stays. The EXTRA
    // element ends up outside r.params.
    ASSERT_TRUE (read ("<PARAM id=\"ov_vorn_rate_s\" value=\"" + std::string (64, '2') + "\"/>"
                       "<PARAM id=\"ov_vorn_mix_s\" value=\"-1e39\"/><PARAM id=\"ov_vorn_bits_s\" value=\"3.4e38\"/>"
                       "<EXTRA id=\"ov_vorn_versioncode\" value=\"66050\"/>",
                       r));
    EXPECT_EQ (r.params, (ValueMap { { ParamIDs::bits, 3.4e38f } }));
}
