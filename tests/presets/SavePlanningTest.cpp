/*
 * Checks how planSave turns the loaded preset, its remembered write time, a folder and a typed
 * name into a target file, an optional file to rename from, or an error message. It also covers
 * the helpers that plan relies on: changedOnDisk, onDiskFileName, renameFile, and the comparePaths
 * and pathLess ordering. Each test builds files under the bank through the StoreTest fixture's
 * writeText and inBank, then compares the plan or the files left on disk. Across the rename tests,
 * a target that differs from its source only in letter case is refused whenever it names a
 * different existing file.
 */
#include "presets/BankFolders.h"
#include "presets/SavePlanning.h"
#include "presets/StoreFixture.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorn;
using namespace vorn::PresetStore;

namespace
{
    // Reads the file's last write time in milliseconds through Platform::lastWriteTimeMs. A failed
    // read is recorded as a test failure and returns 0, which changedOnDisk treats as no time
    // remembered.
    juce::int64 writeTimeOf (const juce::File& f)
    {
        juce::int64 ms = 0;
        EXPECT_TRUE (Platform::lastWriteTimeMs (f, ms));
        return ms;
    }

    // The expected error texts are compared as whole strings, so any change of wording in the
    // planning code has to be made here too.
    const juce::String changedText ("Changed on disk since you loaded it (another instance, or the file manager). "
                                    "Reload it, or use SAVE AS.");
    const juce::String folderGoneText ("The folder that held the loaded preset was renamed, moved or deleted outside Vorn. "
                                       "Vorn does not guess which folder it became. Open the preset again, or use SAVE AS.");
    const juce::String folderHasNameText ("A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.");
    const juce::String fileGoneText ("The loaded preset's file is gone (moved or deleted outside Vorn). Use SAVE AS.");
}

using SavePlanning = StoreTest;
using RenameFile = StoreTest;

