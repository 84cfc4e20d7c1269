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

        const auto after = getSelectedRow();
        if (after != before && onSelectedRowChanged != nullptr)
            onSelectedRowChanged (after);

        return true;
    }

    void BrowserListBox::clickModelAt (const juce::MouseEvent& e)
    {
        auto* listModel = getModel();
        if (listModel == nullptr)
            return;

        const auto at = e.getEventRelativeTo (this).getPosition();
        const auto row = getRowContainingPosition (at.x, at.y);
        if (juce::isPositiveAndBelow (row, listModel->getNumRows()))
            listModel->listBoxItemClicked (row, e);
        else
            listModel->backgroundClicked (e);
    }
}
