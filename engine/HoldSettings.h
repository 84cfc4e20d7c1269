#pragma once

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
