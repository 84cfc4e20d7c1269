/*
 * Tests InlineMenu, a paged popup list placed in a parent component over a backdrop. The tests
 * cover the item factories, where the menu lands near an anchor point or a box within an area,
 * which row lies under a point, keyboard moves across pages, hover help, choosing, hiding and
 * painting. Most tests use MenuFixture, which installs the shared look and feel, gives the menu a
 * 1000 x 540 parent, and records each chosen id in results and each hover help string in hovers.
 * Table-driven cases re-show one menu object, so each show has to replace the previous layout,
 * page and hover completely.
 */
#include "ui/InlineMenu.h"
#include "ui/Palette.h"
#include "ui/VORNFontLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    using vorn::InlineMenu;
    using Page = InlineMenu::Page;

    // Builds a page of count enabled, unticked items with ids 1..count, so row index i has id i +
    // 1 and help text "help i+1"; for example, rows (3) is 8 + 3 * 22 = 74 units tall.
    Page rows (int count)
    {
        Page p;
        for (int i = 0; i < count; ++i)
            p.push_back (InlineMenu::makeItem (i + 1, "Row " + juce::String (i + 1), true, false, "help " + juce::String (i + 1)));
        return p;
    }

    // The default look and feel is set before any test shows the menu, so layout and painting use
    // the shared font look and feel.
    struct MenuFixture : ::testing::Test
    {
        std::shared_ptr<vorn::VORNFontLookAndFeel> laf = vorn::sharedFontLookAndFeel();
        juce::Component parent;
        InlineMenu menu;
        std::vector<int> results;
        juce::StringArray hovers;

        MenuFixture()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (laf.get());
            parent.setSize (1000, 540);
            menu.onHoverHelp = [this] (const juce::String& s) { hovers.add (s); };
        }

        // Resets the process-wide default so it does not keep pointing at the look and feel whose
        // share this fixture drops.
        ~MenuFixture() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        // Every menu shown this way reports its choice into results; the default area is 40 pixels
        // shorter than the parent.
        void show (std::vector<Page> pages, juce::Point<int> anchor = { 100, 50 }, juce::Rectangle<int> area = { 0, 0, 1000, 500 })
        {
            menu.show (parent, anchor, area, std::move (pages), [this] (int id) { results.push_back (id); });
        }

        // Returns whether the menu consumed the key, which many cases check alongside the
        // resulting page and hover.
        bool press (int keyCode, juce::ModifierKeys mods = {}) { return menu.keyPressed (juce::KeyPress (keyCode, mods, 0)); }
    };

    TEST (InlineMenuItems, FactoriesFillEveryField)
    {
        const auto item = InlineMenu::makeItem (7, "Seven", false, true, "why");
        EXPECT_EQ (item.id, 7);
        EXPECT_EQ (item.text, "Seven");
        EXPECT_FALSE (item.enabled);
        EXPECT_TRUE (item.ticked);
        EXPECT_FALSE (item.separator || item.header);
        EXPECT_EQ (item.helpText, "why");

        const auto header = InlineMenu::makeHeader ("Caption");
        EXPECT_TRUE (header.header && ! header.enabled && header.id == 0 && header.text == "Caption");
        const auto line = InlineMenu::makeSeparator();
        EXPECT_TRUE (line.separator && ! line.enabled && line.id == 0 && line.text.isEmpty());
    }

    // The expected bounds follow a 4-pixel margin inside the area and a default width of 150. At
    // anchor (990, 50), 996 - 150 gives x 846; at y 480, 480 + 74 overflows 496, so the menu sits
    // above at 480 - 74 = 406. A 668-tall page in a 500 area pins y to 4 and goes beside the
    // anchor: 300 + 4 = 304, or 900 - 4 - 150 = 746 on the left. With no room either side it
    // clamps to 196 - 150 = 46.
    TEST_F (MenuFixture, LayoutAnchorsShiftsToFitAndCapsTheWidth)
    {
        const juce::String wide = juce::String::repeatedString ("W", 60);   // far wider than 380
        Page tall = rows (30);                                                // 8 + 30 * 22 = 668 units

        struct Case { const char* what; Page page; juce::Point<int> anchor; juce::Rectangle<int> area; juce::Rectangle<int> bounds; };
        const Case cases[] = {
            { "below the anchor", rows (3), { 100, 50 }, { 0, 0, 1000, 500 }, { 100, 50, 150, 74 } },
            { "shifted left at the right edge", rows (3), { 990, 50 }, { 0, 0, 1000, 500 }, { 846, 50, 150, 74 } },
            { "above and left at the bottom right", rows (3), { 990, 480 }, { 0, 0, 1000, 500 }, { 846, 406, 150, 74 } },
            { "header, separator and rows add up", Page { InlineMenu::makeHeader ("H"), InlineMenu::makeSeparator(), InlineMenu::makeItem (1, "a") },
              { 10, 10 }, { 0, 0, 1000, 500 }, { 10, 10, 150, 8 + 18 + 7 + 22 } },
            { "width capped at 380", Page { InlineMenu::makeItem (1, wide) }, { 10, 10 }, { 0, 0, 1000, 500 }, { 10, 10, 380, 30 } },
            { "width capped by a narrow area", Page { InlineMenu::makeItem (1, wide) }, { 10, 10 }, { 0, 0, 200, 500 }, { 4, 10, 192, 30 } },
            { "taller than the area: top margin, beside the anchor", tall, { 300, 200 }, { 0, 0, 1000, 500 }, { 304, 4, 150, 668 } },
            { "taller, no room on the right: left of the anchor", tall, { 900, 200 }, { 0, 0, 1000, 500 }, { 746, 4, 150, 668 } },
            { "taller, no room either side: stays", tall, { 100, 200 }, { 0, 0, 200, 500 }, { 46, 4, 150, 668 } },
            { "area offset", rows (1), { 0, 0 }, { 50, 60, 500, 300 }, { 54, 64, 150, 30 } },
        };

        for (const auto& c : cases)
        {
            // Each case passes a single page; the backdrop always takes exactly the area given.
            show ({ c.page }, c.anchor, c.area);
            EXPECT_EQ (menu.getBounds(), c.bounds) << c.what;
            EXPECT_EQ (menu.getBackdrop().getBounds(), c.area) << c.what;
        }
    }

    TEST_F (MenuFixture, ABoxsMenuOpensBelowElseAboveElseBesideItNeverOverIt)
    {
        struct Case { const char* what; int rows; juce::Rectangle<int> box; juce::Rectangle<int> bounds; };
        // For a 30-pixel box at y 411, four rows (96 tall) would end at 441 + 96 = 537 > 496, so
        // the menu ends on the box top at 411 - 96 = 315. Fifteen rows (338) fit neither above nor
        // below a box at 299, so y is 496 - 338 = 158 and x is 63 + 125 + 4 = 192, or 800 - 4 -
        // 150 = 646 when the right side is full.
        const Case cases[] = {
            { "below the box", 3, { 100, 30, 125, 30 }, { 100, 60, 150, 74 } },
            { "no room below: above the box, its bottom on the box's top", 4, { 60, 411, 158, 30 }, { 60, 315, 150, 96 } },
            { "above and shifted left at the bottom right", 3, { 900, 470, 90, 20 }, { 846, 396, 150, 74 } },
            { "neither: pinned to the bottom margin, right of the box", 15, { 63, 299, 125, 30 }, { 192, 158, 150, 338 } },
            { "neither, no room on the right: left of the box", 15, { 800, 299, 150, 30 }, { 646, 158, 150, 338 } },
        };

        for (const auto& c : cases)
        {
            menu.showForBox (parent, c.box, { 0, 0, 1000, 500 }, { rows (c.rows) }, [] (int) {});
            EXPECT_EQ (menu.getBounds(), c.bounds) << c.what;
            // The recorded anchor is the box's bottom-left corner, whichever side the menu chose.
            EXPECT_EQ (menu.getAnchor(), c.box.getBottomLeft()) << c.what;
        }

        // Wherever a box lies and however tall its menu (up to the area's height less the
        // margins), the menu stays clear of the box and inside the area.
        const juce::Rectangle<int> area { 0, 0, 1000, 500 };
        // Twenty-two rows make 8 + 484 = 492, the tallest page that still fits the 500 area less
        // both margins; boxes step 110 across and 7 down to reach every edge and corner.
        for (const int height : { 1, 2, 4, 11, 15, 20, 22 })
            for (int y = 0; y + 30 <= area.getBottom(); y += 7)
                for (int x = 0; x + 120 <= area.getRight(); x += 110)
                {
                    const juce::Rectangle<int> box (x, y, 120, 30);
                    menu.showForBox (parent, box, area, { rows (height) }, [] (int) {});
                    const auto bounds = menu.getBounds();
                    EXPECT_FALSE (bounds.intersects (box)) << box.toString() << " " << height << " rows at " << bounds.toString();
                    EXPECT_TRUE (area.reduced (4).contains (bounds)) << box.toString() << " " << height << " rows at " << bounds.toString();
                }
    }

    // rowAt takes menu-local coordinates and counts headers and separators in the index, so
    // "three" is row 4. A row spans [top, bottom), so y 22 already belongs to row 1. Only enabled
    // items are hit: headers, separators, disabled rows, margins and points outside the width give
    // -1.
    TEST_F (MenuFixture, RowsUnderPoints)
    {
        Page p { InlineMenu::makeHeader ("Head"), InlineMenu::makeItem (1, "one"), InlineMenu::makeSeparator(),
                 InlineMenu::makeItem (2, "two", false), InlineMenu::makeItem (3, "three") };
        show ({ p });   // rows at y 4..22 header, 22..44 one, 44..51 separator, 51..73 two, 73..95 three

        struct Case { juce::Point<int> at; int row; };
        const Case cases[] = {
            { { 50, 0 }, -1 },  { { 50, 3 }, -1 },   // top margin
            { { 50, 10 }, -1 },                       // header
            { { 50, 22 }, 1 },  { { 50, 43 }, 1 },
            { { 50, 47 }, -1 },                       // separator
            { { 50, 60 }, -1 },                       // disabled
            { { 50, 73 }, 4 },  { { 50, 94 }, 4 },
            { { 50, 96 }, -1 },                       // bottom margin
            { { -1, 30 }, -1 }, { { 150, 30 }, -1 },  // outside the width
        };

        for (const auto& c : cases)
            EXPECT_EQ (menu.rowAt (c.at), c.row) << c.at.toString();

        // Once hidden, there are no pages, so no point maps to a row.
        menu.hide();
        EXPECT_EQ (menu.rowAt ({ 50, 30 }), -1) << "no menu shown";
    }

    TEST_F (MenuFixture, KeysMoveTheHoverPageAndChoose)
    {
        // Page 0 rows: 0 About (id 1), 1 link to page 1, 2 separator, 3 disabled, 4 Folder (id
        // 10). Page 1 rows: 0 link back to page 0, 1 header, 2 Nine (id 9).
        const Page page0 { InlineMenu::makeItem (1, "About"), InlineMenu::makeLink (1, "More"), InlineMenu::makeSeparator(),
                           InlineMenu::makeItem (12, "Off", false), InlineMenu::makeItem (10, "Folder") };
        const Page page1 { InlineMenu::makeLink (0, "Back"), InlineMenu::makeHeader ("More"), InlineMenu::makeItem (9, "Nine") };

        struct Step { int key; bool consumed; int page; int hovered; };
        struct Case { const char* what; std::vector<Step> steps; std::vector<int> chosen; };
        // Up and down skip separators and disabled rows and stop at the ends: from 4, down stays
        // at 4 and up jumps to 1. Right opens a page only on a hovered link row, and left returns
        // only from a page other than 0. Opening a page, going back and choosing each leave
        // nothing hovered; after a choice the menu is back on page 0.
        const Case cases[] = {
            { "up with nothing hovered does nothing", { { juce::KeyPress::upKey, true, 0, -1 } }, {} },
            { "down walks over separators and disabled rows",
              { { juce::KeyPress::downKey, true, 0, 0 }, { juce::KeyPress::downKey, true, 0, 1 },
                { juce::KeyPress::downKey, true, 0, 4 }, { juce::KeyPress::downKey, true, 0, 4 },
                { juce::KeyPress::upKey, true, 0, 1 } }, {} },
            { "home and end", { { juce::KeyPress::endKey, true, 0, 4 }, { juce::KeyPress::homeKey, true, 0, 0 } }, {} },
            { "return with nothing hovered is not consumed", { { juce::KeyPress::returnKey, false, 0, -1 } }, {} },
            { "right on a link opens its page, left comes back",
              { { juce::KeyPress::downKey, true, 0, 0 }, { juce::KeyPress::rightKey, false, 0, 0 },
                { juce::KeyPress::downKey, true, 0, 1 }, { juce::KeyPress::rightKey, true, 1, -1 },
                { juce::KeyPress::leftKey, true, 0, -1 }, { juce::KeyPress::leftKey, false, 0, -1 } }, {} },
            { "return on a link row opens the page, on a row chooses",
              { { juce::KeyPress::downKey, true, 0, 0 }, { juce::KeyPress::downKey, true, 0, 1 },
                { juce::KeyPress::returnKey, true, 1, -1 }, { juce::KeyPress::endKey, true, 1, 2 },
                { juce::KeyPress::returnKey, true, 0, -1 } }, { 9 } },
            { "back link on page 1", { { juce::KeyPress::rightKey, false, 0, -1 }, { juce::KeyPress::downKey, true, 0, 0 },
                                        { juce::KeyPress::downKey, true, 0, 1 }, { juce::KeyPress::returnKey, true, 1, -1 },
                                        { juce::KeyPress::homeKey, true, 1, 0 }, { juce::KeyPress::returnKey, true, 0, -1 } }, {} },
            { "other keys are not consumed", { { 'a', false, 0, -1 }, { juce::KeyPress::tabKey, false, 0, -1 } }, {} },
        };

        for (const auto& c : cases)
        {
            results.clear();
            // Re-showing resets the page to 0 and the hover to -1, which the first step of every
            // case relies on.
            show ({ page0, page1 });
            for (const auto& s : c.steps)
            {
                EXPECT_EQ (press (s.key), s.consumed) << c.what << ", key " << s.key;
                EXPECT_EQ (menu.getPage(), s.page) << c.what << ", key " << s.key;
                EXPECT_EQ (menu.getHoveredRow(), s.hovered) << c.what << ", key " << s.key;
            }
            EXPECT_EQ (results, c.chosen) << c.what;
        }
    }

    TEST_F (MenuFixture, EscapeHidesWithoutAResultAndIsConsumedEvenWhenHidden)
    {
        show ({ rows (3) });
        // The modifier must be absent for Escape to count.
        EXPECT_FALSE (press (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier)) << "shift+Escape is not ours";
        EXPECT_TRUE (menu.isVisible());

        EXPECT_TRUE (press (juce::KeyPress::escapeKey));
        EXPECT_FALSE (menu.isVisible());
        EXPECT_FALSE (menu.getBackdrop().isVisible());
        EXPECT_FALSE (menu.isShowingPages());
        EXPECT_TRUE (results.empty());

        // After hiding, Escape is still consumed, but navigation keys are not, because there are
        // no pages.
        EXPECT_TRUE (press (juce::KeyPress::escapeKey));
        EXPECT_FALSE (press (juce::KeyPress::downKey)) << "no pages, nothing consumed";
    }

    TEST_F (MenuFixture, HoverReportsTheRowsHelpText)
    {
        show ({ rows (3) });
        // show itself reports one empty hover before any key moves the hover.
        ASSERT_EQ (hovers, juce::StringArray ({ "" })) << "show reports an empty hover";
        press (juce::KeyPress::downKey);
        press (juce::KeyPress::downKey);
        EXPECT_EQ (hovers, juce::StringArray ({ "", "help 1", "help 2" }));
    }

    // Hover-moving keys are consumed even when no row can be hovered, while Return is not, since
    // nothing is hovered to choose.
    TEST_F (MenuFixture, AllDisabledRowsNeverHoverNorChoose)
    {
        show ({ Page { InlineMenu::makeItem (1, "a", false), InlineMenu::makeItem (2, "b", false) } });
        EXPECT_TRUE (press (juce::KeyPress::downKey));
        EXPECT_TRUE (press (juce::KeyPress::endKey));
        EXPECT_EQ (menu.getHoveredRow(), -1);
        EXPECT_FALSE (press (juce::KeyPress::returnKey));
        EXPECT_EQ (menu.rowAt ({ 50, 10 }), -1);
        EXPECT_TRUE (menu.isVisible());
    }

    // Only a row made by makeLink switches pages. An ordinary item is chosen by its id, whatever
    // the value, and choosing hides the menu.
    TEST_F (MenuFixture, OnlyALinkRowOpensAPageWhateverTheIdsOfTheOthers)
    {
        // Row ids are the owner's: large negative ones included, each is chosen, not followed.
        for (const int id : { -100, -101, -250 })
        {
            results.clear();
            show ({ Page { InlineMenu::makeItem (id, "row") }, Page { InlineMenu::makeItem (1, "elsewhere") } });
            press (juce::KeyPress::downKey);
            EXPECT_TRUE (press (juce::KeyPress::returnKey)) << id;
            EXPECT_EQ (results, std::vector<int> { id });
            EXPECT_FALSE (menu.isVisible()) << id;
        }

        // A link row opens the page its id names and reports nothing to the callback.
        show ({ Page { InlineMenu::makeLink (1, "next") }, Page { InlineMenu::makeItem (1, "elsewhere") } });
        results.clear();
        press (juce::KeyPress::downKey);
        EXPECT_TRUE (press (juce::KeyPress::returnKey));
        EXPECT_EQ (menu.getPage(), 1);
        EXPECT_TRUE (results.empty());
    }

    TEST_F (MenuFixture, LinkToTheSamePageResetsTheHover)
    {
        show ({ Page { InlineMenu::makeLink (0, "Again"), InlineMenu::makeItem (1, "x") } });
        press (juce::KeyPress::endKey);
        ASSERT_EQ (menu.getHoveredRow(), 1);
        // Going to the current page still clears the hover, as a link to its own page would.
        menu.goToPage (0);
        EXPECT_EQ (menu.getHoveredRow(), -1);
        menu.goToPage (5);   // no such page: ignored
        EXPECT_EQ (menu.getPage(), 0);
    }

    TEST_F (MenuFixture, ACallbackMayShowTheNextMenu)
    {
        // This callback re-shows the same menu with five rows at (20, 20), so choose must leave a
        // re-show made inside the callback standing.
        menu.show (parent, { 10, 10 }, { 0, 0, 1000, 500 }, { rows (2) }, [this] (int id)
        {
            results.push_back (id);
            show ({ rows (5) }, { 20, 20 });
        });

        // choose takes an item id and passes it to the callback.
        menu.choose (2);
        EXPECT_EQ (results, std::vector<int> { 2 });
        EXPECT_TRUE (menu.isVisible());
        // The second layout is 8 + 5 * 22 = 118 tall at the new anchor, so the nested show took
        // effect after the first choice.
        EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (20, 20, 150, 8 + 5 * 22));

        // The second menu's callback only records the id, so this choice hides the menu for good.
        menu.choose (4);
        EXPECT_EQ (results, (std::vector<int> { 2, 4 })) << "the second menu's own callback ran";
        EXPECT_FALSE (menu.isVisible());
    }

    TEST_F (MenuFixture, ShowingNoPagesHidesTheMenuAndItsBackdrop)
    {
        show ({ rows (2) });
        ASSERT_TRUE (menu.getBackdrop().isVisible());

        // An empty page list hides the menu and clears its pages, just as hide does.
        show ({});
        EXPECT_FALSE (menu.isVisible());
        EXPECT_FALSE (menu.getBackdrop().isVisible()) << "an invisible backdrop would swallow the next click";
        EXPECT_FALSE (menu.isShowingPages());
    }

    TEST_F (MenuFixture, BackdropClickHidesAndReportsNothing)
    {
        show ({ rows (2) });
        EXPECT_EQ (menu.getBackdrop().getParentComponent(), &parent);
        // The menu is the parent's last child, so it paints and takes clicks above its backdrop.
        EXPECT_EQ (parent.getIndexOfChildComponent (&menu), parent.getNumChildComponents() - 1) << "menu over its backdrop";
        // A click on the backdrop dismisses the menu without a choice.
        menu.getBackdrop().onClick();
        EXPECT_FALSE (menu.isVisible());
        EXPECT_TRUE (results.empty());
    }

    TEST_F (MenuFixture, PaintsBodyHoverAndTickInThePalette)
    {
        Page p { InlineMenu::makeItem (1, "", true, true), InlineMenu::makeItem (2, "") };
        // Empty texts keep glyphs off the probed pixels. Row 0 spans y 4..26 and row 1 spans
        // 26..48 in the snapshot's local coordinates.
        show ({ p }, { 0, 0 });
        press (juce::KeyPress::endKey);   // hover row 1 (y 26..48)

        // The snapshot is of the menu alone, so pixel positions are menu-local.
        const auto image = menu.createComponentSnapshot (menu.getLocalBounds(), true, 1.0f);
        const auto& colours = vorn::palette();
        const auto over = [] (juce::Colour base, juce::Colour top) { return base.overlaidWith (top); };

        struct Case { juce::Point<int> at; juce::Colour expected; const char* what; };
        const Case cases[] = {
            { { 80, 15 }, colours.menuFill, "body" },
            { { 80, 37 }, over (colours.menuFill, colours.menuHover), "hovered row" },
        };

        for (const auto& c : cases)
        {
            // Each channel may differ by 2 from the expected colour to allow for blending and
            // rounding.
            const auto px = image.getPixelAt (c.at.x, c.at.y);
            EXPECT_NEAR (px.getRed(), c.expected.getRed(), 2) << c.what;
            EXPECT_NEAR (px.getGreen(), c.expected.getGreen(), 2) << c.what;
            EXPECT_NEAR (px.getBlue(), c.expected.getBlue(), 2) << c.what;
        }

        // The tick of row 0 (centre y 15) is stroked in the accent colour.
        bool tickFound = false;
        // The search box x 6..16, y 8..21 brackets the left end of row 0; one pixel markedly
        // greener than the fill with low red counts as the tick.
        for (int y = 8; y < 22 && ! tickFound; ++y)
            for (int x = 6; x < 17 && ! tickFound; ++x)
                tickFound = image.getPixelAt (x, y).getGreen() > colours.menuFill.getGreen() + 40
                            && image.getPixelAt (x, y).getRed() < 60;
        EXPECT_TRUE (tickFound);
    }
}
