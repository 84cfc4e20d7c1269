#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vorn
{
    /** The control panel: the whole editor below the top strip, with the help bar along its
        bottom edge (the band 460..500 of the 500-unit panel height).

        The editor (PluginEditor) owns one, places it under the strip and gives it its help
        sources after construction: hoverHelpProvider (help of the strip control under the
        mouse), defaultHelpText, overlayShowing (about box, browser or inline menu up),
        menuHelpProvider (help of the hovered inline-menu row) and toastProvider (the running
        toast, else empty). An empty function counts as absent; the editor empties them before
        it is destroyed. The panel draws help texts itself and leaves a displayed toast to the
        editor, which draws it above every child through overlayHelpText, helpFontHeight and
        the same bar geometry (helpBarArea, helpTextArea).

        Help bar: every 33 ms updateHelpBar picks the text (a toast, else with help on the
        hovered control's, the menu row's or the strip's help, else the default text); a new
        text fades the old one out in 100 ms (timer 5, 10 ms ticks) and the new one in over
        180 ms, drawn with the smoothstep alpha of helpSlide. A click on the bar flips the help
        switch through the editor. */
    class PluginGUI : public juce::AudioProcessorEditor,
                      public juce::MultiTimer
    {
    public:
        explicit PluginGUI (PluginProcessor& processor);
        ~PluginGUI() override;

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        void timerCallback (int timerID) override;

        /** The help text of a control or key. */
        juce::String helpTextFor (const juce::String& id);

        /** For the editor's toast overlay: text := the displayed toast (left as the caller set
            it otherwise), alpha := helpSlideAlpha(). */
        void overlayHelpText (juce::String& text, float& alpha) const;
        float helpSlideAlpha() const noexcept;

        void updateHelpBar();
        void drawHelpBar (juce::Graphics&);

        /** Help bar geometry in the panel's pixels. */
        juce::Rectangle<int> helpBarArea() const;
        juce::Rectangle<float> helpTextArea() const;
        /** Pixels per unit of the panel's design height. */
        float helpBarScale() const;

        std::function<juce::String()> hoverHelpProvider;
        juce::String defaultHelpText;
        std::function<bool()> overlayShowing;
        std::function<juce::String()> menuHelpProvider;
        std::function<juce::String()> toastProvider;

        /** Help-bar font height in units of the panel's design height, fitted once per process. */
        float helpFontHeight;

        // Help bar state.
        juce::String computedHelpText;
        bool computedValid = false;
        juce::String displayedHelpText;
        juce::String targetHelpText;
        bool displayedIsToast = false;
        bool targetIsToast = false;
        float helpSlide = 1.0f;
        bool slidingOut = false;
        bool helpShowing = false;
        juce::String lastHoveredName;
        juce::uint32 lastHelpClickMs = 0;

        /** The parameter controls in hover-test order, each named with its parameter ID. */
        juce::Array<juce::Component*> controls;

        enum TimerIds { controlStateTimer = 0, helpAndScopeTimer = 2, helpSlideTimer = 5 };

        /** The parameter IDs of the panel's controls, in hover-test order. */
        static juce::StringArray controlNames();

    private:
        bool isLiveHelpControl (const juce::String& name) const;
        juce::StringArray everyHelpText() const;
        bool arcShowing() const;

        PluginProcessor& processor;
        juce::Image background;
        juce::Image scaledBackground;   // background at the panel's present size

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGUI)
    };
}
