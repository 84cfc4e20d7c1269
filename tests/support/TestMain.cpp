#include "support/IsolatedHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    TestSupport::isolatedHome();
    ::testing::InitGoogleTest (&argc, argv);
    // Timers, async updates and parameter attachments need a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
