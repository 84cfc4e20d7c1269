#include "ui/WidgetDrawing.h"

#include "ui/Palette.h"

#include <cmath>

namespace vorn
{
    juce::Colour cycleColour (double phase)
    {
        const auto& p = palette();
        const juce::Colour cycle[] = { p.lightPink, p.lightCyan, p.lightGreen, p.lightTeal };

        if (! std::isfinite (phase))
            phase = 0.0;

        const double u = (phase - std::floor (phase)) * 4.0;
        const double whole = std::floor (u);
        // Rounding can leave u at exactly 4 for a phase just below a whole number.
        const int i = ((int) whole) & 3;

        return cycle[i].interpolatedWith (cycle[(i + 1) & 3], (float) (u - whole));
    }

    juce::Path chamferedRect (juce::Rectangle<float> r, float cut)
    {
        juce::Path p;
        p.startNewSubPath (r.getX() + cut, r.getY());
        p.lineTo (r.getRight() - cut, r.getY());
        p.lineTo (r.getRight(), r.getY() + cut);
        p.lineTo (r.getRight(), r.getBottom() - cut);
        p.lineTo (r.getRight() - cut, r.getBottom());
        p.lineTo (r.getX() + cut, r.getBottom());
        p.lineTo (r.getX(), r.getBottom() - cut);
        p.lineTo (r.getX(), r.getY() + cut);
        p.closeSubPath();
        return p;
    }
}
