// A host outside JUCE, on lilv (the reference LV2 host library): instantiates the built LV2
// bundle, changes a few parameters through its control port, saves the instance's state through
// the LV2 state interface, carries it through the Turtle text a host writes into its project,
// restores it into a fresh instance and checks that the settings come back and that both
// instances then render identical audio.
//
// Usage: LilvStateHost <bundle folder> <plug-in URI>
// Exit status 0 when every check holds; each failed check is printed.

#include "LilvHost.h"
#include "LilvPluginInstance.h"

#include <lv2/state/state.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    constexpr double sampleRate = LilvHost::sampleRate;
    constexpr int32_t blockLength = LilvHost::blockLength;
    constexpr int settleBlocks = 64;   // ~340 ms: ramps and crossfades are long over
    constexpr int compareBlocks = 200; // ~1 s of programme material

    void check (bool ok, const std::string& what) { LilvHost::check (ok, what); }

    /** A stereo (or mono) test signal: a 110 Hz sine an octave above a slow sweep, plus
        deterministic noise, loud enough to reach every stage. */
    std::vector<float> programme (int channels, int block)
    {
        std::vector<float> x ((size_t) channels * (size_t) blockLength);
        uint32_t seed = 12345u + (uint32_t) block;
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < blockLength; ++k)
            {
                const double t = ((double) block * blockLength + k) / sampleRate;
                seed = seed * 1664525u + 1013904223u;
                const double noise = ((double) (seed >> 8) / 16777216.0 - 0.5) * 0.05;
                x[(size_t) c * blockLength + (size_t) k]
                    = (float) (0.6 * std::sin (2.0 * M_PI * (110.0 + 20.0 * c) * t)
                               + 0.25 * std::sin (2.0 * M_PI * 3517.0 * t) + noise);
            }
        return x;
    }

    std::vector<float> render (LilvPluginInstance& instance)
    {
        std::vector<float> out;
        for (int b = 0; b < compareBlocks; ++b)
        {
            const auto in = programme (instance.channels(), b);
            instance.run (in.data(), {}, &out);
        }
        return out;
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <bundle folder> <plug-in URI>\n", argv[0]);
        return 2;
    }

    LilvHost host (argv[1], argv[2]);
    check (host.valid(), std::string ("the bundle declares ") + argv[2]);
    if (! host.valid())
        return 1;

    LilvWorld* world = host.getWorld();
    const LilvPlugin* plugin = host.getPlugin();
    const auto* features = host.getFeatures();
    check (host.offersEveryRequiredFeature(), "every feature the plug-in requires is offered");

    const auto& params = host.getParameters();
    check (params.size() == 16, "the plug-in describes 16 writable parameters (found " + std::to_string (params.size()) + ")");

    // A few settings away from their defaults, each on a legal step of its range.
    const std::vector<std::pair<std::string, float>> wanted {
        { "ov_vorn_input_s", 3.25f },
        { "ov_vorn_output_s", -6.5f },
        { "ov_vorn_mix_s", 40.0f },
        { "ov_vorn_bits_s", 5.0f },
        { "ov_vorn_rate_s", 3.0f },
        { "ov_vorn_model_s", 2.0f },
        { "ov_vorn_multiply_s", 1.0f },
        { "ov_vorn_transformers_b", 0.0f },
    };

    std::vector<std::pair<std::string, float>> changes;
    for (const auto& [id, value] : wanted)
    {
        const auto* p = host.findParameter (id);
        check (p != nullptr && value >= p->minimum && value <= p->maximum && value != p->defaultValue,
               "parameter " + id + " exists and " + std::to_string (value) + " is a change within its range");
        if (p != nullptr)
            changes.emplace_back (p->uri, value);
    }

    int result = 1;
    {
        LilvPluginInstance a (host);
        check (a.valid(), "instance A runs with matching audio inputs and outputs and both atom ports");
        if (! a.valid())
            return 1;

        // A: the changes in its first block, then time to settle.
        a.run (nullptr, changes);
        for (int b = 1; b < settleBlocks; ++b)
            a.run (nullptr);

        LilvState* saved = lilv_state_new_from_instance (plugin, a.get(), host.getMap(), nullptr, nullptr, nullptr,
                                                         nullptr, LilvPluginInstance::getPortValue, &a,
                                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        check (saved != nullptr && lilv_state_get_num_properties (saved) > 0,
               "lilv saves A's state through the state interface");

        // What a host writes into its project file and reads back when the project is opened.
        char* text = lilv_state_to_string (world, host.getMap(), host.getUnmap(), saved, "urn:vorn:test:state", nullptr);
        LilvState* reopened = text != nullptr ? lilv_state_new_from_string (world, host.getMap(), text) : nullptr;
        check (reopened != nullptr && lilv_state_equals (saved, reopened), "the state survives its Turtle text");

        LilvPluginInstance b (host);
        check (b.valid(), "fresh instance B runs");
        if (reopened != nullptr)
            lilv_state_restore (reopened, b.get(), LilvPluginInstance::setPortValue, &b, 0, features);

        for (int k = 0; k < settleBlocks; ++k)
            b.run (nullptr);

        // The restored values reach the host through the plug-in's patch:Set messages.
        for (const auto& [uri, value] : changes)
        {
            const auto it = b.reported.find (uri);
            const bool back = it != b.reported.end() && it->second == value;
            check (back, "B reports " + uri.substr (uri.rfind (':') + 1) + " = " + std::to_string (value)
                             + (it != b.reported.end() ? " (got " + std::to_string (it->second) + ")" : " (not reported)"));
        }

        // Saving B again gives A's state: every setting came back, not only the ones watched.
        LilvState* resaved = lilv_state_new_from_instance (plugin, b.get(), host.getMap(), nullptr, nullptr, nullptr,
                                                           nullptr, LilvPluginInstance::getPortValue, &b,
                                                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        check (resaved != nullptr && saved != nullptr && lilv_state_equals (saved, resaved),
               "B's saved state equals A's");

        // A fresh instance that was never changed, for contrast.
        LilvPluginInstance c (host);
        for (int k = 0; k < settleBlocks; ++k)
            c.run (nullptr);

        const auto outA = render (a);
        const auto outB = render (b);
        const auto outC = render (c);

        double maxDiffAB = 0.0, maxDiffAC = 0.0, energy = 0.0;
        for (size_t i = 0; i < outA.size() && i < outB.size() && i < outC.size(); ++i)
        {
            maxDiffAB = std::max (maxDiffAB, (double) std::fabs (outA[i] - outB[i]));
            maxDiffAC = std::max (maxDiffAC, (double) std::fabs (outA[i] - outC[i]));
            energy += (double) outA[i] * outA[i];
        }

        check (energy > 1.0, "A's output is not silent");
        check (outA.size() == outB.size() && maxDiffAB == 0.0,
               "A and B render identical audio (largest difference " + std::to_string (maxDiffAB) + ")");
        check (maxDiffAC > 1.0e-3,
               "an unchanged instance sounds different (largest difference " + std::to_string (maxDiffAC) + ")");

        lilv_state_free (resaved);
        lilv_state_free (reopened);
        lilv_free (text);
        lilv_state_free (saved);
        result = LilvHost::failures() == 0 ? 0 : 1;
    }

    std::printf ("%s: %d failed check(s)\n", result == 0 ? "PASS" : "FAIL", LilvHost::failures());
    return result;
}
