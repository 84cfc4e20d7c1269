// The real browser on a large bank: what a user waits for, the longest single step the message
// thread takes while the bank is indexed, and what each user action holds the message thread
// for (an editor repaints every 16 ms; a step longer than that stutters).

#include "browser/OVBankBrowser.h"
#include "presets/BankFolders.h"
#include "support/TestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace vorn;

namespace
{
    using Clock = std::chrono::steady_clock;

    double msSince (Clock::time_point a)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - a).count();
    }

    /** count presets spread over the given number of folders, written without syncing. */
    void writeBrowserBank (int count, int folders)
    {
        const auto root = PresetStore::bankRoot();
        root.deleteRecursively();
        root.createDirectory();

        juce::XmlElement xml ("VORN");
        xml.setAttribute ("fmt", 1);
        auto* p = xml.createNewChildElement ("PARAM");
        p->setAttribute ("id", "ov_vorn_mix_s");
        p->setAttribute ("value", "50");
        auto extra = [&xml] (const char* id, const juce::String& value)
        {
            auto* e = xml.createNewChildElement ("EXTRA");
            e->setAttribute ("id", id);
            e->setAttribute ("value", value);
        };
        extra ("vorn_presetname", "x");
        extra ("vorn_presetnote", "Twelve bit, a touch of hold on the off-beats.");
        extra ("vorn_presettags", "drums, lo fi, warm");
        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (xml, data);

        for (int i = 0; i < count; ++i)
        {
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

    /** The longest time the message thread was busy with anything else: a 1 ms timer whose
        callbacks come late by as much as the step that held the thread. */
    struct StallProbe : juce::Timer
    {
        Clock::time_point last;
        double longestMs = 0.0;

        void begin()
        {
            last = Clock::now();
            longestMs = 0.0;
            startTimer (1);
        }

        void timerCallback() override
        {
            longestMs = std::max (longestMs, msSince (last));
            last = Clock::now();
        }
    };

    /** How long the message thread is held by one user action, over repeats made at a user's
        pace: the median and the longest, in wall time (what the editor cannot repaint in) and
        in the thread's own CPU time (the rest is waiting). */
    struct ActionTimes
    {
        std::vector<double> wallMs, cpuMs;

        template <typename Action>
        void time (Action&& action)
        {
            timespec c0 {}, c1 {};
            ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &c0);
            const auto t = Clock::now();
            action();
            wallMs.push_back (msSince (t));
            ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &c1);
            cpuMs.push_back ((double) (c1.tv_sec - c0.tv_sec) * 1000.0 + (double) (c1.tv_nsec - c0.tv_nsec) / 1.0e6);
        }

        static double median (std::vector<double> v)
        {
            if (v.empty())
                return 0.0;
            std::sort (v.begin(), v.end());
            return v[v.size() / 2];
        }

        void report (benchmark::State& state, const std::string& name) const
        {
            state.counters[name + "_ms"] = median (wallMs);
            state.counters[name + "_max_ms"] = wallMs.empty() ? 0.0 : *std::max_element (wallMs.begin(), wallMs.end());
            state.counters[name + "_cpu_ms"] = median (cpuMs);
            state.counters[name + "_per_frame"] = median (wallMs) / 16.0;
        }
    };

    /** The message loop runs as it does between two clicks: results of passes arrive, timers
        tick, and a pass that an action started may still be walking at the next one. */
    void betweenClicks()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
    }

    /** A browser opens in the Search view on a bank it has never indexed: the time until Search
        knows every preset (the browser's own 250 ms timer starts the passes), and the longest
        message-thread step meanwhile, each pass re-running the search and a change on disk
        midway making the lists re-read. Then what each user action holds the message thread
        for, repeated at a user's pace: opening the browser, a step of the bank bar with the
        browser closed and open, the lists re-read (as after an operation, and from the walk of
        a pass that found the bank changed) and a search. */
    void browserOnALargeBank (benchmark::State& state)
    {
        const int presets = (int) state.range (0);
        const int folders = (int) state.range (1);
        writeBrowserBank (presets, folders);

        TestHost host;
        double openMs = 0, completeS = 0, longestMs = 0, buildMs = 0;

        // The typefaces and look-and-feels that the first browser of a process loads.
        {
            juce::Component editor;
            vorn::OVBankBrowser warmUp (host.processor());
            editor.addChildComponent (warmUp);
        }

        ActionTimes open, stepClosed, stepOpen, rebuild, passRebuild, search;
        constexpr int repeats = 9;

        for (auto _ : state)
        {
            juce::Component editor;
            editor.setSize (1000, 540);
            const auto built = Clock::now();
            vorn::OVBankBrowser browser (host.processor());
            buildMs = msSince (built);
            editor.addChildComponent (browser);
            browser.setBounds (140, 42, 720, 368);
            browser.searchBox.setText ("preset 1", false);

            StallProbe probe;
            const auto start = Clock::now();
            browser.setOpen (true);
            openMs = msSince (start);
            browser.runSearch();
            probe.begin();

            bool changed = false;
            for (;;)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
                const auto index = browser.getIndex();
                if (! changed && index != nullptr)
                {
                    // Another program adds a preset while the browser reads the bank.
                    // (Written without syncing: the probe measures the browser, not the disk.)
                    const auto added = PresetStore::bankRoot().getChildFile ("Folder 0/Added.VORNPreset");
                    if (std::FILE* out = std::fopen (added.getFullPathName().toRawUTF8(), "wb"))
                        std::fclose (out);
                    changed = true;
                }

                if (index != nullptr && index->unreadCount == 0 && ! browser.getWatcher().isPassRunning()
                    && index->entries.size() > (size_t) presets)
                    break;

                if (msSince (start) > 300000.0)
                {
                    state.SkipWithError ("the index was not complete after five minutes");
                    break;
                }
            }

            completeS = msSince (start) / 1000.0;
            probe.stopTimer();
            longestMs = probe.longestMs;

            browser.clearSearch();   // the folder view
            browser.stepPreset (1);   // a preset is loaded from here on

            for (int i = 0; i < repeats; ++i)
            {
                browser.setOpen (false);
                betweenClicks();
                stepClosed.time ([&] { browser.stepPreset (1); });
                betweenClicks();
                open.time ([&] { browser.setOpen (true); });
                betweenClicks();
                stepOpen.time ([&] { browser.stepPreset (1); });
                betweenClicks();
                rebuild.time ([&] { browser.rebuildLists(); });
                betweenClicks();
                if (const auto index = browser.getIndex())
                    passRebuild.time ([&] { browser.rebuildListsFromPass (*index); });
                betweenClicks();
                search.time ([&] { browser.searchBox.setText ("warm 9" + juce::String (i), false); browser.runSearch(); });
                browser.clearSearch();
                betweenClicks();
            }

            browser.setOpen (false);
            PresetStore::bankRoot().getChildFile ("Folder 0/Added.VORNPreset").deleteFile();
        }

        state.counters["browser_build_ms"] = buildMs;
        state.counters["first_open_ms"] = openMs;
        state.counters["complete_index_s"] = completeS;
        state.counters["longest_step_ms"] = longestMs;
        state.counters["longest_step_per_frame"] = longestMs / 16.0;
        open.report (state, "open");
        stepClosed.report (state, "step_closed");
        stepOpen.report (state, "step_open");
        rebuild.report (state, "rebuild_lists");
        passRebuild.report (state, "rebuild_from_pass");
        search.report (state, "search");
    }
}

