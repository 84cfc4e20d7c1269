// Reading a preset whose description is long costs memory (and with it time) in proportion to
// the file, never to the square of it: an attribute value made of many pieces, the text between
// the entities that escape its "&", quotes and control characters, is gathered once. Counted in
// bytes asked of the allocator, which a value rebuilt at each piece multiplies by its length.

#include "presets/PresetFile.h"
#include "presets/StoreFixture.h"
#include "support/AllocationCounter.h"

using namespace vorn;

namespace
{
    /** A description of about bytes UTF-8 bytes with an entity every 40 bytes or so. */
    juce::String escapedDescription (int bytes)
    {
        const juce::String sentence ("Tape & dust, \"warm\" with a slow drone. ");
        juce::String text;
        text.preallocateBytes ((size_t) bytes + 64);
        while ((int) text.getNumBytesAsUTF8() < bytes)
            text << sentence;
        return text;
    }
}

class PresetReadCost : public StoreTest
{
};

TEST_F (PresetReadCost, BytesAllocatedGrowWithTheFileNotItsSquare)
{
    // A handful of copies per byte (the file's bytes, the text, the value, the record) with
    // room to spare; a value rebuilt at each entity asks for thousands per byte here.
    constexpr std::size_t bytesPerFileByte = 40;

    for (const int descriptionBytes : { 20000, 200000 })
    {
        SCOPED_TRACE (descriptionBytes);
        PresetRecord record;
        record.name = "Long";
        record.note = escapedDescription (descriptionBytes);
        record.params["ov_vorn_mix_s"] = 50.0f;
        const auto file = inBank ("Long " + juce::String (descriptionBytes) + ".VORNPreset");
        ASSERT_TRUE (PresetStore::writePresetFile (file, record, nullptr));

        PresetRecord read;
        std::size_t bytes = 0;
        {
            AllocationCounter counter;
            ASSERT_TRUE (PresetStore::readPresetFile (file, read));
            bytes = counter.bytesAllocated();
        }

        EXPECT_EQ (read.note, record.note);
        EXPECT_LT (bytes, bytesPerFileByte * (std::size_t) file.getSize())
            << bytes << " bytes allocated to read " << file.getSize();
    }
}
