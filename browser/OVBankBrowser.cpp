#include "browser/OVBankBrowser.h"

#include "browser/BankSearch.h"
#include "browser/BankWalker.h"
#include "browser/OVBankBar.h"
#include "core/ParamIDs.h"
#include "presets/BankFolders.h"
#include "presets/Favourites.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetFile.h"
#include "presets/SavePlanning.h"
#include "core/TextRules.h"
#include "platform/Platform.h"
#include "presets/BankDisk.h"
#include "platform/MillisecondClock.h"
#include "ui/Palette.h"
#include "ui/TooltipsEnabled.h"
#include "ui/Typefaces.h"

namespace vorn
{
    namespace
    {
        const juce::String presetExtension (".VORNPreset");
        constexpr int statusMs = 4000;
        constexpr int maxSearchRows = 500;

        bool samePath (const juce::String& a, const juce::String& b)
        {
            return Platform::equalsIgnoringCase (a, b);
        }

        bool samePath (const juce::File& a, const juce::File& b)
        {
            return samePath (a.getFullPathName(), b.getFullPathName());
        }

        /** A deadline that has passed: set, and the counter strictly beyond it. */
        bool hasPassed (juce::uint32 deadline)
        {
            return deadline != 0 && (int) (MillisecondClock::now() - deadline) > 0;
        }

        bool helpIsOff()
        {
            const auto& provider = tooltipsEnabledProvider();
            return provider != nullptr && ! provider();
        }

        /** "  ·  tags  ·  description", or "  (no description)" in place of the description. */
        juce::String infoTextFor (const juce::StringArray& tags, const juce::String& description)
        {
            const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
            juce::String text;
            if (! tags.isEmpty())
                text << dot << PresetStore::sanitiseText (tags.joinIntoString (", "));

            if (const auto shown = PresetStore::sanitiseText (description); shown.isNotEmpty())
                text << dot << shown;
            else
                text << "  (no description)";

            return text;
        }

        const juce::String unreadableInfo ("  (unreadable preset)");

