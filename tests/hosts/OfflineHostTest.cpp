// The offline host (vorn_render) drives the built VST3 and LV2 binaries through JUCE's plug-in
// hosting; what it renders must be exactly what the processor renders in this process.

#include "hosts/RenderTool.h"
#include "support/RawNames.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vorn;

namespace
{
    /** One parameter setting, as the tool is told it (name and text) and as the test host sets
        it (ID and plain value). */
    struct Setting
    {
        // name and text become the tool's "--param NAME=TEXT" argument, and id and plain go to
        // TestHost::setParameter. The two halves must mean the same value, or the bit-identical
        // check fails on a correct host.
        const char* name;
        const char* text;
        const char* id;
        float plain;
    };

    // One hosting scenario, run once through the vorn_render tool and once in this process. Every
    // field reaches both paths, through toolArguments and renderInProcess, so a field added here
    // must be handled in both or the two renders stop describing the same run.
    struct HostCase
    {
        // Used both as the gtest case name, through the name generator of
        // INSTANTIATE_TEST_SUITE_P, and by PrintTo, so it must be a valid test name: letters and
        // digits only, unique within the table.
        const char* label;
        // true selects the LV2 bundle and wrapperType_LV2; false selects the VST3 bundle and
        // wrapperType_VST3.
        bool lv2;
        // 64 renders the reference through double buffers and passes "--precision 64"; any other
        // value renders in float.
        int precision;
        int channels;
        int blockSize;
        // Also fixes the input's length through testSignal, which makes 0.75 s: 36000 samples at
        // 48000 Hz, 33075 at 44100 Hz.
        double sampleRate;
        std::vector<Setting> settings;
        double tempo = 0.0;        // 0: no play head
        // Start position in quarter notes. The tool is given it only when tempo is positive, while
        // the in-process play head always receives it but is present only then.
        double ppq = 0.0;
        // Transport state while the input itself renders. The pre-roll always runs stopped, in
        // both paths.
        bool playing = false;
        // Seconds of silence rendered before the input, with the output discarded. For example,
        // 0.1 s at 48000 Hz is 4800 samples, and 0 gives a buffer of zero samples.
        double prerollSeconds = 0.0;
    };

    // gtest names a failing case by its label rather than by a dump of its bytes.
    void PrintTo (const HostCase& c, std::ostream* os) { *os << c.label; }

    // Plain values of choices are item indices. "12 bit" is 4 because the Bits list runs 24, 20,
    // 16, 14, 12, and "SP-1200" is 1 in Linear, SP-1200, M.93, ZX Spectrum 128, as the LV2 listing
    // test further down shows.
    const std::vector<Setting> crushed {
        { "Input", "-6 dB", "ov_vorn_input_s", -6.0f },
        { "Output", "3.5", "ov_vorn_output_s", 3.5f },
        { "Mix", "25", "ov_vorn_mix_s", 25.0f },
        { "Model", "SP-1200", "ov_vorn_model_s", 1.0f },
        { "Bits", "12 bit", "ov_vorn_bits_s", 4.0f },
        { "Rate", "8 kHz", "ov_vorn_rate_s", 7.0f },
    };

    // Switches are given as the text OFF or ON and the plain value 0 or 1.
    const std::vector<Setting> heldAndDry {
        { "Input", "4.5", "ov_vorn_input_s", 4.5f },
        { "Output", "-2.25", "ov_vorn_output_s", -2.25f },
        { "Mix", "60", "ov_vorn_mix_s", 60.0f },
        { "Transformers", "OFF", "ov_vorn_transformers_b", 0.0f },
        { "Hold", "Free", "ov_vorn_hold_s", 1.0f },
        { "Hold Rate", "4.5", "ov_vorn_holdrate_s", 4.5f },
        { "Segment", "30", "ov_vorn_holdsegment_s", 30.0f },
        { "Match", "ON", "ov_vorn_match_b", 1.0f },
    };

    // Hold set to Sync depends on the play head, so these settings appear only in cases that give
    // a tempo, ppq and a playing transport.
    const std::vector<Setting> synced {
        { "Input", "-3", "ov_vorn_input_s", -3.0f },
        { "Hold", "Sync", "ov_vorn_hold_s", 2.0f },
        { "Division", "1/8", "ov_vorn_division2_s", 7.0f },
        { "Model", "M.93", "ov_vorn_model_s", 2.0f },
        { "Multiply", "4x", "ov_vorn_multiply_s", 2.0f },
    };

