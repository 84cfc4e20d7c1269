#pragma once

#include "browser/BrowserHost.h"
#include "browser/OVBankBar.h"
#include "browser/OVBankBrowser.h"
#include "plugin/PluginProcessor.h"
#include "editor/HostFitConstrainer.h"
#include "editor/PluginGUI.h"
#include "editor/VersionWindowGui.h"
#include "ui/ActivityWaker.h"
#include "ui/InlineMenu.h"
#include "ui/VORNFontLookAndFeel.h"
#include "platform/DiskWorker.h"
#include "presets/LateAnswers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <memory>

namespace vorn
{
    /** The plug-in's editor window: a top strip (bank bar, A/B, Copy and Menu buttons) over the
        control panel, with the preset browser, the inline menu and the about box on top.

        Geometry: the layout table's 2000 x 1080 design space at its fixed ratio (ui/EditorLayout:
        an 80-unit strip over the 1000-unit panel, whose bottom 80 units are the help bar); the
        inline menu in menu units, two design units each. The width is stored in the processor's state
        on every resize and restored when the editor opens; the limits follow the display the
        window is on (90 % of it, at most 2000 wide), checked every 500 ms while the editor is awake
        (see isResting) and whenever it wakes.

        Toasts (showToast) are drawn over every child in the help bar. The about box opens over
        a blurred picture of the editor with the other children hidden, and closes with them
        restored. The bank bar and the browser are optional children: everything works while
        they are absent. Message thread only. */
    class PluginEditor : public juce::AudioProcessorEditor,
                         public juce::MultiTimer,
                         public BrowserHost
    {
    public:
        explicit PluginEditor (PluginProcessor&);
        ~PluginEditor() override;

        /** A small button of the top strip: a rounded box (lighter while hovered or held) whose
            face is painted by drawFace inside it. Its name is its text, which it never draws. */
        class StripButton : public juce::Button
        {
        public:
            explicit StripButton (const juce::String& name) : juce::Button (name) {}
            void paintButton (juce::Graphics&, bool highlighted, bool down) override;

            /** Paints the box every strip button shares, inset by a 21st of the height, and
                returns it. */
            static juce::Rectangle<float> paintBox (juce::Graphics&, juce::Rectangle<int> bounds, bool hot);

            /** Paints the face inside the box; nothing while empty. */
            std::function<void (juce::Graphics&, juce::Rectangle<float>)> drawFace;
        };

        /** The Menu button: the strip's box with three bars. */
        class MenuButton : public juce::Button
        {
        public:
            explicit MenuButton (const juce::String& name) : juce::Button (name) {}
            void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        };

        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        void resized() override;
        void moved() override;
        void mouseDown (const juce::MouseEvent&) override;
        int getControlParameterIndex (juce::Component&) override;
        void timerCallback (int timerID) override;

        void showToast (const juce::String& text, int milliseconds);
        bool isToastShowing() const;
        /** True when text fits the help bar in its font (at most its box's height and width). */
        bool fitsHelpBar (const juce::String& text) const;

        /** Places a child at a rectangle of the 2000 x 1080 design space. */
        void setDesignBounds (juce::Component& child, juce::Rectangle<int> area);

        void storeWindowWidth();
        int initialWidth();
        /** 90 % of the display's user area at the fixed ratio, at most 2000; an empty area (no
            display at all) puts no cap below 2000. nullptr: the bounding box of all displays. */
        static int maxWidthForDisplay (const juce::Displays::Display* display);
        void applySizeLimits();
        const juce::Displays::Display* displayForEditor() const;

        void toggleAbout();
        void syncAboutOverlay();
        void hideChildrenForOverlay (bool restore);

        /** The A/B face: two halves, the live one filled with its letter on the accent. */
        void drawAbFace (juce::Graphics&, juce::Rectangle<float> box);
        /** The Copy face: "A->B" (or "B->A" while B is live), lit while the copy flash runs. */
        void drawCopyFace (juce::Graphics&, juce::Rectangle<float> box);
        /** What the Copy face reads: from the live slot to the other. */
        juce::String copyFaceText() const;
        /** True while the Copy button's flash runs. */
        bool isCopyFlashing() const;
        /** Switches the live A/B slot to target (0 or 1), keeping the bar's name and the baseline
            of the slot left, and says what happened in the help bar. */
        void switchAbSlot (int target);
        /** Copies the live slot over the other and flashes the Copy button for copyFlashMs. */
        void copyAbSlot();
        static constexpr int copyFlashMs = 130;

        void captureBaseline();
        void updateMovedDot();
        /** After the browser loaded or saved a preset: its name on the bar and in the browser, a
            fresh baseline for the live A/B slot, and no moved dot. */
        void presetLoaded (const juce::String& name);

        juce::String hoverHelpText();

        /** What a row of the menu does; the row's id in the inline menu. */
        enum class MenuAction
        {
            about = 1,
            guideEn = 3, guideDe = 4, guideJa = 5,
            guideEnDark = 6, guideDeDark = 7, guideJaDark = 8,
            quickGuides = 9,
            openPresetFolder = 10,
            setDefaultSize = 11,
            toggleHelp = 12
        };

        /** A language's two user guides, Dark and Print, and its file code. */
        struct Guide { MenuAction dark, print; const char* code; };
        static constexpr Guide guides[] { { MenuAction::guideEnDark, MenuAction::guideEn, "EN" },
                                          { MenuAction::guideDeDark, MenuAction::guideDe, "DE" },
                                          { MenuAction::guideJaDark, MenuAction::guideJa, "JA" } };

        void showMenu();
        /** Does what the row of this id (a MenuAction) does; any other id does nothing. */
        void handleMenuResult (int id);
        void toggleTooltips();
        /** The user guide of a language code ("EN", "DE_D", ...); empty without a documents folder. */
        static juce::File guideFileFor (const juce::String& code);
        static InlineMenu::Item menuItem (MenuAction action, const juce::String& text, bool enabled = true, bool ticked = false);
        /** Appends a language's two guide rows, Dark first, each enabled when its file is installed. */
        static void addGuideItems (InlineMenu::Page& rows, const Guide& guide, bool darkInstalled, bool printInstalled);
        /** Which user guides are installed, Dark then Print for each of guides in turn, asked in one
            call on the disk worker: none without an answer within its bound. */
        std::array<bool, 2 * std::size (guides)> installedGuides();
        void openGuide (const juce::File& file);
        void setDefaultSize();
        /** What SIZE shows once its write ended, in time or later: ok when the width was
            written. unchangedDefault: the loaded Default when it was unchanged on disk before
            the write (its new time then becomes the loaded one). */
        void defaultSizeWritten (bool ok, int width, const juce::File& unchangedDefault);
        void notifyHostStateChanged();

        /** Shows rows (one page) or pages in the inline menu, anchored at point in anchor's
            coordinates, inside the window above the help bar. */
        void showInlineMenu (juce::Component& anchor, juce::Point<int> point, std::vector<InlineMenu::Item> rows,
                             std::function<void (int)> callback) override;
        void showInlineMenu (juce::Component& anchor, juce::Point<int> point, std::vector<InlineMenu::Page> pages,
                             std::function<void (int)> callback);
        void showInlineMenuFor (juce::Component& box, std::vector<InlineMenu::Item> rows,
                                std::function<void (int)> callback) override;
        std::optional<juce::Point<int>> lastInlineMenuAnchorIn (juce::Component& component) override;

        juce::Rectangle<int> helpBarArea() const;
        juce::Rectangle<int> stripArea() const;
        int stripHeight() const;
        /** Where the editor draws: the whole editor at the fixed ratio, or the largest area at the
            ratio, centred, when the host gave the window another shape. */
        juce::Rectangle<int> frameArea() const;
        /** The inline menu's and its backdrop's: from its 1000-wide space onto the frame. */
        juce::AffineTransform inlineMenuTransform() const;

        enum TimerIds { mainTimer = 0, displayTimer = 4 };

        /** Resting: after restAfterQuietTicks ticks of the 100 ms timer in a row that changed
            nothing (no new state, no toast or copy flash running, the moved dot and the about
            box as they were), the editor's two timers and the bank bar's stop, until wake():
            the pointer over the editor, the processor's activity, a toast or a copy. */
        static constexpr int restAfterQuietTicks = 15;
        bool isResting() const noexcept { return resting; }
        /** Back to ticking (when resting), the panel too; the display check runs at once. */
        void wake();
        /** The pointer over the editor or any child (a nested mouse listener, which starts no
            timer) and the processor's activity call wake(). */
        ActivityWaker activityWaker { [this] { wake(); } };

        // Members, in construction order.
        const bool freshInstance;
        std::unique_ptr<OVBankBrowser> browser;
        std::unique_ptr<OVBankBar> bankBar;
        InlineMenu inlineMenu;
        juce::String menuHoverText;
        std::map<juce::String, float> baseline;
        float scale = 1.0f;
        juce::String toastText;
        juce::uint32 toastDeadline = 0;
        bool toastActive = false;
        int seenGeneration = 0;
        juce::Rectangle<int> lastDisplayArea;
        MenuButton menuButton { "Menu" };
        StripButton abButton { "A/B" };
        StripButton copyButton { "Copy" };
        juce::uint32 copyFlashDeadline = 0;
        PluginProcessor& processor;
        std::shared_ptr<VORNFontLookAndFeel> fontLookAndFeel;
        PluginGUI gui;
        VersionWindowGui aboutBox;
        juce::Image blurredSnapshot;
        juce::Array<juce::Component*> hiddenChildren;

    private:
        /** Asks the disk for the guide rows, the preset folder, the initial width, the help
            switch's setting and SIZE: the Documents folder, the bank or the settings may lie on
            a network or FUSE mount that stops answering, and the host's message thread must not
            hang with it. */
        DiskWorker disk;
        /** SIZE's outcome when its write ended after the bound. */
        LateAnswers lateAnswers;
        HostFitConstrainer hostFitConstrainer;
        bool resting = false;
        int quietTicks = 0;

        void clearButtonFocus (juce::Component& c);
        void openPresetFolder();
        /** The live A/B slot's index, 0 or 1. */
        int liveSlot() const;
        /** Writes the bar's name and the editor's baseline into the live slot, as the slot must
            hold them before it is switched or copied. */
        void storeViewInLiveSlot();
        void clearCallbacksIntoThis();
        /** Shows the menu at box (in anchor's coordinates; a point is a box of no size), both
            taken into the menu's units and kept above the help bar. */
        void showInlineMenuAt (juce::Component& anchor, juce::Rectangle<int> box, std::vector<InlineMenu::Page> pages,
                               std::function<void (int)> callback);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
    };
}
