/*
 * Times search text handling: foldForSearch on one preset's name and description, and a full query
 * over a synthetic bank, where a preset counts as a hit only if matchesQueryWord accepts every
 * word of splitQuery's result against its folded text and tags.
 */
#include "presets/TextRules.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vorn;

namespace
{
    /** A bank-sized set of folded names with descriptions and tags, as the search holds them. */
    struct FoldedBank
    {
        explicit FoldedBank (int presets)
        {
            // Fixed seed, so every run builds the same bank; nextInt (13) picks any of the
            // thirteen words.
            juce::Random random (7);
            const char* const words[] = { "Warm", "Pad", "Lo-Fi", "Crunch", "Stra\xc3\x9f" "e", "\xc3\x86ther",
                                          "Bass", "Keys", "Tape", "Dust", "\xce\x91lpha", "Dr\xc3\xb6hn" };

            for (int i = 0; i < presets; ++i)
            {
                juce::String text;
                for (int w = 0; w < 8; ++w)
                    text << juce::String (juce::CharPointer_UTF8 (words[random.nextInt (13)])) << " ";

                texts.push_back (PresetStore::foldForSearch (text + juce::String (i)));
                juce::StringArray t;
                for (int k = 0; k < 3; ++k)
                    t.add (PresetStore::foldForSearch (juce::CharPointer_UTF8 (words[random.nextInt (13)])));
                tags.push_back (t);
            }
        }

        // Parallel to tags: entry i of each belongs to preset i.
        std::vector<juce::String> texts;
        std::vector<juce::StringArray> tags;
    };

    /** Folding one preset's name and description (about 80 characters). */
    void foldOnePreset (benchmark::State& state)
    {
        const juce::String text (juce::CharPointer_UTF8 (
            "\xc3\x86r\xc3\xb8sk\xc3\xb8" "bing Stra\xc3\x9f" "e Pad \xe2\x80\x94 warm \xe2\x80\x9ctape\xe2\x80\x9d "
            "dust with a slow \xce\x91lpha sweep and Dr\xc3\xb6hn underneath"));

        for (auto _ : state)
            benchmark::DoNotOptimize (PresetStore::foldForSearch (text));
    }

    /** One search of a three-word query over a bank of 4500 presets. */
    void searchBank (benchmark::State& state)
    {
        const FoldedBank bank (4500);
        int hits = 0;

        for (auto _ : state)
        {
            // Splitting the query sits inside the loop, so its cost is part of each search.
            const auto words = PresetStore::splitQuery (juce::CharPointer_UTF8 ("STRASSE #war pad"));
            hits = 0;
            for (size_t i = 0; i < bank.texts.size(); ++i)
            {
                bool all = true;
                for (const auto& w : words)
                    all = all && PresetStore::matchesQueryWord (w, bank.texts[i], bank.tags[i]);
                hits += all ? 1 : 0;
            }
            benchmark::DoNotOptimize (hits);
        }

        // Hits of the last search; the bank and query are fixed, so every search finds the same
        // count.
        state.counters["hits"] = hits;
    }
}

BENCHMARK (foldOnePreset)->Unit (benchmark::kMicrosecond);
BENCHMARK (searchBank)->Unit (benchmark::kMillisecond);
