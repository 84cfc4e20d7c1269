#include "presets/BankSearch.h"
#include "presets/BankWalker.h"
#include "presets/BankWatcher.h"
#include "presets/BankFolders.h"
#include "presets/SavePlanning.h"
#include "presets/TextRules.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace vorn;

namespace
{
    using Clock = std::chrono::steady_clock;

    double msBetween (Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration<double, std::milli> (b - a).count();
    }

    /** A bank of count presets spread evenly over the given number of folders, written without
        syncing each file to the disk. */
    void writeBank (int count, int folders)
    {
        const auto root = PresetStore::bankRoot();
        root.deleteRecursively();
        root.createDirectory();

        for (int i = 0; i < count; ++i)
        {
            juce::XmlElement xml ("VORN");
            xml.setAttribute ("fmt", 1);
            for (const char* id : { "ov_vorn_bits_s", "ov_vorn_bypass_b", "ov_vorn_division2_s", "ov_vorn_hold_s",
                                    "ov_vorn_holdrate_s", "ov_vorn_holdsegment_s", "ov_vorn_input_s", "ov_vorn_mix_s",
                                    "ov_vorn_model_s", "ov_vorn_multiply_s", "ov_vorn_output_s", "ov_vorn_rate_s",
                                    "ov_vorn_zxchannels_s" })
            {
                auto* p = xml.createNewChildElement ("PARAM");
                p->setAttribute ("id", id);
                p->setAttribute ("value", "1");
            }
            auto extra = [&xml] (const char* id, const juce::String& value)
            {
                auto* e = xml.createNewChildElement ("EXTRA");
                e->setAttribute ("id", id);
                e->setAttribute ("value", value);
            };
            extra ("vorn_presetname", "x");
            extra ("vorn_presetnote", "Twelve bit, a touch of hold on the off-beats; number " + juce::String (i) + ".");
            extra ("vorn_presettags", "drums, lo fi, warm");
            extra ("ov_vorn_versioncode", "66050");

            juce::MemoryBlock data;
            juce::AudioProcessor::copyXmlToBinary (xml, data);

            const auto folder = root.getChildFile ("Folder " + juce::String (i % folders));
            folder.createDirectory();
            const auto file = folder.getChildFile ("Preset " + juce::String (i) + ".VORNPreset");
            if (std::FILE* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb"))
            {
                std::fwrite (data.getData(), 1, data.getSize(), out);
                std::fclose (out);
            }
        }
    }

    /** What the browser does on the message thread when the watcher calls it, as far as it
        depends on the size of the bank: the Search view re-runs its query over every new index,
        and the lists are re-read (folders, then the synchronous fingerprint). */
    class BrowserStandIn : public vorn::BankWatcher::Client
    {
    public:
        vorn::BankWatcher* watcher = nullptr;
        int searchRows = 0;

        bool isBrowserShowing() override { return true; }
        bool isSavePanelShowing() override { return false; }
        void setStatus (const juce::String&) override {}
        void favouritesTick() override {}

        void bankIndexReplaced() override
        {
            const auto index = watcher->getIndex();
            const auto result = vorn::BankSearch::run (index.get(), PresetStore::splitQuery ("preset hold 1"),
                                                       [this] (const juce::String& p) { return watcher->isHidden (p); },
                                                       false, {});
            searchRows = result.rows.size();
        }

        void rebuildLists() override
        {
            juce::StringArray folders;
            vorn::BankWalker::listSubfolders (PresetStore::bankRoot(), folders);
            std::sort (folders.begin(), folders.end(), PresetStore::pathLess);
            watcher->setStoredFingerprint (vorn::BankWalker::bankFingerprint());
        }

        // A pass that saw the disk after the lists were read lends its folders and fingerprint.
        void rebuildListsFromPass (const vorn::BankIndex& pass) override
        {
            juce::StringArray folders (pass.folders);
            watcher->setStoredFingerprint (pass.fingerprint);
        }
    };

    /** Records the longest time the message thread was busy with anything else: a 1 ms timer
        whose callbacks come late by as much as the step that held the thread. */
    struct StallProbe : juce::Timer
    {
        Clock::time_point last;
        double longestMs = 0.0;

        void begin()
        {
            last = Clock::now();
            startTimer (1);
        }

        void timerCallback() override
        {
            const auto now = Clock::now();
            longestMs = std::max (longestMs, msBetween (last, now));
            last = now;
        }
    };

    class Ticker : public juce::Timer
    {
    public:
        explicit Ticker (vorn::BankWatcher& w) : watcher (w) {}
        void timerCallback() override { watcher.tick(); }

    private:
        vorn::BankWatcher& watcher;
    };

    /** A browser opens on a bank of 10,000 presets in 200 folders that it has never indexed:
        how long until Search knows every preset (passes start every 1.5 s, as the browser's
        timer starts them), and the longest single step the message thread took meanwhile. */
    void indexTenThousandPresets (benchmark::State& state)
    {
        const int presets = (int) state.range (0);
        const int folders = (int) state.range (1);
        writeBank (presets, folders);

        double completeS = 0.0, longestMs = 0.0, openingMs = 0.0, passWorkMs = 0.0;
        int passes = 0;

        for (auto _ : state)
        {
            BrowserStandIn browser;
            vorn::BankWatcher watcher (browser);
            browser.watcher = &watcher;

            StallProbe probe;
            Ticker ticker (watcher);

            const auto open = Clock::now();
            browser.rebuildLists();   // the browser's construction
            openingMs = msBetween (open, Clock::now());

            watcher.startPass();
            ticker.startTimer (250);
            probe.begin();

            auto passStart = Clock::now();
            bool wasRunning = true;
            passWorkMs = 0.0;

            for (;;)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

                const bool running = watcher.isPassRunning();
                if (wasRunning && ! running)
                    passWorkMs += msBetween (passStart, Clock::now());
                if (! wasRunning && running)
                    passStart = Clock::now();
                wasRunning = running;
                const auto index = watcher.getIndex();
                if (index != nullptr && index->unreadCount == 0 && ! running)
                    break;
                if (msBetween (open, Clock::now()) > 120000.0)
                {
                    state.SkipWithError ("the index was not complete after two minutes");
                    break;
                }
            }

            completeS = msBetween (open, Clock::now()) / 1000.0;
            passes = watcher.getPollThread().getPassesPosted();
            ticker.stopTimer();
            probe.stopTimer();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            longestMs = probe.longestMs;
        }

        state.counters["complete_index_s"] = completeS;
        state.counters["passes"] = passes;
        state.counters["pass_work_ms"] = passWorkMs / std::max (1, passes);   // mean time a pass runs
        state.counters["opening_rebuild_ms"] = openingMs;   // folders and synchronous fingerprint
        state.counters["longest_step_ms"] = longestMs;
        state.counters["longest_step_per_frame"] = longestMs / 16.0;
    }
}

namespace
{
    /** The synchronous fingerprint that the browser's list rebuild stores, on a bank of 10,000
        presets in 200 folders; it runs on the message thread. */
    void fingerprintTenThousandPresets (benchmark::State& state)
    {
        writeBank ((int) state.range (0), (int) state.range (1));
        for (auto _ : state)
            benchmark::DoNotOptimize (vorn::BankWalker::bankFingerprint());
        state.counters["entries_per_s"] = benchmark::Counter ((double) state.iterations() * (state.range (0) + state.range (1)),
                                                              benchmark::Counter::kIsRate);
    }
}

BENCHMARK (fingerprintTenThousandPresets)->Args ({ 10000, 200 })->Unit (benchmark::kMillisecond);
BENCHMARK (indexTenThousandPresets)->Args ({ 10000, 200 })->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
