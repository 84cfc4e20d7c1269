// Reference renders: a fixed set of settings rendered through the built VST3 and LV2 binaries
// (by the offline host) and through the processor in this process at 64 bit, each compared by
// checksum with what the code rendered when the checksums in reference_renders.txt were made.
// A change of the engine's code that is meant to keep its sound must keep every checksum.
//
// VORN_REFERENCE_DUMP=<folder> writes each render there (the hosted ones as WAV, the in-process
// ones as raw little-endian doubles, channel after channel) and the checksum lines it found, so
// that two versions of the code can be compared sample by sample when a checksum moves.

#include "hosts/RenderTool.h"
#include "support/SampleChecksum.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace
{
    // One parameter value in two forms: text for the offline host's --param Name=Text argument,
    // and a number for setParameter in this process.
    struct Setting
    {
        const char* name;   // as the offline host is told it
        const char* text;
        const char* id;     // as the in-process host sets it
        // For choice parameters this is the item's index, so "8 bit" is 6. For the others it is
        // the value itself, in the unit named by the builder below.
        float plain;
    };

    // One render configuration. Each case runs through both the hosted test and the in-process
    // test, and each of those has its own reference checksum.
    struct RenderCase
    {
        // Gives the test its name. With a hosted- or double- prefix it is also the key in
        // reference_renders.txt.
        const char* label;
        // Chooses the LV2 bundle over the VST3 one for the hosted render; the in-process test
        // ignores it.
        bool lv2;
        // Passed to the offline host as --precision; the in-process test always processes doubles.
        int precision;
        int channels;
        int blockSize;
        // Also sets the signal's length to one second, so 44100 samples at 44100 Hz.
        double sampleRate;
        std::vector<Setting> settings;
        double tempo = 0.0;   // 0: no play head
        // Play head position in quarter notes; it only matters when a tempo is set.
        double ppq = 0.0;
        // Whether the transport runs while the signal itself is rendered.
        bool playing = false;
        // Length of the silence rendered before the signal; it is passed as --preroll only when
        // above zero.
        double prerollSeconds = 0.0;
    };

    // Lets gtest show a case by its label in failure messages, rather than as raw bytes.
    void PrintTo (const RenderCase& c, std::ostream* os) { *os << c.label; }

    // Each constant pairs a text form with its plain value; for example, Model SP-1200 goes with
    // 1.
    const Setting transformersOff { "Transformers", "OFF", "ov_vorn_transformers_b", 0.0f };
    const Setting sp1200 { "Model", "SP-1200", "ov_vorn_model_s", 1.0f };
    const Setting m93 { "Model", "M.93", "ov_vorn_model_s", 2.0f };
    const Setting zx { "Model", "ZX Spectrum 128", "ov_vorn_model_s", 3.0f };
    const Setting holdFree { "Hold", "Free", "ov_vorn_hold_s", 1.0f };
    const Setting holdSync { "Hold", "Sync", "ov_vorn_hold_s", 2.0f };
    const Setting matchOn { "Match", "ON", "ov_vorn_match_b", 1.0f };
    const Setting bypassOn { "Bypass", "ON", "ov_vorn_bypass_b", 1.0f };

    // Builders for settings whose value varies. The number is an item index for Bits, Rate,
    // Multiply, ZX Channels and Division, and the value itself for the rest.
    Setting bits (const char* text, float index) { return { "Bits", text, "ov_vorn_bits_s", index }; }
    Setting rate (const char* text, float index) { return { "Rate", text, "ov_vorn_rate_s", index }; }
    Setting multiply (const char* text, float index) { return { "Multiply", text, "ov_vorn_multiply_s", index }; }
    Setting zxChannels (const char* text, float index) { return { "ZX Channels", text, "ov_vorn_zxchannels_s", index }; }
    Setting division (const char* text, float index) { return { "Division", text, "ov_vorn_division2_s", index }; }
    Setting input (const char* text, float db) { return { "Input", text, "ov_vorn_input_s", db }; }
    Setting output (const char* text, float db) { return { "Output", text, "ov_vorn_output_s", db }; }
    Setting mix (const char* text, float percent) { return { "Mix", text, "ov_vorn_mix_s", percent }; }
    Setting holdRate (const char* text, float hz) { return { "Hold Rate", text, "ov_vorn_holdrate_s", hz }; }
    Setting segment (const char* text, float percent) { return { "Segment", text, "ov_vorn_holdsegment_s", percent }; }

    // Every model and the variants that change its path, HOLD Free and Sync (with a play head,
    // playing and stopped), Transformers on and off, MATCH, Bypass, 32- and 64-bit processing,
    // mono and stereo, three host rates and several block sizes.
    const RenderCase renderCases[] = {
        { "LinearDefaultVst3F32", false, 32, 2, 512, 48000.0, {} },
        { "LinearDefaultMonoVst3F64", false, 64, 1, 256, 44100.0, {} },
        { "LinearDefaultLv2", true, 32, 2, 512, 44100.0, {} },
        { "Linear8Bit8kVst3F64", false, 64, 2, 333, 44100.0, { bits ("8 bit", 6), rate ("8 kHz", 7), transformersOff } },
        { "Linear24Bit22kLv2", true, 32, 2, 480, 48000.0, { bits ("24 bit", 0), rate ("22.05 kHz", 4) } },
        { "Linear4Bit6kMonoVst3F32", false, 32, 1, 512, 48000.0, { bits ("4 bit", 9), rate ("6 kHz", 8) } },
        { "Linear12Bit32k96kVst3F64", false, 64, 2, 512, 96000.0, { bits ("12 bit", 4), rate ("32 kHz", 2) } },
        { "Linear2Bit2kVst3F32", false, 32, 2, 128, 48000.0, { bits ("2 bit", 11), rate ("2 kHz", 10), transformersOff } },
        { "Sp1200Vst3F32", false, 32, 2, 512, 48000.0, { sp1200 } },
        { "Sp1200TransformersOffLv2", true, 32, 2, 64, 44100.0, { sp1200, transformersOff } },
        { "Sp1200Mono96kVst3F64", false, 64, 1, 1024, 96000.0, { sp1200 } },
        { "M93x1Vst3F64", false, 64, 2, 512, 48000.0, { m93, multiply ("1x", 0) } },
        { "M93x2Mono96kVst3F32", false, 32, 1, 512, 96000.0, { m93, multiply ("2x", 1) } },
        { "M93x4Lv2", true, 32, 2, 256, 48000.0, { m93, multiply ("4x", 2) } },
        { "M93x8Vst3F64", false, 64, 2, 441, 44100.0, { m93, multiply ("8x", 3), transformersOff } },
        { "ZxMonoVst3F32", false, 32, 2, 512, 48000.0, { zx, zxChannels ("Mono", 0) } },
        { "ZxStereoVst3F64", false, 64, 2, 512, 48000.0, { zx, zxChannels ("Stereo", 1) } },
        { "ZxStereoLv2", true, 32, 2, 512, 44100.0, { zx, zxChannels ("Stereo", 1), transformersOff } },
        { "ZxMonoBusVst3F64", false, 64, 1, 300, 48000.0, { zx } },
        { "HoldFreeVst3F32", false, 32, 2, 512, 48000.0,
          { holdFree, holdRate ("4.5", 4.5f), segment ("30", 30.0f), input ("4.5", 4.5f), output ("-2.25", -2.25f), mix ("60", 60.0f) } },
        { "HoldFreeSp1200MonoVst3F64", false, 64, 1, 512, 44100.0, { holdFree, sp1200, transformersOff } },
        { "HoldFreeLv2", true, 32, 2, 512, 48000.0, { holdFree, holdRate ("8", 8.0f), segment ("50", 50.0f) } },
        { "HoldSyncPlayingMonoVst3F32", false, 32, 1, 128, 48000.0,
          { holdSync, division ("1/8", 7), m93, multiply ("4x", 2), input ("-3", -3.0f) }, 96.0, 2.0, true, 0.1 },
        { "HoldSyncPlayingVst3F64", false, 64, 2, 512, 44100.0,
          { holdSync, division ("1/16", 10), segment ("20", 20.0f) }, 140.0, 0.5, true, 0.05 },
        { "HoldSyncStoppedLv2", true, 32, 2, 480, 48000.0, { holdSync, division ("1/4", 4), zx }, 120.0, 0.0, false },
        { "HoldSyncPlayingLv2", true, 32, 2, 512, 48000.0, { holdSync, division ("1/8T", 9), sp1200 }, 110.0, 1.0, true, 0.1 },
        { "MatchVst3F32", false, 32, 2, 512, 48000.0,
          { matchOn, input ("-6 dB", -6.0f), output ("3.5", 3.5f), mix ("25", 25.0f), sp1200 } },
        { "MatchHoldVst3F64", false, 64, 2, 512, 48000.0, { matchOn, holdFree, transformersOff, bits ("6 bit", 7) } },
        { "MatchLv2", true, 32, 2, 256, 44100.0, { matchOn, zx, output ("-3", -3.0f) } },
        { "BypassVst3F32", false, 32, 2, 256, 48000.0, { bypassOn, input ("4.5", 4.5f), mix ("40", 40.0f) } },
        { "BypassMonoVst3F64", false, 64, 1, 512, 44100.0, { bypassOn, m93, holdFree } },
        { "BypassLv2", true, 32, 2, 256, 48000.0, { bypassOn, sp1200 } },
        { "TransformersOffGainsVst3F32", false, 32, 2, 512, 48000.0,
          { transformersOff, input ("-3", -3.0f), output ("2", 2.0f), mix ("10", 10.0f) } },
    };

    /** One second of tones and noise, different in each channel. */
    juce::AudioBuffer<float> testSignal (double sampleRate, int channels)
    {
        // One second of samples; the cast to int drops any fraction of the rate.
        const int n = (int) sampleRate;
        juce::AudioBuffer<float> signal (channels, n);
        // A fixed seed gives the same noise, and so the same checksums, on every run. The
        // generator runs on from one channel to the next, so each channel gets different noise,
        // and reordering the loops would change every checksum.
        juce::Random random (2024);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const double t = i / sampleRate;
                // Sums a tone at 110 Hz plus 55 Hz per channel (165 Hz in channel 1), a 2890 Hz
                // tone in every channel, and noise within ±0.06, so peaks stay below 0.48.
                const double v = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 55.0 * c) * t)
                                 + 0.12 * std::sin (2.0 * juce::MathConstants<double>::pi * 2890.0 * t)
                                 + 0.06 * (random.nextDouble() * 2.0 - 1.0);
                // The second half drops to 0.4 of the level; at 48000 Hz that starts at sample
                // 24000, and peaks stay under 0.192.
                signal.setSample (c, i, (float) (v * (i < n / 2 ? 1.0 : 0.4)));
            }

        return signal;
    }

    // Padded with zeros to sixteen hex digits, so checksums compare as fixed-width text with the
    // file's entries.
    juce::String hex (std::uint64_t h) { return juce::String::toHexString ((juce::int64) h).paddedLeft ('0', 16); }

    /** label -> checksum, from the committed file. */
    const std::map<juce::String, juce::String>& referenceChecksums()
    {
        // Read once per process into a function-local static. If the file is missing or unreadable
        // the table is empty, and every render then fails with the line it should have.
        static const auto table = []
        {
            std::map<juce::String, juce::String> t;
            const juce::File file (juce::String (VORN_SOURCE_DIR) + "/tests/hosts/reference_renders.txt");
            juce::StringArray lines;
            lines.addLines (file.loadFileAsString());
            for (auto line : lines)
            {
                line = line.trim();
                // Lines are trimmed first, so blank lines and indented comment lines are skipped
                // as well.
                if (line.isEmpty() || line.startsWithChar ('#'))
                    continue;
                // The key is the text before the first space and the checksum the text after the
                // last one, so extra spaces between them do no harm. If a label appears twice, its
                // last line wins.
                t[line.upToFirstOccurrenceOf (" ", false, false)] = line.fromLastOccurrenceOf (" ", false, false);
            }
            return t;
        }();
        return table;
    }

    juce::File dumpFolder()
    {
        const auto* folder = std::getenv ("VORN_REFERENCE_DUMP");
        // An unset or empty variable gives the default File, which the callers treat as no dump.
        return folder != nullptr && *folder != 0 ? juce::File (folder) : juce::File();
    }

    void dumpChecksum (const juce::String& key, const juce::String& sum)
    {
        const auto folder = dumpFolder();
        if (folder == juce::File())
            return;
        folder.createDirectory();
        // One file per key, replaced on each run. It holds a label-space-checksum line in the same
        // form the reference file is read in.
        folder.getChildFile (key + ".sum").replaceWithText (key + " " + sum + "\n", false, false, "\n");
    }

    void expectChecksum (const juce::String& key, std::uint64_t actual)
    {
        const auto& table = referenceChecksums();
        const auto it = table.find (key);
        // Dumped before the lookup is checked, so a render with no reference still leaves its
        // checksum behind.
        dumpChecksum (key, hex (actual));
        // ASSERT returns from this helper only, so the next line never reads the end iterator. The
        // message shows the exact line to add to the file.
        ASSERT_NE (it, table.end()) << "no reference checksum for " << key << "; this render gives: " << key << " "
                                    << hex (actual);
        EXPECT_EQ (hex (actual), it->second) << key << " renders differently from its reference";
    }

    class ReferenceRenders : public ::testing::TestWithParam<RenderCase> {};
}

