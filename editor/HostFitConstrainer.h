#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn
{
    /** The editor's bounds constrainer. A size at the fixed aspect ratio and a drag of the
        editor's own corner are held to the ratio and the size limits, as JUCE's constrainer does.
        A size of another shape comes from outside (the host's window, the Standalone's window) and
        is kept whole: the editor then draws at the ratio inside it (see fitInside) and fills the
        rest, instead of growing past the host's window on one side and leaving a band on the
        other. Such a size is held only to the minimum. */
    class HostFitConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        /** True while the user drags the editor's own resizer. Empty: never. */
        std::function<bool()> isUserResizing;

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

        /** The largest area of the given aspect ratio (width / height) inside a w x h box, centred.
            A box already at the ratio to within a pixel of rounding is returned whole. */
        static juce::Rectangle<int> fitInside (int w, int h, double ratio);
    };
}
