#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** The browser's status strip, under the lists: a message for messageMs, else the hover
        hint, else the selected preset's tags and description, else the view's own line. It
        holds those texts and draws the strip; the browser decides what goes in, and repaints
        when a call here reports a change. Time runs on MillisecondClock. Message thread only. */
    class StatusStrip
    {
    public:
        static constexpr int messageMs = 4000;

        /** Shows text for messageMs from now. */
        void showMessage (const juce::String& text);
        /** Ends a message whose time is over; true when that changed what shows. */
        bool expire();
        /** Ends the message now. */
        void clearMessage() noexcept { messageUntil = 0; }
        /** True while a message shows. */
        bool isShowingMessage() const noexcept { return messageUntil != 0 && message.isNotEmpty(); }
        /** The counter value after which the message ends; 0 while none shows. */
        juce::uint32 messageDeadline() const noexcept { return messageUntil; }

        /** The hover hint; true when it changed. */
        bool setHint (const juce::String& text);
        const juce::String& getHint() const noexcept { return hint; }

        /** The selected preset's tags and description (empty for none). */
        void setInfo (const juce::String& text) { info = text; }
        const juce::String& getInfo() const noexcept { return info; }

        /** What the strip shows now; viewLine when it holds nothing else. */
        juce::String shownText (const juce::String& viewLine) const;

        /** The strip's area in a browser of these bounds, in the browser's space
            (BrowserLayout). */
        static juce::Rectangle<int> areaIn (juce::Rectangle<int> browserBounds);
        /** Draws the strip with text in the browser's graphics context. */
        static void paint (juce::Graphics& g, juce::Rectangle<int> browserBounds, const juce::String& text);

    private:
        juce::String message, hint, info;
        juce::uint32 messageUntil = 0;
    };
}
