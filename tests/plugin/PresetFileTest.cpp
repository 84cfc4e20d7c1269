/*
 * Exercises the preset file reader and writer from end to end: writing records with and without a
 * processor, reading them back, migrating older formats, refusing damaged or foreign input, and
 * rewriting name, note and tags in place. Tests either produce files through writePresetFile or
 * hand-build them with wrapText, which puts raw XML inside the same binary wrapper, so the
 * reader's checks on magic, length, root and depth can be driven directly. Write tests run the
 * writer in forked children under a file size limit, on a small disk, or against a racing writer
 * thread. They check that a failed or contested write leaves the target byte for byte and leaves
 * no temporary file.
 */
#include "presets/BankFolders.h"
#include "core/ParamIDs.h"
#include "presets/PresetFile.h"
#include "presets/XmlDepth.h"
#include "platform/Platform.h"
#include "presets/StoreFixture.h"
#include "support/SmallDisk.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::PresetStore;

namespace
{
    /** The 13 values a fresh instance stores in a preset, with their texts written with and
        without the processor. */
    struct FreshValue { const char* id; float value; const char* withProcessor; const char* plain; };
    // Order matters: WritesEachValueWithTheDecimalsOfItsParameter walks the written PARAM children
    // by index against this table, so it must list ids in the order the writer emits them. The two
    // text columns differ only in decimals: with a processor, holdrate 8 is written "8.0" and
    // input 0 as "0.00"; without one, each value is written trimmed, as "8" and "0".
    const FreshValue freshValues[] = {
        { "ov_vorn_bits_s", 2.0f, "2", "2" },
        { "ov_vorn_bypass_b", 0.0f, "0", "0" },
        { "ov_vorn_division2_s", 10.0f, "10", "10" },
        { "ov_vorn_hold_s", 0.0f, "0", "0" },
        { "ov_vorn_holdrate_s", 8.0f, "8.0", "8" },
        { "ov_vorn_holdsegment_s", 50.0f, "50", "50" },
        { "ov_vorn_input_s", 0.0f, "0.00", "0" },
        { "ov_vorn_mix_s", 0.0f, "0.0", "0" },
        { "ov_vorn_model_s", 0.0f, "0", "0" },
        { "ov_vorn_multiply_s", 0.0f, "0", "0" },
        { "ov_vorn_output_s", 0.0f, "0.00", "0" },
        { "ov_vorn_rate_s", 0.0f, "0", "0" },
        { "ov_vorn_zxchannels_s", 0.0f, "0", "0" },
    };

    // Fills every value from freshValues and leaves tags empty, which is why the written tags
    // EXTRA is expected to be "".
    PresetRecord freshRecord (const juce::String& name)
    {
        PresetRecord r;
        r.name = name;
        r.note = "Warm";
        for (const auto& v : freshValues)
            r.params[v.id] = v.value;
        return r;
    }

