#pragma once

#include "presets/BankOutcome.h"
#include "browser/SavePanel.h"
#include "browser/SaveScrim.h"
#include "browser/WarningInlinePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn
{
    /** The panels drawn inside the browser and what runs them: the save panel (saving, saving
        under a new name, renaming, a description and tags, naming or renaming a folder), the
        confirmation, and the blurred backdrop behind whichever shows. It keeps the open form's
        mode and folder paths, the panel's keys and tab order, its field hints and the status
        messages it repeats. What OK does is the caller's. Message thread only. */
    class PanelController
    {
    public:
        /** host: the component the panels are drawn in (the browser). */
        explicit PanelController (juce::Component& host);

        /** Adds the backdrop and the two panels to the host, hidden, above what it holds so
            far, and wires their buttons and counters. */
        void attach();
        /** Field and button colours; okText on the OK buttons. */
        void applyColours (juce::Colour okText);
        /** Places the panels for the host's size (the backdrop follows an open panel). */
        void layout();

        /** Hides both panels, clears the mode and the folder paths and empties the form. */
        void reset();
        /** Resets the form, shows exactly what the opening says (the fields, the mode and the
            folder paths), puts it in front with the keyboard focus in the mode's field, and
            makes OK run onOk. */
        void open (const PanelOpening& opening, std::function<void()> onOk);
        /** Hides the save panel and clears the mode. */
        void closeForm();
        /** Shows the confirmation; OK hides it and runs action. */
        void confirm (const juce::String& text, std::function<void()> action);
        /** Hides both panels, keeping the form's mode (the browser closing). */
        void hide();

        bool isShowing() const { return warning.isVisible() || form.isVisible(); }
        bool isFormShowing() const { return form.isVisible(); }
        bool isConfirmationShowing() const { return warning.isVisible(); }

        /** A key while a panel shows: Tab and Shift+Tab move through the panel, Escape
            cancels, Return runs OK. Every key is used. */
        bool handleKey (const juce::KeyPress& key);
        /** Tab order inside the panel that shows; nullptr when none shows. */
        juce::Component* focusNext (juce::Component* focused, bool forward);

        /** A status message: while the form shows it is repeated in it for
            StatusStrip::messageMs, before any field hint. */
        void showStatus (const juce::String& text);
        /** The timer's tick: the hint of the field under the mouse while the form shows (once
            a repeated message is over), else nothing. */
        void tick();
        /** The hint of a field: 0 name, 1 folder name, 2 name beside a description, 3
            description, 5 tags. */
        static juce::String helpText (int kind);
        /** Shows (with a fresh snapshot of the host) or hides the backdrop. */
        void captureBackdrop (bool show);

        SavePanel& savePanel() noexcept { return form; }
        WarningInlinePanel& confirmation() noexcept { return warning; }
        SaveScrim& backdrop() noexcept { return scrim; }

        /** The form's mode, as the opening set it. */
        bool isRenamingPreset() const noexcept { return renaming; }
        bool isEditingMetadata() const noexcept { return editingMetadata; }
        bool isFolderForm() const noexcept { return folderForm; }
        /** The folder the form renames, or the one that will hold the new folder (full paths,
            empty when not that mode). */
        const juce::String& folderRenamed() const noexcept { return renameFolderSource; }
        const juce::String& newFolderParent() const noexcept { return newFolderParentPath; }
        /** After a folder rename went through. */
        void forgetFolderRenamed() { renameFolderSource.clear(); }
        /** The counter value after which a repeated status message gives way to hints; 0
            when none shows. */
        juce::uint32 statusDeadline() const noexcept { return statusUntil; }

    private:
        void updateHints();

        juce::Component& host;
        SavePanel form;
        juce::uint32 statusUntil = 0;
        SaveScrim scrim;
        bool renaming = false;
        bool editingMetadata = false;
        bool folderForm = false;
        juce::String renameFolderSource;
        juce::String newFolderParentPath;
        WarningInlinePanel warning;

        JUCE_DECLARE_NON_COPYABLE (PanelController)
    };
}
