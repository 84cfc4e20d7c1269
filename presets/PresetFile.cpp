#include "presets/PresetFile.h"

#include "presets/BankFolders.h"
#include "presets/BinaryXml.h"
#include "core/NumberText.h"
#include "core/ParamIDs.h"
#include "core/StoredValues.h"
#include "presets/TextRules.h"
#include "presets/XmlDepth.h"
#include "platform/OpenedFolder.h"
#include "platform/Platform.h"
#include "presets/BankDisk.h"

#include <cmath>
#include <limits>

namespace vorn
{

const juce::String PresetStore::presetNameKey { "vorn_presetname" };
const juce::String PresetStore::presetNoteKey { "vorn_presetnote" };
const juce::String PresetStore::presetTagsKey { "vorn_presettags" };
const juce::String PresetStore::windowSizeOnlyNote {
    "Window size only - no startup sound is stored here yet. Save over this preset to set one."
};

namespace
{
    using PresetStore::presetNameKey;
    using PresetStore::presetNoteKey;
    using PresetStore::presetTagsKey;

    /** JUCE's one-line writer crashes (it writes a null line break) on an element that
        follows text inside the same parent. Preset files hold no text, so text that a file
        brings along is dropped when it is read, and never written. */
    void removeTextElements (juce::XmlElement& e)
    {
        e.deleteAllTextElements();
        for (auto* child : e.getChildIterator())
            removeTextElements (*child);
    }

    bool holdsTextElements (const juce::XmlElement& e)
    {
        for (auto* child : e.getChildIterator())
            if (child->isTextElement() || holdsTextElements (*child))
                return true;
        return false;
    }

    bool existsAsFileOrFolder (const juce::File& f)
    {
        return f.getFullPathName().isNotEmpty() && f.exists();
    }

    /** A free name in folder for the file that will replace target: target's name without
        extension, "_temp", a random 32-bit number in lower-case hexadecimal, its extension.
        Built here rather than by juce::TemporaryFile, which names its file through
        getChildFile: a name beginning with "~" would be taken for a home folder, so the file
        would not lie beside the target at all. Empty when no free name turns up. */
    juce::String temporaryNameIn (const Platform::OpenedFolder& folder, const juce::File& target)
    {
        const auto stem = target.getFileNameWithoutExtension() + "_temp";
        const auto extension = target.getFileExtension();
        juce::Random random;

        for (int attempt = 0; attempt < 64; ++attempt)
        {
            const auto name = stem + juce::String::toHexString (random.nextInt()) + extension;
            Platform::EntryInfo info;
            if (! folder.entryInfo (name, info))
                return name;
        }

        return {};
    }
}

namespace PresetStore
{
    // The writers behind the public ones; reason (when given) receives the system's reason for
    // a failure, or stays empty when the store refused by itself.
    WriteResult writePreset (const juce::File& file, const PresetRecord& record, const ParameterRanges* ranges,
                             const WriteCommit& commit, juce::String* reason);
    WriteResult writeXml (const juce::File& file, const juce::XmlElement& xml, const WriteCommit& commit,
                          juce::String* reason);

