#include "editor/PluginGUI.h"

#include "presets/HelpSwitch.h"
#include "editor/ControlHelp.h"
#include "editor/HelpFontFit.h"
#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "ui/MillisecondClock.h"
#include "ui/TextFitting.h"
#include "ui/Typefaces.h"

#include <BinaryData.h>

namespace vorn
{
    namespace
    {
        const juce::Colour helpBarFill (0xff0b0e14);
        const juce::Colour helpBarLine (0xff2a3340);
        const juce::Colour helpText (0xffe6f0ff);
        const juce::Colour helpOffColour (0xff4a5664);
        const juce::Colour panelFill (0xff181c23);

        juce::uint8 alphaByte (float a)
        {
            return (juce::uint8) juce::jmin (255, juce::roundToInt (255.0f * a));
        }
    }

    PluginGUI::PluginGUI (PluginProcessor& p)
        : juce::AudioProcessorEditor (p),
          processor (p)
    {
        addMouseListener (this, true);

        // One fit per process: the first panel measures every text the bar can show.
        helpFontHeight = sharedHelpFontHeight ([this] { return everyHelpText(); });

        background = juce::ImageCache::getFromMemory (BinaryData::vorn_background_png, BinaryData::vorn_background_pngSize);

        startTimer (helpAndScopeTimer, 33);
        timerCallback (helpAndScopeTimer);
    }

    PluginGUI::~PluginGUI()
    {
        stopTimer (helpAndScopeTimer);
        stopTimer (helpSlideTimer);
    }

    juce::StringArray PluginGUI::controlNames()
    {
        // The controls in hover-test order, by parameter ID.
        return { "ov_vorn_bypass_b", "ov_vorn_match_b", "ov_vorn_hold_s", "ov_vorn_division2_s",
                 "ov_vorn_model_s", "ov_vorn_bits_s", "ov_vorn_rate_s", "ov_vorn_multiply_s",
                 "ov_vorn_zxchannels_s", "ov_vorn_holdrate_s", "ov_vorn_holdsegment_s", "ov_vorn_input_s",
                 "ov_vorn_mix_s", "ov_vorn_output_s" };
    }

    juce::StringArray PluginGUI::everyHelpText() const
    {
        return everyHelpTextFor (controlNames(), processor);
    }

    juce::String PluginGUI::helpTextFor (const juce::String& id)
    {
        return helpTextForControl (id, processor, arcShowing());
    }

    bool PluginGUI::arcShowing() const
    {
        return false;   // the segment arc comes with the controls
    }

    float PluginGUI::helpBarScale() const
    {
        return (float) getHeight() / (float) processor.panelDesignHeight;
    }

    juce::Rectangle<int> PluginGUI::helpBarArea() const
    {
        const float p = (float) processor.panelDesignHeight;
        const int y = (int) ((p - 40.0f) * (float) getHeight() / p);
        return { 0, y, getWidth(), getHeight() - y };
    }

    juce::Rectangle<float> PluginGUI::helpTextArea() const
    {
        const auto bar = helpBarArea().toFloat();
        const float k = helpBarScale();
        return { 30.0f * k, bar.getY() + 0.08f * bar.getHeight(), (float) getWidth() - 60.0f * k, 0.84f * bar.getHeight() };
    }

    float PluginGUI::helpSlideAlpha() const noexcept
    {
        const float s = helpSlide;
        return (3.0f - 2.0f * s) * s * s;
    }

    void PluginGUI::overlayHelpText (juce::String& text, float& alpha) const
    {
        alpha = helpSlideAlpha();
        if (helpShowing && displayedIsToast)
            text = displayedHelpText;
    }

    bool PluginGUI::isLiveHelpControl (const juce::String& name) const
    {
        if (name == "ov_vorn_match_b")
            return true;

        for (auto* c : controls)
            if (c->getName() == name && dynamic_cast<juce::Slider*> (c) != nullptr)
                return true;

        return false;
    }

