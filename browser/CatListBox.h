#pragma once

#include "browser/BrowserListBox.h"

namespace vorn
{
    /** The browser's folder list. Keys behave as in BrowserListBox; the list is also where
        presets and folders are dropped, reported through the two callbacks. */
    class CatListBox : public BrowserListBox
    {
    public:
        using BrowserListBox::BrowserListBox;

        /** The row under a drag in progress, -1 for none. */
        std::function<void (int)> onDragOverRow;
        /** A drag description dropped on a row (-1 below the last row). */
        std::function<void (const juce::String&, int)> onItemDropped;

    private:
        JUCE_DECLARE_NON_COPYABLE (CatListBox)
    };
}