    // Even bypassed, the test requires the reference to differ from the input by more than 0.01,
    // so bypass must not hand the input back sample for sample.
    const std::vector<Setting> bypassed {
        { "Input", "4.5", "ov_vorn_input_s", 4.5f },
        { "Mix", "40", "ov_vorn_mix_s", 40.0f },
        { "Bypass", "ON", "ov_vorn_bypass_b", 1.0f },
    };

    // Fields left out keep their defaults: no play head, stopped, no pre-roll. The odd block of
    // 333 does not divide 33075 samples (99 full blocks and 108 left over), so a short last block
    // is exercised. The LV2 cases stay at 32 bits and stereo because the tool refuses LV2 at 64
    // bits or in mono; see the refusals below.
    const HostCase hostCases[] = {
        { "Vst3Float", false, 32, 2, 512, 48000.0, crushed },
        { "Vst3DoubleOddBlocks", false, 64, 2, 333, 44100.0, heldAndDry },
        { "Vst3MonoSyncedWithPreroll", false, 32, 1, 128, 48000.0, synced, 96.0, 2.0, true, 0.1 },
        { "Vst3Bypassed", false, 32, 2, 256, 48000.0, bypassed },
        { "Lv2Float", true, 32, 2, 512, 48000.0, crushed },
        { "Lv2SmallBlocks", true, 32, 2, 64, 44100.0, heldAndDry },
        { "Lv2SyncedWithPreroll", true, 32, 2, 480, 48000.0, synced, 96.0, 2.0, true, 0.1 },
        { "Lv2Bypassed", true, 32, 2, 256, 48000.0, bypassed },
    };

