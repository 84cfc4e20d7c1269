#pragma once

#include "browser/FolderList.h"
#include "browser/PanelController.h"
#include "browser/PresetList.h"
#include "presets/BankOperations.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** The browser's keyboard: every key that reaches the browser, its two lists or its
        search box, and where the focus goes between them. While a panel shows, the panel has
        every key (and the key state changes, so that the host hears none); otherwise Escape
        clears the search or closes, Ctrl+S and Ctrl+Shift+S save, Delete deletes, and the
        arrows and Return move between the search box, the preset list and the folder list
        and load. What a key does to the bank goes through the browser. Message thread only. */
    class BrowserKeys
    {
    public:
        using View = BankOperations::View;

        /** What the keys ask of the browser, and do through it. */
        class Browser
        {
        public:
            virtual ~Browser() = default;

            virtual bool isBrowserShowing() = 0;
            virtual View currentView() const = 0;
            /** The folder-list row that stands for the view. */
            virtual int categoryRowForView() const = 0;
            virtual void clearSearch() = 0;
            /** Closes the browser as CLOSE does. */
            virtual void closeLikeCloseButton() = 0;
            /** SAVE (false) or SAVE AS (true), as their buttons do. */
            virtual void saveFromKeys (bool saveAs) = 0;
            /** DELETE, as its button does. */
            virtual void deleteFromKeys() = 0;
            /** True when RENAME and DELETE are to act on the folder list's folder. */
            virtual void setFolderListUsedLast (bool used) = 0;
            virtual void loadRow (int row, bool close) = 0;
            /** Shows the row's description and tags in the status strip. */
            virtual void showInfo (int row) = 0;
        };

        BrowserKeys (Browser& browser, PanelController& panels, PresetList& presets, FolderList& folders,
                     juce::TextEditor& searchBox);

        /** The browser's one key handler; source is the folder list, the preset list, the
            search box or none (the browser itself). Returns whether the key was used; unused
            keys go on to the editor and the host. */
        bool handleKey (const juce::KeyPress& key, juce::Component* source);
        /** True (swallowed) while the browser shows a panel. */
        bool keyStateChanged();

        /** The keyboard goes to the preset list; selectFirst selects row 0 when none is. */
        void focusResults (bool selectFirst);

    private:
        bool handleListKey (const juce::KeyPress& key, juce::Component* source);

        Browser& browser;
        PanelController& panels;
        PresetList& presets;
        FolderList& folders;
        juce::TextEditor& searchBox;

        JUCE_DECLARE_NON_COPYABLE (BrowserKeys)
    };
}
