/*
 * Checks that BinaryXml's wrap and unwrap agree byte for byte with JUCE's
 * AudioProcessor::copyXmlToBinary and getXmlFromBinary. The first test wraps three elements both
 * ways and compares the bytes: a bare tag, a preset whose text needs escaping and multi-byte
 * UTF-8, and a 40-level nest. It then unwraps our block and compares the single-line text with the
 * original. The second test gives both readers hand-built blocks, including truncated, mislabelled
 * and empty ones, and requires the same parse or the same null from each.
 */
#include "presets/BinaryXml.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Preset and settings files are wrapped by the store itself, which links none of JUCE's plug-in
// modules; every file written before (and every host state) came from JUCE's own wrapping.
// Both must agree byte for byte, in both directions.

using namespace vorn;

namespace
{
    // Copies the string's bytes, embedded zeros included, so a test can build a block byte by
    // byte.
    juce::MemoryBlock block (const std::string& bytes)
    {
        return { bytes.data(), bytes.size() };
    }

    // Builds the eight-byte prefix from the four mark characters and the length as a little-endian
    // 32-bit number, low byte first. A length of 45 gives the bytes 45, 0, 0, 0 after the mark.
    std::string header (juce::uint32 length)
    {
        std::string h = "VC2!";
        for (int i = 0; i < 4; ++i)
            h += (char) ((length >> (8 * i)) & 0xff);
        return h;
    }

    // Renders parsed XML as one line so results compare as strings. Null becomes "<null>", so two
    // failed parses compare equal, and a failure on one side alone shows in the message.
    juce::String textOf (const std::unique_ptr<juce::XmlElement>& xml)
    {
        return xml == nullptr ? juce::String ("<null>") : xml->toString (juce::XmlElement::TextFormat().singleLine());
    }
}

TEST (BinaryXml, WrapsEveryElementAsTheProcessorStateDoes)
{
    std::vector<std::unique_ptr<juce::XmlElement>> cases;
    cases.push_back (std::make_unique<juce::XmlElement> ("VORN"));

    auto preset = std::make_unique<juce::XmlElement> ("VORN");
    preset->setAttribute ("fmt", 1);
    auto* param = preset->createNewChildElement ("PARAM");
    param->setAttribute ("id", "ov_vorn_input");
    param->setAttribute ("value", "0.00");
    auto* extra = preset->createNewChildElement ("EXTRA");
    extra->setAttribute ("id", "vorn_presetnote");
    // Holds a dash, accented letters, angle brackets, an ampersand, quotes and a newline, so any
    // difference in how the two writers escape or encode text shows in the bytes.
    extra->setAttribute ("value", juce::String (juce::CharPointer_UTF8 ("Dusty \xe2\x80\x94 <warm> & \"wide\"\n\xc3\xa9t\xc3\xa9")));
    cases.push_back (std::move (preset));

    auto deep = std::make_unique<juce::XmlElement> ("PROPERTIES");
    auto* at = deep.get();
    // Leaves at on the innermost of forty nested VALUE elements, and that element receives the
    // attribute.
    for (int i = 0; i < 40; ++i)
        at = at->createNewChildElement ("VALUE");
    at->setAttribute ("name", "favourites");
    cases.push_back (std::move (deep));

    for (const auto& xml : cases)
    {
        juce::MemoryBlock ours, juces;
        BinaryXml::wrap (*xml, ours);
        juce::AudioProcessor::copyXmlToBinary (*xml, juces);
        // Compares bytes, not only parses, because a file written by either side must read back
        // the same in the other.
        EXPECT_EQ (ours, juces) << xml->getTagName();

        EXPECT_EQ (textOf (BinaryXml::unwrap (ours.getData(), (int) ours.getSize())), textOf (xml)) << xml->getTagName();
    }
}

TEST (BinaryXml, ReadsEveryBlockAsTheProcessorStateDoes)
{
    const std::string text = "<VORN fmt=\"1\"><PARAM id=\"a\" value=\"2\"/></VORN>";
    const auto length = (juce::uint32) text.size();

    struct Case
    {
        const char* what;
        std::string bytes;
    };

    // Takes each case's expected result from JUCE's reader on the same bytes, so the test pins
    // agreement on malformed blocks rather than one fixed outcome. 0xffffffff is the length that
    // reads as -1 when the field is taken as signed. "another mark" keeps the length bytes but
    // changes the fourth mark character.
    const Case cases[] =
    {
        { "whole",                          header (length) + text + '\0' },
        { "without the closing zero",       header (length) + text },
        { "length beyond the block",        header (length + 100) + text },
        { "length short of the text",       header (length - 7) + text + '\0' },
        { "length zero",                    header (0) + text + '\0' },
        { "length negative as a number",    header (0xffffffffu) + text + '\0' },
        { "header only",                    header (length) },
        { "header and one byte",            header (1) + "<" },
        { "another mark",                   "VC2?" + header (length).substr (4) + text + '\0' },
        { "the mark alone",                 "VC2!" },
        { "empty",                          "" },
        { "text that is not XML",           header (5) + "hello" + '\0' },
    };

    for (const auto& c : cases)
    {
        const auto data = block (c.bytes);
        EXPECT_EQ (textOf (BinaryXml::unwrap (data.getData(), (int) data.getSize())),
                   textOf (juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize())))
            << c.what;
    }

    // Guards the comparisons above, which would also pass if both readers returned null for
    // everything, by checking that the well-formed block really parses.
    const auto whole = block (cases[0].bytes);
    EXPECT_NE (BinaryXml::unwrap (whole.getData(), (int) whole.getSize()), nullptr);
}
