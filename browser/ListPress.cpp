/*
 * Keeps the parts of a list press that survive a rebuild of rows.
 */
#include "browser/ListPress.h"

namespace vorn
{
    ListPress::ListPress (const juce::MouseEvent& e, juce::Component& l)
        : list (&l),
          position (e.getEventRelativeTo (&l).position),
          pressTime (e.mouseDownTime)
    {
    }
}