namespace
{
    /** A folder nested levels deep, one preset in each: the tree a script run in a loop leaves.
        What the user waits for when the editor is built and the browser opens on it, the
        longest message-thread step until the index is complete, and how long a pass takes and
        takes to stop. */
    void browserOnDeepFolders (benchmark::State& state)
    {
        const int levels = (int) state.range (0);
        const auto root = PresetStore::bankRoot();
        root.deleteRecursively();
        root.createDirectory();

        TestHost host;

        // The typefaces and look-and-feels that the first browser of a process loads.
        {
            juce::Component editor;
            vorn::OVBankBrowser warmUp (host.processor());
            editor.addChildComponent (warmUp);
            warmUp.setOpen (true);
        }

        auto folder = root;
        for (int i = 0; i < levels; ++i)
        {
            folder = folder.getChildFile ("d");
            folder.createDirectory();
            if (std::FILE* out = std::fopen (folder.getChildFile ("p.VORNPreset").getFullPathName().toRawUTF8(), "wb"))
                std::fclose (out);
        }

        double buildMs = 0, openMs = 0, reopenMs = 0, longestMs = 0, rebuildMs = 0, stepMs = 0, passMs = 0, stopMs = 0;

        for (auto _ : state)
        {
            juce::Component editor;
            editor.setSize (1000, 540);

            StallProbe probe;
            auto start = Clock::now();
            auto browser = std::make_unique<vorn::OVBankBrowser> (host.processor());
            buildMs = msSince (start);
            editor.addChildComponent (*browser);
            browser->setBounds (140, 42, 720, 368);

            start = Clock::now();
            browser->setOpen (true);
            openMs = msSince (start);

            probe.begin();
            while (browser->getIndex() == nullptr && msSince (start) < 60000.0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            probe.stopTimer();
            longestMs = probe.longestMs;

            start = Clock::now();
            browser->rebuildLists();
            rebuildMs = msSince (start);
            browser->setOpen (false);
            start = Clock::now();
            browser->setOpen (true);
            reopenMs = msSince (start);
            start = Clock::now();
            browser->stepPreset (1);
            stepMs = msSince (start);
            browser.reset();

            // A pass on the polling thread, then one asked to stop as soon as it has begun.
            FingerprintThread thread;
            start = Clock::now();
            thread.startThread();
            thread.waitForThreadToExit (-1);
            passMs = msSince (start);

            thread.startThread();
            start = Clock::now();
            thread.signalThreadShouldExit();
            thread.waitForThreadToExit (-1);
            stopMs = msSince (start);
        }

        state.counters["editor_build_ms"] = buildMs;
        state.counters["open_ms"] = openMs;
        state.counters["reopen_ms"] = reopenMs;
        state.counters["longest_step_ms"] = longestMs;
        state.counters["rebuild_lists_ms"] = rebuildMs;
        state.counters["bank_step_ms"] = stepMs;
        state.counters["pass_ms"] = passMs;
        state.counters["stop_ms"] = stopMs;
        root.deleteRecursively();
    }
}

BENCHMARK (browserOnDeepFolders)->Arg (1)->Arg (1500)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (browserOnALargeBank)->Args ({ 1000, 200 })->Args ({ 10000, 200 })->Args ({ 30000, 200 })->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