    /** Wraps XML text the way copyXmlToBinary does. */
    juce::MemoryBlock wrapText (const juce::String& text)
    {
        // Layout: the four magic bytes, a 32-bit length of the UTF-8 text, the text, then a zero
        // byte. The length counts only the text, not the terminator; RefusesDamagedAndForeignFiles
        // patches these fields by offset, so it depends on this order.
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Creates the parent folder first so paths under new subfolders can be written. EXPECT rather
    // than ASSERT lets a helper that returns a value report the failure without aborting.
    juce::File writeBytes (const juce::File& f, const juce::MemoryBlock& bytes)
    {
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f;
    }

    juce::File writeXmlText (const juce::File& f, const juce::String& xml)
    {
        return writeBytes (f, wrapText (xml));
    }

    /** Runs body in a child process whose files may not grow beyond limit bytes; its exit code
        is 0 when body returned true, 1 when false. */
    int runWithFileSizeLimit (rlim_t limit, const std::function<bool()>& body)
    {
        // Only the child takes the limit, so the test process itself keeps writing files without
        // bound; the child ends with _exit so it skips the parent's exit handlers and test
        // framework teardown.
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            std::signal (SIGXFSZ, SIG_IGN);   // a write past the limit fails instead of killing
            // Soft and hard limits are both set, so the child cannot raise the soft one back;
            // RLIM_INFINITY leaves writes unlimited.
            rlimit rl { limit, limit };
            ::setrlimit (RLIMIT_FSIZE, &rl);
            ::_exit (body() ? 0 : 1);
        }

        int status = 0;
        ::waitpid (pid, &status, 0);
        // A child killed by a signal, for instance by a crash inside body, reports -1, which
        // differs from both 0 and 1.
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    // Yields one "TAG:id" string per child in document order, with an empty id when the attribute
    // is missing, so order, duplicates and tag case can be checked in a single comparison.
    juce::StringArray childTags (const juce::XmlElement& xml)
    {
        juce::StringArray tags;
        for (auto* c : xml.getChildIterator())
            tags.add (c->getTagName() + ":" + c->getStringAttribute ("id"));
        return tags;
    }
}

using PresetFile = StoreTest;
using PresetFileWrite = StoreTest;

// The same record goes out twice, once formatted by the processor's parameters and once plain, and
// both files must share the same structure and differ only in the value texts.
TEST_F (PresetFile, WritesEachValueWithTheDecimalsOfItsParameter)
{
    TestHost host;
    const auto withProcessor = inBank ("With.VORNPreset");
    const auto plain = inBank ("Plain.VORNPreset");

    ASSERT_TRUE (writePresetFile (withProcessor, freshRecord ("With"), &host.processor()));
    ASSERT_TRUE (writePresetFile (plain, freshRecord ("Plain"), nullptr));

    // Each pass checks one file against the matching column of freshValues.
    for (const auto& [file, useProcessor] : { std::pair (withProcessor, true), std::pair (plain, false) })
    {
        const auto xml = readXmlFile (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "VORN");
        EXPECT_EQ (xml->getStringAttribute ("fmt"), "1");
        // The root carries fmt and nothing else.
        EXPECT_EQ (xml->getNumAttributes(), 1);

        // 17 children are the 13 PARAM entries followed by 4 EXTRA entries.
        ASSERT_EQ (xml->getNumChildElements(), 17);
        int i = 0;
        for (const auto& v : freshValues)
        {
            const auto* p = xml->getChildElement (i++);
            SCOPED_TRACE (v.id);
            EXPECT_EQ (p->getTagName(), "PARAM");
            // id must be the first attribute of every PARAM, not merely present.
            EXPECT_EQ (p->getAttributeName (0), "id");
            EXPECT_EQ (p->getStringAttribute ("id"), v.id);
            EXPECT_EQ (p->getStringAttribute ("value"), useProcessor ? v.withProcessor : v.plain);
        }

        // i continues from 13, so these EXTRA entries must come after every PARAM and in this
        // order.
        const char* extras[][2] = { { "vorn_presetname", useProcessor ? "With" : "Plain" },
                                    { "vorn_presetnote", "Warm" },
                                    { "vorn_presettags", "" },
                                    { "ov_vorn_versioncode", "66050" } };
        for (const auto& e : extras)
        {
            const auto* x = xml->getChildElement (i++);
            EXPECT_EQ (x->getTagName(), "EXTRA");
            EXPECT_EQ (x->getStringAttribute ("id"), e[0]);
            EXPECT_EQ (x->getStringAttribute ("value"), e[1]);
        }
    }
}

// Covers text that needs escaping, tag clean-up and an id no parameter has, with and without the
// processor.
TEST_F (PresetFile, RecordsSurviveTheRoundTrip)
{
    TestHost host;

    PresetRecord r;
    // The reader takes the name from the file's name, so this text is expected back as "Round
    // Trip".
    r.name = "ignored: the file's name is the preset's name";
    r.note = juce::String (juce::CharPointer_UTF8 ("Line one\nline \"two\" <b> & 'three' \xe2\x80\x94 \xc3\xa4"));
    // Expected back as "warm", "lo fi", "Sub": each tag is trimmed and empty ones are dropped.
    r.tags = { " warm", "", "lo fi ", "Sub" };
    // vendor_extra matches no parameter yet must come back unchanged; values such as 3.7 and 33.3
    // must also return equal as floats, which constrains how many digits are written.
    r.params = { { "ov_vorn_bits_s", 6.0f }, { "ov_vorn_holdrate_s", 3.7f }, { "ov_vorn_input_s", -12.25f },
                 { "ov_vorn_mix_s", 33.3f }, { "ov_vorn_bypass_b", 1.0f }, { "ov_vorn_holdsegment_s", 17.0f },
                 { "vendor_extra", 0.3f } };

    for (const bool useProcessor : { true, false })
    {
        SCOPED_TRACE (useProcessor);
        const auto file = inBank ("Sub Folder/Round Trip.VORNPreset");
        ASSERT_TRUE (writePresetFile (file, r, useProcessor ? &host.processor() : nullptr));

        PresetRecord back;
        ASSERT_TRUE (readPresetFile (file, back));
        EXPECT_EQ (back.name, "Round Trip");
        EXPECT_EQ (back.note, r.note);
        EXPECT_EQ (back.tags, juce::StringArray ({ "warm", "lo fi", "Sub" }));
        EXPECT_EQ (back.fmt, 1);
        EXPECT_EQ (back.params, r.params);
    }

    // Values between the steps of a parameter are written snapped to its range.
    PresetRecord between;
    // 3.14159 comes back as 3.14, the two decimals input is written with in freshValues; 30 comes
    // back as 16 for holdrate.
    between.params = { { "ov_vorn_input_s", 3.14159f }, { "ov_vorn_holdrate_s", 30.0f } };
    const auto file = inBank ("Between.VORNPreset");
    ASSERT_TRUE (writePresetFile (file, between, &host.processor()));
    PresetRecord back;
    ASSERT_TRUE (readPresetFile (file, back));
    EXPECT_EQ (back.params.at ("ov_vorn_input_s"), 3.14f);
    EXPECT_EQ (back.params.at ("ov_vorn_holdrate_s"), 16.0f);
}

// Each case writes a file holding only the old division_s index and checks whether division2_s
// appears and with what value.
TEST_F (PresetFile, OlderFilesAreMigratedOnRead)
{
    struct Case
    {
        const char* what;
        juce::String extras;
        int fmt;
        float division2;     // expected; -1 = absent
        float divisionOld;
    };

    // The first and last cases differ: a missing version code converts 6 to 10, while a code that
    // is present but unreadable copies 6 unchanged. The 66050 case adds no division2_s at all, and
    // division_s itself always stays 6.
    const Case cases[] = {
        { "no version code: legacy index, then moved", "", 1, 10.0f, 6.0f },
        { "version code 66050: read as it stands", "<EXTRA id=\"ov_vorn_versioncode\" value=\"66050\"/>", 1, -1.0f, 6.0f },
        { "1.1 with a version code: moved, not converted", "<EXTRA id=\"ov_vorn_versioncode\" value=\"65792\"/>", 1, 6.0f, 6.0f },
        { "format 2 without a code: moved, not converted", "", 2, 6.0f, 6.0f },
        { "unreadable version code counts as 0", "<EXTRA id=\"ov_vorn_versioncode\" value=\"-5\"/>", 1, 6.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case reuses the same path, so each write replaces the previous case's file.
        const auto file = writeXmlText (inBank ("Old.VORNPreset"),
                                        "<VORN fmt=\"" + juce::String (c.fmt) + "\"><PARAM id=\"ov_vorn_division_s\" value=\"6\"/>"
                                            + c.extras + "</VORN>");
        PresetRecord r;
        ASSERT_TRUE (readPresetFile (file, r));
        EXPECT_EQ (r.params.at ("ov_vorn_division_s"), c.divisionOld);
        if (c.division2 < 0.0f)
            EXPECT_EQ (r.params.count ("ov_vorn_division2_s"), 0u);
        else
            EXPECT_EQ (r.params.at ("ov_vorn_division2_s"), c.division2);
    }
}

// Shows which entries survive a tolerant read: malformed ones are dropped and the rest are kept.
TEST_F (PresetFile, ReadsWhatItCanAndSkipsTheRest)
{
    const auto file = writeXmlText (inBank ("Real Name.VORNPreset"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<VORN fmt=\"1\">"
        "<PARAM id=\"ov_vorn_bits_s\" value=\"3\"/>"
        "<param id=\"ov_vorn_bits_s\" value=\"4\"/>"            // a later child wins, tag in any case
        "<PARAM id=\"ov_vorn_mix_s\" value=\"nan\"/>"
        "<PARAM id=\"ov_vorn_input_s\" value=\"-inf\"/>"
        "<PARAM value=\"1\"/>"
        "<PARAM id=\"ov_vorn_rate_s\"/>"
        "<PARAM id=\"ov_vorn_output_s\" value=\"words\"/>"      // no number reads as 0
        "<EXTRA id=\"vorn_presetname\" value=\"Another Name\"/>"
        "<EXTRA id=\"vorn_presetnote\" value=\"A note\"/>"
        "<EXTRA id=\"vorn_presettags\" value=\"a, ,b,\"/>"
        "<EXTRA id=\"vendor\" value=\"kept\"/>"
        "<EXTRA id=\"ov_vorn_versioncode\" value=\"66050\"/>"
        "<Other/>"
        "</VORN>");

    PresetRecord r;
    ASSERT_TRUE (readPresetFile (file, r));
    EXPECT_EQ (r.name, "Real Name");
    EXPECT_EQ (r.note, "A note");
    EXPECT_EQ (r.tags, juce::StringArray ({ "a", "b" }));
    // Only bits (the lower-case tag's 4, later wins) and output (no number gives 0) remain: nan
    // and -inf are dropped, as are the PARAM without id and the one without value. The name, note
    // and tags EXTRA entries fill their own fields; the vendor EXTRA and the Other element do not
    // reach params.
    EXPECT_EQ (r.params, (ValueMap { { "ov_vorn_bits_s", 4.0f }, { "ov_vorn_output_s", 0.0f } }));
}

// Every case must fail and leave the passed record exactly as it was, so the reader fills its
// output only after a full success.
TEST_F (PresetFile, RefusesDamagedAndForeignFiles)
{
    // Each repetition opens an element whose quoted attribute holds "/>". A scan that ignores
    // quotes would take all 4000 as closed, but they are in fact nested unclosed elements.
    std::string hostile;
    for (int i = 0; i < 4000; ++i)
        hostile += "<a x='/>'>";

    juce::String deep;
    // With the VORN root these 64 openings make 65 levels of nesting.
    for (int i = 0; i < 64; ++i)
        deep << "<a>";

    auto goodBytes = wrapText ("<VORN fmt=\"1\"><PARAM id=\"ov_vorn_bits_s\" value=\"3\"/></VORN>");

    auto badMagic = goodBytes;
    // Changes only the first byte of the magic.
    static_cast<char*> (badMagic.getData())[0] = 'X';

    auto zeroLength = goodBytes;
    // Index 1 of a 32-bit view is bytes 4 to 7, the length field.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;

    auto truncated = goodBytes;
    // Removing 12 bytes cuts the tail of the text and its terminator, so the length field now
    // promises more than follows.
    truncated.setSize (goodBytes.getSize() - 12);

    // The header still describes the small document; only the file size, good bytes plus
    // maxPresetFileBytes spaces, goes past the cap.
    juce::MemoryBlock huge (goodBytes);
    huge.append (juce::String::repeatedString (" ", (int) maxPresetFileBytes).toRawUTF8(), (size_t) maxPresetFileBytes);

    struct Case { const char* what; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "bad magic", badMagic },
        { "empty file", {} },
        { "length field 0", zeroLength },
        { "cut short", truncated },
        { "root tag in another case", wrapText ("<vorn fmt=\"1\"><PARAM id=\"ov_vorn_bits_s\" value=\"3\"/></vorn>") },
        { "foreign root", wrapText ("<PROPERTIES/>") },
        { "65 deep", wrapText ("<VORN>" + deep) },
        { "the quoted-close bypass", wrapText ("<VORN>" + juce::String (hostile)) },
        { "a document type", wrapText ("<!DOCTYPE VORN [<!ENTITY e \"x\">]><VORN/>") },
        { "larger than 1 MiB", huge },
        { "plain XML", juce::MemoryBlock ("<VORN fmt=\"1\"/>", 15) },
    };

    // A sentinel name and param that any partial fill would disturb.
    PresetRecord r;
    r.name = "untouched";
    r.params["x"] = 1.0f;
    const auto before = r.params;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeBytes (inBank ("Bad.VORNPreset"), c.bytes);
        EXPECT_FALSE (readPresetFile (file, r));
        EXPECT_EQ (r.name, "untouched");
        EXPECT_EQ (r.params, before);
    }

    // A missing path, a default-constructed File and a folder named like a preset are refused too.
    EXPECT_FALSE (readPresetFile (inBank ("Missing.VORNPreset"), r));
    EXPECT_FALSE (readPresetFile (juce::File(), r));
    ASSERT_TRUE (inBank ("Folder.VORNPreset").createDirectory().wasOk());
    EXPECT_FALSE (readPresetFile (inBank ("Folder.VORNPreset"), r));

    // The same file with the good bytes reads.
    EXPECT_TRUE (readPresetFile (writeBytes (inBank ("Good.VORNPreset"), goodBytes), r));
}

// Checks that rewrites touch only the note, name and tags entries and leave PARAM text and unknown
// EXTRA entries as they are.
TEST_F (PresetFile, RewritesChangeOnlyTheirEntries)
{
    const auto file = writeXmlText (inBank ("Pad.VORNPreset"),
        "<VORN fmt=\"1\"><PARAM id=\"ov_vorn_bits_s\" value=\"3.000\"/>"
        "<EXTRA id=\"vorn_presetnote\" value=\"old\"/><EXTRA id=\"vendor\" value=\"kept\"/>"
        "<EXTRA id=\"vorn_presetnote\" value=\"duplicate\"/></VORN>");

    // The "Saved in MID mode. " prefix is stripped from the note here; tags are trimmed and joined
    // with ", ", keeping their order, into "b, a".
    ASSERT_TRUE (rewriteNoteAndTags (file, "Saved in MID mode. New note", { "b", " a " }));

    auto xml = readXmlFile (file);
    ASSERT_NE (xml, nullptr);
    // The duplicate note collapses into the first one's place, the vendor entry stays, and the new
    // tags entry is appended last.
    EXPECT_EQ (childTags (*xml), juce::StringArray ({ "PARAM:ov_vorn_bits_s", "EXTRA:vorn_presetnote", "EXTRA:vendor",
                                                      "EXTRA:vorn_presettags" }));
    // The value "3.000" is kept as written rather than reformatted.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"), "3.000");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("value"), "New note");
    EXPECT_EQ (xml->getChildElement (3)->getStringAttribute ("value"), "b, a");

    // Unlike rewriteNoteAndTags, this keeps the note with its prefix, exactly as typed.
    ASSERT_TRUE (rewriteNameNoteTags (file, "Lead", "Saved in MID mode. Kept as typed", {}));
    xml = readXmlFile (file);
    EXPECT_EQ (xml->getChildByAttribute ("id", "vorn_presetname")->getStringAttribute ("value"), "Lead");
    EXPECT_EQ (xml->getChildByAttribute ("id", "vorn_presetnote")->getStringAttribute ("value"), "Saved in MID mode. Kept as typed");

    // A root in another case: the rewrites follow the reader, which does not take it; the
    // file stays as it is.
    const auto lower = writeXmlText (inBank ("Lower.VORNPreset"), "<vorn fmt=\"1\"/>");
    // Compared afterwards to show that neither refused rewrite touched the bytes.
    const auto before = bytesOf (lower);
    PresetRecord r;
    EXPECT_FALSE (readPresetFile (lower, r));
    EXPECT_FALSE (rewriteNameNoteTags (lower, "x", "y", {}));
    EXPECT_FALSE (rewriteNoteAndTags (lower, "y", {}));
    EXPECT_EQ (bytesOf (lower), before);

    EXPECT_FALSE (rewriteNoteAndTags (inBank ("Missing.VORNPreset"), "y", {}));
}

// Text between elements is dropped on the way to the writer, while the elements around it are
// kept.
TEST_F (PresetFile, TextBesideElementsNeverReachesTheWriter)
{
    // JUCE's one-line writer crashes on an element that follows text; a file may hold such text.
    const auto file = writeXmlText (inBank ("Mixed.VORNPreset"),
                                    "<VORN fmt=\"1\">stray text<PARAM id=\"ov_vorn_bits_s\" value=\"3\"/>more"
                                    "<EXTRA id=\"vorn_presetnote\" value=\"n\"/></VORN>");

    ASSERT_TRUE (rewriteNoteAndTags (file, "edited", { "t" }));

    PresetRecord r;
    ASSERT_TRUE (readPresetFile (file, r));
    EXPECT_EQ (r.note, "edited");
    EXPECT_EQ (r.params.at ("ov_vorn_bits_s"), 3.0f);

    // writeXmlFile itself refuses an element holding text, and creates no file.
    juce::XmlElement withText ("VORN");
    withText.addTextElement ("text");
    withText.createNewChildElement ("PARAM");
    EXPECT_FALSE (writeXmlFile (inBank ("Text.VORNPreset"), withText));
    EXPECT_FALSE (inBank ("Text.VORNPreset").exists());
}

// setExtra matches the tag without regard to case but the id exactly: the first match takes the
// value and later matches are removed, while the upper-case id counts as a different entry.
TEST_F (PresetFile, SetExtraKeepsOneEntry)
{
    auto xml = juce::parseXML ("<VORN><EXTRA id=\"vorn_presetnote\" value=\"1\"/><PARAM id=\"x\"/>"
                               "<extra id=\"vorn_presetnote\" value=\"2\"/><EXTRA id=\"vorn_presetnote\" value=\"3\"/>"
                               "<EXTRA id=\"VORN_PRESETNOTE\" value=\"other id\"/></VORN>");
    setExtra (*xml, "vorn_presetnote", "new");
    EXPECT_EQ (childTags (*xml), juce::StringArray ({ "EXTRA:vorn_presetnote", "PARAM:x", "EXTRA:VORN_PRESETNOTE" }));
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"), "new");

    // After the removals three children remain, so the new entry appended at index 3 shows that
    // setExtraInt adds when nothing matches.
    setExtraInt (*xml, "ov_vorn_wwidth", 1200);
    EXPECT_EQ (xml->getChildElement (3)->getStringAttribute ("id"), "ov_vorn_wwidth");
    EXPECT_EQ (xml->getChildElement (3)->getStringAttribute ("value"), "1200");
}

// (double) 0.1f is not exactly 0.1 yet needs 1 decimal, so float noise is absorbed; 1/3 stops at
// 6. 1e-7 gives -1 while the smaller 1e-13 gives 0.
TEST (PresetValueText, DecimalsNeeded)
{
    struct Case { double x; int decimals; };
    const Case cases[] = {
        { (double) 0.1f, 1 }, { (double) 0.01f, 2 }, { 0.125, 3 }, { 1.0, 0 }, { 24.0, 0 }, { 0.0, 0 },
        { -24.0, 0 }, { 1.0 / 3.0, 6 }, { 1.0e-7, -1 }, { 1.0e-13, 0 }, { 2.5, 1 }, { -0.75, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (decimalsNeeded (c.x), c.decimals);
    }
}

// formatDecimals rounds halves away from zero (2.5 to "3", -2.5 to "-3", 0.125 to "0.13") and
// drops the sign of a result that rounds to zero ("-0.001" to "0.00").
TEST (PresetValueText, FormatDecimalsAndTrimmed)
{
    struct Case { double x; int decimals; const char* text; };
    const Case cases[] = {
        { -0.001, 2, "0.00" }, { -0.004, 2, "0.00" }, { -0.005, 2, "-0.01" }, { 0.125, 2, "0.13" },
        { 2.5, 0, "3" }, { -2.5, 0, "-3" }, { 8.0, 1, "8.0" }, { -24.0, 2, "-24.00" }, { 1234567.0, 0, "1234567" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (formatDecimals (c.x, c.decimals), c.text);
    }

    struct Trim { double x; const char* text; };
    // formatTrimmed drops trailing zeros and a bare point, keeps at most 6 decimals, and prints
    // -0.0000001 as "0".
    const Trim trims[] = { { 2.5, "2.5" }, { 3.0, "3" }, { 0.0, "0" }, { -0.0000001, "0" }, { 1.0 / 3.0, "0.333333" },
                           { -12.25, "-12.25" }, { 100.0, "100" } };
    for (const auto& t : trims)
    {
        SCOPED_TRACE (t.x);
        EXPECT_EQ (formatTrimmed (t.x), t.text);
    }
}

// Missing folders on the path are created, but a folder occupying the target path is never
// replaced.
TEST_F (PresetFileWrite, CreatesMissingFoldersAndRefusesAFolderAtTheTarget)
{
    const auto deep = inBank ("New/Deeper/Pad.VORNPreset");
    ASSERT_TRUE (writePresetFile (deep, freshRecord ("Pad"), nullptr));
    EXPECT_TRUE (deep.existsAsFile());

    const auto folder = inBank ("Taken.VORNPreset");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    writeText (folder.getChildFile ("inside.txt"), "inside");

    EXPECT_FALSE (writePresetFile (folder, freshRecord ("Taken"), nullptr));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getChildFile ("inside.txt").loadFileAsString(), "inside");
    // No temporary file remains in the bank after the refusal.
    EXPECT_EQ (temporaryFilesIn (root()), 0);
    EXPECT_EQ (checkWritable (folder), "\"Taken.VORNPreset\" is a folder on disk, not a preset. Move it or remove it, then try again.");
}

// A read-only preset rejects both the full write and the rewrite, and checkWritable names it by
// its name without extension.
TEST_F (PresetFileWrite, ALockedPresetStaysAsItWas)
{
    const auto file = inBank ("Locked.VORNPreset");
    ASSERT_TRUE (writePresetFile (file, freshRecord ("Locked"), nullptr));
    const auto before = bytesOf (file);
    setMode (file, 0444);

    EXPECT_EQ (checkWritable (file), "\"Locked\" is locked (read-only). Unlock it, then save again.");

    auto changed = freshRecord ("Locked");
    changed.params["ov_vorn_bits_s"] = 7.0f;
    EXPECT_FALSE (writePresetFile (file, changed, nullptr));
    EXPECT_FALSE (rewriteNoteAndTags (file, "new", {}));
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_EQ (temporaryFilesIn (root()), 0);

    // Once unlocked it is written, and stays writable.
    setMode (file, 0644);
    ASSERT_TRUE (writePresetFile (file, changed, nullptr));
    EXPECT_NE (bytesOf (file), before);
    EXPECT_EQ (checkWritable (file), "");
}

// Each case runs the same larger write in a child under a different file size limit; every one
// must report failure, keep the target byte for byte and leave no temporary file.
TEST_F (PresetFileWrite, AFailedOrShortWriteLeavesTheTargetByteForByte)
{
    const auto file = inBank ("Target.VORNPreset");
    ASSERT_TRUE (writePresetFile (file, freshRecord ("Target"), nullptr));
    const auto before = bytesOf (file);

    auto bigger = freshRecord ("Target");
    // 60 repetitions of a 19-character string add 1140 bytes, so the new file is more than 100
    // bytes larger than the old one, which the third limit relies on.
    bigger.note = juce::String::repeatedString ("a long description ", 60);
    struct Case { const char* what; rlim_t limit; };
    const Case cases[] = {
        { "the first write fails (file size limit 0)", 0 },
        { "the disk takes only part of the data (limit 100 bytes, no error reported)", 100 },
        { "the disk takes all but the last bytes", (rlim_t) before.getSize() + 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int exitCode = runWithFileSizeLimit (c.limit, [&] { return writePresetFile (file, bigger, nullptr); });
        EXPECT_EQ (exitCode, 1) << "the write reports its failure";
        EXPECT_EQ (bytesOf (file), before);
        EXPECT_EQ (temporaryFilesIn (root()), 0);
    }

    // Without the limit the same write goes through.
    EXPECT_EQ (runWithFileSizeLimit (RLIM_INFINITY, [&] { return writePresetFile (file, bigger, nullptr); }), 0);
    PresetRecord r;
    ASSERT_TRUE (readPresetFile (file, r));
    EXPECT_EQ (r.note, bigger.note);
}

TEST_F (PresetFileWrite, TheTemporaryFileSitsBesideTheTargetWhateverTheName)
{
    // A name beginning with "~" reads as a home folder to JUCE's path handling; a temporary file
    // named through it would land in the host's working directory instead of beside the target.
    // A working directory that no longer exists makes any such detour fail.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The working directory is made and then deleted, so any path resolved against it fails.
    const auto gone = TestSupport::isolatedHome().getChildFile ("gone");
    ASSERT_TRUE (gone.createDirectory().wasOk());
    ASSERT_TRUE (gone.setAsCurrentWorkingDirectory());
    ASSERT_TRUE (gone.deleteRecursively());

    // A leading "~" in the file name is the case under test.
    const auto file = inBank ("~Pad.VORNPreset");
    const bool written = writePresetFile (file, freshRecord ("~Pad"), nullptr);
    const bool rewritten = written && rewriteNoteAndTags (file, "edited", { "warm" });
    // Restores the working directory before any check can end the test, so later tests never run
    // inside a deleted folder.
    ASSERT_TRUE (previous.setAsCurrentWorkingDirectory());

    EXPECT_TRUE (written);
    EXPECT_TRUE (rewritten);
    PresetRecord r;
    ASSERT_TRUE (readPresetFile (file, r));
    EXPECT_EQ (r.name, "~Pad");
    EXPECT_EQ (r.note, "edited");
    EXPECT_EQ (temporaryFilesIn (root()), 0);
}

// The Default preset carries the stored window width over when it is overwritten, and other
// presets do not get it.
TEST_F (PresetFileWrite, OverwritingTheDefaultKeepsItsWindowWidth)
{
    ASSERT_TRUE (writeDefaultWindowWidth (1234));
    ASSERT_TRUE (writePresetFile (defaultPresetFile(), freshRecord ("Default"), nullptr));

    const auto xml = readXmlFile (defaultPresetFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "ov_vorn_wwidth")->getStringAttribute ("value"), "1234");
    EXPECT_EQ (readDefaultWindowWidth(), 1234);

    // Another preset never gets the width.
    ASSERT_TRUE (writePresetFile (inBank ("Other.VORNPreset"), freshRecord ("Other"), nullptr));
    EXPECT_EQ (readXmlFile (inBank ("Other.VORNPreset"))->getChildByAttribute ("id", "ov_vorn_wwidth"), nullptr);
}

TEST_F (PresetFileWrite, ARewriteOfNoteAndTagsNeverUndoesAnotherProgramsRewrite)
{
    const auto file = inBank ("Kit.VORNPreset");
    auto theirs = freshRecord ("Kit");
    theirs.note = "theirs";
    theirs.params["ov_vorn_bits_s"] = 7.0f;

    // Writes another version of the file and gives it a later write time, so it differs from the
    // original in both content and time.
    const auto rewriteOutside = [&]
    {
        ASSERT_TRUE (writePresetFile (file, theirs, nullptr));
        setWriteTimeMs (file, 1700000000900);
    };

    struct Case
    {
        const char* what;
        // Picks the moment the outside write happens.
        bool changeAfterCallersRead;   // else: at the commit, after this function's own read
    };

    for (const auto& c : { Case { "between the caller's read and the rewrite", true },
                           Case { "between the rewrite's read and its commit", false } })
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (writePresetFile (file, freshRecord ("Kit"), nullptr));
        setWriteTimeMs (file, 1700000000100);

        // The identity the caller took at its read; the rewrite compares the file against it.
        const auto identityAtRead = Platform::identityOf (file);
        ASSERT_TRUE (identityAtRead.isNotEmpty());

        // mayCommit runs just before the rewrite commits; the test uses it to land the outside
        // write at that moment.
        WriteCommit commit;
        if (c.changeAfterCallersRead)
            rewriteOutside();
        else
            commit.mayCommit = [&] { rewriteOutside(); return true; };

        // In both timings the rewrite is refused and the outside version stays whole: its note,
        // bits 7, empty tags.
        EXPECT_EQ (rewriteNoteAndTagsWith (file, "mine", { "warm" }, identityAtRead, commit), WriteResult::refused);
        PresetRecord r;
        ASSERT_TRUE (readPresetFile (file, r));
        EXPECT_EQ (r.note, "theirs");
        EXPECT_EQ (r.params.at ("ov_vorn_bits_s"), 7.0f);
        EXPECT_TRUE (r.tags.isEmpty());
        EXPECT_EQ (temporaryFilesIn (root()), 0);
    }

    // The plain rewrite guards its own read the same way; on a quiet disk it writes.
    WriteCommit outsideAtCommit;
    outsideAtCommit.mayCommit = [&] { rewriteOutside(); return true; };
    ASSERT_TRUE (writePresetFile (file, freshRecord ("Kit"), nullptr));
    // An empty identity means there is no caller's read to compare against, yet a change at the
    // commit still refuses.
    EXPECT_EQ (rewriteNoteAndTagsWith (file, "mine", {}, {}, outsideAtCommit), WriteResult::refused);
    EXPECT_TRUE (rewriteNoteAndTags (file, "mine", { "warm" }));
    PresetRecord r;
    ASSERT_TRUE (readPresetFile (file, r));
    EXPECT_EQ (r.note, "mine");
    // bits is 7 because the file last written is the outside version; the rewrite keeps its
    // values.
    EXPECT_EQ (r.params.at ("ov_vorn_bits_s"), 7.0f);
    EXPECT_EQ (r.tags, juce::StringArray ({ "warm" }));
}

// Each mode, including an executable one, must survive both a full overwrite and a rewrite;
// masking with 07777 keeps the permission bits and drops the file type.
TEST_F (PresetFileWrite, OverwritingAndRewritingKeepTheFilesPermissions)
{
    const auto file = inBank ("Shared.VORNPreset");
    ASSERT_TRUE (writePresetFile (file, freshRecord ("Shared"), nullptr));

    for (const int mode : { 0600, 0664, 0640, 0755 })
    {
        SCOPED_TRACE (mode);
        setMode (file, mode);

        ASSERT_TRUE (writePresetFile (file, freshRecord ("Shared"), nullptr));
        struct stat info {};
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ ((int) (info.st_mode & 07777), mode) << "after an overwrite";

        ASSERT_TRUE (rewriteNoteAndTags (file, "edited", { "warm" }));
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ ((int) (info.st_mode & 07777), mode) << "after a rewrite";
    }
}

TEST_F (PresetFileWrite, AFailedWriteSaysWhatTheSystemSaid)
{
    // The Default notice has room for the reason: a full disk and a read-only folder say theirs.
    struct Case
    {
        TestSupport::SmallDisk::Kind kind;
        const char* tmpfsReason;
        const char* limitReason;
    };

    const Case cases[] = {
        { TestSupport::SmallDisk::Kind::fullDisk, "no space left on device", "file too large" },
        { TestSupport::SmallDisk::Kind::readOnly, "read-only file system", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tmpfsReason);
        // The body returns true when the write failed, and packs the message, the temporary file
        // count and whether the Default exists into one string separated by "|".
        const auto outcome = TestSupport::SmallDisk::run (
            root(), c.kind, 0, 0, [] {},
            [] (std::string& text)
            {
                juce::String reason;
                const bool written = writePresetFile (defaultPresetFile(), freshRecord ("Default"), nullptr, &reason);
                text = defaultWriteErrorText (defaultPresetFile(), reason).toStdString() + "|"
                     + std::to_string (temporaryFilesIn (root())) + "|" + (defaultPresetFile().exists() ? "file" : "none");
                return ! written;
            });

        // Skips the case when neither a small filesystem nor a limit could be set up here.
        if (outcome.means == TestSupport::SmallDisk::Means::none)
        {
            std::cout << "skipped: no " << (c.kind == TestSupport::SmallDisk::Kind::readOnly ? "read-only folder" : "full disk")
                      << " could be had here\n";
            continue;
        }

        SCOPED_TRACE (TestSupport::SmallDisk::describe (outcome.means));
        EXPECT_TRUE (outcome.ok) << "the write reports its failure";
        // The reason depends on how the failure was produced: a tmpfs reports the filesystem
        // error, a size limit reports "file too large".
        const auto reason = outcome.means == TestSupport::SmallDisk::Means::tmpfs ? c.tmpfsReason : c.limitReason;
        EXPECT_EQ (outcome.text, "Cannot write the Default to the bank (" + std::string (reason) + ").|0|none");
    }
}

TEST_F (PresetFile, AReadNeverFailsWhileAnotherProgramReplacesTheFile)
{
    // Another instance (or program) replaces presets atomically. A reader that took the size
    // from the path and the bytes from a second open read a complete preset as unreadable
    // when a replacement fell in between.
    const auto file = inBank ("Busy.VORNPreset");
    // Alternating sizes change the file's length at each replacement, so a reader that mixes size
    // and content from two versions would see a mismatch.
    auto small = freshRecord ("Busy");
    auto large = freshRecord ("Busy");
    large.note = juce::String::repeatedString ("a much longer description ", 40);
    ASSERT_TRUE (writePresetFile (file, small, nullptr));

    std::atomic<bool> stop { false };
    // Atomic because the main loop reads the count while the writer thread increments it.
    std::atomic<int> writes { 0 };
    std::thread writer ([&]
    {
        for (int i = 0; ! stop; ++i)
            if (writePresetFile (file, i % 2 == 0 ? large : small, nullptr))
                ++writes;
    });

    int failures = 0, reads = 0;
    // Keeps reading until there have been both 3000 reads and 100 successful replacements, so the
    // two overlap substantially.
    while (reads < 3000 || writes < 100)
    {
        PresetRecord r;
        if (! readPresetFile (file, r))
            ++failures;
        ++reads;
    }

    stop = true;
    writer.join();
    EXPECT_EQ (failures, 0) << "of " << reads << " reads during " << writes.load() << " replacements";
}

// A pipe and a link to a device are refused, while a link to a regular preset is followed.
TEST_F (PresetFile, OnlyRegularFilesAreRead)
{
    // A pipe would block the reader for good, a device would be read until memory runs out.
    const auto pipe = inBank ("Pipe.VORNPreset");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    const auto device = inBank ("Device.VORNPreset");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));

    const auto real = inBank ("Real.VORNPreset");
    ASSERT_TRUE (writePresetFile (real, freshRecord ("Real"), nullptr));
    const auto link = inBank ("Link.VORNPreset");
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    PresetRecord r;
    EXPECT_EQ (readXmlFile (pipe), nullptr);
    EXPECT_EQ (readXmlFile (device), nullptr);
    EXPECT_FALSE (readPresetFile (device, r));
    ASSERT_TRUE (readPresetFile (link, r)) << "a link to a preset is followed";
    EXPECT_EQ (r.note, "Warm");
}

