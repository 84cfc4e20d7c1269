#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorn
{
    /** Makes Inter the typeface of every JUCE component in the process that has no look-and-feel
        of its own: the default sans-serif name resolves to Inter Regular, and its italic or
        oblique styles to Inter SemiBold Italic. A bold font under the default name still gets
        the Regular face; own drawing that needs bold asks uiFont.

        One instance per process, shared by every open editor through sharedFontLookAndFeel();
        the editor makes it JUCE's default look-and-feel. */
    class VORNFontLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        VORNFontLookAndFeel();

        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
        /** A caret that blinks only while its field has the focus (FocusCaret). */
        juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

        const juce::Typeface::Ptr& getRegularTypeface() const noexcept { return regular; }
        const juce::Typeface::Ptr& getSemiBoldItalicTypeface() const noexcept { return semiBoldItalicTypeface; }

    private:
        // Own copies, parsed per instance, so the instance never shares a face with the getters.
        juce::Typeface::Ptr regular;
        juce::Typeface::Ptr semiBoldItalicTypeface;

        JUCE_DECLARE_NON_COPYABLE (VORNFontLookAndFeel)
    };

    /** The live instance while any holder keeps one, else a new one. Each editor keeps the
        pointer for its whole life, so the instance dies with the last open editor and the next
        editor makes a fresh one. */
    std::shared_ptr<VORNFontLookAndFeel> sharedFontLookAndFeel();
}
