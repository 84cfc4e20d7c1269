/*
 * Builds, lays out and paints the browser's form panel: three text fields under captions, two
 * counters, OK and CANCEL, a mode note near the bottom, an optional status text, and a padlock
 * beside a locked name. Every measure is a BrowserLayout::form value scaled by unit(), the panel's
 * width over the form's design width, so the layout follows any size. resized() and paint() share
 * getNoteArea() and getStatusArea(), so the note and status sit where the fields left room.
 * resized() stores lockArea for paint() to use. Callers refresh the counters and status;
 * visibility and front changes go out through callbacks.
 */
#include "browser/SavePanel.h"

#include "presets/TextRules.h"
#include "ui/BrowserLayout.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn
{
    namespace layout = BrowserLayout::form;

    SavePanel::SavePanel()
    {
        for (auto* label : { &nameLabel, &descriptionLabel, &tagsLabel })
            addAndMakeVisible (label);

        // Focusing the name selects it all, so typing replaces the old name.
        nameField.setSelectAllWhenFocused (true);
        // Multi-line with word wrap.
        descriptionField.setMultiLine (true, true);
        // Return inserts a new line here, so only the other two fields let Return reach the
        // browser.
        descriptionField.setReturnKeyStartsNewLine (true);

        // Escape (and Return outside the description) go up to the browser, which closes the
        // panel or runs OK for the panel as a whole.
        for (auto* field : { &nameField, &descriptionField, &tagsField })
        {
            field->setEscapeAndReturnKeysConsumed (false);
            addAndMakeVisible (field);
        }

        for (auto* counter : { &descriptionCounter, &tagsCounter })
        {
            counter->setJustificationType (juce::Justification::centredRight);
            // Counters are display only; clicks on them pass through.
            counter->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (counter);
        }

        okButton.setLookAndFeel (&okLaf);
        cancelButton.setLookAndFeel (&cancelLaf);
        for (auto* button : { &okButton, &cancelButton })
        {
            // Clicking a button leaves keyboard focus in the field being edited.
            button->setMouseClickGrabsKeyboardFocus (false);
            addAndMakeVisible (button);
        }

        // Hidden until the browser opens it.
        setVisible (false);
    }

    SavePanel::~SavePanel()
    {
        // Detaches the look-and-feels before the members go away, so no button still refers to an
        // EdgeButtonLAF while it is destroyed.
        okButton.setLookAndFeel (nullptr);
        cancelButton.setLookAndFeel (nullptr);
    }

    void SavePanel::updateDescriptionCounter()
    {
        // Counts the trimmed text; if it is 10 characters over the limit, left is -10 and shows in
        // accent.
        const auto left = PresetStore::maxDescriptionCharacters - descriptionField.getText().trim().length();
        descriptionCounter.setText (juce::String (left), juce::dontSendNotification);
        descriptionCounter.setColour (juce::Label::textColourId, left < 0 ? palette().accent : palette().textDim);
    }

    void SavePanel::updateTagsCounter()
    {
        int count = 0;
        // Blank pieces do not count: "a, ,b," gives 2 tags.
        for (const auto& piece : juce::StringArray::fromTokens (tagsField.getText(), ",", {}))
            if (piece.trim().isNotEmpty())
                ++count;

        tagsCounter.setText (juce::String (count) + " / " + juce::String (PresetStore::maxTags), juce::dontSendNotification);
        // Reaching the limit exactly stays dim; only going over turns accent.
        tagsCounter.setColour (juce::Label::textColourId, count > PresetStore::maxTags ? palette().accent : palette().textDim);
    }

    void SavePanel::setPanelStatus (const juce::String& text)
    {
        // Skips the repaint when nothing changed.
        if (text == panelStatus)
            return;

        panelStatus = text;
        repaint();
    }

    void SavePanel::setModeNote (const juce::String& text)
    {
        modeNote = text;
        // The note's width decides whether it takes one or two lines, which moves the description
        // field, so layout must run again.
        resized();
        repaint();
    }

    bool SavePanel::isNameLocked() const
    {
        return nameField.isReadOnly() || ! nameField.isEnabled();
    }

    juce::Rectangle<int> SavePanel::getNoteArea() const
    {
        const auto W = getWidth();
        const auto H = getHeight();
        // Anchored from the bottom: its top is noteTop above the panel's bottom, and its width is
        // the panel's inner width, never negative.
        juce::Rectangle<int> area (n (layout::marginX), H - n (layout::noteTop), juce::jmax (0, W - 2 * n (layout::marginX)),
                                   juce::jmax (0, n (layout::noteHeight)));

        // A note wider than one line grows the area upward by noteSecondLine; withTop keeps the
        // bottom in place.
        if (uiFont (layout::noteFontHeight * unit(), false).getStringWidthFloat (modeNote) > (float) area.getWidth())
            area = area.withTop (area.getY() - n (layout::noteSecondLine));

        return area;
    }

    juce::Rectangle<int> SavePanel::getStatusArea() const
    {
        const auto top = tagsField.getBottom() + n (layout::statusAbove);
        const auto bottom = getNoteArea().getY() - n (layout::statusBelow);
        // Too little room between the tags field and the note gives an empty area, which paint()
        // then skips.
        if (bottom - top < n (layout::statusMinHeight))
            return {};

        return { n (layout::marginX), top, getWidth() - 2 * n (layout::marginX), bottom - top };
    }

    void SavePanel::resized()
    {
        const auto u = unit();
        const auto W = getWidth();
        const auto H = getHeight();

        // Fonts are set here because they scale with the panel's width.
        for (auto* label : { &nameLabel, &descriptionLabel, &tagsLabel, &descriptionCounter, &tagsCounter })
            label->setFont (uiFont (layout::captionFontHeight * u, false));

        for (auto* field : { &nameField, &descriptionField, &tagsField })
        {
            field->setFont (uiFont (layout::fieldFontHeight * u, false));
            // setFont affects only text typed later; applyFontToAllText rescales the text already
            // in the field.
            field->applyFontToAllText (uiFont (layout::fieldFontHeight * u, false));
        }

        juce::Rectangle<int> inner (n (layout::marginX), n (layout::marginY), juce::jmax (0, W - 2 * n (layout::marginX)),
                                    juce::jmax (0, H - 2 * n (layout::marginY)));
        auto rest = inner;

        nameLabel.setBounds (rest.removeFromTop (n (layout::captionHeight)));

        auto nameRow = rest.removeFromTop (n (layout::fieldHeight));
        // The lock area is cut off even while the name is unlocked, so the name field's width does
        // not jump when the padlock appears.
        lockArea = nameRow.removeFromRight (juce::jmin (nameRow.getWidth(), n (layout::lockWidth)));
        nameField.setBounds (nameRow);

        rest.removeFromTop (n (layout::gap));
        auto caption = rest.removeFromTop (n (layout::captionHeight));
        descriptionCounter.setBounds (caption.removeFromRight (juce::jmin (caption.getWidth(), n (layout::counterWidth))));
        descriptionLabel.setBounds (caption);

        // Stretches the description down to leave status and tags room above the note, but never
        // below descriptionMinHeight nor past what is left; e.g. a note at y 400, rooms of 60 and
        // 60 and rest at y 150 give 130.
        const auto descriptionHeight = juce::jmin (rest.getHeight(),
                                                   juce::jmax (n (layout::descriptionMinHeight),
                                                               getNoteArea().getY() - n (layout::statusRoom) - n (layout::tagsRoom) - rest.getY()));
        descriptionField.setBounds (rest.removeFromTop (descriptionHeight));

        rest.removeFromTop (n (layout::gap));
        caption = rest.removeFromTop (n (layout::captionHeight));
        tagsCounter.setBounds (caption.removeFromRight (juce::jmin (caption.getWidth(), n (layout::counterWidth))));
        tagsLabel.setBounds (caption);
        tagsField.setBounds (rest.removeFromTop (n (layout::fieldHeight)));

        // The button row sits at the bottom of whatever space remains, no taller than that space.
        auto buttons = rest.withTop (juce::jmax (rest.getY(), rest.getBottom() - n (layout::buttonHeight)));
        buttons = buttons.withHeight (juce::jmin (rest.getHeight(), n (layout::buttonHeight)));
        cancelButton.setBounds (buttons.removeFromRight (juce::jmin (buttons.getWidth(), n (layout::buttonWidth))));
        buttons.removeFromRight (n (layout::buttonGap));
        // OK sits left of CANCEL, buttonGap apart.
        okButton.setBounds (buttons.removeFromRight (juce::jmax (0, juce::jmin (buttons.getWidth(), n (layout::buttonWidth)))));
    }

    void SavePanel::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto u = unit();
        const auto bounds = getLocalBounds().toFloat();

        g.setColour (p.panelFill);
        // The fill uses the full bounds.
        g.fillRoundedRectangle (bounds, layout::corner * u);
        g.setColour (p.text);
        // The outline lies wholly inside the panel.
        g.drawRoundedRectangle (bounds.reduced (layout::outline / 2.0f * u), layout::corner * u, layout::outline * u);

        const auto note = getNoteArea();
        g.setColour (p.textDim);
        g.setFont (uiFont (layout::noteFontHeight * u, false));
        // When the note area was raised to two lines, the text may wrap onto a second line;
        // otherwise one line, cut short with an ellipsis.
        if (note.getHeight() > n (layout::noteHeight))
            g.drawFittedText (modeNote, note, juce::Justification::centredLeft, 2, 1.0f);
        else
            g.drawText (modeNote, note, juce::Justification::centredLeft, true);

        const auto status = getStatusArea();
        if (panelStatus.isNotEmpty() && ! status.isEmpty())
        {
            g.setFont (uiFont (layout::statusFontHeight * u, false));
            // As many lines as statusLineHeight fits in the area, at least one, and squeezed to
            // 85% width before cutting.
            g.drawFittedText (panelStatus, status, juce::Justification::topLeft,
                              juce::jmax (1, status.getHeight() / juce::jmax (1, n (layout::statusLineHeight))), 0.85f);
        }

        if (isNameLocked())
        {
            g.setColour (p.textDim.withAlpha ((juce::uint8) 0xe6));
            const auto area = lockArea.toFloat();
            // The padlock body is centred in lockArea and lowered by lockLowBy to leave room for
            // the shackle above.
            const juce::Rectangle<float> body (area.getCentreX() - layout::lockBodyWidth / 2.0f * u,
                                               area.getCentreY() - layout::lockBodyHeight / 2.0f * u + layout::lockLowBy * u,
                                               layout::lockBodyWidth * u, layout::lockBodyHeight * u);
            g.fillRoundedRectangle (body, layout::lockBodyCorner * u);

            const auto cx = body.getCentreX();
            const auto top = body.getY();
            const auto r = layout::lockShackleRadius * u;
            juce::Path shackle;
            // The shackle has two uprights of height r joined by a half circle centred r above the
            // body, running from -π/2 to π/2 (JUCE measures clockwise from twelve o'clock), so it
            // rises 2r above the body.
            shackle.startNewSubPath (cx - r, top);
            shackle.lineTo (cx - r, top - r);
            shackle.addCentredArc (cx, top - r, r, r, 0.0f, -juce::MathConstants<float>::halfPi,
                                   juce::MathConstants<float>::halfPi);
            shackle.lineTo (cx + r, top);
            g.strokePath (shackle, juce::PathStrokeType (layout::lockShackleWidth * u));
        }
    }

    void SavePanel::visibilityChanged()
    {
        // Reports the new visibility to the browser.
        if (onVisibilityChanged != nullptr)
            onVisibilityChanged (isVisible());
    }

    void SavePanel::broughtToFront()
    {
        if (onBroughtToFront != nullptr)
            onBroughtToFront();
    }
}
