/*
 * Turns each mouse event it receives and each change broadcast into one call of the wake callback
 * stored at construction, keeping no other state.
 */
#include "ui/ActivityWaker.h"

namespace vorn
{
    // onWake is called unchecked, so it must hold a target.
    ActivityWaker::ActivityWaker (std::function<void()> wake) : onWake (std::move (wake)) {}

    void ActivityWaker::mouseEnter (const juce::MouseEvent&) { onWake(); }
    void ActivityWaker::mouseExit (const juce::MouseEvent&) { onWake(); }
    void ActivityWaker::mouseMove (const juce::MouseEvent&) { onWake(); }
    void ActivityWaker::mouseDrag (const juce::MouseEvent&) { onWake(); }
    void ActivityWaker::mouseDown (const juce::MouseEvent&) { onWake(); }
    void ActivityWaker::mouseUp (const juce::MouseEvent&) { onWake(); }
    void ActivityWaker::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) { onWake(); }
    void ActivityWaker::changeListenerCallback (juce::ChangeBroadcaster*) { onWake(); }
}
