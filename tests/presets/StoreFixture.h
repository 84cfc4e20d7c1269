#pragma once

#include "platform/DiskWorker.h"
#include "presets/BankFolders.h"
#include "support/IsolatedHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

/** A test of the preset store on disk: starts and ends with an empty home folder (the bank, the
    settings and the trash all live there), with the bank root in place.

    A test of what a write leaves on disk wants it done, and so does a processor built in a
    test (its Default is written at start-up): a busy machine's flush may take longer than the
    bound. So the writes are waited for patiently here; tests of a hung or slow disk take the
    real bound back (HungMount). */
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vorn::DiskWorker::setWriteWaitForTesting (patientWriteWaitMs);
        wipeHome();
        ASSERT_TRUE (root().createDirectory().wasOk());
    }

    void TearDown() override
    {
        wipeHome();
        vorn::DiskWorker::setWriteWaitForTesting (0);
    }

    static constexpr int patientWriteWaitMs = 30000;

    static void wipeHome()
    {
        TestSupport::wipeIsolatedHome();
    }

    static juce::File root() { return vorn::PresetStore::bankRoot(); }

    /** A file or folder below the bank root, by a relative path with "/". */
    static juce::File inBank (const juce::String& relative)
    {
        return juce::File (root().getFullPathName() + "/" + relative);
    }

    static juce::File writeText (const juce::File& f, const juce::String& text)
    {
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (f.replaceWithText (text, false, false, "\n"));
        return f;
    }

    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }

    /** Sets a file's last-write time to a millisecond value. */
    static void setWriteTimeMs (const juce::File& f, juce::int64 ms)
    {
        timespec times[2];
        times[0].tv_sec = (time_t) (ms / 1000);
        times[0].tv_nsec = (long) (ms % 1000) * 1000000;
        times[1] = times[0];
        ASSERT_EQ (::utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), times, 0), 0);
    }

    static void setMode (const juce::File& f, int mode)
    {
        ASSERT_EQ (::chmod (f.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
    }

    /** Files in folder whose names hold "_temp" (what a save leaves when it is cut short). */
    static int temporaryFilesIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*_temp*").size();
    }
};
