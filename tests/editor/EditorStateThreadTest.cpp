#include "core/ParamIDs.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace vorn;

namespace
{
    // A host may copy the plug-in's state on its own thread at any moment, also while the user
    // drags the editor's corner: every copy is whole and carries one of the widths set.
    TEST (EditorStateThreads, WidthStoredWhileAHostThreadCopiesTheState)
    {
        PluginProcessor processor;
        vorn::PluginEditor editor (processor);

        std::atomic<bool> done { false };
        std::atomic<int> copies { 0 }, unreadable { 0 };
        std::set<int> widthsSeen;

        std::thread host ([&]
        {
            while (! done.load())
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                ++copies;

                const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
                if (xml == nullptr || ! xml->hasAttribute (ParamIDs::windowWidth))
                    ++unreadable;
                else
                    widthsSeen.insert (xml->getIntAttribute (ParamIDs::windowWidth));
            }
        });

        for (int i = 0; i < 400 || copies.load() < 20; ++i)
        {
            const int w = 500 + (i % 11) * 100;
            editor.setSize (w, juce::roundToInt (w * 0.54));
        }

        done = true;
        host.join();

        EXPECT_EQ (unreadable.load(), 0);
        for (const int w : widthsSeen)
            EXPECT_TRUE (w >= 500 && w <= 1500 && w % 100 == 0) << w;
    }
}
