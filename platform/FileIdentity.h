#pragma once

#include <juce_core/juce_core.h>

namespace vorn::Platform
{
    /** What tells one state of a file on disk from another: the object (device and inode), its
        size and its last-write time in nanoseconds. Another program that replaces the file,
        even with a copy that keeps the old last-write time, gives another object.

        The change time is left out on purpose: it moves with every change of attributes (a
        lock the user sets, another link to the file, a rename), none of which is a change of
        the contents, and a preset locked after it was loaded must still be reported as locked.
        Unknown (all zero) when the attributes could not be read.

        An identity taken where the bytes were read or written also carries a hash of them
        (contentHash): another program that rewrites the file in place with as many bytes and
        then puts its last-write time back (as rsync --inplace -t does) leaves everything else
        as it was. Two identities compare their hashes when both carry one. */
    struct FileIdentity
    {
        juce::uint64 device = 0;
        juce::uint64 inode = 0;
        juce::int64 sizeBytes = 0;
        juce::int64 modifiedNs = 0;
        juce::uint64 contentHash = 0;      // 0: not known (hashOf never gives 0)

        bool isKnown() const noexcept { return device != 0 || inode != 0; }

        bool operator== (const FileIdentity& o) const noexcept
        {
            return isKnown() && device == o.device && inode == o.inode && sizeBytes == o.sizeBytes
                   && modifiedNs == o.modifiedNs
                   && (contentHash == 0 || o.contentHash == 0 || contentHash == o.contentHash);
        }

        bool operator!= (const FileIdentity& o) const noexcept { return ! operator== (o); }

        /** A 64-bit hash of a file's bytes (FNV-1a), never 0. */
        static juce::uint64 hashOf (const void* data, size_t size) noexcept
        {
            juce::uint64 h = 14695981039346656037ull;
            for (size_t i = 0; i < size; ++i)
            {
                h ^= static_cast<const juce::uint8*> (data)[i];
                h *= 1099511628211ull;
            }
            return h != 0 ? h : 1;
        }

        /** "device:inode:size:seconds.nanoseconds", empty when unknown; fromString reads it back
            (unknown for anything else). The content hash is not part of the text. */
        juce::String toString() const
        {
            if (! isKnown())
                return {};

            return juce::String (device) + ":" + juce::String (inode) + ":" + juce::String (sizeBytes) + ":"
                   + juce::String (modifiedNs / 1000000000) + "." + juce::String (modifiedNs % 1000000000);
        }

        static FileIdentity fromString (const juce::String& text)
        {
            juce::StringArray parts;
            parts.addTokens (text, ":.", {});
            if (parts.size() != 5)
                return {};

            for (const auto& p : parts)
                if (p.isEmpty() || ! p.containsOnly ("-0123456789"))
                    return {};

            FileIdentity id;
            id.device = (juce::uint64) parts[0].getLargeIntValue();
            id.inode = (juce::uint64) parts[1].getLargeIntValue();
            id.sizeBytes = parts[2].getLargeIntValue();
            id.modifiedNs = parts[3].getLargeIntValue() * 1000000000 + parts[4].getLargeIntValue();
            return id;
        }
    };
}