    /** Three quarters of a second of tones and noise, different in each channel. */
    juce::AudioBuffer<float> testSignal (double sampleRate, int channels)
    {
        // Truncated toward zero, so a rate whose three quarters is fractional loses the fraction.
        const int n = (int) (0.75 * sampleRate);
        juce::AudioBuffer<float> signal (channels, n);
        // A fixed seed makes every call return the same samples, which matters where the signal is
        // made twice, as in the saved-state test.
        juce::Random random (42);

        // One generator is drawn from channel after channel, so each channel gets its own noise,
        // and the first tone rises by 110 Hz per channel: 220 Hz on the left, 330 Hz on the right.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const double t = i / sampleRate;
                // The peak stays at or below 0.3 + 0.1 + 0.05 = 0.45, well inside full scale, so
                // no sample is clipped when written to the file.
                const double v = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * c) * t)
                                 + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 3170.0 * t)
                                 + 0.05 * (random.nextDouble() * 2.0 - 1.0);
                signal.setSample (c, i, (float) v);
            }

        return signal;
    }

    template <typename Sample>
    void renderIn (TestHost& host, juce::AudioBuffer<float>& audio, int blockSize)
    {
        // A copy in the render precision. Float converts to double exactly, so the 64-bit path
        // starts from the same input values.
        juce::AudioBuffer<Sample> work (audio.getNumChannels(), audio.getNumSamples());
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                work.setSample (c, i, (Sample) audio.getSample (c, i));

        // TestHost receives the whole buffer together with the block size.
        host.render (work, blockSize);

        // Converted back to float so that comparisons always take place on float samples, whatever
        // the render precision.
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, (float) work.getSample (c, i));
    }

    /** What the processor renders in this process when a host makes the same calls as JUCE's
        VST3 or LV2 hosting does for the tool. */
    juce::AudioBuffer<float> renderInProcess (const HostCase& c, const juce::AudioBuffer<float>& input)
    {
        // The wrapper type matches the format the tool hosts, so the processor takes the same
        // wrapper-dependent paths in both renders.
        TestHost host (c.lv2 ? juce::AudioProcessor::wrapperType_LV2 : juce::AudioProcessor::wrapperType_VST3);
        auto& head = host.playHead();
        // A play head exists only when the case sets a tempo, which mirrors toolArguments passing
        // --tempo only then.
        head.present = c.tempo > 0.0;
        head.bpm = c.tempo;
        head.ppq = c.ppq;
        // Stopped for the pre-roll; the transport starts only for the input.
        head.playing = false;

        // Set before prepare, so that anything the processor decides while preparing already sees
        // the offline flag.
        host.processor().setNonRealtime (true);
        // EXPECT rather than ASSERT because this helper returns a buffer, and ASSERT only works in
        // functions returning void.
        EXPECT_TRUE (host.prepare (c.sampleRate, c.blockSize, c.channels));

        // JUCE's LV2 host builds a new instance in prepareToPlay and restores the old one's
        // state into it, after the plug-in has prepared itself.
        if (c.lv2)
            host.restoreState (host.saveState());

        // Applied after prepare and after the LV2 state round trip, so the restore cannot
        // overwrite these values.
        for (const auto& s : c.settings)
            host.setParameter (s.id, s.plain);

        // Chooses the sample type once per case, so the pre-roll and the input render at the same
        // precision.
        const auto render = [&] (juce::AudioBuffer<float>& audio)
        {
            if (c.precision == 64)
                renderIn<double> (host, audio, c.blockSize);
            else
                renderIn<float> (host, audio, c.blockSize);
        };

        // Pre-roll length rounded to the nearest sample. For example, 0.1 × 48000 is 4800.
        juce::AudioBuffer<float> silence (c.channels, (int) std::llround (c.prerollSeconds * c.sampleRate));
        silence.clear();
        // The output is thrown away; only the processor's state carries over into the input
        // render.
        render (silence);

        head.playing = c.playing;
        // Processed in place on a copy, so the caller's input stays unchanged and can be compared
        // with the result.
        juce::AudioBuffer<float> output (input);
        render (output);
        return output;
    }

    // Builds the command line for one case: plugin, files, block size, precision and channels
    // always, then the optional settings and transport.
    juce::StringArray toolArguments (const HostCase& c, const juce::File& in, const juce::File& out)
    {
        juce::StringArray args { "--plugin",
                                 (c.lv2 ? RenderTool::lv2Bundle() : RenderTool::vst3Bundle()).getFullPathName(),
                                 "--input", in.getFullPathName(),
                                 "--output", out.getFullPathName(),
                                 "--block", juce::String (c.blockSize),
                                 "--precision", juce::String (c.precision),
                                 "--channels", juce::String (c.channels) };

        // Each setting is given by its display name and text, so the tool has to parse the text
        // into the same value that setParameter receives as a plain number.
        for (const auto& s : c.settings)
            args.addArray ({ "--param", juce::String (s.name) + "=" + s.text });

        // ppq travels only together with a tempo, because the tool has no play head without one.
        if (c.tempo > 0.0)
            args.addArray ({ "--tempo", juce::String (c.tempo), "--ppq", juce::String (c.ppq) });
        // The refusal PlayingWithoutTempo shows the tool rejects --playing on its own; the cases
        // here pair it with a tempo.
        if (c.playing)
            args.add ("--playing");
        // Omitted at zero, which matches an empty pre-roll buffer in process.
        if (c.prerollSeconds > 0.0)
            args.addArray ({ "--preroll", juce::String (c.prerollSeconds) });

        return args;
    }

    // mismatches counts samples that are not bit-equal, largest is the biggest absolute
    // difference, and firstIndex is the earliest differing sample index in any channel, or -1 when
    // there is none.
    struct Difference
    {
        int mismatches = 0;
        float largest = 0.0f;
        int firstIndex = -1;
    };

    // Exact comparison with no tolerance. The loop runs over a's channels and samples, so b must
    // have at least as many of each.
    Difference compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        Difference d;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const float x = a.getSample (c, i), y = b.getSample (c, i);
                if (x != y)
                {
                    ++d.mismatches;
                    d.largest = std::max (d.largest, std::abs (x - y));
                    // Keeps the smallest index across channels, since a later channel can differ
                    // earlier than the one that first set it.
                    if (d.firstIndex < 0 || i < d.firstIndex)
                        d.firstIndex = i;
                }
            }
        return d;
    }

    // Parameterised over hostCases.
    class OfflineHostRendersLikeInProcess : public ::testing::TestWithParam<HostCase> {};
}

