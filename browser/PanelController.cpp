/*
 * Runs the host's in-place panels: a form that serves every PanelMode, a confirmation, and a
 * blurred scrim drawn behind whichever one shows. attach must run first; it adds scrim, form and
 * warning to the host in that order, so each later one sits above the earlier. The visibility and
 * bring-to-front callbacks it installs keep the scrim's snapshot and its stacking in step with the
 * panels. open and confirm fill and raise a panel, and handleKey and focusNext drive it from the
 * keyboard. tick, showStatus and updateHints share statusUntil to decide whether the form's status
 * line holds a message or the hint of the field under the mouse.
 */
#include "browser/PanelController.h"

#include "browser/StatusStrip.h"
#include "presets/TextRules.h"
#include "platform/MillisecondClock.h"
#include "ui/BrowserLayout.h"
#include "ui/Palette.h"
#include "ui/TooltipsEnabled.h"

namespace vorn
{
    namespace
    {
        // True only when a provider is installed and it reports false, so with no provider the
        // hints stay on.
        bool helpIsOff()
        {
            const auto& provider = tooltipsEnabledProvider();
            return provider != nullptr && ! provider();
        }
    }

    PanelController::PanelController (juce::Component& h) : host (h) {}

    void PanelController::attach()
    {
        host.addChildComponent (scrim);
        // The scrim takes clicks itself but not for children, so while it shows, a click outside
        // the panel lands on the scrim instead of on what lies behind it.
        scrim.setInterceptsMouseClicks (true, false);

        // Builds one visibility callback per panel. On hiding, it takes keyboard focus back from
        // the panel's buttons, because handleKey grants it only when Tab reaches a button. Then it
        // either refreshes the backdrop for whatever still shows or drops it.
        auto panelVisibility = [this] (juce::Button& ok, juce::Button& cancel)
        {
            return [this, &ok, &cancel] (bool shown)
            {
                if (! shown)
                {
                    ok.setWantsKeyboardFocus (false);
                    cancel.setWantsKeyboardFocus (false);
                }
                captureBackdrop (isShowing());
            };
        };
        // Keeps the scrim directly beneath the front panel; the confirmation wins when both are
        // visible, matching captureBackdrop's choice.
        auto panelToFront = [this]
        {
            if (! scrim.isVisible())
                return;

            if (warning.isVisible())
                scrim.toBehind (&warning);
            else if (form.isVisible())
                scrim.toBehind (&form);
        };

        // Both panels share the same two callbacks, so the scrim follows whichever of them changes
        // last.
        form.onVisibilityChanged = panelVisibility (form.okButton, form.cancelButton);
        form.onBroughtToFront = panelToFront;
        warning.onVisibilityChanged = panelVisibility (warning.okButton, warning.cancelButton);
        warning.onBroughtToFront = panelToFront;

        host.addChildComponent (form);
        form.cancelButton.onClick = [this] { closeForm(); };
        form.descriptionField.onTextChange = [this] { form.updateDescriptionCounter(); };
        form.tagsField.onTextChange = [this] { form.updateTagsCounter(); };
        host.addChildComponent (warning);
    }

    // Every call sets the same colours again from the current palette, so it can be repeated after
    // a palette change. The counters are recomputed at the end.
    void PanelController::applyColours (juce::Colour okText)
    {
        const auto& p = palette();

        for (auto* label : { &form.nameLabel, &form.descriptionLabel, &form.tagsLabel })
            label->setColour (juce::Label::textColourId, p.textDim);

        for (auto* field : { &form.nameField, &form.descriptionField, &form.tagsField })
        {
            field->setColour (juce::TextEditor::backgroundColourId, p.fieldFillSoft);
            field->setColour (juce::TextEditor::outlineColourId, p.outline);
            field->setColour (juce::TextEditor::focusedOutlineColourId, p.accent);
            field->setColour (juce::CaretComponent::caretColourId, p.accentBright);
        }

        // Casts to juce::Button* so both panels' OK buttons fit in one initializer list whatever
        // their concrete types are.
        for (auto* ok : { static_cast<juce::Button*> (&form.okButton), static_cast<juce::Button*> (&warning.okButton) })
        {
            ok->setColour (juce::TextButton::buttonColourId, p.accentBright);
            ok->setColour (juce::TextButton::textColourOffId, okText);
        }

        for (auto* cancel : { static_cast<juce::Button*> (&form.cancelButton), static_cast<juce::Button*> (&warning.cancelButton) })
        {
            cancel->setColour (juce::TextButton::buttonColourId, p.textDim);
            cancel->setColour (juce::TextButton::textColourOffId, p.text);
        }

        form.updateDescriptionCounter();
        form.updateTagsCounter();
    }

