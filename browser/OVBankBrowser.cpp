/*
 * Runs the preset browser: a folder list (a Favorites row, a Search row, then the bank's folders),
 * a preset list whose ListBox model is this class, a search box with a star filter, a row of
 * operation buttons and a status strip. The lists are filled from a walk of the bank that the
 * watcher's polling thread took when there is one. Otherwise they come from bounded disk queries,
 * with the last index as fallback when the disk does not answer in time. view chooses whether the
 * preset list shows a folder, favourites or search results, and refillView replays that choice
 * after every rebuild. A 250 ms timer, running only while the browser is open, refreshes hints,
 * expires messages, retries listings that went unanswered and ticks the watcher.
 */
#include "browser/OVBankBrowser.h"

#include "presets/BankSearch.h"
#include "presets/BankWalker.h"
#include "browser/OVBankBar.h"
#include "core/ParamIDs.h"
#include "presets/BankFolders.h"
#include "presets/Favourites.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetFile.h"
#include "presets/SavePlanning.h"
#include "presets/TextRules.h"
#include "platform/Platform.h"
#include "presets/BankDisk.h"
#include "platform/MillisecondClock.h"
#include "ui/BrowserLayout.h"
#include "ui/Palette.h"
#include "ui/TooltipsEnabled.h"
#include "ui/Typefaces.h"

namespace vorn
{
    namespace
    {
        // Here only the search status text uses it: past this many matches it asks for another
        // word.
        constexpr int maxSearchRows = 500;

        bool samePath (const juce::String& a, const juce::String& b)
        {
            // Paths compare ignoring case, so both overloads and indexOfIgnoringCase treat paths
            // that differ only in case as the same.
            return Platform::equalsIgnoringCase (a, b);
        }

        bool samePath (const juce::File& a, const juce::File& b)
        {
            return samePath (a.getFullPathName(), b.getFullPathName());
        }

        bool helpIsOff()
        {
            const auto& provider = tooltipsEnabledProvider();
            // Help counts as off only when a provider exists and answers false. With no provider,
            // hints show.
            return provider != nullptr && ! provider();
        }

        /** The starred presets that walk listed (paths as listed), sorted as
            PresetStore::existingFavouriteFiles sorts them. */
        juce::StringArray favouritesInWalk (const BankIndex& walk, const juce::StringArray& keys)
        {
            // A key whose file has an empty path is skipped, and only paths the walk lists are
            // kept, in the walk's own spelling.
            juce::StringArray paths;
            for (const auto& key : keys)
                if (const auto wanted = PresetStore::fileForFavouriteKey (key).getFullPathName(); wanted.isNotEmpty())
                    if (auto path = walk.listedPath (wanted); path.isNotEmpty())
                        paths.add (path);

            std::sort (paths.begin(), paths.end(), PresetStore::pathLess);
            return paths;
        }

        /** Where e happened in list's coordinates (e may come from one of the list's rows). */
        juce::Point<int> positionIn (juce::Component& list, const juce::MouseEvent& e)
        {
            // Converting through the list makes a row's event and the list's own event give the
            // same coordinates.
            return e.getEventRelativeTo (&list).getPosition();
        }
    }

    int indexOfIgnoringCase (const juce::StringArray& list, const juce::String& text)
    {
        // Linear scan that returns the first match ignoring case, or -1 for no match or an empty
        // list.
        for (int i = 0; i < list.size(); ++i)
            if (samePath (list[i], text))
                return i;

        return -1;
    }

    //==============================================================================
    OVBankBrowser::OVBankBrowser (PluginProcessor& p) : processor (p)
    {
        setLookAndFeel (&laf);

        // With this browser as the model, its getNumRows, paintListBoxItem and click methods drive
        // the preset list.
        presets.list().setModel (this);

        // A long press on either list opens what a right-click there opens, on the row under
        // the press or, below the last row, on the list's empty area.
        presets.hold().onHold = [this] (juce::Point<int> position)
        {
            // Below the last row this is -1, and presetMenuWanted then opens the menu for the
            // empty area.
            const auto row = presets.list().getRowContainingPosition (position.x, position.y);

            // The selection change of the press belongs to this hold, as it would to a click.
            if (presets.isRow (row))
                presets.takeClickSelection (row);

            presetMenuWanted (row, position);
        };
        // A row of -1 reaches folderMenuWanted as it stands, so the selection stays and the
        // empty-area folder menu opens.
        folderList.hold().onHold = [this] (juce::Point<int> position)
        {
            folderMenuWanted (folderList.list().getRowContainingPosition (position.x, position.y), position);
        };

        // Keys from both lists and the search box go to one handler, which is told which component
        // they came from.
        folderList.list().onKey = [this] (const juce::KeyPress& k) { return keyboard.handleKey (k, &folderList.list()); };
        presets.list().onKey = [this] (const juce::KeyPress& k) { return keyboard.handleKey (k, &presets.list()); };
        searchBox.onKey = [this] (const juce::KeyPress& k) { return keyboard.handleKey (k, &searchBox); };
        folderList.list().onDragOverRow = [this] (int row) { folderList.setDropRow (row); };
        folderList.list().onItemDropped = [this] (const juce::String& description, int row) { drops.drop (description, row); };
        // Only paths inside the bank are accepted as drops onto the folder list.
        folderList.list().acceptsPath = [] (const juce::String& path) { return FolderListDrop::isInsideBank (path); };
        // Row 0 shows favourites, row 1 changes nothing here, and rows from 2 select a folder and
        // leave any search.
        folderList.list().onSelectedRowChanged = [this] (int row)
        {
            // RENAME and DELETE hints read this flag to say whether they act on the folder or the
            // preset.
            folderListLast = true;
            if (row == 0)
            {
                showFavourites();
            }
            else if (row >= 2)
            {
                selectFolder (row - CatModel::firstFolderRow);
                clearSearch();
            }
        };
        // Selecting a preset row, by mouse or key, shows its info and loads it without closing.
        presets.list().onSelectedRowChanged = [this] (int row)
        {
            showInfo (row);
            loadRow (row, false);
        };
        setWantsKeyboardFocus (true);
        // The browser can hold focus for keyPressed, but a click on it does not take focus.
        setMouseClickGrabsKeyboardFocus (false);

        for (auto* list : { static_cast<juce::ListBox*> (&folderList.list()), static_cast<juce::ListBox*> (&presets.list()) })
        {
            list->setOutlineThickness (1);
            addAndMakeVisible (list);
        }

        for (auto* button : allButtons())
            addAndMakeVisible (button);

        addAndMakeVisible (searchBox);
        searchBox.setTextToShowWhenEmpty ("search names, folders, descriptions and #tags", palette().textFaint);
        searchBox.onTextChange = [this] { runSearch(); };

        addAndMakeVisible (tagsButton);
        addAndMakeVisible (starButton);
        starButton.setLookAndFeel (&starLaf);
        starButton.setClickingTogglesState (true);
        // The filter is stored in every view, but only an active search is run again with it.
        // Other views use it at the next search.
        starButton.onClick = [this]
        {
            starFilter = starButton.getToggleState();
            if (view == View::search)
            {
                runSearch();
                presets.list().updateContent();
            }
            repaint();
        };
        tagsButton.onClick = [this]
        {
            // Outside a BrowserHost, TAGS does nothing.
            if (findEditor() == nullptr)
                return;

            const auto row = presets.list().getSelectedRow();
            if (! presets.isRow (row))
            {
                setStatus ("Select a preset first; TAGS edits the tags of one preset.");
                return;
            }

            // The tag menu opens just below the button's bottom-left corner.
            menus.showTagMenu (presets.at (row), tagsButton, { 0, tagsButton.getHeight() });
        };

        countLabel.setJustificationType (juce::Justification::centredRight);
        countLabel.setFont (uiFont (BrowserLayout::top::countFontHeight, false));
        // Clicks pass through the count label to what lies beneath it.
        countLabel.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (countLabel);

        // The bank operations (NEW FOLDER, SAVE, SAVE AS, RENAME, DELETE) attach to their
        // buttons from their own code; CLOSE is the browser's.
        actions.attachButtons (newFolderButton, saveButton, saveAsButton, renameButton, deleteButton);
        closeButton.onClick = [this] { closeLikeCloseButton(); };

        // The catcher asks whether a panel shows, and a click outside the browser closes it.
        catcher.isAsking = [this] { return isPanelShowing(); };
        catcher.onClickOutside = [this] { setOpen (false); };
        catcher.onResync = [this] { syncOutsideCatcher(); };

        panels.attach();

        // Listening with nested children included lets mouseMove and mouseUp see movement over
        // every control, for hints and the rename hotspot on the strip.
        for (auto* c : std::initializer_list<juce::Component*> { &folderList.list(), &presets.list(), &newFolderButton, &saveButton, &saveAsButton,
                                                                 &renameButton, &deleteButton, &closeButton,
                                                                 &panels.savePanel().nameField, &panels.savePanel().descriptionField,
                                                                 &searchBox, &tagsButton, &starButton, &panels.savePanel().tagsField })
            c->addMouseListener (this, true);

        applyColours();

        // The view restored here is saved back to the processor in the destructor.
        if (processor.isBrowserInFavourites())
            view = View::favourites;

        rebuildLists();
    }

