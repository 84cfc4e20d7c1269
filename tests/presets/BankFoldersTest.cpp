/*
 * Tests PresetStore's folder helpers in the StoreTest sandbox under an isolated home. The areas
 * covered are where the bank root and Default preset lie, child names taken literally, and the
 * error text from ensureFolder. Further tests cover many processes creating the same folders at
 * once, and counting a folder's contents without following links. The last two cover the window
 * width kept in the Default preset and the notices for a Default that cannot be written.
 */
#include "presets/BankFolders.h"
#include "core/ParamIDs.h"
#include "presets/PresetFile.h"
#include "presets/StoreFixture.h"
#include "support/ProcessesAtOnce.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vorn;
using namespace vorn::PresetStore;

using BankFolders = StoreTest;

TEST_F (BankFolders, TheBankLivesInTheDocumentsFolder)
{
    const auto home = TestSupport::isolatedHome().getFullPathName();
    EXPECT_EQ (bankRoot().getFullPathName(), home + "/Documents/Orvane/Vorn/Presets");
    EXPECT_EQ (defaultPresetFile().getFullPathName(), home + "/Documents/Orvane/Vorn/Presets/Default.VORNPreset");

    // On a clean home the root comes into being with its parents.
    wipeHome();
    // After the home is wiped, createBankRoot builds the whole chain of parents and returns the
    // same path that bankRoot gives.
    const auto created = createBankRoot();
    EXPECT_EQ (created, bankRoot());
    EXPECT_TRUE (created.isDirectory());

    // A Default matches in any letter case, but only at the top of the bank; one in a subfolder or
    // an empty File does not count.
    EXPECT_TRUE (isDefaultPreset (defaultPresetFile()));
    EXPECT_TRUE (isDefaultPreset (inBank ("DEFAULT.vornpreset")));
    EXPECT_FALSE (isDefaultPreset (inBank ("Sub/Default.VORNPreset")));
    EXPECT_FALSE (isDefaultPreset (juce::File()));
}

TEST_F (BankFolders, ChildNamesAreTakenLiterally)
{
    const auto base = root().getFullPathName();

    // JUCE's getChildFile would read these as a home folder or an absolute path.
    EXPECT_EQ (childFile (root(), "~").getFullPathName(), base + "/~");
    EXPECT_EQ (childFile (root(), "~root").getFullPathName(), base + "/~root");
    // Plain getChildFile gives a different path for "~", which shows that the literal handling
    // belongs to childFile.
    EXPECT_NE (root().getChildFile ("~").getFullPathName(), base + "/~");

    EXPECT_EQ (childFile (root(), "Pad.VORNPreset").getFullPathName(), base + "/Pad.VORNPreset");

    // Empty, dot, dot-dot, and any name holding a slash all give an empty File rather than a path
    // elsewhere or deeper.
    for (const char* name : { "", ".", "..", "/etc/passwd", "a/b", "../x" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (childFile (root(), name), juce::File());
    }

    // An empty parent also gives an empty File.
    EXPECT_EQ (childFile (juce::File(), "x"), juce::File());
}

TEST_F (BankFolders, EnsureFolderReportsWhyItFailed)
{
    // An empty string means success; creating a folder that already exists succeeds too.
    EXPECT_EQ (ensureFolder (inBank ("A/B/C")), "");
    EXPECT_TRUE (inBank ("A/B/C").isDirectory());
    EXPECT_EQ (ensureFolder (inBank ("A/B/C")), "");

    writeText (inBank ("File"), "x");
    // A file in the way, a file as a parent, and an empty File each give a non-empty reason.
    EXPECT_NE (ensureFolder (inBank ("File")), "");
    EXPECT_NE (ensureFolder (inBank ("File/Below")), "");
    EXPECT_NE (ensureFolder (juce::File()), "");
}

TEST_F (BankFolders, ProcessesCreatingTheSameFoldersAtOnceAllSucceed)
{
    // Instances saving into the same new folders at one moment (their first stars, presets
    // saved into a new folder): a folder that another process created a moment before is no
    // failure, at any depth.
    constexpr int processes = 8;
    // Each round uses a fresh six-level path, so all eight processes race on every level, and the
    // test expects zero failures among them.
    for (int round = 0; round < 20; ++round)
    {
        const auto folder = inBank ("Round " + juce::String (round) + "/A/B/C/D/E/F");
        EXPECT_EQ (TestSupport::failuresOfProcessesAtOnce (processes, [&folder] (int) { return ensureFolder (folder).isEmpty(); }),
                   0)
            << "round " << round;
        EXPECT_TRUE (folder.isDirectory());
    }
}

TEST_F (BankFolders, CountsPresetsAndOtherFilesWithoutFollowingLinks)
{
    const auto folder = inBank ("Drums");
    writeText (folder.getChildFile ("a.VORNPreset"), "a");
    writeText (folder.getChildFile ("b.txt"), "b");
    writeText (folder.getChildFile (".c.VORNPreset"), "hidden");
    writeText (folder.getChildFile ("Sub/d.VORNPreset"), "d");
    writeText (folder.getChildFile ("Sub/E.vornpreset"), "e");
    writeText (folder.getChildFile (".hidden/f.VORNPreset"), "f");

    // A link back up would make a walk that follows links go round for ever.
    ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(),
                          folder.getChildFile ("Sub/loop").getFullPathName().toRawUTF8()), 0);

    // A link to a file counts as a file.
    ASSERT_EQ (::symlink (folder.getChildFile ("b.txt").getFullPathName().toRawUTF8(),
                          folder.getChildFile ("Sub/notes").getFullPathName().toRawUTF8()), 0);

    // The counts start at -1, so the later zeros show that the function sets both values itself.
    int presets = -1, others = -1;
    countFolderContents (folder, presets, others);
    // The three presets are a, Sub/d and Sub/E, counted with the extension in any case. The hidden
    // .c file and everything under .hidden are skipped, and the loop link is not entered.
    EXPECT_EQ (presets, 3);
    EXPECT_EQ (others, 2) << "b.txt and the link to it";

    // A missing folder and a file passed as the folder both give zero counts.
    countFolderContents (inBank ("Missing"), presets, others);
    EXPECT_EQ (presets, 0);
    EXPECT_EQ (others, 0);
    countFolderContents (folder.getChildFile ("a.VORNPreset"), presets, others);
    EXPECT_EQ (presets, 0);
    EXPECT_EQ (others, 0);
}

