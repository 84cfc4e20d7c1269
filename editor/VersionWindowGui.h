#pragma once

#include "plugin/PluginProcessor.h"
#include "ui/SystemLinkButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorn
{
    /** The about box: product and version, build date, year and maker, and a link to the
        maker's web site. The editor places it over a blurred picture of itself and shows it
        while open is 1 (applied on the editor's next timer tick, tracked in appliedOpen); a
        click anywhere but on the link clears open. The link opens the site through the
        platform's opener. */
    class VersionWindowGui : public juce::AudioProcessorEditor
    {
    public:
        explicit VersionWindowGui (PluginProcessor& processor);

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;

        /** The text drawn in the box: product line, build date, a blank line, year and maker. */
        juce::String aboutText() const;

        /** "Mmm d yyyy" of the day the library was built. */
        static juce::String buildDateText();

        SystemLinkButton link;
        const juce::String version;
        const juce::String buildDate;
        const juce::String year;
        int open = 0;
        int appliedOpen = -1;
        const int designWidth = 480;
        const int designHeight = 250;
        PluginProcessor* processor;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
    };
}