        juce::String starGlyph (bool filled)
        {
            return filled ? juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")) : juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86"));
        }

        /** A click (a long press re-sent as a popup-menu click) handed to a list's model: on the
            row under it when there is one, else on the list's empty area. */
        void clickListAt (juce::ListBox& list, juce::ListBoxModel& model, const juce::MouseEvent& e)
        {
            const auto at = e.getEventRelativeTo (&list).getPosition();
            const auto row = list.getRowContainingPosition (at.x, at.y);
            if (juce::isPositiveAndBelow (row, model.getNumRows()))
                model.listBoxItemClicked (row, e);
            else
                model.backgroundClicked (e);
        }
    }

    int indexOfIgnoringCase (const juce::StringArray& list, const juce::String& text)
    {
        for (int i = 0; i < list.size(); ++i)
            if (samePath (list[i], text))
                return i;

        return -1;
    }

    //==============================================================================
    OVBankBrowser::OVBankBrowser (PluginProcessor& p) : processor (p)
    {
        setLookAndFeel (&laf);

        catModel.setOwner (this);
        cats.setModel (&catModel);
        files.setModel (this);

        // A long press on either list becomes a popup-menu click on the row under it (or on the
        // list's empty area), so it opens the same menu as a right-click.
        filesHold.onHold = [this] (const juce::MouseEvent& e) { clickListAt (files, *this, e); };
        filesHold.attachTo (files);
        catsHold.onHold = [this] (const juce::MouseEvent& e) { clickListAt (cats, catModel, e); };
        catsHold.attachTo (cats);

        cats.onKey = [this] (const juce::KeyPress& k) { return handleKey (k, &cats); };
        files.onKey = [this] (const juce::KeyPress& k) { return handleKey (k, &files); };
        searchBox.onKey = [this] (const juce::KeyPress& k) { return handleKey (k, &searchBox); };
        cats.onDragOverRow = [this] (int row)
        {
            if (row != dropRow)
            {
                dropRow = row;
                cats.repaint();
            }
        };
        cats.onItemDropped = [this] (const juce::String& description, int row) { handleDrop (description, row); };
        cats.acceptsPath = [] (const juce::String& path) { return isInsideBank (path); };
        cats.onSelectedRowChanged = [this] (int row)
        {
            folderListLast = true;
            if (row == 0)
            {
                showFavourites();
            }
            else if (row >= 2)
            {
                selectFolder (row - 2);
                clearSearch();
            }
        };
        files.onSelectedRowChanged = [this] (int row)
        {
            showInfo (row);
            loadRow (row, false);
        };
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);

        for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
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
        starButton.onClick = [this]
        {
            starFilter = starButton.getToggleState();
            if (view == 2)
            {
                runSearch();
                files.updateContent();
            }
            repaint();
        };
        tagsButton.onClick = [this]
        {
            auto* editor = findEditor();
            if (editor == nullptr)
                return;

            const auto row = files.getSelectedRow();
            if (! juce::isPositiveAndBelow (row, rows.size()))
            {
                setStatus ("Select a preset first; TAGS edits the tags of one preset.");
                return;
            }

            const auto file = rows[row];
            std::vector<InlineMenu::Item> items;
            juce::StringArray rowTags;
            buildTagMenu (file, items, rowTags);

            editor->showInlineMenu (tagsButton, { 0, tagsButton.getHeight() }, std::move (items),
                                     whileAlive ([file, rowTags] (OVBankBrowser& b, int id) { b.applyTagMenuResult (file, rowTags, id); }));
        };

        countLabel.setJustificationType (juce::Justification::centredRight);
        countLabel.setFont (uiFont (10.0f, false));
        countLabel.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (countLabel);

        // The bank operations (NEW FOLDER, SAVE, SAVE AS, RENAME, DELETE) attach to their
        // buttons from their own code; CLOSE is the browser's.
        attachOperationButtons();
        closeButton.onClick = [this] { closeLikeCloseButton(); };

        addChildComponent (scrim);
        scrim.setInterceptsMouseClicks (true, false);

        auto panelVisibility = [this] (juce::Component& panel, juce::Button& ok, juce::Button& cancel)
        {
            return [this, &panel, &ok, &cancel] (bool shown)
            {
                juce::ignoreUnused (panel);
                if (! shown)
                {
                    ok.setWantsKeyboardFocus (false);
                    cancel.setWantsKeyboardFocus (false);
                }
                captureBackdrop (isPanelShowing());
            };
        };
        auto panelToFront = [this]
        {
            if (! scrim.isVisible())
                return;

            if (warningPanel.isVisible())
                scrim.toBehind (&warningPanel);
            else if (savePanel.isVisible())
                scrim.toBehind (&savePanel);
        };

        savePanel.onVisibilityChanged = panelVisibility (savePanel, savePanel.okButton, savePanel.cancelButton);
        savePanel.onBroughtToFront = panelToFront;
        warningPanel.onVisibilityChanged = panelVisibility (warningPanel, warningPanel.okButton, warningPanel.cancelButton);
        warningPanel.onBroughtToFront = panelToFront;

        addChildComponent (savePanel);
        savePanel.cancelButton.onClick = [this] { closeSavePanel(); };
        savePanel.descriptionField.onTextChange = [this] { savePanel.updateDescriptionCounter(); };
        savePanel.tagsField.onTextChange = [this] { savePanel.updateTagsCounter(); };
        addChildComponent (warningPanel);

        for (auto* c : std::initializer_list<juce::Component*> { &cats, &files, &newFolderButton, &saveButton, &saveAsButton,
                                                                 &renameButton, &deleteButton, &closeButton,
                                                                 &savePanel.nameField, &savePanel.descriptionField,
                                                                 &searchBox, &tagsButton, &starButton, &savePanel.tagsField })
            c->addMouseListener (this, true);

        applyColours();

        if (processor.isBrowserInFavourites())
            view = 1;

        rebuildLists();
    }

    OVBankBrowser::~OVBankBrowser()
    {
        // The pass checks for the exit request before every entry and every read, so it ends
        // well within the wait; a pass stopped this way posts nothing. One blocked in the
        // system is left to end by itself, never killed.
        watcher.stopPolling (BankWatcher::stopTimeoutMs);
        stopTimer();
        processor.setBrowserInFavourites (view == 1);

        for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
        {
            if (list->getModel() != nullptr)
            {
                list->setModel (nullptr);
                list->repaint();
                list->updateContent();
            }
        }

        filesHold.detach();
        catsHold.detach();
        starButton.setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    std::array<juce::TextButton*, 6> OVBankBrowser::allButtons()
    {
        return { &newFolderButton, &saveButton, &saveAsButton, &renameButton, &deleteButton, &closeButton };
    }

    BrowserHost* OVBankBrowser::findEditor() const
    {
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
        return view == 1 ? "Favorites" : "Search";
    }

    //==============================================================================
    juce::Colour OVBankBrowser::contrastColour() const
    {
        const auto& p = palette();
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
        searchBox.setTextToShowWhenEmpty (searchBox.getTextToShowWhenEmpty(), p.textFaint);

        for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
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

        for (auto* label : { &savePanel.nameLabel, &savePanel.descriptionLabel, &savePanel.tagsLabel })
            label->setColour (juce::Label::textColourId, p.textDim);

        for (auto* field : { &savePanel.nameField, &savePanel.descriptionField, &savePanel.tagsField })
        {
            field->setColour (juce::TextEditor::backgroundColourId, p.fieldFillSoft);
            field->setColour (juce::TextEditor::outlineColourId, p.outline);
            field->setColour (juce::TextEditor::focusedOutlineColourId, p.accent);
            field->setColour (juce::CaretComponent::caretColourId, p.accentBright);
        }

        for (auto* ok : { static_cast<juce::Button*> (&savePanel.okButton), static_cast<juce::Button*> (&warningPanel.okButton) })
        {
            ok->setColour (juce::TextButton::buttonColourId, p.accentBright);
            ok->setColour (juce::TextButton::textColourOffId, contrastColour());
        }

        for (auto* cancel : { static_cast<juce::Button*> (&savePanel.cancelButton), static_cast<juce::Button*> (&warningPanel.cancelButton) })
        {
            cancel->setColour (juce::TextButton::buttonColourId, p.textDim);
            cancel->setColour (juce::TextButton::textColourOffId, p.text);
        }

        savePanel.updateDescriptionCounter();
        savePanel.updateTagsCounter();
    }

    //==============================================================================
    void OVBankBrowser::resized()
    {
        const auto W = getWidth();
        const auto H = getHeight();
        const auto u = (float) W / 720.0f;
        auto n = [u] (float x) { return juce::roundToInt (x * u); };

        auto inner = getLocalBounds().reduced (n (10.0f));

        auto top = inner.removeFromTop (n (22.0f));
        inner.removeFromTop (n (6.0f));
        countLabel.setBounds (top.removeFromRight (juce::jmin (top.getWidth(), n (90.0f))));
        top.removeFromRight (juce::jmin (top.getWidth(), n (8.0f)));
        starButton.setBounds (top.removeFromRight (juce::jmin (top.getWidth(), top.getHeight())));
        top.removeFromRight (juce::jmin (top.getWidth(), n (8.0f)));
        tagsButton.setBounds (top.removeFromRight (juce::jmin (top.getWidth(), n (90.0f))));
        top.removeFromRight (juce::jmin (top.getWidth(), n (8.0f)));
        searchBox.setBounds (top);

        const auto searchFont = uiFont (15.0f * u, false);
        searchBox.setFont (searchFont);
        searchBox.applyFontToAllText (searchFont);
        {
            const auto border = searchBox.getBorder();
            const auto fontHeight = searchFont.getHeight();
            auto indent = 4;
            if ((float) (4 + border.getTop()) + std::ceil (fontHeight) > (float) (searchBox.getHeight() - border.getBottom()))
                indent = juce::jmax (0, (int) (((float) (searchBox.getHeight() - border.getTop() - border.getBottom()) - fontHeight) / 2.0f));
            searchBox.setIndents (searchBox.getLeftIndent(), indent);
        }

        countLabel.setFont (uiFont (10.0f * u, false));

        auto buttonRow = inner.removeFromBottom (juce::jmin (inner.getHeight(), n (24.0f)));
        inner.removeFromBottom (juce::jmin (inner.getHeight(), n (6.0f)));
        inner.removeFromBottom (juce::jmin (inner.getHeight(), n (38.0f)));
        inner.removeFromBottom (juce::jmin (inner.getHeight(), n (6.0f)));

        const auto gap = n (6.0f);
        const auto buttonWidth = juce::jmax (0, (buttonRow.getWidth() - 5 * gap) / 6);
        for (auto* button : allButtons())
        {
            button->setBounds (buttonRow.removeFromLeft (juce::jmin (buttonRow.getWidth(), buttonWidth)));
            buttonRow.removeFromLeft (juce::jmin (buttonRow.getWidth(), gap));
        }

        cats.setBounds (inner.removeFromLeft (juce::jmin (inner.getWidth(), n (190.0f))));
        inner.removeFromLeft (juce::jmin (inner.getWidth(), n (8.0f)));
        files.setBounds (inner);

        const auto rowHeight = juce::jmax (1, juce::roundToInt (24.0f * u));
        for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
        {
            list->setRowHeight (rowHeight);
            list->getViewport()->setSingleStepSizes (20, rowHeight);
            list->updateContent();
        }

        savePanel.setBounds (W / 6, H / 8, juce::jmax (0, W - 2 * (W / 6)), juce::jmax (0, H - 2 * (H / 8)));

        if (scrim.isVisible())
            captureBackdrop (true);

        warningPanel.setBounds (juce::roundToInt (0.1 * W), juce::roundToInt (0.3 * H),
                                juce::roundToInt (0.8 * W), juce::roundToInt (0.4 * H));
    }

    juce::Rectangle<int> OVBankBrowser::statusStripArea() const
    {
        const auto u = (float) getWidth() / 720.0f;
        auto n = [u] (float x) { return juce::roundToInt (x * u); };

        auto area = getLocalBounds().reduced (n (10.0f));
        area.removeFromBottom (juce::jmin (area.getHeight(), n (30.0f)));
        return area.removeFromBottom (juce::jmin (area.getHeight(), n (38.0f)));
    }

    juce::String OVBankBrowser::shownStatusText() const
    {
        if (statusUntil != 0 && statusMessage.isNotEmpty())
            return statusMessage;
        if (hint.isNotEmpty())
            return hint;
        if (infoLine.isNotEmpty())
            return infoLine;

        return statusText();
    }

    void OVBankBrowser::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto u = (float) getWidth() / 720.0f;
        auto n = [u] (float x) { return juce::roundToInt (x * u); };

        const auto bounds = getLocalBounds().toFloat();
        g.setColour (p.aboutFill);
        g.fillRoundedRectangle (bounds, 8.0f * u);
        g.setColour (p.outline);
        g.drawRoundedRectangle (bounds, 8.0f * u, 1.4f * u);

        const auto strip = statusStripArea();
        g.setColour (p.barFill);
        g.fillRoundedRectangle (strip.toFloat(), 4.0f * u);

        g.setColour (p.barText);
        g.setFont (uiFont (15.0f * u, false));
        const auto textArea = strip.withTrimmedLeft (n (10.0f)).withTrimmedRight (n (10.0f))
                                   .withTrimmedTop (n (4.0f)).withTrimmedBottom (n (4.0f));
        g.drawFittedText (shownStatusText(), textArea, juce::Justification::centredLeft, 2);
    }

    //==============================================================================
    void OVBankBrowser::setStatus (const juce::String& message)
    {
        // Messages quote names and tags from files, which may hold control and direction
        // characters; what reaches the strip or the help bar never does.
        const auto text = PresetStore::sanitiseText (message);
        if (! isVisible())
        {
            if (onStatus != nullptr)
                onStatus (text);
            return;
        }

        statusMessage = text;
        statusUntil = MillisecondClock::deadlineAfter (statusMs);
        repaint();

        if (savePanel.isVisible())
        {
            panelStatusUntil = MillisecondClock::deadlineAfter (statusMs);
            savePanel.setPanelStatus (text);
        }
    }

    juce::String OVBankBrowser::missingFileText (const juce::File& file, const juce::String& consequence)
    {
        return BankOperations::missingFileText (file, consequence);
    }

    void OVBankBrowser::timerCallback()
    {
        if (savePanel.isVisible())
        {
            updatePanelHints();
        }
        else
        {
            updateHints();
            panelStatusUntil = 0;
            savePanel.setPanelStatus ({});
        }

        if (hasPassed (statusUntil))
        {
            statusUntil = 0;
            statusMessage.clear();
            repaint();
        }

        if (rowsFromIndex && view == 0 && ! savePanel.isVisible() && ! diskQueries.isStuck())
        {
            const auto keep = selectedRowPath();
            selectFolder (selectedFolder);
            selectRowsWithPath (keep);
        }

        watcher.tick();
    }

    void OVBankBrowser::favouritesTick()
    {
        if (view != 1 || savePanel.isVisible())
            return;

        const auto before = favouriteKeys;
        reloadFavourites();
        if (favouriteKeys == before)
            return;

        const auto keep = selectedRowPath();
        showFavourites();
        files.updateContent();
        selectRowsWithPath (keep);
        cats.repaint();
    }

    void OVBankBrowser::bankIndexReplaced()
    {
        if (view == 2 && ! savePanel.isVisible())
        {
            const auto keep = selectedRowPath();
            runSearch();
            files.updateContent();
            selectRowsWithPath (keep);
        }

        repaint();
    }

    //==============================================================================
    juce::String OVBankBrowser::hoverRowText (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        const auto name = shownName (file);
        auto withName = [&name] (const juce::String& info) { return name.isEmpty() ? info : name + info; };

        // The file is asked with a bound (the timer asks for the row under the pointer four
        // times a second); without an answer, what the last index read of it, or the name.
        const auto m = diskQueries.lastWriteMs (file);
        const auto index = getIndex();
        const auto* entry = index != nullptr ? index->find (path) : nullptr;
        if (entry != nullptr && entry->read && (! m.has_value() || entry->modifiedMs == *m))
            return withName (entry->parsed ? infoTextFor (entry->tags, entry->description) : unreadableInfo);

        if (! m.has_value())
            return name;

        auto& cached = hoverInfoCache[path];
        if (cached.text.isEmpty() || cached.modifiedMs != *m)
        {
            const auto read = diskQueries.readPreset (file);
            if (! read.has_value())
                return name;

            cached.modifiedMs = *m;
            cached.text = read->parsed ? infoTextFor (read->record.tags, read->record.note) : unreadableInfo;
        }

        return withName (cached.text);
    }

    juce::String OVBankBrowser::hintAt (juce::Point<int> position)
    {
        if (files.isVisible() && files.getBounds().contains (position))
        {
            const auto local = position - files.getPosition();
            const auto row = files.getRowContainingPosition (local.x, local.y);
            if (juce::isPositiveAndBelow (row, rows.size()))
                return hoverRowText (rows[row]);
        }

        if (helpIsOff())
            return {};

        auto* under = getComponentAt (position);
        auto over = [under] (juce::Component& c) { return c.isVisible() && under != nullptr && (under == &c || c.isParentOf (under)); };

        if (over (cats))
            return "Click a folder to show its presets. Drag a preset onto a folder to move it. Right-click to add, rename, or delete.";
        if (over (files))
        {
            if (view == 1)
                return "Starred presets from across the bank. Click a preset's star to unstar it.";
            if (view == 2)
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
        const auto newHint = hintAt (getMouseXYRelative());
        if (newHint != hint)
        {
            hint = newHint;
            repaint();
        }
    }

    //==============================================================================
    void OVBankBrowser::closeLikeCloseButton()
    {
        setVisible (false);
        stopTimer();
        clearSearch();
        savePanel.setVisible (false);
        warningPanel.setVisible (false);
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
        rebuildLists();
        toFront (true);
        grabKeyboardFocus();

        const auto loaded = processor.getLoadedFile();
        if (loaded != juce::File() && ! diskQueries.isFolder (loaded).value_or (false))
        {
            if (view == 0)
                showFolderOf (loaded);

            if (selectFileRow (loaded.getFullPathName()))
                noteNeighbours (files.getSelectedRow());
        }

        files.grabKeyboardFocus();
        folderListLast = false;
        showInfo (files.getSelectedRow());

        startTimer (250);
        watcher.startPass();
    }

    void OVBankBrowser::stepPreset (int delta)
    {
        const bool hidden = ! isVisible();
        if (hidden)
            rebuildLists();

        if (view == 0 && hidden)
        {
            const auto loaded = processor.getLoadedFile();
            if (loaded != juce::File() && ! diskQueries.isFolder (loaded).value_or (false))
            {
                bool listed = false;
                for (const auto& f : rows)
                    listed = listed || samePath (f, loaded);

                if (! listed)
                    showFolderOf (loaded);
            }
        }

        if (view == 0)
        {
            stepThroughBank (delta);
            return;
        }

        const auto m = rows.size();
        if (m == 0)
        {
            setStatus (viewTitle() + " is empty. Pick a folder.");
            return;
        }

        int c = -1;
        const auto loaded = processor.getLoadedFile();
        if (loaded != juce::File())
            for (int i = 0; i < m; ++i)
                if (samePath (rows[i], loaded))
                    c = i;

        const auto name = PresetStore::sanitiseText (currentName);
        if (c < 0 && name.isNotEmpty())
            for (int i = 0; i < m; ++i)
                if (isSamePresetName (name, rows[i].getFullPathName()))
                    c = i;

        int target;
        if (c >= 0)
        {
            noteNeighbours (c);
            target = c + delta;
        }
        else
        {
            int pRow = -1, qRow = -1;
            if (anchorScope.isNotEmpty() && anchorScope == stepScopeKey())
            {
                for (int i = 0; i < m; ++i)
                {
                    if (prevAnchor.isNotEmpty() && samePath (rows[i].getFullPathName(), prevAnchor))
                        pRow = i;
                    if (nextAnchor.isNotEmpty() && samePath (rows[i].getFullPathName(), nextAnchor))
                        qRow = i;
                }
            }

            if (delta < 0)
            {
                if (pRow >= 0)
                {
                    loadRow (pRow, false);
                    return;
                }
                target = qRow < 0 ? m - 1 : qRow - 1;
            }
            else
            {
                if (qRow >= 0)
                {
                    loadRow (qRow, false);
                    return;
                }
                if (pRow < 0)
                {
                    loadRow (0, false);
                    return;
                }
                target = pRow + 1;
            }
        }

        if (target < 0)
            target = m - 1;
        else if (target >= m)
            target = 0;

        loadRow (target, false);
    }

    void OVBankBrowser::noteOwnDelete (const juce::File& file, const juce::String& name)
    {
        processor.clearLoadedPreset();
        processor.setMissingLoadedPath (file, name);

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
        return handleKey (key, nullptr);
    }

    bool OVBankBrowser::handleKey (const juce::KeyPress& key, juce::Component* source)
    {
        if (! isVisible())
            return false;

        const bool warning = warningPanel.isVisible();
        const bool saving = savePanel.isVisible();

        if (warning || saving)
        {
            if (key.getKeyCode() == juce::KeyPress::tabKey
                && (key.getModifiers().withoutMouseButtons() == juce::ModifierKeys()
                    || key.getModifiers().withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::shiftModifier)))
            {
                const bool forward = ! key.getModifiers().isShiftDown();
                if (auto* next = focusNextInPanel (juce::Component::getCurrentlyFocusedComponent(), forward))
                {
                    if (dynamic_cast<juce::Button*> (next) != nullptr)
                        next->setWantsKeyboardFocus (true);
                    next->grabKeyboardFocus();
                }
                return true;
            }

            if (warning)
            {
                if (key == juce::KeyPress::escapeKey)
                    warningPanel.runCancel();
                else if (key == juce::KeyPress::returnKey && warningPanel.onOk != nullptr)
                    warningPanel.runOk();

                return true;
            }

            if (key == juce::KeyPress::escapeKey)
            {
                closeSavePanel();
            }
            else if (key == juce::KeyPress::returnKey)
            {
                if (auto action = savePanel.okButton.onClick)
                    action();
            }

            return true;
        }

        if (key == juce::KeyPress::escapeKey)
        {
            if (source == &searchBox && searchBox.getText().isNotEmpty())
                clearSearch();
            else
                closeLikeCloseButton();

            return true;
        }

        return handleListKey (key, source);
    }

    //==============================================================================
    // Input: the key map beyond the panels, focus, the click outside, drag and drop, and the
    // two context menus.

    bool OVBankBrowser::keyStateChanged (bool)
    {
        return isVisible() && isPanelShowing();
    }

    bool OVBankBrowser::handleListKey (const juce::KeyPress& key, juce::Component* source)
    {
        const auto code = key.getKeyCode();
        const auto mods = key.getModifiers().withoutMouseButtons();
        auto plain = [&] (int keyCode) { return code == keyCode && mods == juce::ModifierKeys(); };

        if (source == &searchBox)
        {
            if (plain (juce::KeyPress::returnKey) || plain (juce::KeyPress::downKey))
            {
                focusResults (true);
                return true;
            }

            return false;
        }

        const bool isS = code < 256 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == 's';
        if (isS && mods == juce::ModifierKeys (juce::ModifierKeys::ctrlModifier))
        {
            doSave (false);
            return true;
        }

        if (isS && mods == juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier))
        {
            doSave (true);
            return true;
        }

        if (plain (juce::KeyPress::deleteKey) || plain (juce::KeyPress::backspaceKey))
        {
            // Delete in the folder list takes the folder, and so does Delete in an empty preset list.
            if (source == &cats)
                folderListLast = true;
            else if (source == &files)
                folderListLast = rows.isEmpty();

            doDelete();
            return true;
        }

        if (source == &files)
        {
            if (plain (juce::KeyPress::upKey))
            {
                if (view == 2 && (files.getSelectedRow() == 0 || rows.isEmpty()))
                {
                    searchBox.grabKeyboardFocus();
                    return true;
                }

                return false;
            }

            if (plain (juce::KeyPress::returnKey))
            {
                loadRow (files.getSelectedRow(), true);
                return true;
            }

            if (plain (juce::KeyPress::leftKey))
            {
                if (cats.getSelectedRow() < 0)
                    cats.selectRow (categoryRowForView());

                cats.grabKeyboardFocus();
                folderListLast = true;
                files.deselectAllRows();
                return true;
            }

            return false;
        }

        if (source == &cats)
        {
            if (plain (juce::KeyPress::rightKey) || plain (juce::KeyPress::returnKey))
            {
                focusResults (true);
                loadRow (files.getSelectedRow(), false);
                return true;
            }
        }

        return false;
    }

    int OVBankBrowser::categoryRowForView() const
    {
        return view == 1 ? 0 : view == 2 ? 1 : selectedFolder + 2;
    }

    void OVBankBrowser::focusCategories()
    {
        if (cats.getSelectedRow() < 0)
            cats.selectRow (categoryRowForView());

        cats.grabKeyboardFocus();
        folderListLast = true;
    }

    void OVBankBrowser::focusResults (bool selectFirst)
    {
        if (selectFirst && files.getSelectedRow() < 0 && ! rows.isEmpty())
            files.selectRow (0);

        files.grabKeyboardFocus();
        folderListLast = false;
        showInfo (files.getSelectedRow());
    }

    void OVBankBrowser::syncOutsideCatcher()
    {
        auto* parent = getParentComponent();

        if (isVisible() && parent != nullptr)
        {
            catcher.stopWaiting();
            catcher.guardUntil = 0;

            const bool added = catcher.getParentComponent() != parent;
            const bool shown = ! catcher.isVisible();
            if (added)
                parent->addChildComponent (catcher);

            catcher.setBounds (parent->getLocalBounds());
            catcher.setVisible (true);

            if (added || shown)
            {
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

        catcher.stopWaiting();
        catcher.guardUntil = 0;
        catcher.setVisible (false);
    }

    //==============================================================================
    bool OVBankBrowser::isInsideBank (const juce::String& path)
    {
        return BankDisk::pathLiesInside (path, PresetStore::bankRoot());
    }

    void OVBankBrowser::handleDrop (const juce::String& description, int row)
    {
        const bool isFolder = CatListBox::isFolderDescription (description);
        const auto path = CatListBox::pathOf (description);

        // The folder list only accepts these; a drop from anywhere else changes nothing.
        if (! isInsideBank (path))
        {
            setStatus ("Only presets and folders of the preset bank can be dropped here. Nothing was changed.");
            return;
        }

        const juce::File file (path);
        const auto name = baseName (file);

        if (row == 0)
        {
            if (isFolder)
            {
                setStatus ("Folders cannot be favorites. Star the presets inside it instead.");
                return;
            }

            if (! file.existsAsFile())
            {
                setStatus ("\"" + name + "\" is gone (deleted or moved outside " + ParamIDs::productName + "). It was not starred.");
                markGone (file);
                rebuildLists();
                return;
            }

            const auto key = PresetStore::favouriteKeyFor (file);
            if (key.isNotEmpty() && indexOfIgnoringCase (PresetStore::loadFavourites(), key) >= 0)
            {
                setStatus ("\"" + name + "\" is already a favorite. Click its star to remove it.");
                return;
            }

            bool starred = false;
            if (toggleFavourite (file, starred))
                setStatus ("\"" + name + "\" is now a favorite; the file did not move.");
            return;
        }

        if (row == 1)
        {
            setStatus ("Search is a view, not a place. Drop it on a folder, or on Favorites to star it.");
            return;
        }

        // Any other row, -1 below the last one included: the moves check the index themselves.
        if (isFolder)
            moveFolder (path, row - 2);
        else
            movePreset (path, row - 2);
    }

    //==============================================================================
    void OVBankBrowser::backgroundClicked (const juce::MouseEvent& e)
    {
        if (e.mods.isPopupMenu())
            showFileMenu (-1, e);
    }

    std::vector<InlineMenu::Item> OVBankBrowser::buildFileMenuItems (int row) const
    {
        const bool valid = juce::isPositiveAndBelow (row, rows.size());

        juce::String header;
        if (valid)
            header = shownName (rows[row]);
        else if (view == 1 || view == 2)
            header = viewTitle();
        else if (juce::isPositiveAndBelow (selectedFolder, folders.size()))
            header = folders[selectedFolder].getFileName();

        const auto fileManager = Platform::fileManagerName();

        return {
            InlineMenu::makeHeader (header),
            InlineMenu::makeItem (1, "Load preset", valid),
            InlineMenu::makeSeparator(),
            InlineMenu::makeItem (2, "Save here...", view == 0),
            InlineMenu::makeItem (3, "Rename...", valid),
            InlineMenu::makeItem (7, "Edit description and tags...", valid),
            InlineMenu::makeItem (8, "Tags", valid),
            InlineMenu::makeItem (4, "Delete", valid),
            InlineMenu::makeSeparator(),
            InlineMenu::makeItem (6, "Save these settings as the startup default"),
            InlineMenu::makeSeparator(),
            InlineMenu::makeItem (5, "Show in " + fileManager),
        };
    }

    void OVBankBrowser::showFileMenu (int row, const juce::MouseEvent& e)
    {
        FileMenuContext context;
        context.valid = juce::isPositiveAndBelow (row, rows.size());
        context.file = context.valid ? rows[row] : juce::File();
        if (view == 1 || view == 2)
            context.folder = PresetStore::bankRoot();
        else if (juce::isPositiveAndBelow (selectedFolder, folders.size()))
            context.folder = folders[selectedFolder];
        context.press = ListPress (e, files);

        showMenuAt (e, buildFileMenuItems (row), whileAlive ([context] (OVBankBrowser& b, int id) { b.handleFileMenuResult (id, context); }));
    }

    std::function<void (int)> OVBankBrowser::whileAlive (std::function<void (OVBankBrowser&, int)> handler)
    {
        return [safe = juce::Component::SafePointer<OVBankBrowser> (this), handler = std::move (handler)] (int id)
        {
            if (auto* b = safe.getComponent())
                handler (*b, id);
        };
    }

    bool OVBankBrowser::reselectForMenu (const juce::File& file, const juce::String& consequence)
    {
        // The list may have been rebuilt while the menu was open: act on the preset the menu was
        // opened for, at whatever row it has now, or say that it is gone.
        for (int i = 0; i < rows.size(); ++i)
        {
            if (samePath (rows[i], file))
            {
                if (files.getSelectedRow() != i || files.getNumSelectedRows() != 1)
                    files.selectRow (i);

                folderListLast = false;
                return true;
            }
        }

        if (file.existsAsFile())
            setStatus ("\"" + baseName (file) + "\" is no longer in this list; " + consequence + ".");
        else
            setStatus (missingFileText (file, consequence));

        return false;
    }

    bool OVBankBrowser::presetStillThere (const juce::File& file, const juce::String& consequence)
    {
        if (file.existsAsFile())
            return true;

        setStatus (missingFileText (file, consequence));
        markGone (file);
        rebuildLists();
        return false;
    }

    bool OVBankBrowser::folderStillThere (const juce::File& folder, const juce::String& consequence)
    {
        if (folder.isDirectory())
            return true;

        reportFolderGone (folder, consequence);
        return false;
    }

    void OVBankBrowser::reportFolderGone (const juce::File& folder, const juce::String& consequence)
    {
        setStatus ("The folder \"" + folder.getFileName() + "\" is gone (renamed, moved or deleted outside " + ParamIDs::productName
                   + "). " + consequence);

        if (! folder.isDirectory() && ! samePath (folder, PresetStore::bankRoot()))
            excludeFolder (folder);

        rebuildLists();
    }

    void OVBankBrowser::handleFileMenuResult (int id, const FileMenuContext& context)
    {
        switch (id)
        {
            case 1:
                if (context.valid)
                {
                    int i = -1;
                    for (int r = 0; r < rows.size() && i < 0; ++r)
                        if (samePath (rows[r], context.file))
                            i = r;

                    if (i < 0)
                        setStatus (missingFileText (context.file, "nothing loaded"));
                    else
                        loadRow (i, true);
                }
                break;

            case 2:
                doSave (true);
                break;

            case 3:
                if (context.valid && reselectForMenu (context.file, "nothing renamed"))
                    doRename();
                break;

            case 4:
                if (context.valid && reselectForMenu (context.file, "nothing deleted"))
                    doDelete();
                break;

            case 5:
                if (context.valid ? presetStillThere (context.file, "nothing shown")
                                  : folderStillThere (context.folder, "Nothing was shown."))
                    revealInFileManager (context.valid ? context.file : context.folder);
                break;

            case 6:
                saveAsStartupDefault();
                break;

            case 7:
                if (context.valid && reselectForMenu (context.file, "nothing changed"))
                    doEditMetadata();
                break;

            case 8:
                if (context.valid && presetStillThere (context.file, "nothing changed"))
                {
                    // The tag menu opens where the file menu did.
                    std::optional<juce::Point<int>> anchor;
                    if (auto* editor = findEditor())
                        anchor = editor->lastInlineMenuAnchorIn (files);

                    const auto event = anchor.has_value() ? context.press.toEventAt (anchor->toFloat()) : context.press.toEvent();
                    if (event.has_value())
                        showTagMenu (context.file, *event);
                }
                break;

            default:
                break;
        }
    }

    std::vector<InlineMenu::Item> OVBankBrowser::buildCatMenuItems (int row) const
    {
        const auto fileManager = Platform::fileManagerName();

        if (row == 0 || row == 1)
            return { InlineMenu::makeHeader (row == 0 ? "Favorites" : "Search"),
                     InlineMenu::makeItem (4, "Show preset bank in " + fileManager) };

        const bool isFolder = row >= 3 && row - 2 < folders.size();
        const auto folder = isFolder ? folders[row - 2] : juce::File();

        std::vector<InlineMenu::Item> items { InlineMenu::makeHeader (isFolder ? folder.getFileName() : juce::String ("Preset bank")),
                                              InlineMenu::makeItem (1, "New folder...") };
        if (isFolder)
        {
            const auto presets = countContents (folder).presets;
            items.push_back (InlineMenu::makeItem (2, "Rename folder..."));
            items.push_back (InlineMenu::makeItem (3, presets > 0 ? "Delete folder (" + juce::String (presets) + " presets)..."
                                                                  : juce::String ("Delete folder...")));
        }

        items.push_back (InlineMenu::makeSeparator());
        items.push_back (InlineMenu::makeItem (4, "Show in " + fileManager));
        return items;
    }

    void OVBankBrowser::showCatMenu (int row, const juce::MouseEvent& e)
    {
        CatMenuContext context;
        context.isFolder = row >= 3 && row - 2 < folders.size();
        context.folder = context.isFolder ? folders[row - 2] : juce::File();

        showMenuAt (e, buildCatMenuItems (row), whileAlive ([context] (OVBankBrowser& b, int id) { b.handleCatMenuResult (id, context); }));
    }

    void OVBankBrowser::handleCatMenuResult (int id, const CatMenuContext& context)
    {
        switch (id)
        {
            case 1:
                if (context.isFolder)
                {
                    // The new folder goes inside the folder the menu was opened on, wherever a
                    // rebuild put its row meanwhile.
                    const auto i = context.folder.isDirectory() ? folderIndexOf (context.folder.getFullPathName()) : -1;
                    if (i < 0)
                    {
                        reportFolderGone (context.folder, "Nothing was created.");
                        return;
                    }

                    if (view != 0 || selectedFolder != i)
                        selectFolder (i);

                    cats.selectRow (i + 2);
                }

                doNewFolder();
                break;

            case 2:
                if (context.isFolder && folderStillThere (context.folder, "Nothing was renamed."))
                    doRenameFolder (context.folder);
                break;

            case 3:
                if (context.isFolder)
                    deleteFolder (context.folder);
                break;

            case 4:
            {
                const auto folder = context.isFolder ? context.folder : PresetStore::bankRoot();
                if (folderStillThere (folder, "Nothing was shown."))
                    revealInFileManager (folder);
                break;
            }

            default:
                break;
        }
    }

    void OVBankBrowser::revealInFileManager (const juce::File& fileOrFolder)
    {
        if (fileOrFolder.getFullPathName().isEmpty())
            return;

        // The desktop's file manager cannot be asked to point at one file: it opens the folder.
        const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();
        Platform::openWithSystemHandler (folder.getFullPathName());
    }

    //==============================================================================
    // Panels.

    void OVBankBrowser::resetSavePanel()
    {
        savePanel.setVisible (false);
        warningPanel.setVisible (false);
        renameMode = metadataMode = folderMode = false;
        renameFolderSource.clear();
        newFolderParent.clear();

        savePanel.nameField.setReadOnly (false);
        savePanel.nameField.setColour (juce::TextEditor::textColourId, palette().text);
        savePanel.nameField.clear();
        savePanel.nameLabel.setText ("NAME", juce::dontSendNotification);
        for (auto* c : std::initializer_list<juce::Component*> { &savePanel.descriptionLabel, &savePanel.descriptionField,
                                                                 &savePanel.descriptionCounter, &savePanel.tagsLabel,
                                                                 &savePanel.tagsField, &savePanel.tagsCounter })
            c->setVisible (true);
        savePanel.descriptionField.clear();
        savePanel.tagsField.clear();
        savePanel.updateDescriptionCounter();
        savePanel.updateTagsCounter();
        savePanel.setModeNote ({});
        savePanel.okButton.onClick = nullptr;
    }

    void OVBankBrowser::openSavePanel (const PanelSetup& setup)
    {
        openSavePanel (bankOps.panelFor (setup.mode, setup.subject), setup.onOk);
    }

    void OVBankBrowser::openSavePanel (const PanelOpening& opening, std::function<void()> onOk)
    {
        resetSavePanel();

        // Only the flags and paths: every text comes from the opening as it is.
        switch (opening.mode)
        {
            case PanelMode::save:
            case PanelMode::saveAs:         break;
            case PanelMode::renamePreset:   renameMode = true; break;
            case PanelMode::metadata:       metadataMode = true; break;
            case PanelMode::newFolder:      folderMode = true; newFolderParent = opening.folder.getFullPathName(); break;
            case PanelMode::renameFolder:   folderMode = true; renameFolderSource = opening.folder.getFullPathName(); break;
        }

        savePanel.nameLabel.setText (opening.title, juce::dontSendNotification);
        savePanel.nameField.setText (opening.nameText, false);
        if (! opening.nameEditable)
        {
            const auto faint = palette().labelFaint;
            savePanel.nameField.setReadOnly (true);
            savePanel.nameField.setColour (juce::TextEditor::textColourId, faint);
            savePanel.nameField.applyColourToAllText (faint);
        }

        for (auto* c : std::initializer_list<juce::Component*> { &savePanel.descriptionLabel, &savePanel.descriptionField,
                                                                 &savePanel.descriptionCounter, &savePanel.tagsLabel,
                                                                 &savePanel.tagsField, &savePanel.tagsCounter })
            c->setVisible (opening.showDescriptionAndTags);

        savePanel.descriptionField.setText (opening.description, false);
        savePanel.tagsField.setText (opening.tags, false);
        savePanel.setModeNote (opening.hint);

        savePanel.updateDescriptionCounter();
        savePanel.updateTagsCounter();
        savePanel.okButton.onClick = std::move (onOk);

        savePanel.resized();
        savePanel.setVisible (true);
        savePanel.toFront (true);
        (opening.focusOnName ? savePanel.nameField : savePanel.descriptionField).grabKeyboardFocus();
    }

    void OVBankBrowser::closeSavePanel()
    {
        savePanel.setVisible (false);
        renameMode = metadataMode = folderMode = false;
    }

    void OVBankBrowser::confirm (const juce::String& text, std::function<void()> action)
    {
        savePanel.setVisible (false);
        warningPanel.resized();
        warningPanel.repaint();

        juce::Component::SafePointer<WarningInlinePanel> panel (&warningPanel);
        warningPanel.onOk = [panel, action]
        {
            if (panel != nullptr)
                panel->setVisible (false);
            if (action != nullptr)
                action();
        };
        warningPanel.onCancel = [panel]
        {
            if (panel != nullptr)
                panel->setVisible (false);
        };

        warningPanel.setVisible (true);
        warningPanel.question = text;
        warningPanel.repaint();
        warningPanel.toFront (true);
    }

    bool OVBankBrowser::isPanelShowing() const
    {
        return warningPanel.isVisible() || savePanel.isVisible();
    }

    juce::Component* OVBankBrowser::focusNextInPanel (juce::Component* focused, bool forward)
    {
        std::vector<juce::Component*> order;
        auto byX = [] (juce::Component* a, juce::Component* b)
        {
            if (b->getX() < a->getX())
                std::swap (a, b);
            return std::vector<juce::Component*> { a, b };
        };

        if (warningPanel.isVisible())
        {
            order = byX (&warningPanel.okButton, &warningPanel.cancelButton);
        }
        else if (savePanel.isVisible())
        {
            for (auto* field : { &savePanel.nameField, &savePanel.descriptionField, &savePanel.tagsField })
                if (field->isVisible() && field->isEnabled() && ! field->isReadOnly())
                    order.push_back (field);

            for (auto* button : byX (&savePanel.okButton, &savePanel.cancelButton))
                if (button->isVisible() && button->isEnabled())
                    order.push_back (button);
        }
        else
        {
            return nullptr;
        }

        if (order.empty())
            return nullptr;

        const auto count = (int) order.size();
        for (int i = 0; i < count; ++i)
            if (focused != nullptr && (order[(size_t) i] == focused || order[(size_t) i]->isParentOf (focused)))
                return order[(size_t) ((forward ? i + 1 : i + count - 1) % count)];

        return forward ? order.front() : order.back();
    }

    juce::String OVBankBrowser::panelHelpText (int kind)
    {
        switch (kind)
        {
            case 0: return "The name of the new preset. It is also its file name.";
            case 1: return "The folder is created inside whichever folder is selected on the left.";
            case 2: return "Edit the description and tags here. Use Rename to change the name.";
            case 3: return "Up to " + juce::String (PresetStore::maxDescriptionCharacters)
                           + " characters, read in the browser before loading.";
            case 5: return "Up to " + juce::String (PresetStore::maxTags) + " tags, " + juce::String (PresetStore::maxTagCharacters)
                           + " characters each, comma separated. Search #warm to find them.";
            default: return {};
        }
    }

    void OVBankBrowser::updatePanelHints()
    {
        if (panelStatusUntil != 0)
        {
            if (! hasPassed (panelStatusUntil))
                return;

            panelStatusUntil = 0;
        }

        juce::String text;
        if (! helpIsOff())
        {
            auto under = [] (juce::TextEditor& field) { return field.isVisible() && field.isMouseOver (true); };

            if (under (savePanel.nameField))
                text = panelHelpText (folderMode ? 1 : metadataMode ? 2 : 0);
            else if (under (savePanel.descriptionField))
                text = panelHelpText (3);
            else if (under (savePanel.tagsField))
                text = panelHelpText (5);
        }

        savePanel.setPanelStatus (text);
    }

    void OVBankBrowser::captureBackdrop (bool show)
    {
        juce::Component* panel = warningPanel.isVisible() ? static_cast<juce::Component*> (&warningPanel)
                               : savePanel.isVisible()    ? static_cast<juce::Component*> (&savePanel)
                                                          : nullptr;

        if (! show || panel == nullptr)
        {
            scrim.setVisible (false);
            scrim.snapshot = {};
            return;
        }

        const auto W = getWidth();
        const auto H = getHeight();
        juce::Image full (juce::Image::ARGB, juce::jmax (1, W), juce::jmax (1, H), true);
        {
            juce::Graphics g (full);
            paint (g);

            for (auto* child : getChildren())
            {
                if (! child->isVisible() || child == &savePanel || child == &warningPanel || child == &scrim)
                    continue;

                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (child->getPosition());
                child->paintEntireComponent (g, true);
            }

            paintOverChildren (g);
        }

        auto small = full.rescaled (juce::jmax (1, W / 4), juce::jmax (1, H / 4), juce::Graphics::highResamplingQuality);
        juce::ImageConvolutionKernel kernel (5);
        kernel.createGaussianBlur (2.0f);
        juce::Image blurred (juce::Image::ARGB, small.getWidth(), small.getHeight(), true);
        kernel.applyToImage (blurred, small, small.getBounds());

        scrim.snapshot = blurred;
        scrim.hole = panel->getBounds();
        scrim.setBounds (getLocalBounds());
        scrim.setVisible (true);
        scrim.toBehind (panel);
        scrim.repaint();
    }

    //==============================================================================
    // Views and lists.

    juce::String OVBankBrowser::selectedRowPath() const
    {
        const auto row = files.getSelectedRow();
        return juce::isPositiveAndBelow (row, rows.size()) ? rows[row].getFullPathName() : juce::String();
    }

    void OVBankBrowser::selectRowsWithPath (const juce::String& path)
    {
        files.deselectAllRows();
        if (path.isEmpty())
            return;

        for (int i = 0; i < rows.size(); ++i)
            if (samePath (rows[i].getFullPathName(), path))
                files.selectRow (i, true, false);
    }

    void OVBankBrowser::rebuildLists()
    {
        rebuildListsWith (nullptr);
    }

    void OVBankBrowser::rebuildListsFromPass (const BankIndex& pass)
    {
        rebuildListsWith (&pass);
    }

    void OVBankBrowser::rebuildListsWith (const BankIndex* pass)
    {
        const auto keptFolder = juce::isPositiveAndBelow (selectedFolder, folders.size()) ? folders[selectedFolder].getFullPathName()
                                                                                          : juce::String();
        const auto keptPreset = selectedRowPath();

        folders.clearQuick();
        rows.clearQuick();
        hoverInfoCache.clear();

        auto root = PresetStore::bankRoot();
        if (root.getFullPathName().isNotEmpty() && ! root.exists())
            root.createDirectory();

        folders.add (root);

        // The folders come from a walk of the polling thread (already in order): the pass's,
        // or one made now and waited for with a bound. When that does not answer in time (a
        // folder on a hung mount), the last walk stands in until the listing arrives.
        std::shared_ptr<const BankIndex> listing;
        if (pass == nullptr)
            listing = watcher.listBank();
        const BankIndex* walked = pass != nullptr ? pass : listing.get();
        const auto lastWalk = watcher.getLastWalk();

        if (const auto* source = walked != nullptr ? walked : lastWalk.get())
            for (const auto& path : source->folders)
                folders.add (juce::File (path));

        selectedFolder = 0;
        if (keptFolder.isNotEmpty())
            for (int i = 0; i < folders.size(); ++i)
                if (samePath (folders[i].getFullPathName(), keptFolder))
                    selectedFolder = i;

        bankHasEntries = false;
        if (root.isDirectory())
            Platform::forEachEntryKind (root, [this] (const juce::String& name, Platform::EntryInfo::Kind)
                                        {
                                            bankHasEntries = ! name.startsWithChar ('.');
                                            return ! bankHasEntries;
                                        });

        // Which starred files are gone is asked with a bound; without an answer none is dropped.
        if (bankHasEntries)
            if (const auto gone = diskQueries.goneFavouriteKeys (PresetStore::loadFavourites()))
                PresetStore::pruneFavourites (true, *gone);
        favouriteKeys = PresetStore::loadFavourites();

        if (view == 1)
            showFavourites();
        else if (view == 2)
            runSearch();
        else
            selectFolder (selectedFolder);

        cats.updateContent();
        cats.selectRow (view == 1 ? 0 : view == 2 ? 1 : selectedFolder + 2);

        if (keptPreset.isNotEmpty())
            selectRowsWithPath (keptPreset);

        if (walked != nullptr)
        {
            watcher.setStoredFingerprint (walked->fingerprint);
        }
        else
        {
            watcher.noteListsReRead();
            if (isVisible())
                setStatus (BankWatcher::stillReadingText);
        }
    }

    void OVBankBrowser::selectFolder (int i)
    {
        if (! juce::isPositiveAndBelow (i, folders.size()))
            return;

        view = 0;
        selectedFolder = i;
        listingMissed = false;
        rows = listFolder (folders[i]);
        rowsFromIndex = listingMissed;
        if (rowsFromIndex && isVisible())
            setStatus (BankWatcher::stillReadingText);
        files.updateContent();
        files.deselectAllRows();
        files.repaint();
        infoLine.clear();
        repaint();
    }

    juce::StringArray OVBankBrowser::presetPathsIn (const juce::File& folder)
    {
        juce::StringArray found;
        if (! folder.isDirectory())
            return found;

        // Every file of the folder with the preset extension, hidden ones too; a link counts
        // as what it leads to (a broken one as a file). The name is tested before anything is
        // asked of the disk, so a bank step, which may list every folder, stays quick.
        auto prefix = folder.getFullPathName();
        if (! prefix.endsWithChar (juce::File::getSeparatorChar()))
            prefix << juce::File::getSeparatorChar();

        Platform::forEachEntryKind (folder, [&] (const juce::String& name, Platform::EntryInfo::Kind kind)
                                    {
                                        if (! name.endsWithIgnoreCase (presetExtension) || name.startsWith ("._"))
                                            return true;

                                        const auto path = prefix + name;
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
        if (auto listed = diskQueries.list (&OVBankBrowser::presetPathsIn, folder))
            return std::move (*listed);

        listingMissed = true;
        const auto index = getIndex();
        return index != nullptr ? BankDiskQueries::presetsFromIndex (*index, folder, [this] (const juce::String& path) { return isHidden (path); })
                                : juce::StringArray();
    }

    juce::Array<juce::File> OVBankBrowser::listFolder (const juce::File& folder) const
    {
        juce::Array<juce::File> found;
        for (const auto& path : presetPathsAnswered (folder))
            found.add (juce::File (path));

        // Path order, which for files of one folder is the natural order of their names; the
        // names are compared alone so that a bank step, which lists every folder, stays quick.
        // Names equal but for letter case keep one order: the exact text decides.
        std::vector<std::pair<juce::String, juce::File>> named;
        named.reserve ((size_t) found.size());
        for (const auto& f : found)
            named.emplace_back (f.getFileName(), f);

        std::sort (named.begin(), named.end(), [] (const auto& a, const auto& b)
        {
            if (const auto r = a.first.compareNatural (b.first, false); r != 0)
                return r < 0;
            return a.first < b.first;
        });

        found.clearQuick();
        for (const auto& [name, f] : named)
            found.add (f);

        for (int i = 1; i < found.size(); ++i)
        {
            if (Platform::equalsIgnoringCase (found[i].getFileNameWithoutExtension(), "Default"))
            {
                found.move (i, 0);
                break;
            }
        }

        return found;
    }

    void OVBankBrowser::showFavourites()
    {
        view = 1;
        rows.clearQuick();
        rowsFromIndex = false;

        // Whether each starred file is still there is asked with a bound; without an answer,
        // the stars whose files the last index saw are shown.
        const auto keys = PresetStore::loadFavourites();
        auto existing = diskQueries.existingFavouriteFiles (keys);
        if (! existing.has_value())
        {
            existing.emplace();
            if (const auto index = getIndex())
                for (const auto& key : keys)
                    if (const auto f = PresetStore::fileForFavouriteKey (key); index->find (f.getFullPathName()) != nullptr)
                        existing->add (f.getFullPathName());
            std::sort (existing->begin(), existing->end(), PresetStore::pathLess);
            if (isVisible())
                setStatus (BankWatcher::stillReadingText);
        }

        for (const auto& path : *existing)
            rows.add (juce::File (path));

        files.updateContent();
        files.deselectAllRows();
        files.repaint();
        infoLine.clear();
        repaint();
    }

    void OVBankBrowser::clearSearch()
    {
        searchBox.setText ({}, false);
        matchCount = 0;
        countLabel.setText ({}, juce::dontSendNotification);

        if (view == 2)
        {
            selectFolder (selectedFolder);
            cats.selectRow (selectedFolder + 2);
        }

        cats.repaint();
        repaint();
    }

    void OVBankBrowser::rebuildViewLater()
    {
        juce::Component::SafePointer<OVBankBrowser> safe (this);
        juce::MessageManager::callAsync ([safe]
        {
            if (safe == nullptr || (safe->view != 1 && safe->view != 2))
                return;

            if (safe->view == 1)
                safe->showFavourites();
            else
                safe->runSearch();

            safe->files.updateContent();
            safe->cats.repaint();
        });
    }

    juce::StringArray OVBankBrowser::collectBankPresets() const
    {
        juce::StringArray all;
        for (const auto& folder : folders)
            for (const auto& f : listFolder (folder))
                all.add (f.getFullPathName());

        return all;
    }

    BankSequence::Lister OVBankBrowser::presetLister() const
    {
        return [this] (const juce::File& folder)
        {
            juce::StringArray paths;
            for (const auto& f : listFolder (folder))
                paths.add (f.getFullPathName());
            return paths;
        };
    }

    BankSequence OVBankBrowser::makeBankSequence() const
    {
        return BankSequence (folders, presetLister(), [this] (const juce::File& folder) { return presetPathsAnswered (folder); });
    }

    int OVBankBrowser::folderIndexOf (const juce::String& path) const
    {
        if (path.isEmpty())
            return -1;

        for (int i = 0; i < folders.size(); ++i)
            if (samePath (folders[i].getFullPathName(), path))
                return i;

        return -1;
    }

    int OVBankBrowser::folderDepth (int i) const
    {
        if (i <= 0 || i >= folders.size())
            return 0;

        const auto relative = folders[i].getRelativePathFrom (folders[0]);
        return 1 + relative.retainCharacters ("/").length();
    }

    juce::String OVBankBrowser::folderLabel (int i) const
    {
        if (i <= 0 || i >= folders.size())
            return "All / root";

        return PresetStore::sanitiseText (folders[i].getRelativePathFrom (folders[0]))
            .replace ("/", juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));
    }

    bool OVBankBrowser::showFolderOf (const juce::File& file)
    {
        const auto parent = file.getParentDirectory();
        for (int i = 0; i < folders.size(); ++i)
        {
            if (samePath (folders[i], parent))
            {
                if (i != selectedFolder)
                    selectFolder (i);

                cats.selectRow (i + 2);
                return true;
            }
        }

        return false;
    }

    bool OVBankBrowser::isSamePresetName (const juce::String& name, const juce::String& path)
    {
        // Sanitising only ever leaves characters out (invisible marks, blanks at either end, a
        // tail beyond the length limit), so a name whose characters do not all appear, in
        // order, in the last part of the path cannot come out of it. A bank step asks this of
        // every preset in the bank; most are passed over here without the full rule.
        if (! path.endsWithChar (juce::File::getSeparatorChar()))
        {
            auto wanted = name.getCharPointer();
            for (auto p = path.getCharPointer() + (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1);
                 ! wanted.isEmpty() && ! p.isEmpty(); ++p)
                if (*p == *wanted)
                    ++wanted;

            if (! wanted.isEmpty())
                return false;
        }

        return PresetStore::sanitiseText (juce::File (path).getFileNameWithoutExtension()) == name;
    }

    juce::String OVBankBrowser::stepScopeKey() const
    {
        if (view == 1)
            return "*";
        if (view == 2)
            return "?" + searchBox.getText();

        return "walk";
    }

    void OVBankBrowser::noteNeighbours (int row)
    {
        if (! juce::isPositiveAndBelow (row, rows.size()))
        {
            prevAnchor.clear();
            nextAnchor.clear();
            anchorScope.clear();
            return;
        }

        if (view == 0)
        {
            // The neighbours in the whole bank, from the step's own sequence while a step
            // loads; the folders around the preset are listed, not every folder.
            auto own = anchorList == nullptr ? std::make_unique<BankSequence> (folders, presetLister(),
                                                                               [this] (const juce::File& folder) { return presetPathsAnswered (folder); })
                                             : nullptr;
            auto& sequence = anchorList != nullptr ? *anchorList : *own;
            if (const auto k = sequence.find (rows[row].getFullPathName()); k.isValid())
            {
                prevAnchor = sequence.pathAt (sequence.step (k, -1));
                nextAnchor = sequence.pathAt (sequence.step (k, 1));
                anchorScope = stepScopeKey();
                return;
            }
        }

        const auto m = rows.size();
        prevAnchor = rows[(row + m - 1) % m].getFullPathName();
        nextAnchor = rows[(row + 1) % m].getFullPathName();
        anchorScope = stepScopeKey();
    }

    void OVBankBrowser::stepThroughBank (int delta)
    {
        // The whole bank in folder order, but listed folder by folder only as far as the step
        // needs: usually the loaded preset's own folder and perhaps the next one.
        listingMissed = false;
        auto all = makeBankSequence();
        const auto count = all.countUpTo (2);

        // A folder that did not answer in time (a hung mount) leaves the step without a sound
        // order of the bank: nothing is loaded.
        const auto stillReading = [this]
        {
            if (! listingMissed)
                return false;
            setStatus (BankWatcher::stillReadingText);
            return true;
        };

        if (stillReading())
            return;

        if (count == 0)
        {
            setStatus ("The bank has no presets.");
            return;
        }

        if (count == 1)
        {
            setStatus (isDefaultPreset (juce::File (all.pathAt (all.first()))) ? "Only the Default is in the bank." : "No other preset in the bank.");
            return;
        }

        BankSequence::Position c;
        const auto loaded = processor.getLoadedFile();
        if (loaded != juce::File())
            c = all.find (loaded.getFullPathName());

        const auto name = PresetStore::sanitiseText (currentName);
        if (! c.isValid() && name.isNotEmpty())
        {
            const auto named = [&name] (const juce::String& path) { return isSamePresetName (name, path); };

            if (loaded != juce::File())
            {
                c = all.findInFolder (loaded.getParentDirectory(), named);
            }
            else
            {
                // The first such-named preset that is also one of the rows, else the first anywhere.
                for (const auto& f : rows)
                {
                    const auto row = f.getFullPathName();
                    const auto p = all.findInFolder (f.getParentDirectory(),
                                                     [&] (const juce::String& path) { return samePath (path, row) && named (path); });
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
            if (anchorScope.isNotEmpty() && anchorScope == stepScopeKey())
            {
                p = all.find (prevAnchor);
                n = all.find (nextAnchor);
            }

            if (delta > 0)
                target = n.isValid() ? n : p.isValid() ? all.step (p, 1) : all.first();
            else
                target = p.isValid() ? p : n.isValid() ? all.step (n, -1) : all.last();
        }

        const juce::File file (all.pathAt (target));
        if (stillReading() || ! showFolderOf (file))
            return;

        for (int i = 0; i < rows.size(); ++i)
        {
            if (samePath (rows[i], file))
            {
                auto* const saved = anchorList;
                anchorList = &all;
                loadRow (i, false);
                anchorList = saved;
                return;
            }
        }
    }

    void OVBankBrowser::loadRow (int row, bool close)
    {
        if (! juce::isPositiveAndBelow (row, rows.size()))
            return;

        const auto file = rows[row];
        const auto read = diskQueries.readPreset (file);
        if (! read.has_value())
        {
            // The file does not answer in time (a hung mount): it is there but cannot be read.
            setStatus ("Could not read that file.");
            return;
        }

        if (! read->parsed)
        {
            setStatus (missingFileText (file, "nothing loaded"));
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

        if (savePanel.isVisible())
            closeSavePanel();

        files.selectRow (row, false, true);
        noteNeighbours (row);

        if (onPresetLoaded != nullptr)
            onPresetLoaded (currentName);

        // Cleaned and cut before it is fitted, so that nothing here grows with the length of
        // what the file holds.
        if (const auto description = PresetStore::sanitiseText (record.note); onStatus != nullptr && description.isNotEmpty())
            onStatus (fitDescription (description, fitsStatusLine));

        if (close)
        {
            setVisible (false);
            stopTimer();
            clearSearch();
            savePanel.setVisible (false);
            warningPanel.setVisible (false);
            giveAwayKeyboardFocus();
        }
    }

    void OVBankBrowser::showInfo (int row)
    {
        if (! juce::isPositiveAndBelow (row, rows.size()))
        {
            infoLine.clear();
        }
        else
        {
            // Read with a bound; without an answer in time, what the last index read of it.
            auto read = diskQueries.readPreset (rows[row]);
            if (! read.has_value())
                if (const auto index = getIndex())
                    if (const auto* entry = index->find (rows[row].getFullPathName()); entry != nullptr && entry->read)
                    {
                        read.emplace();
                        read->parsed = entry->parsed;
                        read->record.note = entry->description;
                        read->record.tags = entry->tags;
                    }

            const auto& record = read.has_value() ? read->record : PresetRecord();
            if (read.has_value() && ! read->parsed)
                infoLine = "(unreadable preset)";
            else if (record.tags.isEmpty())
                infoLine = PresetStore::sanitiseText (record.note);
            else
                infoLine = PresetStore::sanitiseText (record.tags.joinIntoString (", ")) + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  "))
                         + PresetStore::sanitiseText (record.note);
        }

        repaint();
    }

    juce::String OVBankBrowser::fitDescription (const juce::String& text, const std::function<bool (const juce::String&)>& fits)
    {
        if (fits == nullptr || text.isEmpty() || fits (text))
            return text;

        // One walk by character pointer: indexing a UTF-8 String by position costs the length
        // of the text before that position every time.
        juce::String best;
        const auto start = text.getCharPointer();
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
        return trimmed.isNotEmpty() ? trimmed : words[0];
    }

    juce::String OVBankBrowser::statusText() const
    {
        if (view != 2)
            return "hover a preset to read what it does. Click loads; double-click loads and closes.";

        return searchStatusText (searchBox.getText().trim());
    }

    bool OVBankBrowser::selectFileRow (const juce::String& path)
    {
        for (int i = 0; i < rows.size(); ++i)
        {
            if (samePath (rows[i].getFullPathName(), path))
            {
                files.selectRow (i, false, true);
                folderListLast = false;
                return true;
            }
        }

        return false;
    }

    juce::Rectangle<int> OVBankBrowser::starSquare (int h)
    {
        const auto s = juce::jmax (1, h / 8);
        const auto q = juce::jmax (1, h - 2 * s);
        return { s, s, q, q };
    }

    bool OVBankBrowser::hitsStar (int row, const juce::MouseEvent& e) const
    {
        if (! juce::isPositiveAndBelow (row, rows.size()))
            return false;

        const auto square = starSquare (files.getRowHeight());
        const auto down = e.mouseDownPosition.roundToInt();
        return square.contains (down);
    }

    int OVBankBrowser::getNumRows()
    {
        return rows.size();
    }

    void OVBankBrowser::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
    {
        if (! juce::isPositiveAndBelow (row, rows.size()))
            return;

        const auto& p = palette();
        const auto file = rows[row];
        const auto fh = (float) h;

        if (selected)
        {
            g.setColour (p.rowSelected);
            g.fillRect (0, 0, w, h);
        }

        const auto square = starSquare (h);
        const auto starred = isRowStarred (row);
        g.setColour (starred ? p.accent : p.textDim);
        g.setFont (uiFont (0.95f * (float) square.getHeight(), false));
        g.drawText (starGlyph (starred), square, juce::Justification::centred, false);

        const auto x = square.getRight() + juce::roundToInt (0.3f * fh);
        const auto r = juce::roundToInt (0.2f * fh);
        auto a = juce::jmax (0, w - r - x);

        if (view == 1 || view == 2)
        {
            const auto parent = file.getParentDirectory();
            const auto label = (folders.isEmpty() || samePath (parent, folders[0]))
                                   ? juce::String ("root")
                                   : PresetStore::sanitiseText (parent.getRelativePathFrom (folders[0]))
                                         .replace ("/", juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));
            const auto labelFont = uiFont (0.5f * fh, false);
            const auto box = juce::jmin ((int) std::ceil (labelFont.getStringWidthFloat (label)) + juce::roundToInt (0.4f * fh), a / 2);
            g.setFont (labelFont);
            g.setColour (p.textDim);
            g.drawText (label, w - r - box, 0, box, h, juce::Justification::centredRight, true);
            a -= box;
        }

        g.setFont (uiFont (0.6f * fh, false));
        g.setColour (p.text);
        g.drawText (shownName (file), x, 0, a, h, juce::Justification::centredLeft, true);
    }

    void OVBankBrowser::selectedRowsChanged (int)
    {
        previousRow = currentRow;
        currentRow = files.getSelectedRow();
        rowChangedByMouse = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    }

    void OVBankBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
    {
        const bool justSelected = rowChangedByMouse && currentRow == row;
        const auto earlier = previousRow;
        rowChangedByMouse = false;

        // Releasing a long press that already opened the menu is not also a click.
        if (filesHold.swallowsClick (e))
            return;

        folderListLast = false;

        if (e.mods.isPopupMenu())
        {
            files.selectRow (row);
            showFileMenu (row, e);
            showInfo (row);
            return;
        }

        if (hitsStar (row, e))
        {
            toggleStar (row);
            if (justSelected)
            {
                if (juce::isPositiveAndBelow (earlier, rows.size()) && earlier != row)
                    files.selectRow (earlier, true, true);
                else
                    files.deselectAllRows();
            }
            return;
        }

        showInfo (row);
        loadRow (row, false);
    }

    void OVBankBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
    {
        if (! hitsStar (row, e))
            loadRow (row, true);
    }

    juce::var OVBankBrowser::getDragSourceDescription (const juce::SparseSet<int>& selected)
    {
        if (selected.size() != 1 || ! juce::isPositiveAndBelow (selected[0], rows.size()))
            return {};

        return rows[selected[0]].getFullPathName();
    }

    //==============================================================================
    // Bank operations.

    namespace
    {
        BankOperations::View operationsView (int view)
        {
            return view == 1 ? BankOperations::View::favourites
                 : view == 2 ? BankOperations::View::search
                             : BankOperations::View::folder;
        }

        /** Opens the save panel as the operation's opening says, or reports why the operation
            refused to open it. */
        void openPanelFor (OVBankBrowser& b, const PanelOpening& opening, std::function<void()> onOk)
        {
            if (! opening.open)
            {
                b.setStatus (opening.status);
                return;
            }

            b.openSavePanel (opening, std::move (onOk));
        }
    }

    void OVBankBrowser::attachOperationButtons()
    {
        newFolderButton.onClick = [this] { doNewFolder(); };
        saveButton.onClick = [this] { doSave (false); };
        saveAsButton.onClick = [this] { doSave (true); };
        renameButton.onClick = [this] { doRename(); };
        deleteButton.onClick = [this] { doDelete(); };
    }

    void OVBankBrowser::applyOutcome (const BankOutcome& o)
    {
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
        if (pickFolder && ! o.selectFolderRow)
            selectedFolder = juce::jmax (0, folderIndexOf (o.selectFolder.getFullPathName()));

        if (o.leaveFolderList)
            folderListLast = false;

        if (o.rebuildLists)
            rebuildLists();

        if (pickFolder && o.selectFolderRow)
        {
            for (int i = 0; i < folders.size(); ++i)
            {
                if (samePath (folders[i], o.selectFolder))
                {
                    selectFolder (i);
                    cats.selectRow (i + 2);
                }
            }
        }

        if (o.selectFile != juce::File())
            selectFileRow (o.selectFile.getFullPathName());

        if (o.refreshInfo)
        {
            showInfo (files.getSelectedRow());
            if (view == 1 || view == 2)
                rebuildViewLater();
        }

        if (o.status.isNotEmpty())
            setStatus (o.status);
    }

    //==============================================================================
    void OVBankBrowser::doSave (bool saveAs)
    {
        const auto v = operationsView (view);
        if (! saveAs || v == BankOperations::View::folder)
            resetSavePanel();

        const auto opening = bankOps.openSave (saveAs, v);
        openPanelFor (*this, opening, [this, saveAs] { commitSave (saveAs); });
    }

    void OVBankBrowser::commitSave (bool saveAs)
    {
        const auto folder = juce::isPositiveAndBelow (selectedFolder, folders.size()) ? folders[selectedFolder] : juce::File();
        const auto o = bankOps.commitSave (saveAs, savePanel.nameField.getText(), savePanel.descriptionField.getText(),
                                           savePanel.tagsField.getText(), folder);

        applyOutcome (o);
    }

    void OVBankBrowser::writePreset (const juce::String& name, const juce::String& description, const juce::String& tagsText, bool saveAs)
    {
        const auto folder = juce::isPositiveAndBelow (selectedFolder, folders.size()) ? folders[selectedFolder] : juce::File();
        applyOutcome (bankOps.writePreset (name, description, tagsText, saveAs, folder));
    }

    void OVBankBrowser::saveAsStartupDefault()
    {
        applyOutcome (bankOps.saveAsStartupDefault());
    }

    bool OVBankBrowser::validateDescription (const juce::String& text)
    {
        if (const auto e = PresetStore::checkDescription (text); e.isNotEmpty())
        {
            setStatus (PresetStore::capitaliseFirst (e));
            return false;
        }
        return true;
    }

    bool OVBankBrowser::validateTags (const juce::String& text)
    {
        if (const auto e = PresetStore::checkTagList (text); e.isNotEmpty())
        {
            setStatus (PresetStore::capitaliseFirst (e));
            return false;
        }
        return true;
    }

    //==============================================================================
    void OVBankBrowser::doRename()
    {
        const auto row = files.getSelectedRow();
        const bool rowValid = juce::isPositiveAndBelow (row, rows.size());
        const auto v = operationsView (view);

        if (BankOperations::renameActsOnFolder (folderListLast, rowValid))
        {
            const auto opening = bankOps.openRenameSelectedFolder (v, folders, selectedFolder);
            openPanelFor (*this, opening, [this] { applyFolderPanel(); });
            return;
        }

        // Whatever the outcome, a rename of a selected preset starts from a closed panel.
        if (rowValid)
            resetSavePanel();

        BankOperations::RenameCapture capture;
        const auto opening = bankOps.openRename (rowValid ? rows[row] : juce::File(), capture);
        openPanelFor (*this, opening, [this, capture] { applyRename (capture); });
    }

    void OVBankBrowser::applyRename (const BankOperations::RenameCapture& capture)
    {
        applyOutcome (bankOps.applyRename (capture, savePanel.nameField.getText(), savePanel.descriptionField.getText(),
                                           savePanel.tagsField.getText(), currentName));
    }

    void OVBankBrowser::doEditMetadata()
    {
        const auto row = files.getSelectedRow();
        const auto file = juce::isPositiveAndBelow (row, rows.size()) ? rows[row] : juce::File();

        const auto opening = bankOps.openMetadata (file);
        openPanelFor (*this, opening, [this, file] { applyMetadata (file); });
    }

    void OVBankBrowser::applyMetadata (const juce::File& file)
    {
        const auto description = savePanel.descriptionField.getText();
        const auto tags = savePanel.tagsField.getText();
        if (! validateDescription (description) || ! validateTags (tags))
            return;

        const bool diskMatchedLists = watcher.diskMatchesLists();
        const auto outcome = bankOps.applyMetadata (file, description, tags);
        watcher.noteOwnChange (diskMatchedLists);
        applyOutcome (outcome);
    }

    //==============================================================================
    void OVBankBrowser::doDelete()
    {
        if (BankOperations::deleteActsOnFolder (folderListLast))
        {
            const auto question = bankOps.askDeleteSelectedFolder (operationsView (view), folders, selectedFolder,
                                                                   [this] (const juce::File& f) { return countContents (f); });
            const auto folder = question.ask ? folders[selectedFolder] : juce::File();
            askBeforeTrash (question, [this, folder] { trashFolder (folder); });
            return;
        }

        const auto row = files.getSelectedRow();
        const auto file = juce::isPositiveAndBelow (row, rows.size()) ? rows[row] : juce::File();
        askBeforeTrash (bankOps.askDeletePreset (file), [this, file] { trashPreset (file); });
    }

    void OVBankBrowser::deleteFolder (const juce::File& folder)
    {
        askBeforeTrash (bankOps.askDeleteFolder (folder, countContents (folder)), [this, folder] { trashFolder (folder); });
    }

    BankOperations::FolderContents OVBankBrowser::countContents (const juce::File& folder) const
    {
        return diskQueries.countContents (folder).value_or (BankOperations::FolderContents());
    }

    void OVBankBrowser::askBeforeTrash (const DeleteQuestion& question, std::function<void()> trash)
    {
        if (question.ask)
            confirm (question.text, std::move (trash));
        else
            applyOutcome (question.refusal);
    }

    void OVBankBrowser::trashPreset (const juce::File& file)
    {
        applyOutcome (bankOps.trashPreset (file));
    }

    void OVBankBrowser::trashFolder (const juce::File& folder)
    {
        applyOutcome (bankOps.trashFolder (folder));
    }

    //==============================================================================
    void OVBankBrowser::doNewFolder()
    {
        const auto parent = juce::isPositiveAndBelow (selectedFolder, folders.size()) ? folders[selectedFolder] : juce::File();
        const auto opening = bankOps.openNewFolder (operationsView (view), parent);
        openPanelFor (*this, opening, [this] { applyFolderPanel(); });
    }

    void OVBankBrowser::doRenameFolder (const juce::File& folder)
    {
        const auto opening = bankOps.openRenameFolder (operationsView (view), folder);
        openPanelFor (*this, opening, [this] { applyFolderPanel(); });
    }

    void OVBankBrowser::applyFolderPanel()
    {
        const auto row = files.getSelectedRow();
        const auto keep = juce::isPositiveAndBelow (row, rows.size()) ? rows[row] : juce::File();
        const auto source = renameFolderSource.isNotEmpty() ? juce::File (renameFolderSource) : juce::File();
        const auto parent = newFolderParent.isNotEmpty() ? juce::File (newFolderParent) : juce::File();

        const auto o = bankOps.applyFolderPanel (source, parent, savePanel.nameField.getText(), keep);
        if (o.closePanel)
            renameFolderSource.clear();

        applyOutcome (o);
    }

    //==============================================================================
    void OVBankBrowser::movePreset (const juce::String& path, int folderIndex)
    {
        applyOutcome (bankOps.movePreset (path, folders, folderIndex));
    }

    void OVBankBrowser::moveFolder (const juce::String& path, int folderIndex)
    {
        applyOutcome (bankOps.moveFolder (path, folders, folderIndex));
    }

    //==============================================================================
    bool OVBankBrowser::isOverRenameHotspot (juce::Point<int> point) const
    {
        const bool statusShowing = statusUntil != 0 && statusMessage.isNotEmpty();
        return statusStripArea().contains (point) && ! savePanel.isVisible() && ! warningPanel.isVisible() && ! statusShowing
               && hint.isEmpty() && juce::isPositiveAndBelow (files.getSelectedRow(), rows.size());
    }

    void OVBankBrowser::refreshHintOverStrip (juce::Point<int> point)
    {
        // The timer brings the hint up to date within 250 ms; over the strip it is brought up
        // to date at once, so that a quick move from a row to the strip can rename at once.
        if (savePanel.isVisible() || ! statusStripArea().contains (point))
            return;

        if (const auto newHint = hintAt (point); newHint != hint)
        {
            hint = newHint;
            repaint();
        }
    }

    void OVBankBrowser::mouseMove (const juce::MouseEvent& e)
    {
        const auto point = e.getEventRelativeTo (this).getPosition();
        refreshHintOverStrip (point);
        setMouseCursor (isOverRenameHotspot (point) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    }

    void OVBankBrowser::mouseUp (const juce::MouseEvent& e)
    {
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
    // Tags and stars.

    void OVBankBrowser::showMenuAt (const juce::MouseEvent& e, std::vector<InlineMenu::Item> items, std::function<void (int)> onResult)
    {
        auto* editor = findEditor();
        if (editor == nullptr || e.eventComponent == nullptr)
            return;

        editor->showInlineMenu (*e.eventComponent, e.getPosition(), std::move (items), std::move (onResult));
    }

    void OVBankBrowser::showTagMenu (const juce::File& file, const juce::MouseEvent& e)
    {
        std::vector<InlineMenu::Item> items;
        juce::StringArray rowTags;
        buildTagMenu (file, items, rowTags);

        showMenuAt (e, std::move (items), whileAlive ([file, rowTags] (OVBankBrowser& b, int id) { b.applyTagMenuResult (file, rowTags, id); }));
    }

    void OVBankBrowser::reloadFavourites()
    {
        favouriteKeys = PresetStore::loadFavourites();
    }

    bool OVBankBrowser::isFavourite (const juce::File& file) const
    {
        const auto key = PresetStore::favouriteKeyFor (file);
        if (key.isEmpty())
            return false;

        return indexOfIgnoringCase (favouriteKeys, key) >= 0;
    }

    bool OVBankBrowser::isRowStarred (int row) const
    {
        return juce::isPositiveAndBelow (row, rows.size()) && isFavourite (rows[row]);
    }

    void OVBankBrowser::toggleStar (int row)
    {
        if (! juce::isPositiveAndBelow (row, rows.size()))
            return;

        const auto file = rows[row];
        bool starred = false;
        if (toggleFavourite (file, starred))
            setStatus ("\"" + baseName (file) + "\"" + (starred ? " starred." : " un-starred."));
    }

    bool OVBankBrowser::toggleFavourite (const juce::File& file, bool& starred)
    {
        juce::String error;
        starred = PresetStore::toggleFavourite (file, error);
        if (error.isNotEmpty())
        {
            setStatus (error);
            return false;
        }

        reloadFavourites();
        if (view == 1 || view == 2)
            rebuildViewLater();

        files.repaint();
        cats.repaint();
        return true;
    }

    void OVBankBrowser::buildTagMenu (const juce::File& file, std::vector<InlineMenu::Item>& items, juce::StringArray& rowTags)
    {
        items.clear();
        rowTags.clear();

        PresetRecord record;
        const bool read = PresetStore::readPresetFile (file, record);
        items.push_back (InlineMenu::makeHeader (shownName (file) + " - tags"));

        if (! read)
        {
            items.push_back (InlineMenu::makeItem (0, "(could not read that preset)", false));
            return;
        }

        const auto bankTags = collectBankTags();
        std::map<juce::String, int> counts;
        for (const auto& t : bankTags)
            counts[t.folded] = t.count;

        juce::StringArray addedFolded;
        auto addTagRow = [&] (const juce::String& tag, bool ticked)
        {
            const auto folded = PresetStore::foldForSearch (tag);
            const auto found = counts.find (folded);
            const auto count = found == counts.end() ? 0 : found->second;
            items.push_back (InlineMenu::makeItem (100 + rowTags.size(), tag + "  (" + juce::String (count) + ")", true, ticked));
            rowTags.add (tag);
            addedFolded.add (folded);
        };

        for (const auto& tag : record.tags)
            if (rowTags.size() < PresetStore::maxTags)
                addTagRow (tag, true);

        for (const auto& t : bankTags)
            if (rowTags.size() < PresetStore::maxTags && ! addedFolded.contains (t.folded))
                addTagRow (t.display, false);

        items.push_back (InlineMenu::makeSeparator());
        items.push_back (InlineMenu::makeItem (1, "New tag..."));

        if (rowTags.size() < (int) bankTags.size())
            items.push_back (InlineMenu::makeItem (1, "More tags... (" + juce::String ((int) bankTags.size()) + " in the bank)"));
    }

    void OVBankBrowser::applyTagMenuResult (const juce::File& file, const juce::StringArray& rowTags, int id)
    {
        if (id == 1)
        {
            selectRowsWithPath (file.getFullPathName());
            doEditMetadata();
            return;
        }

        if (id >= 100 && id < 100 + rowTags.size())
            toggleTag (file, rowTags[id - 100]);
    }

    void OVBankBrowser::toggleTag (const juce::File& file, const juce::String& tag)
    {
        // What the file is before it is read: the write happens only while it is still that
        // file, so a rewrite by another program in between is never undone.
        const auto identityAtRead = Platform::identityOf (file);
        PresetRecord record;
        if (! PresetStore::readPresetFile (file, record))
        {
            setStatus ("Could not read that preset.");
            return;
        }

        int present = -1;
        for (int i = 0; i < record.tags.size() && present < 0; ++i)
            if (Platform::equalsIgnoringCase (record.tags[i], tag))
                present = i;

        const bool adding = present < 0;
        if (adding)
        {
            record.tags.add (tag);

            auto error = PresetStore::checkTag (tag);
            if (error.isEmpty())
                error = PresetStore::checkTagList (PresetStore::splitTags (record.tags.joinIntoString (",")).joinIntoString (", "));

            if (error.isNotEmpty())
            {
                setStatus (PresetStore::capitaliseFirst (error));
                return;
            }
        }
        else
        {
            record.tags.remove (present);
        }

        // The operations keep the loaded preset's stored time in step, as for every other own
        // change: it follows this write only when the file had not changed on disk before it.
        const bool diskMatchedLists = watcher.diskMatchesLists();
        const bool written = bankOps.rewriteNoteAndTags (file, record.note, record.tags, identityAtRead);
        watcher.noteOwnChange (diskMatchedLists);
        if (! written)
        {
            setStatus ("Could not update that preset's tags.");
            return;
        }

        if (view == 1 || view == 2)
            rebuildViewLater();

        showInfo (files.getSelectedRow());
        setStatus ("\"" + tag + "\"" + (adding ? " added to " : " removed from ") + "\"" + baseName (file) + "\".");
    }

    //==============================================================================
    // The bank index.

    void OVBankBrowser::runSearch()
    {
        const auto words = PresetStore::splitQuery (searchBox.getText());
        if (words.isEmpty())
        {
            clearSearch();
            return;
        }

        view = 2;
        rows.clearQuick();
        matchCount = 0;

        const auto index = getIndex();
        const auto result = BankSearch::run (index.get(), words, [this] (const juce::String& path) { return isHidden (path); },
                                             starFilter, favouriteKeys);
        for (const auto& path : result.rows)
            rows.add (juce::File (path));
        matchCount = result.matchCount;

        countLabel.setText (juce::String (rows.size()) + " / " + juce::String (matchCount), juce::dontSendNotification);
        files.updateContent();
        files.deselectAllRows();
        files.repaint();
        infoLine.clear();
        cats.repaint();
        repaint();
    }

    juce::String OVBankBrowser::searchStatusText (const juce::String& q) const
    {
        const juce::String quote ("\"");
        const auto index = getIndex();
        if (index == nullptr)
            return "still reading the bank - " + quote + q + quote + " will be answered as soon as the first pass finishes.";

        const auto unread = index->unreadCount;
        const auto total = (int) index->entries.size();

        if (matchCount == 0)
        {
            if (unread > 0)
                return "no match yet for " + quote + q + quote + " - still reading " + juce::String (unread) + " of "
                       + juce::String (total) + " presets.";

            juce::String text = "nothing matches " + quote + q + quote
                                + ". Descriptions and tags are searched too; type #tag to search tags only.";
            if (starFilter)
                text << " The star is lit, so only favorites were considered.";
            return text;
        }

        if (matchCount > maxSearchRows)
            return "showing the first " + juce::String (maxSearchRows) + " of " + juce::String (matchCount) + " matches - type another word.";

        juce::String text = juce::String (matchCount) + " match" + (matchCount == 1 ? "" : "es") + " for " + quote + q + quote
                            + " - the folder each one lives in is on the right.";
        if (unread > 0)
            text << " Still reading " << unread << " presets.";
        return text;
    }

    std::vector<OVBankBrowser::BankTag> OVBankBrowser::collectBankTags() const
    {
        std::vector<BankTag> tags;
        const auto index = getIndex();
        if (index == nullptr)
            return tags;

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

        std::stable_sort (tags.begin(), tags.end(), [] (const BankTag& a, const BankTag& b)
        {
            if (a.count != b.count)
                return a.count > b.count;
            return a.folded.compareIgnoreCase (b.folded) < 0;
        });

        return tags;
    }
}
