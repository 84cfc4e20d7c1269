/*
 * Routes a dropped drag description to a browser action according to the row it landed on, once
 * its path is found to lie inside the bank root. Favorites stars a preset that exists and is not
 * yet starred, and Search only explains why nothing happens. Any other row becomes a move into
 * folder index row minus 2, so row 2 is the root and -1 becomes -3. Each refusal sets a status
 * message and returns.
 */
#include "browser/FolderListDrop.h"

#include "browser/CatListBox.h"
#include "browser/CatModel.h"
#include "core/ParamIDs.h"
#include "presets/BankDisk.h"
#include "presets/BankFolders.h"
#include "presets/Favourites.h"

namespace vorn
{
    bool FolderListDrop::isInsideBank (const juce::String& path)
    {
        return BankDisk::pathLiesInside (path, PresetStore::bankRoot());
    }

    void FolderListDrop::drop (const juce::String& description, int row)
    {
        const bool isFolder = CatListBox::isFolderDescription (description);
        // For a folder the marker is stripped. A preset's description is already its path.
        const auto path = CatListBox::pathOf (description);

        // The folder list only accepts these; a drop from anywhere else changes nothing.
        if (! isInsideBank (path))
        {
            browser.setStatus ("Only presets and folders of the preset bank can be dropped here. Nothing was changed.");
            return;
        }

        const juce::File file (path);
        const auto name = file.getFileNameWithoutExtension();

        if (row == CatModel::favouritesRow)
        {
            if (isFolder)
            {
                browser.setStatus ("Folders cannot be favorites. Star the presets inside it instead.");
                return;
            }

            if (! file.existsAsFile())
            {
                // A preset that has gone since the drag began is hidden, and the lists are rebuilt
                // so that its stale row disappears.
                browser.setStatus ("\"" + name + "\" is gone (deleted or moved outside " + ParamIDs::productName + "). It was not starred.");
                browser.markGone (file);
                browser.rebuildLists();
                return;
            }

            // Starring is only asked for a file that is not yet a favorite, so a repeated drop
            // changes nothing.
            if (PresetStore::isFavourite (file))
            {
                browser.setStatus ("\"" + name + "\" is already a favorite. Click its star to remove it.");
                return;
            }

            browser.starDropped (file);
            return;
        }

        if (row == CatModel::searchRow)
        {
            browser.setStatus ("Search is a view, not a place. Drop it on a folder, or on Favorites to star it.");
            return;
        }

        // Any other row, -1 below the last one included: the moves check the index themselves.
        browser.moveDropped (path, isFolder, row - CatModel::firstFolderRow);
    }
}