// When an attribute repeats, the first value wins for fmt, for PARAM values and for EXTRA values.
TEST_F (PresetFile, RepeatedAttributesKeepTheFirstForEveryReader)
{
    const auto file = writeXmlText (inBank ("Twice.VORNPreset"),
                                    "<VORN fmt=\"1\" fmt=\"2\"><PARAM id=\"ov_vorn_bits_s\" value=\"3\" value=\"7\"/>"
                                    "<EXTRA id=\"vorn_presetnote\" value=\"first\" value=\"second\"/></VORN>");
    PresetRecord r;
    ASSERT_TRUE (readPresetFile (file, r));
    EXPECT_EQ (r.params.at ("ov_vorn_bits_s"), 3.0f);
    EXPECT_EQ (r.note, "first");
    EXPECT_EQ (r.fmt, 1);

    // A rewrite keeps what the reader took, once.
    ASSERT_TRUE (rewriteNoteAndTags (file, "edited", {}));
    const auto xml = readXmlFile (file);
    ASSERT_NE (xml, nullptr);
    const auto* bits = xml->getChildByAttribute ("id", "ov_vorn_bits_s");
    ASSERT_NE (bits, nullptr);
    // Two attributes remain, id and value, so the rewrite wrote back only the value the reader
    // took.
    EXPECT_EQ (bits->getNumAttributes(), 2);
    EXPECT_EQ (bits->getStringAttribute ("value"), "3");
}