// The plug-in binaries and this test program link the same compiled engine and processor, the
// hosts only copy float samples and hand over parameter values that the plug-in snaps onto the
// same legal values, so a faithful host path gives bit-identical output: any difference means
// the plug-in saw another value, block partition, transport or state than this process did.
TEST_P (OfflineHostRendersLikeInProcess, BitIdentical)
{
    // The tool is optional in the build, so the test is skipped instead of failing when it is
    // missing.
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    const auto& c = GetParam();
    RenderTool::Scratch scratch;
    // Scratch files for one case, created in a folder that the Scratch object owns.
    const auto in = scratch.file ("in.wav"), out = scratch.file ("out.wav");
    const auto input = testSignal (c.sampleRate, c.channels);
    RenderTool::writeWav (in, input, c.sampleRate);

    // A non-zero exit stops the test here and prints the tool's output.
    const auto result = RenderTool::run (toolArguments (c, in, out));
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The file's rate, channel count and length must match the input before a sample-by-sample
    // comparison means anything.
    double rate = 0.0;
    const auto hosted = RenderTool::readWav (out, &rate);
    ASSERT_EQ (rate, c.sampleRate);
    ASSERT_EQ (hosted.getNumChannels(), c.channels);
    ASSERT_EQ (hosted.getNumSamples(), input.getNumSamples());

    // The same input, rendered in process with the same settings, block size and transport.
    const auto reference = renderInProcess (c, input);

    // The settings must change the signal, or the comparison would prove nothing.
    EXPECT_GT (compare (reference, input).largest, 0.01f);

    // Zero mismatches is required; on failure the message reports the count, the largest
    // difference and the first sample index.
    const auto d = compare (hosted, reference);
    EXPECT_EQ (d.mismatches, 0) << d.mismatches << " samples differ, by up to " << d.largest
                                << ", the first at sample " << d.firstIndex;
}

INSTANTIATE_TEST_SUITE_P (Hosts, OfflineHostRendersLikeInProcess, ::testing::ValuesIn (hostCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.label); });

//==============================================================================
namespace
{
    // A request the tool must refuse, the exit status it must return and a piece of text its
    // output must contain.
    struct Refusal
    {
        const char* label;
        bool lv2;
        std::vector<const char*> args;
        int exitCode;
        const char* says;
    };

    // Names a failing case by its label.
    void PrintTo (const Refusal& r, std::ostream* os) { *os << r.label; }

    // Status 2 belongs to malformed command lines (a bad option, a missing value, a block of 0,
    // --playing without --tempo). Status 1 belongs to well-formed requests the plug-in cannot
    // honour (an unknown name, a value out of range, a choice item that does not exist, LV2 at 64
    // bits or in mono).
    const Refusal refusals[] = {
        { "UnknownParameter", false, { "--param", "Loudness=3" }, 1, "no parameter named \"Loudness\"" },
        { "ValueOutOfRange", false, { "--param", "Input=30" }, 1, "out of range" },
        { "UnknownItem", true, { "--param", "Bits=13 bit" }, 1, "not one of 24 bit, 20 bit" },
        { "NotANumber", false, { "--param", "Mix=lots" }, 1, "Mix=lots: not a number" },
        { "Lv2In64Bit", true, { "--precision", "64" }, 1, "cannot process 64-bit samples" },
        { "Lv2Mono", true, { "--channels", "1" }, 1, "does not accept mono buses" },
        { "BadBlockSize", false, { "--block", "0" }, 2, "--block wants a whole number from 1" },
        { "ParamWithoutValue", false, { "--param", "Input" }, 2, "--param wants NAME=VALUE" },
        { "PlayingWithoutTempo", false, { "--playing" }, 2, "need --tempo" },
        { "UnknownOption", false, { "--loud" }, 2, "unknown argument \"--loud\"" },
    };

    class OfflineHostRefuses : public ::testing::TestWithParam<Refusal> {};
}

TEST_P (OfflineHostRefuses, WithAReasonAndAnExitStatus)
{
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    const auto& r = GetParam();
    RenderTool::Scratch scratch;
    // A generated 0.1 s sine replaces an input file, so each case differs from a working run only
    // in its own arguments.
    juce::StringArray args { "--plugin", (r.lv2 ? RenderTool::lv2Bundle() : RenderTool::vst3Bundle()).getFullPathName(),
                             "--signal", "sine", "--duration", "0.1",
                             "--output", scratch.file ("out.wav").getFullPathName() };
    for (const auto* a : r.args)
        args.add (a);

    const auto result = RenderTool::run (args);
    EXPECT_EQ (result.exitCode, r.exitCode) << result.output;
    EXPECT_TRUE (result.output.contains (r.says)) << result.output;
    // A refused run must leave no output file behind.
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}

