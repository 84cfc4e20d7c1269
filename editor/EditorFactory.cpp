#include "plugin/PluginProcessor.h"
#include "editor/PluginEditor.h"

namespace vorn
{

// Defined here rather than with the processor, so that the processor's code never includes the
// editor above it.
juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

} // namespace vorn
