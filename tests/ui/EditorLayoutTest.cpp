// The editor's layout table: the window's bands stack without gaps, every control lies inside
// its band and clear of the others, the plates carry their boxes at one place, and each
// selector's chevron lies inside its box. (Where the controls land in pixels is checked with
// numbers of its own in tests/editor/ControlPanelTest.cpp and the strip's tests.)

#include "ui/EditorLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    namespace layout = vorn::EditorLayout;
    using R = juce::Rectangle<int>;

    struct Named
    {
        const char* name;
        R area;
    };

    /** The panel's controls and the places it draws into, one entry per place. */
    std::vector<Named> panelPlaces()
    {
        std::vector<Named> places {
            { "scope", layout::scope },           { "BYPASS", layout::bypassButton },
            { "MATCH", layout::matchButton },     { "HOLD", layout::holdBox },
            { "DIVISION", layout::divisionBox },  { "MODEL", layout::modelBox },
            { "first plate box", layout::firstPlateBox }, { "second plate box", layout::secondPlateBox },
        };
        const char* knobNames[] = { "HOLD RATE", "SEGMENT", "INPUT", "MIX", "OUTPUT" };
        const char* valueNames[] = { "HOLD RATE value", "SEGMENT value", "INPUT value", "MIX value", "OUTPUT value" };
        for (size_t i = 0; i < layout::knobs.size(); ++i)
        {
            places.push_back ({ knobNames[i], layout::knobs[i] });
            places.push_back ({ valueNames[i], layout::valueBox (layout::knobs[i]) });
        }
        return places;
    }

    TEST (EditorLayout, TheWindowsBandsStackWithoutGaps)
    {
        EXPECT_EQ (layout::window, R (0, 0, 2000, 1080));
        EXPECT_EQ (layout::strip.getY(), 0);
        EXPECT_EQ (layout::strip.getBottom(), layout::panel.getY());
        EXPECT_EQ (layout::panel.getBottom(), layout::window.getBottom());
        EXPECT_EQ (layout::artwork.getPosition(), layout::panel.getPosition());
        EXPECT_EQ (layout::artwork.getBottom(), layout::helpBar.getY());
        EXPECT_EQ (layout::helpBar.getBottom(), layout::panel.getBottom());

        for (const auto& band : { layout::strip, layout::panel, layout::artwork, layout::helpBar })
            EXPECT_EQ (band.getWidth(), layout::width);

        EXPECT_EQ (layout::menuSpace, R (0, 0, layout::width / layout::menuUnit, layout::height / layout::menuUnit));
    }

    TEST (EditorLayout, StripControlsInTheStripAndTheBrowserBelowIt)
    {
        const Named strip[] = { { "bank bar", layout::bankBar }, { "A/B", layout::abButton },
                                { "Copy", layout::copyButton }, { "Menu", layout::menuButton } };
        for (const auto& c : strip)
            EXPECT_TRUE (layout::strip.contains (c.area)) << c.name;

        for (size_t i = 0; i < std::size (strip); ++i)
            for (size_t j = i + 1; j < std::size (strip); ++j)
                EXPECT_FALSE (strip[i].area.intersects (strip[j].area)) << strip[i].name << " / " << strip[j].name;

        EXPECT_GE (layout::browser.getY(), layout::strip.getBottom());
        EXPECT_TRUE (layout::panel.contains (layout::browser));
    }

    TEST (EditorLayout, PanelPlacesLieOnTheArtworkClearOfEachOther)
    {
        const auto places = panelPlaces();
        for (const auto& p : places)
            EXPECT_TRUE (layout::artwork.contains (p.area)) << p.name;

        // MATCH's bounds reach into the top right corner of OUTPUT's square (its face is drawn
        // an eighth of its height inside them, clear of the knob's well); no other two meet.
        const auto allowed = [] (const Named& a, const Named& b)
        {
            const juce::String pair = juce::String (a.name) + "/" + b.name;
            return pair == "MATCH/OUTPUT" || pair == "OUTPUT/MATCH";
        };

        for (size_t i = 0; i < places.size(); ++i)
        {
            for (size_t j = i + 1; j < places.size(); ++j)
            {
                if (! allowed (places[i], places[j]))
                {
                    EXPECT_FALSE (places[i].area.intersects (places[j].area)) << places[i].name << " / " << places[j].name;
                }
            }
        }

        // The face: an eighth of the height in from the left and the top, three quarters high.
        const auto match = layout::matchButton.toFloat();
        const auto e = match.getHeight() / 8.0f;
        const juce::Rectangle<float> face (match.getX() + e, match.getY() + e, match.getWidth() - 2.0f * e, 0.75f * match.getHeight());
        const auto output = layout::knobs[(size_t) layout::outputKnob].toFloat();
        const auto nearest = face.getConstrainedPoint (output.getCentre());
        EXPECT_GT (nearest.getDistanceFrom (output.getCentre()), 0.5f * output.getWidth()) << "MATCH's face clears the well";
    }

    // W and D sit in the bottom corners of MIX's square, outside its round well.
    TEST (EditorLayout, MixsEndLettersFlankItsWell)
    {
        const auto mix = layout::knobs[(size_t) layout::mixKnob].toFloat();
        const auto radius = 0.5f * mix.getWidth();
        for (const auto& letter : { layout::mixWetCaption, layout::mixDryCaption })
        {
            const auto c = letter.toFloat().getCentre();
            EXPECT_TRUE (mix.contains (c)) << letter.toString();
            EXPECT_GT (c.getDistanceFrom (mix.getCentre()), radius) << letter.toString();
            EXPECT_GT (c.y, mix.getCentreY());
        }
        EXPECT_LT (layout::mixWetCaption.getCentreX(), mix.getCentreX());
        EXPECT_GT (layout::mixDryCaption.getCentreX(), mix.getCentreX());
        EXPECT_EQ (layout::mixWetCaption.getY(), layout::mixDryCaption.getY());
    }

    TEST (EditorLayout, ValueBoxesSitUnderTheirKnobs)
    {
        for (const auto& knob : layout::knobs)
        {
            const auto box = layout::valueBox (knob);
            EXPECT_GE (box.getY(), knob.getBottom());
            EXPECT_EQ (box.getCentreX(), knob.getCentreX());
        }
    }

    TEST (EditorLayout, PlatesCarryTheirBoxesAtOnePlace)
    {
        struct Case { R plate, box; };
        const Case cases[] = { { layout::firstPlate, layout::firstPlateBox }, { layout::secondPlate, layout::secondPlateBox } };
        for (const auto& c : cases)
        {
            EXPECT_TRUE (layout::artwork.contains (c.plate));
            EXPECT_TRUE (c.plate.contains (c.box));
            EXPECT_EQ (c.box - c.plate.getPosition(), layout::firstPlateBox - layout::firstPlate.getPosition());
            EXPECT_EQ (c.plate.getWidth(), layout::firstPlate.getWidth());
            EXPECT_EQ (c.plate.getHeight(), layout::firstPlate.getHeight());
        }

        // The plate boxes share the model box's row and height.
        for (const auto& box : { layout::firstPlateBox, layout::secondPlateBox })
        {
            EXPECT_EQ (box.getY(), layout::modelBox.getY());
            EXPECT_EQ (box.getHeight(), layout::modelBox.getHeight());
        }
    }

    TEST (EditorLayout, EachChevronLiesInsideItsBoxNearItsRightEnd)
    {
        for (const auto& box : { layout::holdBox, layout::divisionBox, layout::modelBox, layout::firstPlateBox, layout::secondPlateBox })
        {
            const auto points = layout::chevron (box);
            const auto inside = box.toFloat();
            for (const auto& p : points)
            {
                EXPECT_TRUE (inside.contains (p)) << box.toString() << ": " << p.toString();
                EXPECT_GT (p.x, inside.getCentreX());
            }

            // A V: the middle point lowest, the ends level and on either side of it.
            EXPECT_LT (points[0].x, points[1].x);
            EXPECT_LT (points[1].x, points[2].x);
            EXPECT_GT (points[1].y, points[0].y);
            EXPECT_EQ (points[0].y, points[2].y);
        }
    }
}
