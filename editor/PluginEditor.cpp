/*
 * Builds and runs the plugin's main window: a top strip with the menu, A/B and copy buttons plus
 * the preset bar and browser, over the processor's control panel. Everything is laid out from
 * design-space rectangles scaled into a frame kept at the design's aspect ratio inside whatever
 * size the editor is given, with any leftover bands filled. The constructor wires callbacks from
 * the panel, inline menu, buttons and browser back into this editor, and the destructor clears
 * them before members go. A 100 ms timer follows the processor's state generation, the moved dot,
 * toasts, the copy flash and the About overlay, and stops after a run of quiet ticks until wake();
 * a 500 ms timer re-applies size limits when the window changes display. Disk reads and writes go
 * through a bounded call, so a disk that does not answer in time yields a fallback value instead
 * of holding up the window.
 */
#include "editor/PluginEditor.h"

#include "presets/BankFolders.h"
#include "presets/PresetFile.h"
#include "plugin/HelpSwitch.h"
#include "presets/SavePlanning.h"
#include "core/ParamIDs.h"
#include "presets/SettingsFile.h"
#include "editor/HelpTexts.h"
#include "editor/ProductLinks.h"
#include "platform/DiskWrite.h"
#include "platform/Platform.h"
#include "platform/MillisecondClock.h"
#include "ui/EditorLayout.h"
#include "ui/Palette.h"
#include "ui/TextFitting.h"
#include "ui/TooltipsEnabled.h"
#include "ui/Typefaces.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace vorn
{
    namespace
    {
        /** The frame's fixed ratio, that of the design space. */
        constexpr double aspectRatio = (double) EditorLayout::width / (double) EditorLayout::height;

        /** A window with nothing stored opens at half the design size. */
        constexpr int defaultWidth = EditorLayout::width / 2;

        int rnd (double v) { return juce::roundToInt (v); }

        /** The help bar's top in a frame of height H, rounded (the panel's own bar may round
            the other way: the toast bar covers it either way). */
        int helpBarTop (int H)
        {
            // Scales the bar's design-space top by H over the design height; a frame at half the
            // design height puts the bar at half its design y, rounded.
            return rnd ((double) EditorLayout::helpBar.getY() * H / EditorLayout::height);
        }

        /** Pixels per menu unit (two design units) in a frame of height H: the inline menu's
            unit, and that of the help font's height. */
        float menuUnitPixels (int H)
        {
            // The frame height divided by the menu space's height in units, so a frame exactly
            // that many pixels tall gives one pixel per unit.
            return (float) H / (float) EditorLayout::menuSpace.getHeight();
        }

        /** Where a toast's text goes in the frame: the help bar less its margins. */
        juce::Rectangle<float> toastTextArea (juce::Rectangle<int> frame)
        {
            const int top = helpBarTop (frame.getHeight());
            const float bar = (float) (frame.getHeight() - top);
            // The design inset is turned into menu units, then into pixels, so the margin scales
            // with the frame's height just as the help font does.
            const float inset = (float) (EditorLayout::helpTextInset / EditorLayout::menuUnit) * menuUnitPixels (frame.getHeight());
            // Top and height are fractions of the bar's pixel height, and both side margins are
            // the same inset, so the text box stays centred across the frame.
            return { inset, (float) top + EditorLayout::helpTextTop * bar, (float) frame.getWidth() - 2.0f * inset,
                     EditorLayout::helpTextHeight * bar };
        }

        // The display's user area, which leaves out what the system reserves, such as a taskbar.
        juce::Rectangle<int> roundedUserArea (const juce::Displays::Display& d)
        {
            return d.userArea;   // JUCE 7 keeps display areas in whole pixels
        }

        // Unites every display's user area; starting from an empty box, the first area is taken as
        // it is, and the result stays empty when no display is reported.
        juce::Rectangle<int> boundingBoxOfAllDisplays()
        {
            juce::Rectangle<int> box;
            for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
                box = box.getUnion (roundedUserArea (d));
            return box;
        }

        // A null display means none could be chosen, so the bounding box of all displays is used
        // instead.
        juce::Rectangle<int> areaOf (const juce::Displays::Display* d)
        {
            return d != nullptr ? roundedUserArea (*d) : boundingBoxOfAllDisplays();
        }
    }

    //==============================================================================
    PluginEditor::PluginEditor (PluginProcessor& p)
        : juce::AudioProcessorEditor (p),
          freshInstance (p.lacksWindowWidth()),
          processor (p),
          fontLookAndFeel (sharedFontLookAndFeel()),
          gui (p),
          aboutBox (p)
    {
        // The shared font look-and-feel becomes the default only when it is not already, so a
        // second editor leaves the default untouched.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() != fontLookAndFeel.get())
            juce::LookAndFeel::setDefaultLookAndFeel (fontLookAndFeel.get());

        // Fonts made before the new default must resolve again through it.
        juce::Typeface::clearTypefaceCache();

        setName ("Main editor");
        addAndMakeVisible (gui);

        // Resizable, with a bottom-right corner resizer; that corner is the
        // ResizableCornerComponent the isUserResizing lambda looks for among the children.
        setResizable (true, true);
        // The panel measures its height in menu units.
        gui.setPanelDesignHeight (EditorLayout::panel.getHeight() / EditorLayout::menuUnit);
        // The corner keeps the ratio; a host's window of another shape is taken whole and the
        // editor draws at the ratio inside it.
        hostFitConstrainer.isUserResizing = [this]
        {
            // A corner drag is recognised by a corner-resizer child with a mouse button held down;
            // every other size change counts as coming from outside and is taken whole by the
            // constrainer.
            for (auto* child : getChildren())
                if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr && child->isMouseButtonDown())
                    return true;
            return false;
        };
        setConstrainer (&hostFitConstrainer);
        // Width over height of the design space; corner drags and sizes already at this shape are
        // held to it.
        hostFitConstrainer.setFixedAspectRatio (aspectRatio);

        {
            // The stored width, else the saved default, else half the design width, clamped to the
            // current display (see initialWidth).
            const int w = initialWidth();
            // Height follows width at the design ratio: half the design width gives half the
            // design height, rounded.
            const int h = rnd (EditorLayout::height * (double) w / EditorLayout::width);
            setSize (w, h);
            // The editor is not showing yet, so the limits come from the display under the mouse,
            // or the primary one, and setBoundsConstrained may pull the size in again.
            applySizeLimits();
            // resized() must run even when the size is already w x h.
            setSize (w + 1, h + 1);
            setSize (w, h);
            // Twice a second the display timer checks whether the window now sits on another
            // display.
            startTimer (displayTimer, 500);
        }

        menuButton.setTitle ("Menu");
        // Strip buttons never take keyboard focus; clearButtonFocus later does the same for every
        // button under the editor.
        menuButton.setWantsKeyboardFocus (false);
        menuButton.onClick = [this] { showMenu(); };
        addAndMakeVisible (menuButton);

        abButton.setTitle ("A/B");
        abButton.setWantsKeyboardFocus (false);
        abButton.drawFace = [this] (juce::Graphics& g, juce::Rectangle<float> box) { drawAbFace (g, box); };
        // Clicking flips the live slot: 1 - 0 selects B, 1 - 1 selects A.
        abButton.onClick = [this] { switchAbSlot (1 - liveSlot()); };
        addAndMakeVisible (abButton);

        copyButton.setTitle ("Copy");
        copyButton.setWantsKeyboardFocus (false);
        copyButton.drawFace = [this] (juce::Graphics& g, juce::Rectangle<float> box) { drawCopyFace (g, box); };
        copyButton.onClick = [this] { copyAbSlot(); };
        addAndMakeVisible (copyButton);

        gui.hoverHelpProvider = [this] { return hoverHelpText(); };
        gui.defaultHelpText = vorn::defaultHelpText;
        // The panel treats the About box, a visible browser or a visible inline menu as an
        // overlay.
        gui.overlayShowing = [this]
        {
            return aboutBox.open != 0 || (browser != nullptr && browser->isVisible()) || inlineMenu.isVisible();
        };
        // The inline menu's hovered-row text is kept here and served to the panel only while the
        // menu is visible.
        inlineMenu.onHoverHelp = [this] (const juce::String& text) { menuHoverText = text; };
        gui.menuHelpProvider = [this] { return inlineMenu.isVisible() ? menuHoverText : juce::String(); };
        // An expired toast reads as empty at once, even before the main timer clears toastActive.
        gui.toastProvider = [this] { return isToastShowing() ? toastText : juce::String(); };
        gui.onHelpBarClicked = [this] { toggleTooltips(); };
        // Reads only the process-wide switch: stays valid after this editor closes.
        tooltipsEnabledProvider() = [] { return tooltipOn.load() != 0; };

        // The browser starts hidden and the bank bar visible; both are heap-owned, which is why
        // resized() and the destructor test them for null.
        browser = std::make_unique<OVBankBrowser> (processor);
        addChildComponent (*browser);
        bankBar = std::make_unique<OVBankBar> (processor);
        addAndMakeVisible (*bankBar);

        {
            // The live slot's label wins; the processor's loaded name fills in when that label is
            // empty, and when both are empty nothing is set.
            auto startName = processor.abCompare().labels[(size_t) juce::jlimit (0, 1, processor.abCompare().live)];
            if (startName.isEmpty())
                startName = processor.getLoadedName();

            if (startName.isNotEmpty())
            {
                bankBar->setPresetName (startName);
                browser->setCurrentName (startName);
            }
        }

        // Clicking the preset name toggles the browser; the step arrows move through presets via
        // the browser.
        bankBar->onNameClicked = [this] { browser->setOpen (! browser->isVisible()); };
        bankBar->onStep = [this] (int step) { browser->stepPreset (step); };
        browser->onPresetLoaded = [this] (const juce::String& name) { presetLoaded (name); };
        browser->onLoadedPresetRenamed = [this] (const juce::String& name)
        {
            bankBar->setPresetName (name);
            browser->setCurrentName (name);
        };
        // Browser status lines become 4-second toasts, and the browser can ask first whether a
        // line fits the help bar.
        browser->onStatus = [this] (const juce::String& text) { showToast (text, 4000); };
        browser->fitsStatusLine = [this] (const juce::String& text) { return fitsHelpBar (text); };

        // Lays out the bank bar and browser, which did not yet exist during the sizing calls
        // above.
        resized();

        // A notice the processor kept from startup is taken once and shown for 8 seconds.
        const auto notice = processor.takeStartupNotice();
        if (notice.isNotEmpty())
            showToast (notice, 8000);

        // About starts hidden; syncAboutOverlay shows it when its open flag changes.
        addChildComponent (aboutBox);
        // The main timer ticks every 100 ms.
        startTimer (mainTimer, 100);
        // Runs after every child has been added, so every button under the editor, nested ones in
        // the panel, bank bar and browser included, stays out of keyboard focus.
        clearButtonFocus (*this);
        // Mouse events from every descendant, and the processor's change broadcasts, both reach
        // activityWaker.
        addMouseListener (&activityWaker, true);
        processor.getActivity().addChangeListener (&activityWaker);

        // The baseline, the values the moved dot compares against, comes from the processor first,
        // then from the live A/B slot, and is captured fresh only when both are empty.
        auto& ab = processor.abCompare();
        const int live = juce::jlimit (0, 1, ab.live);
        if (auto stored = processor.getBaseline(); ! stored.empty())
            baseline = std::move (stored);
        else if (! ab.baselines[(size_t) live].empty())
            baseline = ab.baselines[(size_t) live];
        else
            captureBaseline();

        // Records the generation seen now, so the main timer reacts only to later ones, and passes
        // the baseline to the processor along with that generation.
        seenGeneration = processor.getStateGeneration();
        processor.setBaselineIfGeneration (baseline, seenGeneration);
        updateMovedDot();
    }

    PluginEditor::~PluginEditor()
    {
        // Listeners and timers stop first so no callback runs into an editor that is being torn
        // down.
        processor.getActivity().removeChangeListener (&activityWaker);
        removeMouseListener (&activityWaker);
        stopTimer (mainTimer);
        stopTimer (displayTimer);
        // Member components are destroyed after this body; clearing their callbacks first keeps
        // them from calling back into the editor as they go.
        clearCallbacksIntoThis();

        // The bar's name survives the editor in the live A/B slot.
        if (bankBar != nullptr)
            processor.abCompare().labels[(size_t) juce::jlimit (0, 1, processor.abCompare().live)] = bankBar->getPresetName();

        // Children that are not members go first, while everything they might reach still exists.
        bankBar.reset();
        browser.reset();
    }

    // Empties the callbacks the constructor set on the panel, the inline menu and the three strip
    // buttons, each of which captures this.
    void PluginEditor::clearCallbacksIntoThis()
    {
        gui.hoverHelpProvider = nullptr;
        gui.overlayShowing = nullptr;
        gui.menuHelpProvider = nullptr;
        gui.toastProvider = nullptr;
        gui.onHelpBarClicked = nullptr;
        inlineMenu.onHoverHelp = nullptr;
        inlineMenu.hide();   // drops a pending result callback
        menuButton.onClick = nullptr;
        abButton.onClick = nullptr;
        copyButton.onClick = nullptr;
        abButton.drawFace = nullptr;
        copyButton.drawFace = nullptr;
    }

    // Walks the whole tree depth first, so a button nested inside a panel is reached too.
    void PluginEditor::clearButtonFocus (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* b = dynamic_cast<juce::Button*> (child))
                b->setWantsKeyboardFocus (false);
            clearButtonFocus (*child);
        }
    }

    //==============================================================================
    juce::Rectangle<int> PluginEditor::frameArea() const
    {
        // The largest centred area at the design ratio inside the editor; the whole editor when
        // its shape already matches to within a pixel.
        return HostFitConstrainer::fitInside (getWidth(), getHeight(), aspectRatio);
    }

    int PluginEditor::stripHeight() const
    {
        // Scales with the frame's height, not the editor's, so bands around the frame do not
        // change the strip.
        return rnd ((double) EditorLayout::strip.getHeight() * frameArea().getHeight() / EditorLayout::height);
    }

    juce::Rectangle<int> PluginEditor::stripArea() const
    {
        const auto f = frameArea();
        return { f.getX(), f.getY(), f.getWidth(), stripHeight() };
    }

    // From the help bar's top down to the frame's bottom, across the frame's full width.
    juce::Rectangle<int> PluginEditor::helpBarArea() const
    {
        const auto f = frameArea();
        const int y = helpBarTop (f.getHeight());
        return { f.getX(), f.getY() + y, f.getWidth(), f.getHeight() - y };
    }

    // Maps a design-space rectangle into the frame: x and width scale by W over the design width,
    // y and height by H over the design height, each truncated; in a frame at half the design size
    // a design box at (100, 40), 200 x 60 lands at frame offset (50, 20), 100 x 30.
    void PluginEditor::setDesignBounds (juce::Component& child, juce::Rectangle<int> area)
    {
        const auto f = frameArea();
        const double W = f.getWidth(), H = f.getHeight();
        const double w = EditorLayout::width, h = EditorLayout::height;
        child.setBounds (f.getX() + (int) (area.getX() * W / w), f.getY() + (int) (area.getY() * H / h),
                         (int) (area.getWidth() * W / w), (int) (area.getHeight() * H / h));
    }

    // Scales menu units to pixels, then shifts into the frame; scale falls back to 1 before the
    // first resized() has set it.
    juce::AffineTransform PluginEditor::inlineMenuTransform() const
    {
        const auto f = frameArea();
        const float s = scale > 0.0f ? scale : 1.0f;
        return juce::AffineTransform::scale (s).translated ((float) f.getX(), (float) f.getY());
    }

    void PluginEditor::resized()
    {
        const auto f = frameArea();
        // Pixels per menu unit taken from the frame's width; the inline menu's transform and its
        // anchor mapping both use it.
        scale = (float) f.getWidth() / (float) EditorLayout::menuSpace.getWidth();
        // Every layout change writes the frame width into the state, which initialWidth reads when
        // an editor opens.
        storeWindowWidth();

        // An open menu is rescaled in place; a hidden one gets its transform when it is next
        // shown.
        if (inlineMenu.isVisible())
        {
            inlineMenu.setTransform (inlineMenuTransform());
            inlineMenu.getBackdrop().setTransform (inlineMenuTransform());
        }

        const int W = f.getWidth(), H = f.getHeight(), S = stripHeight();
        // The panel takes the frame below the strip; jmax keeps its height from going negative in
        // a very small frame.
        gui.setBounds (f.getX(), f.getY() + S, W, juce::jmax (H - S, 0));

        // resized() first runs inside setSize during construction, before the bank bar and the
        // browser exist, and they may not exist at all.
        if (bankBar != nullptr)
            setDesignBounds (*bankBar, EditorLayout::bankBar);
        if (browser != nullptr)
            setDesignBounds (*browser, EditorLayout::browser);

        setDesignBounds (menuButton, EditorLayout::menuButton);
        setDesignBounds (abButton, EditorLayout::abButton);
        setDesignBounds (copyButton, EditorLayout::copyButton);
        // About sits centred in the frame at half its width and half its height.
        aboutBox.setBounds (f.getX() + W / 4, f.getY() + H / 4, W / 2, H / 2);
    }

    // Written under the processor's state lock as a double property of the state tree.
    void PluginEditor::storeWindowWidth()
    {
        const juce::ScopedLock lock (processor.stateLock());
        processor.getValueTreeState().state.setProperty (ParamIDs::windowWidth, (double) frameArea().getWidth(), nullptr);
    }

    // Takes the stored width, then the saved default read within the disk bound, then half the
    // design width, and clamps it to the display's maximum with a floor of 500, or of the maximum
    // when that is smaller; a stored 300 on a display allowing 1400 opens at 500.
    int PluginEditor::initialWidth()
    {
        int w = 0;
        {
            const juce::ScopedLock lock (processor.stateLock());
            w = (int) processor.getValueTreeState().state.getProperty (ParamIDs::windowWidth, 0);
        }

        // Without an answer within the bound the editor opens at the default width.
        if (w < 1)
            w = disk.call<int> ([] { return PresetStore::readDefaultWindowWidth(); }).value_or (0);
        if (w < 1)
            w = defaultWidth;

        const int m = maxWidthForDisplay (displayForEditor());
        return juce::jlimit (juce::jmin (m, 500), m, w);
    }

    // The widest size that fits within 90% of the display's height (converted to width at the
    // design ratio) and 90% of its width, never past the design width; a 1920 x 1000 area bounds
    // the width at 1728 and at 900 times the ratio.
    int PluginEditor::maxWidthForDisplay (const juce::Displays::Display* display)
    {
        const auto a = areaOf (display);

        // No display at all (JUCE reports none without an X server): no cap but the largest size.
        if (a.isEmpty())
            return EditorLayout::width;

        return juce::jmin (rnd (a.getHeight() * 0.9 * EditorLayout::width / EditorLayout::height), rnd (a.getWidth() * 0.9),
                           EditorLayout::width);
    }

    // A showing editor uses the display holding most of its screen bounds; before that, the
    // display under the mouse, then the primary one; null only when no display is reported.
    const juce::Displays::Display* PluginEditor::displayForEditor() const
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        if (displays.displays.isEmpty())
            return nullptr;

        if (isShowing() && ! getScreenBounds().isEmpty())
            return displays.getDisplayForRect (getScreenBounds());

        if (auto* d = displays.getDisplayForPoint (juce::Desktop::getMousePosition()))
            return d;

        return displays.getPrimaryDisplay();
    }

    // Remembers the area so moved() and the display timer can tell when the window changes
    // display; the minimum is 500 x 270, or the maximum where that is smaller, the maximum keeps
    // the design ratio, and setBoundsConstrained then pulls the current size within them.
    void PluginEditor::applySizeLimits()
    {
        const auto* display = displayForEditor();
        lastDisplayArea = areaOf (display);

        const int maxW = maxWidthForDisplay (display);
        const int maxH = rnd (EditorLayout::height * (double) maxW / EditorLayout::width);
        hostFitConstrainer.setSizeLimits (juce::jmin (maxW, 500), juce::jmin (maxH, 270), maxW, maxH);
        setBoundsConstrained (getBounds());
    }

    // A move to another display is caught here at once; the display timer catches a change that
    // arrives with no move event.
    void PluginEditor::moved()
    {
        if (areaOf (displayForEditor()) != lastDisplayArea)
            applySizeLimits();
    }

    //==============================================================================
    int PluginEditor::getControlParameterIndex (juce::Component& c)
    {
        // A component's name is taken as a parameter ID; the result is that parameter's position
        // in the processor's list, or -1 for an unnamed or unmatched component.
        const auto name = c.getName();
        if (name.isEmpty())
            return -1;

        const auto& params = processor.getParameters();
        for (int i = 0; i < params.size(); ++i)
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]))
                if (withId->getParameterID() == name)
                    return i;

        return -1;
    }

    //==============================================================================
    void PluginEditor::paint (juce::Graphics& g)
    {
        const auto f = frameArea();
        const int W = f.getWidth(), H = f.getHeight(), S = stripHeight();

        const auto& colours = palette();

        // Around the frame, when the host's window has another shape: the panel's own fill.
        if (f != getLocalBounds())
        {
            // The editor's bounds less the frame: the bands left when the editor's shape differs
            // from the design ratio.
            juce::RectangleList<int> rest (getLocalBounds());
            rest.subtract (f);
            g.setColour (colours.stripFill);
            g.fillRectList (rest);
        }

        // The strip is filled over the whole frame width at the strip's scaled height.
        g.setColour (colours.stripFill);
        g.fillRect (stripArea());

        // One menu unit thick, at least a pixel.
        const float t = juce::jmax (menuUnitPixels (H), 1.0f);
        g.setColour (colours.stripLine);
        // The strip's dividing line lies inside the strip, ending at its lower edge, so the panel
        // below does not cover it.
        g.fillRect (juce::Rectangle<float> ((float) f.getX(), (float) (f.getY() + S) - t, (float) W, t));

        // Under an open About box the blurred snapshot covers the editor, stretched to its bounds,
        // with a light shade on top.
        if (aboutBox.open != 0)
        {
            if (blurredSnapshot.isValid())
                g.drawImage (blurredSnapshot, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
            g.fillAll (colours.shade.withAlpha ((juce::uint8) 0x33));
        }
    }

    // Draws the panel's help or toast text in a bar over the panel's own help bar; nothing at all
    // when the panel reports no text.
    void PluginEditor::paintOverChildren (juce::Graphics& g)
    {
        juce::String text;
        float alpha = 1.0f;
        gui.overlayHelpText (text, alpha);
        if (text.isEmpty())
            return;

        const auto f = frameArea();
        const int W = f.getWidth(), H = f.getHeight();
        const int Y = helpBarTop (H);
        const float k = menuUnitPixels (H);
        const auto& colours = palette();

        // Drawn in the frame's coordinates.
        g.setOrigin (f.getPosition());
        g.setColour (colours.helpBarFill);
        // The bar runs from the help bar's top to the frame's bottom, with a line one menu unit
        // thick, at least a pixel, along its top.
        g.fillRect (0, Y, W, H - Y);
        g.setColour (colours.stripLine);
        g.fillRect (juce::Rectangle<float> (0.0f, (float) Y, (float) W, juce::jmax (k, 1.0f)));

        // The panel's alpha fades the text: 0.5 gives 128, and the result is clamped to 255.
        const auto colour = colours.helpText.withAlpha ((juce::uint8) juce::jmin (rnd (255.0 * alpha), 255));
        drawTextWithEllipsis (g, text, uiFont (k * gui.helpFontHeight, true), toastTextArea (f), colour,
                              juce::Justification::topLeft);
    }

    // Lays the text out at the help font in the bar's text width and checks both sides with 0.01
    // px of float tolerance; text that would need an ellipsis does not fit.
    bool PluginEditor::fitsHelpBar (const juce::String& text) const
    {
        const auto f = frameArea();
        const auto box = toastTextArea (f);

        const auto layout = layoutTextInBox (text, uiFont (menuUnitPixels (f.getHeight()) * gui.helpFontHeight, true),
                                             box.getWidth(), juce::Colours::white, juce::Justification::topLeft);
        return layout.getHeight() <= box.getHeight() + 0.01f && layout.getWidth() <= box.getWidth() + 0.01f;
    }

    //==============================================================================
    void PluginEditor::showToast (const juce::String& text, int milliseconds)
    {
        // The deadline decides whether the toast shows; toastActive only tells the main timer to
        // repaint the bar once it passes, and wake() restarts resting timers so that repaint
        // happens.
        toastText = text;
        toastDeadline = MillisecondClock::deadlineAfter (milliseconds);
        toastActive = true;
        repaint (helpBarArea());
        wake();
    }

    bool PluginEditor::isToastShowing() const
    {
        return MillisecondClock::isPending (toastDeadline);
    }

    //==============================================================================
    void PluginEditor::toggleAbout()
    {
        // A new snapshot is taken unless About is already open with one, and it is taken before
        // open is set, while the children are still visible.
        const bool newSnapshot = ! (aboutBox.open != 0 && blurredSnapshot.isValid());
        juce::Image snapshot;
        if (newSnapshot)
            snapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);

        // Only the flag is set here; syncAboutOverlay on the next main tick shows the box and
        // hides the children.
        aboutBox.open = 1;

        if (newSnapshot)
        {
            blurredSnapshot = snapshot.createCopy();
            // A 7 x 7 kernel filled as a Gaussian of radius 3 blurs into the copy, reading from
            // the untouched snapshot over the editor's whole area.
            juce::ImageConvolutionKernel kernel (7);
            kernel.createGaussianBlur (3.0f);
            kernel.applyToImage (blurredSnapshot, snapshot, getLocalBounds());
        }

        repaint();
    }

    // Acts only when open differs from appliedOpen, so repeated ticks do nothing; toggleAbout and
    // mouseDown change open, and the change is applied here.
    void PluginEditor::syncAboutOverlay()
    {
        if (aboutBox.open == aboutBox.appliedOpen)
            return;

        aboutBox.setVisible (aboutBox.open != 0);
        hideChildrenForOverlay (aboutBox.open == 0);
        aboutBox.appliedOpen = aboutBox.open;
        repaint();
    }

    // Hiding closes the inline menu and hides each visible child except About and the corner
    // resizer, remembering them, and a second hide while the list holds children hides no more;
    // restoring shows only those remembered, and only once About is closed.
    void PluginEditor::hideChildrenForOverlay (bool restore)
    {
        if (! restore)
        {
            inlineMenu.hide();

            if (hiddenChildren.isEmpty())
                for (auto* child : getChildren())
                    if (child->isVisible() && child != &aboutBox
                        && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
                    {
                        child->setVisible (false);
                        hiddenChildren.add (child);
                    }
        }
        else if (aboutBox.open == 0)
        {
            for (auto* child : hiddenChildren)
                child->setVisible (true);
            hiddenChildren.clear();
        }
    }

    // A click that reaches the editor itself closes About unless the mouse is over the box's link;
    // the overlay then updates on the next main tick.
    void PluginEditor::mouseDown (const juce::MouseEvent&)
    {
        if (aboutBox.open != 0 && ! aboutBox.link.isMouseOver (false))
            aboutBox.open = 0;
    }

    //==============================================================================
    void PluginEditor::captureBaseline()
    {
        // Rebuilt from scratch: every parameter with an ID that has a raw value in the tree, keyed
        // by that ID.
        baseline.clear();
        auto& tree = processor.getValueTreeState();

        for (auto* p : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                if (auto* raw = tree.getRawParameterValue (withId->getParameterID()))
                    baseline[withId->getParameterID()] = raw->load();

        // An empty baseline is never passed to the processor.
        if (baseline.empty())
            return;

        // Passed under the state lock, together with the generation the editor last saw.
        const juce::ScopedLock lock (processor.stateLock());
        processor.setBaselineIfGeneration (baseline, seenGeneration);
    }

    // Runs on every main tick. The dot shows when any baseline parameter other than Bypass and
    // those kept out of presets differs from its current raw value; parameters missing from the
    // tree are skipped. The comparison is exact, so 0.5 against 0.5000001 counts as moved.
    void PluginEditor::updateMovedDot()
    {
        processor.setBaselineIfGeneration (baseline, seenGeneration);

        if (bankBar == nullptr || baseline.empty())
            return;

        auto& tree = processor.getValueTreeState();
        bool moved = false;
        for (const auto& [id, value] : baseline)
        {
            if (id == ParamIDs::bypass || PluginProcessor::isExcludedFromPresets (id))
                continue;

            if (auto* raw = tree.getRawParameterValue (id))
            {
                const auto now = raw->load();
                if (! (now == value))   // NaN on either side counts as moved
                {
                    moved = true;
                    break;
                }
            }
        }

        bankBar->setModified (moved);
    }

    // Clamped to 0 or 1 whatever value the processor holds.
    int PluginEditor::liveSlot() const
    {
        return juce::jlimit (0, 1, processor.abCompare().live);
    }

    // Saves the bar's name and the baseline into the live slot before it is left or copied, so
    // coming back to it restores both.
    void PluginEditor::storeViewInLiveSlot()
    {
        auto& ab = processor.abCompare();
        const auto live = (size_t) liveSlot();
        if (bankBar != nullptr)
            ab.labels[live] = bankBar->getPresetName();
        ab.baselines[live] = baseline;
    }

    // Ignores a request for the slot already live and any target other than 0 or 1.
    void PluginEditor::switchAbSlot (int target)
    {
        auto& ab = processor.abCompare();
        if (target == ab.live || (target != 0 && target != 1))
            return;

        const int from = liveSlot();
        // Stored before select, so the slot being left keeps the current name and baseline.
        storeViewInLiveSlot();

        // A result of 0 ends here with no toast; 2 takes over the target's name and baseline; any
        // other value shows the toast for a slot started from the one just left.
        const int result = ab.select (target);
        if (result == 0)
            return;

        const juce::String to (target == 0 ? "A" : "B"), other (from == 0 ? "A" : "B");

        if (result == 2)
        {
            if (bankBar != nullptr)
                bankBar->setPresetName (ab.labels[(size_t) target]);

            baseline = ab.baselines[(size_t) target];

            // The slots never carry Bypass, so it stays as it is: so does the baseline's entry.
            if (auto* bypass = processor.getValueTreeState().getRawParameterValue (ParamIDs::bypass))
                if (auto entry = baseline.find (ParamIDs::bypass); entry != baseline.end())
                    entry->second = bypass->load();

            showToast ("A/B - now on " + to + ": " + ab.labels[(size_t) target] + ".", 4000);
        }
        else
        {
            showToast ("A/B - " + to + " started from " + other + "; change something, then compare.", 4000);
        }

        // Rechecks the dot against the new baseline and repaints both faces, since each depends on
        // the live slot.
        updateMovedDot();
        abButton.repaint();
        copyButton.repaint();
    }

    // The live slot is stored first so the copy carries the current name and baseline; the Copy
    // face then flashes for copyFlashMs and the main timer ends the flash.
    void PluginEditor::copyAbSlot()
    {
        auto& ab = processor.abCompare();
        const int from = liveSlot();
        storeViewInLiveSlot();
        ab.copyToOther();

        showToast (juce::String ("A/B - copied ") + (from == 0 ? "A" : "B") + " over " + (from == 0 ? "B" : "A")
                       + "; both slots now match.",
                   4000);

        copyFlashDeadline = MillisecondClock::deadlineAfter (copyFlashMs);
        copyButton.repaint();
    }

    // Splits the box into two halves inset by 12% of its height; the live half gets a filled
    // accent pill with contrasting text, the other only inactive text. A 60 x 20 box gives halves
    // of 25.2 x 15.2.
    void PluginEditor::drawAbFace (juce::Graphics& g, juce::Rectangle<float> box)
    {
        const auto& colours = palette();
        const float h = box.getHeight(), m = 0.12f * h;
        const int live = liveSlot();
        g.setFont (uiFont (0.5f * h, true));

        for (int i = 0; i < 2; ++i)
        {
            const juce::Rectangle<float> half (box.getX() + (float) i * box.getWidth() / 2.0f + m, box.getY() + m,
                                               juce::jmax (juce::jmax (box.getWidth() / 2.0f, 0.0f) - 2.0f * m, 0.0f),
                                               juce::jmax (h - 2.0f * m, 0.0f));
            if (i == live)
            {
                g.setColour (colours.accentBright);
                g.fillRoundedRectangle (half, 0.1f * h);
                g.setColour (colours.textOnAccent);
            }
            else
            {
                g.setColour (colours.textInactive);
            }

            g.drawText (i == 0 ? "A" : "B", half, juce::Justification::centred, true);
        }
    }

    // Uses the same 12% inset as the A/B face; while the flash deadline is pending the area is
    // filled with the accent and the text drawn on it.
    void PluginEditor::drawCopyFace (juce::Graphics& g, juce::Rectangle<float> box)
    {
        const auto& colours = palette();
        const float h = box.getHeight(), m = 0.12f * h;
        const juce::Rectangle<float> area (box.getX() + m, box.getY() + m, juce::jmax (box.getWidth() - 2.0f * m, 0.0f),
                                           juce::jmax (h - 2.0f * m, 0.0f));

        if (isCopyFlashing())
        {
            g.setColour (colours.accentBright);
            g.fillRoundedRectangle (area, 0.1f * h);
            g.setColour (colours.textOnAccent);
        }
        else
        {
            g.setColour (colours.glyph);
        }

        g.setFont (uiFont (0.5f * h, true));
        g.drawText (copyFaceText(), area, juce::Justification::centred, true);
    }

    juce::String PluginEditor::copyFaceText() const
    {
        // The arrow runs from the live slot to the other one, the direction a copy would take.
        return liveSlot() == 1 ? "B->A" : "A->B";
    }

    bool PluginEditor::isCopyFlashing() const
    {
        return MillisecondClock::isPending (copyFlashDeadline);
    }

    // A loaded preset becomes the new reference: its values are the baseline, that baseline is
    // stored in the live slot, and the dot clears.
    void PluginEditor::presetLoaded (const juce::String& name)
    {
        bankBar->setPresetName (name);
        browser->setCurrentName (name);
        captureBaseline();
        processor.abCompare().baselines[(size_t) juce::jlimit (0, 1, processor.abCompare().live)] = baseline;
        bankBar->setModified (false);
    }

    // Checks the strip controls in order, the bank bar counting its children too; empty when the
    // mouse is elsewhere.
    juce::String PluginEditor::hoverHelpText()
    {
        juce::String key;
        if (menuButton.isMouseOver())
            key = HelpKeys::menu;
        else if (abButton.isMouseOver())
            key = HelpKeys::ab;
        else if (copyButton.isMouseOver())
            key = HelpKeys::abCopy;
        else if (bankBar != nullptr && bankBar->isMouseOver (true))
            key = HelpKeys::preset;

        if (key.isEmpty())
            return {};

        const int live = processor.abCompare().live;
        // The lookup answers 1 only for the live-slot key while B is live; live is not clamped
        // here, so any value other than 1 reads as A.
        return helpTextForKey (key, [live] (const juce::String& k) { return k == HelpKeys::liveAbSlot && live == 1 ? 1.0f : 0.0f; });
    }

    //==============================================================================
    void PluginEditor::showInlineMenu (juce::Component& anchor, juce::Point<int> point, std::vector<InlineMenu::Item> rows,
                                       std::function<void (int)> callback)
    {
        // A flat list becomes a one-page menu.
        std::vector<InlineMenu::Page> pages;
        pages.push_back (std::move (rows));
        showInlineMenu (anchor, point, std::move (pages), std::move (callback));
    }

    void PluginEditor::showInlineMenu (juce::Component& anchor, juce::Point<int> point, std::vector<InlineMenu::Page> pages,
                                       std::function<void (int)> callback)
    {
        // A point becomes an empty rectangle, which showInlineMenuAt places at the nearest whole
        // unit.
        showInlineMenuAt (anchor, { point, point }, std::move (pages), std::move (callback));
    }

    void PluginEditor::showInlineMenuFor (juce::Component& box, std::vector<InlineMenu::Item> rows,
                                          std::function<void (int)> callback)
    {
        std::vector<InlineMenu::Page> pages;
        pages.push_back (std::move (rows));
        // Anchored on the component's whole area, so the menu is placed clear of it.
        showInlineMenuAt (box, box.getLocalBounds(), std::move (pages), std::move (callback));
    }

    void PluginEditor::showInlineMenuAt (juce::Component& anchor, juce::Rectangle<int> box, std::vector<InlineMenu::Page> pages,
                                         std::function<void (int)> callback)
    {
        const auto f = frameArea();
        const float s = scale > 0.0f ? scale : 1.0f;

        // Above the help bar.
        const int a = (int) std::floor (helpBarTop (f.getHeight()) / s);
        // The menu's height in units is the help bar's top divided by scale, capped at the menu
        // space; 1 when that floors to 0 or less. A bar top of 450 px at scale 1.5 gives 300
        // units.
        const int height = a > 0 ? juce::jmin (a, EditorLayout::menuSpace.getHeight()) : 1;

        const auto inMenuUnits = [&] (juce::Point<int> point)
        {
            // From anchor coordinates to the editor's, less the frame's origin, divided by scale.
            return (getLocalPoint (&anchor, point) - f.getPosition()).toFloat() / s;
        };

        // A point goes to the nearest unit; a box to the units that hold all of it, so that a
        // menu clear of it in units is clear of it on the screen at every scale.
        const auto topLeft = inMenuUnits (box.getTopLeft());
        const auto bottomRight = inMenuUnits (box.getBottomRight());
        // The 0.001 margin stops a value a float step off a whole unit from widening the box by a
        // unit: 12.9995 floors to 13 and 20.0004 ceils to 20.
        const auto down = [] (float v) { return (int) std::floor (v + 0.001f); };
        const auto up = [] (float v) { return (int) std::ceil (v - 0.001f); };
        auto units = box.isEmpty() ? juce::Rectangle<int> (rnd (topLeft.x), rnd (topLeft.y), 0, 0)
                                   : juce::Rectangle<int>::leftTopRightBottom (down (topLeft.x), down (topLeft.y),
                                                                               up (bottomRight.x), up (bottomRight.y));
        // Clips the anchor box to the menu's height, so an anchor in or below the help bar sits at
        // the menu's bottom edge.
        units.setVerticalRange ({ juce::jmin (units.getY(), height), juce::jmin (units.getBottom(), height) });

        inlineMenu.setTransform (inlineMenuTransform());
        inlineMenu.getBackdrop().setTransform (inlineMenuTransform());

        inlineMenu.showForBox (*this, units, EditorLayout::menuSpace.withHeight (height), std::move (pages), std::move (callback));
    }

    // Reverses the menu mapping: the anchor in units times scale plus the frame's origin, then
    // into the component's coordinates, rounded.
    std::optional<juce::Point<int>> PluginEditor::lastInlineMenuAnchorIn (juce::Component& component)
    {
        const float s = scale > 0.0f ? scale : 1.0f;
        return component.getLocalPoint (this, inlineMenu.getAnchor().toFloat() * s + frameArea().getPosition().toFloat())
            .roundToInt();
    }

    //==============================================================================
    void PluginEditor::showMenu()
    {
        // The switch is process-wide, so the tick shows the state shared by every editor in the
        // process.
        const bool helpOn = tooltipOn.load() == 1;

        // Two pages: the main page links to the manuals page by index 1, and the manuals page
        // links back by index 0.
        InlineMenu::Page main {
            menuItem (MenuAction::about, "About"),
            InlineMenu::makeLink (1, "Manuals"),
            InlineMenu::makeSeparator(),
            menuItem (MenuAction::toggleHelp, helpOn ? "Tooltip is ON" : "Tooltip is OFF", true, helpOn),
            menuItem (MenuAction::openPresetFolder, "Open Preset Folder"),
            menuItem (MenuAction::setDefaultSize, "Set Default Size"),
        };

        InlineMenu::Page manuals {
            InlineMenu::makeLink (0, juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xb9  Back"))),
            InlineMenu::makeHeader ("Manuals"),
            menuItem (MenuAction::quickGuides, "Quick Guides"),
            InlineMenu::makeSeparator(),
        };

        // Installed flags come in pairs per guide, dark at 2i and print at 2i + 1, the order
        // addGuideItems takes them in.
        const auto installed = installedGuides();
        for (size_t i = 0; i < std::size (guides); ++i)
            addGuideItems (manuals, guides[i], installed[2 * i], installed[2 * i + 1]);

        // Opens below the menu button's bottom-left corner.
        showInlineMenu (menuButton, { 0, menuButton.getHeight() }, std::vector<InlineMenu::Page> { main, manuals },
                        [this] (int id) { handleMenuResult (id); });
    }
}

namespace vorn
{
    // An empty File when the documents folder has no path; otherwise a fixed path under it named
    // by the code, to which callers add _D for the dark edition.
    juce::File PluginEditor::guideFileFor (const juce::String& code)
    {
        const auto base = Platform::documentsFolder();
        if (base.getFullPathName().isEmpty())
            return {};

        return base.getChildFile ("Orvane").getChildFile ("Vorn").getChildFile ("User Guides")
                   .getChildFile ("Vorn User Guide-" + code + ".pdf");
    }

    namespace
    {
        /** A guide is there when its path names a file (a folder of that name is not one). */
        bool guideExists (const juce::File& file)
        {
            return file.getFullPathName().isNotEmpty() && Platform::existsAsFile (file);
        }
    }

    // The action's value is the row's id; handleMenuResult casts the id back.
    InlineMenu::Item PluginEditor::menuItem (MenuAction action, const juce::String& text, bool enabled, bool ticked)
    {
        return InlineMenu::makeItem ((int) action, text, enabled, ticked);
    }

    // Each row is disabled when its file is missing; the dark row comes first.
    void PluginEditor::addGuideItems (InlineMenu::Page& rows, const Guide& guide, bool darkInstalled, bool printInstalled)
    {
        const juce::String code (guide.code);
        rows.push_back (menuItem (guide.dark, code + " - Dark", darkInstalled));
        rows.push_back (menuItem (guide.print, code + " - Print", printInstalled));
    }

    // Checks every guide file in one bounded disk call; when the disk does not answer in time all
    // flags are false and every guide row is disabled.
    std::array<bool, 2 * std::size (PluginEditor::guides)> PluginEditor::installedGuides()
    {
        using Answer = std::array<bool, 2 * std::size (guides)>;
        return disk.call<Answer> ([]
        {
            Answer installed {};
            for (size_t i = 0; i < std::size (guides); ++i)
            {
                const juce::String code (guides[i].code);
                installed[2 * i] = guideExists (guideFileFor (code + "_D"));
                installed[2 * i + 1] = guideExists (guideFileFor (code));
            }
            return installed;
        }).value_or (Answer {});
    }

    void PluginEditor::openGuide (const juce::File& file)
    {
        // A guide the disk does not confirm within the bound is treated as not installed.
        if (! disk.call<bool> ([file] { return guideExists (file); }).value_or (false))
        {
            showToast ("MANUALS - that guide is not installed yet.", 4000);
            return;
        }

        Platform::openWithSystemHandler (file.getFullPathName());
    }

    // Each guide's print and dark actions map to its code, the dark one with _D, then openGuide
    // confirms the file before opening it.
    void PluginEditor::handleMenuResult (int id)
    {
        const auto action = (MenuAction) id;

        switch (action)
        {
            case MenuAction::about:            toggleAbout(); break;
            case MenuAction::guideEn:
            case MenuAction::guideDe:
            case MenuAction::guideJa:
            case MenuAction::guideEnDark:
            case MenuAction::guideDeDark:
            case MenuAction::guideJaDark:
                for (const auto& guide : guides)
                    if (action == guide.print || action == guide.dark)
                        openGuide (guideFileFor (juce::String (guide.code) + (action == guide.dark ? "_D" : "")));
                break;
            case MenuAction::quickGuides:
                // Nothing opens when no quick-guide link is set.
                if (juce::String (links::quickGuide).isNotEmpty())
                    Platform::openWithSystemHandler (links::quickGuide);
                break;
            case MenuAction::openPresetFolder: openPresetFolder(); break;
            case MenuAction::setDefaultSize:   setDefaultSize(); break;
            case MenuAction::toggleHelp:       toggleTooltips(); break;
            default: break;
        }
    }

    void PluginEditor::openPresetFolder()
    {
        // A file where the bank's folder belongs is not the preset folder: it is not opened.
        // A folder the disk does not confirm within the bound is treated as not there.
        const auto root = PresetStore::bankRoot();
        // An empty path skips the disk call entirely; otherwise the folder check runs within the
        // bound.
        const bool isFolder = root.getFullPathName().isNotEmpty()
                              && disk.call<bool> ([root] { return Platform::isFolder (root); }).value_or (false);
        if (isFolder)
            Platform::openWithSystemHandler (root.getFullPathName());
        else
            showToast ("The preset folder is not there yet.", 4000);
    }

    // Uses the frame's width, not the editor's, so bands around a window of another shape are not
    // counted.
    void PluginEditor::setDefaultSize()
    {
        const int width = frameArea().getWidth();

        // Whether another program changed the loaded Default is asked before our own write: after
        // it the file's time is ours, and that change would be hidden from the next SAVE.
        const auto unchangedDefault = processor.unchangedLoadedDefault();

        // The late-answer handler may run after this function returns, so it routes its work
        // through the editor's and the processor's answer senders instead of calling in directly;
        // the editor's part passes an empty file because the processor's part has already taken
        // the write time.
        DiskWrite<bool> write ([width] { return PresetStore::writeDefaultWindowWidth (width); },
                               [answers = lateAnswers.sender(), instanceAnswers = processor.lateAnswersSender(),
                                instance = &processor, this, width, unchangedDefault] (bool written)
                               {
                                   // The instance may outlive this editor: the Default's new time
                                   // is its own business, taken even after the editor has closed.
                                   if (written && unchangedDefault.getFullPathName().isNotEmpty())
                                       instanceAnswers.send ([instance, unchangedDefault] { instance->takeOwnWrite (unchangedDefault); });

                                   answers.send ([this, width, written] { defaultSizeWritten (written, width, {}); });
                               });

        // A write that had not begun within the bound never happens, so the toast may say that
        // nothing changed. One that had begun goes on; the toast says so, and the outcome shows
        // once the disk answers.
        switch (write.run (disk))
        {
            // Answered within the bound: the result and the unchanged-default file go straight to
            // defaultSizeWritten.
            case DiskWrite<bool>::Wait::answered: defaultSizeWritten (write.answer(), width, unchangedDefault); break;
            // Given up before it began: reported as not written.
            case DiskWrite<bool>::Wait::givenUp:  defaultSizeWritten (false, width, {}); break;
            case DiskWrite<bool>::Wait::underWay:
                showToast ("SIZE - the disk has not answered yet, so the default size may still change. "
                           "The outcome shows here once it answers.", 4000);
                break;
        }
    }

    void PluginEditor::defaultSizeWritten (bool ok, int width, const juce::File& unchangedDefault)
    {
        // The Default's new write time becomes the loaded preset's, or the browser would
        // report our own write as a change on disk.
        if (ok && unchangedDefault.getFullPathName().isNotEmpty())
            processor.takeOwnWrite (unchangedDefault);

        // A Default written just now shows in the open browser, unless a panel is asking
        // something (the lists under it must stay as the question was put).
        if (ok && browser != nullptr && browser->isVisible() && ! browser->isPanelShowing())
            browser->rebuildLists();

        // The host is told the non-parameter state changed even when the write failed.
        notifyHostStateChanged();

        if (ok)
            showToast ("SIZE - a new instance will open at " + juce::String (width) + " px wide.", 4000);
        else
            showToast ("SIZE - could not write the Default preset. The default size was NOT changed.", 4000);
    }

    void PluginEditor::notifyHostStateChanged()
    {
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
    }

    // The process-wide switch flips first, so it takes effect whether or not the setting ever
    // reaches the disk.
    void PluginEditor::toggleTooltips()
    {
        const int now = tooltipOn.load() != 0 ? 0 : 1;
        tooltipOn.store (now);
        // A settings file that cannot be written, or does not answer within the bound, leaves the
        // switch changed for this process only; a write that had begun by then still lands.
        DiskWrite<bool> write ([now] { return PresetStore::writeGlobalSetting (tooltipSettingKey, now); }, [] (bool) {});
        write.run (disk);

        // Zeroes the toast deadline, then repaints the help bar and the panel, both of which read
        // the switch.
        toastDeadline = 0;
        repaint (helpBarArea());
        gui.repaint();
    }

    //==============================================================================
    void PluginEditor::timerCallback (int timerID)
    {
        // The display timer only re-applies size limits, and only when the editor's display area
        // has changed.
        if (timerID == displayTimer)
        {
            if (areaOf (displayForEditor()) != lastDisplayArea)
                applySizeLimits();
            return;
        }

        if (timerID != mainTimer)
            return;

        // The moved state, the About state and a pending toast or flash are sampled before the
        // tick, so a change in any of them keeps the timer awake.
        const auto modified = [this] { return bankBar != nullptr && bankBar->isModified(); };
        const bool wasModified = modified();
        const int appliedAbout = aboutBox.appliedOpen;
        bool changed = toastActive || copyFlashDeadline != 0;

        // A new generation means the processor's state was replaced: the baseline is read again
        // (processor first, then the live slot), the name is shown again with INIT when empty, and
        // any open save panel is closed.
        if (const int generation = processor.getStateGeneration(); generation != seenGeneration)
        {
            changed = true;
            seenGeneration = generation;
            baseline = processor.getBaseline();
            if (baseline.empty())
                baseline = processor.abCompare().baselines[(size_t) juce::jlimit (0, 1, processor.abCompare().live)];

            auto name = processor.getLoadedName();
            if (name.isEmpty())
                name = "INIT";
            bankBar->setPresetName (name);
            browser->setCurrentName (name);
            browser->closeSavePanel();

            // The replaced state may hold another width or none, so the current frame width is
            // written back into it.
            storeWindowWidth();
            repaint();
        }

        // Runs every tick, so a parameter changed from anywhere shows on the dot within 100 ms.
        updateMovedDot();

        if (toastActive && ! isToastShowing())
        {
            toastActive = false;
            repaint (helpBarArea());
        }

        if (copyFlashDeadline != 0 && ! MillisecondClock::isPending (copyFlashDeadline))
        {
            copyFlashDeadline = 0;
            copyButton.repaint();
        }

        syncAboutOverlay();

        // Any change resets the count; after restAfterQuietTicks quiet ticks both timers stop and
        // the bank bar rests until wake().
        if (changed || modified() != wasModified || aboutBox.appliedOpen != appliedAbout)
        {
            quietTicks = 0;
        }
        else if (++quietTicks >= restAfterQuietTicks && ! resting)
        {
            resting = true;
            stopTimer (mainTimer);
            stopTimer (displayTimer);
            if (bankBar != nullptr)
                bankBar->rest();
        }
    }

    // Always resets the count and wakes the panel; both timers restart, and the bank bar wakes,
    // only when the editor was resting.
    void PluginEditor::wake()
    {
        quietTicks = 0;
        gui.wake();

        if (! resting)
            return;

        resting = false;
        startTimer (mainTimer, 100);
        startTimer (displayTimer, 500);
        if (bankBar != nullptr)
            bankBar->wake();
        // The window may have gone to another display while nothing ticked.
        timerCallback (displayTimer);
    }
}