TEST_P (ReferenceRenders, ThroughTheBuiltBinary)
{
    // Without the tool the case is skipped rather than failed.
    if (! RenderTool::isBuilt())
        GTEST_SKIP() << "vorn_render is not built (VORN_BUILD_TOOLS is off)";

    const auto& c = GetParam();
    // The folder is deleted when the test ends, after the output has been copied to any dump
    // folder.
    RenderTool::Scratch scratch;
    const auto in = scratch.file ("in.wav"), out = scratch.file ("out.wav");
    const auto input = testSignal (c.sampleRate, c.channels);
    // The same float signal that the in-process test widens to doubles.
    RenderTool::writeWav (in, input, c.sampleRate);

    juce::StringArray args { "--plugin", (c.lv2 ? RenderTool::lv2Bundle() : RenderTool::vst3Bundle()).getFullPathName(),
                             "--input", in.getFullPathName(), "--output", out.getFullPathName(),
                             "--block", juce::String (c.blockSize), "--precision", juce::String (c.precision),
                             "--channels", juce::String (c.channels) };
    // Each setting is passed as --param Name=Text, in the case's order; for example, --param
    // Bits=8 bit.
    for (const auto& s : c.settings)
        args.addArray ({ "--param", juce::String (s.name) + "=" + s.text });
    // Tempo and position are passed only when a tempo is set. So HoldSyncStoppedLv2 gets them, but
    // not --playing.
    if (c.tempo > 0.0)
        args.addArray ({ "--tempo", juce::String (c.tempo), "--ppq", juce::String (c.ppq) });
    if (c.playing)
        args.add ("--playing");
    if (c.prerollSeconds > 0.0)
        args.addArray ({ "--preroll", juce::String (c.prerollSeconds) });

    const auto result = RenderTool::run (args);
    // Any nonzero exit, including a crash, fails the test and prints the tool's output.
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto rendered = RenderTool::readWav (out);
    ASSERT_EQ (rendered.getNumChannels(), c.channels);
    // An output longer or shorter than the input fails here, preroll included.
    ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());

    // Copied before the checksum is compared, so a failing render is kept too.
    if (const auto folder = dumpFolder(); folder != juce::File())
    {
        folder.createDirectory();
        out.copyFileTo (folder.getChildFile (juce::String ("hosted-") + c.label + ".wav"));
    }

    // Checksum of the samples as read back from the 32-bit file.
    expectChecksum (juce::String ("hosted-") + c.label, sampleChecksum (rendered));
}

