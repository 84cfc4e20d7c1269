#pragma once

namespace vorn
{

/** The converter configuration a processing path runs: the model, the settings of it that change
    its path, and whether HOLD and Transformers are on. Settings that the model does not use are 0,
    so changing them changes nothing. */
struct PathConfig
{
    int model = -1, bitsOrZx = -1, rateIndex = -1, multiplyIndex = -1, holdOn = 0, transformersOn = -1;

    bool operator== (const PathConfig& o) const noexcept
    {
        return model == o.model && bitsOrZx == o.bitsOrZx && rateIndex == o.rateIndex
            && multiplyIndex == o.multiplyIndex && holdOn == o.holdOn && transformersOn == o.transformersOn;
    }

    bool operator!= (const PathConfig& o) const noexcept { return ! (*this == o); }
};

} // namespace vorn
