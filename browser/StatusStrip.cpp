#include "browser/StatusStrip.h"

#include "platform/MillisecondClock.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn
{
    void StatusStrip::showMessage (const juce::String& text)
    {
        message = text;
        messageUntil = MillisecondClock::deadlineAfter (messageMs);
    }

    bool StatusStrip::expire()
    {
        // Still showing at its deadline: over only once the counter is strictly beyond it.
        if (messageUntil == 0 || (int) (MillisecondClock::now() - messageUntil) <= 0)
            return false;

        messageUntil = 0;
        message.clear();
        return true;
    }

    bool StatusStrip::setHint (const juce::String& text)
    {
        if (text == hint)
            return false;

        hint = text;
        return true;
    }

    juce::String StatusStrip::shownText (const juce::String& viewLine) const
    {
        if (isShowingMessage())
            return message;
        if (hint.isNotEmpty())
            return hint;
        if (info.isNotEmpty())
            return info;

        return viewLine;
    }

    juce::Rectangle<int> StatusStrip::areaIn (juce::Rectangle<int> browserBounds)
    {
        const auto u = (float) browserBounds.getWidth() / 720.0f;
        auto n = [u] (float x) { return juce::roundToInt (x * u); };

        auto area = browserBounds.reduced (n (10.0f));
        area.removeFromBottom (juce::jmin (area.getHeight(), n (30.0f)));
        return area.removeFromBottom (juce::jmin (area.getHeight(), n (38.0f)));
    }

    void StatusStrip::paint (juce::Graphics& g, juce::Rectangle<int> browserBounds, const juce::String& text)
    {
        const auto& p = palette();
        const auto u = (float) browserBounds.getWidth() / 720.0f;
        auto n = [u] (float x) { return juce::roundToInt (x * u); };

        const auto strip = areaIn (browserBounds);
        g.setColour (p.barFill);
        g.fillRoundedRectangle (strip.toFloat(), 4.0f * u);

        g.setColour (p.barText);
        g.setFont (uiFont (15.0f * u, false));
        const auto textArea = strip.withTrimmedLeft (n (10.0f)).withTrimmedRight (n (10.0f))
                                   .withTrimmedTop (n (4.0f)).withTrimmedBottom (n (4.0f));
        g.drawFittedText (text, textArea, juce::Justification::centredLeft, 2);
    }
}
