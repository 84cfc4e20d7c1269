#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace vorn
{
    /** The help bar's text box on a reference panel 1000 pixels wide with a 40-pixel bar. A font
        height fitted to it is in units of the panel's 500-unit design height, so the panel draws
        the bar's text at that height times its help-bar scale. */
    juce::Rectangle<float> helpBarReferenceBox();

    /** True when every text, laid out at box.width, takes at most two lines and stays within the
        box (0.01 pixels of slack). An empty list fits. */
    bool allHelpTextsFit (const juce::StringArray& texts, const juce::Font& font, juce::Rectangle<float> box);

    /** The largest font height, at least 1, at which allHelpTextsFit holds: the box height when
        everything fits there, else a bisection between 1 and the box height to within 0.05
        (24 steps at most), giving the last height that fitted. */
    float fitHelpFontHeight (juce::Rectangle<float> box, const juce::StringArray& texts, const juce::Font& font);

    /** The help-bar font height of the process: fitted to the reference box in the bold face over
        texts() on the first call, then kept; later calls neither lay out nor call texts.
        Thread-safe. */
    float sharedHelpFontHeight (const std::function<juce::StringArray()>& texts);
}
