#pragma once

#include "ArtworkLayout.h"

#include "core/ParameterRows.h"

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace vorn::artwork
{
    /** A picture of the panel as it will look, for checking the artwork by eye: the background
        and plates under the panel's own widgets (its knobs, selectors, buttons, segment arc and
        scope, with their look-and-feels), placed and drawn as the editor does at the picture's
        size, and the help bar below. Never part of the product. */
    class PreviewComposer
    {
    public:
        /** What the panel shows. */
        struct Scene
        {
            juce::String name;
            /** Parameter values in their own units, a choice's as its item index; a parameter
                not given shows its default. */
            std::map<Param, float> values;
            bool stereo = true;
            /** The segment arc's start, a fraction of the hold period (MSegmentArc::setValue);
                shown in Sync only, as the panel does. */
            float segmentArc = -1.0f;
            juce::String helpText;

            float valueOf (Param p) const;
        };

        static juce::Array<Scene> scenes();

        /** The panel (its design units, help bar included) painted at scale pixels per unit. */
        static juce::Image compose (const Scene& scene, const juce::Image& background,
                                    const std::map<juce::String, juce::Image>& plates, float scale);
    };
}
