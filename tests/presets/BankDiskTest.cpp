/*
 * Tests BankDisk's path rules and folder creation on the StoreTest sandbox, whose root() and
 * inBank() give the bank root and paths below it. liesInside decides membership from the path text
 * alone, without resolving "." or "..". mayTouch adds an extension check, and rebase moves a path
 * from one folder to another. The two label functions give the text used for move targets.
 * createNewFolder reports created, exists or failed, and never replaces what is already there.
 */
#include "presets/BankDisk.h"

#include "presets/StoreFixture.h"
#include "support/DiskFaults.h"

#include <gtest/gtest.h>

using namespace vorn;

using BankDiskPaths = StoreTest;
using BankDiskFolders = StoreTest;

// Only a path strictly below the root is inside, and every segment must be a real name. The root
// itself, a trailing slash, an empty segment, "." or "..", and a sibling that merely shares the
// root's prefix are all outside. "~" is taken as a plain name.
TEST_F (BankDiskPaths, InsideTheBankIsDecidedByThePathAlone)
{
    const auto r = root().getFullPathName();
    struct Case { juce::String path; bool inside; };

    const Case cases[] {
        { r + "/Pad.VORNPreset", true },
        { r + "/Drums/Kit/Pad.VORNPreset", true },
        { r + "/~Pad.VORNPreset", true },
        { r + "/~", true },
        { r, false },
        { r + "/", false },
        { r + "X/Pad.VORNPreset", false },                  // a sibling whose name begins with the root's
        { r.toUpperCase() + "/Pad.VORNPreset", false },     // another folder where case counts
        { r + "/../Pad.VORNPreset", false },
        { r + "/Drums/../../Pad.VORNPreset", false },
        { r + "/./Pad.VORNPreset", false },
        { r + "//Pad.VORNPreset", false },
        { "/Pad.VORNPreset", false },
        { {}, false },
    };

    // An empty path is given as a default juce::File so that the empty case reaches liesInside
    // unchanged.
    for (const auto& c : cases)
    {
        // Built without juce::File's parsing, which would resolve ".." first.
        EXPECT_EQ (vorn::BankDisk::liesInside (c.path.isEmpty() ? juce::File() : juce::File::createFileWithoutCheckingPath (c.path), root()), c.inside)
            << c.path;
    }

    // The same upper-cased path that the case-sensitive check rejects counts as inside when case
    // is ignored.
    EXPECT_TRUE (vorn::BankDisk::liesInsideIgnoringCase (juce::File (r.toUpperCase() + "/Pad.VORNPreset"), juce::File (r)));
}

// With the flag true, a file needs the preset extension, matched in any case, and a name that is
// only the extension fails. With the flag false, any file below the root passes, but the root
// itself never does.
TEST_F (BankDiskPaths, GuardNeedsThePresetExtension)
{
    EXPECT_TRUE (vorn::BankDisk::mayTouch (inBank ("Pad.VORNPreset"), root(), true));
    EXPECT_TRUE (vorn::BankDisk::mayTouch (inBank ("Pad.vornpreset"), root(), true));
    EXPECT_FALSE (vorn::BankDisk::mayTouch (inBank (".VORNPreset"), root(), true));
    EXPECT_FALSE (vorn::BankDisk::mayTouch (inBank ("notes.txt"), root(), true));
    EXPECT_TRUE (vorn::BankDisk::mayTouch (inBank ("notes.txt"), root(), false));
    EXPECT_FALSE (vorn::BankDisk::mayTouch (root(), root(), false));
}

TEST_F (BankDiskPaths, RebaseAndLabels)
{
    // Rebasing swaps the leading "Drums" for "Beats" and keeps the rest. A file under "DrumsOld"
    // shares only the text prefix, so it gives an empty File.
    EXPECT_EQ (vorn::BankDisk::rebase (inBank ("Drums/Sub/Pad.VORNPreset"), inBank ("Drums"), inBank ("Beats")),
               inBank ("Beats/Sub/Pad.VORNPreset"));
    EXPECT_EQ (vorn::BankDisk::rebase (inBank ("DrumsOld/Pad.VORNPreset"), inBank ("Drums"), inBank ("Beats")), juce::File());

    // For the root, both labels give the same phrase. Otherwise folderMoveLabel quotes every
    // segment below the root joined by a separator, while presetMoveLabel quotes only the last
    // segment.
    EXPECT_EQ (vorn::BankDisk::folderMoveLabel (root(), root()), "the top of the bank");
    EXPECT_EQ (vorn::BankDisk::folderMoveLabel (inBank ("Drums/Kits"), root()),
               juce::String (juce::CharPointer_UTF8 ("\"Drums \xc2\xb7 Kits\"")));
    EXPECT_EQ (vorn::BankDisk::presetMoveLabel (inBank ("Drums/Kits"), root()), "\"Kits\"");
    EXPECT_EQ (vorn::BankDisk::presetMoveLabel (root(), root()), "the top of the bank");
}

TEST_F (BankDiskFolders, CreationNeverTakesOverWhatIsThere)
{
    using R = vorn::BankDisk::FolderCreation;

    EXPECT_EQ (vorn::BankDisk::createNewFolder (inBank ("A/B")), R::created);
    EXPECT_TRUE (inBank ("A/B").isDirectory());
    EXPECT_EQ (vorn::BankDisk::createNewFolder (inBank ("A/B")), R::exists);
    EXPECT_EQ (vorn::BankDisk::createNewFolder (inBank ("X/Y/Z")), R::created) << "missing parents are created too";
    // "a" is reported as existing because "A" was made earlier: names that differ only in case are
    // treated as one.
    EXPECT_EQ (vorn::BankDisk::createNewFolder (inBank ("a")), R::exists) << "letter case never makes two names";

    writeText (inBank ("File"), "x");
    // A plain file in the way gives failed, and its content is left as it was.
    EXPECT_EQ (vorn::BankDisk::createNewFolder (inBank ("File")), R::failed);
    EXPECT_EQ (inBank ("File").loadFileAsString(), "x");

    // A second process creates the folder between the check and the creation.
    vorn::BankDisk::setCommitHook ([] (const juce::File& f)
    {
        // The hook gets the folder about to be created, so the child process's mkdir and file land
        // in the gap between the check and the creation.
        EXPECT_EQ (TestSupport::runProcess ({ "mkdir", f.getFullPathName() }), 0);
        writeText (juce::File (f.getFullPathName() + "/theirs"), "theirs");
    });
    // Finding the folder already made reports exists, not failed, and the other process's file
    // inside it survives.
    EXPECT_EQ (vorn::BankDisk::createNewFolder (inBank ("Race")), R::exists);
    // Cleared so the hook never runs in a later test.
    vorn::BankDisk::setCommitHook (nullptr);
    EXPECT_EQ (inBank ("Race/theirs").loadFileAsString(), "theirs");
}