    //==============================================================================
    bool readPresetFile (const juce::File& file, PresetRecord& record, juce::int64* modifiedMs,
                         Platform::FileIdentity* identity)
    {
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return false;

        juce::int64 readTimeMs = 0;
        Platform::FileIdentity readIdentity;
        const auto xml = readXmlFile (file, &readTimeMs, &readIdentity);
        if (xml == nullptr || xml->getTagName() != ParamIDs::treeType)
            return false;

        PresetRecord r;
        r.fmt = NumberText::intAttribute (*xml, "fmt", 1);
        r.name = file.getFileNameWithoutExtension();

        bool versionSeen = false;
        int code = 0;

        for (auto* child : xml->getChildIterator())
        {
            if (child->getTagName().equalsIgnoreCase (ParamIDs::paramTag))
            {
                const auto id = migrateParameterId (child->getStringAttribute ("id"));
                if (id.isEmpty() || ! child->hasAttribute ("value"))
                    continue;

                // Finite as a float too: a number beyond the float range would become infinite.
                const double v = NumberText::doubleAttribute (*child, "value");
                if (std::isfinite (v) && std::abs (v) <= (double) std::numeric_limits<float>::max())
                    r.params[id] = (float) v;
            }
            else if (child->getTagName().equalsIgnoreCase (ParamIDs::extraTag))
            {
                const auto id = child->getStringAttribute ("id");
                const auto value = child->getStringAttribute ("value");

                if (id == ParamIDs::versionCode)
                {
                    versionSeen = true;
                    code = juce::jmax (0, NumberText::intAttribute (*child, "value"));
                }
                else if (id == presetNoteKey)
                {
                    r.note = value;
                }
                else if (id == presetTagsKey)
                {
                    r.tags = splitTags (value);
                }
            }
        }

        // Files written before the version code existed stored the division on the old list.
        if (! versionSeen && ! r.params.empty() && r.fmt < 2)
        {
            const auto it = r.params.find (ParamIDs::divisionOld);
            if (it != r.params.end())
                it->second = (float) convertLegacyDivision ((double) it->second);
        }

        if (! r.params.empty() && needsMigration (code))
        {
            PresetMapValues values (r.params);
            migrateStoredValues (code, values);
        }

        record = std::move (r);
        if (modifiedMs != nullptr)
            *modifiedMs = readTimeMs;
        if (identity != nullptr)
            *identity = readIdentity;
        return true;
    }

    bool writePresetFile (const juce::File& file, const PresetRecord& record, const ParameterRanges* ranges,
                          juce::String* reason)
    {
        return writePreset (file, record, ranges, {}, reason) == WriteResult::written;
    }

    WriteResult writePresetFileWith (const juce::File& file, const PresetRecord& record,
                                     const ParameterRanges* ranges, const WriteCommit& commit)
    {
        return writePreset (file, record, ranges, commit, commit.reason);
    }

    WriteResult writePreset (const juce::File& file, const PresetRecord& record, const ParameterRanges* ranges,
                             const WriteCommit& commit, juce::String* reason)
    {
        if (reason != nullptr)
            reason->clear();

        juce::XmlElement root (ParamIDs::treeType);
        root.setAttribute ("fmt", 1);

        for (const auto& [id, v] : record.params)
        {
            auto* param = root.createNewChildElement (ParamIDs::paramTag);
            param->setAttribute ("id", id);

            const auto* range = ranges != nullptr ? ranges->findParameterRange (id) : nullptr;
            param->setAttribute ("value", range != nullptr ? formatParameterValue (v, *range) : juce::String ((double) v));
        }

        auto addExtra = [&root] (const juce::String& id, const juce::String& value)
        {
            auto* e = root.createNewChildElement (ParamIDs::extraTag);
            e->setAttribute ("id", id);
            e->setAttribute ("value", value);
        };

        addExtra (presetNameKey, record.name);
        addExtra (presetNoteKey, record.note);
        addExtra (presetTagsKey, normaliseTagsText (record.tags));
        addExtra (ParamIDs::versionCode, juce::String (ParamIDs::productVersionCode));

        // Overwriting the Default with new sounds keeps the user's default window size.
        if (isDefaultPreset (file))
            if (const int width = readDefaultWindowWidth(); width > 0)
                addExtra (ParamIDs::windowWidth, juce::String (width));

        const auto parent = file.getParentDirectory();
        if (! existsAsFileOrFolder (parent))
            if (const auto why = ensureFolder (parent); why.isNotEmpty())
            {
                if (reason != nullptr)
                    *reason = why;
                return WriteResult::failed;
            }

        return writeXml (file, root, commit, reason);
    }

    bool rewriteNoteAndTags (const juce::File& file, const juce::String& note, const juce::StringArray& tags)
    {
        return rewriteNoteAndTagsWith (file, note, tags, {}, {}) == WriteResult::written;
    }

