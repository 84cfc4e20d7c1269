#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

/** Listens to a processor as a host does and counts, per parameter index, the change gestures
    begun and ended and the value changes sent. */
struct GestureCounter : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    int total() const
    {
        int n = 0;
        for (const auto* m : { &begins, &ends, &changes })
            for (const auto& [index, count] : *m)
                n += count;
        return n;
    }

    int count (const std::map<int, int>& m, int index) const
    {
        const auto it = m.find (index);
        return it == m.end() ? 0 : it->second;
    }

    void clear() { begins.clear(); ends.clear(); changes.clear(); }

    std::map<int, int> begins, ends, changes;
};
