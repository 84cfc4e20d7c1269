#pragma once

#include "presets/BankOperations.h"
#include "ui/InlineMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vorn
{
    class BankActions;
    class BankDiskQueries;
    class BrowserHost;
    class FolderList;
    class PresetList;

    /** The browser's three context menus: the preset list's (file) menu, the folder list's menu
        and a preset's tag menu. It builds their rows, shows them through the editor's inline
        menu, and does what the chosen row stands for, through the browser's operations. Each
        row's id is its action, so the rows and what they do cannot drift apart. A choice made
        after the browser is gone does nothing. Message thread only. */
    class BrowserMenus
    {
    public:
        /** What a row of the preset list's menu does; the row's id in the inline menu. */
        enum class FileAction
        {
            load = 1,
            saveHere = 2,
            rename = 3,
            remove = 4,
            showInFileManager = 5,
            saveStartupDefault = 6,
            editDescriptionAndTags = 7,
            tags = 8
        };

        /** What a row of the folder list's menu does; the row's id in the inline menu. */
        enum class FolderAction
        {
            newFolder = 1,
            rename = 2,
            remove = 3,
            showInFileManager = 4
        };

        /** The tag menu's rows: "New tag..." (and "More tags...") open the description-and-tags
            panel; the tag rows toggle one tag each, from firstTag on in row order; none does
            nothing. */
        enum class TagAction
        {
            none = 0,
            editTags = 1,
            firstTag = 100
        };

        /** A tag menu: its rows, and the tag of each tag row in row order. */
        struct TagMenu
        {
            std::vector<InlineMenu::Item> rows;
            juce::StringArray tags;
        };

        /** A tag of the bank, with the number of presets that carry it. */
        struct BankTag
        {
            juce::String folded;
            int count = 0;
            juce::String display;
        };

        /** What the menus ask of the browser they belong to. */
        class Browser
        {
        public:
            virtual ~Browser() = default;

            /** The browser as a component: a row chosen after it is gone does nothing. */
            virtual juce::Component& asComponent() = 0;
            /** The editor that shows the inline menu; none when the browser is not in one. */
            virtual BrowserHost* findEditor() const = 0;
            virtual BankOperations::View currentView() const = 0;
            /** "Favorites" or "Search", the header of a menu opened there. */
            virtual juce::String viewTitle() const = 0;
            virtual PresetList& getPresetList() noexcept = 0;
            virtual FolderList& getFolderList() noexcept = 0;
            virtual BankActions& getActions() noexcept = 0;
            virtual BankDiskQueries& getDiskQueries() noexcept = 0;
            virtual void setStatus (const juce::String& text) = 0;
            /** BankOperations::missingFileText, asked of the disk with a bound. */
            virtual juce::String missingFileTextNow (const juce::File& file, const juce::String& consequence) = 0;
            virtual void loadRow (int row, bool close) = 0;
            virtual void selectFolder (int index) = 0;
            virtual void setFolderListUsedLast (bool used) noexcept = 0;
            /** Takes a preset or a folder that is gone off the lists until the next walk. */
            virtual void markGone (const juce::File& preset) = 0;
            virtual void excludeFolder (const juce::File& folder) = 0;
            virtual void rebuildLists() = 0;
            /** Every tag of the bank, most used first. */
            virtual std::vector<BankTag> collectBankTags() const = 0;
        };

        explicit BrowserMenus (Browser& owner) : browser (owner) {}

        /** The preset list's menu for row (-1: the empty area), anchored at position in the
            list's coordinates. */
        void showFileMenu (int row, juce::Point<int> position);
        std::vector<InlineMenu::Item> fileMenuRows (int row) const;

        /** The folder list's menu for row (-1: the empty area), anchored at position in the
            list's coordinates. */
        void showFolderMenu (int row, juce::Point<int> position);
        std::vector<InlineMenu::Item> folderMenuRows (int row) const;

        /** The tag menu of file, anchored at position in anchor's coordinates. */
        void showTagMenu (const juce::File& file, juce::Component& anchor, juce::Point<int> position);
        TagMenu tagMenu (const juce::File& file) const;
        /** Does what the tag menu's row id does for file, whose tag rows showed rowTags. */
        void chooseTagRow (const juce::File& file, const juce::StringArray& rowTags, int id);

        /** What the preset list's menu keeps from the moment it opened until a row is chosen. */
        struct FileMenuContext
        {
            bool valid = false;
            juce::File file;                 // the row's preset when valid
            juce::File folder;               // the bank root in Favorites and Search, else the selected folder
            juce::Point<int> position;       // where the menu opened, in the preset list's coordinates
        };

        /** What the folder list's menu keeps likewise. */
        struct FolderMenuContext
        {
            bool isFolder = false;
            juce::File folder;               // the row's folder when isFolder
        };

        void chooseFileAction (FileAction action, const FileMenuContext& context);
        void chooseFolderAction (FolderAction action, const FolderMenuContext& context);

    private:
        /** Shows rows through the editor's inline menu; without an editor nothing shows. */
        void show (juce::Component& anchor, juce::Point<int> position, std::vector<InlineMenu::Item> rows,
                   std::function<void (BrowserMenus&, int)> onResult);

        /** The list may have been rebuilt while the menu was open: selects file's row wherever
            it is now; false, with the preset reported gone, when it is no longer listed. */
        bool reselect (const juce::File& file, const juce::String& consequence);
        /** Still there for a row chosen after the bank may have changed: false, with the item
            reported gone (and taken off the lists), when it is not. */
        bool presetStillThere (const juce::File& file, const juce::String& consequence);
        bool folderStillThere (const juce::File& folder, const juce::String& consequence);
        void reportFolderGone (const juce::File& folder, const juce::String& consequence);

        /** Opens the folder that holds a preset, or a folder itself, in the desktop's file
            manager, which cannot be asked to point at one file. */
        static void revealInFileManager (const juce::File& presetOrFolder, bool isFolder);

        Browser& browser;

        JUCE_DECLARE_NON_COPYABLE (BrowserMenus)
    };
}