    WriteResult rewriteNoteAndTagsWith (const juce::File& file, const juce::String& note, const juce::StringArray& tags,
                                        const juce::String& identityAtRead, const WriteCommit& commit)
    {
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return WriteResult::failed;

        // Taken before the read: a rewrite by another program after this point makes the
        // identities differ, and the write is refused rather than putting old values back.
        const auto identity = identityAtRead.isNotEmpty() ? identityAtRead : Platform::identityOf (file);
        if (identity.isEmpty())
            return WriteResult::failed;

        // The same rule as the reader's: a file it would not read is not rewritten either.
        auto xml = readXmlFile (file);
        if (xml == nullptr || xml->getTagName() != ParamIDs::treeType)
            return WriteResult::failed;

        setExtra (*xml, presetNoteKey, applyModeToNote (note, false, 0));
        setExtra (*xml, presetTagsKey, normaliseTagsText (tags));

        WriteCommit inPlace;
        inPlace.expected = Platform::FileIdentity::fromString (identity);
        inPlace.writtenIdentity = commit.writtenIdentity;
        inPlace.mayCommit = [&]
        {
            if (commit.mayCommit != nullptr && ! commit.mayCommit())
                return false;
            return Platform::identityOf (file) == identity;
        };

        return writeXmlFileWith (file, *xml, inPlace);
    }

    bool rewriteNameNoteTags (const juce::File& file, const juce::String& name, const juce::String& note,
                              const juce::StringArray& tags)
    {
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return false;

        auto xml = readXmlFile (file);
        if (xml == nullptr || xml->getTagName() != ParamIDs::treeType)
            return false;

        setExtra (*xml, presetNameKey, name);
        setExtra (*xml, presetNoteKey, note);
        setExtra (*xml, presetTagsKey, normaliseTagsText (tags));
        return writeXmlFile (file, *xml);
    }

    //==============================================================================
    bool readPresetFileBytes (const juce::File& file, juce::MemoryBlock& data, Platform::FileIdentity& readIdentity)
    {
        if (file.getFullPathName().isEmpty())
            return false;

        // Type, size and bytes from one open file: another program that replaces the preset
        // meanwhile is read before or after, never half.
        auto result = Platform::ReadResult::missing;

        if (BankDisk::liesInside (file, bankRoot()))
        {
            // A preset in the bank is read through real folders only; a link in the bank to a
            // preset is followed only as far as it stays inside the bank the same way.
            Platform::EntryInfo info;
            const auto source = Platform::entryInfo (file, info) && info.kind == Platform::EntryInfo::Kind::link
                                    ? Platform::resolveLinks (file)
                                    : file;

            if (BankDisk::liesInside (source, bankRoot()))
                result = BankDisk::openFolder (source.getParentDirectory())
                             .readRegularFile (source.getFileName(), maxPresetFileBytes, data, &readIdentity);
        }
        else
        {
            result = Platform::readRegularFile (file, maxPresetFileBytes, data, nullptr, &readIdentity);
        }

        return result == Platform::ReadResult::read && data.getSize() > 0;
    }

    std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64* modifiedMs,
                                                   Platform::FileIdentity* identity)
    {
        juce::MemoryBlock data;
        Platform::FileIdentity readIdentity;
        if (! readPresetFileBytes (file, data, readIdentity))
            return nullptr;

        if (xmlNestingDepth (data.getData(), (int) data.getSize()) > maxXmlNestingDepth)
            return nullptr;

        auto xml = BinaryXml::unwrap (data.getData(), (int) data.getSize());
        if (xml != nullptr)
        {
            removeTextElements (*xml);
            dropRepeatedAttributes (*xml);
            if (modifiedMs != nullptr)
                *modifiedMs = readIdentity.modifiedNs / 1000000;
            if (identity != nullptr)
                *identity = readIdentity;
        }
        return xml;
    }

