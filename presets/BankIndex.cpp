#include "presets/BankIndex.h"

namespace vorn
{
    const BankIndex::Entry* BankIndex::find (const juce::String& path) const
    {
        const auto it = byPath.find (path);
        if (it == byPath.end() || it->second < 0 || it->second >= (int) entries.size())
            return nullptr;
        return &entries[(size_t) it->second];
    }
}
