#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn
{
    /** A selector box of the control panel. A click opens no framework popup menu: the box
        hands itself to onPopup, which shows the editor's inline menu. */
    class MComboBox : public juce::ComboBox
    {
    public:
        /** Starts with an empty box text; the owner names the box with its parameter ID. */
        explicit MComboBox (const juce::String& name);

        /** Called with the box when it is clicked (or its popup asked for by keyboard or
            accessibility) while it and its ancestors are enabled. Empty at construction. */
        std::function<void (MComboBox&)> onPopup;

        /** The framework calls this asynchronously after a click: it first marks the menu active
            (which blocks further clicks), so the mark is cleared here before onPopup runs. */
        void showPopup() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MComboBox)
    };
}
