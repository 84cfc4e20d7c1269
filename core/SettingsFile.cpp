#include "core/SettingsFile.h"

#include "core/BankFolders.h"
#include "core/ParamIDs.h"
#include "core/XmlDepth.h"
#include "platform/Platform.h"

#include <memory>

juce::PropertiesFile::Options getGlobalSettingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = ParamIDs::productName + "_Globals";
    o.filenameSuffix = "settings";
    o.folderName = "Orvane/" + ParamIDs::productName + "/Settings";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 200;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

namespace
{
    struct OpenSettings
    {
        std::unique_ptr<juce::PropertiesFile> file;
        bool writable = false;
    };

    /** JUCE's parser is recursive, so the file is measured before JUCE reads it. A file that
        cannot be measured or read is represented by an object over no path: it reads as empty
        and can never save. */
    OpenSettings openGlobalSettings()
    {
        const auto path = PresetStore::globalSettingsFile();
        const auto options = getGlobalSettingsOptions();

        if (path.getFullPathName().isEmpty())
            return { std::make_unique<juce::PropertiesFile> (juce::File(), options), false };

        if (path.exists())
        {
            juce::MemoryBlock bytes;
            if (path.isDirectory() || ! path.loadFileAsData (bytes)
                || PresetStore::xmlNestingDepth (bytes.getData(), (int) bytes.getSize()) > PresetStore::maxXmlNestingDepth)
                return { std::make_unique<juce::PropertiesFile> (juce::File(), options), false };

            auto props = std::make_unique<juce::PropertiesFile> (path, options);

            // An empty file (a save cut short by a crash) holds nothing that writing could lose.
            const bool writable = props->isValidFile() || bytes.getSize() == 0;
            return { std::move (props), writable };
        }

        return { std::make_unique<juce::PropertiesFile> (path, options), true };
    }
}

namespace PresetStore
{
    juce::File globalSettingsFile()
    {
        const auto options = getGlobalSettingsOptions();
        auto folder = Platform::userSettingsFolder();

        for (const auto& part : juce::StringArray::fromTokens (options.folderName, "/", {}))
            folder = childFile (folder, part);

        return childFile (folder, options.applicationName + "." + options.filenameSuffix);
    }

    juce::String readGlobalSetting (const juce::String& key, const juce::String& fallback)
    {
        const auto settings = openGlobalSettings();
        return settings.file->getValue (key, fallback);
    }

    bool writeGlobalSetting (const juce::String& key, const juce::var& value)
    {
        auto settings = openGlobalSettings();

        // Nothing may be set on a file that cannot be saved: JUCE saves a changed properties
        // file again in its destructor.
        if (! settings.writable)
            return false;

        auto& props = *settings.file;
        props.setValue (key, value);

        const bool saved = props.saveIfNeeded();
        if (! saved)
            props.setNeedsToBeSaved (false);   // a failure stays a failure, also at destruction

        return saved;
    }
}
