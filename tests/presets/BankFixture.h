#pragma once

#include "presets/BankIndex.h"
#include "presets/BankWalker.h"
#include "presets/BankWatcher.h"
#include "presets/BinaryXml.h"
#include "presets/PresetFile.h"
#include "core/PresetRecord.h"
#include "presets/StoreFixture.h"
#include "presets/TextRules.h"
#include "platform/Platform.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace juce
{
    inline void PrintTo (const StringArray& a, std::ostream* os)
    {
        *os << "{ \"" << a.joinIntoString ("\", \"") << "\" }";
    }
}

/** Text written in UTF-8 in the source. */
inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** A store test with helpers for banks of presets, the polling thread and its watcher. */
class BankTest : public StoreTest
{
public:
    /** The bytes of a preset file as the writer makes them (without a processor). */
    static juce::MemoryBlock presetBytes (const juce::String& note, const juce::StringArray& tags)
    {
        juce::XmlElement root ("VORN");
        root.setAttribute ("fmt", 1);
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", "ov_vorn_bits_s");
        param->setAttribute ("value", "2");

        auto extra = [&root] (const char* id, const juce::String& value)
        {
            auto* e = root.createNewChildElement ("EXTRA");
            e->setAttribute ("id", id);
            e->setAttribute ("value", value);
        };
        extra ("vorn_presetname", "x");
        extra ("vorn_presetnote", note);
        extra ("vorn_presettags", tags.joinIntoString (", "));
        extra ("ov_vorn_versioncode", "66050");

        juce::MemoryBlock data;
        vorn::BinaryXml::wrap (root, data);
        return data;
    }

    /** Writes bytes without syncing them to the disk (banks of thousands of files). */
    static void writeBytes (const juce::File& f, const juce::MemoryBlock& data)
    {
        f.getParentDirectory().createDirectory();
        std::FILE* out = std::fopen (f.getFullPathName().toRawUTF8(), "wb");
        ASSERT_NE (out, nullptr) << f.getFullPathName();
        ASSERT_EQ (std::fwrite (data.getData(), 1, data.getSize(), out), data.getSize());
        ASSERT_EQ (std::fclose (out), 0);
    }

    /** A preset below the bank root, by a relative path without the extension. */
    static juce::File writePreset (const juce::String& relative, const juce::String& note = {},
                                   const juce::StringArray& tags = {})
    {
        const auto f = inBank (relative + ".VORNPreset");
        writeBytes (f, presetBytes (note, tags));
        return f;
    }

    /** count presets spread over folders "F000".."F<folders-1>" (none: all in the root), each
        described "number <i>". */
    static void writeBank (int count, int folders = 0)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto name = "Preset " + juce::String (i).paddedLeft ('0', 5);
            const auto relative = folders > 0 ? "F" + juce::String (i % folders).paddedLeft ('0', 3) + "/" + name : name;
            writePreset (relative, "number " + juce::String (i));
        }
    }

    static juce::int64 writeTimeMs (const juce::File& f)
    {
        juce::int64 ms = 0;
        vorn::Platform::lastWriteTimeMs (f, ms);
        return ms;
    }

    static juce::StringArray pathsOf (const vorn::BankIndex& index)
    {
        juce::StringArray paths;
        for (const auto& e : index.entries)
            paths.add (e.path);
        return paths;
    }

    /** Relative paths of the entries, for readable comparisons. */
    static juce::StringArray relativePathsOf (const vorn::BankIndex& index)
    {
        juce::StringArray paths;
        for (const auto& e : index.entries)
            paths.add (juce::File (e.path).getRelativePathFrom (root()));
        return paths;
    }

    /** Runs the message loop until every message posted so far has been delivered. */
    static void deliverPostedMessages()
    {
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (! reached && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        ASSERT_TRUE (reached);
    }

    /** Waits for the running pass to end, then delivers its result. */
    static void finishPass (const vorn::BankWatcher& watcher)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (watcher.isPassRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_FALSE (watcher.isPassRunning());
        deliverPostedMessages();
    }

    /** Starts a pass and delivers its result. */
    static void runPass (vorn::BankWatcher& watcher)
    {
        ASSERT_TRUE (watcher.startPass());
        finishPass (watcher);
    }
};

/** The browser as the watcher sees it: records what it is asked to do. Its rebuildLists
    does what the browser's does to the disk and the fingerprint. */
class RecordingClient : public vorn::BankWatcher::Client
{
public:
    bool showing = true;
    bool savePanel = false;
    vorn::BankWatcher* watcher = nullptr;

    int indexReplaced = 0;
    int rebuilds = 0;
    int rebuildsFromPass = 0;   // of rebuilds, those that took the pass's walk
    std::vector<juce::StringArray> foldersFromPasses;   // the folders of each walk taken
    int favouriteTicks = 0;
    juce::StringArray statuses;

    bool isBrowserShowing() override { return showing; }
    bool isSavePanelShowing() override { return savePanel; }
    void bankIndexReplaced() override { ++indexReplaced; }
    void favouritesTick() override { ++favouriteTicks; }
    void setStatus (const juce::String& message) override { statuses.add (message); }

    void rebuildLists() override
    {
        ++rebuilds;
        const auto root = vorn::PresetStore::bankRoot();
        if (! root.exists())
            root.createDirectory();
        if (watcher != nullptr)
            watcher->setStoredFingerprint (vorn::BankWalker::bankFingerprint());
    }

    void rebuildListsFromPass (const vorn::BankIndex& pass) override
    {
        ++rebuilds;
        ++rebuildsFromPass;
        foldersFromPasses.push_back (pass.folders);
        if (watcher != nullptr)
            watcher->setStoredFingerprint (pass.fingerprint);
    }

    int changeMessages() const
    {
        int n = 0;
        for (const auto& s : statuses)
            if (s == vorn::BankWatcher::bankChangedText)
                ++n;
        return n;
    }
};
