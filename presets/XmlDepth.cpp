#include "presets/XmlDepth.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstring>

namespace vorn
{

namespace
{
    using Byte = unsigned char;

    /** The end of the text that JUCE's parser sees: the first zero byte or the end. Null when
        the bytes are not valid UTF-8: JUCE's decoder reads overlong forms and stray
        continuation bytes as ASCII, so "<" could hide in bytes that are not "<". */
    const Byte* endOfValidText (const Byte* p, const Byte* end)
    {
        const auto* zero = static_cast<const Byte*> (std::memchr (p, 0, (size_t) (end - p)));
        const auto* textEnd = zero != nullptr ? zero : end;

        return Platform::isStrictUtf8 (reinterpret_cast<const char*> (p), (size_t) (textEnd - p)) ? textEnd
                                                                                                    : nullptr;
    }

    /** The characters JUCE's parser takes into element and attribute names (ASCII only: a name
        with other characters is refused). */
    bool isNameChar (Byte c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool isSpace (Byte c) noexcept
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    bool isDigit (Byte c) noexcept   { return c >= '0' && c <= '9'; }
    bool isHexDigit (Byte c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    class Scanner
    {
    public:
        Scanner (const Byte* first, const Byte* last) noexcept : p (first), end (last) {}

        int run()
        {
            while (p < end)
            {
                if (*p == '<')
                {
                    if (! markup())
                        return PresetStore::unmeasurableXmlDepth;
                }
                else if (*p == '&')
                {
                    if (! entity())
                        return PresetStore::unmeasurableXmlDepth;
                }
                else
                {
                    ++p;
                }
            }

            return deepest;
        }

    private:
        const Byte* p;
        const Byte* const end;
        int depth = 0;
        int deepest = 0;

        bool at (const char* s) const noexcept
        {
            const auto n = std::strlen (s);
            return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
        }

        bool atIgnoringCase (const char* s) const noexcept
        {
            const auto n = std::strlen (s);
            if ((size_t) (end - p) < n)
                return false;

            for (size_t i = 0; i < n; ++i)
            {
                auto c = p[i];
                if (c >= 'A' && c <= 'Z')
                    c = (Byte) (c + ('a' - 'A'));
                if (c != (Byte) s[i])
                    return false;
            }

            return true;
        }

        /** Moves past the next occurrence of terminator, or to the end (where the parser stops
            too) when there is none. */
        void skipPast (const char* terminator) noexcept
        {
            const auto n = std::strlen (terminator);
            for (; p < end; ++p)
                if (at (terminator))
                {
                    p += n;
                    return;
                }
        }

        void open() noexcept
        {
            ++depth;
            deepest = std::max (deepest, depth);
        }

        void close() noexcept
        {
            depth = std::max (0, depth - 1);
        }

        /** An entity as JUCE reads it without a document type: the five named ones (in any
            case) and decimal or hexadecimal character references. Anything else is refused:
            JUCE takes an unknown entity's name as its text and parses elements out of it, and
            a malformed reference can swallow the quote that ends a value. */
        bool entity() noexcept
        {
            ++p;

            for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                if (atIgnoringCase (name))
                {
                    p += std::strlen (name);
                    return true;
                }

            if (p >= end || *p != '#')
                return false;

            ++p;
            const bool hex = p < end && (*p == 'x' || *p == 'X');
            if (hex)
                ++p;

            const int maxDigits = hex ? 8 : 12;
            int digits = 0;

            while (p < end && (hex ? isHexDigit (*p) : isDigit (*p)))
            {
                if (++digits > maxDigits)
                    return false;
                ++p;
            }

            if (digits == 0 || p >= end || *p != ';')
                return false;

            ++p;
            return true;
        }

        /** True when, after blanks, comments and processing instructions, text comes next
            rather than markup or the end. */
        bool textFollows() const noexcept
        {
            Scanner ahead (p, end);
            for (;;)
            {
                ahead.skipSpace();
                if (ahead.at ("<!--"))
                {
                    ahead.p += 4;
                    ahead.skipPast ("-->");
                }
                else if (ahead.at ("<?"))
                {
                    ahead.p += 2;
                    ahead.skipPast ("?>");
                }
                else
                {
                    return ahead.p < end && *ahead.p != '<';
                }
            }
        }

        void skipSpace() noexcept
        {
            while (p < end && isSpace (*p))
                ++p;
        }

        /** At a "<". False when the document must be refused. */
        bool markup()
        {
            if (at ("</"))
            {
                close();
                p += 2;
                skipPast (">");
                return true;
            }

            if (at ("<!--"))
            {
                p += 4;
                skipPast ("-->");
                return true;
            }

            if (at ("<![CDATA["))
            {
                p += 9;
                skipPast ("]]>");
                return true;
            }

            if (at ("<?"))
            {
                p += 2;
                skipPast ("?>");

                // Inside an element, JUCE's parser loops forever (and grows) on a processing
                // instruction that is followed by text.
                return depth == 0 || ! textFollows();
            }

            ++p;
            if (p >= end || ! isNameChar (*p))
                return false;

            open();
            while (p < end && isNameChar (*p))
                ++p;

            return attributes();
        }

        /** After an element's name, up to and including its ">" or "/>". The parser reads a
            quoted value only right after "=", so a quote anywhere else is refused. */
        bool attributes()
        {
            for (;;)
            {
                skipSpace();
                if (p >= end)
                    return true;

                if (*p == '>')
                {
                    ++p;
                    return true;
                }

                if (*p == '/')
                {
                    if (! at ("/>"))
                        return false;
                    p += 2;
                    close();
                    return true;
                }

                if (! isNameChar (*p))
                    return false;

                while (p < end && isNameChar (*p))
                    ++p;

                skipSpace();
                if (p >= end)
                    return true;
                if (*p != '=')
                    return false;
                ++p;

                skipSpace();
                if (p >= end)
                    return true;

                const Byte quote = *p;
                if (quote != '"' && quote != '\'')
                    return false;
                ++p;

                for (;;)
                {
                    if (p >= end)
                        return true;

                    if (*p == quote)
                    {
                        ++p;
                        break;
                    }

                    if (*p == '&')
                    {
                        if (! entity())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }
            }
        }
    };
}

namespace PresetStore
{
    int xmlNestingDepth (const void* bytes, int length)
    {
        if (bytes == nullptr || length <= 0)
            return 0;

        auto begin = static_cast<const Byte*> (bytes);
        auto end = begin + length;

        // A binary-wrapped block: measure exactly the text getXmlFromBinary hands to the parser.
        if (length >= 8 && std::memcmp (begin, "VC2!", 4) == 0)
        {
            if (length == 8)
                return 0;

            const auto declared = (int) juce::ByteOrder::littleEndianInt (begin + 4);
            if (declared <= 0)
                return 0;

            end = begin + 8 + std::min (length - 8, declared);
            begin += 8;
        }

        const auto textEnd = endOfValidText (begin, end);
        if (textEnd == nullptr)
            return unmeasurableXmlDepth;

        return Scanner (begin, textEnd).run();
    }
}

namespace PresetStore
{
    void dropRepeatedAttributes (juce::XmlElement& element)
    {
        const int n = element.getNumAttributes();
        bool repeated = false;
        juce::StringArray names;

        for (int i = 0; i < n && ! repeated; ++i)
        {
            const auto name = element.getAttributeName (i);
            repeated = names.contains (name);
            names.add (name);
        }

        if (repeated)
        {
            juce::StringArray keptNames, keptValues;
            for (int i = 0; i < n; ++i)
                if (const auto name = element.getAttributeName (i); ! keptNames.contains (name))
                {
                    keptNames.add (name);
                    keptValues.add (element.getAttributeValue (i));
                }

            element.removeAllAttributes();
            for (int i = 0; i < keptNames.size(); ++i)
                element.setAttribute (keptNames[i], keptValues[i]);
        }

        for (auto* child : element.getChildIterator())
            dropRepeatedAttributes (*child);
    }
}

} // namespace vorn
