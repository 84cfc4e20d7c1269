#include "browser/OVBankBrowser.h"
#include "presets/TextRules.h"
#include "presets/BankFolders.h"
#include "presets/PresetFile.h"
#include "presets/XmlDepth.h"
#include "ui/Typefaces.h"

#include <benchmark/benchmark.h>

using namespace vorn;

namespace
{
    /** A description of about the given size in UTF-8 bytes: sentences with accented letters,
        a right-to-left override and a bell in each, as a damaged or hostile file may hold. */
    juce::String descriptionOf (int bytes)
    {
        const juce::String sentence (juce::CharPointer_UTF8 ("Warm tape dust \xe2\x80\xae with a slow Dr\xc3\xb6hn underneath.\x07 "));
        juce::String text;
        text.preallocateBytes ((size_t) bytes + 64);
        while ((int) text.getNumBytesAsUTF8() < bytes)
            text << sentence;
        return text;
    }

    /** The help bar's test: one line of 14-pixel text in 640 pixels. */
    bool fitsHelpBar (const juce::String& text)
    {
        static const auto font = uiFont (14.0f, true);
        return font.getStringWidthFloat (text) <= 640.0f;
    }

    /** Bytes per second, and its inverse: the time per byte, which stays flat when the cost
        grows no faster than the text. */
    void reportPerByte (benchmark::State& state, int bytes)
    {
        state.SetBytesProcessed ((int64_t) state.iterations() * bytes);
        state.counters["s_per_byte"] = benchmark::Counter ((double) bytes, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
    }

    /** What the message thread does with a loaded preset's description before the help bar
        shows it: clean and cut it, then fit it. */
    void showDescription (benchmark::State& state)
    {
        const auto bytes = (int) state.range (0);
        const auto text = descriptionOf (bytes);

        for (auto _ : state)
            benchmark::DoNotOptimize (OVBankBrowser::fitDescription (PresetStore::sanitiseText (text), fitsHelpBar));

        reportPerByte (state, bytes);
    }

    /** The same after reading the preset file that holds it, as a click in the list does. */
    void readAndShowDescription (benchmark::State& state)
    {
        const auto bytes = (int) state.range (0);
        PresetRecord record;
        record.name = "Long";
        record.note = descriptionOf (bytes);
        record.params["ov_vorn_mix_s"] = 50.0f;
        const auto file = PresetStore::bankRoot().getChildFile ("Bench/Long " + juce::String (bytes) + ".VORNPreset");
        if (! PresetStore::writePresetFile (file, record, nullptr))
        {
            state.SkipWithError ("the preset could not be written");
            return;
        }

        for (auto _ : state)
        {
            PresetRecord r;
            if (! PresetStore::readPresetFile (file, r))
            {
                state.SkipWithError ("the preset could not be read");
                break;
            }

            benchmark::DoNotOptimize (OVBankBrowser::fitDescription (PresetStore::sanitiseText (r.note), fitsHelpBar));
        }

        reportPerByte (state, bytes);
    }

    /** The reader's work on the text of a preset held in memory, where the file's size limit
        does not apply: the depth check, JUCE's parse, the repeated-attribute check, then the
        description cleaned, cut and fitted. */
    void parseAndShowDescription (benchmark::State& state)
    {
        const auto bytes = (int) state.range (0);
        juce::XmlElement root ("VORNPRESET");
        auto* extra = root.createNewChildElement ("EXTRA");
        extra->setAttribute ("id", PresetStore::presetNoteKey);
        extra->setAttribute ("value", descriptionOf (bytes));
        const auto document = root.toString();
        const auto* utf8 = document.toRawUTF8();
        const auto length = (int) document.getNumBytesAsUTF8();

        for (auto _ : state)
        {
            if (PresetStore::xmlNestingDepth (utf8, length) > PresetStore::maxXmlNestingDepth)
            {
                state.SkipWithError ("the document is refused");
                break;
            }

            auto xml = juce::parseXML (document);
            PresetStore::dropRepeatedAttributes (*xml);
            const auto note = xml->getChildElement (0)->getStringAttribute ("value");
            benchmark::DoNotOptimize (OVBankBrowser::fitDescription (PresetStore::sanitiseText (note), fitsHelpBar));
        }

        reportPerByte (state, bytes);
    }
}

// 1 KB, 10 KB, 100 KB and 1 MB; read from a file, 600 KB at most (no preset file above 1 MiB is
// read, and the escapes of these descriptions take room).
BENCHMARK (showDescription)->Arg (1000)->Arg (100000)->Arg (1000000)->Unit (benchmark::kMicrosecond);
BENCHMARK (readAndShowDescription)->Arg (10000)->Arg (100000)->Arg (600000)->Unit (benchmark::kMicrosecond);
BENCHMARK (parseAndShowDescription)->Arg (10000)->Arg (100000)->Arg (1000000)->Unit (benchmark::kMicrosecond);