INSTANTIATE_TEST_SUITE_P (Hosts, OfflineHostRefuses, ::testing::ValuesIn (refusals),
                          [] (const auto& testInfo) { return std::string (testInfo.param.label); });

// Each broken or unusable --plugin argument must end with status 1 and a message naming the cause.
TEST (OfflineHost, SaysWhyAPluginDoesNotLoad)
{
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    RenderTool::Scratch scratch;
    // A .vst3 folder with no binary inside it.
    const auto empty = scratch.file ("Empty.vst3");
    ASSERT_TRUE (empty.createDirectory());
    // The binary sits where the expected layout places it but holds text, so it is found yet fails
    // to load; create() also makes the folders above it.
    const auto broken = scratch.file ("Broken.vst3/Contents/x86_64-linux/Broken.so");
    ASSERT_TRUE (broken.create());
    ASSERT_TRUE (broken.replaceWithText ("not an ELF file"));
    const auto input = scratch.file ("in.wav");
    RenderTool::writeWav (input, testSignal (48000.0, 2), 48000.0);

    // Each case gets "--output" appended, and every one expects status 1.
    const struct { juce::StringArray args; const char* says; } cases[] = {
        { { "--plugin", scratch.file ("Missing.vst3").getFullPathName() }, "does not exist" },
        { { "--plugin", empty.getFullPathName() }, "holds no Contents/<architecture>-linux/<name>.so" },
        { { "--plugin", scratch.file ("Broken.vst3").getFullPathName() }, "Broken.so does not load" },
        { { "--plugin", scratch.file ("Missing.lv2").getFullPathName() }, "does not exist or is not a folder" },
        { { "--plugin", "urn:orvane:no-such-plugin" }, "no LV2 plug-in with the URI" },
        { { "--plugin", input.getFullPathName() }, "cannot tell the plug-in format" },
        { { "--plugin", RenderTool::vst3Bundle().getFullPathName(), "--input", input.getFullPathName(),
            "--rate", "44100" }, "does not resample" },
    };

    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({ "--output", scratch.file ("out.wav").getFullPathName() });
        const auto result = RenderTool::run (args);
        EXPECT_EQ (result.exitCode, 1) << c.says << "\n" << result.output;
        EXPECT_TRUE (result.output.contains (c.says)) << result.output;
    }
}

// A copy installed in ~/.lv2 comes first in an LV2 search; asked for a bundle, the tool must
// still load that bundle and not the installed copy.
TEST (OfflineHost, LoadsTheLv2BundleAskedForNotAnInstalledCopy)
{
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    RenderTool::Scratch scratch;
    // A copy placed under a scratch HOME, which the tool is given as its HOME below.
    const auto installed = scratch.file ("home/.lv2/Vorn.lv2");
    ASSERT_TRUE (RenderTool::lv2Bundle().copyDirectoryTo (installed));
    // Only the bundle's top-level .so files (the search is not recursive) are overwritten with
    // text, so loading the installed copy would fail.
    for (const auto& binary : installed.findChildFiles (juce::File::findFiles, false, "*.so"))
        ASSERT_TRUE (binary.replaceWithText ("a broken install"));

    const auto result = RenderTool::run ({ "--plugin", RenderTool::lv2Bundle().getFullPathName(), "--signal", "sine",
                                           "--duration", "0.2", "--output", scratch.file ("out.wav").getFullPathName() },
                                         { "HOME=" + scratch.file ("home").getFullPathName() });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    // The tool must report loading from the bundle path that was asked for.
    EXPECT_TRUE (result.output.contains ("in " + RenderTool::lv2Bundle().getFullPathName())) << result.output;
}

