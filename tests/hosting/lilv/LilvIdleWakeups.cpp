// An LV2 host outside JUCE, on lilv, that loads the built plug-in without its UI, runs one
// block and then leaves the instance alone: the process must be let sleep. It counts the wake-ups
// of all its threads over a few seconds (the host itself adds none) and fails above the limit;
// the CPU figure is printed beside them.
//
// Usage: LilvIdleWakeups <bundle folder> <plug-in URI> [seconds] [limit per second]

#include "LilvHost.h"
#include "LilvPluginInstance.h"
#include "ProcessWakeups.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <bundle folder> <plug-in URI> [seconds] [limit per second]\n", argv[0]);
        return 2;
    }

    const int seconds = argc > 3 ? std::atoi (argv[3]) : 3;
    const double limit = argc > 4 ? std::atof (argv[4]) : 60.0;

    LilvHost host (argv[1], argv[2]);
    if (! host.valid())
        return 1;

    LilvPluginInstance instance (host);
    if (! instance.valid())
    {
        std::fprintf (stderr, "FAIL: the plug-in did not instantiate\n");
        return 1;
    }
    instance.run (nullptr);

    // Start-up work (the first preset, the timers' first ticks) settles first; the processor's
    // timer rests a second after the last block.
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));

    const ProcessWakeups::Measurement measurement;
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
    const auto span = measurement.end (seconds);

    std::printf ("LV2 without editor, idle: %.0f wake-ups a second, %.2f %% of one core (fails above %.0f)\n%s",
                 span.wakeupsPerSecond, span.cpuPercent, limit, span.busyThreads.c_str());

    if (span.wakeupsPerSecond > limit)
    {
        std::printf ("FAIL: the idle instance wakes its host %.0f times a second\n", span.wakeupsPerSecond);
        return 1;
    }
    return 0;
}
