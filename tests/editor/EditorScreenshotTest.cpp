// Takes the pictures of the editor that the README shows: the real window on a private X server,
// one per converter model, with music running through the processor on a thread of its own,
// read back from the server. scripts/screenshot.sh writes them into docs/.

#include "plugin/HelpSwitch.h"
#include "core/ParamIDs.h"
#include "editor/PluginEditor.h"
#include "support/TestHost.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace vorn;

namespace
{
    using TestSupport::pumpUntil;

    /** A short loop of music at 120 bpm: a kick on every beat under a decaying minor chord. */
    float musicAt (long n, double rate)
    {
        const double t = (double) n / rate;
        const double beat = std::fmod (t, 0.5);
        const double bar = std::fmod (t, 2.0);
        const double twoPi = juce::MathConstants<double>::twoPi;

        const double kick = std::exp (-beat * 28.0) * std::sin (twoPi * (48.0 + 90.0 * std::exp (-beat * 40.0)) * beat);
        double chord = 0.0;
        for (const double f : { 220.0, 261.63, 329.63, 440.0 })
            chord += std::sin (twoPi * f * t) + 0.3 * std::sin (twoPi * 2.0 * f * t);
        chord *= 0.09 * (0.35 + 0.65 * std::exp (-bar * 1.5));

        return (float) (0.55 * kick + chord);
    }

    /** The audio device: blocks of the music, about in real time, until stopped. */
    struct MusicThread
    {
        explicit MusicThread (TestHost& h) : host (h), thread ([this] { run(); }) {}
        ~MusicThread() { running = false; thread.join(); }

        void run()
        {
            const int channels = host.processor().getTotalNumInputChannels();
            juce::AudioBuffer<float> b (channels, 512);
            while (running.load())
            {
                for (int i = 0; i < 512; ++i, ++n)
                {
                    const float v = musicAt (n, host.getSampleRate());
                    for (int c = 0; c < channels; ++c)
                        b.setSample (c, i, c == 0 ? v : 0.9f * v);
                }
                host.processBlock (b);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        TestHost& host;
        std::atomic<bool> running { true };
        long n = 0;
        std::thread thread;
    };

    struct Shot
    {
        const char* file;
        std::vector<std::pair<juce::String, float>> parameters;
        juce::String hover;   // the control whose help the bar shows, by parameter ID
    };

    TEST (EditorScreenshot, EveryModelWithMusicRunning)
    {
        auto& x = TestSupport::XvfbSession::shared();
        ASSERT_TRUE (x.isRunning()) << x.getError();

        const Shot shots[] = {
            { "editor.png", { { ParamIDs::model, 0 }, { ParamIDs::bits, 6 }, { ParamIDs::rate, 6 }, { ParamIDs::input, 3 },
                              { ParamIDs::mix, 15 } }, {} },
            { "editor-sp1200.png", { { ParamIDs::model, 1 }, { ParamIDs::hold, 1 }, { ParamIDs::holdRate, 4 },
                                     { ParamIDs::holdSegment, 65 }, { ParamIDs::output, -2 } }, ParamIDs::model },
            { "editor-m93.png", { { ParamIDs::model, 2 }, { ParamIDs::multiply, 1 }, { ParamIDs::input, 3 },
                                  { ParamIDs::match, 1 } }, ParamIDs::match },
            { "editor-zx.png", { { ParamIDs::model, 3 }, { ParamIDs::zxChannels, 1 }, { ParamIDs::hold, 2 },
                                 { ParamIDs::division, 7 }, { ParamIDs::holdSegment, 40 }, { ParamIDs::input, 6 },
                                 { ParamIDs::mix, 30 } },
              ParamIDs::holdSegment },
        };

        const auto dir = juce::SystemStats::getEnvironmentVariable ("VORN_SCREENSHOT_DIR", VORN_BINARY_DIR "/docs");
        ASSERT_TRUE (juce::File (dir).createDirectory());

        for (const auto& shot : shots)
        {
            SCOPED_TRACE (shot.file);
            TestHost host;   // reads the stored help switch: turn help on after it
            ASSERT_TRUE (host.prepare (48000.0, 512, 2));
            tooltipOn.store (1);
            for (const auto& [id, value] : shot.parameters)
                host.setParameter (id, value);
            host.playHead().playing = true;

            vorn::PluginEditor editor (host.processor());
            ASSERT_EQ (editor.getWidth(), 1000);
            editor.setTopLeftPosition (0, 0);
            editor.addToDesktop (0);
            editor.setVisible (true);
            ASSERT_TRUE (x.waitForWindow (editor));
            auto& gui = editor.gui;

            juce::Component* hovered = &editor;
            for (auto* c : gui.controls)
                if (c->getName() == shot.hover)
                    hovered = c;
            ASSERT_TRUE (x.moveMouse (hovered == &editor ? juce::Point<int> (990, 200)
                                                         : hovered->localPointToGlobal (hovered->getLocalBounds().getCentre())));

            MusicThread music (host);

            // Music on the scope and the meters, the segment arc up in Sync, MATCH settled.
            const bool sync = host.getParameter (ParamIDs::hold) == 2.0f;
            ASSERT_TRUE (pumpUntil ([&]
            {
                return ! gui.audioIdle && gui.scope.inDb > -20.0f && gui.scope.outDb > -40.0f
                    && (! sync || gui.segmentArc.getValue() > 0.0f);
            }, 15000));

            // The help of the hovered control (with the arc's own text in Sync) has faded in, and
            // has stayed so long enough for the window to show it.
            juce::Image picture;
            juce::uint32 steadySince = 0;
            ASSERT_TRUE (pumpUntil ([&]
            {
                const auto expectedHelp = shot.hover.isEmpty() ? gui.defaultHelpText : gui.helpTextFor (shot.hover);
                if (gui.displayedHelpText != expectedHelp || gui.helpSlide < 1.0f || gui.slidingOut || gui.audioIdle
                    || (sync && gui.segmentArc.getValue() <= 0.0f))
                {
                    steadySince = 0;
                    return false;
                }

                const auto now = juce::Time::getMillisecondCounter();
                if (steadySince == 0)
                    steadySince = now;
                if (now - steadySince < 300)
                    return false;

                picture = x.grabScreen ({ 0, 0, 1000, 540 });
                return picture.getPixelAt (100, 20) == juce::Colour (0xff181c23);
            }, 15000)) << gui.displayedHelpText;

            const auto file = juce::File (dir).getChildFile (shot.file);
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
        }

        tooltipOn.store (0);
    }
}
