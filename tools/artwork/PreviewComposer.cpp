/*
 * Builds the preview pictures. For a scene of parameter values, it creates the panel's own widgets
 * and look-and-feels, places them by scaling the layout's design units to the picture's size, and
 * paints them over the artwork. compose paints in two passes: first what lies beneath the children
 * (ground, background, plates and chevrons, value boxes and their texts, scale letters and the
 * help bar), then each child in turn at its own origin. scenes supplies three fixed scenes; any
 * parameter a scene leaves out takes its row's default through valueOf. Every widget lives only
 * for one compose call.
 */
#include "PreviewComposer.h"

#include "editor/ControlHelp.h"
#include "editor/HelpFontFit.h"
#include "editor/PluginGUI.h"

#include "ui/ButtonLAF.h"
#include "ui/ComboBoxLAF.h"
#include "ui/MBitScope.h"
#include "ui/MComboBox.h"
#include "ui/MSegmentArc.h"
#include "ui/MSlider.h"
#include "ui/MToggleButton.h"
#include "ui/Palette.h"
#include "ui/SliderLAF.h"
#include "ui/WidgetDrawing.h"

#include <cmath>

namespace vorn::artwork
{
    namespace
    {
        /** The preview's pixels for the panel's design units (2000 x 1000, help bar included),
            multiplied first and, for a child's bounds, truncated: as the editor places its
            children. */
        struct Pixels
        {
            // The preview picture's size in pixels.
            int width, height;

            // x is scaled against EditorLayout::width and y against the panel's height; a picture
            // 1000 wide on the 2000-unit panel gives 0.5 pixels per unit.
            float perUnitX() const { return (float) width / (float) EditorLayout::width; }
            float perUnitY() const { return (float) height / (float) EditorLayout::panel.getHeight(); }

            juce::Rectangle<float> of (juce::Rectangle<int> panelArea) const
            {
                // Each value is multiplied before it is divided, so fractions are kept: with a
                // width of 1000, x 333 maps to 166.5.
                const auto w = (float) width, h = (float) height;
                const auto units = (float) EditorLayout::panel.getHeight();
                return { (float) panelArea.getX() * w / (float) EditorLayout::width, (float) panelArea.getY() * h / units,
                         (float) panelArea.getWidth() * w / (float) EditorLayout::width, (float) panelArea.getHeight() * h / units };
            }

            juce::Rectangle<int> bounds (juce::Rectangle<int> panelArea) const
            {
                const auto r = of (panelArea);
                // Truncated, not rounded, and position and size each on its own: x 333 and width
                // 333 at half size become 166 and 166, so the right edge lands at 332 rather than
                // 333.
                return { (int) r.getX(), (int) r.getY(), (int) r.getWidth(), (int) r.getHeight() };
            }
        };

        /** The help text's height in menu units: the one the editor fits to every help text
            its panel can show. */
        float helpFontHeight()
        {
            // For each control id the item count is 0 when there is no row or the row has no item
            // list, so controls without choices count as having none.
            return sharedHelpFontHeight ([]
            {
                return everyHelpTextFor (PluginGUI::controlNames(), [] (const juce::String& id)
                {
                    const auto* row = ParameterRows::find (id);
                    return row != nullptr && row->items != nullptr ? row->items->size() : 0;
                });
            });
        }

        /** A choice's index of one of its item texts. */
        float item (Param p, const char* text)
        {
            // An exact match against the row's item list. The row must have an item list; a text
            // not in it trips the assertion in debug builds and otherwise falls back to index 0.
            const auto i = ParameterRows::of (p).items->indexOf (text);
            jassert (i >= 0);
            return (float) juce::jmax (i, 0);
        }

        /** In use or not, as the panel shows a control: dimmed and disabled when not. */
        void setUsable (juce::Component& c, bool usable)
        {
            // Disabled and drawn at dimmedAlpha when not usable, so that the look-and-feels show
            // their disabled state and the whole control is dimmed.
            c.setEnabled (usable);
            c.setAlpha (usable ? 1.0f : dimmedAlpha);
        }

