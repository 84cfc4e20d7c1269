#include "ui/InlineMenu.h"

#include "ui/Palette.h"

#include <cmath>

namespace vorn
{
    InlineMenu::Item InlineMenu::makeItem (int id, const juce::String& text, bool enabled, bool ticked,
                                           const juce::String& helpText)
    {
        return { id, text, enabled, ticked, false, false, helpText, noPage };
    }

    InlineMenu::Item InlineMenu::makeLink (int page, const juce::String& text)
    {
        return { 0, text, true, false, false, false, {}, page };
    }

    InlineMenu::Item InlineMenu::makeHeader (const juce::String& text)
    {
        return { 0, text, false, false, false, true, {}, noPage };
    }

    InlineMenu::Item InlineMenu::makeSeparator()
    {
        return { 0, {}, false, false, true, false, {}, noPage };
    }

    void InlineMenu::Backdrop::mouseDown (const juce::MouseEvent&)
    {
        if (onClick)
            onClick();
    }

    InlineMenu::InlineMenu()
    {
        setWantsKeyboardFocus (true);
        backdrop.onClick = [this] { hide(); };
    }

    InlineMenu::~InlineMenu()
    {
        // The backdrop is a member: it must leave its parent before it is destroyed.
        if (auto* p = backdrop.getParentComponent())
            p->removeChildComponent (&backdrop);
    }

    void InlineMenu::show (juce::Component& parent, juce::Point<int> newAnchor, juce::Rectangle<int> newArea,
                           std::vector<Page> newPages, std::function<void (int)> newOnResult)
    {
        showForBox (parent, { newAnchor, newAnchor }, newArea, std::move (newPages), std::move (newOnResult));
    }

    void InlineMenu::showForBox (juce::Component& parent, juce::Rectangle<int> box, juce::Rectangle<int> newArea,
                                 std::vector<Page> newPages, std::function<void (int)> newOnResult)
    {
        // Nothing to show: hide what may be showing, so no invisible backdrop is left behind to
        // swallow the next click.
        if (newPages.empty())
        {
            hide();
            return;
        }

        pages = std::move (newPages);
        onResult = std::move (newOnResult);
        anchorBox = box;
        area = newArea;

        if (backdrop.getParentComponent() != &parent)
            parent.addChildComponent (backdrop);
        if (getParentComponent() != &parent)
            parent.addChildComponent (this);

        backdrop.setBounds (area);
        backdrop.setVisible (true);
        backdrop.toFront (false);
        toFront (true);

        page = 0;
        hoveredRow = -1;
        if (onHoverHelp)
            onHoverHelp ({});
        layoutPage();
        repaint();

        setVisible (true);
        grabKeyboardFocus();
    }

    void InlineMenu::hide()
    {
        setVisible (false);
        backdrop.setVisible (false);
        pages.clear();
        onResult = nullptr;
        hoveredRow = -1;
        page = 0;
    }

    const InlineMenu::Page* InlineMenu::currentPage() const noexcept
    {
        return juce::isPositiveAndBelow (page, (int) pages.size()) ? &pages[(size_t) page] : nullptr;
    }

    bool InlineMenu::isSelectable (const Item& item) noexcept
    {
        return ! item.separator && ! item.header && item.enabled;
    }

    int InlineMenu::heightOf (const Item& item) noexcept
    {
        return item.separator ? separatorHeight : (item.header ? headerHeight : rowHeight);
    }

    void InlineMenu::layoutPage()
    {
        const auto* rows = currentPage();
        if (rows == nullptr)
            return;

        using namespace EditorLayout::menu;
        int height = 2 * margin;
        int width = minWidth;
        for (const auto& row : *rows)
        {
            height += heightOf (row);
            if (! row.separator)
            {
                const auto font = row.header ? headerFont() : rowFont();
                width = juce::jmax (width, (int) std::ceil (font.getStringWidthFloat (row.text)) + textAllowance);
            }
        }

        width = juce::jmin (width, maxWidth, area.getWidth() - 2 * margin);

        int x = anchorBox.getX();
        if (x + width > area.getRight() - margin)
            x = area.getRight() - margin - width;

        // Below the anchor; else above its box, clear of it (a point anchor is a box of no size).
        int y = anchorBox.getBottom();
        if (y + height > area.getBottom() - margin)
        {
            y = anchorBox.getY() - height;

            if (y < area.getY() + margin)
            {
                // Neither below nor above: pin to the bottom margin and step off the box sideways.
                y = area.getBottom() - margin - height;

                if (anchorBox.getRight() + width + margin <= area.getRight() - margin)
                    x = anchorBox.getRight() + margin;
                else if (anchorBox.getX() - width - margin >= area.getX() + margin)
                    x = anchorBox.getX() - width - margin;
            }
        }

        setBounds (juce::jmax (x, area.getX() + margin), juce::jmax (y, area.getY() + margin), width, height);
    }

    int InlineMenu::rowAt (juce::Point<int> p) const
    {
        const auto* rows = currentPage();
        if (rows == nullptr || p.x < 0 || p.y < 0 || p.x >= getWidth() || p.y >= getHeight())
            return -1;

        int top = EditorLayout::menu::margin;
        for (size_t i = 0; i < rows->size(); ++i)
        {
            const int h = heightOf ((*rows)[i]);
            if (p.y >= top && p.y < top + h)
                return isSelectable ((*rows)[i]) ? (int) i : -1;
            top += h;
        }

        return -1;
    }

    void InlineMenu::reportHover()
    {
        if (! onHoverHelp)
            return;

        const auto* rows = currentPage();
        if (rows != nullptr && juce::isPositiveAndBelow (hoveredRow, (int) rows->size()))
            onHoverHelp ((*rows)[(size_t) hoveredRow].helpText);
        else
            onHoverHelp ({});
    }

