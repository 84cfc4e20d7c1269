// Takes the picture of the editor that the README shows: the real window on a private X server,
// read back from the server. scripts/screenshot.sh writes it into docs/.

#include "presets/HelpSwitch.h"
#include "editor/PluginEditor.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

namespace
{
    TEST (EditorScreenshot, TheWindowAtItsDesignSize)
    {
        auto& x = TestSupport::XvfbSession::shared();
        ASSERT_TRUE (x.isRunning()) << x.getError();

        PluginProcessor processor;   // reads the stored help switch: turn help on after it
        tooltipOn.store (1);
        vorn::PluginEditor editor (processor);
        ASSERT_EQ (editor.getBounds().getWidth(), 1000);
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
        ASSERT_TRUE (x.waitForWindow (editor));

        const juce::Rectangle<int> area (0, 0, 1000, 540);
        juce::Image shot;
        const auto painted = [&]
        {
            shot = x.grabScreen (area);
            return shot.getPixelAt (100, 20) == juce::Colour (0xff181c23)
                && shot.getPixelAt (10, 530) == juce::Colour (0xff0b0e14);
        };
        ASSERT_TRUE (TestSupport::pumpUntil (painted, 10000)) << "the window was painted on the server";

        // The help bar settles on its text (fully faded in) before the picture is taken.
        const auto helpTextShown = [&]
        {
            if (! painted() || editor.gui.helpSlide < 1.0f || editor.gui.displayedHelpText.isEmpty())
                return false;
            for (int px = 30; px < 600; ++px)
                for (int py = 505; py < 535; ++py)
                    if (shot.getPixelAt (px, py).getBrightness() > 0.85f)
                        return true;
            return false;
        };
        ASSERT_TRUE (TestSupport::pumpUntil (helpTextShown, 10000));

        const auto dir = juce::SystemStats::getEnvironmentVariable ("VORN_SCREENSHOT_DIR", VORN_BINARY_DIR "/docs");
        const auto file = juce::File (dir).getChildFile ("editor.png");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    }
}
