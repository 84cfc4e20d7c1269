// A host that does what a scanning DAW does with a plug-in binary, and nothing more: it opens the
// module, builds one instance, frees it at once and closes the module (dlclose), then runs on for
// a while. A thread of the plug-in that outlived the instance runs into unmapped code and ends
// this process with a signal; the parent test reports it.
//
// Usage: ModuleUnloadProbe vst3|lv2 <binary> <bundle folder> <home> [--hang NAME]
//
// home becomes HOME (and the XDG folders below it) before the module is opened: the bank the
// instance sees. With --hang NAME, every open of an entry called NAME blocks, as a call into a
// hung network or FUSE mount does, until some time after the module was closed; the call then
// returns into the module that called it. (This program exports open/openat, which the module's
// calls bind to before the C library's.)
//
// Prints "teardown-ms <ms>" (freeing the instance), "loaded-after-close yes|no" (whether the
// module is still mapped after the host's dlclose), "threads-after-close <n>" (threads left
// besides this program's one) and "survived" at the end; exits 0.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/atom/atom.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
    std::string hangName;
    std::atomic<bool> hangReleased { false };
    std::atomic<int> hangsEntered { 0 };

    using Clock = std::chrono::steady_clock;

    void maybeHang (const char* path)
    {
        if (hangName.empty() || path == nullptr)
            return;

        const char* slash = std::strrchr (path, '/');
        const char* last = slash != nullptr ? slash + 1 : path;
        if (hangName != last)
            return;

        ++hangsEntered;
        while (! hangReleased.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    template <typename Function>
    Function next (const char* name)
    {
        return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
    }

    mode_t modeArgument (int flags, va_list args)
    {
        return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t) va_arg (args, int) : 0;
    }

    /** Threads of this process besides the main one (this program starts none of its own). */
    int otherThreads()
    {
        int count = -1;
        if (auto* dir = ::opendir ("/proc/self/task"))
        {
            while (const auto* entry = ::readdir (dir))
                if (entry->d_name[0] != '.')
                    ++count;
            ::closedir (dir);
        }
        return count;
    }

    double msSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    //==============================================================================
    bool unloadVst3 (void* module, double& teardownMs)
    {
        using Entry = bool (*) (void*);
        using Exit = bool (*)();
        using GetFactory = Steinberg::IPluginFactory* (*)();

        auto moduleEntry = reinterpret_cast<Entry> (::dlsym (module, "ModuleEntry"));
        auto moduleExit = reinterpret_cast<Exit> (::dlsym (module, "ModuleExit"));
        auto getFactory = reinterpret_cast<GetFactory> (::dlsym (module, "GetPluginFactory"));
        if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr || ! moduleEntry (module))
        {
            std::fprintf (stderr, "not a VST3 module\n");
            return false;
        }

        auto* factory = getFactory();
        if (factory == nullptr)
            return false;

        Steinberg::IPluginBase* component = nullptr;
        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info {};
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
                && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                factory->createInstance (info.cid, Steinberg::Vst::IComponent_iid, reinterpret_cast<void**> (&component));
                break;
            }
        }

        if (component == nullptr)
        {
            std::fprintf (stderr, "no component was created\n");
            factory->release();
            moduleExit();
            return false;
        }

        // A scan: initialised, asked nothing, let go.
        component->initialize (nullptr);
        component->terminate();

        const auto start = Clock::now();
        component->release();
        teardownMs = msSince (start);

        factory->release();
        moduleExit();
        return true;
    }

    //==============================================================================
    struct UridMap
    {
        std::vector<std::string> uris;

        static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
        {
            auto& self = *static_cast<UridMap*> (handle);
            for (size_t i = 0; i < self.uris.size(); ++i)
                if (self.uris[i] == uri)
                    return (LV2_URID) (i + 1);
            self.uris.emplace_back (uri);
            return (LV2_URID) self.uris.size();
        }
    };

    bool unloadLv2 (void* module, const std::string& bundle, double& teardownMs)
    {
        using Descriptor = const LV2_Descriptor* (*) (uint32_t);
        auto lv2Descriptor = reinterpret_cast<Descriptor> (::dlsym (module, "lv2_descriptor"));
        const auto* descriptor = lv2Descriptor != nullptr ? lv2Descriptor (0) : nullptr;
        if (descriptor == nullptr)
        {
            std::fprintf (stderr, "not an LV2 module\n");
            return false;
        }

        UridMap uridMap;
        LV2_URID_Map map { &uridMap, &UridMap::map };
        const int32_t maxBlock = 512;
        const LV2_Options_Option options[] {
            { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
              UridMap::map (&uridMap, LV2_ATOM__Int), &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
        };

        const LV2_Feature mapFeature { LV2_URID__map, &map };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        const LV2_Feature* features[] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

        auto path = bundle;
        if (path.empty() || path.back() != '/')
            path += '/';

        auto* instance = descriptor->instantiate (descriptor, 48000.0, path.c_str(), features);
        if (instance == nullptr)
        {
            std::fprintf (stderr, "the instance was not created\n");
            return false;
        }

        const auto start = Clock::now();
        descriptor->cleanup (instance);
        teardownMs = msSince (start);
        return true;
    }
}

//==============================================================================
// The module's file calls bind to these (this program exports them).
extern "C" __attribute__ ((visibility ("default"))) int open (const char* path, int flags, ...)
{
    va_list args;
    va_start (args, flags);
    const auto mode = modeArgument (flags, args);
    va_end (args);

    maybeHang (path);
    static const auto real = next<int (*) (const char*, int, ...)> ("open");
    return real (path, flags, mode);
}

extern "C" __attribute__ ((visibility ("default"))) int openat (int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start (args, flags);
    const auto mode = modeArgument (flags, args);
    va_end (args);

    maybeHang (path);
    static const auto real = next<int (*) (int, const char*, int, ...)> ("openat");
    return real (folder, path, flags, mode);
}

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf (stderr, "usage: %s vst3|lv2 <binary> <bundle folder> <home> [--hang NAME]\n", argv[0]);
        return 2;
    }

    const std::string format = argv[1];
    const std::string binary = argv[2];
    const std::string bundle = argv[3];
    const std::string home = argv[4];

    for (int i = 5; i + 1 < argc; i += 2)
        if (std::strcmp (argv[i], "--hang") == 0)
            hangName = argv[i + 1];

    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv ("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);

    void* module = ::dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        std::fprintf (stderr, "dlopen: %s\n", ::dlerror());
        return 1;
    }

    double teardownMs = 0.0;
    const bool made = format == "vst3" ? unloadVst3 (module, teardownMs)
                                       : unloadLv2 (module, bundle, teardownMs);
    if (! made)
        return 1;

    std::printf ("teardown-ms %.1f\n", teardownMs);

    ::dlclose (module);

    // Still mapped only when something in it asked to stay.
    void* again = ::dlopen (binary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    std::printf ("loaded-after-close %s\nthreads-after-close %d\n", again != nullptr ? "yes" : "no", otherThreads());
    if (again != nullptr)
        ::dlclose (again);
    std::fflush (stdout);

    // The mount answers a little later, and the host goes on.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    hangReleased.store (true);
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));

    std::printf ("hangs-entered %d\nsurvived\n", hangsEntered.load());
    return 0;
}
