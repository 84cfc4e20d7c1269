// An idle editor lets its process sleep: its timers, the panel's and the bank bar's stop while
// nothing happens and start again on the event that gives them work. While audio plays, only
// what moves asks to be repainted.

#include "core/ParamIDs.h"
#include "hosting/ProcessWakeups.h"
#include "editor/PluginEditor.h"
#include "support/ManualClock.h"
#include "support/TestHost.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

using namespace vorn;

namespace
{
    struct IdleRig
    {
        IdleRig()
        {
            host.prepare (48000.0, 512);
            editor = std::make_unique<PluginEditor> (host.processor());
        }

        PluginProcessor& processor() { return host.processor(); }
        PluginGUI& gui() { return editor->gui; }

        void renderSine (float a, int blocks = 1)
        {
            juce::AudioBuffer<float> b (2, 512);
            for (int n = 0; n < blocks; ++n)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        b.setSample (c, i, a * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * (double) (phase + i) / 48000.0));
                phase += 512;
                host.processBlock (b);
            }
        }

        /** Ticks every timer by hand, as the message thread would, clock advancing, until the
            panel and the editor rest (false when they never do). The processor ticks too, so
            that it knows the audio has stopped. With silentBlocks, a host playing silence
            brings three blocks before each tick. */
        bool tickUntilResting (TestSupport::ManualClock& clock, bool silentBlocks = false)
        {
            for (int i = 0; i < 400 && ! (gui().isResting() && editor->isResting()); ++i)
            {
                if (silentBlocks)
                    renderSine (0.0f, 3);
                clock.advance (33);
                gui().timerCallback (PluginGUI::helpAndScopeTimer);
                if (i % 3 == 0)
                {
                    gui().timerCallback (PluginGUI::controlStateTimer);
                    editor->timerCallback (PluginEditor::mainTimer);
                    processor().timerCallback (1);
                }
            }
            return gui().isResting() && editor->isResting();
        }

        /** Every timer of the editor, its panel and its bank bar, by name, and whether it runs. */
        std::map<std::string, bool> timersRunning()
        {
            return { { "editor 100 ms", editor->isTimerRunning (PluginEditor::mainTimer) },
                     { "editor 500 ms", editor->isTimerRunning (PluginEditor::displayTimer) },
                     { "panel 100 ms", gui().isTimerRunning (PluginGUI::controlStateTimer) },
                     { "panel 33 ms", gui().isTimerRunning (PluginGUI::helpAndScopeTimer) },
                     { "bank bar 1 s", editor->bankBar->isChecking() } };
        }

        TestHost host;
        std::unique_ptr<PluginEditor> editor;
        long phase = 0;
    };

    juce::MouseEvent pointerAt (juce::Component& c, juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &c, &c, now, position, now, 0, false);
    }

    TEST (EditorIdle, EveryTimerRestsWhileNothingHappensAndWakesForWhatGivesItWork)
    {
        TestSupport::ManualClock clock (50000);
        IdleRig rig;

        struct Case
        {
            const char* what;
            std::function<void (IdleRig&)> happen;
        };

        const std::vector<Case> cases {
            { "the pointer enters the editor",
              [] (IdleRig& r) { r.editor->activityWaker.mouseEnter (pointerAt (*r.editor, { 500.0f, 20.0f })); } },
            { "the pointer moves over the panel",
              [] (IdleRig& r) { r.editor->activityWaker.mouseMove (pointerAt (r.gui(), { 300.0f, 200.0f })); } },
            { "a toast",
              [] (IdleRig& r) { r.editor->showToast ("SAVED", 1000); } },
            { "the host moves a parameter",
              [] (IdleRig& r)
              {
                  r.host.setParameter (ParamIDs::mix, 40.0f);
                  r.processor().timerCallback (1);
              } },
            { "the host restores a state",
              [] (IdleRig& r)
              {
                  juce::MemoryBlock state;
                  r.processor().getStateInformation (state);
                  r.processor().setStateInformation (state.getData(), (int) state.getSize());
                  r.processor().timerCallback (1);
              } },
            { "blocks come again",
              [] (IdleRig& r)
              {
                  r.renderSine (0.5f, 2);
                  r.processor().timerCallback (1);
              } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            ASSERT_TRUE (rig.tickUntilResting (clock));
            for (const auto& [timer, running] : rig.timersRunning())
                EXPECT_FALSE (running) << timer << " while resting";

            // A processor tick that finds nothing new leaves everything asleep.
            clock.advance (500);
            rig.processor().timerCallback (1);
            EXPECT_TRUE (rig.editor->isResting());
            EXPECT_TRUE (rig.gui().isResting());

            c.happen (rig);
            EXPECT_FALSE (rig.editor->isResting());
            EXPECT_FALSE (rig.gui().isResting());
            for (const auto& [timer, running] : rig.timersRunning())
                EXPECT_TRUE (running) << timer << " after waking";

            clock.advance (2000);
        }
    }

    TEST (EditorIdle, BlocksOfSilenceLetEveryTimerRestAndTheFirstLoudBlockWakesThem)
    {
        // A host that keeps its audio running with nothing playing: the scope clears, the levels
        // fall to rest, and then nothing ticks though blocks come.
        TestSupport::ManualClock clock (50000);
        IdleRig rig;
        auto& gui = rig.gui();

        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            rig.renderSine (0.5f, 4);
            rig.processor().timerCallback (1);
            gui.timerCallback (PluginGUI::helpAndScopeTimer);
            ASSERT_NEAR (gui.scope.inDb, -6.02f, 0.1f);

            ASSERT_TRUE (rig.tickUntilResting (clock, true));
            for (const auto& [timer, running] : rig.timersRunning())
                EXPECT_FALSE (running) << timer << " while blocks of silence come";
            EXPECT_FALSE (gui.audioIdle) << "blocks come: audio runs";
            EXPECT_TRUE (gui.isAudioQuiet());
            EXPECT_EQ (gui.scope.inDb, -120.0f);
            EXPECT_EQ (gui.scope.outDb, -120.0f);
            for (auto v : gui.scope.inTrace)
                ASSERT_EQ (v, 0.0f);
            for (auto v : gui.scope.outTrace)
                ASSERT_EQ (v, 0.0f);

            // Silence goes on; the processor's resting ticks find nothing to tell.
            for (int i = 0; i < 6; ++i)
            {
                rig.renderSine (0.0f, 47);
                clock.advance (500);
                rig.processor().timerCallback (1);
            }
            EXPECT_TRUE (rig.editor->isResting());
            EXPECT_TRUE (gui.isResting());

            // The first block with signal: the processor's next tick wakes every timer.
            rig.renderSine (0.5f, 1);
            rig.processor().timerCallback (1);
            EXPECT_FALSE (rig.editor->isResting());
            EXPECT_FALSE (gui.isResting());
            for (const auto& [timer, running] : rig.timersRunning())
                EXPECT_TRUE (running) << timer << " after the first loud block";

            gui.timerCallback (PluginGUI::helpAndScopeTimer);
            EXPECT_FALSE (gui.isAudioQuiet());
            EXPECT_GT (gui.scope.inDb, -20.0f) << "the levels show it at the panel's next tick";
        }
    }

    TEST (EditorIdle, TheBankBarChecksForADeletedPresetAtOnceWhenTheEditorWakes)
    {
        TestSupport::ManualClock clock (50000);
        IdleRig rig;
        const auto file = juce::File::createTempFile (".vornpreset");
        ASSERT_TRUE (file.replaceWithText ("x"));
        rig.processor().setLoadedPreset (file, "GONE");
        rig.editor->bankBar->timerCallback();
        ASSERT_FALSE (rig.editor->bankBar->isMissing());

        ASSERT_TRUE (rig.tickUntilResting (clock));
        ASSERT_TRUE (file.deleteFile());
        EXPECT_FALSE (rig.editor->bankBar->isMissing()) << "nobody looked while resting";

        rig.editor->wake();
        EXPECT_TRUE (rig.editor->bankBar->isMissing());
    }

    TEST (EditorIdle, JucesTimerThreadSleepsUntilItsFirstTimerIsDue)
    {
        // A timer of a second, as an editor at rest keeps (the window's vblank timer): the timer
        // thread wakes for it and for nothing else. Counted over 3 s of real time; asserted is
        // only the number of wake-ups, at most five per tick (the tick itself, the message
        // thread's answer, a look at the queue, and on a busy machine a millisecond's wait
        // ended early or a lock the message thread held), where a thread that wakes every
        // 100 ms to look wakes 30 times in those 3 s besides.
        // The timer thread is the process's: after other tests it also serves what they left
        // running, so in a process that ran others the count is taken again in one of its own.
        if (TestSupport::XvfbSession::isStarted())
        {
            TestSupport::XvfbSession::expectPassesAloneWithoutServer();
            return;
        }

        struct Slow : juce::Timer
        {
            void timerCallback() override { ++ticks; }
            int ticks = 0;
        } slow;
        slow.startTimer (1000);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        const auto timerThreadWakeups = []
        {
            long long sum = 0;
            for (const auto& [thread, count] : ProcessWakeups::byThread())
                if (juce::String (thread).endsWith ("JUCE Timer"))
                    sum += count;
            return sum;
        };

        const auto before = timerThreadWakeups();
        const int ticksBefore = slow.ticks;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
        const auto wakeups = timerThreadWakeups() - before;
        const int ticks = slow.ticks - ticksBefore;
        slow.stopTimer();

        EXPECT_GE (ticks, 2);
        EXPECT_LE (wakeups, 5 * (ticks + 1)) << ticks << " ticks";
    }

    //==============================================================================
    /** Stands in for a component's cached image and counts what the component is asked to
        repaint: JUCE tells a cached image of every repaint of its component, and of every
        repaint of a child that reaches it. */
    struct RepaintCounter : juce::CachedComponentImage
    {
        explicit RepaintCounter (juce::Component& c) : component (c) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas.push_back (component.getLocalBounds());
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return true;
        }
        void releaseResources() override {}

        juce::Component& component;
        std::vector<juce::Rectangle<int>> areas;
    };

    TEST (EditorIdle, WhileAudioPlaysOnlyWhatMovesAsksToBeRepainted)
    {
        struct Case
        {
            const char* what;
            float amplitude;
            int minScopeRepaints, maxScopeRepaints;
            bool panelLooks;
        };

        // 60 ticks of the 33 ms timer: a sine moves the scope on each and keeps the panel
        // looking; silence, once drawn, moves nothing though blocks come, and lets the panel rest.
        for (const auto& c : { Case { "a steady sine", 0.5f, 50, 60, true }, Case { "blocks of silence", 0.0f, 0, 0, false } })
        {
            SCOPED_TRACE (c.what);
            TestSupport::ManualClock clock (50000);
            IdleRig rig;
            auto& gui = rig.gui();
            rig.editor->setSize (1000, 540);

            const auto tick = [&] (int i)
            {
                rig.renderSine (c.amplitude, 3);
                clock.advance (33);
                gui.timerCallback (PluginGUI::helpAndScopeTimer);
                if (i % 3 == 0)
                {
                    gui.timerCallback (PluginGUI::controlStateTimer);
                    rig.editor->timerCallback (PluginEditor::mainTimer);
                    rig.processor().timerCallback (1);
                }
            };

            // Start-up repaints and the first blocks' are done with first.
            for (int i = 0; i < 10; ++i)
                tick (i);

            // Each component owns its counter.
            std::vector<RepaintCounter*> counters;
            std::function<void (juce::Component&)> watch = [&] (juce::Component& comp)
            {
                counters.push_back (new RepaintCounter (comp));
                comp.setCachedComponentImage (counters.back());
                for (auto* child : comp.getChildren())
                    watch (*child);
            };
            watch (*rig.editor);
            for (auto* counter : counters)
                counter->areas.clear();   // taking a cached image repaints the component

            for (int i = 0; i < 60; ++i)
                tick (i);

            EXPECT_EQ (gui.isResting(), ! c.panelLooks) << "signal keeps the panel looking, silence lets it rest";

            const auto scopeInEditor = rig.editor->getLocalArea (&gui.scope, gui.scope.getLocalBounds());
            for (const auto* counter : counters)
            {
                auto& comp = counter->component;
                if (&comp == &gui.scope)
                {
                    EXPECT_GE ((int) counter->areas.size(), c.minScopeRepaints);
                    EXPECT_LE ((int) counter->areas.size(), c.maxScopeRepaints);
                    continue;
                }

                // A parent sees the scope's own repaints pass through it, and nothing else.
                const bool holdsTheScope = comp.isParentOf (&gui.scope);
                for (const auto& area : counter->areas)
                    EXPECT_TRUE (holdsTheScope && scopeInEditor.contains (rig.editor->getLocalArea (&comp, area)))
                        << comp.getName() << " (" << typeid (comp).name() << ") asked to repaint " << area.toString()
                        << " where nothing moved";
            }
        }
    }
}
