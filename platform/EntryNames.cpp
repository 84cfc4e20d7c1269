#include "platform/Platform.h"

#include <limits>

namespace vorn::Platform
{
    bool isStrictUtf8 (const char* bytes, size_t size) noexcept
    {
        const auto* p = reinterpret_cast<const unsigned char*> (bytes);
        size_t i = 0;

        while (i < size)
        {
            const unsigned c = p[i];

            if (c == 0)
                return false;

            if (c < 0x80)
            {
                ++i;
                continue;
            }

            // The length of the sequence and the range its second byte may take: the narrower
            // ranges are what rule out overlong forms (E0, F0), surrogates (ED) and code points
            // above U+10FFFF (F4); C0, C1 and F5..FF never begin a sequence.
            size_t length = 0;
            unsigned low = 0x80, high = 0xbf;

            if (c >= 0xc2 && c <= 0xdf)      length = 2;
            else if (c == 0xe0)              length = 3, low = 0xa0;
            else if (c == 0xed)              length = 3, high = 0x9f;
            else if (c >= 0xe1 && c <= 0xef) length = 3;
            else if (c == 0xf0)              length = 4, low = 0x90;
            else if (c == 0xf4)              length = 4, high = 0x8f;
            else if (c >= 0xf1 && c <= 0xf3) length = 4;
            else                             return false;

            if (size - i < length)
                return false;

            if (p[i + 1] < low || p[i + 1] > high)
                return false;

            for (size_t k = 2; k < length; ++k)
                if (p[i + k] < 0x80 || p[i + k] > 0xbf)
                    return false;

            i += length;
        }

        return true;
    }

    bool entryNameFromBytes (const char* bytes, size_t size, juce::String& name)
    {
        name = {};

        if (bytes == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max() || ! isStrictUtf8 (bytes, size))
            return false;

        auto text = juce::String::fromUTF8 (bytes, (int) size);

        // Strict UTF-8 spells "/" only as itself; the decoded text is checked all the same,
        // since that is what paths are built from, and it must give back exactly these bytes.
        if (text.isEmpty() || text == "." || text == ".." || text.containsChar ('/') || text.getNumBytesAsUTF8() != size)
            return false;

        name = std::move (text);
        return true;
    }
}
