/*
 * Exercises the main editor against a real processor: child layout at several sizes, the width
 * limits per display, where the window's width is read and written back, the colours it paints,
 * control-to-parameter lookup, toasts, the about overlay, the inline menu, help text, teardown,
 * the shared look-and-feel and the baseline kept in step with the processor. The tests reach into
 * editor fields directly and call `timerCallback` by hand, so no message loop is needed. Painting
 * goes through off-screen snapshots. Two tests only run in a process that reaches no X server,
 * where the largest width is 2000.
 */
#include "presets/BankFolders.h"
#include "presets/PresetFile.h"
#include "core/ParamIDs.h"
#include "editor/PluginEditor.h"
#include "support/ManualClock.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/XvfbSession.h"
#include "editor/HelpTexts.h"
#include "ui/Palette.h"
#include "ui/TooltipsEnabled.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace
{
    using vorn::PluginEditor;

    // Compares only red, green and blue; alpha is ignored. The default tolerance of 2 per channel
    // absorbs rounding from antialiasing and blending.
    void expectColourNear (juce::Colour actual, juce::Colour expected, const std::string& what, int tolerance = 2)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
    }

    // Renders the component with its children at scale 1, so pixel coordinates equal component
    // coordinates and no window or peer is needed.
    juce::Image paintWithoutWindow (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    // The same editor is resized through every case, so each case sets a complete size and must
    // not depend on the one before it.
    TEST (EditorGeometry, ChildRectanglesAtThreeSizes)
    {
        PluginProcessor processor;
        PluginEditor editor (processor);
        // Both are pointers that are dereferenced below; a null would crash the test rather than
        // fail it.
        ASSERT_NE (editor.bankBar, nullptr);
        ASSERT_NE (editor.browser, nullptr);

        struct Case
        {
            int w, h;
            juce::Rectangle<int> bankBar, browser, menu, ab, copy, panel, about;
        };

        // Cases are the 1000 x 540 design size and 1.5 and 0.5 times it. Every rectangle scales
        // with width / 1000, e.g. the bank bar's x 340 becomes 510 and 170. Halves drop to the
        // lower integer in the expected values: 963 x 0.5 = 481.5 gives 481. The about box is half
        // the editor's width and height, centred in the whole editor: 500 x 270 at (250, 135) for
        // 1000 x 540.
        const Case cases[] = {
            { 1000, 540, { 340, 7, 320, 26 }, { 140, 42, 720, 368 }, { 963, 7, 30, 26 }, { 839, 7, 64, 26 },
              { 909, 7, 48, 26 }, { 0, 40, 1000, 500 }, { 250, 135, 500, 270 } },
            { 1500, 810, { 510, 10, 480, 39 }, { 210, 63, 1080, 552 }, { 1444, 10, 45, 39 }, { 1258, 10, 96, 39 },
              { 1363, 10, 72, 39 }, { 0, 60, 1500, 750 }, { 375, 202, 750, 405 } },
            { 500, 270, { 170, 3, 160, 13 }, { 70, 21, 360, 184 }, { 481, 3, 15, 13 }, { 419, 3, 32, 13 },
              { 454, 3, 24, 13 }, { 0, 20, 500, 250 }, { 125, 67, 250, 135 } },
        };

        for (const auto& c : cases)
        {
            editor.setSize (c.w, c.h);
            const auto size = std::to_string (c.w) + " x " + std::to_string (c.h);
            ASSERT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (c.w, c.h)) << size;

            EXPECT_EQ (editor.bankBar->getBounds(), c.bankBar) << size;
            EXPECT_EQ (editor.browser->getBounds(), c.browser) << size;
            EXPECT_EQ (editor.menuButton.getBounds(), c.menu) << size;
            EXPECT_EQ (editor.abButton.getBounds(), c.ab) << size;
            EXPECT_EQ (editor.copyButton.getBounds(), c.copy) << size;
            EXPECT_EQ (editor.gui.getBounds(), c.panel) << size;
            EXPECT_EQ (editor.aboutBox.getBounds(), c.about) << size;
            // The scale is the width over the 1000 design width, e.g. 1500 gives 1.5.
            EXPECT_FLOAT_EQ (editor.scale, (float) c.w / 1000.0f) << size;
        }

        EXPECT_EQ (editor.menuButton.getName(), "Menu");
        EXPECT_EQ (editor.abButton.getName(), "A/B");
        EXPECT_EQ (editor.copyButton.getName(), "Copy");
        EXPECT_EQ (editor.getName(), "Main editor");
        EXPECT_FALSE (editor.menuButton.getWantsKeyboardFocus());
        EXPECT_FALSE (editor.abButton.getWantsKeyboardFocus());
        // The panel's 500 design rows plus the 40-row strip above it make the 540 design height.
        EXPECT_EQ (editor.gui.getPanelDesignHeight(), 500);
    }

    // With no display the caps fall back to the widest size: 2000 x 1080, i.e. 2000 x 540 / 1000.
    // The minimum is half the design size, 500 x 270.
    TEST (EditorGeometry, WithoutDisplaysTheEditorIsNeverEmpty)
    {
        // JUCE keeps the X connection it opened first: whether this process has a server of its
        // own or DISPLAY names a desktop's, the check runs in one that reaches none.
        if (! TestSupport::XvfbSession::reachesNoServer())
            return TestSupport::XvfbSession::expectPassesAloneWithoutServer();

        // Guards that the checks below really ran with no displays, not with whatever server was
        // reachable.
        ASSERT_TRUE (juce::Desktop::getInstance().getDisplays().displays.isEmpty()) << "this test runs without an X server";

        PluginProcessor processor;
        PluginEditor editor (processor);
        EXPECT_EQ (editor.getWidth(), 1000);
        EXPECT_EQ (editor.getHeight(), 540);
        // A null display means no cap below the absolute 2000.
        EXPECT_EQ (PluginEditor::maxWidthForDisplay (nullptr), 2000);

        auto* c = editor.getConstrainer();
        EXPECT_EQ (c->getMinimumWidth(), 500);
        EXPECT_EQ (c->getMinimumHeight(), 270);
        EXPECT_EQ (c->getMaximumWidth(), 2000);
        EXPECT_EQ (c->getMaximumHeight(), 1080);
        EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), 1000.0 / 540.0);
    }

    // The cap is the smallest of 90 % of the usable width, the width that matches 90 % of the
    // usable height at the 1000 / 540 ratio, and 2000. For 1920 x 1080: 1728 against 972 x 1000 /
    // 540 = 1800, so 1728.
    TEST (EditorGeometry, MaximumWidthForADisplay)
    {
        struct Case { juce::Rectangle<int> userArea; int maxWidth; };
        const Case cases[] = {
            { { 0, 0, 1280, 720 }, 1152 },        // min (1200, 1152, 2000)
            { { 0, 0, 1920, 1080 }, 1728 },
            { { 0, 0, 3840, 2160 }, 2000 },
            { { 0, 0, 540, 1920 }, 486 },         // tall and narrow: 90 % of the width
            { { 0, 0, 1280, 300 }, 500 },         // rnd (300 * 0.9 * 1000 / 540)
            { { 100, 0, 0, 0 }, 2000 },           // an empty area is no cap
        };

        for (const auto& c : cases)
        {
            // userArea and totalArea are set equal so the result doesn't depend on which of the
            // two maxWidthForDisplay reads.
            juce::Displays::Display d;
            d.userArea = c.userArea;
            d.totalArea = c.userArea;
            EXPECT_EQ (PluginEditor::maxWidthForDisplay (&d), c.maxWidth) << c.userArea.toString();
        }
    }

    // Needs the no-server process so the largest width is exactly 2000, which makes the 2600 case
    // clamp to a known value.
    TEST (EditorGeometry, OpensAtTheStoredWidthElseTheDefaultsElse1000)
    {
        // The largest size is the one without a display.
        if (! TestSupport::XvfbSession::reachesNoServer())
            return TestSupport::XvfbSession::expectPassesAloneWithoutServer();

        // A stored width of 0 means no windowWidth property is put in the state. Heights follow
        // the ratio: 1234 x 0.54 = 666.36 gives 666, and 1300 gives 702.
        struct Case { double stored; int defaultWidth; int width, height; };
        const Case cases[] = {
            { 1234, 0, 1234, 666 },
            { 1234, 1700, 1234, 666 },   // the instance's own width wins
            { 0, 1300, 1300, 702 },      // fresh: the Default preset's width
            { 0, 0, 1000, 540 },
            { 2600, 0, 2000, 1080 },     // clamped to the largest size
            { 300, 0, 500, 270 },        // and to the smallest
        };

        for (const auto& c : cases)
        {
            // Written before the processor and editor are made because the editor reads it at
            // construction. It is rewritten each case so the previous case's width can't carry
            // over.
            ASSERT_TRUE (PresetStore::writeDefaultWindowWidth (c.defaultWidth)) << c.defaultWidth;
            PluginProcessor processor;
            if (c.stored > 0)
                processor.getValueTreeState().state.setProperty (ParamIDs::windowWidth, c.stored, nullptr);

            PluginEditor editor (processor);
            // Only an instance with no stored width counts as fresh.
            EXPECT_EQ (editor.freshInstance, c.stored <= 0);
            EXPECT_EQ (editor.getWidth(), c.width) << c.stored << " / " << c.defaultWidth;
            EXPECT_EQ (editor.getHeight(), c.height) << c.stored << " / " << c.defaultWidth;
            // The width after clamping is written back, so a stored 2600 reads back as 2000.
            EXPECT_EQ ((int) processor.getValueTreeState().state.getProperty (ParamIDs::windowWidth), c.width)
                << "the width goes back into the state";
        }
    }

    TEST (EditorGeometry, EveryResizeStoresTheWidth)
    {
        PluginProcessor processor;
        PluginEditor editor (processor);
        // 1402 x 0.54 = 757.08, so 1402 x 757 already sits at the ratio and the width needs no
        // adjusting.
        editor.setSize (1402, 757);
        const auto v = processor.getValueTreeState().state.getProperty (ParamIDs::windowWidth);
        // Stored as a double, the same type as the restored values above.
        EXPECT_TRUE (v.isDouble());
        EXPECT_EQ ((double) v, 1402.0);
    }

    // Probe points follow the 1000 x 540 layout: the strip fills rows 0 to 39 with its line on row
    // 39; the help bar starts with a line on row 500. The button probes fall inside Menu (963 to
    // 992) and A/B (839 to 902).
    TEST (EditorPaint, StripLineHelpBarAndButtonsInTheirColours)
    {
        PluginProcessor processor;
        PluginEditor editor (processor);
        ASSERT_EQ (editor.getWidth(), 1000);

        // Confirms the default size so the probe points are in design units.
        const auto image = paintWithoutWindow (editor);
        const auto& colours = vorn::palette();

        struct Case { juce::Point<int> at; juce::Colour expected; const char* what; };
        const Case cases[] = {
            { { 100, 20 }, juce::Colour (0xff181c23), "strip" },
            { { 700, 5 }, juce::Colour (0xff181c23), "strip, right half" },
            { { 100, 39 }, juce::Colour (0xff2a3340), "strip line" },
            { { 100, 500 }, juce::Colour (0xff2a3340), "help bar top line" },
            { { 10, 530 }, juce::Colour (0xff0b0e14), "help bar, left of its text" },
            { { 990, 530 }, juce::Colour (0xff0b0e14), "help bar, right of its text" },
            { { 967, 20 }, colours.buttonFace, "Menu button face" },
            { { 870, 20 }, colours.buttonFace, "A/B button face" },
        };

        for (const auto& c : cases)
            expectColourNear (image.getPixelAt (c.at.x, c.at.y), c.expected, c.what);

        // The menu glyph: its middle bar crosses the button's centre.
        expectColourNear (image.getPixelAt (978, 20), colours.glyph, "Menu glyph", 20);
    }

    // The parameter index comes from the component's name alone. An empty name, a plain label and
    // an unknown name all give -1.
    TEST (EditorParameters, ControlsMapToTheirParameterByName)
    {
        PluginProcessor processor;
        PluginEditor editor (processor);

        struct Case { const char* name; int index; };
        const Case cases[] = {
            { "ov_vorn_bypass_b", 0 }, { "ov_vorn_model_s", 1 }, { "ov_vorn_division2_s", 15 },
            { "", -1 }, { "Model", -1 }, { "ov_vorn_nothing_s", -1 },
        };

        for (const auto& c : cases)
        {
            juce::Component control;
            control.setName (c.name);
            control.setComponentID ("ov_vorn_model_s");   // the ID is not what counts
            EXPECT_EQ (editor.getControlParameterIndex (control), c.index) << c.name;
        }
    }

    // The clock starts 4096 ms below the 32-bit wrap, so an 8000 ms deadline lands past the wrap.
    // 7999 ms in still shows and 8000 ends it, so the deadline itself is no longer showing.
    TEST (EditorToasts, RunUntilTheirDeadlineOnTheInjectedClock)
    {
        TestSupport::ManualClock clock (0xfffff000u);   // the counter wraps during the toast
        PluginProcessor processor;
        PluginEditor editor (processor);

        EXPECT_FALSE (editor.isToastShowing());
        EXPECT_TRUE (editor.gui.toastProvider().isEmpty());

        editor.showToast ("Saved.", 8000);
        EXPECT_TRUE (editor.isToastShowing());
        EXPECT_EQ (editor.gui.toastProvider(), "Saved.");

        clock.advance (7999);
        EXPECT_TRUE (editor.isToastShowing());
        clock.advance (1);
        EXPECT_FALSE (editor.isToastShowing());
        EXPECT_TRUE (editor.gui.toastProvider().isEmpty());

        // The flag outlives the toast until a main-timer tick sees it has ended and repaints the
        // help bar.
        EXPECT_TRUE (editor.toastActive);
        editor.timerCallback (PluginEditor::mainTimer);
        EXPECT_FALSE (editor.toastActive) << "the tick after the end repaints the bar once";
    }

    TEST (EditorToasts, AStartupNoticeShowsFor8000ms)
    {
        // The notice is read while the editor is constructed and cleared from the session, so a
        // second editor would not show it again.
        TestSupport::ManualClock clock (5000);
        PluginProcessor processor;
        processor.getSession().setStartupNotice ("The Default preset could not be written.");

        PluginEditor editor (processor);
        EXPECT_EQ (editor.gui.toastProvider(), "The Default preset could not be written.");
        EXPECT_TRUE (processor.getSession().getStartupNotice().isEmpty()) << "taken once";
        clock.advance (7999);
        EXPECT_TRUE (editor.isToastShowing());
        clock.advance (1);
        EXPECT_FALSE (editor.isToastShowing());
    }

    TEST (EditorToasts, ADisplayedToastIsDrawnOverTheChildren)
    {
        TestSupport::ManualClock clock (1000);
        PluginProcessor processor;
        PluginEditor editor (processor);

        // 400 letters with no space: a single word too long for the bar.
        editor.showToast (juce::String::repeatedString ("W", 400), 4000);

        // Let the help bar take the toast: fade the old text out, swap, fade the toast in.
        editor.gui.updateHelpBar();
        // Capped at 40 ticks so a slide that never completes fails the asserts below instead of
        // looping forever.
        for (int tick = 0; tick < 40 && (editor.gui.helpSlide < 1.0f || editor.gui.slidingOut); ++tick)
            editor.gui.timerCallback (vorn::PluginGUI::helpSlideTimer);

        juce::String text;
        float alpha = 0.0f;
        // Reads the text and opacity the help bar would draw over the children.
        editor.gui.overlayHelpText (text, alpha);
        ASSERT_TRUE (text.startsWith ("WWW"));
        EXPECT_FLOAT_EQ (alpha, 1.0f);

        // A browser-like child over the help bar: the toast still shows over it.
        struct Opaque : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); } } cover;
        // Covers rows 480 to 539: the whole help bar from 500 and twenty rows above it, so one
        // probe hits the bar and one hits only the cover.
        cover.setBounds (0, 480, 1000, 60);
        editor.addAndMakeVisible (cover);

        const auto image = paintWithoutWindow (editor);
        expectColourNear (image.getPixelAt (10, 530), juce::Colour (0xff0b0e14), "toast bar over the child");
        EXPECT_TRUE (image.getPixelAt (500, 490).getRed() > 200) << "the child above the bar stays";

        // The text is cut at a word... one long word stays whole: ink across the bar.
        int ink = 0;
        // Counts bright pixels along one text row. More than 100 shows the long word was drawn
        // rather than dropped when cut at word boundaries.
        for (int x = 30; x < 970; ++x)
            ink += image.getPixelAt (x, 520).getBrightness() > 0.5f ? 1 : 0;
        EXPECT_GT (ink, 100);
    }

    TEST (EditorToasts, TextsThatFitTheHelpBar)
    {
        PluginProcessor processor;
        PluginEditor editor (processor);

        EXPECT_TRUE (editor.fitsHelpBar ("Saved."));
        EXPECT_TRUE (editor.fitsHelpBar (vorn::defaultHelpText));
        // 120 repeats of "word " is 600 characters, far wider than the bar.
        EXPECT_FALSE (editor.fitsHelpBar (juce::String::repeatedString ("word ", 120)));
    }

    // Adds one hidden and one shown child so the restore must bring back each child's own
    // visibility, not show every child.
    TEST (EditorAbout, OpensOverTheBlurredEditorAndRestoresEveryChild)
    {
        PluginProcessor processor;
        PluginEditor editor (processor);
        juce::Component hiddenBefore, shownBefore;
        editor.addChildComponent (hiddenBefore);
        editor.addAndMakeVisible (shownBefore);

        std::map<juce::Component*, bool> before;
        for (auto* c : editor.getChildren())
            before[c] = c->isVisible();

        // The menu is opened first so the test can check that opening the about box hides it.
        editor.inlineMenu.show (editor, { 10, 10 }, { 0, 0, 1000, 500 }, { { vorn::InlineMenu::makeItem (1, "x") } }, nullptr);
        ASSERT_TRUE (editor.inlineMenu.isVisible());

        // Takes a blurred snapshot of the whole editor and marks the box open; it only becomes
        // visible on the next main-timer tick.
        editor.toggleAbout();
        ASSERT_TRUE (editor.blurredSnapshot.isValid());
        EXPECT_EQ (editor.blurredSnapshot.getBounds(), editor.getLocalBounds());
        EXPECT_EQ (editor.aboutBox.open, 1);
        EXPECT_FALSE (editor.aboutBox.isVisible()) << "shows at the next tick";
        EXPECT_TRUE (editor.gui.overlayShowing());

        editor.timerCallback (PluginEditor::mainTimer);
        EXPECT_TRUE (editor.aboutBox.isVisible());
        EXPECT_FALSE (editor.inlineMenu.isVisible());
        EXPECT_FALSE (editor.gui.isVisible());
        EXPECT_FALSE (editor.menuButton.isVisible());
        EXPECT_FALSE (shownBefore.isVisible());
        for (auto* c : editor.getChildren())
        {
            // The resize corner is the one child left visible while the box is open.
            if (dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr)
            {
                EXPECT_TRUE (c->isVisible()) << "the resizer stays";
            }
        }

        // Opening again while open takes no new snapshot.
        const auto* pixels = editor.blurredSnapshot.getPixelData();
        // A second toggle while open reuses the same snapshot, shown by the unchanged pixel
        // pointer.
        editor.toggleAbout();
        EXPECT_EQ (editor.blurredSnapshot.getPixelData(), pixels);

        // Painted: the blurred strip under a black veil at 0x33.
        const auto veiled = paintWithoutWindow (editor);
        // Black at alpha 0x33 (51 of 255, 20 %) over the strip colour, so each channel drops to
        // about 80 %. The tolerance of 3 allows for the blur.
        const auto strip = juce::Colour (0xff181c23).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        expectColourNear (veiled.getPixelAt (750, 15), strip, "veiled blurred strip", 3);   // clear of the bank bar and the menu

        // Clearing the field stands in for the click; the next tick then hides the box and
        // restores the children.
        editor.aboutBox.open = 0;   // a click closes it
        editor.timerCallback (PluginEditor::mainTimer);
        EXPECT_FALSE (editor.aboutBox.isVisible());
        for (auto* c : editor.getChildren())
        {
            // The menu, its backdrop and the box are skipped because the test itself changed their
            // visibility.
            if (c != &editor.inlineMenu && c != &editor.inlineMenu.getBackdrop() && c != &editor.aboutBox)
            {
                EXPECT_EQ (c->isVisible(), before[c]) << c->getName();
            }
        }
        // The list of children hidden for the overlay is emptied once they are restored.
        EXPECT_TRUE (editor.hiddenChildren.isEmpty());
    }

    TEST (EditorInlineMenu, ShownInMenuUnitsAboveTheHelpBar)
    {
        PluginProcessor processor;
        PluginEditor editor (processor);

        struct Case { int w, h; float scale; juce::Rectangle<int> area; };
        // The backdrop is always 1000 x 500 menu units; the transform scales it by width / 1000,
        // e.g. 1.234 at 1234, so on screen it covers the area above the help bar.
        const Case cases[] = {
            { 1000, 540, 1.0f, { 0, 0, 1000, 500 } },
            { 2000, 1080, 2.0f, { 0, 0, 1000, 500 } },
            { 500, 270, 0.5f, { 0, 0, 1000, 500 } },
            { 1234, 666, 1.234f, { 0, 0, 1000, 500 } },
        };

        for (const auto& c : cases)
        {
            editor.setSize (c.w, c.h);
            editor.showMenu();
            ASSERT_TRUE (editor.inlineMenu.isVisible());

            EXPECT_EQ (editor.inlineMenu.getBackdrop().getBounds(), c.area) << c.w;
            EXPECT_FLOAT_EQ (editor.inlineMenu.getTransform().mat00, c.scale) << c.w;

            // Anchored under the Menu button at the right edge: shifted left to fit.
            const auto menu = editor.inlineMenu.getBounds();
            // Opened under the Menu button at the right edge, the menu is pushed left until its
            // right side sits at 996 menu units.
            EXPECT_EQ (menu.getRight(), 996) << c.w;
            // The menu's top is the Menu button's bottom (33 at 1000 wide) converted into menu
            // units and rounded.
            EXPECT_EQ (menu.getY(), juce::roundToInt (editor.menuButton.getBottom() / c.scale)) << c.w;

            // On screen, the menu ends above the help bar.
            const auto onScreen = editor.inlineMenu.getBoundsInParent();
            EXPECT_LE (onScreen.getBottom(), editor.helpBarArea().getY()) << c.w;
            editor.inlineMenu.hide();
        }
    }

    TEST (EditorInlineMenu, RowHelpGoesToTheHelpBarWhileTheMenuShows)
    {
        PluginProcessor processor;
        PluginEditor editor (processor);

        // Opening the menu sets the overlay flag that the two checks below rely on.
        editor.showInlineMenu (editor.gui, { 100, 100 }, std::vector<vorn::InlineMenu::Item> {
            vorn::InlineMenu::makeItem (1, "One", true, false, "The first row."),
            vorn::InlineMenu::makeItem (2, "Two", true, false, "The second row.") }, nullptr);

        EXPECT_TRUE (editor.gui.overlayShowing());
        // The first Down key selects the first row, whose help text then goes to the help bar.
        editor.inlineMenu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        EXPECT_EQ (editor.gui.menuHelpProvider(), "The first row.");

        editor.inlineMenu.hide();
        EXPECT_TRUE (editor.gui.menuHelpProvider().isEmpty()) << "only while the menu shows";
        EXPECT_FALSE (editor.gui.overlayShowing());
    }

    TEST (EditorHelp, StripKeysWithoutABankBar)
    {
        PluginProcessor processor;
        PluginEditor editor (processor);
        // With nothing hovered and no bank bar there is no key text to show.
        EXPECT_TRUE (editor.hoverHelpText().isEmpty()) << "nothing hovered, no bank bar: no key";
        EXPECT_EQ (editor.gui.defaultHelpText, "Vorn - hover any control to see how it works.");
        ASSERT_TRUE (static_cast<bool> (vorn::tooltipsEnabledProvider()));
    }

    // When the about box is deleted during editor teardown, the editor's callbacks into itself
    // must already be cleared, or a surviving child could call into a half-destroyed editor.
    TEST (EditorLifetime, NoChildHoldsACallbackIntoADyingEditor)
    {
        PluginProcessor processor;
        auto editor = std::make_unique<PluginEditor> (processor);

        struct Watch : juce::ComponentListener
        {
            PluginEditor* e = nullptr;
            bool checked = false, clean = false;

            void componentBeingDeleted (juce::Component&) override
            {
                // The about box goes first of the children: every other child still lives.
                checked = true;
                // Each provider and callback is tested as a std::function-like empty value; open
                // pages would mean the menu still holds state.
                clean = ! e->gui.hoverHelpProvider && ! e->gui.overlayShowing && ! e->gui.menuHelpProvider
                        && ! e->gui.toastProvider && ! e->inlineMenu.onHoverHelp && ! e->menuButton.onClick
                        && ! e->inlineMenu.isShowingPages();
            }
        } watch;

        watch.e = editor.get();
        // Opens the menu first so there is hover and page state that teardown must clear.
        editor->showMenu();
        editor->aboutBox.addComponentListener (&watch);
        editor.reset();

        EXPECT_TRUE (watch.checked);
        EXPECT_TRUE (watch.clean);
    }

    // One look-and-feel is shared through a shared_ptr by all open editors and installed as the
    // default. It dies with the last editor and is made again by the next.
    TEST (EditorLookAndFeel, SharedWhileAnyEditorIsOpenThenMadeAgain)
    {
        PluginProcessor a, b;
        auto first = std::make_unique<PluginEditor> (a);
        auto second = std::make_unique<PluginEditor> (b);
        EXPECT_EQ (first->fontLookAndFeel.get(), second->fontLookAndFeel.get());
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first->fontLookAndFeel.get());

        // A weak_ptr, so the check below doesn't keep the object alive.
        std::weak_ptr<vorn::VORNFontLookAndFeel> old = first->fontLookAndFeel;
        first.reset();
        second.reset();
        EXPECT_TRUE (old.expired()) << "the last editor took it with it";

        PluginEditor third (a);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), third.fontLookAndFeel.get());
    }
}

