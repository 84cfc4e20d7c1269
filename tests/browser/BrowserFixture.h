#pragma once

#include "browser/OVBankBar.h"
#include "browser/OVBankBrowser.h"
#include "presets/Favourites.h"
#include "presets/PresetFile.h"
#include "presets/StoreFixture.h"
#include "support/MessagePump.h"
#include "platform/DiskWorker.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

/** Stands in for the editor: holds the browser and a bank bar, shows menus by recording them.
    The browser finds it as its BrowserHost. */
struct EditorStandIn : public juce::Component,
                       public vorn::BrowserHost
{
    std::vector<vorn::InlineMenu::Item> lastMenu;
    std::function<void (int)> lastMenuResult;
    juce::Point<int> lastMenuAnchor;
    juce::Component* lastMenuComponent = nullptr;
    int menusShown = 0;

    void showInlineMenu (juce::Component& anchorComponent, juce::Point<int> anchor, std::vector<vorn::InlineMenu::Item> rows,
                          std::function<void (int)> onResult) override
    {
        ++menusShown;
        lastMenuComponent = &anchorComponent;
        lastMenuAnchor = anchor;
        lastMenu = std::move (rows);
        lastMenuResult = std::move (onResult);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff303844)); }
};

/** A bank in a fresh home, a processor, and a browser of 720 x 405 inside an editor stand-in,
    hidden as the editor keeps it until it is opened. */
class BrowserTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        host = std::make_unique<TestHost>();
    }

    void TearDown() override
    {
        destroyBrowser();
        host.reset();
        StoreTest::TearDown();
    }

    vorn::PluginProcessor& processor() { return host->processor(); }

    /** Builds the browser (after the test laid out its bank). */
    vorn::OVBankBrowser& makeBrowser (int width = 720, int height = 405)
    {
        editor = std::make_unique<EditorStandIn>();
        editor->setSize (width + 40, height + 80);
        browser = std::make_unique<vorn::OVBankBrowser> (processor());
        editor->addChildComponent (*browser);
        browser->setBounds (20, 60, width, height);
        bar = std::make_unique<vorn::OVBankBar> (processor());
        editor->addAndMakeVisible (*bar);
        bar->setBounds (20, 10, 320, 21);
        return *browser;
    }

    void destroyBrowser()
    {
        bar.reset();
        browser.reset();
        editor.reset();
    }

    /** Writes a preset with a description and tags; returns its file. */
    static juce::File writePreset (const juce::String& relative, const juce::String& note = {},
                                   const juce::StringArray& tags = {})
    {
        const auto f = inBank (relative + ".VORNPreset");
        f.getParentDirectory().createDirectory();
        vorn::PresetRecord r;
        r.name = f.getFileNameWithoutExtension();
        r.note = note;
        r.tags = tags;
        r.params["ov_vorn_mix_s"] = 50.0f;
        EXPECT_TRUE (vorn::PresetStore::writePresetFile (f, r, nullptr));
        return f;
    }

    /** Copies of one written preset at many places, written without syncing (large banks). */
    static void copyPreset (const juce::File& source, const juce::Array<juce::File>& targets)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (source.loadFileAsData (data));
        for (const auto& f : targets)
        {
            f.getParentDirectory().createDirectory();
            std::FILE* out = std::fopen (f.getFullPathName().toRawUTF8(), "wb");
            ASSERT_NE (out, nullptr);
            ASSERT_EQ (std::fwrite (data.getData(), 1, data.getSize(), out), data.getSize());
            ASSERT_EQ (std::fclose (out), 0);
        }
    }

    /** Runs the message loop until the condition holds or timeoutMs passes. */
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
    {
        return TestSupport::runMessagesUntil (condition, timeoutMs);
    }

    /** Waits until no pass of b runs and the result of every pass started so far has
        arrived (the browser's own timer starts passes too, and a pass that has ended may
        still have its result on the way). */
    static bool waitForPasses (vorn::OVBankBrowser& b)
    {
        auto& w = b.getWatcher();
        return pumpUntil ([&]
        {
            return ! w.isPassRunning() && ! w.isListingPending() && w.getLastPassReceived() == w.getPassesStarted();
        });
    }

    /** Re-reads b's lists and waits for the listing that this asks for: what is on the disk
        now shows (at once, the lists come from the last walk). */
    static bool rereadLists (vorn::OVBankBrowser& b)
    {
        b.rebuildLists();
        return pumpUntil ([&] { return ! b.getWatcher().isListingPending(); });
    }

    /** Starts a pass of b's polling thread after the earlier ones have delivered, and waits
        for the result of that pass (it walked the bank as it is now) and of any that the
        timer started meanwhile, so that no result is left on its way. */
    static bool passAndWait (vorn::OVBankBrowser& b)
    {
        auto& w = b.getWatcher();
        if (! waitForPasses (b) || ! w.startPass())
            return false;

        const auto serial = w.getPassesStarted();
        return pumpUntil ([&]
        {
            return w.getLastPassReceived() >= serial && ! w.isPassRunning() && w.getLastPassReceived() == w.getPassesStarted();
        });
    }

    /** Every preset of the bank in the order a bank step walks it: folder by folder, each as
        the folder view lists it from the disk now. */
    static juce::StringArray bankInOrder (const vorn::OVBankBrowser& b)
    {
        juce::StringArray all;
        for (const auto& folder : b.getFolderList().all())
            for (const auto& f : b.listFolder (folder))
                all.add (f.getFullPathName());

        return all;
    }

    static juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getFileNameWithoutExtension());
        return names;
    }

    std::unique_ptr<TestHost> host;
    std::unique_ptr<EditorStandIn> editor;
    std::unique_ptr<vorn::OVBankBrowser> browser;
    std::unique_ptr<vorn::OVBankBar> bar;
};
