#pragma once

#include "core/PresetRecord.h"
#include "platform/FileIdentity.h"
#include "presets/ParameterRanges.h"

#include <functional>
#include <memory>

/** The preset file: JUCE's binary-wrapped XML with a "VORN" root, one "PARAM" per value and
    "EXTRA" entries for name, description, tags and version. Every write goes through a
    temporary file beside the target that replaces the target only once it is complete, so a
    failed write never leaves a half-written preset. Free functions without state; reading is
    safe on any thread. */
namespace vorn::PresetStore
{
    /** Files above this size read as unreadable. */
    constexpr juce::int64 maxPresetFileBytes = 1 << 20;

    // The keys of a preset's name, description and tags among its EXTRA entries.
    extern const juce::String presetNameKey;   // "vorn_presetname"
    extern const juce::String presetNoteKey;   // "vorn_presetnote"
    extern const juce::String presetTagsKey;   // "vorn_presettags"

    /** True when file was read into record; on false, record is unchanged. modifiedMs, when
        given, receives on true the last-write time of the file as it was read (from the same
        open, so a rewrite right after the read is never taken for the version read), and
        identity, when given, the whole identity of the file read. */
    bool readPresetFile (const juce::File& file, PresetRecord& record, juce::int64* modifiedMs = nullptr,
                         Platform::FileIdentity* identity = nullptr);

    /** ranges (the processor's; may be null) only decide how values are written: with them,
        each value is written with the decimals its parameter's range needs; without them, as a
        plain number. */
    bool writePresetFile (const juce::File& file, const PresetRecord& record,
                          const ParameterRanges* ranges, juce::String* reason = nullptr);

    /** How a write ended: written; targetTaken when a new file was to be created and something
        is (or meanwhile came to be) at the target; refused when the commit check said no; failed
        for everything else. Only written changes the target. */
    enum class WriteResult
    {
        written,
        targetTaken,
        refused,
        failed
    };

    /** How the complete temporary file takes the target's place. */
    struct WriteCommit
    {
        /** Create a new file: never replace anything, not even a file that another program puts
            at the target while this one is being written. */
        bool createNew = false;

        /** Replace the target only while it is this file: the temporary file and the target are
            swapped in one step and the swap is undone (refused) when what came out is not this
            file. Unknown: replace whatever is there. */
        Platform::FileIdentity expected;

        /** Asked once the temporary file is complete and measured, just before it takes the
            target's place; false cancels the write and leaves the target as it was. */
        std::function<bool()> mayCommit;

        /** When set, receives the identity of the file written (on written), with the hash of
            its bytes. */
        Platform::FileIdentity* writtenIdentity = nullptr;

        /** When set, receives the system's reason on failed (empty when the store refused by
            itself: a folder or a locked file at the path). */
        juce::String* reason = nullptr;
    };

    /** writePresetFile and writeXmlFile with a choice of commit and an answer that tells a
        name taken from a refusal or a failure. */
    WriteResult writePresetFileWith (const juce::File& file, const PresetRecord& record,
                                     const ParameterRanges* ranges, const WriteCommit& commit);
    WriteResult writeXmlFileWith (const juce::File& file, const juce::XmlElement& xml, const WriteCommit& commit);

    /** Replaces the description and tags of an existing preset; values and other entries stay.
        The file is replaced only while it is still the one that was read (Platform::identityOf):
        another program's rewrite in between is never lost. */
    bool rewriteNoteAndTags (const juce::File& file, const juce::String& note, const juce::StringArray& tags);

    /** rewriteNoteAndTags for a caller that read the preset itself before deciding what to
        change: identityAtRead is Platform::identityOf (file) taken before that read (empty: taken
        at this function's own read), and the file is replaced only while it is still that one.
        commit.mayCommit, when set, is asked first (createNew is ignored). */
    WriteResult rewriteNoteAndTagsWith (const juce::File& file, const juce::String& note, const juce::StringArray& tags,
                                        const juce::String& identityAtRead, const WriteCommit& commit);

    /** Replaces the stored name, description and tags of an existing preset. */
    bool rewriteNameNoteTags (const juce::File& file, const juce::String& name, const juce::String& note,
                              const juce::StringArray& tags);

    /** The startup Default keeps the editor's default window width beside its sound, and keeps
        it when it is overwritten. Stores width there, creating a Default that holds only the
        width (and a note saying so) when there is none. */
    bool writeDefaultWindowWidth (int width);

    /** The width stored in the Default, or 0 when there is none or it is not a whole number of
        pixels in 500..2000 after rounding (ties to even). */
    int readDefaultWindowWidth();

    /** The description of a Default written only to hold the window width. */
    extern const juce::String windowSizeOnlyNote;

    /** The bytes of file, not empty, read as readXmlFile reads them (one open, the same links
        and limits), with the identity of what was read; false when there are none. */
    bool readPresetFileBytes (const juce::File& file, juce::MemoryBlock& data, Platform::FileIdentity& identity);

    /** The XML of a binary-wrapped file; null when it cannot be read, is not a regular file
        (after following links), is empty, larger than maxPresetFileBytes, nested too deeply or
        not such a file. Repeated attributes are dropped (the first of each name stays).
        modifiedMs, when given, receives the last-write time of the file read, from the same open,
        and identity its whole identity. A file in the bank is read only through real folders
        from the bank root; a link in the bank is followed only to a file that lies in the bank
        the same way: what a link leads to outside it is never shown as the bank's. */
    std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64* modifiedMs = nullptr,
                                                   Platform::FileIdentity* identity = nullptr);

    /** Writes xml binary-wrapped through a temporary file; the target changes only on success,
        and an overwritten file keeps its permission bits. On failure, reason (when given)
        receives the system's reason, or stays empty when the store refused by itself (a
        folder or a locked file at the path). */
    bool writeXmlFile (const juce::File& file, const juce::XmlElement& xml, juce::String* reason = nullptr);

    /** Empty when file may be written; otherwise why not (a folder is there, or the file is
        locked). */
    juce::String checkWritable (const juce::File& file);

    /** Sets the first "EXTRA" with this id (removing any later duplicates), or appends one. */
    void setExtra (juce::XmlElement& root, const juce::String& id, const juce::String& value);
    void setExtraInt (juce::XmlElement& root, const juce::String& id, int value);

    /** A parameter value as text with the decimals its range needs (8.0 for Hold Rate, 0.00 for
        Input, 2 for a choice). */
    juce::String formatParameterValue (float value, const juce::NormalisableRange<float>& range);

    /** The fewest decimals (0 to 6) that write x within a relative 10^-6; -1 when 6 are not
        enough. */
    int decimalsNeeded (double x);

    /** x rounded (halves away from zero) to exactly the given decimals; never a negative zero. */
    juce::String formatDecimals (double x, int decimals);

    /** x with up to six decimals and no trailing zeros. */
    juce::String formatTrimmed (double x);
}
