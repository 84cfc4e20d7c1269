/*
 * Checks that OpenedFolder::removeUnfinishedWrite deletes a file only when an interrupted
 * writeCompleteFile left it, recognised by an extended-attribute mark. The file must still be
 * alone under its first name, belong to this user, not be a copy, and be older than the cut-off.
 * leaveUnfinished runs the real writer under TestSupport::unfinishedWrite so the process stops
 * part-way, attributeCount counts the entry's attributes, and removedAsUnfinished opens the file's
 * parent below root() and asks for removal. Further tests show that finished writes carry no mark,
 * and repeat the check on a tmpfs inside a mount namespace.
 */
#include "platform/DesktopTrash.h"
#include "platform/OpenedFolder.h"

#include "presets/StoreFixture.h"
#include "support/MountNamespace.h"
#include "support/UnfinishedWrite.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace vorn;

namespace
{
    // One hour is 3,600,000 ms. Files are dated two hours back and the cut-off is one hour back,
    // so they count as old; one left undated stays newer than the cut-off.
    constexpr juce::int64 hourMs = 60 * 60 * 1000;

    class UnfinishedWrite : public StoreTest
    {
    protected:
        /** What a save into folder (below base) leaves under name when its process ends
            inside the write: the real writer, stopped by the system part-way. */
        static juce::File leaveUnfinished (const juce::File& base, const juce::File& folder, const juce::String& name)
        {
            // EXPECT rather than ASSERT, because ASSERT cannot be used in a helper that returns a
            // value.
            EXPECT_TRUE (folder.createDirectory().wasOk());
            const std::string data (4096, 'x');
            EXPECT_TRUE (TestSupport::unfinishedWrite ([&]
            {
                // The OpenedFolder is a temporary built from base and folder for this one write of
                // 4096 bytes.
                Platform::OpenedFolder (base, folder).writeCompleteFile (name, {}, data.data(), data.size());
            })) << name;

            const auto left = folder.getChildFile (name);
            EXPECT_TRUE (left.existsAsFile()) << name;
            return left;
        }

        /** How many extended attributes the entry itself carries (a link is not followed). */
        static int attributeCount (const juce::File& f)
        {
            char names[4096];
            // llistxattr fills the buffer with NUL-terminated names one after another, so counting
            // NUL bytes counts the names; "a\0b\0" gives 2. On an error n is -1, the loop does not
            // run, and the count is 0.
            const auto n = ::llistxattr (f.getFullPathName().toRawUTF8(), names, sizeof (names));
            int count = 0;
            for (ssize_t i = 0; i < n; ++i)
                count += names[i] == 0 ? 1 : 0;
            return count;
        }

        static void run (const juce::String& command)
        {
            // std::system returns 0 only when the shell ran and the command exited with 0.
            ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
        }

        static juce::String quoted (const juce::File& f)
        {
            // Single quotes keep spaces in the paths intact for the commands built with run.
            return "'" + f.getFullPathName() + "'";
        }

        static bool removedAsUnfinished (const juce::File& f, juce::int64 writtenBeforeMs)
        {
            const Platform::OpenedFolder folder (root(), f.getParentDirectory());
            // The folder is opened below root(), so a file outside the bank is judged through a
            // link inside it.
            return folder.removeUnfinishedWrite (f.getFileName(), writtenBeforeMs);
        }
    };
}

