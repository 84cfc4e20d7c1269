#pragma once

#include "browser/EdgeButtonLAF.h"
#include "browser/PanelKeyButton.h"
#include "ui/BrowserLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn
{
    /** The browser's one form, drawn inside the browser: a name field, a description field and
        a tags field with their captions and counters, OK and CANCEL, a sentence about the mode
        above the buttons, a status area for the browser's messages and field hints, and a
        padlock while the name is fixed. The browser configures it for saving, saving under a
        new name, renaming, editing a description and tags, and naming or renaming a folder
        (PanelController::open); what OK does is the operation's.
        Message thread. */
    class SavePanel : public juce::Component
    {
    public:
        SavePanel();
        ~SavePanel() override;

        /** Counters beside the two lower captions: characters left of the description (negative
            and in accent when over), and the number of tags against the limit. */
        void updateDescriptionCounter();
        void updateTagsCounter();

        /** The browser's status message or a field hint; repaints when it changes. */
        void setPanelStatus (const juce::String& text);
        const juce::String& getPanelStatus() const noexcept { return panelStatus; }

        void setModeNote (const juce::String& text);
        const juce::String& getModeNote() const noexcept { return modeNote; }

        /** The name cannot be typed (read-only or disabled): the padlock shows. */
        bool isNameLocked() const;

        /** Where the mode note, the status text and the padlock go, for the current size. */
        juce::Rectangle<int> getNoteArea() const;
        juce::Rectangle<int> getStatusArea() const;
        juce::Rectangle<int> getLockArea() const noexcept { return lockArea; }

        void visibilityChanged() override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        void broughtToFront() override;

        EdgeButtonLAF cancelLaf { false };
        EdgeButtonLAF okLaf { true };
        juce::Label nameLabel { {}, "NAME" };
        juce::Label descriptionLabel { {}, "DESCRIPTION" };
        juce::Label tagsLabel { {}, "TAGS (comma separated)" };
        juce::TextEditor nameField, descriptionField, tagsField;
        PanelKeyButton<juce::TextButton> okButton { "OK" };
        PanelKeyButton<juce::TextButton> cancelButton { "CANCEL" };

    private:
        juce::String modeNote;
        juce::Rectangle<int> lockArea;

    public:
        juce::Label descriptionCounter, tagsCounter;

    private:
        juce::String panelStatus;

    public:
        std::function<void (bool)> onVisibilityChanged;
        std::function<void()> onBroughtToFront;

    private:
        /** Pixels per unit of the panel's own space (BrowserLayout::form). */
        float unit() const noexcept { return (float) getWidth() / (float) BrowserLayout::form::width; }
        int n (float x) const noexcept { return juce::roundToInt (x * unit()); }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePanel)
    };
}