    OVBankBrowser::~OVBankBrowser()
    {
        // Closing the editor never waits on the disk: a running pass is told to stop and left
        // to end by itself (before its next entry or read, or once a hung mount answers),
        // posting nothing. Never killed.
        watcher.letPollingGo();
        stopTimer();
        // The favourites view is remembered for the next editor that opens.
        processor.setBrowserInFavourites (view == View::favourites);

        for (auto* list : { static_cast<juce::ListBox*> (&folderList.list()), static_cast<juce::ListBox*> (&presets.list()) })
        {
            // The lists stop asking this browser for rows before it is gone, and updateContent
            // drops the rows they drew from it.
            if (list->getModel() != nullptr)
            {
                list->setModel (nullptr);
                list->repaint();
                list->updateContent();
            }
        }

        // Both components let go of look-and-feel members that are destroyed along with the
        // browser.
        starButton.setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    // The order here is the left-to-right order resized lays them out in.
    std::array<juce::TextButton*, 6> OVBankBrowser::allButtons()
    {
        return { &newFolderButton, &saveButton, &saveAsButton, &renameButton, &deleteButton, &closeButton };
    }

    BrowserHost* OVBankBrowser::findEditor() const
    {
        // Walks up the parents and returns the first that is a BrowserHost, or null when there is
        // none.
        for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
            if (auto* host = dynamic_cast<BrowserHost*> (parent))
                return host;

        return nullptr;
    }

    bool OVBankBrowser::isDefaultPreset (const juce::File& file)
    {
        return PresetStore::isDefaultPreset (file);
    }

    juce::String OVBankBrowser::viewTitle() const
    {
        return BankOperations::viewTitle (view);
    }

    //==============================================================================
    juce::Colour OVBankBrowser::contrastColour() const
    {
        const auto& p = palette();
        // Picks whichever of text and panelFill lies farther in brightness from accentBright. For
        // example, with accent 0.8, text 0.9 and fill 0.1, the distances are 0.1 and 0.7, so
        // panelFill wins.
        const auto reference = p.accentBright.getPerceivedBrightness();
        const auto textDistance = std::abs (p.text.getPerceivedBrightness() - reference);
        const auto fillDistance = std::abs (p.panelFill.getPerceivedBrightness() - reference);
        return textDistance > fillDistance ? p.text : p.panelFill;
    }

    void OVBankBrowser::applyColours()
    {
        const auto& p = palette();

        searchBox.setColour (juce::TextEditor::backgroundColourId, p.fieldFill);
        searchBox.setColour (juce::TextEditor::textColourId, p.text);
        searchBox.setColour (juce::TextEditor::highlightedTextColourId, p.text);
        searchBox.setColour (juce::TextEditor::highlightColourId, p.rowSelected);
        searchBox.setColour (juce::TextEditor::outlineColourId, p.outline);
        searchBox.setColour (juce::TextEditor::focusedOutlineColourId, p.accent);
        searchBox.setColour (juce::CaretComponent::caretColourId, p.accentBright);
        // Setting the same empty-box text again applies its new colour.
        searchBox.setTextToShowWhenEmpty (searchBox.getTextToShowWhenEmpty(), p.textFaint);

        for (auto* list : { static_cast<juce::ListBox*> (&folderList.list()), static_cast<juce::ListBox*> (&presets.list()) })
        {
            list->setColour (juce::ListBox::backgroundColourId, p.fieldFill);
            list->setColour (juce::ListBox::outlineColourId, p.outline);
        }

        for (auto* button : allButtons())
        {
            button->setColour (juce::TextButton::buttonColourId, p.buttonFaceDark);
            button->setColour (juce::TextButton::textColourOffId, p.text);
        }

        for (auto* button : { &tagsButton, &starButton })
        {
            button->setColour (juce::TextButton::buttonColourId, p.buttonFaceDark);
            button->setColour (juce::TextButton::textColourOffId, p.text);
            button->setColour (juce::TextButton::textColourOnId, p.accent);
        }

        countLabel.setColour (juce::Label::textColourId, p.textDim);

        panels.applyColours (contrastColour());
    }

    //==============================================================================
    void OVBankBrowser::resized()
    {
        namespace layout = BrowserLayout;
        const auto W = getWidth();
        // u scales every design measure to the real width: a browser twice the design width
        // doubles each one.
        const auto u = (float) W / (float) layout::width;
        auto n = [u] (float x) { return juce::roundToInt (x * u); };

        auto inner = getLocalBounds().reduced (n (layout::margin));

        auto top = inner.removeFromTop (n (layout::top::height));
        inner.removeFromTop (n (layout::top::below));
        // Each piece is capped at the width left, so a narrow browser shrinks the later pieces to
        // zero instead of going negative.
        countLabel.setBounds (top.removeFromRight (juce::jmin (top.getWidth(), n (layout::top::countWidth))));
        top.removeFromRight (juce::jmin (top.getWidth(), n (layout::top::gap)));
        // The star button is square, as wide as the top row is high.
        starButton.setBounds (top.removeFromRight (juce::jmin (top.getWidth(), top.getHeight())));
        top.removeFromRight (juce::jmin (top.getWidth(), n (layout::top::gap)));
        tagsButton.setBounds (top.removeFromRight (juce::jmin (top.getWidth(), n (layout::top::tagsWidth))));
        top.removeFromRight (juce::jmin (top.getWidth(), n (layout::top::gap)));
        // The search box takes whatever the count, star and tags left.
        searchBox.setBounds (top);

        const auto searchFont = uiFont (layout::top::searchFontHeight * u, false);
        searchBox.setFont (searchFont);
        searchBox.applyFontToAllText (searchFont);
        {
            const auto border = searchBox.getBorder();
            const auto fontHeight = searchFont.getHeight();
            auto indent = 4;
            // When the text will not fit under a 4-pixel top indent, it is centred instead,
            // floored at 0. For example, height 20, borders 1 and 1, font 16: 4 + 1 + 16 = 21 >
            // 19, so the indent is (18 - 16) / 2 = 1.
            if ((float) (4 + border.getTop()) + std::ceil (fontHeight) > (float) (searchBox.getHeight() - border.getBottom()))
                indent = juce::jmax (0, (int) (((float) (searchBox.getHeight() - border.getTop() - border.getBottom()) - fontHeight) / 2.0f));
            searchBox.setIndents (searchBox.getLeftIndent(), indent);
        }

        countLabel.setFont (uiFont (layout::top::countFontHeight * u, false));

        auto buttonRow = inner.removeFromBottom (juce::jmin (inner.getHeight(), n (layout::bottom::buttonHeight)));
        inner.removeFromBottom (juce::jmin (inner.getHeight(), n (layout::bottom::gap)));
        // The status strip's height stays free of components, and paint draws the strip itself.
        inner.removeFromBottom (juce::jmin (inner.getHeight(), n (layout::bottom::stripHeight)));
        inner.removeFromBottom (juce::jmin (inner.getHeight(), n (layout::bottom::gap)));

        const auto gap = n (layout::bottom::buttonGap);
        const auto buttons = allButtons();
        const auto count = (int) buttons.size();
        // Six buttons share the row less five gaps, with integer division. For example, row 610
        // and gap 10 give (610 - 50) / 6 = 93 each, leaving 2 pixels at the right.
        const auto buttonWidth = juce::jmax (0, (buttonRow.getWidth() - (count - 1) * gap) / count);
        for (auto* button : buttons)
        {
            button->setBounds (buttonRow.removeFromLeft (juce::jmin (buttonRow.getWidth(), buttonWidth)));
            buttonRow.removeFromLeft (juce::jmin (buttonRow.getWidth(), gap));
        }

        folderList.list().setBounds (inner.removeFromLeft (juce::jmin (inner.getWidth(), n (layout::lists::folderWidth))));
        inner.removeFromLeft (juce::jmin (inner.getWidth(), n (layout::lists::gap)));
        presets.list().setBounds (inner);

        // The row height is at least 1 pixel even at tiny sizes.
        const auto rowHeight = juce::jmax (1, n (layout::lists::rowHeight));
        for (auto* list : { static_cast<juce::ListBox*> (&folderList.list()), static_cast<juce::ListBox*> (&presets.list()) })
        {
            list->setRowHeight (rowHeight);
            // A vertical scroll step is exactly one row.
            list->getViewport()->setSingleStepSizes (20, rowHeight);
            list->updateContent();
        }

        panels.layout();
    }

    juce::Rectangle<int> OVBankBrowser::statusStripArea() const
    {
        return StatusStrip::areaIn (getLocalBounds());
    }

    juce::String OVBankBrowser::shownStatusText() const
    {
        return status.shownText (statusText());
    }

    void OVBankBrowser::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto u = (float) getWidth() / (float) BrowserLayout::width;

        const auto bounds = getLocalBounds().toFloat();
        g.setColour (p.aboutFill);
        g.fillRoundedRectangle (bounds, BrowserLayout::corner * u);
        g.setColour (p.outline);
        g.drawRoundedRectangle (bounds, BrowserLayout::corner * u, BrowserLayout::outline * u);

        StatusStrip::paint (g, getLocalBounds(), shownStatusText());
    }

