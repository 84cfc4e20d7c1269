#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn
{
    /** The browser's search field: offers every key to the browser before editing with it. */
    class SearchEditor : public juce::TextEditor
    {
    public:
        SearchEditor() = default;

        std::function<bool (const juce::KeyPress&)> onKey;

        bool keyPressed (const juce::KeyPress& key) override
        {
            if (onKey != nullptr && onKey (key))
                return true;

            return juce::TextEditor::keyPressed (key);
        }

    private:
        JUCE_DECLARE_NON_COPYABLE (SearchEditor)
    };
}
