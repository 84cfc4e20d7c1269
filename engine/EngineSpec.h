#pragma once

namespace vorn
{

/** What the engine is prepared for. */
struct EngineSpec
{
    double sampleRate = 44100.0;
    int maxBlock = 512;   // the largest block the processor will pass
    int channels = 2;
};

} // namespace vorn