// The same settings through the processor in this process, in 64 bit from input to output: the
// hosted renders end in 32-bit files, where a change in the last bits of a double may vanish.
TEST_P (ReferenceRenders, InProcessDouble)
{
    const auto& c = GetParam();
    TestHost host;
    auto& head = host.playHead();
    // Present only when a tempo is set, the same rule the hosted test uses for --tempo.
    head.present = c.tempo > 0.0;
    head.bpm = c.tempo;
    head.ppq = c.ppq;
    // Stopped through the preroll whatever the case says; the case's value is applied only just
    // before the signal.
    head.playing = false;

    host.processor().setNonRealtime (true);
    // A failed prepare ends the test before any parameter is set.
    ASSERT_TRUE (host.prepare (c.sampleRate, c.blockSize, c.channels));

    // Set after prepare, by id, with the plain value.
    for (const auto& s : c.settings)
        host.setParameter (s.id, s.plain);

    // Silence of llround(seconds × rate) samples; for example, 0.05 s at 44100 Hz gives 2205, and
    // a case with no preroll gives a zero-length buffer. clear() is needed because a new JUCE
    // buffer's contents are uninitialised.
    juce::AudioBuffer<double> preroll (c.channels, (int) std::llround (c.prerollSeconds * c.sampleRate));
    preroll.clear();
    host.render (preroll, c.blockSize);

    head.playing = c.playing;
    const auto input = testSignal (c.sampleRate, c.channels);
    juce::AudioBuffer<double> rendered (c.channels, input.getNumSamples());
    // Widening float to double is exact, so this input holds the same values as the hosted input.
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            rendered.setSample (ch, i, (double) input.getSample (ch, i));
    // Rendered in blockSize pieces, then checksummed as the output.
    host.render (rendered, c.blockSize);

    if (const auto folder = dumpFolder(); folder != juce::File())
    {
        folder.createDirectory();
        juce::FileOutputStream stream (folder.getChildFile (juce::String ("double-") + c.label + ".f64"));
        // FileOutputStream writes after any existing content, so the stream is rewound and
        // truncated to replace a file from an earlier run.
        stream.setPosition (0);
        stream.truncate();
        // No header: every sample of channel 0 comes first, then channel 1, 8 bytes each, so a
        // stereo render at 48000 Hz is 768000 bytes.
        for (int ch = 0; ch < c.channels; ++ch)
            stream.write (rendered.getReadPointer (ch), sizeof (double) * (size_t) rendered.getNumSamples());
    }

    // The doubles are checksummed directly, so changes in their lowest bits show up.
    expectChecksum (juce::String ("double-") + c.label, sampleChecksum (rendered));
}

// Each case is named by its label, so labels must be unique and contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (Hosts, ReferenceRenders, ::testing::ValuesIn (renderCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.label); });
