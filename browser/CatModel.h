#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    class OVBankBrowser;

    /** The model of the browser's folder list: Favorites, Search, the bank root and its
        folders, drawn from the browser's lists; a click shows that view or folder. Does
        nothing until the browser gives itself as owner. Declared as OVBankBrowser::CatModel. */
    class CatModel : public juce::ListBoxModel
    {
    public:
        CatModel() = default;

        void setOwner (OVBankBrowser* browser) noexcept { owner = browser; }

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

        /** The row's text, as painted. */
        juce::String rowText (int row) const;

    private:
        OVBankBrowser* owner = nullptr;

        JUCE_DECLARE_NON_COPYABLE (CatModel)
    };
}
