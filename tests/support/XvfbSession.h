#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

struct _XDisplay;

namespace TestSupport
{
    /** A private X server for one test process, with real input.

        Usage, in a test that needs windows (ctest runs each test in a process of its own):

            auto& x = TestSupport::XvfbSession::shared();   // before anything touches juce::Desktop
            ASSERT_TRUE (x.isRunning()) << x.getError();
            editor.addToDesktop (0);  editor.setVisible (true);
            ASSERT_TRUE (x.waitForWindow (editor));
            x.click (editor.localPointToGlobal (juce::Point<int> (10, 10)));
            ASSERT_TRUE (TestSupport::pumpUntil ([&] { return somethingHappened; }));

        JUCE opens its X connection once per process, the first time anything touches
        juce::Desktop, and keeps it. ctest runs every test in a process of its own; a process
        that runs several tests (a test program run whole) starts its server before the first
        test (support/TestMain.cpp), so that no test opens the connection to no server. The server is Xvfb started with -displayfd (it picks a free display number, so parallel
        tests never collide), one per process: JUCE connects to it once and keeps the connection,
        so it lives until the process exits (and dies with the process if that crashes). DISPLAY
        is set for this process
        and so for every program it starts (a Standalone app, jalv). An X error handler is
        installed: without a window manager some requests fail, and Xlib's default handler would
        end the process. Input goes through the XTEST extension on a connection of its own, so
        JUCE receives it as it would from a person; each call waits until the server has handled
        the event, and callers then pump JUCE's message loop until what they expect is true.
        Never sleep to wait: pumpUntil has a bound and reports whether the condition came. */
    class XvfbSession
    {
    public:
        /** The process's server, started on first use with a 1920 x 1080 screen. */
        static XvfbSession& shared();

        /** True once shared() has started (or tried to start) the process's server. */
        static bool isStarted() noexcept;

        /** True in a process that can reach no X server: the child that
            expectPassesAloneWithoutServer() starts. */
        static bool reachesNoServer();

        /** For a test that checks what happens without any X server, or that needs a process of
            its own: runs the current test again, alone, in a child process whose DISPLAY names
            no server, and expects it to pass there. Neither this process's server nor a live
            one that DISPLAY named before it (a developer's desktop) answers the child, and JUCE
            does not fall back to ":0" for it as it does when DISPLAY is unset. */
        static void expectPassesAloneWithoutServer();

        /** Puts the pointer back where the server started it (what the first test of the
            process found), so that no test meets the pointer where an earlier one left it. */
        void putPointerBack();
        ~XvfbSession();

        bool isRunning() const noexcept { return display != nullptr; }
        juce::String getError() const { return error; }
        juce::String getDisplayName() const { return displayName; }

        /** Real pointer input, in screen pixels; buttons 1 left, 2 middle, 3 right. Over a JUCE
            window each call returns once JUCE has dispatched the matching mouse event (false
            when it did not within a few seconds, or the pointer is over no JUCE window). */
        bool moveMouse (juce::Point<int> screenPos);
        bool pressButton (int button = 1);
        bool releaseButton (int button = 1);
        bool click (juce::Point<int> screenPos, int button = 1);
        /** Presses at from, moves to to in steps (each dispatched before the next), releases. */
        bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 8);
        /** A key by X keysym name ("Escape", "Return", "Down", "a"), with optional modifiers.
            Returns once the server has it; pump until its effect shows. */
        void pressKey (const juce::String& keysymName, bool shift = false, bool ctrl = false);

        /** Presses (down) or releases one key by X keysym name and leaves it there: a modifier
            held across other input, such as "Shift_L" during a drag. Returns once the server
            has it. */
        void setKeyDown (const juce::String& keysymName, bool down);

        /** Waits until the component's window is mapped and JUCE sees it on screen. */
        bool waitForWindow (juce::Component& c, int timeoutMs = 10000);

        /** The pixels on screen (what the server shows), in screen pixels. */
        juce::Image grabScreen (juce::Rectangle<int> area) const;

        struct WindowInfo
        {
            unsigned long id = 0;
            juce::String name;
            juce::Rectangle<int> screenBounds;
            bool viewable = false;
        };

        /** Every window on the server (children of the root, recursively). */
        std::vector<WindowInfo> listWindows() const;

    private:
        XvfbSession (int screenWidth, int screenHeight);
        void sync() const;

        struct EventTracker;
        std::unique_ptr<EventTracker> tracker;

        ::_XDisplay* display = nullptr;
        juce::Point<int> startPointer;
        int serverPid = -1;
        juce::String displayName, error;

        JUCE_DECLARE_NON_COPYABLE (XvfbSession)
    };

    /** Runs JUCE's message loop until condition() is true or timeoutMs passes; returns the
        condition's last value. Message thread. */
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000);
}