    //==============================================================================
    void OVBankBrowser::setStatus (const juce::String& message)
    {
        // Messages quote names and tags from files, which may hold control and direction
        // characters; what reaches the strip or the help bar never does.
        const auto text = PresetStore::sanitiseText (message);
        // While hidden, the message goes to onStatus instead of the strip. With no onStatus it is
        // dropped.
        if (! isVisible())
        {
            if (onStatus != nullptr)
                onStatus (text);
            return;
        }

        status.showMessage (text);
        repaint();

        // The panels also get the message, so it shows while a form covers the strip.
        panels.showStatus (text);
    }

    juce::String OVBankBrowser::missingFileText (const juce::File& file, const juce::String& consequence)
    {
        return BankOperations::missingFileText (file, consequence);
    }

    juce::String OVBankBrowser::missingFileTextNow (const juce::File& file, const juce::String& consequence)
    {
        // No answer in time yields a generic text instead of a claim about the file.
        return diskQueries.missingFileText (file, consequence).value_or ("Could not read that file.");
    }

    void OVBankBrowser::timerCallback()
    {
        // While a form shows, the hint is left alone.
        if (! panels.isFormShowing())
            updateHints();
        panels.tick();

        // Repaints only when a message has just expired.
        if (status.expire())
            repaint();

        // Folder rows taken from the index because the disk missed its bound are listed again each
        // tick, keeping the selection, until the disk answers. This is skipped while a form shows
        // or the disk queries are stuck.
        if (rowsFromIndex && view == View::folder && ! panels.isFormShowing() && ! diskQueries.isStuck())
        {
            const auto keep = presets.selectedPath();
            selectFolder (folderList.selectedIndex());
            presets.selectAllWithPath (keep);
        }

        watcher.tick();
    }

    void OVBankBrowser::favouritesTick()
    {
        if (view != View::favourites || panels.isFormShowing())
            return;

        // Rebuilds only when the starred keys changed, keeping the selected preset selected.
        const auto before = favouriteKeys;
        reloadFavourites();
        if (favouriteKeys == before)
            return;

        const auto keep = presets.selectedPath();
        showFavourites();
        presets.list().updateContent();
        presets.selectAllWithPath (keep);
        folderList.list().repaint();
    }

    void OVBankBrowser::bankIndexReplaced()
    {
        // Search results are recomputed against the new index, keeping the selection. Other views
        // only repaint.
        if (view == View::search && ! panels.isFormShowing())
        {
            const auto keep = presets.selectedPath();
            runSearch();
            presets.list().updateContent();
            presets.selectAllWithPath (keep);
        }

        repaint();
    }

    //==============================================================================
    juce::String OVBankBrowser::hoverRowText (const juce::File& file)
    {
        return presets.hoverText (file, getIndex().get(), diskQueries);
    }

    juce::String OVBankBrowser::hintAt (juce::Point<int> position)
    {
        // Hovering a preset row gives that row's text even with help switched off.
        if (presets.list().isVisible() && presets.list().getBounds().contains (position))
        {
            const auto local = position - presets.list().getPosition();
            const auto row = presets.list().getRowContainingPosition (local.x, local.y);
            if (presets.isRow (row))
                return hoverRowText (presets.at (row));
        }

        if (helpIsOff())
            return {};

        auto* under = getComponentAt (position);
        // The mouse is over c when c shows and the component under the point is c or lies inside
        // it.
        auto over = [under] (juce::Component& c) { return c.isVisible() && under != nullptr && (under == &c || c.isParentOf (under)); };

        if (over (folderList.list()))
            return "Click a folder to show its presets. Drag a preset onto a folder to move it. Right-click to add, rename, or delete.";
        if (over (presets.list()))
        {
            if (view == View::favourites)
                return "Starred presets from across the bank. Click a preset's star to unstar it.";
            if (view == View::search)
                return "Presets matching every word you typed. Click to load; double-click to load and close.";
            return "Click to load; double-click to load and close. Click the star to add a favorite. Right-click for more.";
        }
        if (over (newFolderButton))
            return "Creates a folder inside the selected folder.";
        if (over (saveButton))
            return "Overwrites the preset you loaded, in its own folder, keeping its name and description. Nothing loaded? Use SAVE AS.";
        if (over (saveAsButton))
            return "Names a new preset.";
        if (over (renameButton))
        {
            if (folderListLast)
                return "Renames the FOLDER highlighted on the left, because that is what you clicked last. The presets inside keep their own names untouched.";
            return juce::String ("Renames the selected preset and re-edits its description. ")
                   + "Click a folder on the left first if you mean to rename the folder.";
        }
        if (over (deleteButton))
            return folderListLast ? "Moves the selected folder and everything in it to the Trash."
                                  : "Moves the selected preset to the Trash.";
        if (over (closeButton))
            return "Closes the browser. Nothing is saved or discarded by closing.";
        if (over (searchBox))
            return "Search names, folders, descriptions, and tags. Start a word with # to search tags only.";
        if (over (tagsButton))
            return "Add or remove tags for this preset. Choose New tag... to create one.";
        if (over (starButton))
            return "While lit, search results are restricted to favorites. It stacks with the search box; nothing else does.";

        return {};
    }

