/*
 * Routes every key that reaches the browser. handleKey does nothing while the browser is hidden,
 * gives every key to a showing panel, and handles Escape itself. It passes the rest to
 * handleListKey, which decides by source in this order: search box, then Ctrl+S and Ctrl+Shift+S
 * and Delete from any other source, then the preset list's keys, then the folder list's keys.
 * focusResults is shared by the search box's Return or Down and the folder list's Right or Return.
 */
#include "browser/BrowserKeys.h"

namespace vorn
{
    BrowserKeys::BrowserKeys (Browser& b, PanelController& p, PresetList& presetList, FolderList& folderList,
                              juce::TextEditor& search)
        : browser (b), panels (p), presets (presetList), folders (folderList), searchBox (search)
    {
    }

    bool BrowserKeys::handleKey (const juce::KeyPress& key, juce::Component* source)
    {
        if (! browser.isBrowserShowing())
            return false;

        if (panels.isShowing())
            return panels.handleKey (key);

        if (key == juce::KeyPress::escapeKey)
        {
            // Escape in a search box with text clears it; any other Escape closes the browser.
            if (source == &searchBox && searchBox.getText().isNotEmpty())
                browser.clearSearch();
            else
                browser.closeLikeCloseButton();

            return true;
        }

        return handleListKey (key, source);
    }

    bool BrowserKeys::keyStateChanged()
    {
        // Swallowing key state changes only while a panel shows keeps them from the host.
        return browser.isBrowserShowing() && panels.isShowing();
    }

    bool BrowserKeys::handleListKey (const juce::KeyPress& key, juce::Component* source)
    {
        const auto code = key.getKeyCode();
        const auto mods = key.getModifiers().withoutMouseButtons();
        // A plain key has no modifiers once mouse buttons are removed.
        auto plain = [&] (int keyCode) { return code == keyCode && mods == juce::ModifierKeys(); };

        if (source == &searchBox)
        {
            if (plain (juce::KeyPress::returnKey) || plain (juce::KeyPress::downKey))
            {
                focusResults (true);
                return true;
            }

            // Other keys return unused, so the search box itself keeps the text keys.
            return false;
        }

        // The check against 256 bounds the cast before lowering, so both 's' and 'S' match.
        const bool isS = code < 256 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == 's';
        // The modifiers must match exactly: Ctrl+Alt+S matches neither save.
        if (isS && mods == juce::ModifierKeys (juce::ModifierKeys::ctrlModifier))
        {
            browser.saveFromKeys (false);
            return true;
        }

        if (isS && mods == juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier))
        {
            browser.saveFromKeys (true);
            return true;
        }

        if (plain (juce::KeyPress::deleteKey) || plain (juce::KeyPress::backspaceKey))
        {
            // Delete in the folder list takes the folder, and so does Delete in an empty preset list.
            if (source == &folders.list())
                browser.setFolderListUsedLast (true);
            else if (source == &presets.list())
                browser.setFolderListUsedLast (presets.isEmpty());

            browser.deleteFromKeys();
            return true;
        }

        if (source == &presets.list())
        {
            if (plain (juce::KeyPress::upKey))
            {
                // In Search, Up from the first row or from an empty list goes back to the search
                // box. Other Up presses return unused.
                if (browser.currentView() == View::search && (presets.list().getSelectedRow() == 0 || presets.isEmpty()))
                {
                    searchBox.grabKeyboardFocus();
                    return true;
                }

                return false;
            }

            if (plain (juce::KeyPress::returnKey))
            {
                browser.loadRow (presets.list().getSelectedRow(), true);
                return true;
            }

            if (plain (juce::KeyPress::leftKey))
            {
                // With no folder selected, the row standing for the view is selected first, so the
                // focus lands on a selected row.
                if (folders.list().getSelectedRow() < 0)
                    folders.list().selectRow (browser.categoryRowForView());

                folders.list().grabKeyboardFocus();
                browser.setFolderListUsedLast (true);
                presets.list().deselectAllRows();
                return true;
            }

            return false;
        }

        if (source == &folders.list())
        {
            if (plain (juce::KeyPress::rightKey) || plain (juce::KeyPress::returnKey))
            {
                focusResults (true);
                // The preset list's selection, which focusResults may just have set to row 0, is
                // loaded, and the browser stays open.
                browser.loadRow (presets.list().getSelectedRow(), false);
                return true;
            }
        }

        return false;
    }

    void BrowserKeys::focusResults (bool selectFirst)
    {
        if (selectFirst && presets.list().getSelectedRow() < 0 && ! presets.isEmpty())
            presets.list().selectRow (0);

        presets.list().grabKeyboardFocus();
        browser.setFolderListUsedLast (false);
        // The info shown follows the selection, which stays -1 when the list is empty.
        browser.showInfo (presets.list().getSelectedRow());
    }
}
