// The browser inside the real editor window on a private X server, driven by real clicks and
// keys; also takes the README's pictures of the browser and the save panel
// (scripts/screenshot.sh writes them into docs/).

#include "browser/BrowserFixture.h"
#include "plugin/HelpSwitch.h"
#include "editor/PluginEditor.h"
#include "support/ManualClock.h"
#include "support/XvfbSession.h"
#include "ui/EditorLayout.h"
#include "ui/Palette.h"

#include <algorithm>

using namespace vorn;

namespace
{
    // Writes image as a PNG named name into VORN_SCREENSHOT_DIR, or into the build tree's docs
    // folder when that variable is unset. Each step is asserted. A failed step records a fatal
    // failure and returns from this helper only, so the calling test carries on.
    void writePicture (const juce::Image& image, const juce::String& name)
    {
        const auto dir = juce::SystemStats::getEnvironmentVariable ("VORN_SCREENSHOT_DIR", VORN_BINARY_DIR "/docs");
        const auto file = juce::File (dir).getChildFile (name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // FileOutputStream writes after the end of a file that already exists, so the old picture
        // is removed first. Otherwise the new PNG would be appended to the old bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
}

// Adds a shared bank of presets to the browser fixture for the tests below.
class BrowserInEditor : public BrowserTest
{
protected:
    // Writes eight presets into four top folders. Drums holds four of them, counting the nested
    // Acoustic/Room Kit, which is the "4 presets" the folder deletion question quotes. Lofi Keys
    // and Crunchy Kit are then starred. Crunchy Kit's name and description are what the hover
    // picture expects in the status strip.
    void writeBank()
    {
        writePreset ("Drums/Crunchy Kit", "Tight and punchy: 12 bits at 26 kHz. Best on drum busses.", { "drums", "punchy" });
        writePreset ("Drums/Snare Crush", "Crushed snare with a short hold.", { "drums" });
        writePreset ("Drums/Tape Hats", "Soft hats, a little grit.", { "drums", "warm" });
        writePreset ("Drums/Acoustic/Room Kit", "A live room, gently reduced.");
        writePreset ("Keys/Lofi Keys", "Warm and wobbly keys for late nights.", { "lofi", "warm" });
        writePreset ("Keys/Toy Piano", "Eight bits, bright and small.", { "lofi" });
        writePreset ("Bass/Sub Grit", "Sub bass with the M.93's grit.", { "bass" });
        writePreset ("Vox/Phone Call", "Narrow and crushed, like a call.", { "vocal" });
        // The error text from toggleFavourite is not checked; each file is toggled once, from
        // unstarred to starred.
        juce::String error;
        PresetStore::toggleFavourite (inBank ("Keys/Lofi Keys.VORNPreset"), error);
        PresetStore::toggleFavourite (inBank ("Drums/Crunchy Kit.VORNPreset"), error);
    }
};

TEST_F (BrowserInEditor, OpenedFromTheBankBarPanelTypedCancelledAndConfirmed)
{
    // Every on-screen test shares one X server session and stops at once, with the session's
    // error, when it is not running.
    auto& x = TestSupport::XvfbSession::shared();
    ASSERT_TRUE (x.isRunning()) << x.getError();

    writeBank();
    vorn::PluginEditor window (processor());
    ASSERT_NE (window.browser, nullptr);
    ASSERT_NE (window.bankBar, nullptr);
    auto& b = *window.browser;
    auto& bankBar = *window.bankBar;

    // Placed in the 2000 x 1080 design space: at 1000 x 540, half of it.
    ASSERT_EQ (window.getWidth() * 2, EditorLayout::width);
    // Maps a design-space rectangle to the half-size window with integer division, so an odd
    // design value rounds down: for example, an x of 1001 becomes 500.
    auto halved = [] (juce::Rectangle<int> r) { return juce::Rectangle<int> (r.getX() / 2, r.getY() / 2, r.getWidth() / 2, r.getHeight() / 2); };
    EXPECT_EQ (bankBar.getBounds(), halved (EditorLayout::bankBar));
    EXPECT_EQ (b.getBounds(), halved (EditorLayout::browser));
    // The browser exists from construction but starts hidden until the bar's name is clicked.
    EXPECT_FALSE (b.isVisible());

    // At the origin, the window's own coordinates equal screen coordinates, which the later grabs
    // of area rely on. waitForWindow must succeed before any click, or the clicks would reach no
    // window.
    window.setTopLeftPosition (0, 0);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (x.waitForWindow (window));

    // The bar's name opens the browser. While it shows, a click on the bar's right arrow steps
    // and loads, and the browser stays open; a click on the name closes it (a click outside the
    // browser reaches nothing else), and once the 400 ms guard has passed the name opens it.
    TestSupport::ManualClock clock (10000);
    ASSERT_TRUE (x.click (bankBar.localPointToGlobal (bankBar.getNameArea().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing(); }));
    EXPECT_TRUE (window.gui.overlayShowing());

    const auto rightArrow = bankBar.localPointToGlobal (bankBar.getRightArrowArea().getCentre());
    ASSERT_TRUE (x.click (rightArrow));
    // A load is detected by the processor having a loaded file, which it lacks before the arrow
    // click.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return processor().getLoadedFile() != juce::File(); }));
    EXPECT_TRUE (b.isVisible()) << "the arrow stepped and left the browser open";
    EXPECT_EQ (bankBar.getPresetName(), processor().getLoadedName()) << "the editor shows the loaded name";
    EXPECT_EQ (b.getCurrentName(), processor().getLoadedName());

    ASSERT_TRUE (x.click (bankBar.localPointToGlobal (bankBar.getNameArea().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.isVisible(); }));
    // Before the name is clicked again, the outside catcher must be hidden, so that the click
    // reaches the bar's name.
    clock.advance (401);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.getOutsideCatcher().isVisible(); }));
    ASSERT_TRUE (x.click (bankBar.localPointToGlobal (bankBar.getNameArea().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing(); }));

    // A panel: typed into, cancelled with Escape; again, confirmed with Enter.
    juce::StringArray saved;
    // Replaces the Save As handler with one that opens a saveAs panel. Its OK only records the
    // name field's text and closes the panel, so confirming writes no file and the typed name can
    // be checked in saved.
    b.saveAsButton.onClick = [&]
    {
        vorn::OVBankBrowser::PanelSetup setup (vorn::OVBankBrowser::PanelMode::saveAs);
        setup.onOk = [&] { saved.add (b.getPanels().savePanel().nameField.getText()); b.closeSavePanel(); };
        b.openSavePanel (setup);
    };

    // The button's centre in screen coordinates, reused for both openings of the panel.
    const auto saveAs = b.saveAsButton.localPointToGlobal (b.saveAsButton.getLocalBounds().getCentre());
    ASSERT_TRUE (x.click (saveAs));
    // Keys go to whatever has focus, so typing waits until the panel's name field has it.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().nameField.hasKeyboardFocus (false); }));
    x.pressKey ("x");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().nameField.getText() == "x"; }));
    x.pressKey ("Escape");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.getPanels().savePanel().isVisible(); }));
    EXPECT_TRUE (b.isVisible()) << "Escape closed the panel only";

    ASSERT_TRUE (x.click (saveAs));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().nameField.hasKeyboardFocus (false); }));
    x.pressKey ("v");
    // Only Return runs onOk. Escape added nothing, so saved ends with the single entry "v".
    x.pressKey ("Return");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return saved.size() == 1; }));
    EXPECT_EQ (saved[0], "v");

    // A status message while hidden goes to the editor's help bar as a toast.
    ASSERT_TRUE (x.click (bankBar.localPointToGlobal (bankBar.getNameArea().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.isVisible(); }));
    // With the browser hidden, the message is shown by the editor as a toast instead of in the
    // browser's own status strip.
    b.setStatus ("Only the Default is in the bank.");
    EXPECT_TRUE (window.isToastShowing());
    EXPECT_EQ (window.toastText, "Only the Default is in the bank.");

    // The window leaves the desktop before it is destroyed at the end of the scope.
    window.removeFromDesktop();
}