    void OVBankBrowser::updateHints()
    {
        // Repaints only when the hint text changed.
        if (status.setHint (hintAt (getMouseXYRelative())))
            repaint();
    }

    //==============================================================================
    void OVBankBrowser::closeLikeCloseButton()
    {
        // Hiding first triggers visibilityChanged, which puts the outside-click catcher in step
        // with the closed browser.
        setVisible (false);
        stopTimer();
        clearSearch();
        panels.hide();
        giveAwayKeyboardFocus();
    }

    void OVBankBrowser::setOpen (bool open)
    {
        if (! open)
        {
            closeLikeCloseButton();
            return;
        }

        setVisible (true);

        // The lists show what the last walk of the bank knows, without waiting for the disk;
        // the pass started below brings what changed since, and the lists are re-read when it
        // does. Before the first walk, the bank is listed once, with the bound.
        auto walk = watcher.getLastWalk();
        // A known walk fills the lists without touching the disk. Before the first walk,
        // rebuildLists lists the bank once with the bound, and the walk it leaves behind is used
        // below.
        if (walk != nullptr)
        {
            rebuildListsFromWalk (walk);
        }
        else
        {
            rebuildLists();
            walk = watcher.getLastWalk();
        }

        toFront (true);
        grabKeyboardFocus();

        {
            // While this block runs, listingWalk makes isKnownFolder, showFolderOf and
            // selectFolder list from the walk. The old value comes back on exit.
            const juce::ScopedValueSetter<std::shared_ptr<const BankIndex>> fromWalk (listingWalk, walk);
            const auto loaded = processor.getLoadedFile();
            // Nothing is selected when nothing is loaded or the loaded path is a folder.
            if (loaded != juce::File() && ! isKnownFolder (loaded))
            {
                // Only the folder view jumps to the loaded preset's folder. In Favorites or Search
                // its row is selected only if listed.
                if (view == View::folder)
                    showFolderOf (loaded);

                if (selectFileRow (loaded.getFullPathName()))
                    stepper.noteNeighbours (presets.list().getSelectedRow());
            }
        }

        presets.list().grabKeyboardFocus();
        folderListLast = false;
        showInfo (presets.list().getSelectedRow());

        // The same 250 ms period that refreshHintOverStrip's comment relies on.
        startTimer (250);
        watcher.startPass();
    }

    void OVBankBrowser::stepPreset (int delta)
    {
        // The step lists the bank from the last walk; before the first, from one listed now
        // with the bound.
        const auto walk = watcher.walkForLists();
        if (walk == nullptr)
        {
            setStatus (BankWatcher::stillReadingText);
            return;
        }

        {
            // The stepper lists folders through listingWalk for the length of this step.
            const juce::ScopedValueSetter<std::shared_ptr<const BankIndex>> fromWalk (listingWalk, walk);
            stepper.step (delta);
        }

        // What other programs changed shows from the next step on, once this pass has walked
        // the bank (the browser's own timer starts passes only while it shows).
        if (! panels.isFormShowing())
            watcher.startPass();
    }

    void OVBankBrowser::noteOwnDelete (const juce::File& file, const juce::String& name)
    {
        // The processor forgets the loaded preset but keeps its path and name, so the bar can show
        // it as deleted.
        processor.clearLoadedPreset();
        processor.setMissingLoadedPath (file, name);

        // The std::function lets the lambda call itself. It visits every component in the window,
        // so each OVBankBar there checks at once instead of within the next second.
        std::function<void (juce::Component&)> visit = [&visit] (juce::Component& c)
        {
            if (auto* bar = dynamic_cast<OVBankBar*> (&c))
                bar->timerCallback();

            for (auto* child : c.getChildren())
                visit (*child);
        };

        visit (*getTopLevelComponent());
    }

    //==============================================================================
    void OVBankBrowser::visibilityChanged() { syncOutsideCatcher(); }
    void OVBankBrowser::parentHierarchyChanged() { syncOutsideCatcher(); }
    void OVBankBrowser::parentSizeChanged() { syncOutsideCatcher(); }

    bool OVBankBrowser::keyPressed (const juce::KeyPress& key)
    {
        // A null source marks a key that reached the browser itself.
        return keyboard.handleKey (key, nullptr);
    }

    //==============================================================================
    // Input: what the keys and a drop do through the browser (the key map is BrowserKeys', a
    // drop's outcome FolderListDrop's), the click outside, and the right-clicks that open the
    // context menus.

    bool OVBankBrowser::keyStateChanged (bool)
    {
        return keyboard.keyStateChanged();
    }

    int OVBankBrowser::categoryRowForView() const
    {
        // In the folder view this is the selected folder's row, as FolderList::rowOf maps it.
        return view == View::favourites ? CatModel::favouritesRow : view == View::search ? CatModel::searchRow : FolderList::rowOf (folderList.selectedIndex());
    }

    void OVBankBrowser::starDropped (const juce::File& file)
    {
        const auto name = file.getFileNameWithoutExtension();
        // Starring a dropped preset leaves the file where it is, and the message says so.
        actions.toggleFavourite (file, [name] (bool) { return "\"" + name + "\" is now a favorite; the file did not move."; });
    }

    void OVBankBrowser::moveDropped (const juce::String& path, bool isFolder, int folderIndex)
    {
        if (isFolder)
            moveFolder (path, folderIndex);
        else
            movePreset (path, folderIndex);
    }

    void OVBankBrowser::syncOutsideCatcher()
    {
        auto* parent = getParentComponent();

        // While open inside a parent, the catcher covers the whole parent and any earlier guard or
        // wait is cancelled.
        if (isVisible() && parent != nullptr)
        {
            catcher.stopWaiting();
            catcher.guardUntil = 0;

            // Z-order is reset only when the catcher was just added or was hidden, so a resync on
            // resize does not raise the browser each time.
            const bool added = catcher.getParentComponent() != parent;
            const bool shown = ! catcher.isVisible();
            if (added)
                parent->addChildComponent (catcher);

            catcher.setBounds (parent->getLocalBounds());
            catcher.setVisible (true);

            if (added || shown)
            {
                // Catcher above the parent's other children, browser above the catcher, so a click
                // anywhere but the browser reaches the catcher.
                catcher.toFront (false);
                toFront (false);
            }

            return;
        }

        if (catcher.getParentComponent() != nullptr && catcher.isGuarding())
        {
            // The click that closed the browser, and any click right after it, still lands here.
            catcher.waitForGuard();
            return;
        }

        // Otherwise the catcher is hidden with its guard cleared.
        catcher.stopWaiting();
        catcher.guardUntil = 0;
        catcher.setVisible (false);
    }

    //==============================================================================
    //==============================================================================
    void OVBankBrowser::backgroundClicked (const juce::MouseEvent& e)
    {
        // A right-click on the empty part of the preset list opens the menu for no row.
        if (e.mods.isPopupMenu())
            presetMenuWanted (-1, positionIn (presets.list(), e));
    }

    void OVBankBrowser::presetMenuWanted (int row, juce::Point<int> position)
    {
        // With no row, the selection and the info line stay as they were.
        if (! presets.isRow (row))
        {
            menus.showFileMenu (-1, position);
            return;
        }

        folderListLast = false;
        presets.list().selectRow (row);
        menus.showFileMenu (row, position);
        showInfo (row);
    }