TEST_F (BankFolders, TheDefaultRemembersTheWindowWidth)
{
    // With no Default, "Set Default Size" writes one that holds only the width.
    ASSERT_TRUE (writeDefaultWindowWidth (1200));
    const auto xml = readXmlFile (defaultPresetFile());
    ASSERT_NE (xml, nullptr);
    // The Default written from nothing has the note as its first child and two children in all.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "vorn_presetnote");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"),
               "Window size only - no startup sound is stored here yet. Save over this preset to set one.");
    EXPECT_EQ (xml->getNumChildElements(), 2);

    PresetRecord r;
    ASSERT_TRUE (readPresetFile (defaultPresetFile(), r));
    // The file still reads as a preset, with no parameters.
    EXPECT_TRUE (r.params.empty());
    EXPECT_EQ (readDefaultWindowWidth(), 1200);

    // Changing the width leaves the rest alone.
    ASSERT_TRUE (writeDefaultWindowWidth (900));
    EXPECT_EQ (readDefaultWindowWidth(), 900);
    // The child count stays at two, so the width is updated in place rather than added again.
    EXPECT_EQ (readXmlFile (defaultPresetFile())->getNumChildElements(), 2);

    struct Case { const char* stored; int width; };
    // Values outside 500 to 2000, nan, inf and non-numbers read as 0. Fractions round to the
    // nearest integer before the range check, with halves going to the even number: 499.6 becomes
    // 500, 1000.5 becomes 1000, and 1001.5 becomes 1002.
    const Case cases[] = { { "499", 0 }, { "2001", 0 }, { "nan", 0 }, { "inf", 0 }, { "499.6", 500 },
                           { "1000.5", 1000 }, { "1001.5", 1002 }, { "2000", 2000 }, { "abc", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        auto doc = readXmlFile (defaultPresetFile());
        setExtra (*doc, ParamIDs::windowWidth, c.stored);
        ASSERT_TRUE (writeXmlFile (defaultPresetFile(), *doc));
        EXPECT_EQ (readDefaultWindowWidth(), c.width);
    }

    // A Default that is not a preset is never given a width.
    writeText (defaultPresetFile(), "not a preset");
    // A Default that does not parse as a preset is left byte for byte as it was, and its width
    // reads as 0.
    EXPECT_FALSE (writeDefaultWindowWidth (1000));
    EXPECT_EQ (defaultPresetFile().loadFileAsString(), "not a preset");
    EXPECT_EQ (readDefaultWindowWidth(), 0);

    defaultPresetFile().deleteFile();
    ASSERT_TRUE (defaultPresetFile().createDirectory().wasOk());
    // A folder in the Default's place is also refused.
    EXPECT_FALSE (writeDefaultWindowWidth (1000));
    EXPECT_EQ (readDefaultWindowWidth(), 0);
}

TEST_F (BankFolders, NoticesForADefaultThatCouldNotBeWritten)
{
    const auto f = defaultPresetFile();
    // A missing file, a writable plain file and an empty File all give the generic text. Only a
    // folder or a read-only file gets its own advice.
    EXPECT_EQ (defaultWriteErrorText (f), "Cannot write the Default to the bank.");

    ASSERT_TRUE (f.createDirectory().wasOk());
    EXPECT_EQ (defaultWriteErrorText (f), "The Default is a folder. Remove it.");
    // Removed so that the next case starts with a plain file at that path.
    f.deleteRecursively();

    writeText (f, "x");
    EXPECT_EQ (defaultWriteErrorText (f), "Cannot write the Default to the bank.");
    setMode (f, 0444);
    EXPECT_EQ (defaultWriteErrorText (f), "The Default is locked. Unlock it.");

    EXPECT_EQ (defaultWriteErrorText (juce::File()), "Cannot write the Default to the bank.");
}
