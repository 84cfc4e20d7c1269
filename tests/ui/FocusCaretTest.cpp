/*
 * Puts two text fields in a window on the shared Xvfb server and checks that each field's caret
 * blinks only while that field has keyboard focus. caretOf finds the caret component inside a
 * field, and Window gives both fields the shared font look-and-feel. The window must be on the
 * desktop and shown before focus is moved. pumpUntil runs the message loop until focus lands or
 * the caret toggles.
 */
#include "support/XvfbSession.h"

#include "ui/FocusCaret.h"
#include "ui/VORNFontLookAndFeel.h"

#include <gtest/gtest.h>

// The text fields' caret in a window on the test's own Xvfb server: no blink timer while the
// field lacks the focus, the usual blink while it has it.
using namespace vorn;

namespace
{
    // Depth-first search: returns the component itself if it is a FocusCaret, else the first match
    // among its descendants in child order, or nullptr when there is none.
    FocusCaret* caretOf (juce::Component& c)
    {
        if (auto* caret = dynamic_cast<FocusCaret*> (&c))
            return caret;

        for (auto* child : c.getChildren())
            if (auto* caret = caretOf (*child))
                return caret;

        return nullptr;
    }

    struct Window : juce::Component
    {
        Window()
        {
            for (auto* field : { &first, &second })
            {
                field->setLookAndFeel (fonts.get());
                field->setText ("RETRO", false);
                addAndMakeVisible (*field);
            }
            first.setBounds (10, 10, 200, 30);
            second.setBounds (10, 60, 200, 30);
        }

        // Detaches the shared look-and-feel while both fields still exist, before the members are
        // destroyed.
        ~Window() override
        {
            for (auto* field : { &first, &second })
                field->setLookAndFeel (nullptr);
        }

        // Declared before the fields, so it is built before the constructor body hands it to them
        // and is destroyed after them.
        std::shared_ptr<VORNFontLookAndFeel> fonts = sharedFontLookAndFeel();
        juce::TextEditor first, second;
    };

    TEST (FocusCaret, BlinksOnlyWhileItsFieldHasTheFocus)
    {
        auto& x = TestSupport::XvfbSession::shared();
        ASSERT_TRUE (x.isRunning()) << x.getError().toStdString();

        Window w;
        w.setBounds (100, 100, 220, 100);
        w.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        w.setVisible (true);
        // Moving focus and checking the blink need a window the X server has shown.
        ASSERT_TRUE (x.waitForWindow (w));

        auto* first = caretOf (w.first);
        auto* second = caretOf (w.second);
        ASSERT_NE (first, nullptr) << "the look-and-feel makes the field's caret";
        ASSERT_NE (second, nullptr);

        // Moving the caret of a field without the focus starts nothing.
        w.first.moveCaretToEnd();
        w.second.moveCaretToEnd();
        EXPECT_FALSE (first->isBlinking());
        EXPECT_FALSE (first->isVisible());
        EXPECT_FALSE (second->isBlinking());

        w.first.grabKeyboardFocus();
        // Focus arrives through the message loop, so the loop is pumped until the field reports
        // it. The two later pumps then see the caret hide and show again, which is one blink
        // cycle.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return w.first.hasKeyboardFocus (false); }));
        EXPECT_TRUE (first->isBlinking());
        EXPECT_TRUE (first->isVisible()) << "shown at once when the field takes the focus";
        EXPECT_FALSE (second->isBlinking());
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! first->isVisible(); })) << "and it blinks";
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return first->isVisible(); }));

        w.second.grabKeyboardFocus();
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return w.second.hasKeyboardFocus (false); }));
        EXPECT_FALSE (first->isBlinking()) << "the field that lost the focus stops";
        EXPECT_FALSE (first->isVisible());
        EXPECT_TRUE (second->isBlinking());
    }
}
