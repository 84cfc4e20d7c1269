/*
 * Builds the in-browser confirmation panel: a question drawn at the top, and OK and CANCEL at the
 * bottom right. Sizes come from BrowserLayout::question, scaled by the panel's width over its
 * design width. Both buttons route through runOk and runCancel, which are public so other code can
 * run the same actions. Visibility and front changes go out through callbacks.
 */
#include "browser/WarningInlinePanel.h"

#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn
{
    namespace layout = BrowserLayout::question;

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
        // With no onOk set, OK does nothing and the panel stays open.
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
        // The question fills the inside of the margins except buttonRoom at the bottom, kept clear
        // for the buttons.
        return { n (layout::marginX), n (layout::marginY), juce::jmax (0, getWidth() - 2 * n (layout::marginX)),
                 juce::jmax (0, getHeight() - 2 * n (layout::marginY) - n (layout::buttonRoom)) };
    }

    void WarningInlinePanel::resized()
    {
        const auto area = getLocalBounds().reduced (0, n (layout::marginY));
        // Button height is clamped to the space between the vertical margins, so a short panel
        // squeezes the buttons rather than overflowing.
        const auto height = juce::jmin (juce::jmax (0, getHeight() - 2 * n (layout::marginY)), n (layout::buttonHeight));
        // The row sits on the bottom margin, inset by marginX on both sides.
        juce::Rectangle<int> row (n (layout::marginX), area.getBottom() - height, juce::jmax (0, getWidth() - 2 * n (layout::marginX)), height);

        cancelButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), n (layout::buttonWidth))));
        // CANCEL is rightmost, and OK sits left of it after a gap clamped to the space left.
        row.removeFromRight (juce::jmin (row.getWidth(), n (layout::buttonGap)));
        okButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), n (layout::buttonWidth))));
    }

    void WarningInlinePanel::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto u = (float) getWidth() / (float) layout::width;
        const auto bounds = getLocalBounds().toFloat();

        g.setColour (p.panelFill);
        g.fillRoundedRectangle (bounds, layout::corner * u);
        g.setColour (p.outline);
        // The stroke is centred on the component's edge, so half its width falls outside the
        // bounds.
        g.drawRoundedRectangle (bounds, layout::corner * u, layout::outline * u);

        g.setColour (p.text);
        g.setFont (uiFont (layout::fontHeight * u, false));
        // Up to four lines, centred along the top of the question area.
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
