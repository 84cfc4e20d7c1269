#include "HostedPlugin.h"
#include "support/ChildRun.h"
#include "support/LargeBanks.h"

#include <gtest/gtest.h>

using HostedPlugin::Format;
using TestSupport::LargeBanks;

// A host that scans the plug-in builds an instance, frees it at once and closes the module
// (dlclose). Each case runs that host in a process of its own (tests/hosting/unload), with a
// bank that the start-up tidy-up cannot finish within its bound, and checks that the process
// goes on for a while afterwards: a thread of the plug-in left running would fault in the
// unmapped module and end it with a signal.
namespace
{
    enum class Bank { empty, deep, large, hung };

    const char* name (Bank b)
    {
        switch (b)
        {
            case Bank::empty: return "Empty";
            case Bank::deep:  return "Deep";
            case Bank::large: return "Large";
            case Bank::hung:  return "Hung";
        }
        return "";
    }

    juce::File homeOf (Bank b)
    {
        switch (b)
        {
            case Bank::empty: return LargeBanks::emptyHome();
            case Bank::deep:  return LargeBanks::deepHome();
            case Bank::large: return LargeBanks::largeHome();
            case Bank::hung:  return LargeBanks::hungHome();
        }
        return {};
    }

    juce::String binaryOf (Format f)
    {
        const juce::File bundle (HostedPlugin::bundle (f));
        return f == Format::vst3 ? bundle.getChildFile ("Contents/x86_64-linux/Vorn.so").getFullPathName()
                                 : bundle.getChildFile ("libVorn.so").getFullPathName();
    }

    /** The value after key on its own line of the probe's output ("teardown-ms 3.1"). */
    juce::String valueOf (const juce::String& output, const juce::String& key)
    {
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.startsWith (key + " "))
                return line.fromFirstOccurrenceOf (" ", false, false).trim();
        return {};
    }

    struct Case
    {
        Format format;
        Bank bank;
    };
}

class ModuleUnload : public ::testing::TestWithParam<Case> {};

TEST_P (ModuleUnload, TheHostGoesOnAfterClosingTheModuleRightAfterAnInstance)
{
    const auto [format, bank] = GetParam();

    juce::StringArray args { VORN_UNLOAD_PROBE, format == Format::vst3 ? "vst3" : "lv2", binaryOf (format),
                             HostedPlugin::bundle (format), homeOf (bank).getFullPathName() };
    if (bank == Bank::hung)
        args.addArray ({ "--hang", LargeBanks::hungFolderName });

    const auto run = TestSupport::runChild (args, 60000);
    ASSERT_FALSE (run.timedOut) << run.output;
    EXPECT_EQ (run.exitCode, 0) << "ended by signal " << (run.exitCode - 128) << " after the unload\n" << run.output;
    EXPECT_TRUE (run.output.contains ("survived")) << run.output;

    const auto teardownMs = valueOf (run.output, "teardown-ms").getDoubleValue();
    // The bound is 500 ms; the rest is room for a busy machine, far below an unbounded wait.
    EXPECT_LT (teardownMs, 2000.0) << run.output;

    if (bank == Bank::hung)
    {
        // A thread held in the system cannot be stopped: the module stays mapped for it.
        EXPECT_EQ (valueOf (run.output, "hangs-entered"), "1") << run.output;
        EXPECT_EQ (valueOf (run.output, "loaded-after-close"), "yes") << run.output;
        EXPECT_EQ (valueOf (run.output, "threads-after-close"), "1") << run.output;
    }
    else
    {
        // Every thread ended with the instance, JUCE's own included: the module really went.
        EXPECT_EQ (valueOf (run.output, "loaded-after-close"), "no") << run.output;
        EXPECT_EQ (valueOf (run.output, "threads-after-close"), "0") << run.output;
    }

    std::cout << HostedPlugin::name (format) << ", " << name (bank) << " bank: teardown " << teardownMs << " ms\n";
}

INSTANTIATE_TEST_SUITE_P (Banks, ModuleUnload,
                          ::testing::Values (Case { Format::vst3, Bank::empty }, Case { Format::lv2, Bank::empty },
                                             Case { Format::vst3, Bank::deep }, Case { Format::lv2, Bank::deep },
                                             Case { Format::vst3, Bank::large }, Case { Format::lv2, Bank::large },
                                             Case { Format::vst3, Bank::hung }, Case { Format::lv2, Bank::hung }),
                          [] (const auto& testInfo)
                          {
                              return std::string (HostedPlugin::name (testInfo.param.format)) + name (testInfo.param.bank);
                          });
