#pragma once

#include "browser/BrowserListBox.h"

namespace vorn
{
    /** The browser's folder list. Keys behave as in BrowserListBox; the list is also the
        browser's only drop target: a preset (its full path) or a folder (folderMarker and its
        full path) dragged onto a row is reported through the two callbacks.

        A drag can come from anywhere in the process, the window of another instance included:
        besides having the form of a preset or a folder, its path must pass acceptsPath (the
        browser accepts only paths inside the bank). */
    class CatListBox : public BrowserListBox,
                       public juce::DragAndDropTarget
    {
    public:
        using BrowserListBox::BrowserListBox;

        /** What a dragged folder's description starts with, before its full path. */
        static const juce::String folderMarker;

        /** True for a description that names a folder (starts with folderMarker, exactly). */
        static bool isFolderDescription (const juce::String& description);
        /** True for a description that names a preset (ends with ".VORNPreset", exactly). */
        static bool isPresetDescription (const juce::String& description);
        /** The path a description names: a folder's text after folderMarker, or the whole
            description. */
        static juce::String pathOf (const juce::String& description);

        /** The row under a drag in progress, -1 for none. */
        std::function<void (int)> onDragOverRow;
        /** A drag description dropped on a row (-1 below the last row). */
        std::function<void (const juce::String&, int)> onItemDropped;
        /** Whether a dragged path may be dropped here at all; unset accepts every path. */
        std::function<bool (const juce::String&)> acceptsPath;

        /** The row at a position in the list's coordinates; -1 outside the width or below the
            last row. */
        int rowAt (juce::Point<int> position) const { return getRowContainingPosition (position.x, position.y); }

        bool isInterestedInDragSource (const SourceDetails& details) override;
        void itemDragEnter (const SourceDetails& details) override;
        void itemDragMove (const SourceDetails& details) override;
        void itemDragExit (const SourceDetails& details) override;
        void itemDropped (const SourceDetails& details) override;

    private:
        JUCE_DECLARE_NON_COPYABLE (CatListBox)
    };
}
