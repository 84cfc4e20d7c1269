/*
 * Times preset storage: reading back one typical preset written once to the bank, and scanning XML
 * nesting depth over a text built just under maxPresetFileBytes.
 */
#include "presets/BankFolders.h"
#include "presets/PresetFile.h"
#include "presets/XmlDepth.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace vorn;

namespace
{
    PresetRecord typicalRecord()
    {
        PresetRecord r;
        r.name = "Crunchy Kit";
        r.note = "Twelve bit, a touch of hold on the off-beats.";
        r.tags = { "drums", "lo fi", "warm" };
        for (const char* id : { "ov_vorn_bits_s", "ov_vorn_bypass_b", "ov_vorn_division2_s", "ov_vorn_hold_s",
                                "ov_vorn_holdrate_s", "ov_vorn_holdsegment_s", "ov_vorn_input_s", "ov_vorn_mix_s",
                                "ov_vorn_model_s", "ov_vorn_multiply_s", "ov_vorn_output_s", "ov_vorn_rate_s",
                                "ov_vorn_zxchannels_s" })
            r.params[id] = 1.0f;
        return r;
    }

    /** Reading one preset, as the bank walker does for every file of the bank. */
    void readTypicalPreset (benchmark::State& state)
    {
        const auto file = PresetStore::bankRoot().getChildFile ("Bench/Crunchy Kit.VORNPreset");
        // Written once before the loop, so only reading is timed.
        PresetStore::writePresetFile (file, typicalRecord(), nullptr);

        for (auto _ : state)
        {
            // A fresh record each iteration, so every read fills an empty one.
            PresetRecord r;
            benchmark::DoNotOptimize (PresetStore::readPresetFile (file, r));
        }

        // Iterations as a rate: presets read per second.
        state.counters["presets_per_s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    /** The depth scan over the largest preset file that is read at all (1 MiB). */
    void depthScanOneMiB (benchmark::State& state)
    {
        std::string text = "<VORN fmt=\"1\">";
        // Each element adds 49 characters, so the loop stops at most 48 past the limit less 64;
        // with the 7-character closing tag the text stays at least 9 bytes under the limit.
        while (text.size() < (size_t) PresetStore::maxPresetFileBytes - 64)
            text += "<PARAM id=\"ov_vorn_bits_s\" value=\"2 &amp; more\"/>";
        text += "</VORN>";

        for (auto _ : state)
            benchmark::DoNotOptimize (PresetStore::xmlNestingDepth (text.data(), (int) text.size()));

        // Reported as bytes scanned per second.
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
    }
}

BENCHMARK (readTypicalPreset)->Unit (benchmark::kMicrosecond);
BENCHMARK (depthScanOneMiB)->Unit (benchmark::kMillisecond);