// An LV2 plug-in named by its URI is looked up where LV2 hosts look: ~/.lv2 first.
TEST (OfflineHost, FindsAnInstalledLv2ByItsUri)
{
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    RenderTool::Scratch scratch;
    // An intact copy this time, reached only through the URI lookup.
    const auto installed = scratch.file ("home/.lv2/Vorn.lv2");
    ASSERT_TRUE (RenderTool::lv2Bundle().copyDirectoryTo (installed));

    const auto result = RenderTool::run ({ "--plugin", "urn:orvane:vorn", "--signal", "sine", "--duration", "0.2",
                                           "--output", scratch.file ("out.wav").getFullPathName() },
                                         { "HOME=" + scratch.file ("home").getFullPathName() });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    // The URI must resolve to the copy under the scratch HOME's .lv2.
    EXPECT_TRUE (result.output.contains ("urn:orvane:vorn in " + installed.getFullPathName())) << result.output;
}

// Names in the bank that are no text (an overlong form, a surrogate, a cut sequence) are left
// out by every listing, the first use's tidy-up of the bank included: a host loads the plug-in
// beside them, before and after the Default is written.
TEST (OfflineHost, LoadsBesideBankNamesThatAreNoText)
{
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    // Runs the same bank setup once for each format, each with its own scratch folder and home.
    for (const bool lv2 : { false, true })
    {
        SCOPED_TRACE (lv2 ? "LV2" : "VST3");
        RenderTool::Scratch scratch;
        const auto home = scratch.file ("home");
        // The bank folder under the scratch home, where the unusable names are placed.
        const auto bank = home.getChildFile ("Documents/Orvane/Vorn/Presets");
        ASSERT_TRUE (bank.createDirectory());

        // Made and removed by their bytes, before the scratch folder goes with JUCE's listing.
        TestSupport::RawEntries raw;
        for (const auto& n : TestSupport::unusableNames())
        {
            const auto at = TestSupport::RawEntries::path (bank, n.bytes);
            // Names containing the preset extension are made as files and the rest as folders, so
            // both kinds of listing meet them.
            ASSERT_TRUE (n.bytes.find (".VORNPreset") != std::string::npos ? raw.file (at) : raw.folder (at)) << n.what;
        }

        // The first run finds no Default and writes one; the second loads beside the Default the
        // first run wrote.
        for (const auto* run : { "without a Default", "with the Default the first run wrote" })
        {
            const auto result = RenderTool::run ({ "--plugin", (lv2 ? RenderTool::lv2Bundle() : RenderTool::vst3Bundle()).getFullPathName(),
                                                   "--signal", "silence", "--duration", "0.01",
                                                   "--output", scratch.file ("out.wav").getFullPathName() },
                                                 { "HOME=" + home.getFullPathName() });
            EXPECT_EQ (result.exitCode, 0) << run << "\n" << result.output;
        }
        // The first run wrote its Default despite the unusable entries beside it.
        EXPECT_TRUE (bank.getChildFile ("Default.VORNPreset").existsAsFile());
    }
}