TEST_F (SavePlanning, SaveAndSaveAsDecideWhereTheWriteGoes)
{
    const auto pad = writeText (inBank ("Keys/Pad.VORNPreset"), "pad");
    writeText (inBank ("Keys/Lead.VORNPreset"), "lead");
    writeText (inBank ("Keys/lower.VORNPreset"), "lower");
    writeText (defaultPresetFile(), "default");
    // A folder with a preset file's name, so that SAVE to "Folder" is still planned as a rename
    // and only the later write fails.
    ASSERT_TRUE (inBank ("Keys/Folder.VORNPreset").createDirectory().wasOk());
    // keys is the folder passed to planSave. SAVE AS with nothing loaded writes "Warm" there,
    // while SAVE of the Default under "Warm" targets the bank root, so SAVE follows the loaded
    // file's folder.
    const auto keys = inBank ("Keys");
    const auto padTime = writeTimeOf (pad);
    const auto defaultTime = writeTimeOf (defaultPresetFile());

    // One row per request: the loaded file and its remembered time, SAVE or SAVE AS, the typed
    // name, then the expected target, rename source and error. An empty File or String means none
    // is expected, and each row with an error expects neither file.
    struct Case
    {
        const char* what;
        juce::File loaded;
        juce::int64 time;
        bool saveAs;
        const char* typed;
        juce::File target;
        juce::File renameFrom;
        juce::String error;
    };

    // SAVE renames the loaded file when the name differs, even only in case, and refuses a name
    // that matches another preset case-insensitively. SAVE AS refuses any existing name, the
    // loaded one included. The Default is renamed only for a case change; any other name writes a
    // new preset beside it.
    const Case cases[] = {
        { "SAVE with the loaded name", pad, padTime, false, "Pad", pad, {}, {} },
        { "SAVE with another case renames", pad, padTime, false, "pad", inBank ("Keys/pad.VORNPreset"), pad, {} },
        { "SAVE under a new name renames", pad, padTime, false, "Warm", inBank ("Keys/Warm.VORNPreset"), pad, {} },
        { "SAVE onto another preset", pad, padTime, false, "Lead", {}, {},
          "Renaming to \"Lead\" would overwrite an existing preset. Rename or delete it first." },
        { "SAVE onto another preset in another case", pad, padTime, false, "LEAD", {}, {},
          "Renaming to \"LEAD\" would overwrite an existing preset. Rename or delete it first." },
        { "SAVE onto a folder's name: the write fails later", pad, padTime, false, "Folder",
          inBank ("Keys/Folder.VORNPreset"), pad, {} },
        { "SAVE of the Default under another name keeps the Default", defaultPresetFile(), defaultTime, false, "Warm",
          inBank ("Warm.VORNPreset"), {}, {} },
        { "SAVE of the Default with another case renames it", defaultPresetFile(), defaultTime, false, "default",
          inBank ("default.VORNPreset"), defaultPresetFile(), {} },
        { "SAVE with nothing loaded", {}, 0, false, "Pad", {}, {},
          "Nothing loaded to overwrite. Use SAVE AS (or load a preset first)." },
        { "SAVE AS a new preset", pad, padTime, true, "Warm", inBank ("Keys/Warm.VORNPreset"), {}, {} },
        { "SAVE AS with nothing loaded", {}, 0, true, "Warm", inBank ("Keys/Warm.VORNPreset"), {}, {} },
        { "SAVE AS onto another preset", pad, padTime, true, "Lead", {}, {},
          "\"Lead\" is taken here. Pick another name, or rename the other one first." },
        { "SAVE AS beside another case of the name", {}, 0, true, "LOWER", {}, {},
          "\"LOWER\" is taken here. Pick another name, or rename the other one first." },
        { "SAVE AS onto the loaded preset", pad, padTime, true, "Pad", {}, {}, "That IS the loaded preset. Use SAVE." },
        { "SAVE AS onto the loaded preset in another case", pad, padTime, true, "pAD", {}, {},
          "That IS the loaded preset. Use SAVE." },
        { "a name with a colon", pad, padTime, false, "a:b", {}, {}, "Names cannot contain  / \\ : * ? \" < > |" },
        { "an empty name", pad, padTime, true, "", {}, {}, "The name is empty." },
        { "a name the bank walker takes for a temporary file", pad, padTime, true, "Pad_temp1a2b", {}, {},
          "Names ending in _temp and 1 to 8 digits or letters a-f are kept for temporary save files, "
          "which the browser never lists." },
        { "SAVE under such a name", pad, padTime, false, "Pad_tempff", {}, {},
          "Names ending in _temp and 1 to 8 digits or letters a-f are kept for temporary save files, "
          "which the browser never lists." },
    };

    // Files are compared by full path so that a failure prints both sides, and an expected empty
    // File matches an empty path.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plan = planSave (c.loaded, c.time, keys, c.saveAs, c.typed);
        EXPECT_EQ (plan.error, c.error);
        EXPECT_EQ (plan.target.getFullPathName(), c.target.getFullPathName());
        EXPECT_EQ (plan.renameFrom.getFullPathName(), c.renameFrom.getFullPathName());
    }
}

TEST_F (SavePlanning, ACaseOnlyRenameNeverTakesAnotherPresetsSpelling)
{
    // Where the file system keeps both, "pad" beside "Pad" is another preset.
    const auto pad = writeText (inBank ("Pad.VORNPreset"), "Pad");
    // Both spellings can coexist only where the file system tells case apart. There "pad" is
    // another preset, so the plan carries neither a target nor a rename source.
    writeText (inBank ("pad.VORNPreset"), "other pad");

    const auto plan = planSave (pad, writeTimeOf (pad), root(), false, "pad");
    EXPECT_EQ (plan.error, "Renaming to \"pad\" would overwrite an existing preset. Rename or delete it first.");
    EXPECT_EQ (plan.target, juce::File());
    EXPECT_EQ (plan.renameFrom, juce::File());
}

