#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** A juce::HyperlinkButton whose click opens its URL through Platform::openWithSystemHandler,
        like every other file, folder and page the product opens: the desktop's handler is
        started directly with the address as one argument (JUCE's own launch goes through a
        shell), and tests can put a recorder in its place. Message thread. */
    class SystemLinkButton : public juce::HyperlinkButton
    {
    public:
        SystemLinkButton() = default;

    protected:
        void clicked() override;
        void clicked (const juce::ModifierKeys&) override { clicked(); }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemLinkButton)
    };
}
