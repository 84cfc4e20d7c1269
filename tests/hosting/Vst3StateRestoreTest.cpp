#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace
{
    struct RestoreCase
    {
        int seed;
        bool changedBeforeSaving;   // false: the state of a fresh instance
    };

    /** Every parameter to a random value, in a random order, as a plug-in validator does. */
    void setRandomValues (juce::AudioPluginInstance& instance, juce::Random& random)
    {
        const auto& parameters = instance.getParameters();
        std::vector<int> order ((size_t) parameters.size());
        std::iota (order.begin(), order.end(), 0);
        for (int i = (int) order.size() - 1; i > 0; --i)
            std::swap (order[(size_t) i], order[(size_t) random.nextInt (i + 1)]);

        for (const int i : order)
            parameters[i]->setValue (random.nextFloat());
    }
}

class Vst3StateRestore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P (Vst3StateRestore, EveryParameterComesBackAfterOtherRandomValues)
{
    // A validator's state round trip: random values, save, other random values, restore. The
    // restored values must be the state's own, whatever was set before, so they equal those of
    // a fresh instance given the same state. JUCE's VST3 host remembers the value it sent
    // rather than the one the plug-in keeps (a stepped parameter rounds it), so against the
    // values saved by the host they agree within half a step.
    juce::String error;
    auto loaded = HostedPlugin::load (HostedPlugin::Format::vst3, error);
    ASSERT_NE (loaded.instance, nullptr) << error;
    auto& instance = *loaded.instance;

    juce::Random random (GetParam().seed);
    if (GetParam().changedBeforeSaving)
        setRandomValues (instance, random);

    juce::MemoryBlock state;
    instance.getStateInformation (state);

    std::vector<float> saved;
    for (auto* p : instance.getParameters())
        saved.push_back (p->getValue());

    setRandomValues (instance, random);
    instance.setStateInformation (state.getData(), (int) state.getSize());

    auto fresh = HostedPlugin::load (HostedPlugin::Format::vst3, error);
    ASSERT_NE (fresh.instance, nullptr) << error;
    fresh.instance->setStateInformation (state.getData(), (int) state.getSize());

    const auto& parameters = instance.getParameters();
    const auto& freshParameters = fresh.instance->getParameters();
    ASSERT_EQ (parameters.size(), freshParameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* p = parameters[i];
        EXPECT_EQ (p->getValue(), freshParameters[i]->getValue()) << p->getName (64);

        const int steps = p->getNumSteps();
        const float halfStep = steps > 1 && steps < 1000 ? 0.5f / (float) (steps - 1) : 0.01f;
        EXPECT_NEAR (p->getValue(), saved[(size_t) i], halfStep + 1.0e-5f) << p->getName (64);
    }
}

INSTANTIATE_TEST_SUITE_P (Seeds, Vst3StateRestore,
                          ::testing::Values (RestoreCase { 1, false }, RestoreCase { 2, false },
                                             RestoreCase { 1, true }, RestoreCase { 2, true },
                                             RestoreCase { 3, true }, RestoreCase { 4, true },
                                             RestoreCase { 5, true }),
                          [] (const auto& testInfo)
                          {
                              return (testInfo.param.changedBeforeSaving ? std::string ("Changed") : std::string ("Fresh"))
                                     + "Seed" + std::to_string (testInfo.param.seed);
                          });
