#pragma once

#include <atomic>
#include <cmath>

/** MATCH: K-weighted loudness of dry and wet, and the correction gain. Placeholder frame:
    unity gain until the matcher lands. */
class LoudnessMatcher
{
public:
    void prepare (double sr, int) { sampleRate = sr; reset(); }
    void reset() {}
    void setActive (bool on, bool) { active = on; }
    void addSample (int, double, double) noexcept {}
    void countSample() noexcept {}
    double nextGain() noexcept { return 1.0; }
    double getGainDb() const noexcept { return 0.0; }
    void publish() noexcept {}
    bool isActive() const noexcept { return active; }

    std::atomic<float> publishedCorrection { 0.0f };
    std::atomic<int> publishedState { 0 };
    std::atomic<float> publishedResidual { 0.0f };

    double sampleRate = 44100.0;
    bool active = false;
};