TEST_F (BrowserInEditor, PicturesOfTheBrowserAndTheSavePanel)
{
    auto& x = TestSupport::XvfbSession::shared();
    ASSERT_TRUE (x.isRunning()) << x.getError();

    writeBank();
    // Crunchy Kit is read from disk, applied, marked as loaded and given as the A slot's label.
    // The bar and the browser then show its name in the pictures.
    const auto kit = inBank ("Drums/Crunchy Kit.VORNPreset");
    PresetRecord record;
    ASSERT_TRUE (PresetStore::readPresetFile (kit, record));
    processor().applyPreset (record, "Crunchy Kit");
    processor().setLoadedPreset (kit, "Crunchy Kit");
    processor().abCompare().labels[0] = "Crunchy Kit";

    tooltipOn.store (1);
    vorn::PluginEditor window (processor());
    auto& b = *window.browser;
    window.setTopLeftPosition (0, 0);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (x.waitForWindow (window));

    ASSERT_TRUE (x.click (window.bankBar->localPointToGlobal (window.bankBar->getNameArea().getCentre())));
    // Waits until the list has been filled and its first row is selected, because the hover below
    // aims at that row.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing() && b.getPresetList().list().getSelectedRow() == 0; }));

    // Hover the selected preset: the strip reads its tags and description.
    const auto rowCentre = b.getPresetList().list().localPointToGlobal (juce::Point<int> (200, b.getPresetList().list().getRowHeight() / 2));
    ASSERT_TRUE (x.moveMouse (rowCentre));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.statusStrip().getHint().startsWith ("Crunchy Kit"); }));

    const juce::Rectangle<int> area (0, 0, window.getWidth(), window.getHeight());
    const auto& p = vorn::palette();

    // What the window shows once the server has what the browser paints in region (browser
    // coordinates): the screen agrees with an offscreen rendering of that region.
    juce::Image shot;
    // Polls for up to 10000 ms. Each poll renders region of c offscreen, grabs the window area and
    // compares brightness pixel by pixel. It accepts when the mean absolute difference falls below
    // 0.01. For example, a 100 × 20 region accepts a total under 20. The last grab is left in shot
    // for the checks and pictures that follow.
    auto settledOn = [&] (juce::Component& c, juce::Rectangle<int> region)
    {
        return TestSupport::pumpUntil ([&]
        {
            const auto expected = c.createComponentSnapshot (region, true, 1.0f);
            shot = x.grabScreen (area);
            // Converts region's corner to screen coordinates, then subtracts the window's screen
            // position, giving the corner's place inside the grabbed image.
            const auto origin = c.localPointToGlobal (region.getPosition()) - window.getScreenPosition();
            double difference = 0.0;
            for (int py = 0; py < region.getHeight(); ++py)
                for (int px = 0; px < region.getWidth(); ++px)
                {
                    const auto a = shot.getPixelAt (origin.x + px, origin.y + py);
                    const auto e = expected.getPixelAt (px, py);
                    difference += std::abs (a.getBrightness() - e.getBrightness());
                }
            return difference / (double) (region.getWidth() * region.getHeight()) < 0.01;
        }, 10000);
    };

    const auto strip = b.statusStripArea();
    ASSERT_TRUE (settledOn (b, strip));
    // Adding the browser's position turns strip coordinates into window coordinates. The pixel 4
    // px in from the strip's left and 3 px above its bottom must be the bar fill colour exactly.
    EXPECT_EQ (shot.getPixelAt (strip.getX() + b.getX() + 4, strip.getBottom() + b.getY() - 3), p.barFill);
    writePicture (shot, "browser.png");

    // The save panel is opened directly in save mode for the kit, rather than through a button.
    vorn::OVBankBrowser::PanelSetup setup (vorn::OVBankBrowser::PanelMode::save);
    setup.subject = kit;
    b.openSavePanel (setup);
    ASSERT_TRUE (x.moveMouse (b.getPanels().savePanel().tagsField.localPointToGlobal (b.getPanels().savePanel().tagsField.getLocalBounds().getCentre())));
    // Two calls run the browser's timer by hand, so the hover hint for the tags field appears
    // without waiting on real time.
    for (int i = 0; i < 2; ++i)
        b.timerCallback();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().savePanel().getPanelStatus() == vorn::PanelController::helpText (5); }));
    ASSERT_TRUE (settledOn (b.getPanels().savePanel(), b.getPanels().savePanel().getStatusArea()));
    // Panel bounds are relative to the browser. Adding the browser's position gives window
    // coordinates, matching the grab.
    const auto panel = b.getPanels().savePanel().getBounds() + b.getPosition();
    EXPECT_EQ (shot.getPixelAt (panel.getCentreX(), panel.getY() + 6), p.panelFill);

    // The hint is drawn in the panel's status area.
    const auto status = b.getPanels().savePanel().getStatusArea().translated (panel.getX(), panel.getY());
    // A pixel brighter than the panel fill by more than 0.25 counts as lettering. Only the first
    // 100 px of each row of the status area are scanned.
    bool lettered = false;
    for (int py = status.getY(); py < status.getBottom(); ++py)
        for (int px = status.getX(); px < status.getX() + 100; ++px)
            lettered = lettered || shot.getPixelAt (px, py).getBrightness() > p.panelFill.getBrightness() + 0.25f;
    EXPECT_TRUE (lettered);
    writePicture (shot, "save-panel.png");

    window.removeFromDesktop();
}

