#pragma once

#include "core/ParameterRows.h"
#include "plugin/PluginProcessor.h"
#include "ui/ButtonLAF.h"
#include "ui/ComboBoxLAF.h"
#include "ui/MBitScope.h"
#include "ui/MComboBox.h"
#include "ui/MSegmentArc.h"
#include "ui/MSlider.h"
#include "ui/MToggleButton.h"
#include "ui/PeakHolder.h"
#include "ui/SliderLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

namespace vorn
{
    /** The control panel: the whole editor below the top strip. Fourteen parameter controls
        (BYPASS and MATCH, seven selectors, five knobs) each named with its parameter ID and tied
        to it by an attachment; editable value labels under the knobs; the segment arc on
        SEGMENT; the scope with its level readouts; the plates of the selectors that only some
        models have; and the help bar along the bottom edge (the band 460..500 of the 500-unit
        panel height).

        It lays out and draws from the editor's layout table (ui/EditorLayout), in the units of
        the editor's design space measured from the panel's top: 2000 x 1000 over its whole
        area (x scaled by W / 2000, y by 0.5 H / P, P the processor's panel design height); the
        artwork covers the top 920 units. Timer 0 (100 ms) shows, hides, enables and dims the controls by model and
        HOLD mode, places the segment arc from the hold stage's hits and repaints; timer 2
        (33 ms) runs the help bar, copies the scope and takes the peaks; timer 5 (10 ms) slides
        the help-bar text. Timers 0 and 2 rest while nothing moves (see isResting), also while
        blocks come that carry only silence. It reads the engine only through the processor's
        lock-free accessors and writes only the MATCH trigger.

        The editor (PluginEditor) owns one, places it under the strip and gives it its help
        sources after construction: hoverHelpProvider (help of the strip control under the
        mouse), defaultHelpText, overlayShowing (about box, browser or inline menu up),
        menuHelpProvider (help of the hovered inline-menu row), toastProvider (the running
        toast, else empty) and onHelpBarClicked (flips the help switch). An empty function
        counts as absent; the editor empties them before it is destroyed. The panel draws help
        texts itself and leaves a displayed toast to the editor, which draws it above every
        child through overlayHelpText, helpFontHeight and the same bar geometry (helpBarArea,
        helpTextArea).

        Help bar: every 33 ms updateHelpBar picks the text (a toast, else with help on the
        hovered control's, the menu row's or the strip's help, else the default text); a new
        text fades the old one out in 100 ms (timer 5, 10 ms ticks) and the new one in over
        180 ms, drawn with the smoothstep alpha of helpSlide. A click on the bar flips the help
        switch through the editor. Message thread only. */
    class PluginGUI : public juce::AudioProcessorEditor,
                      public juce::Button::Listener,
                      public juce::Slider::Listener,
                      public juce::MultiTimer
    {
    public:
        explicit PluginGUI (PluginProcessor& processor);
        ~PluginGUI() override;

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        void buttonClicked (juce::Button*) override;
        void sliderValueChanged (juce::Slider*) override;
        void sliderDragEnded (juce::Slider*) override;
        void timerCallback (int timerID) override;

        /** The help text of a control (by parameter ID) as the help bar shows it now: the live
            MATCH texts, the HOLD-dependent texts, the selector's current value, else the fixed
            text. */
        juce::String helpTextFor (const juce::String& id);

        /** The help text of one value of a selector, for its inline-menu row: the value's own
            text when it has one, else helpTextFor (name). */
        juce::String valueHelpText (const juce::String& name, int index);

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

        /** True while the Bypass parameter is on, or no block has come for max (250 ms, three
            blocks) by the editor's millisecond clock. */
        bool isAudioIdle() const;

        /** True while isAudioIdle, or no block has carried signal for the same window (a host
            playing silence): the scope's traces are then flat and the levels fall to rest, as
            when audio stops, and the panel may rest. */
        bool isAudioQuiet() const;

        /** The segment arc's value from the hold stage's hits (hit i read through hitAt, i from
            0 to hitCount - 1): the largest of the last 64 positions that is at most 0.9, and
            never below 0.1. */
        static float safeSegmentFromHits (int hitCount, const std::function<float (int)>& hitAt);

        /** A typed value label: a text that starts with a sign, a point or a digit and holds a
            digit sets its knob, as one host gesture; anything else is dropped. The label shows
            the knob's value again either way. */
        void commitLabelText (int labelIndex);

        /** Opens a selector's items in the editor's inline menu, each row with its value's help
            text; the row chosen becomes the box's selection. Nothing without an editor. */
        void openBoxMenu (MComboBox& box);

        /** The rectangle (x, y, w, h) of the design space in the panel's pixels, unrounded. */
        juce::Rectangle<float> designToPixels (float x, float y, float w, float h) const;

        std::function<juce::String()> hoverHelpProvider;
        juce::String defaultHelpText;
        std::function<bool()> overlayShowing;
        std::function<juce::String()> menuHelpProvider;
        std::function<juce::String()> toastProvider;
        /** Called when the help bar is clicked: the editor flips the help switch. */
        std::function<void()> onHelpBarClicked;

        /** Help-bar font height in units of the panel's design height, fitted once per process. */
        float helpFontHeight = 0.0f;

        /** Set while the gang moves the other knob. */
        bool ganging = false;
        double lastInputValue = 0.0, lastOutputValue = 0.0;
        /** isAudioIdle at the last 33 ms tick. */
        bool audioIdle = false;

        /** The parameter controls in hover-test order, each named with its parameter ID. */
        juce::Array<juce::Component*> controls;

        /** The knobs' value labels (invisible until edited; paint draws the values), their
            knobs and their value boxes in the panel's design units. */
        juce::OwnedArray<juce::Label> valueLabels;
        juce::Array<MSlider*> labelKnobs;
        juce::Array<juce::Rectangle<int>> labelBoxes;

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

        enum TimerIds { controlStateTimer = 0, helpAndScopeTimer = 2, helpSlideTimer = 5 };

        /** Resting: after restAfterQuietTicks ticks of the 33 ms timer in a row in which nothing
            on the panel moved (no audio or only silence, the help bar settled, the levels at
            rest, no MATCH light running), it and the 100 ms timer stop, until the editor wakes
            the panel (wake() starts both again): the pointer over the editor, the processor's
            activity (signal again, a restored state, a parameter moved), a toast. A 100 ms
            tick called while resting still does the 33 ms timer's work and wakes the panel
            when something moved. An idle editor thus lets its process sleep. */
        static constexpr int restAfterQuietTicks = 15;
        bool isResting() const noexcept { return resting; }
        /** Back to the 33 ms timer (when resting). */
        void wake();

        /** The parameter IDs of the panel's controls, in hover-test order. */
        static juce::StringArray controlNames();

        /** The control panel's height in design units; the editor sets it. */
        int getPanelDesignHeight() const noexcept { return panelDesignHeight; }
        void setPanelDesignHeight (int height) noexcept { panelDesignHeight = height; }

    private:
        PluginProcessor& processor;
        int panelDesignHeight = 500;

    public:
        juce::Image background, bitsPlate, ratePlate, multiplyPlate, channelsPlate;

        MBitScope scope;
        PeakHolder inputHolder, outputHolder;

        // The look-and-feels before the controls, so that they go last: one per kind of
        // control (the selectors all draw alike, and so do the knobs); BYPASS and MATCH have a
        // style each, and MATCH's light keeps its own idle state.
        LAFs::ButtonLAF bypassLAF { LAFs::ButtonLAF::bypassStyle };
        LAFs::ButtonLAF matchLAF { LAFs::ButtonLAF::matchStyle };
        LAFs::ComboBoxLAF boxLAF;
        LAFs::SliderLAF knobLAF;

        MToggleButton bypassButton;
        MToggleButton matchButton;
        MComboBox holdBox { ParameterRows::idOf (Param::hold) };
        MComboBox divisionBox { ParameterRows::idOf (Param::division) };
        MComboBox modelBox { ParameterRows::idOf (Param::model) };
        MComboBox bitsBox { ParameterRows::idOf (Param::bits) };
        MComboBox rateBox { ParameterRows::idOf (Param::rate) };
        MComboBox multiplyBox { ParameterRows::idOf (Param::multiply) };
        MComboBox zxChannelsBox { ParameterRows::idOf (Param::zxChannels) };
        MSlider holdRateKnob { ParameterRows::idOf (Param::holdRate) };
        MSlider segmentKnob { ParameterRows::idOf (Param::holdSegment) };
        MSegmentArc segmentArc { segmentKnob };
        MSlider inputKnob { ParameterRows::idOf (Param::input) };
        MSlider mixKnob { ParameterRows::idOf (Param::mix) };
        MSlider outputKnob { ParameterRows::idOf (Param::output) };

    private:
        /** True when max (250 ms, three blocks) have passed since stampMs, a heartbeat stamp read
            before this call. */
        bool windowPassedSince (juce::uint32 stampMs) const;

        /** An image resampled once to where it is drawn at the panel's present size: resampling
            the 2000-pixel artwork on every paint would cost more than the rest of the panel. */
        struct PlacedImage
        {
            juce::Image image;
            juce::Point<int> origin;

            /** source stretched into area (pixels), over beneath (transparent: kept with its
                alpha; else an opaque image). */
            static PlacedImage render (const juce::Image& source, juce::Rectangle<float> area, juce::Colour beneath);
        };

        void setupToggle (MToggleButton& button, LAFs::ButtonLAF& look);
        void setupComboBox (MComboBox& box);
        void setupSlider (MSlider& knob);
        void setupValueLabel (MSlider& knob, juce::Rectangle<int> box);
        void layoutValueLabels();
        /** Places a child at a rectangle of the editor's layout table. */
        void setPanelBounds (juce::Component& c, juce::Rectangle<int> editorArea);

        /** What paint draws from the processor and the knobs (plates, chevrons, value texts). */
        struct PanelLook
        {
            ConverterModel model = ConverterModel::linear;
            HoldMode holdMode = HoldMode::off;
            bool stereo = false;
            std::array<juce::String, 5> valueTexts;
            std::array<juce::uint8, 5> alphas {};

            bool operator== (const PanelLook& o) const
            {
                return model == o.model && holdMode == o.holdMode && stereo == o.stereo
                    && valueTexts == o.valueTexts && alphas == o.alphas;
            }
            bool operator!= (const PanelLook& o) const { return ! operator== (o); }
        };

        PanelLook currentLook();

        void updateControlStates();
        void updateSegmentArc (HoldMode holdMode);
        /** True when anything on the scope or the levels moved. */
        bool updateScopeAndLevels();
        /** The 33 ms timer's work; true when anything moved. */
        bool updateHelpScopeAndLevels();

        bool resting = false;
        int quietTicks = 0;

        void slideHelpBar();

        void drawPlate (juce::Graphics& g, const juce::Image& image, const PlacedImage& scaled) const;
        void drawValueText (juce::Graphics& g, MSlider& knob, juce::Rectangle<int> box) const;
        void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> editorBox) const;
        /** A rectangle of the editor's layout table in the panel's design units. */
        static juce::Rectangle<int> inPanel (juce::Rectangle<int> editorArea);
        juce::Rectangle<float> designToPixels (juce::Rectangle<int> panelArea) const;

        bool isLiveHelpControl (const juce::String& name) const;
        juce::StringArray everyHelpText() const;
        bool arcShowing() const;
        /** The panel's pixels per unit of the 1000-unit design height. */
        float verticalScale() const;

        /** Ends the gesture the gang opened on the other knob's parameter, if any. */
        void endGangGesture();

        /** The look at the last whole-panel repaint that the 100 ms tick asked for. */
        PanelLook paintedLook;

        /** The scope's traces were cleared while audio rests, and nothing has been copied since. */
        bool tracesFlat = false;
        /** The scope's latest traces, compared with those on screen before they replace them. */
        juce::Array<float> freshInTrace, freshOutTrace;

        PlacedImage scaledBackground, scaledBitsPlate, scaledRatePlate, scaledMultiplyPlate, scaledChannelsPlate;

        /** The parameter whose gesture the gang holds open until the drag ends. */
        juce::RangedAudioParameter* gangGestureParameter = nullptr;

        // Declared last, so that they go first: sliders, then boxes, then buttons.
        std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
        std::vector<std::unique_ptr<juce::ComboBoxParameterAttachment>> boxAttachments;
        std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGUI)
    };
}
