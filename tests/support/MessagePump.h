#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace TestSupport
{
    /** Runs the message loop until the condition holds or timeoutMs passes; false when it never
        held. For tests without an X server of their own (XvfbSession has its own pumpUntil). */
    inline bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if ((int) (juce::Time::getMillisecondCounter() - end) > 0)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }
}
