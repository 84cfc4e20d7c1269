/*
 * Starts a private Xvfb server for the test process, connects to it with Xlib, and drives real
 * pointer and key input through XTEST on that connection. The constructor tries display numbers
 * from a random start, forks Xvfb through startServer, and reads back the number the server
 * reports on a pipe. It then sets DISPLAY, opens the connection, records where the pointer starts,
 * and registers an EventTracker with juce::Desktop. Each input method sends a fake event, calls
 * XSync so the server has handled it, and then calls pumpUntil to run JUCE's message loop until
 * the tracker's count for that kind of event rises. The shared session is a function-local static,
 * so its destructor runs at exit: it removes the listener, closes the connection and terminates
 * the server.
 */
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{
    namespace
    {
        // Returning 0 lets Xlib carry on after a failed request instead of ending the process as
        // its default handler would.
        int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

        // Set first thing in the constructor, before any step that can fail, so isStarted is true
        // even when no server came up.
        std::atomic<bool> started { false };

        // A display name without a colon: Xlib refuses it at once, without asking any server,
        // and it is not empty, so JUCE does not try ":0.0" instead.
        constexpr const char* noServer = "none";

        /** Reads the display number that Xvfb writes to -displayfd, within timeoutMs. */
        juce::String readDisplayNumber (int fd, int timeoutMs)
        {
            std::string text;
            // The arithmetic is unsigned, so it stays right when the counter wraps. For example,
            // end = 5 after a wrap and now = 4294967290 give end - now = 11 ms left.
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            // Xvfb writes the number followed by a newline; partial reads are appended until that
            // newline arrives.
            while (text.find ('\n') == std::string::npos)
            {
                const int left = (int) (end - juce::Time::getMillisecondCounter());
                if (left <= 0)
                    return {};

                pollfd p { fd, POLLIN, 0 };
                const int r = ::poll (&p, 1, left);
                // A signal that interrupts poll is retried with whatever time is still left.
                if (r < 0 && errno == EINTR)
                    continue;
                // 0 means the time ran out; any other error also gives up with an empty string.
                if (r <= 0)
                    return {};

                char buffer[32];
                const auto n = ::read (fd, buffer, sizeof (buffer));
                // 0 is end of file: Xvfb closed its end of the pipe without reporting, as it does
                // when it exits because the display is taken.
                if (n <= 0)
                    return {};
                text.append (buffer, (size_t) n);
            }

            // trim drops the line end, so "12345\n" becomes "12345".
            return juce::String (text).trim();
        }
    }

    /** Counts the mouse events JUCE dispatches anywhere, so input calls can wait for them. */
    struct XvfbSession::EventTracker : public juce::MouseListener
    {
        // kinds sizes counts. Counts only grow, so callers read a count before sending input and
        // wait for it to rise.
        enum Kind { move, down, up, kinds };
        int counts[kinds] {};
        // Screen position of the latest event of any kind; moveMouse compares it with its target.
        juce::Point<int> last;

        void note (Kind k, const juce::MouseEvent& e) { ++counts[k]; last = e.getScreenPosition(); }
        void mouseMove (const juce::MouseEvent& e) override { note (move, e); }
        // Moving from one window straight into another, JUCE hears the pointer leave the first at
        // the new position and only enters the second there: no move follows.
        void mouseEnter (const juce::MouseEvent& e) override { note (move, e); }
        // Drags count as moves, so motion while a button is held also satisfies the waits in
        // moveMouse and drag.
        void mouseDrag (const juce::MouseEvent& e) override { note (move, e); }
        void mouseDown (const juce::MouseEvent& e) override { note (down, e); }
        void mouseUp (const juce::MouseEvent& e) override { note (up, e); }
    };

    namespace
    {
        /** Starts Xvfb on display number n; returns its pid and the number it reports through
            -displayfd once it accepts connections, or an empty number when it could not start
            (the display is taken). */
        std::pair<pid_t, juce::String> startServer (int n, const std::string& screen)
        {
            int fds[2];
            // Xvfb gets the write end, fds[1], by number through -displayfd; this process reads
            // fds[0].
            if (::pipe (fds) != 0)
                return { -1, {} };
            ::fcntl (fds[0], F_SETFD, FD_CLOEXEC);

            // For example, n = 12345 gives ":12345", and Xvfb writes "12345" back on the pipe once
            // it is ready.
            const std::string displayArg = ":" + std::to_string (n);
            const std::string fdText = std::to_string (fds[1]);
            // -noreset keeps the server from resetting when its last client disconnects; -nolisten
            // tcp keeps it to local connections.
            const char* argv[] = { "Xvfb", displayArg.c_str(), "-displayfd", fdText.c_str(), "-screen", "0",
                                   screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr };

            const pid_t parent = ::getpid();
            const pid_t pid = ::fork();

            if (pid == 0)
            {
                // The server must not outlive a test process that crashes or is killed, nor hold
                // its output pipes open.
                ::prctl (PR_SET_PDEATHSIG, SIGTERM);
                // The parent pid was read before the fork. If the parent has already died, the
                // death signal set above will never come, so the child exits instead of starting a
                // server with no owner.
                if (::getppid() != parent)
                    ::_exit (1);

                // Standard input and output go to /dev/null. fds[1] stays open across exec,
                // because only fds[0] was marked close-on-exec, and that is how Xvfb can write its
                // number.
                const int devNull = ::open ("/dev/null", O_RDWR);
                ::dup2 (devNull, 0);
                ::dup2 (devNull, 1);
                ::dup2 (devNull, 2);
                ::execvp ("Xvfb", const_cast<char**> (argv));
                ::_exit (127);
            }

            ::close (fds[1]);
            // Waits up to 20 s. When the fork failed, the number stays empty, and pid -1 is
            // returned at the end.
            const auto number = pid > 0 ? readDisplayNumber (fds[0], 20000) : juce::String();
            ::close (fds[0]);

            // The server was started but never reported a number. It is terminated and reaped, so
            // no zombie remains and the next attempt can try another number.
            if (pid > 0 && number.isEmpty())
            {
                ::kill (pid, SIGTERM);
                ::waitpid (pid, nullptr, 0);
                return { -1, {} };
            }

            return { pid, number };
        }
    }

    XvfbSession::XvfbSession (int screenWidth, int screenHeight)
    {
        started = true;

        // Display 0 is where every X client without DISPLAY goes (JUCE falls back to ":0.0"), so
        // a private server must never take it, nor a number another run is likely to pick: start
        // at a random number and move on past taken ones. -displayfd tells when it is ready.
        const std::string screen = std::to_string (screenWidth) + "x" + std::to_string (screenHeight) + "x24";
        juce::Random random;
        // Starting numbers range from 100 to 30099. The 20 attempts step by 7, so a start of 5000
        // tries 5000, 5007, and so on up to 5133.
        const int first = 100 + random.nextInt (30000);
        juce::String number;

        // The loop stops at the first number reported. serverPid is then that server's pid, or -1
        // when every attempt failed.
        for (int attempt = 0; attempt < 20 && number.isEmpty(); ++attempt)
            std::tie (serverPid, number) = startServer (first + attempt * 7, screen);

        if (number.isEmpty())
        {
            error = "Xvfb did not start (scripts/install-deps.sh installs the xvfb package)";
            // Returns with display null and no tracker, so isRunning is false and the destructor
            // skips both.
            return;
        }

        displayName = ":" + number;
        ::setenv ("DISPLAY", displayName.toRawUTF8(), 1);
        // The handler is process-wide, so it also covers JUCE's own connection, which opens later.
        XSetErrorHandler (ignoreXErrors);

        // This connection is separate from JUCE's, so events faked here reach JUCE from the
        // server, as real input would.
        display = XOpenDisplay (displayName.toRawUTF8());
        if (display == nullptr)
        {
            error = "cannot connect to " + displayName;
            return;
        }

        int eventBase, errorBase, major, minor;
        // A missing XTEST only records the error: the connection stays open, so isRunning still
        // reports true.
        if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
            error = "the server has no XTEST extension";

        {
            Window root, child;
            int x = 0, y = 0, wx, wy;
            unsigned int mask;
            // The position found here is where putPointerBack returns the pointer after each test.
            XQueryPointer (display, DefaultRootWindow (display), &root, &child, &x, &y, &wx, &wy, &mask);
            startPointer = { x, y };
        }

        tracker = std::make_unique<EventTracker>();
        // A global listener hears mouse events for every JUCE component, whichever window is under
        // the pointer.
        juce::Desktop::getInstance().addGlobalMouseListener (tracker.get());
    }

    XvfbSession& XvfbSession::shared()
    {
        // Constructed once, on the first call, and destroyed at process exit.
        static XvfbSession session (1920, 1080);
        return session;
    }

    bool XvfbSession::isStarted() noexcept
    {
        return started;
    }

    bool XvfbSession::reachesNoServer()
    {
        const char* display = std::getenv ("DISPLAY");
        // True only for the exact name that expectPassesAloneWithoutServer sets in the child's
        // environment.
        return display != nullptr && std::string (display) == noServer;
    }

    void XvfbSession::expectPassesAloneWithoutServer()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        ASSERT_NE (test, nullptr);
        // A name such as "Suite.Test" is passed to --gtest_filter, so the child runs only this
        // test.
        const auto name = juce::String (test->test_suite_name()) + "." + test->name();

        // The child inherits the environment. Unset, DISPLAY would send it to ":0.0", a
        // developer's desktop.
        const char* current = std::getenv ("DISPLAY");
        // The value is copied, because setenv may overwrite the storage that getenv returned.
        const std::optional<std::string> ours = current != nullptr ? std::optional<std::string> (current) : std::nullopt;
        ::setenv ("DISPLAY", noServer, 1);

        juce::ChildProcess child;
        const bool launched = child.start (juce::StringArray {
            juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
            "--gtest_filter=" + name });
        // DISPLAY is restored before the assertion below, so an early return cannot leave this
        // process pointing at "none".
        if (ours.has_value())
            ::setenv ("DISPLAY", ours->c_str(), 1);
        else
            ::unsetenv ("DISPLAY");
        ASSERT_TRUE (launched) << name;

        // Reads until the child closes its output; only then does it wait for the exit.
        const auto output = child.readAllProcessOutput();
        EXPECT_TRUE (child.waitForProcessToFinish (60000)) << name;
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        // The summary line shows that the filter matched and the one test passed, which the exit
        // code alone does not show.
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test.")) << output;
    }

    // The listener is removed before the connection closes, and the server is terminated last and
    // reaped.
    XvfbSession::~XvfbSession()
    {
        if (tracker != nullptr)
            juce::Desktop::getInstance().removeGlobalMouseListener (tracker.get());

        if (display != nullptr)
            XCloseDisplay (display);

        if (serverPid > 0)
        {
            ::kill (serverPid, SIGTERM);
            int status = 0;
            ::waitpid (serverPid, &status, 0);
        }
    }

    void XvfbSession::putPointerBack()
    {
        if (display == nullptr)
            return;

        // A screen of -1 means the current screen. Nothing waits on JUCE here, since the start
        // point may lie over no JUCE window.
        XTestFakeMotionEvent (display, -1, startPointer.x, startPointer.y, CurrentTime);
        sync();
    }

    void XvfbSession::sync() const
    {
        // XSync flushes and waits until the server has processed every request; False keeps queued
        // events.
        XSync (display, False);
    }

    bool XvfbSession::moveMouse (juce::Point<int> p)
    {
        Window root, child;
        int rx = 0, ry = 0, wx, wy;
        unsigned int mask;
        XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rx, &ry, &wx, &wy, &mask);
        // If the pointer is already at p, X sends no motion event, so waiting for one would time
        // out.
        if (juce::Point<int> (rx, ry) == p)
            return true;   // no motion, so no event to wait for

        const int before = tracker->counts[EventTracker::move];
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        sync();
        // Requires both a new move and the position p, so an earlier move still in the queue
        // cannot satisfy the wait.
        return pumpUntil ([&] { return tracker->counts[EventTracker::move] > before && tracker->last == p; }, 10000);
    }

    bool XvfbSession::pressButton (int button)
    {
        const int before = tracker->counts[EventTracker::down];
        XTestFakeButtonEvent (display, (unsigned) button, True, CurrentTime);
        sync();
        // Any new press counts; the button number is not checked.
        return pumpUntil ([&] { return tracker->counts[EventTracker::down] > before; }, 10000);
    }

    bool XvfbSession::releaseButton (int button)
    {
        const int before = tracker->counts[EventTracker::up];
        XTestFakeButtonEvent (display, (unsigned) button, False, CurrentTime);
        sync();
        return pumpUntil ([&] { return tracker->counts[EventTracker::up] > before; }, 10000);
    }

    bool XvfbSession::click (juce::Point<int> p, int button)
    {
        const bool moved = moveMouse (p);
        const bool pressed = pressButton (button);
        // All three calls run even when one fails, so the release is always sent and no button is
        // left held.
        return releaseButton (button) && pressed && moved;
    }

    bool XvfbSession::drag (juce::Point<int> from, juce::Point<int> to, int steps)
    {
        // If moveMouse fails, short-circuiting skips the press, but the steps and the release
        // below still run.
        bool ok = moveMouse (from) && pressButton (1);

        // While dragging, what is dragged may move under the pointer (a resizer), so JUCE's
        // event positions need not be the pointer's: wait for the event, not for its position.
        for (int i = 1; i <= steps; ++i)
        {
            // Integer interpolation. From (0,0) to (100,50) in 8 steps, step 3 lands at (300/8,
            // 150/8) = (37, 18), and the last step lands exactly on to.
            const auto p = from + (to - from) * i / steps;
            const int before = tracker->counts[EventTracker::move];
            XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
            sync();
            // ok becomes false once any step misses, yet the remaining steps are still sent.
            ok = pumpUntil ([&] { return tracker->counts[EventTracker::move] > before; }, 3000) && ok;
        }

        return releaseButton (1) && ok;
    }

    void XvfbSession::pressKey (const juce::String& keysymName, bool shift, bool ctrl)
    {
        auto code = [this] (const char* name) { return XKeysymToKeycode (display, XStringToKeysym (name)); };
        const auto key = code (keysymName.toRawUTF8());

        // Modifiers are pressed before the key and released in reverse order, so the key arrives
        // with them held.
        if (shift) XTestFakeKeyEvent (display, code ("Shift_L"), True, CurrentTime);
        if (ctrl) XTestFakeKeyEvent (display, code ("Control_L"), True, CurrentTime);
        XTestFakeKeyEvent (display, key, True, CurrentTime);
        XTestFakeKeyEvent (display, key, False, CurrentTime);
        if (ctrl) XTestFakeKeyEvent (display, code ("Control_L"), False, CurrentTime);
        if (shift) XTestFakeKeyEvent (display, code ("Shift_L"), False, CurrentTime);
        // Waits only for the server, not for JUCE, since no key events are tracked.
        sync();
    }

    void XvfbSession::setKeyDown (const juce::String& keysymName, bool down)
    {
        const auto key = XKeysymToKeycode (display, XStringToKeysym (keysymName.toRawUTF8()));
        XTestFakeKeyEvent (display, key, down ? True : False, CurrentTime);
        sync();
    }

    bool XvfbSession::waitForWindow (juce::Component& c, int timeoutMs)
    {
        return pumpUntil ([&]
        {
            // There is no peer until the component is added to the desktop.
            auto* peer = c.getPeer();
            if (peer == nullptr || ! c.isShowing())
                return false;

            XWindowAttributes a;
            // With JUCE's X11 backend, the peer's native handle is the X window id.
            const auto w = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
            // IsViewable requires the window and all of its ancestors to be mapped.
            return XGetWindowAttributes (display, w, &a) != 0 && a.map_state == IsViewable;
        }, timeoutMs);
    }

    juce::Image XvfbSession::grabScreen (juce::Rectangle<int> area) const
    {
        // The image is at least 1 x 1 and starts cleared; that blank image is returned when
        // XGetImage fails, for example for an area off screen.
        juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
        auto* x = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                             (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (x == nullptr)
            return image;

        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
        for (int py = 0; py < area.getHeight(); ++py)
            for (int px = 0; px < area.getWidth(); ++px)
            {
                const auto v = XGetPixel (x, px, py);
                // Reads red, green and blue from bits 16-23, 8-15 and 0-7, matching the 24-bit
                // screen started above. For example, 0x336699 gives R 0x33, G 0x66, B 0x99.
                out.setPixelColour (px, py, juce::Colour ((juce::uint8) ((v >> 16) & 0xff),
                                                          (juce::uint8) ((v >> 8) & 0xff),
                                                          (juce::uint8) (v & 0xff)));
            }

        XDestroyImage (x);
        return image;
    }

    std::vector<XvfbSession::WindowInfo> XvfbSession::listWindows() const
    {
        std::vector<WindowInfo> result;
        const auto root = DefaultRootWindow (display);

        // A std::function lets the lambda call itself for each child.
        std::function<void (Window)> walk = [&] (Window w)
        {
            Window r, parent, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, w, &r, &parent, &children, &count) == 0)
                return;

            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes a;
                if (XGetWindowAttributes (display, children[i], &a) == 0)
                    continue;

                int sx = 0, sy = 0;
                Window child;
                // Translating the window's origin to root coordinates gives its screen position
                // with all parent offsets included.
                XTranslateCoordinates (display, children[i], root, 0, 0, &sx, &sy, &child);

                WindowInfo info;
                info.id = children[i];
                info.screenBounds = { sx, sy, a.width, a.height };
                info.viewable = a.map_state == IsViewable;

                char* name = nullptr;
                if (XFetchName (display, children[i], &name) != 0 && name != nullptr)
                {
                    info.name = juce::String::fromUTF8 (name);
                    XFree (name);
                }

                // Pre-order: each window comes before its descendants.
                result.push_back (info);
                walk (children[i]);
            }

            // XQueryTree allocates the child list, so it is freed with XFree.
            if (children != nullptr)
                XFree (children);
        };

        walk (root);
        return result;
    }

    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        for (;;)
        {
            // The condition is checked before any pumping, so one that is already true returns at
            // once, even with a timeout of 0.
            if (condition())
                return true;
            if ((int) (end - juce::Time::getMillisecondCounter()) <= 0)
                return false;
            // Runs the loop for up to 5 ms at a time, so the condition is checked again about
            // every 5 ms.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }
}