/** Writes preset files for tests/plugin/check_preset_files.py, which parses them with Python's
    own XML parser. Runs only when that script asks for it. */
TEST (PresetFileExport, WritesFilesForTheIndependentParser)
{
    // Without this variable the test is skipped; the directory it names receives the exported
    // files.
    const char* dir = std::getenv ("VORN_EXPORT_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "run by check_preset_files.py";

    const juce::File out (dir);
    TestHost host;

    ASSERT_TRUE (writePresetFile (out.getChildFile ("fresh.VORNPreset"), freshRecord ("Fresh"), &host.processor()));
    ASSERT_TRUE (writePresetFile (out.getChildFile ("plain.VORNPreset"), freshRecord ("Plain"), nullptr));

    // The name and note mix quotes, markup, a literal closing tag, an escaped entity, a tab, a
    // newline and multi-byte UTF-8 so the outside parser must decode every escape.
    PresetRecord tricky;
    tricky.name = juce::String (juce::CharPointer_UTF8 ("Tricky \"one\" <&> \xe2\x80\x94 \xc3\xa4"));
    tricky.note = juce::String (juce::CharPointer_UTF8 ("Line 1\nLine 2\t'quoted' \"double\" </VORN> &amp; \xf0\x9f\x8e\xb9"));
    tricky.tags = { "warm", "lo fi", juce::String (juce::CharPointer_UTF8 ("\xc3\xa4rger")) };
    tricky.params = { { "ov_vorn_input_s", -3.5f }, { "ov_vorn_mix_s", 12.5f } };
    ASSERT_TRUE (writePresetFile (out.getChildFile ("tricky.VORNPreset"), tricky, &host.processor()));

    // The expected name, note and tags go to tricky.json; tags are joined with ", ", the same form
    // the rewrite test reads back.
    juce::DynamicObject::Ptr expected (new juce::DynamicObject());
    expected->setProperty ("name", tricky.name);
    expected->setProperty ("note", tricky.note);
    expected->setProperty ("tags", tricky.tags.joinIntoString (", "));
    // Written without a byte order mark and with plain newlines.
    ASSERT_TRUE (out.getChildFile ("tricky.json").replaceWithText (juce::JSON::toString (juce::var (expected.get())),
                                                                   false, false, "\n"));
}