TEST_F (BrowserInEditor, TheEditorKeepsTheBarsNameAndMovedDotInStep)
{
    const auto kit = writePreset ("Kit", "Punchy.");
    // Gives the live A slot a label before any preset is loaded, so the new editor has a name to
    // start from.
    processor().abCompare().labels[0] = "From the A slot";

    // Held in a unique_ptr so that it can be destroyed mid-test, after which the processor's slot
    // label is checked.
    auto window = std::make_unique<vorn::PluginEditor> (processor());
    auto& bankBar = *window->bankBar;
    auto& b = *window->browser;
    EXPECT_EQ (bankBar.getPresetName(), "From the A slot") << "the live slot's label names the start";
    EXPECT_EQ (b.getCurrentName(), "From the A slot");

    // A load from the browser: its name on the bar, a fresh baseline, no moved dot.
    b.setOpen (true);
    // Loading through the browser is what sets the bar's name and takes the baseline the dot is
    // compared against.
    b.loadRow (1, false);
    EXPECT_EQ (bankBar.getPresetName(), "Kit");
    EXPECT_FALSE (bankBar.isModified());

    // Moving a control lights the dot at the next tick; Match alone never does.
    host->setParameter ("ov_vorn_match_b", 1.0f);
    // The bar's dot is refreshed only by the editor's main timer tick, so each parameter change is
    // followed by one tick called by hand.
    window->timerCallback (vorn::PluginEditor::mainTimer);
    EXPECT_FALSE (bankBar.isModified());
    host->setParameter ("ov_vorn_mix_s", 20.0f);
    window->timerCallback (vorn::PluginEditor::mainTimer);
    EXPECT_TRUE (bankBar.isModified());
    // Moving mix back to 50 clears the dot. The dot therefore compares current values with the
    // baseline rather than recording that a control moved.
    host->setParameter ("ov_vorn_mix_s", 50.0f);
    window->timerCallback (vorn::PluginEditor::mainTimer);
    EXPECT_FALSE (bankBar.isModified());

    // A rename reported by the browser reaches the bar; closing the editor keeps the name.
    b.onLoadedPresetRenamed ("Kit Two");
    EXPECT_EQ (bankBar.getPresetName(), "Kit Two");
    EXPECT_EQ (b.getCurrentName(), "Kit Two");
    // Destroying the editor leaves the renamed name in the live slot's label, whichever slot is
    // live.
    window.reset();
    EXPECT_EQ (processor().abCompare().labels[(size_t) processor().abCompare().live], "Kit Two");
    juce::ignoreUnused (kit);
}

