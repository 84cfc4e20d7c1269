#include "support/IsolatedHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The plug-in binaries write their preset bank and settings into the isolated home; this
// program's own JUCE (with hosting) runs the host's message manager on this thread.
int main (int argc, char** argv)
{
    TestSupport::isolatedHome();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
