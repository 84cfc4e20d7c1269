#include "presets/SettingsFile.h"

#include "core/ParamIDs.h"
#include "presets/FolderBasics.h"
#include "presets/SystemReasons.h"
#include "presets/XmlDepth.h"
#include "platform/FileLock.h"
#include "platform/Platform.h"

namespace vorn
{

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
    // The names of JUCE's XML form of a properties file, which this file keeps.
    const juce::String fileTag { "PROPERTIES" };
    const juce::String valueTag { "VALUE" };
    const juce::String nameAttribute { "name" };
    const juce::String valueAttribute { "val" };

    /** The settings file as read once, through one open file. */
    struct Settings
    {
        juce::StringPairArray values { false };

        /** False for a file that is there but cannot be read as a settings file: it is never
            replaced, since that would lose every favourite it holds. */
        bool writable = true;
    };

    bool onlyBlanks (const juce::MemoryBlock& bytes)
    {
        const auto* p = static_cast<const char*> (bytes.getData());
        for (size_t i = 0; i < bytes.getSize(); ++i)
            if (p[i] != ' ' && p[i] != '\t' && p[i] != '\n' && p[i] != '\r')
                return false;
        return true;
    }

    Settings readSettings (const juce::File& path)
    {
        Settings s;
        if (path.getFullPathName().isEmpty())
        {
            s.writable = false;
            return s;
        }

        juce::MemoryBlock bytes;
        const auto result = Platform::readRegularFile (path, PresetStore::maxSettingsFileBytes, bytes);

        if (result == Platform::ReadResult::missing)
            return s;

        s.writable = false;
        if (result != Platform::ReadResult::read)
            return s;

        // An empty file, or one of blanks only (a save cut short by a crash), holds nothing
        // that writing could lose.
        if (onlyBlanks (bytes))
        {
            s.writable = true;
            return s;
        }

        // JUCE's parser is recursive: the file is measured before it is parsed.
        if (PresetStore::xmlNestingDepth (bytes.getData(), (int) bytes.getSize()) > PresetStore::maxXmlNestingDepth)
            return s;

        const auto xml = juce::parseXML (bytes.toString());
        if (xml == nullptr || ! xml->hasTagName (fileTag))
            return s;

        PresetStore::dropRepeatedAttributes (*xml);

        for (auto* e : xml->getChildWithTagNameIterator (valueTag))
        {
            const auto name = e->getStringAttribute (nameAttribute);
            if (name.isEmpty() || s.values.containsKey (name))
                continue;

            // JUCE keeps a value that is itself XML as a child element.
            if (auto* child = e->getFirstChildElement())
                s.values.set (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
            else
                s.values.set (name, e->getStringAttribute (valueAttribute));
        }

        s.writable = true;
        return s;
    }

    juce::String settingsText (const juce::StringPairArray& values)
    {
        juce::XmlElement doc (fileTag);
        for (int i = 0; i < values.size(); ++i)
        {
            auto* e = doc.createNewChildElement (valueTag);
            e->setAttribute (nameAttribute, values.getAllKeys()[i]);
            e->setAttribute (valueAttribute, values.getAllValues()[i]);
        }
        return doc.toString();
    }

    /** A free name beside target for the file that will replace it. */
    juce::File temporaryFileBeside (const juce::File& target)
    {
        juce::Random random;
        for (int attempt = 0; attempt < 64; ++attempt)
        {
            const auto f = PresetStore::childFile (target.getParentDirectory(),
                                                   target.getFileNameWithoutExtension() + "_temp"
                                                       + juce::String::toHexString (random.nextInt())
                                                       + target.getFileExtension());
            if (f.getFullPathName().isNotEmpty() && ! f.exists() && ! f.isSymbolicLink())
                return f;
        }
        return {};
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
        const auto settings = readSettings (globalSettingsFile());
        return settings.values.containsKey (key) ? settings.values[key] : fallback;
    }

    juce::File globalSettingsLockFile (const juce::File& settings)
    {
        return settings.getSiblingFile (settings.getFileName() + lockFileSuffix);
    }

    bool writeGlobalSetting (const juce::String& key, const juce::var& value, juce::String* failure)
    {
        const auto text = value.toString();
        return updateGlobalSetting (key, [&text] (const juce::String&) { return text; }, failure);
    }

    bool updateGlobalSetting (const juce::String& key, const std::function<juce::String (const juce::String&)>& change,
                              juce::String* failure)
    {
        const auto fail = [failure] (const juce::String& why)
        {
            if (failure != nullptr)
                *failure = why;
            return false;
        };

        if (failure != nullptr)
            failure->clear();

        // A settings file kept elsewhere through a link stays there, and the link stays a link.
        const auto path = Platform::resolveLinks (globalSettingsFile());

        // What can be refused without waiting for another instance is refused before it.
        if (! readSettings (path).writable)
            return fail (settingsNotReadableReason);

        if (path.isDirectory() || (path.existsAsFile() && Platform::isReadOnly (path)))
            return fail (settingsNotWritableReason);

        // A change that changes nothing writes nothing: no file, no folder, no lock.
        const auto valueIn = [&key] (const Settings& read)
        {
            return std::pair (read.values.containsKey (key), read.values.containsKey (key) ? read.values[key] : juce::String());
        };
        if (const auto [present, value] = valueIn (readSettings (path));
            change (value) == value && (present ? path.existsAsFile() : value.isEmpty()))
            return true;

        const auto folder = path.getParentDirectory();
        if (! folder.isDirectory())
            if (const auto why = ensureFolder (folder); why.isNotEmpty())
                return fail ("the settings folder could not be created: " + systemReasonText (why));

        // Read, changed and written by one instance at a time, each change applied to what is on
        // disk now: two instances starring at once never write over each other's stars.
        const FileLock lock (globalSettingsLockFile (path), path);
        if (! lock.isLocked())
            return fail (lock.getFailure() == FileLock::busyReason ? lock.getFailure() : juce::String (settingsNotWritableReason));

        auto settings = readSettings (path);
        if (! settings.writable)
            return fail (settingsNotReadableReason);

        const bool present = settings.values.containsKey (key);
        const auto before = present ? settings.values[key] : juce::String();
        const auto text = change (before);
        if (text == before && (present ? path.existsAsFile() : text.isEmpty()))
            return true;

        settings.values.set (key, text);

        const auto temp = temporaryFileBeside (path);
        if (temp.getFullPathName().isEmpty())
            return fail (settingsNotWritableReason);

        // Written as preset files are: complete, flushed and measured before it replaces the
        // old file in one step, so a full disk leaves the old file as it was.
        // The text must outlive the pointer into it: a pointer taken from a temporary String
        // dangles, and its length could read as 0, so an empty file would replace every star.
        const auto document = settingsText (settings.values);
        const auto utf8 = document.toUTF8();
        if (const auto why = Platform::writeCompleteFile (temp, path, utf8.getAddress(), utf8.sizeInBytes() - 1);
            why.isNotEmpty())
            return fail ("the settings file could not be written: " + systemReasonText (why));

        if (juce::String why; ! Platform::replaceAtomically (temp, path, &why))
        {
            temp.deleteFile();
            return fail ("the settings file could not be written: " + systemReasonText (why));
        }

        return true;
    }
}

} // namespace vorn
