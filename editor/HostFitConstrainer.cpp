#include "editor/HostFitConstrainer.h"

#include <cmath>

namespace vorn
{
    juce::Rectangle<int> HostFitConstrainer::fitInside (int w, int h, double ratio)
    {
        if (ratio <= 0.0 || w <= 0 || h <= 0)
            return { 0, 0, juce::jmax (w, 0), juce::jmax (h, 0) };

        // JUCE's constrainer rounds the dependent side: a size it made counts as at the ratio.
        const int heightForWidth = juce::roundToInt (w / ratio);
        const int widthForHeight = juce::roundToInt (h * ratio);
        if (std::abs (heightForWidth - h) <= 1 || std::abs (widthForHeight - w) <= 1)
            return { 0, 0, w, h };

        if (heightForWidth < h)
            return { 0, (h - heightForWidth) / 2, w, heightForWidth };

        return { (w - widthForHeight) / 2, 0, widthForHeight, h };
    }

    void HostFitConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                          const juce::Rectangle<int>& limits, bool isStretchingTop,
                                          bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
    {
        // A size at the ratio (the editor's own, a display's limits applied again) and a drag of
        // the corner are constrained as JUCE does.
        const double ratio = getFixedAspectRatio();
        const auto fitted = fitInside (bounds.getWidth(), bounds.getHeight(), ratio);
        if (ratio <= 0.0 || fitted == bounds.withZeroOrigin() || (isUserResizing && isUserResizing()))
        {
            juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
                                                           isStretchingLeft, isStretchingBottom, isStretchingRight);
            return;
        }

        // Another shape comes from the host's window, which is what it is: the editor takes it
        // whole, and grows past it only when the part at the ratio would be smaller than the
        // smallest size.
        if (fitted.getWidth() < getMinimumWidth() || fitted.getHeight() < getMinimumHeight())
            bounds.setSize (juce::jmax (bounds.getWidth(), getMinimumWidth()), juce::jmax (bounds.getHeight(), getMinimumHeight()));
    }
}
