/*
 * Moves the loaded preset to a neighbour. In the folder view it walks a BankSequence built over
 * every known folder, which lists folders through the browser only as it needs them. In the other
 * views it walks the preset list's rows, wrapping at both ends. The current place is found by the
 * loaded file's path, then by its sanitised name. When neither matches, the Anchors that
 * noteNeighbours saved under the same scope key choose the target. The sequence's listers set
 * listingMissed, and stepThroughBank checks that flag before it loads anything. While a step's
 * loadRow runs, stepping points at that step's sequence, so noteNeighbours reuses it instead of
 * listing the bank again.
 */
#include "browser/BankStepper.h"

#include "presets/BankFolders.h"
#include "presets/BankWatcher.h"
#include "presets/TextRules.h"
#include "platform/Platform.h"

namespace vorn
{
    namespace
    {
        // Every path comparison in this file goes through Platform::equalsIgnoringCase.
        bool samePath (const juce::String& a, const juce::String& b)
        {
            return Platform::equalsIgnoringCase (a, b);
        }

        bool samePath (const juce::File& a, const juce::File& b)
        {
            return samePath (a.getFullPathName(), b.getFullPathName());
        }
    }

    BankStepper::BankStepper (Browser& b, const PresetList& p, const FolderList& f, const juce::TextEditor& search)
        : browser (b), presets (p), folders (f), searchBox (search)
    {
    }

    void BankStepper::step (int delta)
    {
        // Hidden, the lists may be as old as the last time the browser showed: they are made
        // current with what the last walk of the bank knows.
        const bool hidden = ! browser.isBrowserShowing();
        if (hidden)
            browser.rereadListsFromWalk();

        const auto view = browser.currentView();
        // A hidden browser may list a folder other than the loaded preset's. When that file lies
        // outside every known folder and is not among the rows, its own folder is shown first.
        if (view == View::folder && hidden)
        {
            const auto loaded = browser.loadedFile();
            if (loaded != juce::File() && ! browser.isKnownFolder (loaded))
            {
                bool listed = false;
                // The loop has no early exit; one match anywhere makes listed true.
                for (const auto& f : presets.all())
                    listed = listed || samePath (f, loaded);

                if (! listed)
                    browser.showFolderOf (loaded);
            }
        }

        if (view == View::folder)
        {
            stepThroughBank (delta);
            return;
        }

        const auto m = presets.size();
        if (m == 0)
        {
            browser.setStatus (BankOperations::viewTitle (view) + " is empty. Pick a folder.");
            return;
        }

        // Without a break the last matching row wins: if rows 2 and 5 both match, c is 5.
        int c = -1;
        const auto loaded = browser.loadedFile();
        if (loaded != juce::File())
            for (int i = 0; i < m; ++i)
                if (samePath (presets.at (i), loaded))
                    c = i;

        // The name is the fallback when the path matches no row, for example when the loaded file
        // is no longer where it was.
        const auto name = PresetStore::sanitiseText (browser.getCurrentName());
        if (c < 0 && name.isNotEmpty())
            for (int i = 0; i < m; ++i)
                if (isSamePresetName (name, presets.at (i).getFullPathName()))
                    c = i;

        int target;
        if (c >= 0)
        {
            // Noting the neighbours now lets a later step from this preset still land beside it if
            // the preset drops out of the list.
            noteNeighbours (c);
            target = c + delta;
        }
        else
        {
            int pRow = -1, qRow = -1;
            // Anchors noted in another view or under another search text are ignored, so pRow and
            // qRow stay -1.
            if (noted.scope.isNotEmpty() && noted.scope == stepScopeKey())
            {
                for (int i = 0; i < m; ++i)
                {
                    if (noted.previous.isNotEmpty() && samePath (presets.at (i).getFullPathName(), noted.previous))
                        pRow = i;
                    if (noted.next.isNotEmpty() && samePath (presets.at (i).getFullPathName(), noted.next))
                        qRow = i;
                }
            }

            if (delta < 0)
            {
                if (pRow >= 0)
                {
                    browser.loadRow (pRow, false);
                    return;
                }
                // With m = 5 and qRow = 3 the target is 2. With qRow = 0 it is -1, which wraps to
                // 4 below. With no anchor it is the last row.
                target = qRow < 0 ? m - 1 : qRow - 1;
            }
            else
            {
                if (qRow >= 0)
                {
                    browser.loadRow (qRow, false);
                    return;
                }
                // Going forward with neither anchor listed starts at row 0.
                if (pRow < 0)
                {
                    browser.loadRow (0, false);
                    return;
                }
                target = pRow + 1;
            }
        }

        // Only one wrap is applied: -1 becomes m - 1 and m becomes 0.
        if (target < 0)
            target = m - 1;
        else if (target >= m)
            target = 0;

        browser.loadRow (target, false);
    }

    BankSequence::Lister BankStepper::presetLister (bool ordered)
    {
        return [this, ordered] (const juce::File& folder)
        {
            auto listing = browser.listPresets (folder, ordered);
            // A missed folder is only recorded here; stepThroughBank reads the flag and refuses to
            // load.
            if (! listing.answered)
                listingMissed = true;
            return std::move (listing.paths);
        };
    }

    BankSequence BankStepper::makeBankSequence()
    {
        return BankSequence (folders.all(), presetLister (true), presetLister (false));
    }

