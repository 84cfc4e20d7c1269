#pragma once

#include "ui/InlineMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace vorn
{
    /** What the browser needs of the editor that holds it, beyond its four callbacks: the
        editor's inline menu. The editor implements it; the browser finds it among its parents
        (OVBankBrowser::findEditor), so browser/ never includes the editor. */
    class BrowserHost
    {
    public:
        virtual ~BrowserHost() = default;

        /** Shows the rows as one page anchored at anchor in anchorComponent's coordinates;
            onResult receives the chosen id later (a dismissed menu calls nothing). */
        virtual void showInlineMenu (juce::Component& anchorComponent, juce::Point<int> anchor,
                                     std::vector<InlineMenu::Item> rows, std::function<void (int)> onResult) = 0;

        /** The same for the menu of a box (a selector): it opens at the box's bottom-left corner,
            and where it does not fit below, above the box or beside it, never over it. */
        virtual void showInlineMenuFor (juce::Component& box, std::vector<InlineMenu::Item> rows,
                                        std::function<void (int)> onResult)
        {
            showInlineMenu (box, { 0, box.getHeight() }, std::move (rows), std::move (onResult));
        }

        /** Where the last inline menu opened (its anchor, after the editor's rounding and
            clamping), in component's coordinates; nothing when the editor cannot say. A menu
            opened from a menu entry opens there too. */
        virtual std::optional<juce::Point<int>> lastInlineMenuAnchorIn (juce::Component& component)
        {
            juce::ignoreUnused (component);
            return std::nullopt;
        }
    };
}