    void InlineMenu::setHover (int row)
    {
        hoveredRow = row;
        reportHover();
        repaint();
    }

    void InlineMenu::mouseMove (const juce::MouseEvent& e)
    {
        const int row = rowAt (e.getPosition());
        if (row != hoveredRow)
            setHover (row);
    }

    void InlineMenu::mouseExit (const juce::MouseEvent&)
    {
        if (hoveredRow != -1)
            setHover (-1);
    }

    void InlineMenu::mouseUp (const juce::MouseEvent& e)
    {
        const int row = rowAt (e.getPosition());
        if (row < 0)
            return;

        activate ((*currentPage())[(size_t) row]);
    }

    void InlineMenu::activate (const Item& item)
    {
        if (isLink (item))
            goToPage (item.linkedPage);
        else
            choose (item.id);
    }

    void InlineMenu::choose (int id)
    {
        // Copied first: hide() empties onResult, and the callback may show a new menu.
        auto callback = onResult;
        hide();
        if (callback)
            callback (id);
    }

    void InlineMenu::goToPage (int n)
    {
        if (! juce::isPositiveAndBelow (n, (int) pages.size()))
            return;

        page = n;
        hoveredRow = -1;
        reportHover();
        layoutPage();
        repaint();
    }

    void InlineMenu::moveHover (int step)
    {
        const auto* rows = currentPage();
        if (rows == nullptr)
            return;

        for (int i = hoveredRow + step; i >= 0 && i < (int) rows->size(); i += step)
        {
            if (isSelectable ((*rows)[(size_t) i]))
            {
                setHover (i);
                return;
            }
        }
    }

    bool InlineMenu::keyPressed (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        const auto mods = key.getModifiers();

        if (code == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        {
            hide();
            return true;
        }

        const auto* rows = currentPage();
        if (rows == nullptr)
            return false;

        const Item* hovered = juce::isPositiveAndBelow (hoveredRow, (int) rows->size())
                                  ? &(*rows)[(size_t) hoveredRow] : nullptr;

        if (code == juce::KeyPress::returnKey)
        {
            if (hovered == nullptr)
                return false;
            activate (*hovered);
            return true;
        }

        if (code == juce::KeyPress::rightKey)
        {
            if (hovered == nullptr || ! isLink (*hovered))
                return false;
            goToPage (hovered->linkedPage);
            return true;
        }

        if (code == juce::KeyPress::leftKey)
        {
            if (page == 0)
                return false;
            goToPage (0);
            return true;
        }

        if (code == juce::KeyPress::upKey)   { moveHover (-1); return true; }
        if (code == juce::KeyPress::downKey) { moveHover (1); return true; }

        if (code == juce::KeyPress::homeKey)
        {
            hoveredRow = -1;
            moveHover (1);
            return true;
        }

        if (code == juce::KeyPress::endKey)
        {
            const int old = hoveredRow;
            hoveredRow = (int) rows->size();
            moveHover (-1);
            if (hoveredRow == (int) rows->size())
                hoveredRow = old;
            return true;
        }

        return false;
    }

    void InlineMenu::paint (juce::Graphics& g)
    {
        const auto* rows = currentPage();
        if (rows == nullptr)
            return;

        const auto& colours = palette();
        const auto bounds = getLocalBounds().toFloat();
        const float width = bounds.getWidth();

        g.setColour (colours.menuFill);
        using namespace EditorLayout::menu;
        g.fillRoundedRectangle (bounds, corner);
        g.setColour (colours.outline);
        g.drawRoundedRectangle (bounds.reduced (0.7f), corner, 1.4f);

        int y = margin;
        for (size_t i = 0; i < rows->size(); ++i)
        {
            const auto& row = (*rows)[i];
            const int h = heightOf (row);
            const juce::Rectangle<int> textBox (textLeft, y, juce::jmax (0, (int) width - textAllowance), h);
            const float cy = (float) y + (float) h / 2.0f;

            if (row.separator)
            {
                g.setColour (colours.separator);
                g.fillRect (juce::Rectangle<float> (10.0f, (float) y + 3.0f, width - 20.0f, 1.0f));
            }
            else if (row.header)
            {
                g.setColour (colours.textDim);
                g.setFont (headerFont());
                g.drawText (row.text, textBox, juce::Justification::centredLeft, true);
            }
            else
            {
                if ((int) i == hoveredRow)
                {
                    g.setColour (colours.menuHover);
                    g.fillRect (juce::Rectangle<float> (2.0f, (float) y, width - 4.0f, (float) rowHeight));
                }

                g.setColour (row.enabled ? colours.text : colours.textDisabled);
                g.setFont (rowFont());
                g.drawText (row.text, textBox, juce::Justification::centredLeft, true);

                if (row.ticked)
                {
                    juce::Path tick;
                    tick.startNewSubPath (7.0f, cy);
                    tick.lineTo (10.5f, cy + 3.5f);
                    tick.lineTo (16.0f, cy - 4.0f);
                    g.setColour (colours.accent);
                    g.strokePath (tick, juce::PathStrokeType (1.8f));
                }

                if (isLink (row) && row.linkedPage > page)
                {
                    juce::Path chevron;
                    chevron.startNewSubPath (width - 13.5f, cy - 4.0f);
                    chevron.lineTo (width - 9.0f, cy);
                    chevron.lineTo (width - 13.5f, cy + 4.0f);
                    g.setColour (colours.textDim);
                    g.strokePath (chevron, juce::PathStrokeType (1.5f));
                }
            }

            y += h;
        }
    }
}