    bool BankStepper::isSamePresetName (const juce::String& name, const juce::String& path)
    {
        // Sanitising only ever leaves characters out (invisible marks, blanks at either end, a
        // tail beyond the length limit), so a name whose characters do not all appear, in
        // order, in the last part of the path cannot come out of it. A bank step asks this of
        // every preset in the bank; most are passed over here without the full rule.
        if (! path.endsWithChar (juce::File::getSeparatorChar()))
        {
            auto wanted = name.getCharPointer();
            // lastIndexOfChar gives -1 when there is no separator, so +1 starts the scan at the
            // path's first character.
            for (auto p = path.getCharPointer() + (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1);
                 ! wanted.isEmpty() && ! p.isEmpty(); ++p)
                if (*p == *wanted)
                    ++wanted;

            if (! wanted.isEmpty())
                return false;
        }

        // The full rule applies the same sanitising to the file name without its extension as was
        // applied to the shown name.
        return PresetStore::sanitiseText (juce::File (path).getFileNameWithoutExtension()) == name;
    }

    juce::String BankStepper::stepScopeKey() const
    {
        const auto view = browser.currentView();
        // Each search text gives its own key, so anchors from one query never steer a step under
        // another.
        if (view == View::favourites)
            return "*";
        if (view == View::search)
            return "?" + searchBox.getText();

        return "walk";
    }

    void BankStepper::noteNeighbours (int row)
    {
        if (! presets.isRow (row))
        {
            // Emptying the anchors leaves scope empty, which step treats as having no anchors.
            noted = {};
            return;
        }

        if (browser.currentView() == View::folder)
        {
            // The neighbours in the whole bank, from the step's own sequence while a step
            // loads; the folders around the preset are listed, not every folder.
            const auto noteIn = [&] (auto&& sequence)
            {
                const auto k = sequence.find (presets.at (row).getFullPathName());
                if (k.isValid())
                {
                    noted.previous = sequence.pathAt (sequence.step (k, -1));
                    noted.next = sequence.pathAt (sequence.step (k, 1));
                    noted.scope = stepScopeKey();
                }
                return k.isValid();
            };

            // stepping is set only during stepThroughBank's loadRow. If the row is not found in
            // the sequence, the list's own neighbours are noted instead.
            if (stepping != nullptr ? noteIn (*stepping) : noteIn (makeBankSequence()))
                return;
        }

        const auto m = presets.size();
        // isRow has passed, so m is at least 1. With m = 4, row 0 notes row 3 as previous, and row
        // 3 notes row 0 as next.
        noted.previous = presets.at ((row + m - 1) % m).getFullPathName();
        noted.next = presets.at ((row + 1) % m).getFullPathName();
        noted.scope = stepScopeKey();
    }

    void BankStepper::stepThroughBank (int delta)
    {
        // The whole bank in folder order, but listed folder by folder only as far as the step
        // needs: usually the loaded preset's own folder and perhaps the next one.
        listingMissed = false;
        auto all = makeBankSequence();
        // Counting to 2 is enough to tell an empty bank, a single preset and more apart.
        const auto count = all.countUpTo (2);

        // A folder that did not answer in time (a hung mount) leaves the step without a sound
        // order of the bank: nothing is loaded.
        const auto stillReading = [this]
        {
            if (! listingMissed)
                return false;
            browser.setStatus (BankWatcher::stillReadingText);
            return true;
        };

        // Checked after counting, because counting may already have listed folders.
        if (stillReading())
            return;

        if (count == 0)
        {
            browser.setStatus ("The bank has no presets.");
            return;
        }

        if (count == 1)
        {
            browser.setStatus (PresetStore::isDefaultPreset (juce::File (all.pathAt (all.first()))) ? "Only the Default is in the bank."
                                                                                                      : "No other preset in the bank.");
            return;
        }

        BankSequence::Position c;
        const auto loaded = browser.loadedFile();
        if (loaded != juce::File())
            c = all.find (loaded.getFullPathName());

        const auto name = PresetStore::sanitiseText (browser.getCurrentName());
        if (! c.isValid() && name.isNotEmpty())
        {
            const auto named = [&name] (const juce::String& path) { return isSamePresetName (name, path); };

            if (loaded != juce::File())
            {
                // A loaded file that is no longer at its path is looked for by name only in the
                // folder it was in.
                c = all.findInFolder (loaded.getParentDirectory(), named);
            }
            else
            {
                // The first such-named preset that is also one of the rows, else the first anywhere.
                for (const auto& f : presets.all())
                {
                    const auto row = f.getFullPathName();
                    const auto p = all.findInFolder (f.getParentDirectory(),
                                                     [&] (const juce::String& path) { return samePath (path, row) && named (path); });
                    // Among rows carrying the name, the earliest in bank order wins, as Position
                    // compares with <.
                    if (p.isValid() && (! c.isValid() || p < c))
                        c = p;
                }

                if (! c.isValid())
                    c = all.findFirst (named);
            }
        }

        BankSequence::Position target;
        if (c.isValid())
        {
            target = all.step (c, delta);
        }
        else
        {
            BankSequence::Position p, n;
            // The same scope rule as the row case: anchors from another view are ignored.
            if (noted.scope.isNotEmpty() && noted.scope == stepScopeKey())
            {
                p = all.find (noted.previous);
                n = all.find (noted.next);
            }

            if (delta > 0)
                target = n.isValid() ? n : p.isValid() ? all.step (p, 1) : all.first();
            else
                target = p.isValid() ? p : n.isValid() ? all.step (n, -1) : all.last();
        }

        const juce::File file (all.pathAt (target));
        // Checked again because find, findInFolder and step can list further folders after the
        // first check.
        if (stillReading() || ! browser.showFolderOf (file))
            return;

        // The target is looked up in the list showFolderOf produced; if no row matches, nothing
        // loads.
        for (int i = 0; i < presets.size(); ++i)
        {
            if (samePath (presets.at (i), file))
            {
                // The previous value is restored, so the pointer to the local sequence never
                // outlives this call.
                auto* const saved = stepping;
                stepping = &all;
                browser.loadRow (i, false);
                stepping = saved;
                return;
            }
        }
    }
}
