#pragma once

#include "browser/CatListBox.h"
#include "browser/CatModel.h"
#include "browser/HoldToMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** The browser's folder list: the bank root and its folders in walk order, the selected
        folder, the row under a drag, and the list that shows them (Favorites and Search above
        the folders) with its model and its long press. What a click, a long press or a drop
        does is the browser's, through the model's source and the list's callbacks. Message thread only. */
    class FolderList
    {
    public:
        explicit FolderList (CatModel::Source& source);
        ~FolderList();

        CatListBox& list() noexcept { return box; }
        CatModel& model() noexcept { return rowsModel; }
        HoldToMenu& hold() noexcept { return press; }

        /** The folders, the bank root first. */
        const juce::Array<juce::File>& all() const noexcept { return folders; }
        int size() const noexcept { return folders.size(); }
        juce::File at (int index) const { return folders[index]; }

        /** The index of the folder at path, ignoring letter case; -1 for none or an empty path. */
        int indexOf (const juce::String& path) const;
        /** 0 for the root, 1 for a folder in it, and so on. */
        int depth (int index) const;
        /** Where a folder lies below the bank root, as a preset row of Favorites and Search
            shows it: "root", or the folder names joined by a middle dot. */
        juce::String pathLabel (const juce::File& folder) const;

        int selectedIndex() const noexcept { return selected; }
        void setSelectedIndex (int index) noexcept { selected = index; }
        /** The selected folder; none when the index lies outside the list. */
        juce::File selectedFolder() const;
        /** The list's row of folder index. */
        static int rowOf (int index) noexcept { return index + CatModel::firstFolderRow; }

        /** Takes these folders (the root first), keeping the selected folder by path, else
            selecting the root. */
        void replace (const juce::Array<juce::File>& newFolders);

        /** The row under a drag in progress, -1 for none; the list repaints when it moves. */
        int dropRow() const noexcept { return dropTarget; }
        void setDropRow (int row);

    private:
        juce::Array<juce::File> folders;
        int selected = 0;
        int dropTarget = -1;
        CatModel rowsModel;
        CatListBox box { "cats" };
        HoldToMenu press;

        JUCE_DECLARE_NON_COPYABLE (FolderList)
    };
}
