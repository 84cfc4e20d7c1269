/*
 * Supplies the process's Inter look-and-feel. Each instance parses its own Regular and SemiBold
 * Italic faces and registers Regular as the default sans-serif face. It sends italic requests
 * under that default name to SemiBold Italic. Instances are handed out through a weak-pointer
 * holder guarded by a spin lock, and text carets come from FocusCaret.
 */
#include "ui/VORNFontLookAndFeel.h"
#include "ui/FocusCaret.h"

#include <BinaryData.h>

namespace vorn
{
    VORNFontLookAndFeel::VORNFontLookAndFeel()
        : regular (juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_ttf,
                                                            (size_t) BinaryData::InterRegular_ttfSize)),
          semiBoldItalicTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::InterSemiBoldItalic_ttf,
                                                                           (size_t) BinaryData::InterSemiBoldItalic_ttfSize))
    {
        // With this set, the base class resolves the default sans-serif name to Inter Regular.
        setDefaultSansSerifTypeface (regular);
    }

    juce::Typeface::Ptr VORNFontLookAndFeel::getTypefaceForFont (const juce::Font& font)
    {
        const auto style = font.getTypefaceStyle();
        // Styles are matched by substring, so a style such as "Bold Italic" also counts as italic.
        const bool italic = style.contains ("Italic") || style.contains ("Oblique");

        if (italic && font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
            return semiBoldItalicTypeface;

        return juce::LookAndFeel_V4::getTypefaceForFont (font);
    }

    std::shared_ptr<VORNFontLookAndFeel> sharedFontLookAndFeel()
    {
        struct Holder
        {
            juce::SpinLock lock;
            std::weak_ptr<VORNFontLookAndFeel> instance;
        };

        static Holder holder;

        const juce::SpinLock::ScopedLockType sl (holder.lock);
        // The holder keeps only a weak pointer and never keeps an instance alive itself. A dead
        // instance is replaced under the lock, so two callers at once cannot create two instances.
        if (auto live = holder.instance.lock())
            return live;

        auto created = std::make_shared<VORNFontLookAndFeel>();
        holder.instance = created;
        return created;
    }

    juce::CaretComponent* VORNFontLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
    {
        return new FocusCaret (keyFocusOwner);
    }
}