    void OVBankBrowser::folderMenuWanted (int row, juce::Point<int> position)
    {
        // A row is chosen first so the menu acts on it. With -1 the current choice stays.
        if (row >= 0)
            chooseFolderRow (row);

        menus.showFolderMenu (row, position);
    }

    void OVBankBrowser::folderListMenuWanted (const juce::MouseEvent& e)
    {
        folderMenuWanted (-1, positionIn (folderList.list(), e));
    }

    void OVBankBrowser::folderRowClicked (int row, const juce::MouseEvent& e)
    {
        // Releasing a long press that already opened the menu is not also a click.
        if (folderList.hold().swallowsClick (e))
            return;

        // A popup click opens the menu without choosing. Any other click chooses the row.
        if (e.mods.isPopupMenu())
            folderMenuWanted (row, positionIn (folderList.list(), e));
        else
            chooseFolderRow (row);
    }

    void OVBankBrowser::chooseFolderRow (int row)
    {
        folderListLast = true;

        if (row == CatModel::favouritesRow)
        {
            showFavourites();
        }
        else if (row == CatModel::searchRow)
        {
            searchBox.grabKeyboardFocus();
        }
        else if (row >= CatModel::firstFolderRow && (view != View::folder || row != folderList.selectedIndex() + CatModel::firstFolderRow))
        {
            selectFolder (row - CatModel::firstFolderRow);
            clearSearch();
        }

        // The clicked row is highlighted in every case, the search row included.
        folderList.list().selectRow (row);
    }

    //==============================================================================
    // Panels.

    void OVBankBrowser::openSavePanel (const PanelSetup& setup)
    {
        panels.open (actions.operations().panelFor (setup.mode, setup.subject), setup.onOk);
    }

    void OVBankBrowser::closeSavePanel()
    {
        panels.closeForm();
    }

    bool OVBankBrowser::isPanelShowing() const
    {
        return panels.isShowing();
    }

    //==============================================================================
    // Views and lists.

    void OVBankBrowser::rebuildLists()
    {
        rebuildListsWith (nullptr);
    }

    void OVBankBrowser::rebuildListsFromPass (const BankIndex& pass)
    {
        rebuildListsWith (&pass);
    }

    juce::Array<juce::File> OVBankBrowser::foldersOf (const BankIndex* walk, const juce::File& made) const
    {
        // The walk's folders are already in order. What this browser removed stays out until a
        // pass has seen the disk without it, and the folder its operation just made or moved to
        // is there before a walk has seen it.
        const auto root = PresetStore::bankRoot();
        const auto separator = juce::String::charToString (juce::File::getSeparatorChar());
        juce::StringArray paths;
        if (walk != nullptr)
            for (const auto& path : walk->folders)
                if (! watcher.isHidden (path) && ! watcher.isHidden (path + separator))
                    paths.add (path);

        const auto madePath = made.getFullPathName();
        // The made folder is added only inside the bank and when not already listed, at its sorted
        // place by linear scan. For example, [A, C] plus B gives at = 1 and [A, B, C].
        if (made.isAChildOf (root) && ! paths.contains (madePath))
        {
            int at = 0;
            while (at < paths.size() && PresetStore::pathLess (paths[at], madePath))
                ++at;
            paths.insert (at, madePath);
        }

        juce::Array<juce::File> folders { root };
        for (const auto& path : paths)
            folders.add (juce::File (path));
        return folders;
    }

    void OVBankBrowser::rebuildListsWith (const BankIndex* pass, const juce::File& made)
    {
        // The selected path is kept so refillView can select it again in the new rows.
        const auto keptPreset = presets.selectedPath();

        presets.clear();
        presets.forgetHoverTexts();

        // The root is made sure of, and looked into, with the disk's bound: a root on a hung
        // mount leaves entriesInBank as it was.
        const auto root = PresetStore::bankRoot();
        // Empty when the root does not answer in time, and entriesInBank then stays as it was.
        const auto rootHoldsEntries = diskQueries.rootHoldsEntries (root);

        // The folders come from a walk of the polling thread (already in order): the pass's,
        // or else the last walk at once, with a fresh listing asked for that re-reads the lists
        // when it comes (walking a large bank takes longer than a frame, and a folder on a hung
        // mount never answers). Before the first walk, one is made now and waited for with the
        // bound.
        std::shared_ptr<const BankIndex> listing;
        auto lastWalk = watcher.getLastWalk();
        // Three cases: a pass is used as given. With no pass and no walk, the bank is listed now
        // with the bound. With no pass but a last walk, that walk is used and a fresh listing is
        // asked for.
        if (pass == nullptr && lastWalk == nullptr)
            listing = watcher.listBank();
        else if (pass == nullptr)
            watcher.requestListing();
        const BankIndex* walked = pass != nullptr ? pass : listing.get();
        folderList.replace (foldersOf (walked != nullptr ? walked : lastWalk.get(), made));

        if (rootHoldsEntries.has_value())
            entriesInBank = *rootHoldsEntries;

        // Which starred files are gone is asked with a bound; without an answer none is dropped.
        // Dropping them writes the settings file, which may wait for other instances' turns:
        // on the disk worker, with the bound too.
        if (entriesInBank)
            if (const auto gone = diskQueries.goneFavouriteKeys (PresetStore::loadFavourites()); gone && ! gone->isEmpty())
            {
                // The prune's result is not used here.
                DiskWrite<int> prune ([keys = *gone] { return PresetStore::pruneFavourites (true, keys); }, [] (int) {});
                diskQueries.write (prune);
            }
        favouriteKeys = PresetStore::loadFavourites();

        refillView (keptPreset);

        // Only a walk listed now or passed in stores its fingerprint. Otherwise the watcher is
        // told the lists were re-read, and before any walk the status says the bank is still being
        // read.
        if (walked != nullptr)
        {
            watcher.setStoredFingerprint (walked->fingerprint);
        }
        else
        {
            watcher.noteListsReRead();
            if (lastWalk == nullptr && isVisible())
                setStatus (BankWatcher::stillReadingText);
        }
    }

    void OVBankBrowser::rebuildListsFromWalk (const std::shared_ptr<const BankIndex>& walk)
    {
        // refillView below then lists presets, favourites and folders from this walk. The caller
        // must pass a non-null walk.
        const juce::ScopedValueSetter<std::shared_ptr<const BankIndex>> fromWalk (listingWalk, walk);
        const auto keptPreset = presets.selectedPath();

        presets.clear();
        presets.forgetHoverTexts();

        folderList.replace (foldersOf (walk.get(), {}));

        // Stale stars are pruned by the re-reads that ask the disk (an operation's, or one
        // after a pass found the bank changed), not here.
        entriesInBank = walk->rootHasEntries;
        favouriteKeys = PresetStore::loadFavourites();

        refillView (keptPreset);
        watcher.listsBuiltFrom (*walk);
    }

    void OVBankBrowser::rereadListsFromWalk()
    {
        // Does nothing unless called while a walk is being listed.
        if (const auto walk = listingWalk)
            rebuildListsFromWalk (walk);
    }

    void OVBankBrowser::refillView (const juce::String& keptPreset)
    {
        if (view == View::favourites)
            showFavourites();
        else if (view == View::search)
            runSearch();
        else
            selectFolder (folderList.selectedIndex());

        folderList.list().updateContent();
        // Highlights Favorites, Search or the selected folder to match the view.
        folderList.list().selectRow (categoryRowForView());

        // An empty kept path leaves the fresh rows unselected.
        if (keptPreset.isNotEmpty())
            presets.selectAllWithPath (keptPreset);
    }

    std::shared_ptr<const BankIndex> OVBankBrowser::currentWalk() const
    {
        // A walk being listed wins over the watcher's last walk.
        return listingWalk != nullptr ? listingWalk : watcher.getLastWalk();
    }

