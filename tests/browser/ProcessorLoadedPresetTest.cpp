/*
 * Tests how the processor's loaded-preset record is read and written through
 * ProcessorLoadedPreset. One test races a writer thread against a reader to show that file, time,
 * name and identity are always read together. Another shows that a time given by the caller is
 * stored as given, while the processor's own setter reads the time and identity from disk, and it
 * checks how captured values are split.
 */
#include "browser/ProcessorLoadedPreset.h"

#include "platform/Platform.h"
#include "plugin/PluginProcessor.h"
#include "presets/StoreFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vorn;

using ProcessorLoadedPresetTest = StoreTest;

TEST_F (ProcessorLoadedPresetTest, FileTimeAndNameAreReadAtOneMoment)
{
    PluginProcessor processor;
    vorn::ProcessorLoadedPreset access (processor);

    const auto a = inBank ("A.VORNPreset");
    const auto b = inBank ("B.VORNPreset");
    Platform::FileIdentity idA, idB;
    idA.inode = 1;
    idB.inode = 2;
    access.setLoadedPreset (a, "A", 1, idA);

    std::atomic<bool> stop { false };
    // The writer alternates two complete records until stopped, so any read that mixes fields from
    // both counts as torn.
    std::thread writer ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            if (i % 2 == 0)
                access.setLoadedPreset (b, "B", 2, idB);
            else
                access.setLoadedPreset (a, "A", 1, idA);
        }
    });

    int mixed = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto p = access.getLoadedPreset();
        const bool isA = p.file == a && p.mtimeMs == 1 && p.name == "A" && p.identity == idA;
        const bool isB = p.file == b && p.mtimeMs == 2 && p.name == "B" && p.identity == idB;
        if (! isA && ! isB)
            ++mixed;
    }

    stop = true;
    writer.join();
    EXPECT_EQ (mixed, 0);
}

TEST_F (ProcessorLoadedPresetTest, TheStoredTimeIsTheOneGiven)
{
    PluginProcessor processor;
    vorn::ProcessorLoadedPreset access (processor);

    const auto f = writeText (inBank ("Pad.VORNPreset"), "x");
    setWriteTimeMs (f, 1700000000999);

    // The file's write time ends in 999, but the given 100 is what is kept.
    access.setLoadedPreset (f, "Pad", 1700000000100, {});
    EXPECT_EQ (processor.getLoadedMtimeMs(), 1700000000100);
    EXPECT_EQ (processor.getLoadedName(), "Pad");

    // The processor's own setter reads the write time from the file, along with its identity.
    processor.setLoadedPreset (f, "Pad");
    EXPECT_EQ (access.getLoadedPreset().mtimeMs, 1700000000999);
    EXPECT_EQ (access.getLoadedPreset().identity, Platform::FileIdentity::fromString (Platform::identityOf (f)))
        << "the identity is read with the time";

    // The name keeps only the part before the separator, and the note keeps only the text after
    // the mode sentence.
    const auto r = access.captureValues (juce::String (juce::CharPointer_UTF8 ("Warm \xe2\x80\x94 MID")), "Saved in MID mode. Soft");
    EXPECT_EQ (r.name, "Warm");
    EXPECT_EQ (r.note, "Soft");
    EXPECT_EQ (r.params.size(), 13u);
    EXPECT_EQ (access.formattingProcessor(), &processor);
}
