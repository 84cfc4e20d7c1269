#pragma once

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

/** How often the threads of this process wake, and the CPU it takes, read from /proc: a host's
    view of what a loaded plug-in costs it while nothing happens. Plain C++, for hosts with and
    without JUCE. */
namespace ProcessWakeups
{
    /** Voluntary context switches of each thread ("id name" to count): each counts one time the
        thread went to sleep and was woken again. */
    inline std::map<std::string, long long> byThread()
    {
        std::map<std::string, long long> result;
        if (DIR* tasks = opendir ("/proc/self/task"))
        {
            while (const dirent* entry = readdir (tasks))
            {
                const std::string id = entry->d_name;
                if (id == "." || id == "..")
                    continue;

                std::string name;
                std::getline (std::ifstream ("/proc/self/task/" + id + "/comm"), name);

                std::ifstream status ("/proc/self/task/" + id + "/status");
                for (std::string line; std::getline (status, line);)
                    if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                        result[id + " " + name] = std::stoll (line.substr (line.find (':') + 1));
            }
            closedir (tasks);
        }
        return result;
    }

    /** User and system time of this process in clock ticks. */
    inline long long cpuTicks()
    {
        std::string stat;
        std::getline (std::ifstream ("/proc/self/stat"), stat);
        // The fields after the command name (which may hold spaces) start with the state.
        std::istringstream fields (stat.substr (stat.rfind (')') + 1));
        std::string field;
        long long utime = 0, stime = 0;
        for (int i = 1; i <= 13 && fields >> field; ++i)
        {
            if (i == 12) utime = std::stoll (field);
            if (i == 13) stime = std::stoll (field);
        }
        return utime + stime;
    }

    /** What happened between two readings taken seconds apart. */
    struct Span
    {
        double wakeupsPerSecond = 0.0;
        double cpuPercent = 0.0;
        std::string busyThreads;   // one line per thread that woke at least once a second
    };

    class Measurement
    {
    public:
        Measurement() : wakes (byThread()), ticks (cpuTicks()) {}

        Span end (double seconds) const
        {
            Span span;
            for (const auto& [thread, count] : byThread())
            {
                const auto found = wakes.find (thread);
                const double perSecond = (double) (count - (found != wakes.end() ? found->second : 0)) / seconds;
                span.wakeupsPerSecond += perSecond;
                if (perSecond >= 1.0)
                    span.busyThreads += "  " + thread + ": " + std::to_string ((long long) (perSecond + 0.5)) + "\n";
            }
            span.cpuPercent = 100.0 * (double) (cpuTicks() - ticks) / (double) sysconf (_SC_CLK_TCK) / seconds;
            return span;
        }

    private:
        std::map<std::string, long long> wakes;
        long long ticks;
    };
}
