// Feeds arbitrary bytes to the preset file reader, as a damaged or hostile file in the bank
// would. Besides the sanitizers' own checks it insists that what the reader accepts is sound
// (finite values, the file's own name) and that the writer's file of that record reads back
// with the same entries.

#include "presets/PresetFile.h"
#include "core/PresetRecord.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vorn;

namespace
{
    struct Harness
    {
        juce::File home, input, output;

        Harness()
        {
            // A home of its own (the bank and the settings live there), in memory when the
            // system offers it: the writer flushes every file to the disk.
            const char* base = ::access ("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
            std::string pattern = std::string (base) + "/vorn-fuzz-XXXXXX";
            if (::mkdtemp (pattern.data()) == nullptr)
                std::abort();

            home = juce::File (pattern);
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            ::setenv ("XDG_CONFIG_HOME", (home.getFullPathName() + "/.config").toRawUTF8(), 1);
            ::setenv ("XDG_DATA_HOME", (home.getFullPathName() + "/.local/share").toRawUTF8(), 1);

            input = home.getChildFile ("Fuzzed.VORNPreset");
            output = home.getChildFile ("Written.VORNPreset");
        }

        ~Harness() { home.deleteRecursively(); }
    };

    Harness* harness = nullptr;

    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "preset file property violated: %s\n", what);
        std::abort();
    }

    void writeBytes (const juce::File& f, const uint8_t* data, size_t size)
    {
        const int fd = ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            std::abort();
        for (size_t done = 0; done < size;)
        {
            const auto n = ::write (fd, data + done, size - done);
            if (n <= 0)
                std::abort();
            done += (size_t) n;
        }
        ::close (fd);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness = new Harness();
    std::atexit ([] { delete harness; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    writeBytes (harness->input, data, size);

    PresetRecord record;
    record.name = "untouched";
    if (! PresetStore::readPresetFile (harness->input, record))
    {
        if (record.name != "untouched" || ! record.params.empty())
            fail ("a refused file changed the record");
        return 0;
    }

    if (record.name != "Fuzzed")
        fail ("the name is not the file's own");

    for (const auto& [id, value] : record.params)
        if (id.isEmpty() || ! std::isfinite (value))
            fail ("an empty ID or a value that is not finite was read");

    if (! PresetStore::writePresetFile (harness->output, record, nullptr))
        fail ("the writer could not write what the reader read");

    PresetRecord again;
    if (! PresetStore::readPresetFile (harness->output, again))
        fail ("the reader refused the writer's file");

    if (again.note != record.note || again.tags != record.tags || again.params.size() != record.params.size())
        fail ("the writer's file reads back with other entries");

    for (const auto& [id, value] : record.params)
        if (again.params.count (id) == 0)
            fail ("the writer's file lost a value");

    return 0;
}
