#include "core/NumberText.h"

#include <limits>

namespace vorn
{

namespace
{
    /** Where JUCE's reader would take the exponent: after blanks, a sign, digits with at most
        one point and an "e" or "E". */
    struct Shape
    {
        bool negative = false;
        bool nonZeroDigit = false;
        bool exponentNegative = false;
        int exponentDigits = 0;         // significant digits of the exponent (leading zeros skipped)
    };

    Shape shapeOf (const juce::String& text)
    {
        Shape s;
        auto p = text.getCharPointer().findEndOfWhitespace();

        if (*p == '-' || *p == '+')
        {
            s.negative = *p == '-';
            ++p;
        }

        bool point = false;
        for (;; ++p)
        {
            const auto c = *p;
            if (c >= '0' && c <= '9')
                s.nonZeroDigit = s.nonZeroDigit || c != '0';
            else if (c == '.' && ! point)
                point = true;
            else
                break;
        }

        if (*p != 'e' && *p != 'E')
            return s;

        ++p;
        if (*p == '-' || *p == '+')
        {
            s.exponentNegative = *p == '-';
            ++p;
        }

        bool leading = true;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            leading = leading && *p == '0';
            if (! leading)
                ++s.exponentDigits;
        }

        return s;
    }

    // An exponent of up to this many digits keeps JUCE's arithmetic well inside an int.
    constexpr int maxExponentDigits = 6;
}

namespace NumberText
{
    bool hasOverlongExponent (const juce::String& text)
    {
        return shapeOf (text).exponentDigits > maxExponentDigits;
    }

    double readDouble (const juce::String& text)
    {
        const auto s = shapeOf (text);
        if (s.exponentDigits <= maxExponentDigits)
        {
            // JUCE's reader gives +0 for "-0"; the sign is part of the value written.
            const auto v = text.getDoubleValue();
            return v == 0.0 && s.negative ? -0.0 : v;
        }

        const double magnitude = (! s.nonZeroDigit || s.exponentNegative) ? 0.0 : std::numeric_limits<double>::infinity();
        return s.negative ? -magnitude : magnitude;
    }

    int readInt (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (negative)
            ++p;

        constexpr auto limit = (juce::int64) std::numeric_limits<int>::max() + 1;
        juce::int64 v = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            v = std::min<juce::int64> (v * 10 + (*p - '0'), limit);

        v = negative ? -v : v;
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
    }

    double doubleAttribute (const juce::XmlElement& e, const juce::String& name, double fallback)
    {
        return e.hasAttribute (name) ? readDouble (e.getStringAttribute (name)) : fallback;
    }

    int intAttribute (const juce::XmlElement& e, const juce::String& name, int fallback)
    {
        return e.hasAttribute (name) ? readInt (e.getStringAttribute (name)) : fallback;
    }
}

} // namespace vorn