TEST_F (SavePlanning, TheLoadedPresetMustBeAsItWasLoaded)
{
    const auto pad = writeText (inBank ("Keys/Pad.VORNPreset"), "pad");
    // Write times are set explicitly: the later one lands 250 ms after this one and inside the
    // same whole second, so a check at whole-second resolution would miss it.
    setWriteTimeMs (pad, 1700000000100);
    const auto time = writeTimeOf (pad);

    EXPECT_FALSE (changedOnDisk (pad, time));
    EXPECT_FALSE (changedOnDisk (pad, 0)) << "no time remembered";
    EXPECT_EQ (planSave (pad, time, {}, false, "Pad").error, "");

    // Another instance rewrote it within the same second.
    setWriteTimeMs (pad, 1700000000350);
    EXPECT_TRUE (changedOnDisk (pad, time));
    EXPECT_EQ (planSave (pad, time, {}, false, "Pad").error, changedText);

    // It got another letter case outside the plug-in.
    setWriteTimeMs (pad, 1700000000100);
    // The write time was put back first, so only the spelling differs. onDiskFileName still finds
    // the file under its new case, and changedOnDisk counts the new spelling as a change.
    const auto renamed = inBank ("Keys/PAD.VORNPreset");
    ASSERT_TRUE (pad.moveFileTo (renamed));
    EXPECT_EQ (onDiskFileName (pad), "PAD.VORNPreset");
    EXPECT_TRUE (changedOnDisk (pad, time));
    EXPECT_EQ (planSave (pad, time, {}, false, "Pad").error, changedText);

    // Gone: the file, then the folder; a folder in its place.
    renamed.deleteFile();
    // Each step removes more than the last (the file, then a folder in its place, then the whole
    // Keys folder), and each state must get its own message.
    EXPECT_EQ (planSave (pad, time, {}, false, "Pad").error, fileGoneText);
    ASSERT_TRUE (pad.createDirectory().wasOk());
    EXPECT_EQ (planSave (pad, time, {}, false, "Pad").error, folderHasNameText);
    inBank ("Keys").deleteRecursively();
    EXPECT_EQ (planSave (pad, time, {}, false, "Pad").error, folderGoneText);
    EXPECT_EQ (missingLoadedPresetText (pad), folderGoneText);
}

TEST_F (SavePlanning, OnDiskNamePrefersTheExactSpelling)
{
    // onDiskFileName returns the spelling actually stored on disk, matched case-insensitively, or
    // an empty string when nothing matches. Once two spellings exist, each exact spelling wins.
    writeText (inBank ("Pad.VORNPreset"), "1");
    EXPECT_EQ (onDiskFileName (inBank ("Pad.VORNPreset")), "Pad.VORNPreset");
    EXPECT_EQ (onDiskFileName (inBank ("PAD.vornpreset")), "Pad.VORNPreset");
    EXPECT_EQ (onDiskFileName (inBank ("Lead.VORNPreset")), "");

    writeText (inBank ("pad.VORNPreset"), "2");
    EXPECT_EQ (onDiskFileName (inBank ("pad.VORNPreset")), "pad.VORNPreset");
    EXPECT_EQ (onDiskFileName (inBank ("Pad.VORNPreset")), "Pad.VORNPreset");
}

TEST_F (RenameFile, NeverOverwritesAnything)
{
    const auto pad = writeText (inBank ("Pad.VORNPreset"), "pad");
    const auto lead = writeText (inBank ("Lead.VORNPreset"), "lead");
    const auto folder = inBank ("Folder");
    writeText (folder.getChildFile ("x.VORNPreset"), "x");

    // renameFile returns false and changes nothing when the target exists in any letter case, is a
    // folder, or the source is missing. The checks that follow prove every file kept its content.
    EXPECT_FALSE (renameFile (pad, lead));
    EXPECT_FALSE (renameFile (pad, inBank ("LEAD.VORNPreset")));
    EXPECT_FALSE (renameFile (pad, folder));
    EXPECT_FALSE (renameFile (folder, lead));
    EXPECT_FALSE (renameFile (inBank ("Missing.VORNPreset"), inBank ("New.VORNPreset")));
    EXPECT_EQ (pad.loadFileAsString(), "pad");
    EXPECT_EQ (lead.loadFileAsString(), "lead");
    EXPECT_EQ (folder.getChildFile ("x.VORNPreset").loadFileAsString(), "x");

    // Renaming a file onto its own path counts as success. Folders can be moved as well as files.
    EXPECT_TRUE (renameFile (pad, pad));
    EXPECT_TRUE (renameFile (pad, inBank ("Folder/Pad.VORNPreset")));
    EXPECT_EQ (inBank ("Folder/Pad.VORNPreset").loadFileAsString(), "pad");
    EXPECT_TRUE (renameFile (folder, inBank ("Moved")));
    EXPECT_EQ (inBank ("Moved/x.VORNPreset").loadFileAsString(), "x");
}

