// The editor embedded in a host's window, as a plug-in's editor is (the host hands it a parent
// window), on the test's own X server. The host's window then moves on screen while the editor
// keeps its place inside it (a window manager's frame, a menu bar laid out above the editor):
// the editor's own window hears nothing of it. Clicks at the places where the controls are drawn
// must still reach them. Screen places here come from the server, never from JUCE.

#include "core/ParamIDs.h"
#include "editor/PluginEditor.h"
#include "support/TestHost.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

using namespace vorn;

namespace
{
    using TestSupport::pumpUntil;

    /** A host's top-level window with the editor embedded in it, and input on a connection of
        the test's own. */
    struct EmbeddedRig
    {
        /** xlibsErrorHandler: X errors go to Xlib's default handler (which ends the process),
            as in a host that installs none, instead of the test server's quiet one. */
        explicit EmbeddedRig (bool xlibsErrorHandler = false)
            : x (TestSupport::XvfbSession::shared())
        {
            if (! x.isRunning())
                return;

            if (xlibsErrorHandler)
                XSetErrorHandler (nullptr);

            display = XOpenDisplay (x.getDisplayName().toRawUTF8());
            if (display == nullptr)
                return;

            host.prepare (48000.0, 512, 2);
            editor = std::make_unique<PluginEditor> (host.processor());

            hostWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), hostX, hostY,
                                              (unsigned) editor->getWidth(), (unsigned) editor->getHeight() + 40, 0, 0, 0);
            XMapWindow (display, hostWindow);
            XSync (display, False);

            editor->addToDesktop (0, (void*) (juce::pointer_sized_uint) hostWindow);
            editor->setVisible (true);
        }

        ~EmbeddedRig()
        {
            if (editor != nullptr)
                editor->removeFromDesktop();
            editor.reset();

            if (display != nullptr)
            {
                if (hostWindow != 0)
                    XDestroyWindow (display, hostWindow);
                XCloseDisplay (display);
            }
        }

        bool shown() { return display != nullptr && editor != nullptr && x.waitForWindow (*editor); }

        /** Where the server shows the editor's top-left corner. */
        juce::Point<int> editorOnServer()
        {
            const auto w = (Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
            int rx = 0, ry = 0;
            Window child;
            XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &rx, &ry, &child);
            return { rx, ry };
        }

        /** A point of a component in screen pixels, as the server places it. */
        juce::Point<int> onServer (juce::Component& c, juce::Point<int> local)
        {
            return editorOnServer() + editor->getLocalPoint (&c, local);
        }

        juce::Point<int> centreOnServer (juce::Component& c) { return onServer (c, c.getLocalBounds().getCentre()); }

        void moveHostBy (int dx, int dy)
        {
            hostX += dx;
            hostY += dy;
            XMoveWindow (display, hostWindow, hostX, hostY);
            XSync (display, False);
        }

        void movePointer (juce::Point<int> p)
        {
            XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
            XSync (display, False);
        }

        /** A click as a hand makes it: the pointer moves a pixel while the button is down (JUCE
            then asks whether the pointer is still over what was pressed). */
        void click (juce::Point<int> p)
        {
            movePointer (p);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XTestFakeMotionEvent (display, -1, p.x + 1, p.y, CurrentTime);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XSync (display, False);
        }

        TestSupport::XvfbSession& x;
        TestHost host;
        std::unique_ptr<PluginEditor> editor;
        Display* display = nullptr;
        Window hostWindow = 0;
        int hostX = 200, hostY = 150;
    };

    TEST (EmbeddedEditor, ClicksReachTheControlsWhereTheyAreDrawnAfterTheHostsWindowMoved)
    {
        EmbeddedRig rig;
        ASSERT_TRUE (rig.shown()) << rig.x.getError();
        auto& editor = *rig.editor;
        auto& gui = editor.gui;

        // The pointer goes in first: it stays inside the editor while the host's window moves,
        // so the editor's window gets no crossing event either.
        rig.movePointer (rig.centreOnServer (editor));
        ASSERT_TRUE (pumpUntil ([&] { return editor.isMouseOver (true); }));
        rig.moveHostBy (0, 25);

        EXPECT_EQ (editor.getScreenPosition(), rig.editorOnServer()) << "JUCE's idea of where the editor is";

        struct Case { const char* name; juce::Button& button; juce::String parameter; };
        const Case cases[] = {
            { "MATCH", gui.matchButton, ParamIDs::match },
            { "BYPASS", gui.bypassButton, ParamIDs::bypass },
        };

        for (const auto& c : cases)
        {
            ASSERT_LT (rig.host.getParameter (c.parameter), 0.5f) << c.name;
            rig.click (rig.centreOnServer (c.button));
            EXPECT_TRUE (pumpUntil ([&] { return rig.host.getParameter (c.parameter) > 0.5f; }))
                << c.name << " did not turn on from a click where it is drawn";
        }

        // A selector: its menu opens, and the row clicked where it is drawn is taken.
        auto& menu = editor.inlineMenu;
        rig.click (rig.centreOnServer (gui.modelBox));
        ASSERT_TRUE (pumpUntil ([&] { return menu.isVisible(); }));

        const auto& rows = menu.getPages()[(size_t) menu.getPage()];
        juce::Point<int> rowPoint;
        for (int y = 0; y < menu.getHeight() && rowPoint.isOrigin(); ++y)
            if (const int row = menu.rowAt ({ menu.getWidth() / 2, y }); row >= 0 && rows[(size_t) row].id == 3)
                rowPoint = { menu.getWidth() / 2, y + 4 };
        ASSERT_FALSE (rowPoint.isOrigin());

        rig.click (rig.onServer (menu, rowPoint));
        EXPECT_TRUE (pumpUntil ([&] { return (int) rig.host.getParameter (ParamIDs::model) == 2; }))
            << "the menu row clicked where it is drawn was not taken";
    }

    TEST (EmbeddedEditor, OpensOnAServerWithoutAWindowManagerUnderXlibsOwnErrorHandler)
    {
        // A host that leaves X errors to Xlib's default handler ends at the first one. On a fresh
        // server without a window manager, atoms that only such a manager would have made do
        // not exist yet. The editor's window must not name one (BadAtom). Run in a process of
        // its own, with a server of its own that no other client has touched.
        GTEST_FLAG_SET (death_test_style, "threadsafe");
        EXPECT_EXIT (
            {
                EmbeddedRig rig (true);
                if (! rig.shown())
                    std::_Exit (2);
                // A round trip on JUCE's own connection: any error for its requests arrives now.
                juce::Desktop::getMousePosition();
                std::_Exit (0);
            },
            ::testing::ExitedWithCode (0), "");
    }
}
