#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The binary wrapping of preset and settings XML on disk: the four bytes "VC2!", the length of
    the text as a little-endian 32-bit number, the XML on one line in UTF-8 and a zero byte. It is
    the wrapping JUCE gives a plug-in's state, so files written by every earlier version read
    unchanged; kept here so that the store needs none of JUCE's plug-in modules. */
namespace vorn::BinaryXml
{
    /** Replaces data with xml, wrapped. */
    void wrap (const juce::XmlElement& xml, juce::MemoryBlock& data);

    /** The XML of a wrapped block: null when it does not begin with the mark, its length is not
        positive or its text does not parse. A length beyond the block reads the text up to the
        block's end. */
    std::unique_ptr<juce::XmlElement> unwrap (const void* data, int sizeInBytes);
}
