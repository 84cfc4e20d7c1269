/*
 * Writes an XML element into a memory block behind an eight-byte header of a mark and the text's
 * length, and reads such a block back into XML; unwrap accepts exactly what wrap produces.
 */
#include "presets/BinaryXml.h"

namespace vorn::BinaryXml
{
    namespace
    {
        constexpr juce::uint32 mark = 0x21324356;   // "VC2!" read as a little-endian number
        constexpr int headerBytes = 8;
    }

    void wrap (const juce::XmlElement& xml, juce::MemoryBlock& data)
    {
        {
            // The inner scope closes the stream before the length is patched, so the block's size
            // is final when it is read.
            juce::MemoryOutputStream out (data, false);
            out.writeInt ((int) mark);
            // A zero in place of the length until the text's size is known.
            out.writeInt (0);
            xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
            out.writeByte (0);
        }

        // The length counts the text alone: neither the header nor the closing zero byte.
        static_cast<juce::uint32*> (data.getData())[1]
            = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (data.getSize() - headerBytes - 1));
    }

    std::unique_ptr<juce::XmlElement> unwrap (const void* data, int sizeInBytes)
    {
        // A block of eight bytes or fewer has a header and no text.
        if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != mark)
            return {};

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (length <= 0)
            return {};

        // The text is capped at both the stored length and the block: a 20-byte block with length
        // 11 gives min(12, 11) = 11 bytes.
        return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (data) + headerBytes,
                                                       juce::jmin (sizeInBytes - headerBytes, length)));
    }
}
