/*
 * Accepts drags whose string description is either a folder (the marker followed by a path) or a
 * preset (a path ending in the preset extension). It offers the path to acceptsPath for a final
 * say, reports the row under the pointer while dragging, and hands over each drop with its row.
 */
#include "browser/CatListBox.h"

namespace vorn
{
    // A folder drag's description is this marker followed by the folder's path; pathOf strips it.
    const juce::String CatListBox::folderMarker ("VORNFOLDER:");

    bool CatListBox::isFolderDescription (const juce::String& description)
    {
        return description.startsWith (folderMarker);
    }

    bool CatListBox::isPresetDescription (const juce::String& description)
    {
        return description.endsWith (".VORNPreset");
    }

    juce::String CatListBox::pathOf (const juce::String& description)
    {
        // A preset description is already a bare path and is returned unchanged.
        return isFolderDescription (description) ? description.fromFirstOccurrenceOf (folderMarker, false, false) : description;
    }

    bool CatListBox::isInterestedInDragSource (const SourceDetails& details)
    {
        // Drags that carry no string description are refused.
        if (! details.description.isString())
            return false;

        const auto text = details.description.toString();
        const bool folder = isFolderDescription (text);
        if (! folder && ! isPresetDescription (text))
            return false;

        // With no acceptsPath set, any folder or preset drag is accepted. The folder's path
        // reaches the check without its marker.
        return acceptsPath == nullptr || acceptsPath (folder ? pathOf (text) : text);
    }

    void CatListBox::itemDragEnter (const SourceDetails& details)
    {
        if (onDragOverRow != nullptr)
            onDragOverRow (rowAt (details.localPosition));
    }

    void CatListBox::itemDragMove (const SourceDetails& details)
    {
        if (onDragOverRow != nullptr)
            onDragOverRow (rowAt (details.localPosition));
    }

    void CatListBox::itemDragExit (const SourceDetails&)
    {
        // -1 means no row, which clears the hover report when the drag leaves.
        if (onDragOverRow != nullptr)
            onDragOverRow (-1);
    }

    void CatListBox::itemDropped (const SourceDetails& details)
    {
        // The hover is cleared before the drop is reported. The description passes on whole,
        // marker included, so the receiver can still tell a folder from a preset.
        if (onDragOverRow != nullptr)
            onDragOverRow (-1);

        if (onItemDropped != nullptr)
            onItemDropped (details.description.toString(), rowAt (details.localPosition));
    }
}
