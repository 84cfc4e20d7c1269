#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** The model of the browser's folder list: Favorites, Search, the bank root and its
        folders, as its source gives them; a click, a popup-menu click (or a long press) and a
        click on the empty part go to the source, and a folder below the root can be dragged. */
    class CatModel : public juce::ListBoxModel
    {
    public:
        /** The rows before the folders: Favorites, then Search. */
        static constexpr int favouritesRow = 0, searchRow = 1, firstFolderRow = 2;

        /** What the list shows, and where its clicks go. */
        struct Source
        {
            virtual ~Source() = default;

            /** The folders, the bank root first. */
            virtual int folderCount() const = 0;
            virtual juce::File folderAt (int index) const = 0;
            /** 0 for the root, 1 for a folder in it, and so on. */
            virtual int folderDepth (int index) const = 0;
            virtual int favouriteCount() const = 0;
            /** True while the Search view shows, with its number of matches. */
            virtual bool isSearching() const = 0;
            virtual int searchMatchCount() const = 0;
            /** The row under a drag in progress, -1 for none. */
            virtual int dropTargetRow() const = 0;

            virtual void folderRowClicked (int row, const juce::MouseEvent& e) = 0;
            /** A popup-menu click on the empty part of the list. */
            virtual void folderListMenuWanted (const juce::MouseEvent& e) = 0;
        };

        explicit CatModel (Source& folders) : source (folders) {}

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        /** A popup-menu click on the empty part of the list goes to the source. */
        void backgroundClicked (const juce::MouseEvent& e) override;
        /** "VORNFOLDER:" and the folder's path for one selected folder below the bank root;
            Favorites, Search and the root itself are never dragged. */
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

        /** The row's text, as painted. */
        juce::String rowText (int row) const;

    private:
        Source& source;

        JUCE_DECLARE_NON_COPYABLE (CatModel)
    };
}