// The state saved after a render comes back in a new instance of the same binary: restored
// before preparing, it renders exactly what the same settings given directly render once both
// have settled over the same pre-roll.
TEST (OfflineHost, SavedStateRestoresThroughBothFormats)
{
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    // The same round trip through each bundle, each with its own scratch folder.
    for (const auto& bundle : { RenderTool::vst3Bundle(), RenderTool::lv2Bundle() })
    {
        SCOPED_TRACE (bundle.getFileName());
        RenderTool::Scratch scratch;
        const auto state = scratch.file ("state.bin");
        const auto input = scratch.file ("in.wav");
        RenderTool::writeWav (input, testSignal (48000.0, 2), 48000.0);

        // Values that are not defaults, so both the restored and the directly given settings
        // change the sound.
        const juce::StringArray settings { "--param", "Input=-7.5", "--param", "Mix=33.3", "--param", "Output=-12" };
        // Every render gets the same input and the same 0.1 s pre-roll, so any difference comes
        // from the settings alone.
        const auto render = [&] (const juce::String& name, const juce::StringArray& extra)
        {
            juce::StringArray args { "--plugin", bundle.getFullPathName(), "--input", input.getFullPathName(),
                                     "--preroll", "0.1", "--output", scratch.file (name).getFullPathName() };
            args.addArray (extra);
            const auto result = RenderTool::run (args);
            EXPECT_EQ (result.exitCode, 0) << result.output;
            return RenderTool::readWav (scratch.file (name));
        };

        auto saveArgs = settings;
        saveArgs.addArray ({ "--save-state", state.getFullPathName() });
        render ("saved.wav", saveArgs);
        // An empty file would mean no state was saved.
        ASSERT_GT (state.getSize(), 0);

        // restored loads the state, direct repeats the settings and plain uses neither; plain
        // shows whether the state carried anything.
        const auto restored = render ("restored.wav", { "--load-state", state.getFullPathName() });
        const auto direct = render ("direct.wav", settings);
        const auto plain = render ("plain.wav", {});

        const auto d = compare (restored, direct);
        EXPECT_EQ (d.mismatches, 0) << "up to " << d.largest << ", from sample " << d.firstIndex;
        // Without this check, a state that restored nothing would pass only if the settings had no
        // effect.
        EXPECT_GT (compare (restored, plain).largest, 0.01f) << "the state carried nothing";
    }

    // A VST3 host reads the restored values back from the plug-in at once.
    RenderTool::Scratch scratch;
    const auto state = scratch.file ("state.bin");
    // Settings given as text, saved to a file.
    const auto saved = RenderTool::run ({ "--plugin", RenderTool::vst3Bundle().getFullPathName(), "--signal", "noise",
                                          "--duration", "0.1", "--output", scratch.file ("out.wav").getFullPathName(),
                                          "--param", "Model=ZX Spectrum 128", "--param", "Hold Rate=2.5",
                                          "--save-state", state.getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    // Listing parameters after loading the state shows whether the host reads the restored values
    // back from the plug-in.
    const auto listed = RenderTool::run ({ "--plugin", RenderTool::vst3Bundle().getFullPathName(), "--list-params",
                                           "--load-state", state.getFullPathName() });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    // The restored item is listed by its text, and the rate with its unit.
    EXPECT_TRUE (listed.output.contains ("\"Model\": ZX Spectrum 128")) << listed.output;
    EXPECT_TRUE (listed.output.contains ("\"Hold Rate\": 2.5 Hz")) << listed.output;
}

// LV2 hosts show and send the items of a choice through its scale points; they must be the
// item indices that the plug-in's range and its parameter messages use.
TEST (OfflineHost, Lv2HostsSeeEveryChoiceItemInOrder)
{
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    // The two choices are set by item text, then listed.
    const auto result = RenderTool::run ({ "--plugin", RenderTool::lv2Bundle().getFullPathName(), "--list-params",
                                           "--param", "Model=M.93", "--param", "Rate=26.04 kHz" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // Each listing line shows the current item and then all items in order. The Rate and Division
    // lines are prefixes, so only their first items are checked.
    for (const auto* line : { "\"Model\": M.93  [Linear | SP-1200 | M.93 | ZX Spectrum 128]",
                              "\"Bits\": 16 bit  [24 bit | 20 bit | 16 bit | 14 bit | 12 bit | 10 bit | 8 bit | 6 bit | 5 bit | 4 bit | 3 bit | 2 bit]",
                              "\"Rate\": 26.04 kHz  [Host | 44.1 kHz | 32 kHz | 26.04 kHz",
                              "\"Division\": 1/16  [1/1 | 1/2 | 1/2. | 1/2T | 1/4" })
        EXPECT_TRUE (result.output.contains (line)) << line << "\n" << result.output;
}

// The plug-in takes MIDI (and ignores it); JUCE's VST3 wrapper would otherwise add 2,080
// "MIDI CC" parameters that a host lists beside the 16 real ones.
TEST (OfflineHost, Vst3HostsSeeTheSixteenParametersOnly)
{
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    // --list-params with no other arguments: no render, only the listing.
    const auto result = RenderTool::run ({ "--plugin", RenderTool::vst3Bundle().getFullPathName(), "--list-params" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::StringArray lines;
    lines.addLines (result.output);
    int parameters = 0;
    // Each parameter line in the listing starts with its quoted name.
    for (const auto& line : lines)
        parameters += line.startsWithChar ('"') ? 1 : 0;

    // Only the start of the output is printed, so 2,080 extra lines would not flood the failure
    // message.
    EXPECT_EQ (parameters, 16) << result.output.substring (0, 2000);
    EXPECT_FALSE (result.output.contains ("MIDI CC"));
}

// Generated signals: their length, rate, format, level and pitch, seen through a bypassed
// plug-in once its bypass ramp has passed.
TEST (OfflineHost, GeneratesTheSignalsItIsAskedFor)
{
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    RenderTool::Scratch scratch;
    // Bypassed with a 0.05 s pre-roll, so the output shows the generated signal once the bypass
    // ramp has passed.
    const auto render = [&] (const juce::StringArray& extra, const juce::String& name)
    {
        juce::StringArray args { "--plugin", RenderTool::vst3Bundle().getFullPathName(), "--param", "Bypass=ON",
                                 "--preroll", "0.05", "--output", scratch.file (name).getFullPathName() };
        args.addArray (extra);
        const auto result = RenderTool::run (args);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return scratch.file (name);
    };

    // Peak over all channels in dB, with silence floored at -200 dB.
    const auto peakDb = [] (const juce::AudioBuffer<float>& a)
    {
        float peak = 0.0f;
        for (int c = 0; c < a.getNumChannels(); ++c)
            peak = std::max (peak, a.getMagnitude (c, 0, a.getNumSamples()));
        return juce::Decibels::gainToDecibels (peak, -200.0f);
    };

    {
        double rate = 0.0;
        int bits = 0;
        // 0.5 s at 8000 Hz must give 4000 samples, mono, 16 bits and a peak of -12 dB.
        const auto sine = RenderTool::readWav (render ({ "--signal", "sine", "--frequency", "1000", "--level", "-12",
                                                         "--duration", "0.5", "--rate", "8000", "--channels", "1",
                                                         "--bits", "16" }, "sine.wav"), &rate, &bits);
        EXPECT_EQ (rate, 8000.0);
        EXPECT_EQ (bits, 16);
        ASSERT_EQ (sine.getNumChannels(), 1);
        EXPECT_EQ (sine.getNumSamples(), 4000);
        EXPECT_NEAR (peakDb (sine), -12.0, 0.1);

        // The file is not latency-compensated: the bypassed sine starts after the plug-in's
        // latency (Transformers' oversampler and the model), silent until then.
        int first = 0;
        // The first non-zero sample marks the end of the latency.
        while (first < sine.getNumSamples() && sine.getSample (0, first) == 0.0f)
            ++first;
        // The latency must stay under 200 samples, which is 25 ms at 8000 Hz.
        ASSERT_LT (first, 200);

        int crossings = 0;
        for (int i = first + 1; i < sine.getNumSamples(); ++i)
            crossings += (sine.getSample (0, i - 1) < 0.0f) != (sine.getSample (0, i) < 0.0f) ? 1 : 0;
        // At 8000 Hz a 1000 Hz sine lasts 8 samples per cycle, so a sign change comes every 4
        // samples. For example, 4000 - 100 samples after the start gives 975, and a tolerance of 4
        // absorbs the edges.
        EXPECT_NEAR (crossings, (sine.getNumSamples() - first) / 4, 4);   // two a cycle, 1000 cycles a second
    }

    {
        int bits = 0;
        // With no --signal, no --rate and no --channels, the defaults must give 2 s of stereo at
        // 48000 Hz (96000 samples), 24 bits here and a peak of -6 dB.
        const auto demo = RenderTool::readWav (render ({ "--duration", "2", "--bits", "24" }, "demo.wav"), nullptr, &bits);
        EXPECT_EQ (bits, 24);
        ASSERT_EQ (demo.getNumChannels(), 2);
        EXPECT_EQ (demo.getNumSamples(), 96000);
        EXPECT_NEAR (peakDb (demo), -6.0, 0.1);

        // The largest left-right difference over the whole file.
        float sideDifference = 0.0f;
        for (int i = 0; i < demo.getNumSamples(); ++i)
            sideDifference = std::max (sideDifference, std::abs (demo.getSample (0, i) - demo.getSample (1, i)));
        EXPECT_GT (sideDifference, 0.05f);   // a stereo picture, not two copies
    }

    {
        // Silence through a bypassed plug-in must stay exactly zero in every channel, with no
        // noise or offset added.
        const auto silence = RenderTool::readWav (render ({ "--signal", "silence", "--duration", "0.25" }, "silence.wav"));
        EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);
    }
}
