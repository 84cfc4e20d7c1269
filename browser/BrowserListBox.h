#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn
{
    /** The browser's preset list: a ListBox that offers every key to the browser first and
        reports a selection that a key moved. */
    class BrowserListBox : public juce::ListBox
    {
    public:
        explicit BrowserListBox (const juce::String& name) : juce::ListBox (name) {}

        /** Called first with every key; true means the browser used it. */
        std::function<bool (const juce::KeyPress&)> onKey;
        /** The list's own key handling moved the selection to this row. */
        std::function<void (int)> onSelectedRowChanged;

        bool keyPressed (const juce::KeyPress& key) override;

    private:
        JUCE_DECLARE_NON_COPYABLE (BrowserListBox)
    };
}
