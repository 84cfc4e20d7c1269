/*
 * Checks that the plug-in binaries leave no thread running once their last instance is freed, and
 * that the VST3 and LV2 binaries work side by side in one process. The lifecycle case takes a
 * snapshot of the process's threads first. It then, in each round, loads three instances, runs a
 * block through each, frees them all and compares the thread list with that snapshot.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <vector>

using HostedPlugin::Format;

namespace
{
    // One silent block of 512 samples, the block size HostedPlugin::load prepares for, so each
    // instance has done audio work before it is freed.
    void runOneBlock (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        instance.processBlock (block, midi);
    }

    // Thread ids present after but not before, each with its name; empty means no thread was
    // added.
    juce::String describeNewThreads (const std::map<juce::String, juce::String>& before,
                                     const std::map<juce::String, juce::String>& after)
    {
        juce::StringArray names;
        for (const auto& [id, name] : after)
            if (before.count (id) == 0)
                names.add (id + " \"" + name + "\"");
        return names.joinIntoString (", ");
    }
}

class PluginLifecycle : public ::testing::TestWithParam<Format> {};

TEST_P (PluginLifecycle, NoThreadOfThePluginOutlivesItsLastInstance)
{
    const auto before = HostedPlugin::threads();

    // A second round shows that loading again after every instance has ended still leaves nothing
    // behind.
    for (int round = 0; round < 2; ++round)
    {
        std::vector<PluginLoader::Loaded> instances;
        for (int i = 0; i < 3; ++i)
        {
            juce::String error;
            instances.push_back (HostedPlugin::load (GetParam(), error));
            ASSERT_NE (instances.back().instance, nullptr) << error;
            runOneBlock (*instances.back().instance);
        }
        // Freeing every instance before the comparison is what exposes any plug-in thread left
        // running.
        instances.clear();

        const auto after = HostedPlugin::threads();
        EXPECT_EQ (describeNewThreads (before, after), "") << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginLifecycle, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& testInfo) { return std::string (HostedPlugin::name (testInfo.param)); });

TEST (PluginLifecycle, TheVst3AndTheLv2BinaryRunSideBySideInOneProcess)
{
    // A host that scans or uses both formats loads both binaries into one process; neither may
    // take over the other's symbols.
    for (int round = 0; round < 2; ++round)
    {
        juce::String error;
        auto vst3 = HostedPlugin::load (Format::vst3, error);
        ASSERT_NE (vst3.instance, nullptr) << error;
        auto lv2 = HostedPlugin::load (Format::lv2, error);
        ASSERT_NE (lv2.instance, nullptr) << error;

        runOneBlock (*vst3.instance);
        runOneBlock (*lv2.instance);

        // Each binary must still produce state while the other one is loaded.
        juce::MemoryBlock state;
        vst3.instance->getStateInformation (state);
        EXPECT_GT (state.getSize(), 0u);
        lv2.instance->getStateInformation (state);
        EXPECT_GT (state.getSize(), 0u);
    }
}
