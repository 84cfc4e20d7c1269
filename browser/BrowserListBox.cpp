/*
 * Gives the browser's key handler the first pick of each key, then lets ListBox handle it and
 * reports any row change that the handling caused.
 */
#include "browser/BrowserListBox.h"

namespace vorn
{
    bool BrowserListBox::keyPressed (const juce::KeyPress& key)
    {
        if (onKey != nullptr && onKey (key))
            return true;

        const auto before = getSelectedRow();
        if (! juce::ListBox::keyPressed (key))
            return false;

        // Only a change in the selected row is reported; a key that ListBox used without moving
        // the selection reports nothing.
        const auto after = getSelectedRow();
        if (after != before && onSelectedRowChanged != nullptr)
            onSelectedRowChanged (after);

        return true;
    }
}
