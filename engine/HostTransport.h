#pragma once

namespace vorn
{

/** The host's position for one block, as the processor reads it from the play head. */
struct HostTransport
{
    bool bpmValid = false;
    double bpm = 120.0;
    bool ppqValid = false;
    double ppqPosition = 0.0;
    bool isPlaying = false;
    int startSample = 0;   // first sample of the engine's block within the host block
};

} // namespace vorn
