#pragma once

#include "browser/BankDiskQueries.h"
#include "presets/BankIndex.h"
#include "browser/BrowserListBox.h"
#include "browser/HoldToMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>

namespace vorn
{
    /** The browser's preset list: the presets of the current view, the list box that shows
        them with its long press, the selection by path, where a row's star lies, how a row is
        drawn, whether the last selection change came from the mouse, and the hover texts
        read from files the bank index does not cover yet. The browser is the list box's model
        and decides what a click does. Message thread only. */
    class PresetList
    {
    public:
        PresetList();
        ~PresetList();

        BrowserListBox& list() noexcept { return box; }
        const BrowserListBox& list() const noexcept { return box; }
        HoldToMenu& hold() noexcept { return press; }

        const juce::Array<juce::File>& all() const noexcept { return rows; }
        int size() const noexcept { return rows.size(); }
        bool isEmpty() const noexcept { return rows.isEmpty(); }
        bool isRow (int row) const noexcept { return juce::isPositiveAndBelow (row, rows.size()); }
        juce::File at (int row) const { return rows[row]; }
        /** The first row of file, ignoring letter case; -1 for none. */
        int indexOf (const juce::File& file) const;

        /** Takes these presets as the rows (the list box is not told). */
        void setRows (const juce::Array<juce::File>& presets) { rows = presets; }
        void clear() { rows.clearQuick(); }
        void add (const juce::File& preset) { rows.add (preset); }

        /** The selected row's preset and path; none when no valid row is selected. */
        juce::File selectedFile() const;
        juce::String selectedPath() const;
        /** Selects every row of path (none for an empty path). */
        void selectAllWithPath (const juce::String& path);
        /** Selects the first row of path, scrolled into view; false when none. */
        bool selectFirstWithPath (const juce::String& path);

        /** The star's square in a row of this height. */
        static juce::Rectangle<int> starSquare (int rowHeight);

        /** A preset's name as the browser shows it: never the control and direction characters
            a file's name may hold. */
        static juce::String shownName (const juce::File& f);
        /** True when e went down on row's star. */
        bool hitsStar (int row, const juce::MouseEvent& e) const;
        /** Draws a row: selection, star, name, and folderLabel on the right when given. */
        void paintRow (int row, juce::Graphics& g, int width, int height, bool selected, bool starred,
                       const std::optional<juce::String>& folderLabel) const;

        /** The selection moved to row; byMouse while a mouse button is down. */
        void noteSelectionChange (int row, bool byMouse);
        /** Tells that the last selection change came from the mouse. */
        void markSelectionByMouse() noexcept { changedByMouse = true; }
        /** What a click on row needs to know of the selection change that came with it: whether
            that change selected row by mouse, and the row selected before it. Clears the mark. */
        struct ClickSelection
        {
            bool justSelected = false;
            int earlier = -1;
        };
        ClickSelection takeClickSelection (int row);

        /** The row text of a preset as the hover hint shows it (name, tags and description):
            from index when it has read the file as it is now, else read once per write time; the
            disk is asked with a bound, and without an answer the name alone is shown. */
        juce::String hoverText (const juce::File& file, const BankIndex* index, BankDiskQueries& disk);
        void forgetHoverTexts() { hoverTexts.clear(); }
        size_t cachedHoverTexts() const noexcept { return hoverTexts.size(); }

    private:
        struct HoverText
        {
            juce::int64 modifiedMs = 0;
            juce::String text;
        };

        juce::Array<juce::File> rows;
        BrowserListBox box { "files" };
        HoldToMenu press;
        int previousRow = -1;
        int currentRow = -1;
        bool changedByMouse = false;
        std::map<juce::String, HoverText> hoverTexts;

        JUCE_DECLARE_NON_COPYABLE (PresetList)
    };
}
