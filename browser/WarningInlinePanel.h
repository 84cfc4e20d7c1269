#pragma once

#include "browser/EdgeButtonLAF.h"
#include "browser/PanelKeyButton.h"
#include "ui/BrowserLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn
{
    /** The confirmation shown inside the browser before something goes to the Trash: a question
        with OK and CANCEL. The buttons call copies of onOk and onCancel, so an action may
        replace the panel's callbacks (a newer confirmation) while it runs. CANCEL without an
        action only hides the panel. */
    class WarningInlinePanel : public juce::Component
    {
    public:
        WarningInlinePanel();
        ~WarningInlinePanel() override;

        void runOk();
        void runCancel();

        void visibilityChanged() override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        void broughtToFront() override;

        EdgeButtonLAF cancelLaf { false };
        EdgeButtonLAF okLaf { true };
        PanelKeyButton<juce::TextButton> okButton { "OK" };
        PanelKeyButton<juce::TextButton> cancelButton { "CANCEL" };
        std::function<void()> onOk;
        std::function<void()> onCancel;
        juce::String question;
        std::function<void (bool)> onVisibilityChanged;
        std::function<void()> onBroughtToFront;

        /** Where the question is drawn. */
        juce::Rectangle<int> getQuestionArea() const;

    private:
        /** A measure of the panel's own space (BrowserLayout::question) in pixels. */
        int n (float x) const noexcept { return juce::roundToInt (x * (float) getWidth() / (float) BrowserLayout::question::width); }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarningInlinePanel)
    };
}
