// The seed corpora of the fuzzers (fuzz/corpus/state and fuzz/corpus/preset) are real chunks and
// preset files: written by the processor and the preset store, plus hand-made ones for the
// legacy and hostile cases. Each name says what the reader must do with it ("accepted-",
// "read-" or "refused-"), and the first test holds the corpus to that, so that it never rots
// into files the readers refuse for a reason nobody meant.
//
// Regenerate with: vorn_tests --gtest_also_run_disabled_tests --gtest_filter='FuzzCorpus.DISABLED_*'

#include "presets/BankFolders.h"
#include "core/ParamIDs.h"
#include "presets/PresetFile.h"
#include "support/IsolatedHome.h"
#include "support/StateContainer.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;

namespace
{
    // Resolved from the source tree through VORN_SOURCE_DIR, so the tests read the seed folders
    // that sit beside the fuzzers, and the writer test below replaces those same folders.
    const juce::File corpusRoot = juce::File (VORN_SOURCE_DIR).getChildFile ("fuzz/corpus");
    // Prepended to every hand-made document, so the seeds begin the way the processor's own chunks
    // do.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

    using StateContainer::wrap;

    // The value goes into the attribute exactly as given, so texts such as "nan", "inf" or "6"
    // reach the reader unchanged.
    std::string param (const juce::String& id, const std::string& value)
    {
        return "<PARAM id=\"" + id.toStdString() + "\" value=\"" + value + "\"/>";
    }

    std::string extra (const std::string& id, const std::string& value)
    {
        return "<EXTRA id=\"" + id + "\" value=\"" + value + "\"/>";
    }

    // An empty attribute string adds no stray space: document ("VORN", "", x) gives the
    // declaration followed by <VORN>x</VORN>, which StateContainer::wrap then frames.
    juce::MemoryBlock document (const std::string& root, const std::string& attributes, const std::string& children)
    {
        return wrap (declaration + "<" + root + (attributes.empty() ? "" : " " + attributes) + ">" + children + "</" + root + ">");
    }

    // Builds nested <n> elements, each carrying the attribute text. For example, nested (2, "")
    // gives "<n><n></n></n>". Placed under a root, this adds one level of depth per iteration.
    std::string nested (int levels, const std::string& attribute)
    {
        std::string open, close;
        for (int i = 0; i < levels; ++i)
        {
            open += "<n" + attribute + ">";
            close = "</n>" + close;
        }
        return open + close;
    }

    // Searches one level only and drops names that begin with a dot, so every file that remains
    // must carry one of the named prefixes.
    juce::Array<juce::File> seeds (const juce::String& kind)
    {
        auto files = corpusRoot.getChildFile (kind).findChildFiles (juce::File::findFiles, false, "*");
        files.removeIf ([] (const juce::File& f) { return f.getFileName().startsWithChar ('.'); });
        return files;
    }

    // Takes the file's raw bytes, header included, just as a host or the preset store would see
    // them.
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }

    // A successful restore bumps the state generation once. A refused chunk leaves it where it
    // was, so comparing against before + 1 tells the two apart without inspecting the state
    // itself.
    bool restores (PluginProcessor& p, const juce::MemoryBlock& block)
    {
        const int before = p.getStateGeneration();
        p.setStateInformation (block.getData(), (int) block.getSize());
        return p.getStateGeneration() == before + 1;
    }
}

// The lower bound stops an emptied or misplaced corpus folder from passing with no files checked.
TEST (FuzzCorpus, StateSeedsAreAcceptedOrRefusedAsNamed)
{
    const auto files = seeds ("state");
    ASSERT_GE (files.size(), 10);

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.getFileName().toStdString());
        const auto name = f.getFileName();
        ASSERT_TRUE (name.startsWith ("accepted-") || name.startsWith ("refused-"));

        // A fresh host for each seed, so the state restored from one file cannot colour the result
        // for the next.
        TestHost host;
        EXPECT_EQ (restores (host.processor(), bytesOf (f)), name.startsWith ("accepted-"));
    }
}

