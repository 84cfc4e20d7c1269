#include "HostedPlugin.h"
#include "ProcessWakeups.h"

#include <gtest/gtest.h>

#include <iostream>

// A loaded instance without its editor and without audio has nothing to do: its process must be
// let sleep. The count is taken over a few seconds of real time; what is asserted is the number
// of wake-ups in that span (generously above what the plug-in's resting timers need), never how
// long anything took. The VST3 binary here; the LV2 one under lilv (lilv/LilvIdleWakeups.cpp),
// since JUCE's LV2 host runs a worker thread of its own that polls every millisecond.
TEST (PluginIdleWakeups, AVst3InstanceWithoutEditorOrAudioLetsTheHostSleep)
{
    constexpr int seconds = 3;
    constexpr double limitPerSecond = 60.0;

    juce::String error;
    auto loaded = HostedPlugin::load (HostedPlugin::Format::vst3, error);
    ASSERT_NE (loaded.instance, nullptr) << error;

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    loaded.instance->processBlock (block, midi);

    // Start-up work (the first preset, the timers' first ticks) settles first; the processor's
    // timer rests a second after the last block.
    juce::Thread::sleep (1500);

    const ProcessWakeups::Measurement measurement;
    juce::Thread::sleep (seconds * 1000);
    const auto span = measurement.end (seconds);

    std::cout << "VST3 without editor, idle: " << juce::roundToInt (span.wakeupsPerSecond) << " wake-ups a second, "
              << juce::String (span.cpuPercent, 2) << " % of one core" << std::endl;
    EXPECT_LE (span.wakeupsPerSecond, limitPerSecond) << "wake-ups a second by thread:\n" << span.busyThreads;
}
