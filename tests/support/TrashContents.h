#pragma once

#include <juce_core/juce_core.h>

#include <cctype>
#include <string>
#include <vector>

namespace TestSupport
{
    /** What a trash folder of the desktop holds (files/ and info/, as the freedesktop.org
        desktops keep them), read as a file manager's restore would read it. */
    struct TrashContents
    {
        struct Item
        {
            juce::String name;          // under files/, and under info/ with ".trashinfo"
            juce::String record;        // the whole .trashinfo text
            juce::String path;          // Path=, decoded
            juce::String deletionDate;  // DeletionDate=
            bool hasFile = false;       // files/<name> is there (a link counts as itself)
        };

        std::vector<Item> items;        // one per .trashinfo, in name order
        juce::StringArray strayFiles;   // under files/ without a record
        juce::StringArray strayInfo;    // under info/ but not a .trashinfo

        static TrashContents of (const juce::File& trash)
        {
            TrashContents t;
            const auto files = trash.getChildFile ("files");
            const auto info = trash.getChildFile ("info");

            auto records = info.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                juce::File::FollowSymlinks::no);
            records.sort();
            for (const auto& r : records)
            {
                if (! r.getFileName().endsWith (".trashinfo"))
                {
                    t.strayInfo.add (r.getFileName());
                    continue;
                }

                Item item;
                item.name = r.getFileName().dropLastCharacters (10);
                item.record = r.loadFileAsString();
                juce::StringArray lines;
                lines.addLines (item.record);
                for (const auto& line : lines)
                {
                    if (line.startsWith ("Path="))
                        item.path = decode (line.substring (5));
                    else if (line.startsWith ("DeletionDate="))
                        item.deletionDate = line.substring (13);
                }
                const auto f = files.getChildFile (item.name);
                item.hasFile = f.exists() || f.isSymbolicLink();
                t.items.push_back (item);
            }

            for (const auto& f : files.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                       juce::File::FollowSymlinks::no))
                if (! info.getChildFile (f.getFileName() + ".trashinfo").existsAsFile())
                    t.strayFiles.add (f.getFileName());

            return t;
        }

        /** Percent-decoding as a restore reads Path= (a "+" stays a "+"); the bytes are UTF-8. */
        static juce::String decode (const juce::String& escaped)
        {
            juce::MemoryOutputStream bytes;
            const auto text = escaped.toStdString();
            for (size_t i = 0; i < text.size(); ++i)
            {
                if (text[i] == '%' && i + 2 < text.size() && isxdigit ((unsigned char) text[i + 1])
                    && isxdigit ((unsigned char) text[i + 2]))
                {
                    bytes.writeByte ((char) std::stoi (text.substr (i + 1, 2), nullptr, 16));
                    i += 2;
                }
                else
                {
                    bytes.writeByte (text[i]);
                }
            }
            return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getDataSize());
        }

        /** Empties both folders (a test's own trash between tries). */
        static void empty (const juce::File& trash)
        {
            for (const auto* sub : { "files", "info" })
                for (const auto& f : trash.getChildFile (sub).findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                                               juce::File::FollowSymlinks::no))
                    if (f.isDirectory() && ! f.isSymbolicLink())
                        f.deleteRecursively();
                    else
                        f.deleteFile();
        }
    };
}
