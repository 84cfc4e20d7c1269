/*
 * Finds one font height for the help bar at which every help text fits a reference box in at most
 * two lines, then caches it for the process. fitHelpFontHeight tries the full box height first and
 * then bisects, using allHelpTextsFit as the test.
 */
#include "editor/HelpFontFit.h"

#include "ui/TextFitting.h"
#include "ui/Typefaces.h"

namespace vorn
{
    juce::Rectangle<float> helpBarReferenceBox()
    {
        return { 30.0f, 3.2f, 940.0f, 33.6f };
    }

    bool allHelpTextsFit (const juce::StringArray& texts, const juce::Font& font, juce::Rectangle<float> box)
    {
        const float slack = 0.01f;

        for (const auto& text : texts)
        {
            const auto layout = layoutTextInBox (text, font, box.getWidth(), juce::Colours::white,
                                                 juce::Justification::topLeft);

            // A third line or an overflow beyond the slack in either dimension fails the whole
            // list.
            if (layout.getNumLines() > 2 || layout.getWidth() > box.getWidth() + slack
                || layout.getHeight() > box.getHeight() + slack)
                return false;
        }

        return true;
    }

    float fitHelpFontHeight (juce::Rectangle<float> box, const juce::StringArray& texts, const juce::Font& font)
    {
        const float top = box.getHeight();
        if (allHelpTextsFit (texts, font.withHeight (top), box))
            return top;

        float lo = 1.0f, hi = top;
        // For the 33.6 box the range of 32.6 halves below 0.05 after 10 steps, so the 0.05 bound
        // ends the loop well before the 24-step cap.
        for (int step = 0; step < 24 && hi - lo > 0.05f; ++step)
        {
            const float mid = (lo + hi) / 2.0f;
            if (allHelpTextsFit (texts, font.withHeight (mid), box))
                lo = mid;
            else
                hi = mid;
        }

        // lo starts at 1 and only rises to heights that fitted, so 1 comes back even when no tried
        // height fits.
        return lo;
    }

    float sharedHelpFontHeight (const std::function<juce::StringArray()>& texts)
    {
        // A function-local static is initialised once, on the first call, so texts is invoked only
        // then.
        static const float height = fitHelpFontHeight (helpBarReferenceBox(), texts ? texts() : juce::StringArray(),
                                                       juce::Font (boldTypeface()));
        return height;
    }
}
