#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    class OVBankBrowser;

    /** The model of the browser's folder list: Favorites, Search, the bank root and its
        folders, drawn from the browser's lists; a click shows that view or folder, a
        popup-menu click (or a long press) opens the folder menu, and a folder below the root
        can be dragged. Does nothing until the browser gives itself as owner. Declared as
        OVBankBrowser::CatModel. */
    class CatModel : public juce::ListBoxModel
    {
    public:
        CatModel() = default;

        void setOwner (OVBankBrowser* browser) noexcept { owner = browser; }

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        /** A popup-menu click on the empty part of the list opens the folder menu for no row. */
        void backgroundClicked (const juce::MouseEvent& e) override;
        /** "VORNFOLDER:" and the folder's path for one selected folder below the bank root;
            Favorites, Search and the root itself are never dragged. */
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

        /** The row's text, as painted. */
        juce::String rowText (int row) const;

    private:
        OVBankBrowser* owner = nullptr;

        JUCE_DECLARE_NON_COPYABLE (CatModel)
    };
}
