/*
 * Keeps the folder array, the selected index and the drop row, and owns the list box, its model
 * and the long-press listener attached to the box. Path lookups compare full paths without regard
 * to letter case, so replace can carry the selection across a re-read of the folders by path.
 */
#include "browser/FolderList.h"

#include "presets/TextRules.h"
#include "platform/Platform.h"

namespace vorn
{
    FolderList::FolderList (CatModel::Source& source) : rowsModel (source)
    {
        box.setModel (&rowsModel);
        press.attachTo (box);
    }

    FolderList::~FolderList()
    {
        press.detach();
    }

    int FolderList::indexOf (const juce::String& path) const
    {
        if (path.isEmpty())
            return -1;

        for (int i = 0; i < folders.size(); ++i)
            if (Platform::equalsIgnoringCase (folders[i].getFullPathName(), path))
                return i;

        return -1;
    }

    int FolderList::depth (int index) const
    {
        if (index <= 0 || index >= folders.size())
            return 0;

        const auto relative = folders[index].getRelativePathFrom (folders[0]);
        // Depth counts the slashes in the path relative to the root, plus one. For example,
        // "Pads/Warm" has one slash and so has depth 2.
        return 1 + relative.retainCharacters ("/").length();
    }

    juce::String FolderList::pathLabel (const juce::File& folder) const
    {
        if (folders.isEmpty() || Platform::equalsIgnoringCase (folder.getFullPathName(), folders[0].getFullPathName()))
            return "root";

        return PresetStore::sanitiseText (folder.getRelativePathFrom (folders[0]))
            .replace ("/", juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));
    }

    juce::File FolderList::selectedFolder() const
    {
        // The selected index can be set to any value, so it is range-checked before it is used.
        return juce::isPositiveAndBelow (selected, folders.size()) ? folders[selected] : juce::File();
    }

    void FolderList::replace (const juce::Array<juce::File>& newFolders)
    {
        const auto kept = selectedFolder().getFullPathName();
        folders = newFolders;

        // The root is the fallback. When several paths differ only in case, the loop keeps the
        // last match.
        selected = 0;
        if (kept.isNotEmpty())
            for (int i = 0; i < folders.size(); ++i)
                if (Platform::equalsIgnoringCase (folders[i].getFullPathName(), kept))
                    selected = i;
    }

    void FolderList::setDropRow (int row)
    {
        // Returning early on an unchanged row keeps repeated drag moves over the same row from
        // repainting the whole list.
        if (row == dropTarget)
            return;

        dropTarget = row;
        box.repaint();
    }
}
