#include "browser/WarningInlinePanel.h"

#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn
{
    WarningInlinePanel::WarningInlinePanel()
    {
        okButton.setLookAndFeel (&okLaf);
        cancelButton.setLookAndFeel (&cancelLaf);

        for (auto* button : { &okButton, &cancelButton })
        {
            button->setMouseClickGrabsKeyboardFocus (false);
            addAndMakeVisible (button);
        }

        okButton.onClick = [this] { runOk(); };
        cancelButton.onClick = [this] { runCancel(); };
        setVisible (false);
    }

    WarningInlinePanel::~WarningInlinePanel()
    {
        okButton.setLookAndFeel (nullptr);
        cancelButton.setLookAndFeel (nullptr);
    }

    void WarningInlinePanel::runOk()
    {
        if (auto action = onOk)
            action();
    }

    void WarningInlinePanel::runCancel()
    {
        if (auto action = onCancel)
            action();
        else
            setVisible (false);
    }

    juce::Rectangle<int> WarningInlinePanel::getQuestionArea() const
    {
        return { n (16.0f), n (12.0f), juce::jmax (0, getWidth() - 2 * n (16.0f)),
                 juce::jmax (0, getHeight() - 2 * n (12.0f) - n (32.0f)) };
    }

    void WarningInlinePanel::resized()
    {
        const auto area = getLocalBounds().reduced (0, n (12.0f));
        const auto height = juce::jmin (juce::jmax (0, getHeight() - 2 * n (12.0f)), n (24.0f));
        juce::Rectangle<int> row (n (16.0f), area.getBottom() - height, juce::jmax (0, getWidth() - 2 * n (16.0f)), height);

        cancelButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), n (90.0f))));
        row.removeFromRight (juce::jmin (row.getWidth(), n (8.0f)));
        okButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), n (90.0f))));
    }

    void WarningInlinePanel::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto u = (float) getWidth() / 576.0f;
        const auto bounds = getLocalBounds().toFloat();

        g.setColour (p.panelFill);
        g.fillRoundedRectangle (bounds, 6.0f * u);
        g.setColour (p.outline);
        g.drawRoundedRectangle (bounds, 6.0f * u, 1.4f * u);

        g.setColour (p.text);
        g.setFont (uiFont (12.0f * u, false));
        g.drawFittedText (question, getQuestionArea(), juce::Justification::centredTop, 4);
    }

    void WarningInlinePanel::visibilityChanged()
    {
        if (onVisibilityChanged != nullptr)
            onVisibilityChanged (isVisible());
    }

    void WarningInlinePanel::broughtToFront()
    {
        if (onBroughtToFront != nullptr)
            onBroughtToFront();
    }
}