TEST (FuzzCorpus, PresetSeedsAreReadOrRefusedAsNamed)
{
    // At least eight seeds are required, for the same reason as the state corpus.
    const auto files = seeds ("preset");
    ASSERT_GE (files.size(), 8);

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.getFileName().toStdString());
        const auto name = f.getFileName();
        ASSERT_TRUE (name.startsWith ("read-") || name.startsWith ("refused-"));

        // A fresh record for each file, so fields filled by an earlier seed cannot carry over.
        PresetRecord record;
        EXPECT_EQ (PresetStore::readPresetFile (f, record), name.startsWith ("read-"));
    }
}

// Gtest skips DISABLED_ tests unless asked to run them. This one builds both corpora in memory
// first and only then replaces the folders on disk.
TEST (FuzzCorpus, DISABLED_WriteSeeds)
{
    const auto& oldDiv = ParamIDs::divisionOld;
    std::vector<std::pair<std::string, juce::MemoryBlock>> state;

    {
        TestHost host;
        state.emplace_back ("accepted-fresh", host.saveState());

        auto& p = host.processor();
        // Sets each parameter to the plain value found 37% of the way along its normalisable
        // range. For example, a range of 0 to 100 gets 37. Every control then differs from its
        // default.
        for (const auto& id : p.getParameterIds())
        {
            auto& param = host.parameter (id);
            host.setParameter (id, param.getNormalisableRange().convertFrom0to1 (0.37f));
        }

        // The preset is written, applied and marked as loaded before output is moved. The saved
        // chunk therefore carries loaded-preset keys and also differs from that preset in one
        // control, and the window width rides along as a property of the state tree.
        const auto kit = PresetStore::bankRoot().getChildFile ("Drums/Kit.VORNPreset");
        PresetStore::writePresetFile (kit, p.captureValues ("Kit", {}), &p);
        p.applyPreset (p.captureValues ("Kit", {}), "Kit");
        p.setLoadedPreset (kit, "Kit");
        host.setParameter (ParamIDs::output, 3.5f);
        p.getValueTreeState().state.setProperty (ParamIDs::windowWidth, 1000, nullptr);
        state.emplace_back ("accepted-every-parameter-moved-preset-loaded-one-control-moved", host.saveState());
    }

    const auto vorn = [] (const std::string& attributes, const std::string& children)
    { return document ("VORN", attributes, children); };

    // Hand-made chunks follow: older schema versions, a missing version, a format attribute, and a
    // version code given only as an EXTRA child rather than on the root.
    state.emplace_back ("accepted-schema-15-old-division", vorn ("ov_vorn_version=\"15\"", param (oldDiv, "6")));
    state.emplace_back ("accepted-schema-16-old-division", vorn ("ov_vorn_version=\"16\"", param (oldDiv, "6")));
    state.emplace_back ("accepted-no-version", vorn ("", param (oldDiv, "2.5") + param (ParamIDs::bits, "3")));
    state.emplace_back ("accepted-fmt-2", vorn ("fmt=\"2\"", param (oldDiv, "6")));
    state.emplace_back ("accepted-version-extra", vorn ("", param (oldDiv, "6") + extra ("ov_vorn_versioncode", "66050")));
    state.emplace_back ("accepted-version-code-66048", vorn ("ov_vorn_version=\"17\" ov_vorn_versioncode=\"66048\"", param (oldDiv, "3")));
    // The lower-case root is accepted for host state, while the matching preset seed further down
    // must be refused.
    state.emplace_back ("accepted-lower-case-root", document ("vorn", "ov_vorn_version=\"17\"", param (ParamIDs::output, "-3")));
    state.emplace_back ("accepted-old-slots-and-foreign-content",
                        vorn ("ov_vorn_version=\"17\" custom=\"x\"",
                              "<ABSlots><A x=\"1\"/></ABSlots>" + param (ParamIDs::mix, "40") + "<Custom a=\"b\"/>"));
    // Covers a not-a-number and an infinite value, a parameter given twice, and a baseline entry
    // that is infinite.
    state.emplace_back ("accepted-non-finite-and-repeated",
                        vorn ("ov_vorn_version=\"17\" ov_vorn_versioncode=\"66050\"",
                              param (ParamIDs::output, "nan") + param (ParamIDs::input, "inf") + param (ParamIDs::bits, "3")
                                  + param (ParamIDs::bits, "5")
                                  + "<PresetBaseline><V id=\"ov_vorn_model_s\" v=\"inf\"/><V id=\"ov_vorn_bits_s\" v=\"2\"/>"
                                    "</PresetBaseline>"));
    state.emplace_back ("accepted-baseline-migrated",
                        vorn ("ov_vorn_version=\"16\"",
                              param (oldDiv, "6") + "<PresetBaseline><V id=\"ov_vorn_division_s\" v=\"3\"/></PresetBaseline>"));
    // A loaded name with a control character, a path to a preset that does not exist, and a
    // modification time with a trailing non-digit must all still be accepted.
    state.emplace_back ("accepted-loaded-keys",
                        vorn ("vorn_loadedname=\" Pad\x07\" vorn_loadedpath=\"Drums/Gone.VORNPreset\" vorn_loadedmtime=\"1234567890123x\"",
                              param (ParamIDs::output, "-1")));
    // A loaded path that climbs out of the bank with "..".
    state.emplace_back ("accepted-key-out-of-the-bank",
                        vorn ("vorn_loadedname=\"Out\" vorn_loadedpath=\"../Outside.VORNPreset\"", param (ParamIDs::output, "-1")));
    // Entities, a comment, CDATA and a processing instruction all hold text that looks like
    // markup. None of it may be counted as elements.
    state.emplace_back ("accepted-comment-cdata-entities",
                        vorn ("note=\"&lt;a&gt; &amp; &#233; &#x41;\"",
                              "<!-- <a><b> -->" + param (ParamIDs::output, "-2") + "<n><![CDATA[<c><d>]]></n><?pi <e>?>"));
    // The VORN root plus 63 nested levels makes 64 levels, which must still be accepted.
    state.emplace_back ("accepted-depth-64", vorn ("", param (ParamIDs::output, "-7") + nested (63, "")));
    // The root plus 64 levels makes 65. Each element's attribute value holds "/>", so a scanner
    // that took that text as a self-closing tag would count the depth too low.
    state.emplace_back ("refused-depth-65-hidden-in-values", vorn ("", nested (64, " x=\"/>\"")));
    state.emplace_back ("refused-other-root", document ("Other", "", param (ParamIDs::output, "-7")));
    // An internal DOCTYPE entity that expands to markup must be refused outright.
    state.emplace_back ("refused-doctype",
                        wrap (declaration + "<!DOCTYPE VORN [<!ENTITY e \"<a>\">]><VORN>&e;</VORN>"));
    {
        auto bad = vorn ("", param (ParamIDs::output, "-7"));
        // Changes the second byte of the framed block, which the seed name marks as part of the
        // magic.
        static_cast<char*> (bad.getData())[1] = 'X';
        state.emplace_back ("refused-bad-magic", bad);
    }

    std::vector<std::pair<std::string, juce::MemoryBlock>> preset;
    {
        TestHost host;
        auto& p = host.processor();
        // Presets are written under the isolated home, so seed generation never touches the user's
        // own folders.
        const auto scratch = TestSupport::isolatedHome().getChildFile ("seeds");
        scratch.createDirectory();

        // ASSERT_TRUE inside the lambda returns only from the lambda. A failed write therefore
        // skips that seed and marks the test failed, but the loop that writes the folders still
        // runs.
        const auto written = [&] (const std::string& name, const PresetRecord& r, const ParameterRanges* with)
        {
            const auto f = scratch.getChildFile (juce::String (name) + ".VORNPreset");
            ASSERT_TRUE (PresetStore::writePresetFile (f, r, with));
            preset.emplace_back (name, bytesOf (f));
        };

        // The same values are written with and without parameter ranges, covering both paths
        // through writePresetFile.
        written ("read-fresh-values-with-processor", p.captureValues ("Fresh", {}), &p);
        written ("read-fresh-values-without-processor", p.captureValues ("Fresh", {}), nullptr);

        host.setParameter (ParamIDs::model, 2.0f);
        host.setParameter (ParamIDs::holdRate, 3.3f);
        host.setParameter (ParamIDs::input, -7.25f);
        // A non-ASCII name and a note with quotes, an ampersand and angle brackets exercise
        // escaping. The tags include one padded with spaces.
        auto r = p.captureValues (juce::String (juce::CharPointer_UTF8 ("Wärm \xe2\x80\x94 MID")),
                                  juce::String (juce::CharPointer_UTF8 ("Saved in MID mode. Café, \"quoted\" & <angled>")));
        r.tags = { "Drums", "Lo-Fi", "  spaced  " };
        written ("read-moved-values-note-tags", r, &p);
    }

    const auto presetDoc = [] (const std::string& root, const std::string& attributes, const std::string& children)
    { return document (root, attributes, children); };

    // Legacy format 1, with the preset name carried as an EXTRA child.
    preset.emplace_back ("read-legacy-old-division", presetDoc ("VORN", "fmt=\"1\"", param (oldDiv, "6") + extra ("vorn_presetname", "Old")));
    preset.emplace_back ("read-version-66050-old-division",
                         presetDoc ("VORN", "fmt=\"1\"", param (oldDiv, "6") + extra ("ov_vorn_versioncode", "66050")));
    // Unknown EXTRA ids and a foreign element must be tolerated in format 2.
    preset.emplace_back ("read-fmt-2-unknown-extra",
                         presetDoc ("VORN", "fmt=\"2\"", param (ParamIDs::bits, "4") + extra ("ov_vorn_wwidth", "1200")
                                                             + extra ("something_else", "x") + "<Other/>"));
    // Adds a PARAM with no id, and a tag list with empty entries and padding, to the non-finite
    // and repeated values.
    preset.emplace_back ("read-non-finite-and-repeated",
                         presetDoc ("VORN", "", param (ParamIDs::mix, "nan") + param (ParamIDs::bits, "3") + param (ParamIDs::bits, "5")
                                                    + "<PARAM value=\"1\"/>" + extra ("vorn_presettags", ",a,, b ,")));
    preset.emplace_back ("refused-lower-case-root", presetDoc ("vorn", "fmt=\"1\"", param (ParamIDs::bits, "4")));
    // The root plus 64 nested levels gives 65, one more than the preset reader allows.
    preset.emplace_back ("refused-depth-65", presetDoc ("VORN", "", nested (64, "")));
    {
        auto zeroLength = presetDoc ("VORN", "", param (ParamIDs::bits, "4"));
        // Zeroes bytes 4 to 7 of the framed block, the field that the seed name calls the length.
        for (int i = 4; i < 8; ++i)
            static_cast<char*> (zeroLength.getData())[i] = 0;
        preset.emplace_back ("refused-zero-length-field", zeroLength);
    }

    // Each folder is deleted and recreated, so seeds dropped from this list also vanish from disk.
    // State seeds get .bin and preset seeds get .VORNPreset.
    for (const auto& [kind, list] : { std::make_pair ("state", &state), std::make_pair ("preset", &preset) })
    {
        const auto folder = corpusRoot.getChildFile (kind);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        for (const auto& [name, bytes] : *list)
            ASSERT_TRUE (folder.getChildFile (juce::String (name) + (juce::String (kind) == "state" ? ".bin" : ".VORNPreset"))
                             .replaceWithData (bytes.getData(), bytes.getSize()));
    }
}