        void paintAt (juce::Graphics& g, juce::Component& c)
        {
            const juce::Graphics::ScopedSaveState state (g);
            // The component paints in its own coordinates, so the origin moves to its position and
            // the save state puts it back afterwards. The false flag keeps the component's alpha,
            // so dimmed controls come out dimmed.
            g.setOrigin (c.getPosition());
            c.paintEntireComponent (g, false);
        }

        /** The panel's scope, fed three periods of a tone and its held, quantised copy. */
        void feed (MBitScope& scope)
        {
            constexpr int shown = 256;
            // Only the last 256 samples have k from 0 to 255, which is three whole periods;
            // earlier samples have negative k and carry on the same waves.
            const int first = MBitScope::traceLength - shown;
            for (int n = 0; n < MBitScope::traceLength; ++n)
            {
                const int k = n - first;
                const auto phase = juce::MathConstants<float>::twoPi * 3.0f * (float) k / (float) shown;
                // k - (k & 7) rounds k down to a multiple of 8, so the sine is sampled once every
                // 8 samples and held; on two's complement this also rounds negative k down, since
                // -3 gives -8.
                const auto held = 0.7f * std::sin (juce::MathConstants<float>::twoPi * 3.0f * (float) (k - (k & 7)) / (float) shown);
                scope.inTrace.set (n, 0.7f * std::sin (phase) + 0.1f * std::sin (3.1f * phase));
                // The held wave is quantised to steps of 0.25: 0.62 times 4 is 2.48, which rounds
                // to 2, giving 0.5.
                scope.outTrace.set (n, std::round (held * 4.0f) / 4.0f);
            }
            scope.inDb = -6.2f;
            scope.outDb = -7.9f;
            scope.hasData = true;
        }
    }

    float PreviewComposer::Scene::valueOf (Param p) const
    {
        const auto found = values.find (p);
        // A value the scene leaves out takes its row's default.
        return found != values.end() ? found->second : ParameterRows::of (p).defaultValue;
    }

    juce::Array<PreviewComposer::Scene> PreviewComposer::scenes()
    {
        Scene linear;
        linear.name = "linear-sync";
        linear.values = { { Param::model, item (Param::model, "Linear") }, { Param::hold, item (Param::hold, "Sync") },
                          { Param::division, item (Param::division, "1/16") }, { Param::bits, item (Param::bits, "8 bit") },
                          { Param::rate, item (Param::rate, "11.025 kHz") }, { Param::match, 1.0f },
                          { Param::holdRate, 4.0f }, { Param::holdSegment, 62.0f }, { Param::input, 3.0f },
                          { Param::mix, 100.0f }, { Param::output, -4.5f } };
        // Used only when the hold mode is Sync; compose otherwise leaves the arc alone.
        linear.segmentArc = 0.4f;
        linear.helpText = "SEGMENT: how much of each period is held. The green arc shows where the latest hits fell.";

        Scene m93;
        m93.name = "m93-hold-off";
        m93.values = { { Param::model, item (Param::model, "M.93") }, { Param::hold, item (Param::hold, "Off") },
                       { Param::division, item (Param::division, "1/8") }, { Param::multiply, item (Param::multiply, "2x") },
                       { Param::bypass, 1.0f }, { Param::holdRate, 8.0f }, { Param::holdSegment, 50.0f },
                       { Param::input, 0.0f }, { Param::mix, 70.0f }, { Param::output, 0.0f } };
        // A help text that starts with "HELP OFF" gets the help-off text colour in compose.
        m93.helpText = "HELP OFF - click here to turn it on";

        Scene sp;
        sp.name = "sp1200-free";
        sp.values = { { Param::model, item (Param::model, "SP-1200") }, { Param::hold, item (Param::hold, "Free") },
                      { Param::division, item (Param::division, "1/4") }, { Param::holdRate, 14.0f },
                      { Param::holdSegment, 25.0f }, { Param::input, -24.0f }, { Param::mix, 35.0f }, { Param::output, 24.0f } };
        sp.helpText = "MODEL: the converter the signal goes through.";
        return { linear, m93, sp };
    }

