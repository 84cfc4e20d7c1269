/*
 * Holds the browser's preset rows as files and the list box that shows them, and answers
 * path-based selection with paths compared ignoring case. It paints each row (selection fill, star
 * glyph, sanitised name, optional folder label on the right) and tells whether a press landed on
 * the star. noteSelectionChange and takeClickSelection pass along whether the latest selection
 * came from the mouse. hoverText builds a row's info line, preferring the bank index and otherwise
 * reading the file through BankDiskQueries, with results cached per path and write time.
 */
#include "browser/PresetList.h"

#include "presets/TextRules.h"
#include "platform/Platform.h"
#include "presets/PresetFile.h"
#include "ui/BrowserLayout.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn
{
    namespace
    {
        // Every path comparison here goes through this, so two spellings that differ only in
        // letter case count as the same preset.
        bool samePath (const juce::String& a, const juce::String& b)
        {
            return Platform::equalsIgnoringCase (a, b);
        }

        /** "  ·  tags  ·  description", or "  (no description)" in place of the description. */
        juce::String infoTextFor (const juce::StringArray& tags, const juce::String& description)
        {
            const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
            // For example, tags {"warm", "pad"} with an empty description give the separator,
            // "warm, pad", then "  (no description)".
            juce::String text;
            if (! tags.isEmpty())
                text << dot << PresetStore::sanitiseText (tags.joinIntoString (", "));

            // The description is checked after sanitising, so one made only of stripped characters
            // also counts as missing.
            if (const auto shown = PresetStore::sanitiseText (description); shown.isNotEmpty())
                text << dot << shown;
            else
                text << "  (no description)";

            return text;
        }

        const juce::String unreadableInfo ("  (unreadable preset)");

        juce::String starGlyph (bool filled)
        {
            // One glyph for starred rows, another for the rest.
            return filled ? juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")) : juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86"));
        }

    }

    juce::String PresetList::shownName (const juce::File& f)
    {
        return PresetStore::sanitiseText (f.getFileNameWithoutExtension());
    }

    PresetList::PresetList()
    {
        press.attachTo (box);
    }

    PresetList::~PresetList()
    {
        // Detaches the long press while the list box it was attached to is still alive.
        press.detach();
    }

    int PresetList::indexOf (const juce::File& file) const
    {
        // Linear scan returning the first match, so with duplicate rows the earliest wins.
        for (int i = 0; i < rows.size(); ++i)
            if (samePath (rows[i].getFullPathName(), file.getFullPathName()))
                return i;

        return -1;
    }

    juce::File PresetList::selectedFile() const
    {
        const auto row = box.getSelectedRow();
        // isRow rejects -1, the list box's answer when nothing is selected.
        return isRow (row) ? rows[row] : juce::File();
    }

    juce::String PresetList::selectedPath() const
    {
        const auto row = box.getSelectedRow();
        return isRow (row) ? rows[row].getFullPathName() : juce::String();
    }

    void PresetList::selectAllWithPath (const juce::String& path)
    {
        // Deselects first, so an empty path or one with no rows leaves nothing selected.
        box.deselectAllRows();
        if (path.isEmpty())
            return;

        for (int i = 0; i < rows.size(); ++i)
            if (samePath (rows[i].getFullPathName(), path))
                box.selectRow (i, true, false);
    }

    bool PresetList::selectFirstWithPath (const juce::String& path)
    {
        for (int i = 0; i < rows.size(); ++i)
        {
            if (samePath (rows[i].getFullPathName(), path))
            {
                // Scrolls the row into view and replaces any earlier selection. On a miss, the
                // existing selection is left as it was.
                box.selectRow (i, false, true);
                return true;
            }
        }

        return false;
    }

    //==============================================================================
    juce::Rectangle<int> PresetList::starSquare (int h)
    {
        // The star sits inset by h / starInsetDivisor on each side. For example, with h of 30 and
        // a divisor of 5, s is 6 and the square is 18 by 18 at (6, 6). jmax keeps it at least one
        // pixel.
        const auto s = juce::jmax (1, h / BrowserLayout::row::starInsetDivisor);
        const auto q = juce::jmax (1, h - 2 * s);
        return { s, s, q, q };
    }

    bool PresetList::hitsStar (int row, const juce::MouseEvent& e) const
    {
        if (! isRow (row))
            return false;

        const auto square = starSquare (box.getRowHeight());
        // The press position is tested, not the current one, so a drag that ends elsewhere still
        // counts as hitting the star. The square is in row coordinates, so e must be relative to
        // the row.
        const auto down = e.mouseDownPosition.roundToInt();
        return square.contains (down);
    }

    void PresetList::paintRow (int row, juce::Graphics& g, int w, int h, bool selected, bool starred,
                               const std::optional<juce::String>& folderLabel) const
    {
        if (! isRow (row))
            return;

        namespace layout = BrowserLayout::row;
        const auto& p = palette();
        const auto file = rows[row];
        const auto fh = (float) h;

        if (selected)
        {
            g.setColour (p.rowSelected);
            g.fillRect (0, 0, w, h);
        }

        const auto square = starSquare (h);
        g.setColour (starred ? p.accent : p.textDim);
        g.setFont (uiFont (layout::starGlyph * (float) square.getHeight(), false));
        g.drawText (starGlyph (starred), square, juce::Justification::centred, false);

        const auto x = square.getRight() + juce::roundToInt (layout::afterStar * fh);
        const auto r = juce::roundToInt (layout::textRight * fh);
        // a is the width left for the name between the star and the right margin, never negative.
        auto a = juce::jmax (0, w - r - x);

        if (folderLabel.has_value())
        {
            const auto& label = *folderLabel;
            const auto labelFont = uiFont (layout::labelFontHeight * fh, false);
            // The label gets its text width plus padding, but never more than half the space. For
            // example, with a of 200 and a label needing 150, it gets 100 and the name keeps 100.
            const auto labelBox = juce::jmin ((int) std::ceil (labelFont.getStringWidthFloat (label)) + juce::roundToInt (layout::labelPadding * fh), a / 2);
            g.setFont (labelFont);
            g.setColour (p.textDim);
            g.drawText (label, w - r - labelBox, 0, labelBox, h, juce::Justification::centredRight, true);
            a -= labelBox;
        }

        g.setFont (uiFont (layout::fontHeight * fh, false));
        g.setColour (p.text);
        // The true argument shortens an overlong name with an ellipsis instead of letting it
        // overflow.
        g.drawText (shownName (file), x, 0, a, h, juce::Justification::centredLeft, true);
    }

    //==============================================================================
    void PresetList::noteSelectionChange (int row, bool byMouse)
    {
        // Keeps the row selected before this change, for takeClickSelection to report.
        previousRow = currentRow;
        currentRow = row;
        changedByMouse = byMouse;
    }

    PresetList::ClickSelection PresetList::takeClickSelection (int row)
    {
        // justSelected holds only if the latest change was by mouse and landed on this row. The
        // mark is cleared, so a second click on the same row reads false.
        ClickSelection click { changedByMouse && currentRow == row, previousRow };
        changedByMouse = false;
        return click;
    }

    //==============================================================================
    juce::String PresetList::hoverText (const juce::File& file, const BankIndex* index, BankDiskQueries& disk)
    {
        const auto path = file.getFullPathName();
        const auto name = shownName (file);
        // With an empty shown name, only the info text is returned.
        auto withName = [&name] (const juce::String& info) { return name.isEmpty() ? info : name + info; };

        // The file is asked with a bound (the timer asks for the row under the pointer four
        // times a second); without an answer, what the last index read of it, or the name.
        const auto m = disk.lastWriteMs (file);
        const auto* entry = index != nullptr ? index->find (path) : nullptr;
        // The index answer is used when it read the file and either the disk gave no time or the
        // times agree, so a file changed since indexing falls through to a fresh read.
        if (entry != nullptr && entry->read && (! m.has_value() || entry->modifiedMs == *m))
            return withName (entry->parsed ? infoTextFor (entry->tags, entry->description) : unreadableInfo);

        // With no trustworthy index entry and no write time, nothing is read and only the name is
        // shown.
        if (! m.has_value())
            return name;

        auto& cached = hoverTexts[path];
        // The file is read again only when the cache is empty or its write time has changed, so a
        // steady file is read once.
        if (cached.text.isEmpty() || cached.modifiedMs != *m)
        {
            const auto read = disk.readPreset (file);
            // A failed read caches nothing, so the next hover tries again.
            if (! read.has_value())
                return name;

            cached.modifiedMs = *m;
            cached.text = read->parsed ? infoTextFor (read->record.tags, read->record.note) : unreadableInfo;
        }

        return withName (cached.text);
    }
}
