#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace StateContainer
{
    /** The host state container built by hand, byte by byte ("VC2!", the little-endian length,
        the XML text, a zero byte), so that the reader is tested against the layout rather than
        against JUCE's own helper. */
    inline juce::MemoryBlock wrap (const std::string& xmlText)
    {
        juce::MemoryBlock block;
        const auto n = (juce::uint32) xmlText.size();
        const unsigned char header[8] = { 'V', 'C', '2', '!', (unsigned char) (n & 0xff), (unsigned char) ((n >> 8) & 0xff),
                                          (unsigned char) ((n >> 16) & 0xff), (unsigned char) (n >> 24) };
        block.append (header, 8);
        block.append (xmlText.data(), xmlText.size());
        const char zero = 0;
        block.append (&zero, 1);
        return block;
    }
}