    juce::Image PreviewComposer::compose (const Scene& scene, const juce::Image& background,
                                          const std::map<juce::String, juce::Image>& plates, float scale)
    {
        const auto panel = layout::inArtwork (EditorLayout::panel);
        // The panel's size times scale, rounded and cleared to transparent; a 2000-wide panel at
        // 0.5 gives 1000.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) panel.getWidth() * scale),
                           juce::roundToInt ((float) panel.getHeight() * scale), true);
        const Pixels px { image.getWidth(), image.getHeight() };

        // The panel's widgets with its look-and-feels (declared first, so that they go last),
        // set up as the editor sets them up and given the scene's values.
        LAFs::ButtonLAF bypassLAF { LAFs::ButtonLAF::bypassStyle };
        LAFs::ButtonLAF matchLAF { LAFs::ButtonLAF::matchStyle };
        LAFs::ComboBoxLAF boxLAF;
        LAFs::SliderLAF knobLAF;
        matchLAF.idle = true; // no audio runs in a picture: the light stands still

        // Choice values are stored as float item indices and rounded back to the enum.
        const auto model = (ConverterModel) juce::roundToInt (scene.valueOf (Param::model));
        const auto holdMode = (HoldMode) juce::roundToInt (scene.valueOf (Param::hold));
        const bool sync = holdMode == HoldMode::sync;

        MBitScope scope;
        scope.setBounds (px.bounds (layout::scope));
        feed (scope);

        const auto toggle = [&] (MToggleButton& button, LAFs::ButtonLAF& look, Param p, juce::Rectangle<int> place)
        {
            button.setToggleable (true);
            button.setLookAndFeel (&look);
            // A value above 0.5 turns the toggle on.
            button.setToggleState (scene.valueOf (p) > 0.5f, juce::dontSendNotification);
            button.setBounds (px.bounds (place));
        };
        MToggleButton bypass, match;
        toggle (bypass, bypassLAF, Param::bypass, layout::bypassButton);
        toggle (match, matchLAF, Param::match, layout::matchButton);

        struct BoxPlace { Param param; juce::Rectangle<int> place; bool shown, usable; const layout::Plate* plate; };
        // layout::plates must hold exactly four plates, in the order bits, rate, multiply,
        // channels; any other count does not compile.
        const auto& [bitsPlate, ratePlate, multiplyPlate, channelsPlate] = layout::plates;
        // Bits, multiply and channels share firstPlateBox, and their shown conditions need
        // different models, so at most one of them is visible at a time. Division can be used only
        // in Sync mode.
        const BoxPlace boxPlaces[] {
            { Param::hold, layout::holdBox, true, true, nullptr },
            { Param::division, layout::divisionBox, true, sync, nullptr },
            { Param::model, layout::modelBox, true, true, nullptr },
            { Param::bits, layout::firstPlateBox, model == ConverterModel::linear, true, &bitsPlate },
            { Param::rate, layout::secondPlateBox, model == ConverterModel::linear, true, &ratePlate },
            { Param::multiply, layout::firstPlateBox, model == ConverterModel::m93, true, &multiplyPlate },
            { Param::zxChannels, layout::firstPlateBox, model == ConverterModel::zxSpectrum && scene.stereo, true, &channelsPlate },
        };
        juce::OwnedArray<MComboBox> boxes;
        for (const auto& b : boxPlaces)
        {
            const auto& row = ParameterRows::of (b.param);
            auto* box = boxes.add (new MComboBox (row.id));
            box->setLookAndFeel (&boxLAF);
            // Item IDs start at 1, and selection goes by index, so the scene's stored index maps
            // straight to an item.
            box->addItemList (*row.items, 1);
            box->setSelectedItemIndex (juce::roundToInt (scene.valueOf (b.param)), juce::dontSendNotification);
            box->setBounds (px.bounds (b.place));
            box->setVisible (b.shown);
            setUsable (*box, b.usable);
        }

