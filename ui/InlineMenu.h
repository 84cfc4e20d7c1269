#pragma once

#include "ui/EditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vorn
{
    /** The editor's own pop-up menu, drawn as a child of the editor rather than as a desktop
        window: one or more pages of rows, where a row can lead to another page, so a two-level
        menu stays in one box. While a row is hovered its help text goes to onHoverHelp (the
        editor shows it in the help bar).

        All numbers are menu units (EditorLayout::menuSpace and EditorLayout::menu): the owner
        shows the menu in that 1000-wide space and gives it and its backdrop a scale transform. The backdrop covers the area outside the menu and
        hides it on any click there. Hiding never calls onResult; choosing a row hides the menu
        before the callback runs, so the callback may show another menu at once.
        Message thread only. */
    class InlineMenu : public juce::Component
    {
    public:
        /** One row: chosen, it reports its id to the owner; a link row opens another page instead. */
        struct Item
        {
            int id = 0;
            juce::String text;
            bool enabled = true;
            bool ticked = false;
            bool separator = false;
            bool header = false;
            juce::String helpText;
            /** The page a link row opens; noPage for every other row. */
            int linkedPage = noPage;
        };

        static constexpr int noPage = -1;

        using Page = std::vector<Item>;

        static Item makeItem (int id, const juce::String& text, bool enabled = true, bool ticked = false,
                              const juce::String& helpText = {});
        /** A row that opens page n of the same menu (a chevron marks a link forward). */
        static Item makeLink (int page, const juce::String& text);
        static Item makeHeader (const juce::String& text);
        static Item makeSeparator();

        /** Row heights in menu units. */
        static constexpr int separatorHeight = EditorLayout::menu::separatorHeight;
        static constexpr int headerHeight = EditorLayout::menu::headerHeight;
        static constexpr int rowHeight = EditorLayout::menu::rowHeight;

        /** Transparent; calls onClick on any mouse-down. */
        class Backdrop : public juce::Component
        {
        public:
            std::function<void()> onClick;
            void mouseDown (const juce::MouseEvent&) override;
        };

        InlineMenu();
        ~InlineMenu() override;

        /** Shows pages inside parent at anchor, kept inside area (both in menu units; area is
            also the backdrop's bounds). Empty pages hide the menu instead. */
        void show (juce::Component& parent, juce::Point<int> anchor, juce::Rectangle<int> area,
                   std::vector<Page> pages, std::function<void (int)> onResult);

        /** The same for the menu of a box (a selector, a button): it opens at the box's
            bottom-left corner, and where it does not fit below, above the box or beside it,
            never over it. */
        void showForBox (juce::Component& parent, juce::Rectangle<int> box, juce::Rectangle<int> area,
                         std::vector<Page> pages, std::function<void (int)> onResult);
        void hide();

        bool isShowingPages() const noexcept { return ! pages.empty(); }
        const std::vector<Page>& getPages() const noexcept { return pages; }
        int getPage() const noexcept { return page; }
        int getHoveredRow() const noexcept { return hoveredRow; }
        Backdrop& getBackdrop() noexcept { return backdrop; }
        /** Where the last menu opened, in menu units (kept after it hides). */
        juce::Point<int> getAnchor() const noexcept { return anchorBox.getBottomLeft(); }

        /** The selectable row under a point in the menu's own coordinates, else -1. */
        int rowAt (juce::Point<int> p) const;
        void goToPage (int n);
        void moveHover (int step);
        void choose (int id);

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;

        std::function<void (const juce::String&)> onHoverHelp;

    private:
        void layoutPage();
        void reportHover();
        void setHover (int row);
        static bool isSelectable (const Item& item) noexcept;
        static bool isLink (const Item& item) noexcept { return item.linkedPage != noPage; }
        /** Opens a link row's page, or chooses any other row. */
        void activate (const Item& item);
        static int heightOf (const Item& item) noexcept;
        const Page* currentPage() const noexcept;

        static juce::Font rowFont() { return juce::Font (EditorLayout::menu::rowFontHeight); }
        static juce::Font headerFont() { return juce::Font (EditorLayout::menu::headerFontHeight); }

        Backdrop backdrop;
        std::vector<Page> pages;
        int page = 0;
        int hoveredRow = -1;
        /** What the menu must keep clear of and opens below: its box, or an empty rectangle at
            the anchor. */
        juce::Rectangle<int> anchorBox;
        juce::Rectangle<int> area;
        std::function<void (int)> onResult;

        JUCE_DECLARE_NON_COPYABLE (InlineMenu)
    };
}
