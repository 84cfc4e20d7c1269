/*
 * Builds and draws the about box. The constructor fixes the version, build date and year, sizes
 * the component to its design size and points the link at links::makerWebsite. paint centres the
 * aboutText lines over a translucent rounded panel, with the font scaled from the design height.
 * resized puts the link in the bottom strip, and mouseDown clears open for any click off the link.
 */
#include "editor/VersionWindowGui.h"

#include "editor/ProductLinks.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn
{
    namespace
    {
        juce::String lastFourOf (const juce::String& date)
        {
            // A date shorter than five characters comes back whole; a "Mmm d yyyy" date gives its
            // yyyy.
            return date.length() < 5 ? date : date.getLastCharacters (4);
        }

        juce::String withoutScheme (const juce::String& url)
        {
            // The text after the first "://"; a URL without one gives an empty string.
            return url.fromFirstOccurrenceOf ("://", false, false);
        }
    }

    juce::String VersionWindowGui::buildDateText()
    {
        // The build system stamps this file alone with the date (VORN_BUILD_DATE, "Mmm dd yyyy"),
        // so no other unit rebuilds when the day changes.
       #ifdef VORN_BUILD_DATE
        juce::StringArray parts;
        parts.addTokens (VORN_BUILD_DATE, " ", "");
        parts.removeEmptyStrings();
        // getIntValue drops a leading zero of the day, so "Mmm 04 yyyy" becomes "Mmm 4 yyyy"; any
        // other token count returns the stamp as it stands.
        if (parts.size() == 3)
            return parts[0] + " " + juce::String (parts[1].getIntValue()) + " " + parts[2];
        return VORN_BUILD_DATE;
       #else
        // __DATE__ pads a one-digit day with a space, and collapsing the double space gives the
        // same "Mmm d yyyy" form.
        return juce::String (__DATE__).replace ("  ", " ");
       #endif
    }

    VersionWindowGui::VersionWindowGui (PluginProcessor& p)
        : juce::AudioProcessorEditor (p),
          version (JucePlugin_VersionString),
          buildDate (buildDateText()),
          year (lastFourOf (buildDate)),
          processor (&p)
    {
        setSize (designWidth, designHeight);

        const juce::URL site (links::makerWebsite);
        link.setURL (site);
        link.setButtonText (withoutScheme (links::makerWebsite));
        link.setTooltip (links::makerWebsite);
        link.setColour (juce::HyperlinkButton::textColourId, palette().link);
        link.setVisible (true);
        addAndMakeVisible (link);
    }

    juce::String VersionWindowGui::aboutText() const
    {
        return juce::String (JucePlugin_Name) + " " + version + "\n"
             + "Built " + buildDate + "\n"
             + "\n"
             + juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + year + " " + JucePlugin_Manufacturer;
    }

    void VersionWindowGui::paint (juce::Graphics& g)
    {
        const auto& colours = palette();
        const float w = (float) getWidth();
        const float h = (float) getHeight();
        const float corner = 0.02f * w;

        g.setColour (colours.aboutFill);
        g.setOpacity (0.92f);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
        g.setOpacity (1.0f);

        g.setColour (colours.outline);
        g.drawRoundedRectangle ({ 0.5f, 0.5f, w - 1.0f, h - 1.0f }, corner, 1.0f);

        g.setColour (colours.text);
        g.setFont (uiFont (h * 12.0f / (float) designHeight, false));
        // The bottom 15% is left to the link: at the design height of 250, the text area is 250 -
        // 37 = 213 pixels high.
        g.drawFittedText (aboutText(), 0, 0, getWidth(), juce::jmax (getHeight() - (int) (0.15 * getHeight()), 0),
                          juce::Justification::centred, 10, 1.0f);
    }

    void VersionWindowGui::resized()
    {
        const int w = getWidth();
        const int h = getHeight();
        const int bw = (int) (0.9 * w);
        const int bh = (int) (0.06 * h);
        // At 480 by 250 the link is 432 by 15, centred at (240, 237), so its bounds start at 24,
        // 230.
        link.setBounds ((int) (0.5 * w) - bw / 2, (int) (0.95 * h) - bh / 2, bw, bh);
    }

    void VersionWindowGui::mouseDown (const juce::MouseEvent&)
    {
        if (! link.isMouseOver (false))
            open = 0;
    }
}
