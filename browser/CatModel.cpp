/*
 * Turns a folder source into list rows: Favorites and Search first, then one row per folder with
 * the bank root first, each folder indented by its depth. The model keeps no state of its own.
 * Counts, depths, the search state and the drop row are read from the source on every call, so the
 * list only needs a repaint or a row update after the source changes. Clicks are forwarded
 * unchanged, and a drag is described by the folder marker followed by the full path.
 */
#include "browser/CatModel.h"

#include "presets/TextRules.h"

#include "browser/CatListBox.h"
#include "ui/BrowserLayout.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn
{
    int CatModel::getNumRows()
    {
        // Two fixed rows come before the folders, so a source holding only the root gives 3 rows,
        // and one with no folders still gives 2.
        return source.folderCount() + firstFolderRow;
    }

    juce::String CatModel::rowText (int row) const
    {
        if (row < 0)
            return {};

        if (row == 0)
            return juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")) + "  Favorites (" + juce::String (source.favouriteCount()) + ")";

        if (row == 1)
        {
            const juce::String glyph (juce::CharPointer_UTF8 ("\xe2\x8c\x95"));
            return source.isSearching() ? glyph + "  Search (" + juce::String (source.searchMatchCount()) + ")"
                                    : glyph + "  Search (type above)";
        }

        const auto i = row - 2;
        if (i == 0)
            return "All / root";

        // An index past the source's folders gives an empty string instead of reading out of
        // range. Folder names go through sanitiseText before they are shown.
        return juce::isPositiveAndBelow (i, source.folderCount()) ? PresetStore::sanitiseText (source.folderAt (i).getFileName()) : juce::String();
    }

    void CatModel::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
    {
        if (row < 0)
            return;

        namespace layout = BrowserLayout::row;
        const auto& p = palette();
        const auto fh = (float) h;

        if (selected)
        {
            g.setColour (p.rowSelected);
            g.fillRect (0, 0, w, h);
        }

        // The drop fill is painted over the selection fill, so a selected row under a drag shows
        // the drop look. Its outline is at least 1 pixel wide however short the row is.
        if (row == source.dropTargetRow())
        {
            g.setColour (p.rowMarked);
            g.fillRect (0, 0, w, h);
            g.setColour (p.accent);
            g.drawRect (0, 0, w, h, juce::jmax (1, juce::roundToInt (layout::dropOutline * fh)));
        }

        auto x = juce::roundToInt (layout::textLeft * fh);
        juce::Colour colour;
        if (row == 0)
            colour = p.accent;
        else if (row == 1)
            colour = source.isSearching() ? p.accent : p.textDim;
        else
        {
            // Folder rows step right by one depth indent per level, so a folder two levels below
            // the root starts two indents right of the root row.
            x += source.folderDepth (row - firstFolderRow) * juce::roundToInt (layout::depthIndent * fh);
            colour = selected ? p.text : p.textDim;
        }

        // The default face, bold when selected (the shared font look-and-feel resolves the
        // default name's bold style to Regular, so ask for Inter Bold directly).
        const auto font = uiFont (layout::fontHeight * fh, selected);

        g.setFont (font);
        g.setColour (colour);
        auto text = rowText (row);
        const auto right = w - juce::roundToInt (layout::textRight * fh);

        if (row == 1)
        {
            // The embedded faces have no U+2315; draw the magnifier it stands for.
            const auto size = font.getHeight();
            const auto cy = fh / 2.0f;
            const auto lensX = (float) x + 0.34f * size;
            const auto radius = 0.24f * size;
            juce::Path lens;
            lens.addEllipse (lensX - radius, cy - 0.1f * size - radius, 2.0f * radius, 2.0f * radius);
            lens.startNewSubPath (lensX + 0.7071f * radius, cy - 0.1f * size + 0.7071f * radius);
            lens.lineTo (lensX + 0.62f * size - 0.3f * radius, cy + 0.34f * size);
            g.strokePath (lens, juce::PathStrokeType (juce::jmax (1.0f, 0.09f * size)));
            // The text moves right by the drawn magnifier's width and drops its first character,
            // so only the spaces and the words are drawn after the path.
            x += juce::roundToInt (0.62f * size);
            text = text.substring (1);
        }

        // The width is clamped at 0 so that a deep indent in a narrow row draws nothing instead of
        // passing a negative width. Text that is too long ends in an ellipsis.
        g.drawText (text, x, 0, juce::jmax (0, right - x), h, juce::Justification::centredLeft, true);
    }

    void CatModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
    {
        source.folderRowClicked (row, e);
    }

    void CatModel::backgroundClicked (const juce::MouseEvent& e)
    {
        if (e.mods.isPopupMenu())
            source.folderListMenuWanted (e);
    }

    juce::var CatModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
    {
        if (rows.size() != 1)
            return {};

        const auto i = rows[0] - firstFolderRow;
        // An i below 1 excludes the root and, through negative indices, Favorites and Search. For
        // example, row 3 gives i = 1, the first folder inside the root.
        if (i < 1 || i >= source.folderCount())
            return {};

        return CatListBox::folderMarker + source.folderAt (i).getFullPathName();
    }
}