    bool writeDefaultWindowWidth (int width)
    {
        const auto f = defaultPresetFile();
        std::unique_ptr<juce::XmlElement> xml;
        WriteCommit commit;

        if (f.getFullPathName().isEmpty() || ! f.exists() || f.isDirectory())
        {
            xml = std::make_unique<juce::XmlElement> (ParamIDs::treeType);
            xml->setAttribute ("fmt", 1);
            setExtra (*xml, presetNoteKey, windowSizeOnlyNote);
            commit.createNew = true;
        }
        else
        {
            // Only a file the preset reader would read (its root tag in exactly this case). The
            // width goes into exactly the file read: another program's Default written since
            // stays as it is.
            xml = readXmlFile (f, nullptr, &commit.expected);
            if (xml == nullptr || xml->getTagName() != ParamIDs::treeType)
                return false;
        }

        setExtraInt (*xml, ParamIDs::windowWidth, width);

        const auto parent = f.getParentDirectory();
        if (! parent.exists() && ensureFolder (parent).isNotEmpty())
            return false;

        return writeXmlFileWith (f, *xml, commit) == WriteResult::written;
    }

    int readDefaultWindowWidth()
    {
        const auto f = defaultPresetFile();
        if (f.getFullPathName().isEmpty() || ! f.existsAsFile())
            return 0;

        const auto xml = readXmlFile (f);
        if (xml == nullptr || xml->getTagName() != ParamIDs::treeType)
            return 0;

        for (auto* child : xml->getChildIterator())
        {
            if (! child->getTagName().equalsIgnoreCase (ParamIDs::extraTag)
                || child->getStringAttribute ("id") != ParamIDs::windowWidth)
                continue;

            const double v = NumberText::doubleAttribute (*child, "value");
            if (! std::isfinite (v))
                return 0;

            // Ties to even, independent of the floating-point environment.
            double r = std::floor (v);
            const double fraction = v - r;
            if (fraction > 0.5 || (fraction == 0.5 && std::fmod (r, 2.0) != 0.0))
                r += 1.0;

            return (r >= 500.0 && r <= 2000.0) ? (int) r : 0;
        }

        return 0;
    }

    bool writeXmlFile (const juce::File& file, const juce::XmlElement& xml, juce::String* reason)
    {
        return writeXml (file, xml, {}, reason) == WriteResult::written;
    }

    WriteResult writeXmlFileWith (const juce::File& file, const juce::XmlElement& xml, const WriteCommit& commit)
    {
        return writeXml (file, xml, commit, commit.reason);
    }

    WriteResult writeXml (const juce::File& file, const juce::XmlElement& xml, const WriteCommit& commit,
                          juce::String* reason)
    {
        const auto fail = [reason] (const juce::String& why)
        {
            if (reason != nullptr)
                *reason = why;
            return WriteResult::failed;
        };

        if (reason != nullptr)
            reason->clear();

        if (file.getFullPathName().isEmpty() || checkWritable (file).isNotEmpty() || holdsTextElements (xml))
            return fail ({});

        if (commit.createNew && Platform::existsIgnoringCase (file))
            return WriteResult::targetTaken;

        juce::MemoryBlock data;
        BinaryXml::wrap (xml, data);

        // A file in the bank is written in its folder as reached from the bank root through real
        // folders: a link along the way is never followed, so nothing lands outside the bank.
        const auto opened = BankDisk::openFolder (file.getParentDirectory());
        if (! opened.isOpen())
            return fail (opened.failureReason());

        const auto tempName = temporaryNameIn (opened, file);
        if (tempName.isEmpty())
            return fail ({});

        // Written, flushed and measured; an overwritten preset's permission bits and owner go
        // with it.
        if (const auto why = opened.writeCompleteFile (tempName, file.getFileName(), data.getData(), data.getSize());
            why.isNotEmpty())
            return fail (why);

        // The temporary file goes in every case where it does not take the target's place.
        bool committed = false;
        const juce::ScopeGuard removeTemp { [&] { if (! committed) opened.removeFile (tempName); } };

        if (commit.mayCommit != nullptr && ! commit.mayCommit())
            return WriteResult::refused;

        // Only an atomic rename may replace the target: JUCE's own replacement falls back to
        // copying over it, which could leave it half-written.
        using Commit = Platform::OpenedFolder::Commit;
        const auto mode = commit.createNew ? Commit::createNew
                        : commit.expected.isKnown() ? Commit::replaceExpected
                                                    : Commit::replace;

        juce::String why;
        Platform::FileIdentity identity;
        switch (opened.commit (tempName, file.getFileName(), mode, commit.expected, &identity, &why))
        {
            case Platform::OpenedFolder::CommitResult::committed:   break;
            case Platform::OpenedFolder::CommitResult::targetTaken: return WriteResult::targetTaken;
            case Platform::OpenedFolder::CommitResult::notExpected: return WriteResult::refused;
            case Platform::OpenedFolder::CommitResult::failed:      return fail (why);
        }

        committed = true;
        if (commit.writtenIdentity != nullptr)
        {
            identity.contentHash = Platform::FileIdentity::hashOf (data.getData(), data.getSize());
            *commit.writtenIdentity = identity;
        }
        return WriteResult::written;
    }