    void PanelController::layout()
    {
        const auto W = host.getWidth();
        const auto H = host.getHeight();

        // The form is inset by a fraction of the host on each side. For example, with W of 600 and
        // a side divisor of 10, side is 60 and the form is 480 wide. jmax keeps the size at zero
        // instead of negative if the insets ever exceed the host.
        const auto side = W / BrowserLayout::formSideDivisor;
        const auto end = H / BrowserLayout::formEndDivisor;
        form.setBounds (side, end, juce::jmax (0, W - 2 * side), juce::jmax (0, H - 2 * end));

        // A new host size makes the old snapshot stale, so it is taken again while the scrim
        // shows.
        if (scrim.isVisible())
            captureBackdrop (true);

        // The confirmation's rectangle holds fractions of the host size. For example, an x of 0.25
        // in an 800-wide host gives x = 200.
        const auto& question = BrowserLayout::confirmation;
        warning.setBounds (juce::roundToInt (question.getX() * W), juce::roundToInt (question.getY() * H),
                           juce::roundToInt (question.getWidth() * W), juce::roundToInt (question.getHeight() * H));
    }

    //==============================================================================
    void PanelController::reset()
    {
        // Hiding fires the visibility callbacks, which drop the scrim once neither panel shows.
        form.setVisible (false);
        warning.setVisible (false);
        renaming = editingMetadata = folderForm = false;
        renameFolderSource.clear();
        newFolderParentPath.clear();

        // Undoes what a non-editable opening did to the name field: read-only state and faint
        // text.
        form.nameField.setReadOnly (false);
        form.nameField.setColour (juce::TextEditor::textColourId, palette().text);
        form.nameField.clear();
        form.nameLabel.setText ("NAME", juce::dontSendNotification);
        for (auto* c : std::initializer_list<juce::Component*> { &form.descriptionLabel, &form.descriptionField,
                                                                 &form.descriptionCounter, &form.tagsLabel,
                                                                 &form.tagsField, &form.tagsCounter })
            c->setVisible (true);
        form.descriptionField.clear();
        form.tagsField.clear();
        form.updateDescriptionCounter();
        form.updateTagsCounter();
        form.setModeNote ({});
        // Clears OK so a stale action from an earlier opening cannot run through Return or a
        // click.
        form.okButton.onClick = nullptr;
    }

    void PanelController::open (const PanelOpening& opening, std::function<void()> onOk)
    {
        // Starts from a clean form so no flag, path or text of a previous opening survives.
        reset();

        // Only the flags and paths: every text comes from the opening as it is.
        switch (opening.mode)
        {
            case PanelMode::save:
            case PanelMode::saveAs:         break;
            case PanelMode::renamePreset:   renaming = true; break;
            case PanelMode::metadata:       editingMetadata = true; break;
            case PanelMode::newFolder:      folderForm = true; newFolderParentPath = opening.folder.getFullPathName(); break;
            case PanelMode::renameFolder:   folderForm = true; renameFolderSource = opening.folder.getFullPathName(); break;
        }

        form.nameLabel.setText (opening.title, juce::dontSendNotification);
        form.nameField.setText (opening.nameText, false);
        if (! opening.nameEditable)
        {
            // setColour affects only text typed later, so applyColourToAllText also repaints the
            // text that setText already put in.
            const auto faint = palette().labelFaint;
            form.nameField.setReadOnly (true);
            form.nameField.setColour (juce::TextEditor::textColourId, faint);
            form.nameField.applyColourToAllText (faint);
        }

        for (auto* c : std::initializer_list<juce::Component*> { &form.descriptionLabel, &form.descriptionField,
                                                                 &form.descriptionCounter, &form.tagsLabel,
                                                                 &form.tagsField, &form.tagsCounter })
            c->setVisible (opening.showDescriptionAndTags);

        form.descriptionField.setText (opening.description, false);
        form.tagsField.setText (opening.tags, false);
        form.setModeNote (opening.hint);

        form.updateDescriptionCounter();
        form.updateTagsCounter();
        form.okButton.onClick = std::move (onOk);

        // Lays the form out again because the description and tag rows may have just changed
        // visibility.
        form.resized();
        // Showing the form fires its visibility callback, which captures the backdrop. toFront
        // then fires onBroughtToFront, which puts the scrim right behind the form.
        form.setVisible (true);
        form.toFront (true);
        (opening.focusOnName ? form.nameField : form.descriptionField).grabKeyboardFocus();
    }

