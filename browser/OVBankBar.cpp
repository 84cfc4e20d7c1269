/*
 * Draws the preset bar as two step arrows around a name box and turns presses on them into onStep
 * or onNameClicked calls. resized derives the three rectangles from the height, in units of d =
 * height / 21, and paint, getDotArea and mouseDown all read those stored rectangles. A one-second
 * timer checks, through the disk worker, whether the loaded path (or the path recorded as missing)
 * still names a file, and it repaints only when that mark flips. The constructor and wake start
 * the timer and rest stops it. setPresetName and setModified also repaint only when their value
 * changes.
 */
#include "browser/OVBankBar.h"

#include "presets/TextRules.h"
#include "platform/Platform.h"
#include "plugin/PluginProcessor.h"
#include "ui/Palette.h"
#include "ui/Typefaces.h"

namespace vorn
{
    namespace
    {
        // Runs inside the disk worker's call, so a slow file system delays only the answer and
        // never the lookup of the caller's state.
        bool namesNoFile (const juce::File& f)
        {
            return ! Platform::existsAsFile (f);   // nothing there, or a folder
        }
    }

    OVBankBar::OVBankBar (PluginProcessor& p) : processor (p)
    {
        // A click on an arrow or the name leaves keyboard focus where it was.
        setMouseClickGrabsKeyboardFocus (false);
        startTimer (1000);
        // Checks once at construction, so the mark is right before the first tick a second later.
        timerCallback();
    }

    OVBankBar::~OVBankBar()
    {
        // Ends the once-a-second check before the members it reads are destroyed.
        stopTimer();
    }

    void OVBankBar::rest()
    {
        stopTimer();
    }

    void OVBankBar::wake()
    {
        // A second wake neither checks again nor resets the one-second phase.
        if (isTimerRunning())
            return;

        // Checks at once on waking instead of waiting up to a second for the first tick.
        timerCallback();
        startTimer (1000);
    }

    void OVBankBar::setPresetName (const juce::String& name)
    {
        // The name is a file's: its control and direction characters are never drawn.
        const auto shown = PresetStore::sanitiseText (name);
        // The comparison is made after sanitising, so two names that differ only in stripped
        // characters cause no repaint.
        if (shown == shownName)
            return;

        shownName = shown;
        repaint();
    }

    void OVBankBar::setModified (bool isModified)
    {
        if (isModified == modified)
            return;

        modified = isModified;
        repaint();
    }

    void OVBankBar::timerCallback()
    {
        // getLoadedFile copies the path under the processor's lock; the file system is asked
        // only after the lock is released.
        const auto loaded = processor.getLoadedFile();
        // With nothing loaded, the path the processor recorded as missing is checked instead, so a
        // preset this plugin deleted keeps its " (deleted)" mark.
        const auto checked = loaded != juce::File() ? loaded : processor.getMissingLoadedPath();
        bool nowMissing = false;

        // With neither path set, nowMissing stays false and any earlier mark is cleared.
        if (checked != juce::File())
        {
            const auto answer = disk.call<bool> ([checked] { return namesNoFile (checked); });
            // No answer within the bound leaves missing untouched, and nothing is repainted.
            if (! answer.has_value())
                return;
            nowMissing = *answer;
        }

        if (nowMissing != missing)
        {
            missing = nowMissing;
            repaint();
        }
    }

    void OVBankBar::resized()
    {
        const auto h = getHeight();
        const auto w = getWidth();
        // For example, a height of 42 gives d = 2.
        const auto d = (float) h / 21.0f;

        // Each arrow is 20 units wide, nearly square: at height 42, a = 40.
        const auto a = juce::roundToInt (d * 20.0f);
        leftArrow = { 0, 0, juce::jmin (w, a), h };
        // The left arrow takes its width first and the right one gets what remains up to a. For
        // example, w = 50 and a = 40 give arrows of 40 and 10.
        const auto rightWidth = juce::jmin (a, w - leftArrow.getWidth());
        rightArrow = { w - rightWidth, 0, rightWidth, h };

        const auto m = juce::roundToInt (2.0f * d);
        // The name box lies between the arrows with a 2-unit margin on each side, and its width is
        // clamped at zero. For example, h = 42 and w = 300 give d = 2, a = 40, m = 4, x = 44 and
        // width 300 - 80 - 8 = 212.
        nameBox = { leftArrow.getWidth() + m, 0,
                    juce::jmax (0, w - leftArrow.getWidth() - rightArrow.getWidth() - 2 * m), juce::jmax (0, h) };
    }

    juce::Font OVBankBar::nameFont() const
    {
        // Inter Bold, or Inter SemiBold Italic for a missing file: the faces the shared font
        // look-and-feel gives the default name's bold and italic styles.
        const auto height = juce::jlimit (0.1f, 10000.0f, (float) getHeight() * 0.68f);
        return missing ? juce::Font (fonts->getSemiBoldItalicTypeface()).withHeight (height) : uiFont (height, true);
    }

