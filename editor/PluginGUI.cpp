/*
 * Provides the plugin's editor panel. It binds buttons, combo boxes and knobs to the processor's
 * parameter tree by component name, and places them by scaling EditorLayout's design-unit
 * rectangles to the current size. It paints artwork that is resampled once per size, value texts,
 * model plates and a help bar. A 100 ms timer polls processor state and repaints only when the
 * painted look changes; a 33 ms timer updates help text, scope traces and peak levels, and both
 * timers stop after a run of quiet ticks until woken. A 10 ms timer fades help text out and back
 * in, and a shift-drag on INPUT or OUTPUT moves the other knob the opposite way inside one held
 * host gesture.
 */
#include "editor/PluginGUI.h"

#include "browser/BrowserHost.h"
#include "plugin/HelpSwitch.h"
#include "editor/ControlHelp.h"
#include "editor/HelpFontFit.h"
#include "editor/HelpTexts.h"
#include "platform/MillisecondClock.h"
#include "ui/EditorLayout.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"
#include "ui/WidgetDrawing.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace vorn
{
    namespace
    {
        // The panel's width in design units: every x and width is scaled by getWidth() /
        // designWidth, so at designWidth pixels wide one unit is one pixel.
        constexpr float designWidth = (float) EditorLayout::width;

        /** Design units per unit of the panel's design height P (a menu unit is two). */
        constexpr float halfUnit = 1.0f / (float) EditorLayout::menuUnit;

        // Turns an opacity in 0..1 into a rounded byte capped at 255; for example 1.0 gives 255
        // and 0.2 gives 51. It is used to compare and apply alphas at the precision they are drawn
        // with.
        juce::uint8 alphaByte (float a)
        {
            return (juce::uint8) juce::jmin (255, juce::roundToInt (255.0f * a));
        }

        // Decodes embedded image data through ImageCache, so the same data is decoded at most once
        // while cached; failed decoding yields an invalid image, which render and drawPlate check
        // with isValid.
        juce::Image loadImage (const void* data, int size)
        {
            return juce::ImageCache::getFromMemory (data, size);
        }

    }

    PluginGUI::PlacedImage PluginGUI::PlacedImage::render (const juce::Image& source, juce::Rectangle<float> area,
                                                           juce::Colour beneath)
    {
        // The image keeps the fraction of a pixel at which the area starts, so that it can be
        // drawn at a whole pixel without a transform.
        const auto bounds = area.getSmallestIntegerContainer();
        // An invalid source or an area smaller than one pixel gives an empty PlacedImage, whose
        // invalid image makes drawPlate and paint skip it.
        if (! source.isValid() || bounds.isEmpty())
            return {};

        // A non-transparent colour beneath gives an RGB image filled with it, so pixels that the
        // scaled source only partly covers blend with that colour; a transparent one gives a
        // cleared ARGB image.
        const bool opaque = ! beneath.isTransparent();
        juce::Image image (opaque ? juce::Image::RGB : juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        juce::Graphics g (image);
        if (opaque)
            g.fillAll (beneath);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Worked example: an area starting at x 10.4 and 20.2 wide has integer bounds 10..31, so
        // the source is drawn from 0.4 in the 21-pixel image, keeping its sub-pixel offset.
        g.drawImage (source, area.translated ((float) -bounds.getX(), (float) -bounds.getY()),
                     juce::RectanglePlacement::stretchToFit);
        // The origin is the whole-pixel corner of the bounds, where paint later draws the image
        // with drawImageAt.
        return { image, bounds.getPosition() };
    }

    PluginGUI::PluginGUI (PluginProcessor& p)
        : juce::AudioProcessorEditor (p),
          processor (p)
    {
        // Both levels start at -120 dB, the same floor that levelOf in updateScopeAndLevels clamps
        // to.
        scope.inDb = scope.outDb = -120.0f;

        // Every pixel is painted here: nothing behind the panel needs painting when it repaints.
        setOpaque (true);

        // The attachment loops below find each parameter by component name, so a control's name
        // must be its parameter ID; a control whose name matches no parameter gets no attachment
        // and stays unbound.
        bypassButton.setName (ParameterRows::idOf (Param::bypass));
        matchButton.setName (ParameterRows::idOf (Param::match));

        auto& tree = processor.getValueTreeState();

        // The undo manager is the tree's own (it has none: the host keeps the undo history).
        for (auto* button : { &bypassButton, &matchButton })
            if (auto* parameter = tree.getParameter (button->getName()))
                buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*parameter, *button, tree.undoManager));

        // Combo boxes are bound in the same way by name; a missing parameter silently skips the
        // box.
        for (auto* box : { &holdBox, &divisionBox, &modelBox, &bitsBox, &rateBox, &multiplyBox, &zxChannelsBox })
            if (auto* parameter = tree.getParameter (box->getName()))
                boxAttachments.push_back (std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, *box, tree.undoManager));

        // Knobs are bound last; the destructor pops sliderAttachments from the back, undoing this
        // order.
        for (auto* knob : { &holdRateKnob, &segmentKnob, &inputKnob, &mixKnob, &outputKnob })
            if (auto* parameter = tree.getParameter (knob->getName()))
                sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, *knob, tree.undoManager));

        // Clicks on the controls reach mouseDown too; it keeps only those on the panel itself.
        addMouseListener (this, true);

        // This changes the default look-and-feel, which affects every component that uses it, not
        // only this editor.
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (regularTypeface());

        // The source images are kept at full size; resized produces the scaled copies that paint
        // draws.
        background = loadImage (BinaryData::vorn_background_png, BinaryData::vorn_background_pngSize);
        bitsPlate = loadImage (BinaryData::vorn_bits_png, BinaryData::vorn_bits_pngSize);
        ratePlate = loadImage (BinaryData::vorn_rate_png, BinaryData::vorn_rate_pngSize);
        multiplyPlate = loadImage (BinaryData::vorn_multiply_png, BinaryData::vorn_multiply_pngSize);
        channelsPlate = loadImage (BinaryData::vorn_channels_png, BinaryData::vorn_channels_pngSize);

        // The scope is added before the other controls, so it sits beneath any that overlap it.
        addAndMakeVisible (scope);

        // Pushed every 33 ms: a peak is held for a second, then falls to nothing in 24 ticks.
        for (auto* holder : { &inputHolder, &outputHolder })
        {
            // About 30.3 updates per second, matching the 33 ms helpAndScopeTimer that pushes
            // peaks into the holders.
            holder->setUpdateRate (1000.0 / 33.0, 1);
            holder->setFallTarget (0.0f);
            holder->setHoldMs (1000.0f);
            holder->setFallMs (800.0f);
        }

        // Children are stacked in the order they are added, so the value labels added after the
        // knobs lie above them.
        setupToggle (bypassButton, bypassLAF);
        for (auto* box : { &holdBox, &divisionBox, &modelBox, &bitsBox, &rateBox, &multiplyBox, &zxChannelsBox })
            setupComboBox (*box);
        setupSlider (holdRateKnob);
        setupSlider (segmentKnob);
        addAndMakeVisible (segmentArc);   // above the SEGMENT knob
        setupSlider (inputKnob);
        setupSlider (mixKnob);
        setupSlider (outputKnob);
        setupToggle (matchButton, matchLAF);

        // The counter pairs each knob with the EditorLayout::knobs entry at the same position, the
        // same order resized uses. Each label's value box is stored in panel coordinates.
        int knob = 0;
        for (auto* k : { &holdRateKnob, &segmentKnob, &inputKnob, &mixKnob, &outputKnob })
            setupValueLabel (*k, inPanel (EditorLayout::valueBox (EditorLayout::knobs[(size_t) knob++])));

        // Used for hover help, the help-font fit, turning keyboard focus off and clearing
        // look-and-feels at destruction. Its order is the same as controlNames.
        controls.addArray (juce::Array<juce::Component*> { &bypassButton, &matchButton, &holdBox, &divisionBox, &modelBox,
                                                           &bitsBox, &rateBox, &multiplyBox, &zxChannelsBox, &holdRateKnob,
                                                           &segmentKnob, &inputKnob, &mixKnob, &outputKnob });

        // One fit per process: the first panel measures every text the bar can show.
        helpFontHeight = sharedHelpFontHeight ([this] { return everyHelpText(); });

        // These are the baselines from which sliderValueChanged measures a knob's step when
        // ganging INPUT and OUTPUT.
        lastInputValue = inputKnob.getValue();
        lastOutputValue = outputKnob.getValue();

        // No control takes keyboard focus, so key presses are not held by the panel's controls.
        for (auto* c : controls)
            c->setWantsKeyboardFocus (false);

        // Both ticks also run once at once, so visibility, enabled states, value texts and the
        // help bar are correct before the first timer interval ends.
        startTimer (controlStateTimer, 100);
        startTimer (helpAndScopeTimer, 33);
        timerCallback (controlStateTimer);
        timerCallback (helpAndScopeTimer);
    }

    PluginGUI::~PluginGUI()
    {
        // All timers stop first, so no callback touches controls or attachments while they are
        // being destroyed.
        stopTimer (controlStateTimer);
        stopTimer (helpAndScopeTimer);
        stopTimer (helpSlideTimer);
        // A gang gesture still open, for example when the editor closes mid-drag, is ended so the
        // host gets its matching end.
        endGangGesture();

        // The attachments go before the controls they listen to: the sliders' in reverse order,
        // then the boxes', then the buttons'.
        while (! sliderAttachments.empty())
            sliderAttachments.pop_back();
        // Box and button attachments go after the sliders', as the comment above sets out.
        boxAttachments.clear();
        buttonAttachments.clear();

        // Each control drops its look-and-feel pointer here, so none refers to a look-and-feel
        // object after that object is gone.
        for (auto* c : controls)
            c->setLookAndFeel (nullptr);
    }

    //==============================================================================
    void PluginGUI::setupToggle (MToggleButton& button, LAFs::ButtonLAF& look)
    {
        // The editor listens so that buttonClicked can react to clicks on MATCH.
        button.setToggleable (true);
        button.setLookAndFeel (&look);
        addAndMakeVisible (button);
        button.addListener (this);
    }

    void PluginGUI::setupComboBox (MComboBox& box)
    {
        box.setLookAndFeel (&boxLAF);

        // Choice items are added with IDs from 1, so item ID = choice index + 1; openBoxMenu
        // relies on this when it asks for help text with id - 1.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.getValueTreeState().getParameter (box.getName())))
        {
            box.addItemList (choice->choices, 1);
            // The initial selection is set without notification, so building the editor writes
            // nothing back to the parameter.
            box.setSelectedItemIndex (choice->getIndex(), juce::dontSendNotification);
        }

        // Opening a box shows the inline menu through openBoxMenu.
        box.onPopup = [this] (MComboBox& b) { openBoxMenu (b); };
        addAndMakeVisible (box);
    }

    void PluginGUI::setupSlider (MSlider& knob)
    {
        // The editor listens to every knob: sliderValueChanged gangs INPUT and OUTPUT and repaints
        // the value texts.
        knob.addListener (this);
        // The knobs have no text box of their own; paint and the value labels show their values.
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setLookAndFeel (&knobLAF);
        addAndMakeVisible (knob);
    }

    void PluginGUI::setupValueLabel (MSlider& knob, juce::Rectangle<int> box)
    {
        // Labels, knobs and boxes sit in three parallel arrays at the same index. These arrays are
        // only appended to, so the index captured below stays valid.
        auto* label = valueLabels.add (new juce::Label());
        labelKnobs.add (&knob);
        labelBoxes.add (box);
        const int index = valueLabels.size() - 1;

        // A single click starts editing, and losing focus keeps the typed text, which then reaches
        // onTextChange.
        label->setEditable (true, false, false);
        label->setJustificationType (juce::Justification::centred);

        // Invisible until edited: paint draws the value.
        const auto& colours = palette();
        label->setColour (juce::Label::textColourId, colours.clear);
        label->setColour (juce::Label::backgroundColourId, colours.clear);
        label->setColour (juce::Label::outlineColourId, colours.clear);
        label->setColour (juce::Label::outlineWhenEditingColourId, colours.clear);
        label->setColour (juce::Label::textWhenEditingColourId, colours.valueText);
        label->setColour (juce::Label::backgroundWhenEditingColourId, colours.valueBoxFill);

        // The text is filled in at once, so the label holds the knob's value before any timer tick
        // refreshes it.
        label->setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);

        // The text editor is centred with no indents, so editing text sits where the painted value
        // was.
        label->onEditorShow = [label]
        {
            if (auto* editor = label->getCurrentTextEditor())
            {
                editor->setJustification (juce::Justification::centred);
                editor->setIndents (0, 0);
            }
        };
        // The callback captures the index rather than the knob, and commitLabelText looks up both
        // again from the arrays.
        label->onTextChange = [this, index] { commitLabelText (index); };
        addAndMakeVisible (label);
    }

    void PluginGUI::commitLabelText (int labelIndex)
    {
        auto* label = valueLabels[labelIndex];
        auto* knob = labelKnobs[labelIndex];
        // The arrays' operator[] gives null for an index out of range, so a stale index is
        // ignored.
        if (label == nullptr || knob == nullptr)
            return;

        const auto t = label->getText().trim();
        const juce::String digits ("0123456789");

        // Text is parsed only if it starts with a sign, a point or a digit and holds at least one
        // digit: "-6 dB" and "+.5" pass, while "abc" and "" fail and only restore the label.
        if (t.isNotEmpty() && juce::String ("+-.0123456789").containsChar (t[0]) && t.containsAnyOf (digits))
        {
            // The knob's own parser reads the text, so units or suffixes that its text formatting
            // writes can be typed back.
            const double typed = knob->getValueFromText (t);
            auto* parameter = processor.getValueTreeState().getParameter (knob->getName());
            // The parameter's range clamps and snaps the value, so a typed number beyond the range
            // becomes the range's end.
            const double wanted = parameter != nullptr
                                    ? (double) parameter->getNormalisableRange().snapToLegalValue ((float) typed)
                                    : typed;

            // A typed value is one host gesture, as a drag is; an unchanged one is none.
            if (std::isfinite (wanted) && wanted != knob->getValue())
            {
                // The scoped drag notification wraps setValue in drag start and end, which the
                // slider attachment turns into one host change gesture.
                const juce::Slider::ScopedDragNotification gesture (*knob);
                knob->setValue (wanted, juce::sendNotificationSync);
            }
        }

        // The label is always reset to the knob's formatted value, so rejected text or a clamped
        // value shows what the knob really holds.
        label->setText (knob->getTextFromValue (knob->getValue()), juce::dontSendNotification);
        repaint();
    }

    //==============================================================================
    float PluginGUI::verticalScale() const
    {
        // Pixels per design unit vertically: the editor's height spans 2P design units. For
        // example, a height of 600 with P of 300 gives 1.0.
        return 0.5f * (float) getHeight() / (float) panelDesignHeight;
    }

    juce::Rectangle<float> PluginGUI::designToPixels (float x, float y, float w, float h) const
    {
        // Multiplied first, so that a whole pixel in design units truncates to itself.
        const float W = (float) getWidth();
        const float halfH = 0.5f * (float) getHeight();
        const float P = (float) panelDesignHeight;
        // Horizontal and vertical scales differ, so a design rectangle stretches with the editor's
        // aspect ratio instead of keeping its own.
        return { x * W / designWidth, y * halfH / P, w * W / designWidth, h * halfH / P };
    }

    juce::Rectangle<int> PluginGUI::inPanel (juce::Rectangle<int> editorArea)
    {
        // EditorLayout rectangles are in editor coordinates; subtracting the panel's origin gives
        // the panel coordinates that designToPixels expects.
        return editorArea - EditorLayout::panel.getPosition();
    }

    juce::Rectangle<float> PluginGUI::designToPixels (juce::Rectangle<int> panelArea) const
    {
        return designToPixels ((float) panelArea.getX(), (float) panelArea.getY(), (float) panelArea.getWidth(),
                               (float) panelArea.getHeight());
    }

    void PluginGUI::setPanelBounds (juce::Component& c, juce::Rectangle<int> editorArea)
    {
        const auto r = designToPixels (inPanel (editorArea));
        // The edges are truncated rather than rounded, so a control's left and top never move past
        // the scaled design position.
        c.setBounds ((int) r.getX(), (int) r.getY(), (int) r.getWidth(), (int) r.getHeight());
    }

    void PluginGUI::resized()
    {
        setPanelBounds (bypassButton, EditorLayout::bypassButton);
        setPanelBounds (matchButton, EditorLayout::matchButton);
        setPanelBounds (scope, EditorLayout::scope);
        setPanelBounds (holdBox, EditorLayout::holdBox);
        setPanelBounds (divisionBox, EditorLayout::divisionBox);

        size_t i = 0;
        for (auto* knob : { &holdRateKnob, &segmentKnob, &inputKnob, &mixKnob, &outputKnob })
            setPanelBounds (*knob, EditorLayout::knobs[i++]);
        // The arc takes the SEGMENT knob's exact bounds, so it draws over the knob.
        segmentArc.setBounds (segmentKnob.getBounds());
        // Value labels are laid out after the knobs, from their stored panel boxes.
        layoutValueLabels();

        setPanelBounds (modelBox, EditorLayout::modelBox);
        // BITS, MULTIPLY and the ZX channel box share one slot; updateControlStates shows at most
        // one of them at a time, depending on the model.
        setPanelBounds (bitsBox, EditorLayout::firstPlateBox);
        setPanelBounds (rateBox, EditorLayout::secondPlateBox);
        setPanelBounds (multiplyBox, EditorLayout::firstPlateBox);
        setPanelBounds (zxChannelsBox, EditorLayout::firstPlateBox);

        // The artwork is drawn at every repaint of the panel (ten a second); resampling the
        // 2000-pixel image down on each would cost more than everything else it draws, so it
        // is resampled once per size.
        const auto& colours = palette();
        // The artwork is rendered onto the panel colour, so its scaled copy is opaque RGB and
        // paint can blit it with no blending.
        scaledBackground = PlacedImage::render (background, designToPixels (inPanel (EditorLayout::artwork)),
                                                colours.panelGround);
        const auto firstPlate = designToPixels (inPanel (EditorLayout::firstPlate));
        // Plates are rendered over a transparent colour, so their scaled copies keep alpha and
        // show the artwork beneath.
        scaledBitsPlate = PlacedImage::render (bitsPlate, firstPlate, {});
        scaledRatePlate = PlacedImage::render (ratePlate, designToPixels (inPanel (EditorLayout::secondPlate)), {});
        scaledMultiplyPlate = PlacedImage::render (multiplyPlate, firstPlate, {});
        scaledChannelsPlate = PlacedImage::render (channelsPlate, firstPlate, {});
    }

    void PluginGUI::layoutValueLabels()
    {
        for (int i = 0; i < valueLabels.size(); ++i)
        {
            const auto box = labelBoxes[i];
            // The font is 0.48 of the box's design height in pixels; for example, a box 50 units
            // tall at vertical scale 1.0 gives a 24-pixel font.
            const float fontHeight = 0.48f * (float) box.getHeight() * verticalScale();
            // The label is inset by 8 units on each side and 6 above and below, so its edit field
            // stays inside the painted box.
            const auto r = designToPixels (box.reduced (8, 6));
            valueLabels[i]->setBounds ((int) r.getX(), (int) r.getY(), (int) r.getWidth(), (int) r.getHeight());
            valueLabels[i]->setFont (uiFont (fontHeight, true));
        }
    }

    //==============================================================================
    void PluginGUI::paint (juce::Graphics& g)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        // The artwork is opaque and carries the panel's fill beneath it: only the rest is filled.
        const auto& colours = palette();
        const auto& art = scaledBackground;
        // An empty clip, such as a repaint that only covers hidden areas, skips the artwork and
        // fills with the panel colour.
        if (art.image.isValid() && ! g.isClipEmpty())
        {
            {
                const juce::Graphics::ScopedSaveState state (g);
                // The clip excludes the artwork's pixels, so only the area around it is filled and
                // no pixel is painted twice.
                g.excludeClipRegion (art.image.getBounds() + art.origin);
                g.fillAll (colours.panelGround);
            }
            g.drawImageAt (art.image, art.origin.x, art.origin.y);
        }
        else
        {
            g.fillAll (colours.panelGround);
        }

        const auto holdMode = processor.getHoldMode();
        // The chevrons take both scale factors as they are at this paint, so they follow the
        // current size.
        const auto drawChevron = [&g, sx = (float) getWidth() / designWidth, sy = verticalScale()] (juce::Rectangle<int> editorBox, bool accent)
        {
            drawBoxChevron (g, inPanel (editorBox), sx, sy, accent);
        };
        drawChevron (EditorLayout::holdBox, true);
        // DIVISION's chevron is accented only in sync mode, the only mode in which
        // updateControlStates enables that box.
        drawChevron (EditorLayout::divisionBox, holdMode == HoldMode::sync);
        drawChevron (EditorLayout::modelBox, true);

        // The plates drawn for each model must match the boxes that updateControlStates shows:
        // BITS and RATE for linear, MULTIPLY for m93, channels for a stereo ZX Spectrum, and
        // nothing for SP-1200 or an unknown model.
        switch (processor.getModel())
        {
            case ConverterModel::linear:
                drawPlate (g, bitsPlate, scaledBitsPlate);
                drawPlate (g, ratePlate, scaledRatePlate);
                drawChevron (EditorLayout::firstPlateBox, true);
                drawChevron (EditorLayout::secondPlateBox, true);
                break;

            case ConverterModel::m93:
                drawPlate (g, multiplyPlate, scaledMultiplyPlate);
                drawChevron (EditorLayout::firstPlateBox, true);
                break;

            case ConverterModel::zxSpectrum:
                if (processor.isStereo())
                {
                    drawPlate (g, channelsPlate, scaledChannelsPlate);
                    drawChevron (EditorLayout::firstPlateBox, true);
                }
                break;

            case ConverterModel::sp1200:
            default:
                break;
        }

        // Each value text except MIX's is drawn over a box printed in the artwork.
        for (int i = 0; i < valueLabels.size(); ++i)
            if (labelKnobs[i] != &mixKnob)
                drawValueText (g, *labelKnobs[i], labelBoxes[i]);

        // MIX's box is drawn here, not printed, with the scale's end letters beside it.
        const auto mixPanelBox = inPanel (EditorLayout::valueBox (EditorLayout::knobs[EditorLayout::mixKnob]));
        // MIX's box is drawn before its text so that the text lies on top of it.
        drawValueBox (g, designToPixels (mixPanelBox));
        drawValueText (g, mixKnob, mixPanelBox);
        drawCaption (g, "W", EditorLayout::mixWetCaption);
        drawCaption (g, "D", EditorLayout::mixDryCaption);

        drawHelpBar (g);
    }

    // The plate is skipped if its source failed to load or resized has not yet made a scaled copy.
    void PluginGUI::drawPlate (juce::Graphics& g, const juce::Image& image, const PlacedImage& scaled) const
    {
        // Stretched into its plate's rectangle of the layout; resampled when resized.
        if (! image.isValid() || ! scaled.image.isValid() || g.isClipEmpty())
            return;

        g.drawImageAt (scaled.image, scaled.origin.x, scaled.origin.y);
    }

    void PluginGUI::drawValueText (juce::Graphics& g, MSlider& knob, juce::Rectangle<int> panelBox) const
    {
        // The text takes the knob's alpha, so a knob dimmed by updateControlStates has dimmed text
        // too.
        vorn::drawValueText (g, designToPixels (panelBox), knob.getTextFromValue (knob.getValue()),
                             clampedAlphaByte (knob.getAlpha()));
    }

    void PluginGUI::drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> editorBox) const
    {
        drawScaleLetter (g, text, designToPixels (inPanel (editorBox)));
    }

    //==============================================================================
    void PluginGUI::timerCallback (int timerID)
    {
        switch (timerID)
        {
            case controlStateTimer:
                updateControlStates();
                // While resting, a control-state tick that finds help, scope or levels moving
                // wakes both timers.
                if (resting && updateHelpScopeAndLevels())
                    wake();
                break;

            case helpAndScopeTimer:
                // Any movement resets the count; restAfterQuietTicks quiet ticks in a row stop
                // both polling timers until wake restarts them.
                if (updateHelpScopeAndLevels())
                {
                    quietTicks = 0;
                }
                else if (++quietTicks >= restAfterQuietTicks)
                {
                    stopTimer (helpAndScopeTimer);
                    stopTimer (controlStateTimer);
                    resting = true;
                }
                break;

            case helpSlideTimer:
                // This timer runs only while help text is fading out or in; slideHelpBar stops it
                // when the fade-in is complete.
                slideHelpBar();
                break;

            default:
                break;
        }
    }

    void PluginGUI::wake()
    {
        // The count is reset even when already awake, so each call delays the rest by a full quiet
        // run.
        quietTicks = 0;

        if (! resting)
            return;

        resting = false;
        startTimer (controlStateTimer, 100);
        startTimer (helpAndScopeTimer, 33);
    }

    bool PluginGUI::updateHelpScopeAndLevels()
    {
        // Everything the help bar shows is snapshot before the update, so any change at all counts
        // as movement.
        const auto before = std::make_tuple (computedHelpText, targetHelpText, displayedHelpText,
                                             displayedIsToast, targetIsToast, helpSlide);
        updateHelpBar();
        const bool helpMoved = before != std::make_tuple (computedHelpText, targetHelpText, displayedHelpText,
                                                          displayedIsToast, targetIsToast, helpSlide)
                            || displayedIsToast || isTimerRunning (helpSlideTimer);

        // The scope is updated on every tick, whatever the help bar did, because the update is not
        // part of the short-circuited expression.
        const bool scopeMoved = updateScopeAndLevels();
        return helpMoved || scopeMoved;
    }

    void PluginGUI::updateControlStates()
    {
        const auto model = processor.getModel();
        // Box visibility per model must match the plates drawn in paint's switch.
        bitsBox.setVisible (model == ConverterModel::linear);
        rateBox.setVisible (model == ConverterModel::linear);
        multiplyBox.setVisible (model == ConverterModel::m93);
        zxChannelsBox.setVisible (model == ConverterModel::zxSpectrum && processor.isStereo());

        const auto holdMode = processor.getHoldMode();
        // Alphas are compared as bytes, so an alpha that would round to the same drawn level is
        // not set again.
        const auto setUsable = [] (juce::Component& c, bool enabled)
        {
            c.setEnabled (enabled);
            const float alpha = enabled ? 1.0f : dimmedAlpha;
            if (clampedAlphaByte (c.getAlpha()) != clampedAlphaByte (alpha))
                c.setAlpha (alpha);
        };

        // HOLD RATE works only in free mode, DIVISION only in sync, and SEGMENT in every mode
        // except off.
        setUsable (holdRateKnob, holdMode == HoldMode::free);
        setUsable (divisionBox, holdMode == HoldMode::sync);
        setUsable (segmentKnob, holdMode != HoldMode::off);

        for (int i = 0; i < valueLabels.size(); ++i)
        {
            auto* label = valueLabels[i];
            auto* knob = labelKnobs[i];
            // A label can be edited only while its knob is enabled.
            label->setEnabled (knob->isEnabled());
            // A label being edited keeps the typed text; otherwise it follows the knob's value,
            // including changes made by the host.
            if (! label->isBeingEdited())
                label->setText (knob->getTextFromValue (knob->getValue()), juce::dontSendNotification);
        }

        updateSegmentArc (holdMode);

        // Everything else on the panel repaints itself when it changes; what paint draws from
        // the processor is compared here, so that an idle panel costs no painting.
        if (const auto look = currentLook(); look != paintedLook)
        {
            paintedLook = look;
            repaint();
        }
    }

    void PluginGUI::updateSegmentArc (HoldMode holdMode)
    {
        const int n = processor.getHoldHitCount();

        // An arc value of -1 hides it (arcShowing tests for more than zero); it shows only in sync
        // mode with audio running and at least 6 hits recorded.
        if (isAudioIdle() || holdMode != HoldMode::sync || n < 6)
        {
            if (segmentArc.getValue() != -1.0f)
                segmentArc.setValue (-1.0f);
            // Resetting the remembered count forces a recalculation as soon as the conditions hold
            // again.
            segmentArc.lastHitCount = -1;
            return;
        }

        // With no new hit since the last calculation, the arc keeps its value.
        if (n == segmentArc.lastHitCount)
            return;

        const float best = safeSegmentFromHits (n, [this] (int i) { return processor.getHoldHit (i); });

        // A shown arc moves only by 0.01 or more, so small changes cause no repaint; a hidden arc,
        // valued -1, always takes the new value.
        if (segmentArc.getValue() < 0.0f || std::abs (best - segmentArc.getValue()) >= 0.01f)
            segmentArc.setValue (best);

        segmentArc.lastHitCount = n;
    }

    PluginGUI::PanelLook PluginGUI::currentLook()
    {
        // Collects everything paint draws from the processor and the knobs, so that
        // updateControlStates can compare it with paintedLook.
        PanelLook look;
        look.model = processor.getModel();
        look.stereo = processor.isStereo();
        look.holdMode = processor.getHoldMode();

        int i = 0;
        for (auto* knob : { &holdRateKnob, &segmentKnob, &inputKnob, &mixKnob, &outputKnob })
        {
            look.valueTexts[(size_t) i] = knob->getTextFromValue (knob->getValue());
            look.alphas[(size_t) i] = clampedAlphaByte (knob->getAlpha());
            ++i;
        }

        return look;
    }

    float PluginGUI::safeSegmentFromHits (int hitCount, const std::function<float (int)>& hitAt)
    {
        // The largest position of the last 64 hits that is at most 90 %, and never below 10 %.
        float best = 0.1f;
        // Worked example: with 100 hits only indices 36 to 99 are read. Hits of 0.05, 0.4 and 0.95
        // give 0.4, because 0.95 exceeds 0.9 and 0.05 is not above 0.1.
        for (int i = juce::jmax (hitCount - 64, 0); i < hitCount; ++i)
        {
            const float v = hitAt (i);
            if (v <= 0.9f && v > best)
                best = v;
        }
        return best;
    }

    bool PluginGUI::isAudioIdle() const
    {
        // A bypassed processor counts as idle, whether or not blocks still arrive.
        if (auto* bypass = processor.getValueTreeState().getRawParameterValue (ParameterRows::idOf (Param::bypass)))
            if (bypass->load() > 0.5f)
                return true;

        // Otherwise audio is idle once no block has been stamped for the window from
        // windowPassedSince.
        return windowPassedSince (processor.getHeartbeat().lastBlockTimeMs());
    }

    bool PluginGUI::isAudioQuiet() const
    {
        // Quiet is wider than idle: blocks may still arrive, but no signal has been stamped for
        // the window.
        return isAudioIdle() || windowPassedSince (processor.getHeartbeat().lastSignalTimeMs());
    }

    bool PluginGUI::windowPassedSince (juce::uint32 stampMs) const
    {
        // The heartbeat stamps blocks with the same clock. Its stamp is read before the clock,
        // so a block arriving in between cannot look like one from the future (which the
        // unsigned difference would take for a very old one).
        const juce::int64 blockMs = processor.getHeartbeat().blockDurationMs();
        const juce::uint32 now = MillisecondClock::now();
        // The window is three block durations but at least 250 ms: 10 ms blocks give 250 ms, and
        // 200 ms blocks give 600 ms.
        const auto window = (juce::uint32) juce::jlimit ((juce::int64) 250, (juce::int64) 0xffffffff, 3 * blockMs);
        // Unsigned subtraction stays correct across the 32-bit clock's wrap: a stamp of 0xFFFFFFF0
        // and a clock reading of 5 give 21 ms.
        return now - stampMs >= window;
    }

    bool PluginGUI::updateScopeAndLevels()
    {
        const bool idle = isAudioIdle();
        const bool quiet = idle || windowPassedSince (processor.getHeartbeat().lastSignalTimeMs());
        // The MATCH look-and-feel reads this flag when it draws the button.
        matchLAF.idle = idle;
        const bool wasIdle = audioIdle;
        audioIdle = idle;

        // The running light moves while audio runs, and stands still once it stops.
        const bool lightRuns = matchButton.getToggleState() && ! idle;
        // MATCH repaints on every tick while audio runs, and once more on the first idle tick so
        // that its light settles in the idle look.
        if (matchButton.getToggleState() && (! idle || ! wasIdle))
            matchButton.repaint();

        // While audio rests or carries only silence the traces are flat: once cleared, they are
        // neither copied nor cleared again until signal comes. While it plays, traces that are
        // the same as the ones on screen are not drawn again.
        bool tracesMoved = false;
        if (! quiet)
        {
            // n is the smallest of both traces' sizes and the trace length, so the copy never
            // writes past either trace.
            const int n = juce::jmin (scope.inTrace.size(), scope.outTrace.size(), MBitScope::traceLength);
            freshInTrace.resize (n);
            freshOutTrace.resize (n);
            processor.copyScope (freshInTrace.getRawDataPointer(), freshOutTrace.getRawDataPointer(), n);

            // Below -120 dB a change moves no trace by a visible part of a pixel, even at the
            // scope's closest zoom (0.02 of full scale over a third of its height): the filters'
            // residue in silence is not drawn again.
            const auto same = [n] (const juce::Array<float>& a, const juce::Array<float>& b)
            {
                return std::equal (a.begin(), a.begin() + n, b.begin(), [] (float x, float y) { return std::abs (x - y) < 1.0e-6f; });
            };
            // Traces that were cleared are always redrawn when signal returns, even if the new
            // data happens to match.
            tracesMoved = tracesFlat || ! same (freshInTrace, scope.inTrace) || ! same (freshOutTrace, scope.outTrace);
            if (tracesMoved)
            {
                std::copy (freshInTrace.begin(), freshInTrace.end(), scope.inTrace.begin());
                std::copy (freshOutTrace.begin(), freshOutTrace.end(), scope.outTrace.begin());
            }
            tracesFlat = false;
        }
        else if (! tracesFlat)
        {
            // Only the first quiet tick clears and redraws; tracesFlat skips the work on every
            // later quiet tick.
            juce::FloatVectorOperations::clear (scope.inTrace.getRawDataPointer(), scope.inTrace.size());
            juce::FloatVectorOperations::clear (scope.outTrace.getRawDataPointer(), scope.outTrace.size());
            tracesFlat = true;
            tracesMoved = true;
        }

        // Peaks are taken on every tick, even quiet ones, and then zeroed when quiet, so the
        // holders fall back to nothing.
        float in = processor.takeInputPeak();
        float out = processor.takeOutputPeak();

        if (quiet)
            in = out = 0.0f;

        inputHolder.push (in);
        outputHolder.push (out);

        const auto levelOf = [] (const PeakHolder& holder)
        {
            const double v = holder.getValue();
            // Linear peak to dB, floored at -120: a peak of 0.5 gives about -6.02 dB, and 0 gives
            // -120.
            const double dB = v > 0.0 ? 20.0 * std::log10 (v) : -120.0;
            return (float) juce::jmax (dB, -120.0);
        };

        const float newInDb = levelOf (inputHolder);
        const float newOutDb = levelOf (outputHolder);
        // What is already on screen (the same traces, the same levels) is not drawn again.
        const bool unchanged = idle == wasIdle && ! tracesMoved && scope.hasData
                            && newInDb == scope.inDb && newOutDb == scope.outDb;
        scope.inDb = newInDb;
        scope.outDb = newOutDb;
        scope.hasData = true;

        if (! unchanged)
            scope.repaint();

        // Levels that still show a peak (held, then falling) are not at rest, nor is a panel
        // that signal reaches (only this tick sees it begin), nor a running MATCH light.
        return ! unchanged || ! quiet || lightRuns || newInDb > -120.0f || newOutDb > -120.0f;
    }

    //==============================================================================
    void PluginGUI::sliderValueChanged (juce::Slider* slider)
    {
        if (slider == &inputKnob || slider == &outputKnob)
        {
            const double i = inputKnob.getValue();
            const double o = outputKnob.getValue();

            // Ganging needs shift, a mouse button held on the knob being moved, MATCH off and no
            // gang step already in progress; the flag stops the other knob's own synchronous
            // callback from ganging back.
            if (! ganging && juce::ModifierKeys::getCurrentModifiers().isShiftDown() && slider->isMouseButtonDown()
                && ! processor.isMatchOn())
            {
                ganging = true;
                const bool inputMoved = slider == &inputKnob;
                // The other knob moves by the opposite step: raising INPUT from 0 to +3 lowers
                // OUTPUT by 3 from its current value.
                const double d = inputMoved ? i - lastInputValue : o - lastOutputValue;
                auto& other = inputMoved ? outputKnob : inputKnob;

                // The other knob follows inside one gesture of its own, held open until the
                // drag ends, so that the host records the gang as one move of each parameter.
                if (auto* parameter = processor.getValueTreeState().getParameter (other.getName());
                    parameter != nullptr && parameter != gangGestureParameter)
                {
                    endGangGesture();
                    parameter->beginChangeGesture();
                    gangGestureParameter = parameter;
                }

                // The other knob's range may clamp this value, so near an end the two knobs can
                // stop moving by equal amounts.
                other.setValue (other.getValue() - d, juce::sendNotificationSync);
                ganging = false;
            }

            // Both baselines are taken after any gang step, so the next delta counts only the
            // user's own movement.
            lastInputValue = inputKnob.getValue();
            lastOutputValue = outputKnob.getValue();
        }

        // Value texts are painted by the editor, so any knob change repaints it.
        repaint();
    }

    void PluginGUI::sliderDragEnded (juce::Slider* slider)
    {
        // Ending the INPUT or OUTPUT drag closes the other knob's gang gesture, so each
        // parameter's gesture spans the whole drag.
        if (slider == &inputKnob || slider == &outputKnob)
            endGangGesture();
    }

    void PluginGUI::endGangGesture()
    {
        // The pointer is cleared before the end call, so a gesture is ended at most once even if
        // this runs again.
        if (auto* parameter = std::exchange (gangGestureParameter, nullptr))
            parameter->endChangeGesture();
    }

    void PluginGUI::buttonClicked (juce::Button* button)
    {
        // Only a click hands the correction over; a host or a preset switching MATCH off does
        // not (the engine then fades the correction out).
        if (button == &matchButton && ! matchButton.getToggleState() && matchButton.isMouseOver (true))
            processor.triggerMatch();
    }

    //==============================================================================
    void PluginGUI::openBoxMenu (MComboBox& box)
    {
        // The menu is shown by the enclosing BrowserHost; without one, clicking the box opens
        // nothing.
        auto* editor = findParentComponentOfClass<BrowserHost>();
        if (editor == nullptr)
            return;

        std::vector<InlineMenu::Item> rows;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            InlineMenu::Item item;
            item.id = box.getItemId (i);
            item.text = box.getItemText (i);
            // Each row copies the box's item state and gets help text for choice index id - 1,
            // matching setupComboBox's IDs from 1.
            item.enabled = box.isItemEnabled (item.id);
            item.ticked = item.id == box.getSelectedId();
            item.helpText = valueHelpText (box.getName(), item.id - 1);
            rows.push_back (std::move (item));
        }

        // The safe pointer becomes null if the box is deleted before the menu closes, and a result
        // of 0 or less means the menu was dismissed; either way nothing is selected.
        juce::Component::SafePointer<MComboBox> safeBox (&box);
        editor->showInlineMenuFor (box, std::move (rows), [safeBox] (int result)
        {
            if (safeBox != nullptr && result > 0)
                safeBox->setSelectedId (result, juce::sendNotificationAsync);
        });
    }

    juce::String PluginGUI::valueHelpText (const juce::String& name, int index)
    {
        // Choice parameters get help for the hovered value when any exists; an empty text falls
        // back to the control's own help.
        if (dynamic_cast<juce::AudioParameterChoice*> (processor.getValueTreeState().getParameter (name)) != nullptr)
            if (auto text = vorn::choiceHelpText (name, index, processor.getM93PassbandEdges(), arcShowing()); text.isNotEmpty())
                return text;

        return helpTextFor (name);
    }

    //==============================================================================
    juce::StringArray PluginGUI::controlNames()
    {
        // The controls in hover-test order, by parameter ID.
        juce::StringArray names;
        // Lists the same 14 parameters in the same order as the controls array.
        for (const auto p : { Param::bypass, Param::match, Param::hold, Param::division, Param::model, Param::bits,
                              Param::rate, Param::multiply, Param::zxChannels, Param::holdRate, Param::holdSegment,
                              Param::input, Param::mix, Param::output })
            names.add (ParameterRows::idOf (p));
        return names;
    }

    juce::StringArray PluginGUI::everyHelpText() const
    {
        juce::StringArray names;
        for (auto* c : controls)
            names.add (c->getName());

        // Collects every text the help bar may show for these controls, so that one font height
        // can fit them all.
        return vorn::everyHelpTextFor (names, processor);
    }

    juce::String PluginGUI::helpTextFor (const juce::String& id)
    {
        return vorn::helpTextForControl (id, processor, arcShowing());
    }

    bool PluginGUI::arcShowing() const
    {
        // The segment arc is hidden at -1, so only a positive value counts as showing, which
        // changes the help texts given out.
        return segmentArc.getValue() > 0.0f;
    }

    float PluginGUI::helpBarScale() const
    {
        // Twice verticalScale: pixels per unit of P.
        return (float) getHeight() / (float) panelDesignHeight;
    }

    juce::Rectangle<int> PluginGUI::helpBarArea() const
    {
        const float p = (float) panelDesignHeight;
        // The bar's height is converted from design units to units of P: with P 100 and a bar 20
        // units tall this gives 10, so at height 500 the bar starts at y 450 and is 50 pixels
        // tall.
        const float bar = halfUnit * (float) EditorLayout::helpBar.getHeight();
        const int y = (int) ((p - bar) * (float) getHeight() / p);
        return { 0, y, getWidth(), getHeight() - y };
    }

    juce::Rectangle<float> PluginGUI::helpTextArea() const
    {
        return helpTextBox (helpBarArea(), getWidth(), helpBarScale());
    }

    float PluginGUI::helpSlideAlpha() const noexcept
    {
        const float s = helpSlide;
        // Smoothstep of the slide position: 0.5 gives 0.5, 0.25 gives about 0.156, and the ends
        // give 0 and 1.
        return (3.0f - 2.0f * s) * s * s;
    }

    void PluginGUI::overlayHelpText (juce::String& text, float& alpha) const
    {
        // Alpha always follows the fade, but the text is replaced only while a toast is displayed,
        // since drawHelpBar leaves toasts out.
        alpha = helpSlideAlpha();
        if (helpShowing && displayedIsToast)
            text = displayedHelpText;
    }

    bool PluginGUI::isLiveHelpControl (const juce::String& name) const
    {
        // MATCH and every knob count as live: their help text changes as their values change and
        // is swapped without a fade.
        if (name == ParameterRows::idOf (Param::match))
            return true;

        for (auto* c : controls)
            if (c->getName() == name && dynamic_cast<MSlider*> (c) != nullptr)
                return true;

        return false;
    }

    void PluginGUI::updateHelpBar()
    {
        juce::String text, hovered;
        // With help off, every source below is skipped and the text stays empty.
        const bool helpOn = tooltipOn.load() != 0;

        if (helpOn)
        {
            // While an overlay shows, hovered controls and the hover provider are ignored, but
            // menu help still applies.
            const bool overlay = overlayShowing ? overlayShowing() : false;

            if (! overlay)
                for (auto* c : controls)
                    // isShowing asks the X server; the pointer test is local and mostly false.
                    if (c->isMouseOver (true) && c->isShowing())
                    {
                        text = helpTextFor (c->getName());
                        hovered = c->getName();
                    }

            // Text from an open menu outranks hover, and clears hovered so that the text is not
            // treated as live.
            if (menuHelpProvider)
                if (const auto menuText = menuHelpProvider(); menuText.isNotEmpty())
                {
                    text = menuText;
                    hovered.clear();
                }

            if (! overlay && text.isEmpty() && hoverHelpProvider)
                text = hoverHelpProvider();

            if (text.isEmpty())
                text = defaultHelpText;
        }

        // The first call always validates the computed text; the bar repaints only when the text
        // really changed.
        if (! computedValid || text != computedHelpText)
        {
            computedValid = true;
            if (text != computedHelpText)
            {
                computedHelpText = text;
                repaint (helpBarArea());
            }
        }

        // A non-empty toast outranks every computed text while it lasts.
        const auto toast = toastProvider ? toastProvider() : juce::String();
        const bool isToast = toast.isNotEmpty();
        const auto shown = isToast ? toast : computedHelpText;

        // A text that changes under the same knob or MATCH (a live value) is replaced at once.
        bool live = false;
        // Live replacement needs the same live control hovered on two ticks in a row and no toast
        // on either side.
        if (! isToast && ! displayedIsToast && hovered.isNotEmpty() && hovered == lastHoveredName)
            live = isLiveHelpControl (hovered);
        lastHoveredName = isToast ? juce::String() : hovered;

        if (helpShowing)
        {
            if (shown != targetHelpText || isToast != targetIsToast)
            {
                targetHelpText = shown;
                targetIsToast = isToast;

                // A change during fade-out only retargets it; if it returns to the text still on
                // screen, the fade turns back to fading in.
                if (slidingOut)
                {
                    // Back to the text still displayed: turn the fade around.
                    if (shown == displayedHelpText && isToast == displayedIsToast)
                        slidingOut = false;
                }
                else if (live)
                {
                    displayedHelpText = shown;
                    displayedIsToast = isToast;
                    repaint (helpBarArea());
                }
                else
                {
                    slidingOut = true;
                    // The slide runs every 10 ms until slideHelpBar completes the fade-in.
                    startTimer (helpSlideTimer, 10);
                }
            }
        }
        else
        {
            // With the bar not showing, text switches at once without a fade, and any running fade
            // is cancelled.
            if (shown != displayedHelpText || isToast != displayedIsToast)
                repaint (helpBarArea());

            displayedHelpText = targetHelpText = shown;
            displayedIsToast = targetIsToast = isToast;
            helpSlide = 1.0f;
            slidingOut = false;
            stopTimer (helpSlideTimer);
        }

        // The flag is set after the update, so the tick on which help turns on switches straight
        // to the text, with no fade.
        helpShowing = isToast || helpOn;
    }

    void PluginGUI::slideHelpBar()
    {
        if (slidingOut)
        {
            // Fade-out takes 10 ticks of 10 ms; at zero the target text is swapped in and the same
            // running timer begins the fade-in.
            helpSlide -= 0.1f;
            if (helpSlide <= 0.0f)
            {
                helpSlide = 0.0f;
                displayedHelpText = targetHelpText;
                displayedIsToast = targetIsToast;
                slidingOut = false;
            }
        }
        else
        {
            // Fade-in takes 18 ticks, about 180 ms, after which the timer stops.
            helpSlide += 1.0f / 18.0f;
            if (helpSlide >= 1.0f)
            {
                helpSlide = 1.0f;
                stopTimer (helpSlideTimer);
            }
        }

        repaint (helpBarArea());
    }

    void PluginGUI::drawHelpBar (juce::Graphics& g)
    {
        const auto& colours = palette();
        // With help off, the bar shows helpOffText in its own colour.
        juce::String s = helpOffText;
        auto colour = colours.helpOffText;

        if (tooltipOn.load() != 0)
        {
            s = computedHelpText;
            float t = 1.0f;
            if (helpShowing)
            {
                // A displayed toast is left out here, so toast text appears only where
                // overlayHelpText supplies it.
                s = displayedIsToast ? juce::String() : displayedHelpText;
                t = helpSlideAlpha();
            }
            colour = colours.helpText.withAlpha (alphaByte (t));
        }

        vorn::drawHelpBar (g, helpBarArea(), getWidth(), helpBarScale(), s, colour, helpFontHeight);
    }

    void PluginGUI::mouseDown (const juce::MouseEvent& e)
    {
        // Only left clicks on the editor itself count; clicks that reach here from child controls
        // are dropped.
        if (e.mods.isRightButtonDown() || e.eventComponent != this)
            return;

        const auto now = MillisecondClock::now();
        // A click within 60 ms of the last accepted one is ignored, so a doubled event toggles
        // help only once.
        if (now - lastHelpClickMs <= 60u)
            return;

        const auto pos = e.getEventRelativeTo (this).getPosition();
        const auto bar = helpBarArea();
        // Only clicks inside the help bar strip at the bottom are accepted.
        if (pos.x < 0 || pos.x >= getWidth() || pos.y < bar.getY() || pos.y >= getHeight())
            return;

        lastHelpClickMs = now;
        if (onHelpBarClicked)
            onHelpBarClicked();
        repaint (bar);
    }
}