    juce::StringArray OVBankBrowser::presetsInWalk (const BankIndex& walk, const juce::File& folder) const
    {
        juce::StringArray paths;
        // Presets this browser removed stay out until the watcher stops hiding them.
        for (const auto& path : walk.presetsIn (folder.getFullPathName()))
            if (! isHidden (path))
                paths.add (path);
        return paths;
    }

    void OVBankBrowser::selectFolder (int i)
    {
        // An out-of-range index changes neither view nor rows.
        if (! juce::isPositiveAndBelow (i, folderList.size()))
            return;

        view = View::folder;
        folderList.setSelectedIndex (i);
        // presetPathsAnswered sets listingMissed when the disk misses its bound. A walk never
        // misses, so the timer retries only disk listings.
        listingMissed = false;
        if (const auto walk = listingWalk)
        {
            juce::Array<juce::File> rows;
            for (const auto& path : presetsInWalk (*walk, folderList.at (i)))
                rows.add (juce::File (path));
            presets.setRows (rows);
        }
        else
        {
            presets.setRows (listFolder (folderList.at (i)));
        }
        rowsFromIndex = listingMissed;
        if (rowsFromIndex && isVisible())
            setStatus (BankWatcher::stillReadingText);
        presets.list().updateContent();
        // A new folder starts with no preset selected and an empty info line.
        presets.list().deselectAllRows();
        presets.list().repaint();
        status.setInfo ({});
        repaint();
    }

    juce::StringArray OVBankBrowser::presetPathsIn (const juce::File& folder)
    {
        juce::StringArray found;
        // Anything that is not a folder lists nothing.
        if (! folder.isDirectory())
            return found;

        // Every file of the folder with the preset extension, hidden ones too; a link counts
        // as what it leads to (a broken one as a file). The name is tested before anything is
        // asked of the disk, so a bank step, which may list every folder, stays quick.
        auto prefix = folder.getFullPathName();
        // prefix ends in one separator, so prefix + name is the entry's full path.
        if (! prefix.endsWithChar (juce::File::getSeparatorChar()))
            prefix << juce::File::getSeparatorChar();

        Platform::forEachEntryKind (folder, [&] (const juce::String& name, Platform::EntryInfo::Kind kind)
                                    {
                                        // Returning true keeps the iteration going, so a skipped
                                        // entry never ends the listing.
                                        if (! BankIndex::isListedPresetName (name))
                                            return true;

                                        const auto path = prefix + name;
                                        // Folders are skipped. Any kind other than a plain file,
                                        // such as a link, is asked isDirectory, so a link to a
                                        // folder is skipped and a broken one is kept.
                                        if (kind == Platform::EntryInfo::Kind::folder
                                            || (kind != Platform::EntryInfo::Kind::file && juce::File (path).isDirectory()))
                                            return true;

                                        found.add (path);
                                        return true;
                                    });
        return found;
    }

    juce::StringArray OVBankBrowser::presetPathsAnswered (const juce::File& folder) const
    {
        // presetPathsIn runs under the disk queries' bound.
        if (auto listed = diskQueries.list (&OVBankBrowser::presetPathsIn, folder))
            return std::move (*listed);

        // The const method sets this flag, which callers read afterwards. The fallback is the
        // index's listing, or nothing without an index.
        listingMissed = true;
        const auto index = getIndex();
        return index != nullptr ? presetsInWalk (*index, folder) : juce::StringArray();
    }

    juce::Array<juce::File> OVBankBrowser::listFolder (const juce::File& folder) const
    {
        auto paths = presetPathsAnswered (folder);
        BankIndex::sortAsListed (paths);

        juce::Array<juce::File> found;
        for (const auto& path : paths)
            found.add (juce::File (path));
        return found;
    }

    BankStepper::Listing OVBankBrowser::listPresets (const juce::File& folder, bool ordered) const
    {
        BankStepper::Listing listing;
        // With a walk, its paths are returned and the disk is not asked.
        if (const auto walk = currentWalk())
        {
            listing.paths = presetsInWalk (*walk, folder);
            return listing;
        }

        // ordered sorts the paths as listed. Unordered returns them as the disk gave them.
        // answered is false when the fallback was used.
        listingMissed = false;
        if (ordered)
            for (const auto& f : listFolder (folder))
                listing.paths.add (f.getFullPathName());
        else
            listing.paths = presetPathsAnswered (folder);

        listing.answered = ! listingMissed;
        return listing;
    }

    juce::File OVBankBrowser::loadedFile() const
    {
        return processor.getLoadedFile();
    }

    bool OVBankBrowser::isKnownFolder (const juce::File& file) const
    {
        // Without a walk the disk is asked with the bound, and no answer counts as not a folder.
        if (const auto walk = currentWalk())
            return walk->isFolder (file.getFullPathName(), PresetStore::bankRoot().getFullPathName());

        return diskQueries.isFolder (file).value_or (false);
    }

    void OVBankBrowser::showFavourites()
    {
        view = View::favourites;
        presets.clear();
        // Favourites never come from a missed listing, so the timer's retry leaves them alone.
        rowsFromIndex = false;

        // Whether each starred file is still there is asked with a bound; without an answer,
        // the stars whose files the last index saw are shown.
        const auto keys = PresetStore::loadFavourites();
        // A walk being listed answers which starred files exist. Otherwise the disk is asked with
        // the bound.
        auto existing = listingWalk != nullptr ? std::optional<juce::StringArray> (favouritesInWalk (*listingWalk, keys))
                                               : diskQueries.existingFavouriteFiles (keys);
        if (! existing.has_value())
        {
            // No answer in time falls back to the stars the last index saw, or none without an
            // index.
            const auto index = getIndex();
            existing = index != nullptr ? favouritesInWalk (*index, keys) : juce::StringArray();
            if (isVisible())
                setStatus (BankWatcher::stillReadingText);
        }

        for (const auto& path : *existing)
            presets.add (juce::File (path));

        presets.list().updateContent();
        presets.list().deselectAllRows();
        presets.list().repaint();
        status.setInfo ({});
        repaint();
    }

    void OVBankBrowser::clearSearch()
    {
        // The text is cleared without notification, so onTextChange does not run runSearch.
        searchBox.setText ({}, false);
        matchCount = 0;
        countLabel.setText ({}, juce::dontSendNotification);

        // Leaving a search returns the list to the selected folder and highlights its row.
        if (view == View::search)
        {
            selectFolder (folderList.selectedIndex());
            folderList.list().selectRow (FolderList::rowOf (folderList.selectedIndex()));
        }

        folderList.list().repaint();
        repaint();
    }

    void OVBankBrowser::rebuildViewLater()
    {
        // The SafePointer turns the queued call into a no-op if the browser is deleted first.
        juce::Component::SafePointer<OVBankBrowser> safe (this);
        juce::MessageManager::callAsync ([safe]
        {
            // The view is read when the call runs, so a browser that returned to a folder
            // meanwhile rebuilds nothing.
            if (safe == nullptr || (safe->view == View::folder))
                return;

            if (safe->view == View::favourites)
                safe->showFavourites();
            else
                safe->runSearch();

            safe->presets.list().updateContent();
            safe->folderList.list().repaint();
        });
    }

    bool OVBankBrowser::showFolderOf (const juce::File& file)
    {
        const auto parent = file.getParentDirectory();
        for (int i = 0; i < folderList.size(); ++i)
        {
            // The parent folder is matched ignoring case. Returns false when it is not listed,
            // such as a file outside the bank.
            if (samePath (folderList.at (i), parent))
            {
                // The rows are rebuilt only when the folder actually changes.
                if (i != folderList.selectedIndex())
                    selectFolder (i);

                folderList.list().selectRow (FolderList::rowOf (i));
                return true;
            }
        }

        return false;
    }