namespace
{
    /** True when text holds a control character or an invisible direction mark. */
    bool holdsHiddenMarks (const juce::String& text)
    {
        // Reads one code point at a time until the string's terminating null.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = (juce::uint32) p.getAndAdvance();
            // Values below 0x20 and from 0x7f to 0x9f are control characters. The others listed
            // are the single invisible marks and the ranges the doc comment above refers to.
            if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f
                || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff)
                return true;
        }
        return false;
    }
}

TEST_F (BrowserInEditor, TextsFromFilesAreShownCleanAndTheFilesKeepThem)
{
    // The rlo character and a bell character (code 7) are planted in a preset's name, description
    // and tag, and in a folder name.
    const juce::String rlo (juce::CharPointer_UTF8 ("\xe2\x80\xae"));
    const auto bell = juce::String::charToString ((juce::juce_wchar) 7);
    const auto note = "Warm" + rlo + " pad." + bell + " Soft.";
    const auto file = writePreset ("Evil" + rlo + "Pad", note, { "lo" + rlo + "fi" });
    writePreset ("Dark" + rlo + "Room/Kit");

    auto window = std::make_unique<vorn::PluginEditor> (processor());
    auto& bankBar = *window->bankBar;
    auto& b = *window->browser;
    b.setOpen (true);
    // The row is found by full path because the list shows the cleaned name, not the file's.
    ASSERT_TRUE (b.selectFileRow (file.getFullPathName()));
    const auto row = b.getPresetList().list().getSelectedRow();
    b.loadRow (row, false);
    ASSERT_EQ (processor().getLoadedFile(), file);

    // The bank bar, the help bar, the status strip, the list, its hints and the folder list.
    EXPECT_EQ (bankBar.getPresetName(), "EvilPad");
    // Both planted characters are dropped, not replaced: "Warm" + rlo + " pad." + bell + " Soft."
    // is shown as "Warm pad. Soft.".
    EXPECT_EQ (window->toastText, "Warm pad. Soft.");
    b.showInfo (row);
    // The info line joins the cleaned tags and the cleaned description with a separator.
    EXPECT_EQ (b.statusStrip().getInfo(), juce::String (juce::CharPointer_UTF8 ("lofi  \xc2\xb7  ")) + "Warm pad. Soft.");
    EXPECT_EQ (PresetList::shownName (file), "EvilPad");
    EXPECT_FALSE (holdsHiddenMarks (b.hoverRowText (file))) << b.hoverRowText (file);
    EXPECT_FALSE (holdsHiddenMarks (b.getFolderList().pathLabel (inBank ("Dark" + rlo + "Room"))));
    for (int i = 0; i < b.getFolderList().model().getNumRows(); ++i)
        EXPECT_FALSE (holdsHiddenMarks (b.getFolderList().model().rowText (i))) << i;
    b.toggleStar (row);
    // The starring message quotes the cleaned name.
    EXPECT_EQ (b.shownStatusText(), "\"EvilPad\" starred.");

    // Nothing of it was written back.
    PresetRecord record;
    // The file on disk still holds the original, uncleaned note and tag, showing that display
    // cleaning never rewrites a preset.
    ASSERT_TRUE (PresetStore::readPresetFile (file, record));
    EXPECT_EQ (record.note, note);
    EXPECT_EQ (record.tags, juce::StringArray ("lo" + rlo + "fi"));
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (BrowserInEditor, ALongDescriptionIsCutBeforeTheHelpBarFitsIt)
{
    // 20 KB of sentences: the help bar fits only what the interface ever shows, 1024 bytes.
    juce::String note;
    // Each sentence is 32 bytes, so the loop stops after 625 of them, at exactly 20000 bytes.
    while (note.getNumBytesAsUTF8() < 20000)
        note << "A long and winding description. ";
    const auto file = writePreset ("Long", note);

    auto window = std::make_unique<vorn::PluginEditor> (processor());
    auto& b = *window->browser;
    b.setOpen (true);
    size_t longest = 0;
    // Wraps the editor's own fit test to record the longest string ever offered to it, then
    // forwards each string unchanged, so the editor behaves as before.
    const auto editorFits = b.fitsStatusLine;
    ASSERT_NE (editorFits, nullptr);
    b.fitsStatusLine = [&] (const juce::String& s)
    {
        longest = std::max (longest, s.getNumBytesAsUTF8());
        return editorFits (s);
    };

    ASSERT_TRUE (b.selectFileRow (file.getFullPathName()));
    b.loadRow (b.getPresetList().list().getSelectedRow(), false);
    ASSERT_EQ (processor().getLoadedFile(), file);
    EXPECT_GT (longest, 0u);
    // The fit test was never asked about more than 1024 bytes, so the description was cut before
    // fitting rather than searched for a fit at full length.
    EXPECT_LE (longest, 1024u);
    EXPECT_TRUE (window->toastText.startsWith ("A long and winding description.")) << window->toastText;
    EXPECT_LE (window->toastText.getNumBytesAsUTF8(), 1024u);
}

TEST_F (BrowserInEditor, OperationsKeepTheBankBarInStep)
{
    const auto kit = writePreset ("Kit", "Punchy.");
    auto window = std::make_unique<vorn::PluginEditor> (processor());
    auto& bankBar = *window->bankBar;
    auto& b = *window->browser;
    b.setOpen (true);
    b.loadRow (1, false);
    ASSERT_EQ (processor().getLoadedFile(), kit);

    // SAVE of a moved control: the bar keeps the name and the dot goes out (a new baseline).
    host->setParameter ("ov_vorn_mix_s", 20.0f);
    window->timerCallback (vorn::PluginEditor::mainTimer);
    ASSERT_TRUE (bankBar.isModified());
    // The button handlers are called directly, with no X server: SAVE opens the save panel and OK
    // confirms it.
    b.saveButton.onClick();
    b.getPanels().savePanel().okButton.onClick();
    EXPECT_EQ (b.shownStatusText(), "Saved Kit");
    // The dot updates only on the next main tick, after the save has taken its new baseline.
    window->timerCallback (vorn::PluginEditor::mainTimer);
    EXPECT_FALSE (bankBar.isModified());
    EXPECT_EQ (bankBar.getPresetName(), "Kit");

    // RENAME: the bar follows.
    b.renameButton.onClick();
    // The second argument false sets the text without notifying listeners; OK then performs the
    // rename.
    b.getPanels().savePanel().nameField.setText ("Kit Two", false);
    b.getPanels().savePanel().okButton.onClick();
    EXPECT_EQ (bankBar.getPresetName(), "Kit Two");
    EXPECT_EQ (processor().getLoadedName(), "Kit Two");

    // DELETE: the bar shows the preset as deleted at once.
    b.deleteButton.onClick();
    // runOk completes the confirmation as an OK click would, moving the loaded preset away, so the
    // bar marks it missing.
    b.getPanels().confirmation().runOk();
    EXPECT_TRUE (bankBar.isMissing());
    EXPECT_FALSE (inBank ("Kit Two.VORNPreset").exists());
}

TEST_F (BrowserInEditor, PictureOfAFolderDeletionAskedFirst)
{
    auto& x = TestSupport::XvfbSession::shared();
    ASSERT_TRUE (x.isRunning()) << x.getError();

    writeBank();
    tooltipOn.store (1);
    vorn::PluginEditor window (processor());
    auto& b = *window.browser;
    window.setTopLeftPosition (0, 0);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (x.waitForWindow (window));

    ASSERT_TRUE (x.click (window.bankBar->localPointToGlobal (window.bankBar->getNameArea().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.isShowing(); }));

    // The folder Drums clicked in the folder list, then DELETE: the folder is what is asked about.
    const auto drums = b.getFolderList().indexOf (inBank ("Drums").getFullPathName());
    // An index of at least 1 means Drums was found and is not the list's first folder entry.
    ASSERT_GE (drums, 1);
    const auto rowHeight = b.getFolderList().list().getRowHeight();
    // Folder index i is drawn at list row i + 2, so this clicks 60 px in, at the middle of the
    // Drums row.
    ASSERT_TRUE (x.click (b.getFolderList().list().localPointToGlobal (juce::Point<int> (60, (drums + 2) * rowHeight + rowHeight / 2))));
    // folderListUsedLast must be true, so that DELETE acts on the selected folder rather than on a
    // preset.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getFolderList().selectedIndex() == drums && b.folderListUsedLast(); }));
    ASSERT_TRUE (x.click (b.deleteButton.localPointToGlobal (b.deleteButton.getLocalBounds().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getPanels().confirmation().isShowing(); }));
    EXPECT_EQ (b.getPanels().confirmation().question,
               "Move the folder \"Drums\" to the Trash?\n\nIt contains 4 presets, which go with it. You can put them back from the Trash.");

    // The screen agrees with what the panel paints, then the picture.
    const juce::Rectangle<int> area (0, 0, window.getWidth(), window.getHeight());
    const auto panel = b.getPanels().confirmation().getBounds() + b.getPosition();
    juce::Image shot;
    // Performs the same settling comparison as settledOn, but over the confirmation panel's whole
    // area.
    ASSERT_TRUE (TestSupport::pumpUntil ([&]
    {
        const auto expected = b.getPanels().confirmation().createComponentSnapshot (b.getPanels().confirmation().getLocalBounds(), true, 1.0f);
        shot = x.grabScreen (area);
        double difference = 0.0;
        for (int py = 0; py < expected.getHeight(); ++py)
            for (int px = 0; px < expected.getWidth(); ++px)
                difference += std::abs (shot.getPixelAt (panel.getX() + px, panel.getY() + py).getBrightness()
                                        - expected.getPixelAt (px, py).getBrightness());
        return difference / (double) (expected.getWidth() * expected.getHeight()) < 0.01;
    }, 10000));

    const auto& p = vorn::palette();
    EXPECT_EQ (shot.getPixelAt (panel.getCentreX(), panel.getY() + 6), p.panelFill);
    const auto question = b.getPanels().confirmation().getQuestionArea().translated (panel.getX(), panel.getY());
    bool lettered = false;
    // Only the question area's first 20 px rows are scanned for lettering brighter than the fill.
    for (int py = question.getY(); py < question.getY() + 20; ++py)
        for (int px = question.getX(); px < question.getRight(); ++px)
            lettered = lettered || shot.getPixelAt (px, py).getBrightness() > p.panelFill.getBrightness() + 0.25f;
    EXPECT_TRUE (lettered) << "the question is drawn";
    writePicture (shot, "delete-folder.png");

    // CANCEL: nothing goes.
    ASSERT_TRUE (x.click (b.getPanels().confirmation().cancelButton.localPointToGlobal (b.getPanels().confirmation().cancelButton.getLocalBounds().getCentre())));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.getPanels().confirmation().isVisible(); }));
    // After CANCEL, a preset inside Drums is still on disk, so nothing was moved.
    EXPECT_TRUE (inBank ("Drums/Crunchy Kit.VORNPreset").existsAsFile());

    window.removeFromDesktop();
}
