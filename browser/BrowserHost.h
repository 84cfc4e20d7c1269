#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vorn
{
    /** One row of a menu that the browser asks the editor to show: the fields of the editor's
        inline menu rows (id, text, enabled, ticked, separator, header, help text). */
    struct BrowserMenuRow
    {
        int id = 0;
        juce::String text;
        bool enabled = true;
        bool ticked = false;
        bool separator = false;
        bool header = false;
        juce::String helpText;

        static BrowserMenuRow item (int id, const juce::String& text, bool enabled = true, bool ticked = false)
        {
            return { id, text, enabled, ticked, false, false, {} };
        }

        static BrowserMenuRow makeHeader (const juce::String& text) { return { 0, text, false, false, false, true, {} }; }
        static BrowserMenuRow makeSeparator() { return { 0, {}, false, false, true, false, {} }; }
    };

    /** What the browser needs of the editor that holds it, beyond its four callbacks: a menu
        drawn inside the editor window. The editor implements it; the browser finds it among its
        parents (OVBankBrowser::findEditor), so it never includes the editor. */
    class BrowserHost
    {
    public:
        virtual ~BrowserHost() = default;

        /** Shows the rows as a menu anchored at anchor in anchorComponent's coordinates; onResult
            receives the chosen id later (0 or nothing when the menu is dismissed). */
        virtual void showBrowserMenu (juce::Component& anchorComponent, juce::Point<int> anchor,
                                      std::vector<BrowserMenuRow> rows, std::function<void (int)> onResult) = 0;
    };
}