    void OVBankBrowser::loadRow (int row, bool close)
    {
        if (! presets.isRow (row))
            return;

        const auto file = presets.at (row);
        // The read is bounded. No value means no answer in time.
        const auto read = diskQueries.readPreset (file);
        if (! read.has_value())
        {
            // The file does not answer in time (a hung mount): it is there but cannot be read.
            setStatus ("Could not read that file.");
            return;
        }

        // The disk answered but the preset did not parse, so the message says what is missing or
        // unreadable and nothing is loaded.
        if (! read->parsed)
        {
            setStatus (missingFileTextNow (file, "nothing loaded"));
            return;
        }

        const auto& record = read->record;
        const auto readTimeMs = read->modifiedMs;
        const auto& readIdentity = read->identity;

        // The stored time is the one of the version read, from the read's own open: a rewrite
        // by another program after the read is then a change on disk for the next SAVE.
        currentName = baseName (file);
        processor.applyPreset (record, currentName);
        processor.setLoadedPreset (file, currentName, readTimeMs, readIdentity);

        // Loading closes any open SAVE or RENAME form.
        if (panels.isFormShowing())
            closeSavePanel();

        presets.list().selectRow (row, false, true);
        // The stepper learns the row's neighbours so the bar's arrows step from here.
        stepper.noteNeighbours (row);

        if (onPresetLoaded != nullptr)
            onPresetLoaded (currentName);

        // Cleaned and cut before it is fitted, so that nothing here grows with the length of
        // what the file holds.
        if (const auto description = PresetStore::sanitiseText (record.note); onStatus != nullptr && description.isNotEmpty())
            onStatus (fitDescription (description, fitsStatusLine));

        // Closing repeats closeLikeCloseButton's steps in the same order.
        if (close)
        {
            setVisible (false);
            stopTimer();
            clearSearch();
            panels.hide();
            giveAwayKeyboardFocus();
        }
    }

    void OVBankBrowser::showInfo (int row)
    {
        if (! presets.isRow (row))
        {
            status.setInfo ({});
        }
        else
        {
            // Read with a bound; without an answer in time, what the last index read of it.
            const auto file = presets.at (row);
            // A read that misses its bound falls back to the description and tags the index read,
            // if it has read that entry.
            auto read = diskQueries.readPreset (file);
            if (! read.has_value())
                if (const auto index = getIndex())
                    if (const auto* entry = index->find (file.getFullPathName()); entry != nullptr && entry->read)
                    {
                        read.emplace();
                        read->parsed = entry->parsed;
                        read->record.note = entry->description;
                        read->record.tags = entry->tags;
                    }

            // Neither an answer nor an index entry gives an empty record, and so an empty info
            // line.
            const auto& record = read.has_value() ? read->record : PresetRecord();
            if (read.has_value() && ! read->parsed)
                status.setInfo ("(unreadable preset)");
            else if (record.tags.isEmpty())
                status.setInfo (PresetStore::sanitiseText (record.note));
            else
                status.setInfo (PresetStore::sanitiseText (record.tags.joinIntoString (", ")) + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  "))
                                + PresetStore::sanitiseText (record.note));
        }

        repaint();
    }

    juce::String OVBankBrowser::fitDescription (const juce::String& text, const std::function<bool (const juce::String&)>& fits)
    {
        // A null fits, an empty text or a text that already fits comes back unchanged.
        if (fits == nullptr || text.isEmpty() || fits (text))
            return text;

        // One walk by character pointer: indexing a UTF-8 String by position costs the length
        // of the text before that position every time.
        juce::String best;
        const auto start = text.getCharPointer();
        // A sentence ends at '.', '!' or '?' followed by whitespace or the end. The longest run of
        // whole sentences that fits wins, stopping at the first that does not. For example, "Warm
        // pad. Slow attack." with a 12-character limit yields "Warm pad.".
        for (auto p = start; ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (c != '.' && c != '!' && c != '?')
                continue;

            if (! p.isEmpty() && ! juce::CharacterFunctions::isWhitespace (*p))
                continue;

            const auto candidate = juce::String (start, p).trimEnd();
            if (! fits (candidate))
                break;

            best = candidate;
        }

        if (best.isNotEmpty())
            return best;

        // With no sentence that fits, words are added while the line still fits once trailing
        // commas, semicolons and colons are trimmed.
        juce::StringArray words;
        words.addTokens (text, " ", {});
        words.removeEmptyStrings();

        juce::String acc;
        for (const auto& word : words)
        {
            const auto candidate = acc.isEmpty() ? word : acc + " " + word;
            if (! fits (candidate.trimCharactersAtEnd (",;:")))
                break;

            acc = candidate;
        }

        const auto trimmed = acc.trimCharactersAtEnd (",;:");
        // If not even the first word fits, that word is returned whole, even though it does not
        // fit.
        return trimmed.isNotEmpty() ? trimmed : words[0];
    }

    juce::String OVBankBrowser::statusText() const
    {
        // Outside Search the strip shows a fixed usage line.
        if (view != View::search)
            return "hover a preset to read what it does. Click loads; double-click loads and closes.";

        return searchStatusText (searchBox.getText().trim());
    }

    bool OVBankBrowser::selectFileRow (const juce::String& path)
    {
        // Only the first row with the path is selected. A path not listed leaves folderListLast
        // untouched.
        if (! presets.selectFirstWithPath (path))
            return false;

        folderListLast = false;
        return true;
    }

    int OVBankBrowser::getNumRows()
    {
        return presets.size();
    }

    void OVBankBrowser::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
    {
        if (! presets.isRow (row))
            return;

        std::optional<juce::String> label;
        // Outside the folder view each row also names the folder it lives in.
        if (view != View::folder)
            label = folderList.pathLabel (presets.at (row).getParentDirectory());

        presets.paintRow (row, g, w, h, selected, isRowStarred (row), label);
    }