namespace
{
    // The editor hands its baseline to the processor on construction. A restored state installs
    // its own baseline under a new generation. The editor's older generation makes the processor
    // refuse its push, and the next tick adopts the restored baseline and generation.
    TEST (EditorBaseline, FollowsARestoredStateAndNeverPushesAStaleOne)
    {
        PluginProcessor processor;
        PluginEditor editor (processor);
        const auto mine = editor.baseline;
        ASSERT_FALSE (mine.empty());
        EXPECT_EQ (processor.getBaseline(), mine) << "the editor's baseline reached the processor";

        // A restored state: a new generation with its own baseline.
        auto restored = mine;
        // One value is changed so the restored baseline differs from the editor's.
        restored["ov_vorn_input_s"] = 6.0f;
        // The generation is advanced through the test access helper so the restored baseline is
        // accepted below.
        const int generation = PluginProcessorTestAccess::nextStateGeneration (processor);
        processor.setBaselineIfGeneration (restored, generation);

        // This would push the editor's baseline, which still carries the old generation.
        editor.updateMovedDot();
        EXPECT_EQ (processor.getBaseline(), restored) << "the stale editor baseline is refused";

        editor.timerCallback (PluginEditor::mainTimer);
        EXPECT_EQ (editor.seenGeneration, generation);
        EXPECT_EQ (editor.baseline, restored);
    }

    TEST (EditorBaseline, CapturedFromEveryParameterWhenNothingElseHasOne)
    {
        PluginProcessor processor;
        {
            // Held so the current generation read and the empty baseline set happen under the same
            // lock.
            const juce::ScopedLock lock (processor.stateLock());
            processor.setBaselineIfGeneration ({}, processor.getStateGeneration());
        }
        // With the A/B baselines also emptied, the editor has no baseline to take over and must
        // capture one itself.
        processor.abCompare().baselines = {};

        PluginEditor editor (processor);
        editor.captureBaseline();
        // One entry per processor parameter, boolean ones included.
        EXPECT_EQ (editor.baseline.size(), (size_t) processor.getParameters().size());
        EXPECT_EQ (editor.baseline.count ("ov_vorn_bypass_b"), 1u);
        EXPECT_EQ (editor.baseline.count ("ov_vorn_match_b"), 1u);
    }
}