        const Param knobParams[] { Param::holdRate, Param::holdSegment, Param::input, Param::mix, Param::output };
        // Lined up with knobParams: HOLD RATE is usable only in Free mode, SEGMENT whenever hold
        // is not Off.
        const bool knobUsable[] { holdMode == HoldMode::free, holdMode != HoldMode::off, true, true, true };
        juce::OwnedArray<MSlider> knobs;
        for (size_t i = 0; i < layout::knobs.size(); ++i)
        {
            const auto& row = ParameterRows::of (knobParams[i]);
            auto* knob = knobs.add (new MSlider (row.id));
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob->setLookAndFeel (&knobLAF);
            knob->setNormalisableRange ({ row.min, row.max, row.interval, row.skew });
            // The knob's text comes from the row's own formatting, which the value text drawn
            // below reads through getTextFromValue.
            knob->textFromValueFunction = [&row] (double v) { return row.valueToText ((float) v, 0); };
            knob->setValue (scene.valueOf (knobParams[i]), juce::dontSendNotification);
            knob->setBounds (px.bounds (layout::knobBounds (layout::knobs[i])));
            setUsable (*knob, knobUsable[i]);
        }

        // The arc follows the segment knob and covers its bounds; it gets a value only in Sync
        // mode.
        MSegmentArc segmentArc (*knobs[EditorLayout::segmentKnob]);
        segmentArc.setBounds (knobs[EditorLayout::segmentKnob]->getBounds());
        if (sync)
            segmentArc.setValue (scene.segmentArc);

        // What the editor paints beneath its children, in its order.
        juce::Graphics g (image);
        // High-quality resampling, since the background and plates are stretched to fit, shrunk to
        // half size in the 0.5 previews.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.fillAll (palette().panelGround);
        // The background is stretched over the artwork's area in pixels.
        g.drawImage (background, px.of (layout::inArtwork (EditorLayout::artwork)), juce::RectanglePlacement::stretchToFit);

        // Each shown selector's plate, if it has one, and its chevron, lit while it is in use.
        for (const auto& b : boxPlaces)
        {
            if (! b.shown)
                continue;

            // Plates are looked up by file name in the map that was passed in; a plate missing
            // from it is skipped rather than failing.
            if (b.plate != nullptr)
                if (const auto found = plates.find (b.plate->fileName); found != plates.end())
                    g.drawImage (found->second, px.of (layout::plateArea (*b.plate)), juce::RectanglePlacement::stretchToFit);

            // The chevron is scaled by the per-unit factors and lit only while the box is usable.
            drawBoxChevron (g, b.place, px.perUnitX(), px.perUnitY(), b.usable);
        }

        for (size_t i = 0; i < layout::knobs.size(); ++i)
        {
            auto& knob = *knobs[(int) i];
            const auto box = px.of (layout::valueBox (layout::knobs[i]));
            // The box itself is drawn only when the artwork does not already hold it. The text is
            // always drawn, with the knob's alpha, so dimmed knobs get dimmed text.
            if (! layout::knobs[i].valueBoxInArtwork)
                drawValueBox (g, box);
            drawValueText (g, box, knob.getTextFromValue (knob.getValue()), clampedAlphaByte (knob.getAlpha()));
        }
        drawScaleLetter (g, "W", px.of (layout::mixWetCaption));
        drawScaleLetter (g, "D", px.of (layout::mixDryCaption));
        // One menu unit in pixels, using the vertical scale.
        const auto k = px.perUnitY() * (float) EditorLayout::menuUnit;
        drawHelpBar (g, px.bounds (layout::inArtwork (EditorLayout::helpBar)), px.width, k, scene.helpText,
                     scene.helpText.startsWith ("HELP OFF") ? palette().helpOffText : palette().helpText, helpFontHeight());

        // The children, in the editor's order.
        paintAt (g, scope);
        paintAt (g, bypass);
        // Only the boxes left visible by the scene are painted.
        for (auto* box : boxes)
            if (box->isVisible())
                paintAt (g, *box);
        for (int i = 0; i < knobs.size(); ++i)
        {
            paintAt (g, *knobs[i]);
            // The segment arc goes right after its knob, so it lies over that knob and under the
            // knobs painted later.
            if (i == EditorLayout::segmentKnob)
                paintAt (g, segmentArc);
        }
        // The match button is painted last, above everything else.
        paintAt (g, match);
        return image;
    }
}