TEST_F (RenameFile, ACaseOnlyRenameChangesOnlyTheSpelling)
{
    const auto pad = writeText (inBank ("Pad.VORNPreset"), "pad");
    // A change of case alone must go through: the old spelling no longer exists and the content is
    // found under the new one. The same holds for a folder.
    ASSERT_TRUE (renameFile (pad, inBank ("pad.VORNPreset")));
    EXPECT_FALSE (pad.exists());
    EXPECT_EQ (inBank ("pad.VORNPreset").loadFileAsString(), "pad");

    const auto drums = inBank ("drums");
    writeText (drums.getChildFile ("Kit.VORNPreset"), "kit");
    ASSERT_TRUE (renameFile (drums, inBank ("Drums")));
    EXPECT_EQ (inBank ("Drums/Kit.VORNPreset").loadFileAsString(), "kit");
}

TEST_F (RenameFile, ACaseOnlyRenameNeverDeletesAnotherFile)
{
    // "default" to "Default" beside the real Default, and "Pad" to "pad" beside another "pad".
    const auto real = writeText (defaultPresetFile(), "the real Default");
    const auto stray = writeText (inBank ("default.VORNPreset"), "a stray copy");
    const auto pad = writeText (inBank ("Pad.VORNPreset"), "Pad");
    const auto other = writeText (inBank ("pad.VORNPreset"), "other pad");
    const auto third = writeText (inBank ("PAD.VORNPreset"), "third");

    // Each target differs from its source only in case but names a different existing file, so
    // each refusal rests on the target being another file, not on the spelling.
    EXPECT_FALSE (renameFile (stray, real));
    EXPECT_FALSE (renameFile (pad, other));
    EXPECT_FALSE (renameFile (third, inBank ("pAd.VORNPreset"))) << "another spelling is taken by other files";

    EXPECT_EQ (real.loadFileAsString(), "the real Default");
    EXPECT_EQ (stray.loadFileAsString(), "a stray copy");
    EXPECT_EQ (pad.loadFileAsString(), "Pad");
    EXPECT_EQ (other.loadFileAsString(), "other pad");
    EXPECT_EQ (third.loadFileAsString(), "third");
    // The refused rename of the third file must not leave anything behind at the new spelling.
    EXPECT_FALSE (inBank ("pAd.VORNPreset").exists());
}

TEST (PathOrder, ElementByElementInNaturalOrder)
{
    struct Case { const char* a; const char* b; int order; };
    // comparePaths splits paths on "/" and compares element by element in natural order: numbers
    // compare by value ("Pad 2" before "Pad 10"), letter case is ignored, and a path that is a
    // prefix of another comes first.
    const Case cases[] = {
        { "/B/Pad 2", "/B/Pad 10", -1 },
        { "/B/pad", "/B/Pad 2", -1 },
        { "/B", "/B/x", -1 },
        { "/B/PAD", "/B/pad", 0 },
        { "/B/Sub/y", "/B/x", -1 },       // a folder's contents and its presets interleave by name
        { "/B/x", "/B/Sub/y", 1 },
        { "/B//x", "/B/x", -1 },          // an empty element counts
        { "", "", 0 },
    };

    // Each case is checked in both directions to prove antisymmetry, and against pathLess, which
    // must agree with a negative comparePaths for std::sort to order correctly.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " | " + c.b);
        EXPECT_EQ (comparePaths (c.a, c.b), c.order);
        EXPECT_EQ (comparePaths (c.b, c.a), -c.order);
        EXPECT_EQ (pathLess (c.a, c.b), c.order < 0);
    }

    // Sorting with pathLess puts the folder first and interleaves the contents of "Sub" with the
    // sibling presets by name.
    juce::StringArray paths { "/B/x", "/B/Pad 10", "/B/Sub/y", "/B/Pad 2", "/B" };
    std::sort (paths.begin(), paths.end(), pathLess);
    EXPECT_EQ (paths, juce::StringArray ({ "/B", "/B/Pad 2", "/B/Pad 10", "/B/Sub/y", "/B/x" }));
}