TEST_F (UnfinishedWrite, OnlyTheVeryFileAWriteLeftIsKnownAsOursAndOnlyWhileItIsAloneAndOld)
{
    const auto now = juce::Time::currentTimeMillis();
    const auto cases = inBank ("Cases");
    const auto originals = inBank ("Originals");
    const auto outside = TestSupport::isolatedHome().getChildFile ("outside");

    // What a cut-short save leaves: marked from the moment it was created.
    const auto plain = leaveUnfinished (root(), cases, "Plain_temp1.VORNPreset");
    // Without extended attributes on this file system the remaining cases would show nothing, so
    // the test stops here.
    ASSERT_GT (attributeCount (plain), 0) << "the file system here keeps no extended attributes";

    // These are made by the same writer; recent is left with its current write time so it stays
    // newer than the cut-off.
    const auto recent = leaveUnfinished (root(), cases, "Recent_temp1.VORNPreset");
    const auto nobodys = leaveUnfinished (root(), cases, "Nobody_temp1.VORNPreset");
    const auto linked = leaveUnfinished (root(), cases, "Linked_temp1.VORNPreset");
    const auto renamedFrom = leaveUnfinished (root(), cases, "Renamed_temp1.VORNPreset");
    const auto copiedFrom = leaveUnfinished (root(), originals, "Copied_temp1.VORNPreset");
    const auto tarredFrom = leaveUnfinished (root(), originals, "Tarred_temp1.VORNPreset");
    // Written outside the bank with an outside base; it is reached only through the symlink made
    // below.
    const auto far = leaveUnfinished (outside, outside, "Far_temp1.VORNPreset");

    // A hard link under another name raises the link count to two, so the file is no longer alone.
    ASSERT_EQ (::link (linked.getFullPathName().toRawUTF8(), cases.getChildFile ("Linked.VORNPreset").getFullPathName().toRawUTF8()), 0);
    const auto renamed = cases.getChildFile ("Renamed_temp2.VORNPreset");
    // The renamed file keeps its attributes but not the name it was written under.
    ASSERT_EQ (::rename (renamedFrom.getFullPathName().toRawUTF8(), renamed.getFullPathName().toRawUTF8()), 0);

    // Copies that keep every attribute, the mark included, under the very same name.
    const auto copied = cases.getChildFile ("Copied_temp1.VORNPreset");
    run ("cp -a " + quoted (copiedFrom) + " " + quoted (copied));
    const auto tarred = cases.getChildFile ("Tarred_temp1.VORNPreset");
    // tar with --xattrs on both sides carries the attributes through the pipe, keeping the same
    // name.
    run ("tar --xattrs -C " + quoted (originals) + " -cf - Tarred_temp1.VORNPreset | tar --xattrs -C " + quoted (cases) + " -xf -");
    ASSERT_GT (attributeCount (copied), 0) << "cp -a kept no attribute: the case shows nothing";
    ASSERT_GT (attributeCount (tarred), 0) << "tar --xattrs kept no attribute: the case shows nothing";

    // A link in the bank to a cut-short save outside it.
    const auto link = cases.getChildFile ("Far_temp1.VORNPreset");
    ASSERT_EQ (::symlink (far.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    // Every file is back-dated except recent, which must stay inside the hour.
    for (const auto& f : { plain, nobodys, linked, renamed, copied, tarred, copiedFrom, tarredFrom, far })
        setWriteTimeMs (f, now - 2 * hourMs);

    struct Case { juce::File file; bool ours; const char* why; };
    std::vector<Case> table {
        { plain,   true,  "left by a write cut short, an hour old" },
        { recent,  false, "written within the hour: a save may still be writing it" },
        { linked,  false, "a second link to it is kept elsewhere" },
        { renamed, false, "renamed since: it is no longer the file the write made" },
        { copied,  false, "a copy (cp -a) of what a write left" },
        { tarred,  false, "a copy (tar --xattrs) of what a write left" },
        { link,    false, "a link to what a write left outside the bank" },
    };

    // Only root can give a file away; CI runs as root.
    if (::geteuid() == 0)
    {
        // Ownership goes to a user and group other than the one running the test, and the case
        // joins the table only when that succeeded.
        ASSERT_EQ (::chown (nobodys.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        table.push_back ({ nobodys, false, "owned by another user" });
    }

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.file.getFileName() + ": " + c.why);
        // Whether the file was removed must match whether it is ours.
        EXPECT_EQ (removedAsUnfinished (c.file, now - hourMs), c.ours);
        // isSymbolicLink counts the kept link entry as present on its own terms, whatever its
        // target is.
        EXPECT_EQ (c.file.existsAsFile() || c.file.isSymbolicLink(), ! c.ours);
    }

    // The originals of the copies are ours, so the copies' marks were not simply broken.
    EXPECT_TRUE (removedAsUnfinished (copiedFrom, now - hourMs));
    EXPECT_TRUE (removedAsUnfinished (tarredFrom, now - hourMs));
    // Refusing the link leaves both the file outside the bank and the second hard link of linked
    // untouched.
    EXPECT_TRUE (far.existsAsFile());
    EXPECT_TRUE (cases.getChildFile ("Linked.VORNPreset").existsAsFile());
}

// Three finished routes — committing from an opened folder, the path-based writer plus
// replaceAtomically, and the trash record written by moveEntry — each leave a file with no
// attributes. A finished preset given a temporary-looking name and an old date is then not
// removed.
TEST_F (UnfinishedWrite, AFinishedFileCarriesNoMarkWhateverItIsRenamedTo)
{
    const auto now = juce::Time::currentTimeMillis();
    const std::string text ("finished");

    // A preset, committed from its opened folder.
    const Platform::OpenedFolder folder (root(), root());
    // An empty String means success. While the file is pending, the mark is present.
    ASSERT_EQ (folder.writeCompleteFile ("Pad_temp1.VORNPreset", {}, text.data(), text.size()), juce::String());
    ASSERT_GT (attributeCount (inBank ("Pad_temp1.VORNPreset")), 0) << "the file system here keeps no extended attributes";
    // createNew commits the temporary name under the final one; the mark must not survive the
    // commit.
    ASSERT_EQ (folder.commit ("Pad_temp1.VORNPreset", "Pad.VORNPreset", Platform::OpenedFolder::Commit::createNew, {}),
               Platform::OpenedFolder::CommitResult::committed);

    // A settings file, put in place by its path.
    const auto settings = TestSupport::isolatedHome().getChildFile ("Vorn_Globals.settings");
    const auto settingsTemp = settings.getSiblingFile ("Vorn_Globals_temp1.settings");
    ASSERT_EQ (Platform::writeCompleteFile (settingsTemp, settings, text.data(), text.size()), juce::String());
    ASSERT_TRUE (Platform::replaceAtomically (settingsTemp, settings));

    // The record that a DELETE writes into the trash beside what it moved there.
    writeText (inBank ("Old.VORNPreset"), "old");
    // moveEntry moves the entry out of the opened folder and writes its record under info/.
    ASSERT_EQ (Platform::DesktopTrash::moveEntry (folder, "Old.VORNPreset"), Platform::TrashResult::moved);
    const auto record = TestSupport::isolatedHome().getChildFile (".local/share/Trash/info/Old.VORNPreset.trashinfo");
    ASSERT_TRUE (record.existsAsFile());

    EXPECT_EQ (attributeCount (inBank ("Pad.VORNPreset")), 0);
    EXPECT_EQ (attributeCount (settings), 0);
    EXPECT_EQ (attributeCount (record), 0);

    // A user later gives the preset a temporary file's name: it stays theirs.
    const auto renamed = inBank ("Pad_temp1.VORNPreset");
    ASSERT_TRUE (inBank ("Pad.VORNPreset").moveFileTo (renamed));
    setWriteTimeMs (renamed, now - 2 * hourMs);
    // Without the mark, neither the name nor the age makes the file removable.
    EXPECT_FALSE (removedAsUnfinished (renamed, now - hourMs));
    EXPECT_EQ (renamed.loadFileAsString(), "finished");
}

TEST_F (UnfinishedWrite, OnATmpfsTheMarkTellsOursAsOnTheBanksDisk)
{
    const auto mountPoint = inBank ("Tmpfs");
    ASSERT_TRUE (mountPoint.createDirectory().wasOk());

    // The lambda runs in a separate mount namespace. It mounts a 1 MB tmpfs, leaves a cut-short
    // save and a cp -a copy of it, back-dates both, tries to remove each, and reports a line
    // through say; its return value becomes outcome.ok.
    const auto outcome = TestSupport::MountNamespace::run ([&] (int report)
    {
        if (::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=1m") != 0)
        {
            TestSupport::MountNamespace::say (report, "no tmpfs mount");
            return false;
        }

        const auto now = juce::Time::currentTimeMillis();
        const auto left = leaveUnfinished (mountPoint, mountPoint, "Pad_temp1.VORNPreset");
        const auto copy = mountPoint.getChildFile ("Copies/Pad_temp1.VORNPreset");
        // The result is not checked; if cp fails, copied is false and the report ends in
        // copy-lost.
        copy.getParentDirectory().createDirectory();
        const bool copied = std::system (("cp -a " + quoted (left) + " " + quoted (copy)).toRawUTF8()) == 0;
        setWriteTimeMs (left, now - 2 * hourMs);
        setWriteTimeMs (copy, now - 2 * hourMs);

        const bool marked = attributeCount (left) > 0;
        const Platform::OpenedFolder top (mountPoint, mountPoint), copies (mountPoint, copy.getParentDirectory());
        const bool copyRemoved = copies.removeUnfinishedWrite (copy.getFileName(), now - hourMs);
        const bool removed = top.removeUnfinishedWrite (left.getFileName(), now - hourMs);

        // The report reads marked or unmarked, then removed or kept, then copy-kept only when the
        // copy was made, refused and still present, for example "marked removed copy-kept".
        TestSupport::MountNamespace::say (report, std::string (marked ? "marked" : "unmarked")
                                                  + (removed ? " removed" : " kept")
                                                  + (copied && ! copyRemoved && copy.existsAsFile() ? " copy-kept" : " copy-lost"));
        return true;
    }, 30000);

    if (! outcome.made)
        GTEST_SKIP() << "no mount namespace here (needs root): the tmpfs case did not run";

    ASSERT_TRUE (outcome.finished) << outcome.text;
    ASSERT_TRUE (outcome.ok) << outcome.text;

    // A tmpfs that keeps no user attributes (kernels before 6.6) leaves what it holds alone.
    if (outcome.text.rfind ("unmarked", 0) == 0)
        EXPECT_EQ (outcome.text, "unmarked kept copy-kept");
    else
        EXPECT_EQ (outcome.text, "marked removed copy-kept");
}
