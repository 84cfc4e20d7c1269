#include "support/IsolatedHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
    juce::StringArray isolatedHomeEntries()
    {
        juce::StringArray names;
        for (const auto& f : TestSupport::isolatedHome().findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                                          juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        return names;
    }

    void removeEntry (const juce::File& f)
    {
        ::chmod (f.getFullPathName().toRawUTF8(), 0755);
        if (f.isDirectory() && ! f.isSymbolicLink())
            f.deleteRecursively();
        else
            f.deleteFile();
    }

    /** Every test leaves the isolated home as it found it: a preset, a Default with a window
        width, a settings file or a lock that one test leaves behind would otherwise meet the next
        test of the process, as it never does under ctest. What a suite set up for all its tests
        (SetUpTestSuite) stays until the suite ends. Tests that need a bank build it themselves
        (support/StoreFixture.h, the fixtures of the bank and the browser). */
    struct HomeLeftAsFound : ::testing::EmptyTestEventListener
    {
        juce::StringArray atTestStart;

        void OnTestStart (const ::testing::TestInfo&) override
        {
            atTestStart = isolatedHomeEntries();
        }

        void OnTestEnd (const ::testing::TestInfo&) override
        {
            for (const auto& name : isolatedHomeEntries())
                if (! atTestStart.contains (name))
                    removeEntry (TestSupport::isolatedHome().getChildFile (name));
        }

        void OnTestSuiteEnd (const ::testing::TestSuite&) override
        {
            TestSupport::wipeIsolatedHome();
        }
    };
}

#ifdef VORN_TESTS_START_X_SERVER
 #include "support/XvfbSession.h"

namespace
{
    /** JUCE opens its one X connection the first time anything touches juce::Desktop and keeps
        it for the process. A process that runs several tests therefore starts its X server
        before the first of them: otherwise a test that never needed a screen could open the
        connection to no server, and every later test would see none. A process that runs one
        test (as ctest runs them) leaves the server to the test that asks for it. */
    struct XServerFirst : ::testing::EmptyTestEventListener
    {
        void OnTestIterationStart (const ::testing::UnitTest& unit, int) override
        {
            if (unit.test_to_run_count() > 1)
                TestSupport::XvfbSession::shared();
        }

        // The pointer is the server's, and a component's hover follows it even off screen.
        void OnTestEnd (const ::testing::TestInfo&) override
        {
            if (TestSupport::XvfbSession::isStarted())
                TestSupport::XvfbSession::shared().putPointerBack();
        }
    };
}
#endif

int main (int argc, char** argv)
{
    TestSupport::isolatedHome();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new HomeLeftAsFound);
   #ifdef VORN_TESTS_START_X_SERVER
    ::testing::UnitTest::GetInstance()->listeners().Append (new XServerFirst);
   #endif
    // Timers, async updates and parameter attachments need a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