    juce::String checkWritable (const juce::File& file)
    {
        if (file.getFullPathName().isNotEmpty() && file.isDirectory())
            return "\"" + file.getFileName() + "\" is a folder on disk, not a preset. Move it or remove it, then try again.";

        if (! existsAsFileOrFolder (file))
            return {};

        if (! Platform::isReadOnly (file))
            return {};

        return "\"" + file.getFileNameWithoutExtension() + "\" is locked (read-only). Unlock it, then save again.";
    }

    void setExtra (juce::XmlElement& root, const juce::String& id, const juce::String& value)
    {
        juce::XmlElement* first = nullptr;
        juce::Array<juce::XmlElement*> duplicates;

        for (auto* child : root.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (ParamIDs::extraTag) && child->getStringAttribute ("id") == id)
            {
                if (first == nullptr)
                    first = child;
                else
                    duplicates.add (child);
            }

        for (auto* d : duplicates)
            root.removeChildElement (d, true);

        if (first == nullptr)
        {
            first = root.createNewChildElement (ParamIDs::extraTag);
            first->setAttribute ("id", id);
        }

        first->setAttribute ("value", value);
    }

    void setExtraInt (juce::XmlElement& root, const juce::String& id, int value)
    {
        setExtra (root, id, juce::String (value));
    }

    //==============================================================================
    juce::String formatParameterValue (float value, const juce::NormalisableRange<float>& range)
    {
        if (range.interval <= 0.0f)
            return formatTrimmed ((double) value);

        const double x = (double) range.snapToLegalValue (value);
        const int d1 = decimalsNeeded ((double) range.interval);
        const int d2 = decimalsNeeded ((double) range.start);

        if (d1 < 0 || d2 < 0)
            return formatTrimmed (x);

        return formatDecimals (x, juce::jmax (d1, d2));
    }

    int decimalsNeeded (double x)
    {
        x = std::abs (x);
        if (x < 1.0e-12)
            return 0;

        for (int i = 0; i <= 6; ++i)
        {
            const double a = std::pow (10.0, i);
            const double b = std::round (a * x);
            if (b >= 1.0 && std::abs (a * x - b) / a <= x * 1.0e-6)
                return i;
        }

        return -1;
    }

    juce::String formatDecimals (double x, int decimals)
    {
        if (! std::isfinite (x))
            return juce::String (x);

        const double a = std::pow (10.0, decimals);
        double y = std::round (a * x) / a;
        if (std::abs (y) < 0.5 / a)
            y = 0.0;

        if (decimals > 0)
            return juce::String (y, decimals);

        // Beyond the 64-bit range the conversion is undefined; such values only come from
        // damaged data and are written in the general form.
        if (std::abs (y) >= 9.0e18)
            return juce::String (y);

        return juce::String ((juce::int64) y);
    }

    juce::String formatTrimmed (double x)
    {
        auto s = formatDecimals (x, 6);
        if (s.containsChar ('.'))
            s = s.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return s;
    }
}

} // namespace vorn
