/*
 * Holds the gate in charge as a per-thread pointer that each Scope saves and restores, so nested
 * scopes must end in reverse order. Both decisions are one compare-and-swap from pending, and
 * repeating the winning call still succeeds.
 */
#include "platform/CommitGate.h"

#include "platform/QueryHook.h"

namespace vorn
{
    namespace
    {
        thread_local CommitGate* inCharge = nullptr;
    }

    bool CommitGate::beginChange() noexcept
    {
        auto expected = State::pending;
        // A failed exchange leaves the current state in expected, so a later call after changing
        // returns true and one after givenUp returns false.
        return state.compare_exchange_strong (expected, State::changing) || expected == State::changing;
    }

    bool CommitGate::giveUp() noexcept
    {
        auto expected = State::pending;
        return state.compare_exchange_strong (expected, State::givenUp) || expected == State::givenUp;
    }

    CommitGate::Scope::Scope (CommitGate& gate) noexcept
        : previous (inCharge)
    {
        inCharge = &gate;
    }

    CommitGate::Scope::~Scope()
    {
        inCharge = previous;
    }

    bool CommitGate::mayChangeDisk() noexcept
    {
        return inCharge == nullptr || inCharge->beginChange();
    }

    namespace Platform
    {
        bool beginChange (const juce::File& target)
        {
            if (! CommitGate::mayChangeDisk())
                return false;

            beforeChange (target, Change::write);
            return true;
        }

        void beforeFlush (const juce::File& target)
        {
            beforeChange (target, Change::flush);
        }
    }
}