    // Keeps the folder paths and the OK action; only reset, called by open, clears those.
    void PanelController::closeForm()
    {
        form.setVisible (false);
        renaming = editingMetadata = folderForm = false;
    }

    void PanelController::confirm (const juce::String& text, std::function<void()> action)
    {
        // Hiding the form first leaves only the confirmation to be captured and stacked once it
        // shows.
        form.setVisible (false);
        warning.resized();
        warning.repaint();

        // Both handlers live inside the panel they hide, so they reach it through a SafePointer
        // and do nothing to it if it has been deleted.
        juce::Component::SafePointer<WarningInlinePanel> panel (&warning);
        // The panel hides before action runs, so an action that opens another panel is not hidden
        // afterwards.
        warning.onOk = [panel, action]
        {
            if (panel != nullptr)
                panel->setVisible (false);
            if (action != nullptr)
                action();
        };
        warning.onCancel = [panel]
        {
            if (panel != nullptr)
                panel->setVisible (false);
        };

        // The question is set after showing, then repainted, so the panel displays the new text.
        warning.setVisible (true);
        warning.question = text;
        warning.repaint();
        warning.toFront (true);
    }

    // Unlike closeForm, the mode flags and paths survive, so callers can still read them after the
    // browser closes.
    void PanelController::hide()
    {
        form.setVisible (false);
        warning.setVisible (false);
    }

    //==============================================================================
    bool PanelController::handleKey (const juce::KeyPress& key)
    {
        // Only a bare Tab or Shift+Tab moves focus. Tab with any other modifier falls through to
        // the checks below and is still consumed.
        if (key.getKeyCode() == juce::KeyPress::tabKey
            && (key.getModifiers().withoutMouseButtons() == juce::ModifierKeys()
                || key.getModifiers().withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::shiftModifier)))
        {
            const bool forward = ! key.getModifiers().isShiftDown();
            if (auto* next = focusNext (juce::Component::getCurrentlyFocusedComponent(), forward))
            {
                // Buttons do not normally take keyboard focus, so it is granted here just before
                // focusing one; the visibility callback withdraws it when the panel hides.
                if (dynamic_cast<juce::Button*> (next) != nullptr)
                    next->setWantsKeyboardFocus (true);
                next->grabKeyboardFocus();
            }
            return true;
        }

        // While the confirmation shows, it owns Escape and Return, and the form behind it gets no
        // keys.
        if (warning.isVisible())
        {
            if (key == juce::KeyPress::escapeKey)
                warning.runCancel();
            else if (key == juce::KeyPress::returnKey && warning.onOk != nullptr)
                warning.runOk();

            return true;
        }

        if (key == juce::KeyPress::escapeKey)
        {
            closeForm();
        }
        else if (key == juce::KeyPress::returnKey)
        {
            // A copy of the handler is called, so it stays alive even if the action replaces or
            // clears okButton.onClick, for example by opening or resetting the form.
            if (auto action = form.okButton.onClick)
                action();
        }

