/*
 * Paints the scrim behind an open browser panel: the stored snapshot stretched over the whole
 * component, a dark shade, then a drop shadow around hole when hole has area.
 */
#include "browser/SaveScrim.h"

#include "ui/BrowserLayout.h"
#include "ui/Palette.h"

namespace vorn
{
    void SaveScrim::paint (juce::Graphics& g)
    {
        const auto& p = palette();

        if (snapshot.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            g.drawImage (snapshot, getLocalBounds().toFloat());
        }

        g.fillAll (p.shade.withAlpha ((juce::uint8) 0x73));

        if (hole.getWidth() > 0 && hole.getHeight() > 0)
        {
            // The shadow grows with the panel's width but never below panelShadowMinRadius.
            const auto radius = juce::jmax (BrowserLayout::panelShadowMinRadius, hole.getWidth() / BrowserLayout::panelShadowDivisor);
            const juce::DropShadow shadow (p.shade.withAlpha ((juce::uint8) 0xd9), radius, {});
            shadow.drawForRectangle (g, hole);
        }
    }
}
