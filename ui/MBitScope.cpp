/*
 * Draws the tail of the owner's input and output traces as two overlaid paths, then the two level
 * readouts. paint does nothing until hasData is set. It picks a window of up to 256 samples that
 * starts at a rising zero crossing of the input, scales both traces by their common peak, and
 * rebuilds the member paths on every frame.
 */
#include "ui/MBitScope.h"

#include "ui/Palette.h"
#include "ui/Typefaces.h"

#include <cmath>

namespace vorn
{
    namespace
    {
        // A level this low shows as "-inf", dimmed.
        bool isSilent (float dB) { return ! (dB >= -99.0f); }

        // The engine never hands out non-finite samples, but a scope must not be the place
        // where one would reach the rasteriser.
        float finiteOrZero (float v) { return std::isfinite (v) ? v : 0.0f; }
    }

    MBitScope::MBitScope()
    {
        setInterceptsMouseClicks (false, false);
        inTrace.insertMultiple (0, 0.0f, traceLength);
        outTrace.insertMultiple (0, 0.0f, traceLength);
    }

    juce::String MBitScope::levelText (float dB)
    {
        // A NaN level also reads "-inf", because isSilent fails every comparison with it. Any
        // other level gets one decimal, so -12.34 shows as "-12.3".
        return isSilent (dB) ? juce::String ("-inf") : juce::String (dB, 1);
    }

    void MBitScope::paint (juce::Graphics& g)
    {
        if (! hasData)
            return;

        const float* in = inTrace.begin();
        const float* out = outTrace.begin();
        const int n = inTrace.size();
        const int nOut = outTrace.size();
        const auto outAt = [&] (int j) { return j < nOut ? finiteOrZero (out[j]) : 0.0f; };

        // With the full 4096 samples, c is 256 and s starts at 3840. The search then tries starts
        // from 3840 down to 3585, so a window from any of them ends inside the trace.
        const int c = juce::jmin (n / 2, 256);
        int s = n - c;

        // Start at the latest rising zero crossing among the c samples before the last c.
        for (int i = s; i > n - 2 * c && i > 0; --i)
        {
            if (in[i - 1] < 0.0f && in[i] >= 0.0f)
            {
                s = i;
                break;
            }
        }

        // The floor of 0.02 keeps near-silence from being blown up to full height and keeps the
        // division in yScale finite.
        float peak = 0.02f;
        for (int j = s; j < s + c && j < n; ++j)
            peak = juce::jmax (peak, std::abs (finiteOrZero (in[j])), std::abs (outAt (j)));

        const float W = (float) getWidth();
        const float H = (float) getHeight();
        const float x0 = 0.03f * W;
        const float dx = c > 0 ? 0.94f * W / (float) c : 0.0f;
        const float yMid = H * 0.5f;
        // The common peak lands 0.68 * 0.48 of the height from the middle. With H = 100 and a peak
        // of 0.5, yScale is 65.28 and a sample of 0.5 sits at y = 17.36.
        const float yScale = 0.68f * H * 0.48f / peak;

        inPath.clear();
        outPath.clear();
        float lastY = 0.0f;

        for (int k = 0; k < c && s + k < n; ++k)
        {
            const float x = x0 + (float) k * dx;
            const float yIn = yMid - finiteOrZero (in[s + k]) * yScale;
            const float yOut = yMid - outAt (s + k) * yScale;

            if (k == 0)
            {
                inPath.startNewSubPath (x, yIn);
                outPath.startNewSubPath (x, yOut);
            }
            else
            {
                inPath.lineTo (x, yIn);
                // A level step at the previous output value, then the vertical jump, makes the
                // output a held staircase rather than a sloped line.
                outPath.lineTo (x, lastY);
                outPath.lineTo (x, yOut);
            }

            lastY = yOut;
        }

        const auto& colours = palette();
        g.setColour (colours.scopeInput);
        g.strokePath (inPath, juce::PathStrokeType (1.0f));
        // A wide, faint stroke under a narrow, full one gives the output trace its glow.
        g.setColour (colours.lightTeal.withAlpha ((juce::uint8) 0x2e));
        g.strokePath (outPath, juce::PathStrokeType (2.6f));
        g.setColour (colours.lightTeal);
        g.strokePath (outPath, juce::PathStrokeType (1.2f));

        const auto box = getLocalBounds().toFloat().reduced (0.04f * W, 0.06f * H);
        g.setFont (uiFont (0.26f * H, true));

        const auto readout = [&] (const juce::String& label, float dB, juce::Justification where)
        {
            g.setColour (colours.lightTeal.withAlpha ((juce::uint8) (isSilent (dB) ? 102 : 255)));
            g.drawText (label + levelText (dB), box, where, true);
        };

        readout ("OUT ", outDb, juce::Justification::topRight);
        readout ("IN ", inDb, juce::Justification::bottomRight);
    }
}
