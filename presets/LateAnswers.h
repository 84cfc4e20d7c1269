#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn
{
    /** Brings the answers of disk jobs that ended after their caller stopped waiting back to the
        message thread, for as long as its owner lives. A job hands in a function through a
        Sender (a copy it may keep on any thread, also after the owner is gone); the owner's
        message thread runs it soon after. Once the owner is gone, what is sent is dropped, so a
        function may refer to the owner.

        Owned by one object and destroyed with it, on the message thread or under the
        processor's pause of it (MessageThreadPause), as every AsyncUpdater is. */
    class LateAnswers : private juce::AsyncUpdater
    {
    public:
        LateAnswers();
        ~LateAnswers() override;

        /** What a job keeps: sends a function to the message thread of the LateAnswers that made
            it, or drops it when that one is gone. Any thread. */
        class Sender
        {
        public:
            void send (std::function<void()> answer) const;

        private:
            friend class LateAnswers;
            struct Box;
            std::shared_ptr<Box> box;
        };

        Sender sender() const;

    private:
        void handleAsyncUpdate() override;

        std::shared_ptr<Sender::Box> box;

        JUCE_DECLARE_NON_COPYABLE (LateAnswers)
    };
}
