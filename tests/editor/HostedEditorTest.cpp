// The built VST3 (and LV2) binaries open their editor in a host: the offline host opens it in a
// window on a private X server and reports the size it shows at.

#include "presets/BankFolders.h"
#include "presets/PresetFile.h"
#include "hosts/RenderTool.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace
{
    TEST (HostedEditor, OpensAtItsStoredSizeThroughJucesHosting)
    {
        if (! RenderTool::isBuilt())
            GTEST_SKIP() << "built without the offline host";

        auto& x = TestSupport::XvfbSession::shared();   // DISPLAY for the host program
        ASSERT_TRUE (x.isRunning()) << x.getError();

        // A fresh instance opens at the startup Default's width; the host shares this test's home.
        ASSERT_TRUE (PresetStore::writeDefaultWindowWidth (1234));

        struct Case { const char* format; juce::File plugin; };
        const Case cases[] = {
            { "VST3", RenderTool::vst3Bundle() },
            { "LV2", RenderTool::lv2Bundle() },
        };

        for (const auto& c : cases)
        {
            const auto result = RenderTool::run ({ "--plugin", c.plugin.getFullPathName(), "--show-editor" });
            EXPECT_EQ (result.exitCode, 0) << c.format << ": " << result.output;
            EXPECT_TRUE (result.output.contains ("editor 1234x666 ")) << c.format << ": " << result.output;
        }
    }
}
