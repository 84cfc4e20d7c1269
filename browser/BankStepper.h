#pragma once

#include "browser/FolderList.h"
#include "browser/PresetList.h"
#include "presets/BankOperations.h"
#include "presets/BankSequence.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
    /** Steps the loaded preset to its previous or next neighbour, for the bank bar's arrows,
        whether the browser shows or not: through the whole bank, folder by folder, in the
        folder view, and through the rows of Favorites and Search. It remembers the neighbours
        of the preset loaded last, so that a step from a preset no longer listed (renamed,
        moved or deleted since) still lands beside the place it had. What it lists, selects,
        loads and reports goes through the browser, which lists the bank for it from the last
        walk of the polling thread, never from the disk. Message thread only. */
    class BankStepper
    {
    public:
        using View = BankOperations::View;

        /** One folder's presets as the browser lists them; answered is false when the folder
            did not answer in time and the last index stood in for it. */
        struct Listing
        {
            juce::StringArray paths;
            bool answered = true;
        };

        /** What a step asks of the browser, and does through it. */
        class Browser
        {
        public:
            virtual ~Browser() = default;

            virtual bool isBrowserShowing() = 0;
            /** Re-reads the folders, the favourites and the current view from the walk the step
                lists the bank from (no disk). */
            virtual void rereadListsFromWalk() = 0;
            virtual View currentView() const = 0;
            /** The loaded preset's file (none before a load), and its name as the browser
                shows it. */
            virtual juce::File loadedFile() const = 0;
            virtual const juce::String& getCurrentName() const = 0;
            /** True when file is a folder of the bank as the step's walk saw it. */
            virtual bool isKnownFolder (const juce::File& file) const = 0;
            /** folder's presets in the preset list's order, or (ordered false) in any order. */
            virtual Listing listPresets (const juce::File& folder, bool ordered) const = 0;
            /** Selects the folder that holds file and lists it; false when it is not listed. */
            virtual bool showFolderOf (const juce::File& file) = 0;
            /** Loads the preset of a row of the preset list; close closes the browser after. */
            virtual void loadRow (int row, bool close) = 0;
            virtual void setStatus (const juce::String& text) = 0;
        };

        /** The neighbours of the preset loaded last: their paths, and the view they were noted
            in (stepScopeKey). */
        struct Anchors
        {
            juce::String previous, next, scope;
        };

        /** search: the search box, whose text is the Search view's scope. */
        BankStepper (Browser& browser, const PresetList& presets, const FolderList& folders, const juce::TextEditor& search);

        /** Loads the previous (-1) or next (+1) preset of the current view. */
        void step (int delta);

        /** Remembers the neighbours of the preset list's row (forgets them for no row): in
            the folder view its neighbours in the whole bank, else in the list. */
        void noteNeighbours (int row);
        const Anchors& anchors() const noexcept { return noted; }

    private:
        /** The view the anchors belong to: "walk" for the bank, "*" for Favorites, "?" and
            the query for Search. */
        juce::String stepScopeKey() const;
        /** True when the preset at path shows as name. */
        static bool isSamePresetName (const juce::String& name, const juce::String& path);
        void stepThroughBank (int delta);
        /** The whole bank in the order a step walks it, each folder listed when first needed;
            a folder that does not answer in time sets listingMissed. */
        BankSequence makeBankSequence();
        BankSequence::Lister presetLister (bool ordered);

        Browser& browser;
        const PresetList& presets;
        const FolderList& folders;
        const juce::TextEditor& searchBox;
        Anchors noted;
        /** The step's own sequence while the preset it stepped to loads. */
        BankSequence* stepping = nullptr;
        /** Set when a folder of a sequence did not answer its listing in time. */
        bool listingMissed = false;

        JUCE_DECLARE_NON_COPYABLE (BankStepper)
    };
}
