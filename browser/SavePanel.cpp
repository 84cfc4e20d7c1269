#include "browser/SavePanel.h"

#include "presets/TextRules.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn
{
    SavePanel::SavePanel()
    {
        for (auto* label : { &nameLabel, &descriptionLabel, &tagsLabel })
            addAndMakeVisible (label);

        nameField.setSelectAllWhenFocused (true);
        descriptionField.setMultiLine (true, true);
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
            counter->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (counter);
        }

        okButton.setLookAndFeel (&okLaf);
        cancelButton.setLookAndFeel (&cancelLaf);
        for (auto* button : { &okButton, &cancelButton })
        {
            button->setMouseClickGrabsKeyboardFocus (false);
            addAndMakeVisible (button);
        }

        setVisible (false);
    }

    SavePanel::~SavePanel()
    {
        okButton.setLookAndFeel (nullptr);
        cancelButton.setLookAndFeel (nullptr);
    }

    void SavePanel::updateDescriptionCounter()
    {
        const auto left = PresetStore::maxDescriptionCharacters - descriptionField.getText().trim().length();
        descriptionCounter.setText (juce::String (left), juce::dontSendNotification);
        descriptionCounter.setColour (juce::Label::textColourId, left < 0 ? palette().accent : palette().textDim);
    }

    void SavePanel::updateTagsCounter()
    {
        int count = 0;
        for (const auto& piece : juce::StringArray::fromTokens (tagsField.getText(), ",", {}))
            if (piece.trim().isNotEmpty())
                ++count;

        tagsCounter.setText (juce::String (count) + " / " + juce::String (PresetStore::maxTags), juce::dontSendNotification);
        tagsCounter.setColour (juce::Label::textColourId, count > PresetStore::maxTags ? palette().accent : palette().textDim);
    }

    void SavePanel::setPanelStatus (const juce::String& text)
    {
        if (text == panelStatus)
            return;

        panelStatus = text;
        repaint();
    }

    void SavePanel::setModeNote (const juce::String& text)
    {
        modeNote = text;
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
        juce::Rectangle<int> area (n (12.0f), H - n (52.0f), juce::jmax (0, W - 2 * n (12.0f)), juce::jmax (0, n (16.0f)));

        if (uiFont (12.0f * unit(), false).getStringWidthFloat (modeNote) > (float) area.getWidth())
            area = area.withTop (area.getY() - n (15.0f));

        return area;
    }

    juce::Rectangle<int> SavePanel::getStatusArea() const
    {
        const auto top = tagsField.getBottom() + n (4.0f);
        const auto bottom = getNoteArea().getY() - n (2.0f);
        if (bottom - top < n (10.0f))
            return {};

        return { n (12.0f), top, getWidth() - 2 * n (12.0f), bottom - top };
    }

    void SavePanel::resized()
    {
        const auto u = unit();
        const auto W = getWidth();
        const auto H = getHeight();

        for (auto* label : { &nameLabel, &descriptionLabel, &tagsLabel, &descriptionCounter, &tagsCounter })
            label->setFont (uiFont (10.0f * u, false));

        for (auto* field : { &nameField, &descriptionField, &tagsField })
        {
            field->setFont (uiFont (14.0f * u, false));
            field->applyFontToAllText (uiFont (14.0f * u, false));
        }

        juce::Rectangle<int> inner (n (12.0f), n (10.0f), juce::jmax (0, W - 2 * n (12.0f)), juce::jmax (0, H - 2 * n (10.0f)));
        auto rest = inner;

        nameLabel.setBounds (rest.removeFromTop (n (14.0f)));

        auto nameRow = rest.removeFromTop (n (22.0f));
        lockArea = nameRow.removeFromRight (juce::jmin (nameRow.getWidth(), n (26.0f)));
        nameField.setBounds (nameRow);

        rest.removeFromTop (n (6.0f));
        auto caption = rest.removeFromTop (n (14.0f));
        descriptionCounter.setBounds (caption.removeFromRight (juce::jmin (caption.getWidth(), n (56.0f))));
        descriptionLabel.setBounds (caption);

        const auto descriptionHeight = juce::jmin (rest.getHeight(),
                                                   juce::jmax (n (52.0f), getNoteArea().getY() - n (30.0f) - n (42.0f) - rest.getY()));
        descriptionField.setBounds (rest.removeFromTop (descriptionHeight));

        rest.removeFromTop (n (6.0f));
        caption = rest.removeFromTop (n (14.0f));
        tagsCounter.setBounds (caption.removeFromRight (juce::jmin (caption.getWidth(), n (56.0f))));
        tagsLabel.setBounds (caption);
        tagsField.setBounds (rest.removeFromTop (n (22.0f)));

        auto buttons = rest.withTop (juce::jmax (rest.getY(), rest.getBottom() - n (24.0f)));
        buttons = buttons.withHeight (juce::jmin (rest.getHeight(), n (24.0f)));
        cancelButton.setBounds (buttons.removeFromRight (juce::jmin (buttons.getWidth(), n (90.0f))));
        buttons.removeFromRight (n (8.0f));
        okButton.setBounds (buttons.removeFromRight (juce::jmax (0, juce::jmin (buttons.getWidth(), n (90.0f)))));
    }

    void SavePanel::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto u = unit();
        const auto bounds = getLocalBounds().toFloat();

        g.setColour (p.panelFill);
        g.fillRoundedRectangle (bounds, 6.0f * u);
        g.setColour (p.text);
        g.drawRoundedRectangle (bounds.reduced (1.25f * u), 6.0f * u, 2.5f * u);

        const auto note = getNoteArea();
        g.setColour (p.textDim);
        g.setFont (uiFont (12.0f * u, false));
        if (note.getHeight() > n (16.0f))
            g.drawFittedText (modeNote, note, juce::Justification::centredLeft, 2, 1.0f);
        else
            g.drawText (modeNote, note, juce::Justification::centredLeft, true);

        const auto status = getStatusArea();
        if (panelStatus.isNotEmpty() && ! status.isEmpty())
        {
            g.setFont (uiFont (10.0f * u, false));
            g.drawFittedText (panelStatus, status, juce::Justification::topLeft,
                              juce::jmax (1, status.getHeight() / juce::jmax (1, n (12.0f))), 0.85f);
        }

        if (isNameLocked())
        {
            g.setColour (p.textDim.withAlpha ((juce::uint8) 0xe6));
            const auto area = lockArea.toFloat();
            const juce::Rectangle<float> body (area.getCentreX() - 6.5f * u, area.getCentreY() - 4.5f * u + 2.0f * u,
                                               13.0f * u, 9.0f * u);
            g.fillRoundedRectangle (body, 1.5f * u);

            const auto cx = body.getCentreX();
            const auto top = body.getY();
            const auto r = 4.0f * u;
            juce::Path shackle;
            shackle.startNewSubPath (cx - r, top);
            shackle.lineTo (cx - r, top - r);
            shackle.addCentredArc (cx, top - r, r, r, 0.0f, -juce::MathConstants<float>::halfPi,
                                   juce::MathConstants<float>::halfPi);
            shackle.lineTo (cx + r, top);
            g.strokePath (shackle, juce::PathStrokeType (1.6f * u));
        }
    }

    void SavePanel::visibilityChanged()
    {
        if (onVisibilityChanged != nullptr)
            onVisibilityChanged (isVisible());
    }

    void SavePanel::broughtToFront()
    {
        if (onBroughtToFront != nullptr)
            onBroughtToFront();
    }
}