    void OVBankBrowser::selectedRowsChanged (int)
    {
        // Records the new row together with whether a mouse button is down at this moment.
        presets.noteSelectionChange (presets.list().getSelectedRow(), juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
    }

    void OVBankBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
    {
        // The click's selection is taken before the long-press check, so a swallowed release still
        // uses it up.
        const auto [justSelected, earlier] = presets.takeClickSelection (row);

        // Releasing a long press that already opened the menu is not also a click.
        if (presets.hold().swallowsClick (e))
            return;

        folderListLast = false;

        if (e.mods.isPopupMenu())
        {
            presetMenuWanted (row, positionIn (presets.list(), e));
            return;
        }

        // A star click toggles the star and undoes any selection the click made: back to the
        // earlier row, or none.
        if (presets.hitsStar (row, e))
        {
            toggleStar (row);
            if (justSelected)
            {
                if (presets.isRow (earlier) && earlier != row)
                    presets.list().selectRow (earlier, true, true);
                else
                    presets.list().deselectAllRows();
            }
            return;
        }

        // Any other left click shows the row's info and loads it, leaving the browser open.
        showInfo (row);
        loadRow (row, false);
    }

    void OVBankBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
    {
        // A double-click on the star toggles only, through the clicks.
        if (! presets.hitsStar (row, e))
            loadRow (row, true);
    }

    juce::var OVBankBrowser::getDragSourceDescription (const juce::SparseSet<int>& selected)
    {
        // Only a single valid row can be dragged. Its full path is the description FolderListDrop
        // receives.
        if (selected.size() != 1 || ! juce::isPositiveAndBelow (selected[0], presets.size()))
            return {};

        return presets.at (selected[0]).getFullPathName();
    }

    //==============================================================================
    // Bank operations.

    void OVBankBrowser::applyOutcome (const BankOutcome& o)
    {
        // Removed files and folders are hidden from the lists before anything is rebuilt.
        for (const auto& f : o.gone)
            markGone (f);
        for (const auto& f : o.excludedFolders)
            excludeFolder (f);

        if (o.loadedPresetDeleted)
            noteOwnDelete (o.deletedFile, o.deletedName);

        if (o.closePanel)
            closeSavePanel();

        if (o.setCurrentName)
        {
            currentName = o.currentName;

            if (o.notify == BankOutcome::Notify::presetLoaded && onPresetLoaded != nullptr)
                onPresetLoaded (currentName);
            else if (o.notify == BankOutcome::Notify::loadedPresetRenamed && onLoadedPresetRenamed != nullptr)
                onLoadedPresetRenamed (currentName);
        }

        // A move or a deletion picks the folder by index before the lists are read again, so
        // the rebuild shows that folder (in the folder view) without leaving Favorites or Search.
        const bool pickFolder = o.selectFolder != juce::File();
        // Picks the folder by path, and -1 (not found) falls back to index 0, the bank root.
        if (pickFolder && ! o.selectFolderRow)
            folderList.setSelectedIndex (juce::jmax (0, folderList.indexOf (o.selectFolder.getFullPathName())));

        if (o.leaveFolderList)
            folderListLast = false;

        // The made folder is passed only when the operation is done, so it is listed before any
        // walk sees it.
        if (o.rebuildLists)
            rebuildListsWith (nullptr, o.done ? o.selectFolder : juce::File());

        if (pickFolder && o.selectFolderRow)
        {
            // After the rebuild, every folder matching the path is selected and highlighted.
            for (int i = 0; i < folderList.size(); ++i)
            {
                if (samePath (folderList.at (i), o.selectFolder))
                {
                    selectFolder (i);
                    folderList.list().selectRow (FolderList::rowOf (i));
                }
            }
        }

        if (o.selectFile != juce::File())
            selectFileRow (o.selectFile.getFullPathName());

        // Favorites and Search are rebuilt later, once this outcome has finished applying.
        if (o.refreshInfo)
        {
            showInfo (presets.list().getSelectedRow());
            if (view != View::folder)
                rebuildViewLater();
        }

        // A status message comes last, over any change above.
        if (o.status.isNotEmpty())
            setStatus (o.status);
    }

    //==============================================================================
    bool OVBankBrowser::isOverRenameHotspot (juce::Point<int> point) const
    {
        // The strip works as a rename hotspot only when nothing else speaks there (no form,
        // confirmation, message or hint) and a valid preset row is selected.
        return statusStripArea().contains (point) && ! panels.isFormShowing() && ! panels.isConfirmationShowing() && ! status.isShowingMessage()
               && status.getHint().isEmpty() && juce::isPositiveAndBelow (presets.list().getSelectedRow(), presets.size());
    }

    void OVBankBrowser::refreshHintOverStrip (juce::Point<int> point)
    {
        // The timer brings the hint up to date within 250 ms; over the strip it is brought up
        // to date at once, so that a quick move from a row to the strip can rename at once.
        if (panels.isFormShowing() || ! statusStripArea().contains (point))
            return;

        if (status.setHint (hintAt (point)))
            repaint();
    }

    void OVBankBrowser::mouseMove (const juce::MouseEvent& e)
    {
        // Events also come from listened-to children, so the position is converted to the
        // browser's coordinates.
        const auto point = e.getEventRelativeTo (this).getPosition();
        refreshHintOverStrip (point);
        setMouseCursor (isOverRenameHotspot (point) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    }

    void OVBankBrowser::mouseUp (const juce::MouseEvent& e)
    {
        // A popup-button release never renames.
        if (e.mods.isPopupMenu())
            return;

        const auto local = e.getEventRelativeTo (this);
        const auto point = local.getPosition();
        refreshHintOverStrip (point);

        // A press that began elsewhere (a drag from a list) is no click on the strip.
        if (! statusStripArea().contains (local.getMouseDownPosition()) || ! isOverRenameHotspot (point))
            return;

        folderListLast = false;
        doRename();
    }

    //==============================================================================
    // The bank index.

    void OVBankBrowser::runSearch()
    {
        // A query of no words leaves Search and returns to the folder.
        const auto words = PresetStore::splitQuery (searchBox.getText());
        if (words.isEmpty())
        {
            clearSearch();
            return;
        }

        view = View::search;
        presets.clear();
        matchCount = 0;

        const auto index = getIndex();
        // Hidden paths, the star filter and the current favourite keys all go to the search. The
        // index may be null.
        const auto result = BankSearch::run (index.get(), words, [this] (const juce::String& path) { return isHidden (path); },
                                             starFilter, favouriteKeys);
        for (const auto& path : result.rows)
            presets.add (juce::File (path));
        matchCount = result.matchCount;

        // Shows rows listed over matches found, e.g. "500 / 812" when the list was cut.
        countLabel.setText (juce::String (presets.size()) + " / " + juce::String (matchCount), juce::dontSendNotification);
        presets.list().updateContent();
        presets.list().deselectAllRows();
        presets.list().repaint();
        status.setInfo ({});
        folderList.list().repaint();
        repaint();
    }

    juce::String OVBankBrowser::searchStatusText (const juce::String& q) const
    {
        const juce::String quote ("\"");
        const auto index = getIndex();
        // Before the first pass there is no index, so the query is only acknowledged.
        if (index == nullptr)
            return "still reading the bank - " + quote + q + quote + " will be answered as soon as the first pass finishes.";

        const auto unread = index->unreadCount;
        const auto total = (int) index->entries.size();

        if (matchCount == 0)
        {
            // With no match yet but unread presets, the text says reading goes on instead of
            // saying nothing matches.
            if (unread > 0)
                return "no match yet for " + quote + q + quote + " - still reading " + juce::String (unread) + " of "
                       + juce::String (total) + " presets.";

            juce::String text = "nothing matches " + quote + q + quote
                                + ". Descriptions and tags are searched too; type #tag to search tags only.";
            if (starFilter)
                text << " The star is lit, so only favorites were considered.";
            return text;
        }

        // Past maxSearchRows the text asks for another word.
        if (matchCount > maxSearchRows)
            return "showing the first " + juce::String (maxSearchRows) + " of " + juce::String (matchCount) + " matches - type another word.";

        juce::String text = juce::String (matchCount) + " match" + (matchCount == 1 ? "" : "es") + " for " + quote + q + quote
                            + " - the folder each one lives in is on the right.";
        if (unread > 0)
            text << " Still reading " << unread << " presets.";
        return text;
    }

    std::vector<BrowserMenus::BankTag> OVBankBrowser::collectBankTags() const
    {
        std::vector<BrowserMenus::BankTag> tags;
        const auto index = getIndex();
        if (index == nullptr)
            return tags;

        // Maps each folded tag to its slot in tags, so a tag seen again only raises its count, and
        // the first spelling seen is the one kept.
        std::map<juce::String, size_t> position;
        for (const auto& entry : index->entries)
        {
            for (const auto& tag : entry.tags)
            {
                const auto folded = PresetStore::foldForSearch (tag);
                if (folded.isEmpty())
                    continue;

                const auto found = position.find (folded);
                if (found == position.end())
                {
                    position.emplace (folded, tags.size());
                    tags.push_back ({ folded, 1, tag });
                }
                else
                {
                    ++tags[found->second].count;
                }
            }
        }

        // Most-used tags come first and ties go alphabetically ignoring case. The sort is stable,
        // so equal tags keep first-seen order.
        std::stable_sort (tags.begin(), tags.end(), [] (const BrowserMenus::BankTag& a, const BrowserMenus::BankTag& b)
        {
            if (a.count != b.count)
                return a.count > b.count;
            return a.folded.compareIgnoreCase (b.folded) < 0;
        });

        return tags;
    }
}
