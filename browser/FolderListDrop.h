#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** What a drop on the browser's folder list does. Only presets and folders strictly
        inside the bank are taken: on Favorites a preset is starred (a folder is refused), on
        Search nothing happens but a word why, and on a folder row (or below the last) the
        preset or folder moves there. Each outcome is reported in the browser's status strip;
        the starring and the moves are the browser's. Message thread only. */
    class FolderListDrop
    {
    public:
        /** What a drop asks of the browser, and does through it. */
        class Browser
        {
        public:
            virtual ~Browser() = default;

            virtual void setStatus (const juce::String& text) = 0;
            /** A preset found gone: hidden from the lists, which are read again. */
            virtual void markGone (const juce::File& preset) = 0;
            virtual void rebuildLists() = 0;
            /** Stars file and says so, or reports why the favourites could not be saved. */
            virtual void starDropped (const juce::File& file) = 0;
            /** Moves the preset or folder at path into the folder of index folderIndex (the
                moves check the index themselves). */
            virtual void moveDropped (const juce::String& path, bool isFolder, int folderIndex) = 0;
        };

        explicit FolderListDrop (Browser& owner) : browser (owner) {}

        /** True when path names a place strictly inside the bank (the only drags accepted). */
        static bool isInsideBank (const juce::String& path);

        /** A drag description dropped on a folder-list row (-1: below the last). */
        void drop (const juce::String& description, int row);

    private:
        Browser& browser;

        JUCE_DECLARE_NON_COPYABLE (FolderListDrop)
    };
}
