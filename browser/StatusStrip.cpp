/*
 * Holds the strip's message, hint and info, and draws the strip. showMessage sets a deadline on
 * MillisecondClock and expire clears the message once that deadline has passed. shownText chooses,
 * in order, a showing message, the hint, the info, then the caller's view line. areaIn and paint
 * scale every measure by the browser's width over BrowserLayout::width.
 */
#include "browser/StatusStrip.h"

#include "platform/MillisecondClock.h"
#include "ui/BrowserLayout.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn
{
    void StatusStrip::showMessage (const juce::String& text)
    {
        message = text;
        // A zero messageUntil means no message; isShowingMessage checks it with the text.
        messageUntil = MillisecondClock::deadlineAfter (messageMs);
    }

    // Compares through the signed difference of the 32-bit counter values, so the order stays
    // right across the counter's wraparound; returns false while no deadline is set.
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
        // False lets the browser skip a repaint.
        if (text == hint)
            return false;

        hint = text;
        return true;
    }

    juce::String StatusStrip::shownText (const juce::String& viewLine) const
    {
        // clearMessage zeroes only the deadline, so cleared text stays stored but is no longer
        // chosen here.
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
        namespace layout = BrowserLayout;
        const auto u = (float) browserBounds.getWidth() / (float) layout::width;
        auto n = [u] (float x) { return juce::roundToInt (x * u); };

        // Above the button row and its gap, rounded as one.
        auto area = browserBounds.reduced (n (layout::margin));
        area.removeFromBottom (juce::jmin (area.getHeight(), n (layout::bottom::buttonHeight + layout::bottom::gap)));
        // The strip lies just above that row, clamped to the height left.
        return area.removeFromBottom (juce::jmin (area.getHeight(), n (layout::bottom::stripHeight)));
    }

    void StatusStrip::paint (juce::Graphics& g, juce::Rectangle<int> browserBounds, const juce::String& text)
    {
        namespace look = BrowserLayout::strip;
        const auto& p = palette();
        const auto u = (float) browserBounds.getWidth() / (float) BrowserLayout::width;
        auto n = [u] (float x) { return juce::roundToInt (x * u); };

        const auto strip = areaIn (browserBounds);
        g.setColour (p.barFill);
        g.fillRoundedRectangle (strip.toFloat(), look::corner * u);

        g.setColour (p.barText);
        g.setFont (uiFont (look::fontHeight * u, false));
        // Text is inset from the strip on all four sides.
        const auto textArea = strip.withTrimmedLeft (n (look::textInsetX)).withTrimmedRight (n (look::textInsetX))
                                   .withTrimmedTop (n (look::textInsetY)).withTrimmedBottom (n (look::textInsetY));
        // At most two lines, shrunk horizontally if needed.
        g.drawFittedText (text, textArea, juce::Justification::centredLeft, 2);
    }
}
