#include "presets/BinaryXml.h"
#include "presets/XmlDepth.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorn;

using PresetStore::xmlNestingDepth;
using PresetStore::unmeasurableXmlDepth;

namespace
{
    int depthOf (const std::string& text)
    {
        return xmlNestingDepth (text.data(), (int) text.size());
    }

    std::string nested (int levels, const std::string& open = "<a>", const std::string& close = "</a>")
    {
        std::string s;
        for (int i = 0; i < levels; ++i)
            s += open;
        for (int i = 0; i < levels; ++i)
            s += close;
        return s;
    }

    juce::MemoryBlock wrapped (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        BinaryXml::wrap (xml, block);
        return block;
    }

    int depthOf (const juce::MemoryBlock& block)
    {
        return xmlNestingDepth (block.getData(), (int) block.getSize());
    }

    /** Wraps raw text the way copyXmlToBinary does: magic, length, text, a zero byte. */
    juce::MemoryBlock wrapText (const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }
}

TEST (XmlDepth, CountsElementsTheWayTheParserNestsThem)
{
    struct Case { const char* text; int depth; };
    const Case cases[] = {
        { "", 0 },
        { "plain text", 0 },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VORN fmt=\"1\"/>", 1 },
        { "<VORN><PARAM id=\"a\" value=\"1\"/><PARAM id=\"b\" value=\"2\"/></VORN>", 2 },
        { "<a><b><c/></b><b/></a>", 3 },
        { "<a x='/>'><b/></a>", 2 },                          // "/>" inside a value closes nothing
        { "<a x=\"<b><c><d>\"></a>", 1 },                     // nor does "<" open anything there
        { "<a><!-- <b><c><d> --></a>", 1 },
        { "<a><![CDATA[<b><c><d>]]></a>", 1 },
        { "<a><?pi <b><c> ?></a>", 1 },
        { "<a>1 &lt; 2 &amp;&amp; 3 &GT; 2 &#60;&#x3c;</a>", 1 },
        { "</x></x><a><b/></a>", 2 },                         // stray closes never go below zero
        { "<a\tx = \"1\"\ny='2'><b/></a>", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (depthOf (std::string (c.text)), c.depth);
    }

    // The parser stops at a zero byte.
    const std::string withZero ("<a>\0<b><c><d></d></c></b></a>", 30);
    EXPECT_EQ (depthOf (withZero), 1);

    EXPECT_EQ (depthOf (nested (64)), 64);
    EXPECT_EQ (depthOf (nested (65)), 65);
    EXPECT_EQ (depthOf (nested (1000, "<a x=\"1\">")), 1000);
}

TEST (XmlDepth, TheQuotedCloseBypassIsMeasured)
{
    // 40 KB that a count of "<" and "/>" pairs would take for flat, but which nests 4000 deep.
    std::string hostile;
    for (int i = 0; i < 4000; ++i)
        hostile += "<a x='/>'>";

    EXPECT_EQ (hostile.size(), 40000u);
    EXPECT_EQ (depthOf (hostile), 4000);

    const auto block = wrapText ("<?xml version=\"1.0\"?><VORN>" + hostile);
    EXPECT_GT (depthOf (block), PresetStore::maxXmlNestingDepth);
}

TEST (XmlDepth, RefusesWhatItCannotFollowLikeTheParser)
{
    const char* cases[] = {
        // JUCE expands a document type's entities into elements.
        "<!DOCTYPE a [<!ENTITY e \"<a><a><a>\">]><a>&e;</a>",
        // JUCE takes an unknown entity's name as its text and parses elements out of it.
        "<a>&<b><b><b>;</a>",
        // A malformed character reference swallows the quote that ends the value, so the
        // parser reads the next value's text as elements.
        "<r x='&#1' y=\";\" z='><a><a><a>'>",
        "<a x='&#x'><b/></a>",
        "<a x='&#1234567890123;'/>",
        // Quotes the parser does not read as a value, and other broken tags.
        "<r><a '<a><a><a>'></a></r>",
        "<a x=<b>></a>",
        "<a x></a>",
        "< a></a>",
        "<a <b>></a>",
        "<1/>x<\xc3\xa9/>",
        "<a/ >",
        // Bytes that JUCE's decoder would read as "<".
        "<a>\xc0\xbc" "b></a>",
        "<a>\xbc" "b></a>",
        "<a>\xe0\x80\xbc</a>",
        "<a>\xff</a>",
    };

    for (const char* c : cases)
    {
        SCOPED_TRACE (c);
        EXPECT_EQ (depthOf (std::string (c)), unmeasurableXmlDepth);
    }

    // Valid UTF-8 anywhere in text and values is fine.
    EXPECT_EQ (depthOf ("<a x=\"\xc3\x84rger \xe2\x80\x94 \xf0\x9f\x8e\xb9\">\xce\xa3</a>"), 1);
}

TEST (XmlDepth, MeasuresOnlyTheTextAWrappedBlockHandsToTheParser)
{
    // Bytes after the declared length are never parsed.
    auto text = std::string ("<VORN><a/></VORN>");
    auto block = wrapText (text + nested (100));
    static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    EXPECT_EQ (depthOf (block), 2);

    // The header's own bytes never count, whatever the length field holds.
    auto lengthLooksLikeTag = wrapText (std::string ("<a>") + std::string (0x613c - 3, ' '));
    EXPECT_EQ (depthOf (lengthLooksLikeTag), 1);

    // A zero or negative length field hands nothing to the parser.
    static_cast<juce::uint32*> (block.getData())[1] = 0;
    EXPECT_EQ (depthOf (block), 0);
    static_cast<juce::uint32*> (block.getData())[1] = 0x80000000u;
    EXPECT_EQ (depthOf (block), 0);
}

TEST (XmlDepth, AgreesWithTheNestingOfEveryDocumentJuceWrites)
{
    juce::Random random (0x5eed);
    const juce::String awkward[] = { "/>", ">", "<", "'", "\"", "&", "<!--", "]]>", "?>", "\n\t", "&amp;",
                                     juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94 \xc3\xa4")), "\x01" };

    for (int trial = 0; trial < 200; ++trial)
    {
        const int levels = 1 + random.nextInt (70);
        juce::XmlElement root ("VORN");
        auto* e = &root;

        for (int level = 1; level < levels; ++level)
        {
            for (int sibling = random.nextInt (3); --sibling >= 0;)
            {
                auto* s = e->createNewChildElement ("PARAM");
                s->setAttribute ("id", awkward[random.nextInt (13)] + awkward[random.nextInt (13)]);
            }

            auto* next = e->createNewChildElement ("E" + juce::String (level));
            next->setAttribute ("v", awkward[random.nextInt (13)]);

            // Text only after the last element child: JUCE's one-line writer crashes on an
            // element that follows text.
            if (random.nextBool())
                e->addTextElement (awkward[random.nextInt (13)]);

            e = next;
        }

        SCOPED_TRACE (trial);
        EXPECT_EQ (depthOf (wrapped (root)), levels);
        EXPECT_EQ (depthOf (root.toString().toStdString()), levels);
    }
}
