#pragma once

namespace vorn
{

/** What the hold stage needs for one chunk; built by the engine from the mirror and the transport. */
struct HoldSettings
{
    bool synced = false;
    double rateHz = 8.0;
    double beats = 0.25;     // the division's length in quarter-note beats
    double segment = 0.5;    // 0..1
    bool bpmValid = false;
    double bpm = 120.0;
    bool ppqValid = false;
    double ppq = 0.0;        // beat position at the chunk's first sample
    bool isPlaying = false;
};

/** The settings of a block's first sample moved to another position in the block: the beat
    position advances at the block's tempo when the host gives both. */
inline HoldSettings shiftedTo (const HoldSettings& atBlockStart, int position, double sampleRate) noexcept
{
    auto h = atBlockStart;
    if (h.ppqValid && h.bpmValid)
        h.ppq += position * h.bpm / (60.0 * sampleRate);
    return h;
}

} // namespace vorn