    void PluginGUI::updateHelpBar()
    {
        juce::String text, hovered;
        const bool helpOn = tooltipOn.load() != 0;

        if (helpOn)
        {
            const bool overlay = overlayShowing ? overlayShowing() : false;

            if (! overlay)
                for (auto* c : controls)
                    if (c->isShowing() && c->isMouseOver (true))
                    {
                        text = helpTextFor (c->getName());
                        hovered = c->getName();
                    }

            if (menuHelpProvider)
                if (const auto menuText = menuHelpProvider(); menuText.isNotEmpty())
                {
                    text = menuText;
                    hovered.clear();
                }

            if (! overlay && text.isEmpty() && hoverHelpProvider)
                text = hoverHelpProvider();

            if (text.isEmpty())
                text = defaultHelpText;
        }

        if (! computedValid || text != computedHelpText)
        {
            computedValid = true;
            if (text != computedHelpText)
            {
                computedHelpText = text;
                repaint (helpBarArea());
            }
        }

        const auto toast = toastProvider ? toastProvider() : juce::String();
        const bool isToast = toast.isNotEmpty();
        const auto shown = isToast ? toast : computedHelpText;

        bool live = false;
        if (! isToast && ! displayedIsToast && hovered.isNotEmpty() && hovered == lastHoveredName)
            live = isLiveHelpControl (hovered);
        lastHoveredName = isToast ? juce::String() : hovered;

        if (helpShowing)
        {
            if (shown != targetHelpText || isToast != targetIsToast)
            {
                targetHelpText = shown;
                targetIsToast = isToast;

                if (slidingOut)
                {
                    // Back to the text still displayed: turn the fade around.
                    if (shown == displayedHelpText && isToast == displayedIsToast)
                        slidingOut = false;
                }
                else if (live)
                {
                    displayedHelpText = shown;
                    displayedIsToast = isToast;
                    repaint (helpBarArea());
                }
                else
                {
                    slidingOut = true;
                    startTimer (helpSlideTimer, 10);
                }
            }
        }
        else
        {
            if (shown != displayedHelpText || isToast != displayedIsToast)
                repaint (helpBarArea());

            displayedHelpText = targetHelpText = shown;
            displayedIsToast = targetIsToast = isToast;
            helpSlide = 1.0f;
            slidingOut = false;
            stopTimer (helpSlideTimer);
        }

        helpShowing = isToast || helpOn;
    }

    void PluginGUI::timerCallback (int timerID)
    {
        if (timerID == helpAndScopeTimer)
        {
            updateHelpBar();
        }
        else if (timerID == helpSlideTimer)
        {
            if (slidingOut)
            {
                helpSlide -= 0.1f;
                if (helpSlide <= 0.0f)
                {
                    helpSlide = 0.0f;
                    displayedHelpText = targetHelpText;
                    displayedIsToast = targetIsToast;
                    slidingOut = false;
                }
            }
            else
            {
                helpSlide += 1.0f / 18.0f;
                if (helpSlide >= 1.0f)
                {
                    helpSlide = 1.0f;
                    stopTimer (helpSlideTimer);
                }
            }

            repaint (helpBarArea());
        }
    }

    void PluginGUI::paint (juce::Graphics& g)
    {
        g.fillAll (panelFill);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        if (scaledBackground.isValid() && ! g.getClipBounds().isEmpty())
            g.drawImageAt (scaledBackground, 0, 0);

        drawHelpBar (g);
    }

    void PluginGUI::drawHelpBar (juce::Graphics& g)
    {
        const auto bar = helpBarArea();
        const float k = helpBarScale();

        g.setColour (helpBarFill);
        g.fillRect (bar);
        g.setColour (helpBarLine);
        g.fillRect (juce::Rectangle<float> (0.0f, (float) bar.getY(), (float) bar.getWidth(), juce::jmax (k, 1.0f)));

        const auto font = uiFont (k * helpFontHeight, true);
        const auto box = helpTextArea();

        if (tooltipOn.load() != 0)
        {
            juce::String s = computedHelpText;
            float t = 1.0f;
            if (helpShowing)
            {
                s = displayedIsToast ? juce::String() : displayedHelpText;
                t = helpSlideAlpha();
            }

            if (s.isNotEmpty())
                drawTextWithEllipsis (g, s, font, box, helpText.withAlpha (alphaByte (t)), juce::Justification::topLeft);
        }
        else
        {
            drawTextWithEllipsis (g, helpOffText, font, box, helpOffColour, juce::Justification::topLeft);
        }
    }

    void PluginGUI::mouseDown (const juce::MouseEvent& e)
    {
        if (e.mods.isRightButtonDown() || e.eventComponent != this)
            return;

        const auto now = MillisecondClock::now();
        if (now - lastHelpClickMs <= 60u)
            return;

        const auto pos = e.getEventRelativeTo (this).getPosition();
        const auto bar = helpBarArea();
        if (pos.x < 0 || pos.x >= getWidth() || pos.y < bar.getY() || pos.y >= getHeight())
            return;

        lastHelpClickMs = now;
        if (auto* editor = dynamic_cast<PluginEditor*> (getParentComponent()))
            editor->toggleTooltips();
        repaint (bar);
    }

    void PluginGUI::resized()
    {
        // The artwork is drawn at every repaint; resampling the 2000-pixel image down on each
        // one would cost more than the rest of the panel, so it is scaled once per size.
        const float p = (float) processor.panelDesignHeight;
        const int artHeight = juce::roundToInt (920.0f * 0.5f * (float) getHeight() / p);

        if (background.isValid() && getWidth() > 0 && artHeight > 0)
            scaledBackground = background.rescaled (getWidth(), artHeight, juce::Graphics::highResamplingQuality);
        else
            scaledBackground = {};
    }
}