    juce::String OVBankBar::shownText() const
    {
        // The suffix is part of both the drawn and the measured text, so the dot moves left when
        // it appears.
        return missing ? shownName + " (deleted)" : shownName;
    }

    juce::Rectangle<int> OVBankBar::textArea() const
    {
        // The text is inset by f on each side. At height 42, f = roundToInt (31.92) = 32, so the
        // text area is 64 narrower than the name box.
        const auto f = juce::roundToInt (0.76f * (float) getHeight());
        return { nameBox.getX() + f, nameBox.getY(), juce::jmax (0, nameBox.getWidth() - 2 * f), nameBox.getHeight() };
    }

    juce::Rectangle<float> OVBankBar::getDotArea() const
    {
        const auto d = (float) getHeight() / 21.0f;
        const auto area = textArea();
        // The width is capped at the area because drawText elides longer text, so the drawn text
        // is never wider than that.
        const auto textWidth = juce::jmin (nameFont().getStringWidthFloat (shownText()), (float) area.getWidth());
        // The text is drawn centred, so this is its left edge.
        const auto textStart = (float) (area.getX() + area.getWidth() / 2) - textWidth / 2.0f;
        // The dot sits 11 units left of the text, which leaves a 5-unit gap after its 6-unit
        // width, but never closer than 6 units to the name box's left edge.
        const auto x = juce::jmax ((float) nameBox.getX() + 6.0f * d, textStart - 11.0f * d);
        // Centred vertically: the dot spans 3 units above and 3 units below the name box's middle.
        const auto y = (float) nameBox.getY() + (float) nameBox.getHeight() / 2.0f - 3.0f * d;
        return { x, y, 6.0f * d, 6.0f * d };
    }

    void OVBankBar::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto d = (float) getHeight() / 21.0f;

        auto drawArrow = [&] (juce::Rectangle<int> area, bool left)
        {
            if (area.isEmpty())
                return;

            // The inset is capped at half of each side, so a tiny area never yields a negative
            // rectangle.
            const auto face = area.toFloat().reduced (juce::jmin (d, (float) area.getWidth() / 2.0f),
                                                      juce::jmin (d, (float) area.getHeight() / 2.0f));
            g.setColour (p.buttonFace);
            g.fillRoundedRectangle (face, 3.0f * d);
            g.setColour (p.buttonOutline);
            g.drawRoundedRectangle (face, 3.0f * d, d);

            const auto c = area.toFloat().getCentre();
            // side flips the triangle: the left arrow's tip lies at c.x - 3d, pointing left, and
            // the right arrow's tip at c.x + 3d.
            const auto side = left ? 1.0f : -1.0f;
            juce::Path triangle;
            triangle.addTriangle (c.x + side * 3.0f * d, c.y - 4.5f * d,
                                  c.x + side * 3.0f * d, c.y + 4.5f * d,
                                  c.x - side * 3.0f * d, c.y);
            g.setColour (p.glyph);
            g.fillPath (triangle);
        };

        drawArrow (leftArrow, true);
        drawArrow (rightArrow, false);

        if (! nameBox.isEmpty())
        {
            g.setColour (p.barFill);
            g.fillRoundedRectangle (nameBox.toFloat(), 3.0f * d);
            g.setColour (p.outline);
            g.drawRoundedRectangle (nameBox.toFloat(), 3.0f * d, d);
        }

        g.setFont (nameFont());
        // A missing file's name is drawn in the same colour with a fixed alpha.
        g.setColour (missing ? p.barText.withAlpha ((juce::uint8) 0xc7) : p.barText);
        g.drawText (shownText(), textArea(), juce::Justification::centred, true);

        if (modified)
        {
            // A fully transparent clear colour falls back to the accent colour.
            g.setColour (p.clear.getAlpha() != 0 ? p.clear : p.accent);
            g.fillEllipse (getDotArea());
        }
    }

    void OVBankBar::mouseDown (const juce::MouseEvent& e)
    {
        const auto pos = e.getPosition();

        // A popup-menu click on the name does nothing here. On an arrow it still steps.
        if (e.mods.isPopupMenu() && nameBox.contains (pos))
            return;

        if (leftArrow.contains (pos))
        {
            if (onStep != nullptr)
                onStep (-1);
        }
        else if (rightArrow.contains (pos))
        {
            if (onStep != nullptr)
                onStep (1);
        }
        else if (nameBox.contains (pos))
        {
            // Only the left or middle button opens or closes the browser. A popup click has
            // already returned above.
            if ((e.mods.isLeftButtonDown() || e.mods.isMiddleButtonDown()) && onNameClicked != nullptr)
                onNameClicked();
        }
    }
}
