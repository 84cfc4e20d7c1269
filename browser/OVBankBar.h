#pragma once

#include "platform/DiskWorker.h"
#include "ui/VORNFontLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn
{
    class PluginProcessor;

    /** The strip in the editor's top row with the loaded preset's name between two step arrows.
        The arrows ask for the previous or next preset, a click on the name opens or closes the
        browser; the bar itself knows nothing of the bank. Once a second it checks whether the
        loaded preset's file is still there and marks it " (deleted)" in bold italic when not
        (while the editor is awake: see rest and wake).
        A small dot shows while some control differs from the loaded preset. Message thread. */
    class OVBankBar : public juce::Component,
                      private juce::Timer
    {
    public:
        explicit OVBankBar (PluginProcessor& processor);
        ~OVBankBar() override;

        /** -1 for the left arrow, +1 for the right arrow. */
        std::function<void (int)> onStep;
        std::function<void()> onNameClicked;

        /** Shows the name as PresetStore::sanitiseText leaves it; repaints only when that text
            differs from the one shown (exact comparison). */
        void setPresetName (const juce::String& name);
        void setModified (bool isModified);

        /** The missing-file check, also run at once after the browser trashed the loaded preset.
            The file is looked at on a worker with a bound; when it does not answer in time (a
            hung mount), the mark stays as it was. */
        void timerCallback() override;

        /** The once-a-second check stops while the editor rests (nothing is looked at) and
            runs again, at once and then every second, when it wakes. */
        void rest();
        void wake();
        bool isChecking() const { return isTimerRunning(); }

        juce::String getPresetName() const { return shownName; }
        bool isModified() const noexcept { return modified; }
        bool isMissing() const noexcept { return missing; }

        juce::Rectangle<int> getLeftArrowArea() const noexcept { return leftArrow; }
        juce::Rectangle<int> getNameArea() const noexcept { return nameBox; }
        juce::Rectangle<int> getRightArrowArea() const noexcept { return rightArrow; }

        /** Where the moved-control dot is drawn (its bounding square) for the current name. */
        juce::Rectangle<float> getDotArea() const;

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        juce::Font nameFont() const;
        juce::String shownText() const;
        juce::Rectangle<int> textArea() const;

        PluginProcessor& processor;
        std::shared_ptr<VORNFontLookAndFeel> fonts = sharedFontLookAndFeel();
        juce::String shownName { "INIT" };
        bool modified = false;
        bool missing = false;
        juce::Rectangle<int> leftArrow, nameBox, rightArrow;
        DiskWorker disk;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVBankBar)
    };
}