        // Every key is reported as handled, so none passes on to the host.
        return true;
    }

    juce::Component* PanelController::focusNext (juce::Component* focused, bool forward)
    {
        std::vector<juce::Component*> order;
        // Returns the two buttons ordered left to right on screen, so Tab follows their visual
        // order whichever side OK is on.
        auto byX = [] (juce::Component* a, juce::Component* b)
        {
            if (b->getX() < a->getX())
                std::swap (a, b);
            return std::vector<juce::Component*> { a, b };
        };

        if (warning.isVisible())
        {
            order = byX (&warning.okButton, &warning.cancelButton);
        }
        else if (form.isVisible())
        {
            // Fields come in name, description, tags order. Hidden, disabled or read-only ones are
            // skipped, so a non-editable name is never tabbed into.
            for (auto* field : { &form.nameField, &form.descriptionField, &form.tagsField })
                if (field->isVisible() && field->isEnabled() && ! field->isReadOnly())
                    order.push_back (field);

            for (auto* button : byX (&form.okButton, &form.cancelButton))
                if (button->isVisible() && button->isEnabled())
                    order.push_back (button);
        }
        else
        {
            return nullptr;
        }

        if (order.empty())
            return nullptr;

        const auto count = (int) order.size();
        // isParentOf also matches focus held by a child of an entry, such as a text editor's inner
        // part. The index wraps: with 4 entries, forward from i = 3 gives (4 % 4) = 0, and
        // backward from i = 0 gives (0 + 3) % 4 = 3.
        for (int i = 0; i < count; ++i)
            if (focused != nullptr && (order[(size_t) i] == focused || order[(size_t) i]->isParentOf (focused)))
                return order[(size_t) ((forward ? i + 1 : i + count - 1) % count)];

        // When focus is outside the panel, Tab starts at the first entry and Shift+Tab at the
        // last.
        return forward ? order.front() : order.back();
    }

    //==============================================================================
    void PanelController::showStatus (const juce::String& text)
    {
        // A message arriving while the form is hidden is dropped, not queued for the next opening.
        if (! form.isVisible())
            return;

        statusUntil = MillisecondClock::deadlineAfter (StatusStrip::messageMs);
        form.setPanelStatus (text);
    }

    void PanelController::tick()
    {
        if (form.isVisible())
        {
            updateHints();
        }
        else
        {
            // With the form hidden, any pending message is cancelled and the status cleared, so a
            // reopened form starts blank.
            statusUntil = 0;
            form.setPanelStatus ({});
        }
    }

    // A kind without a case, including 4, yields an empty string, which updateHints shows as a
    // cleared status.
    juce::String PanelController::helpText (int kind)
    {
        switch (kind)
        {
            case 0: return "The name of the new preset. It is also its file name.";
            case 1: return "The folder is created inside whichever folder is selected on the left.";
            case 2: return "Edit the description and tags here. Use Rename to change the name.";
            case 3: return "Up to " + juce::String (PresetStore::maxDescriptionCharacters)
                           + " characters, read in the browser before loading.";
            case 5: return "Up to " + juce::String (PresetStore::maxTags) + " tags, " + juce::String (PresetStore::maxTagCharacters)
                           + " characters each, comma separated. Search #warm to find them.";
            default: return {};
        }
    }

    void PanelController::updateHints()
    {
        // A deadline of 0 means no message is pending.
        if (statusUntil != 0)
        {
            // Still showing at its deadline: over only once the counter is strictly beyond it.
            if ((int) (MillisecondClock::now() - statusUntil) <= 0)
                return;

            // Clearing the deadline lets later ticks go straight to the hints.
            statusUntil = 0;
        }

        juce::String text;
        if (! helpIsOff())
        {
            // isMouseOver (true) also counts the pointer over the editor's children. Hidden fields
            // never match, so a hidden description row gives no hint.
            auto under = [] (juce::TextEditor& field) { return field.isVisible() && field.isMouseOver (true); };

            if (under (form.nameField))
                text = helpText (folderForm ? 1 : editingMetadata ? 2 : 0);
            else if (under (form.descriptionField))
                text = helpText (3);
            else if (under (form.tagsField))
                text = helpText (5);
        }

        // An empty text clears the status line when help is off or no field is under the mouse.
        form.setPanelStatus (text);
    }

    void PanelController::captureBackdrop (bool show)
    {
        // The confirmation is preferred over the form when both show, matching panelToFront.
        juce::Component* panel = warning.isVisible() ? static_cast<juce::Component*> (&warning)
                               : form.isVisible()    ? static_cast<juce::Component*> (&form)
                                                     : nullptr;

        if (! show || panel == nullptr)
        {
            scrim.setVisible (false);
            scrim.snapshot = {};
            return;
        }

        // Both panels and the scrim are left out of the snapshot, so the blur shows only what lies
        // behind them.
        const auto W = host.getWidth();
        const auto H = host.getHeight();
        // jmax stops a zero-sized host from creating an empty image.
        juce::Image full (juce::Image::ARGB, juce::jmax (1, W), juce::jmax (1, H), true);
        {
            juce::Graphics g (full);
            host.paint (g);

            for (auto* child : host.getChildren())
            {
                if (! child->isVisible() || child == &form || child == &warning || child == &scrim)
                    continue;

                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (child->getPosition());
                child->paintEntireComponent (g, true);
            }

            host.paintOverChildren (g);
        }

        // The image is blurred at a quarter of its size, which is cheaper and softens it further.
        // For example, 800 by 600 becomes 200 by 150 before the 5-tap Gaussian runs.
        auto small = full.rescaled (juce::jmax (1, W / 4), juce::jmax (1, H / 4), juce::Graphics::highResamplingQuality);
        juce::ImageConvolutionKernel kernel (5);
        kernel.createGaussianBlur (2.0f);
        juce::Image blurred (juce::Image::ARGB, small.getWidth(), small.getHeight(), true);
        kernel.applyToImage (blurred, small, small.getBounds());

        scrim.snapshot = blurred;
        // hole is the panel's rectangle in host coordinates, matching the scrim's bounds, which
        // cover the whole host.
        scrim.hole = panel->getBounds();
        scrim.setBounds (host.getLocalBounds());
        scrim.setVisible (true);
        scrim.toBehind (panel);
        scrim.repaint();
    }
}
