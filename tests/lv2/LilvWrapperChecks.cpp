// An LV2 host outside JUCE, on lilv, that checks what the plug-in's LV2 wrapper tells a host and
// how it behaves under one: the description in the bundle's Turtle files, the parameter values it
// reports, the host's enabled port against the Bypass parameter, states that cannot be decoded,
// and the locks that the audio thread takes.
//
// Usage: LilvWrapperChecks <bundle folder> <plug-in URI> <check>
//   metadata       the Turtle description: float ranges and defaults, units, presets, author, UI
//   values         a fresh instance, a restored state and a patch:Get give the host every value
//   bypass         the enabled port and Bypass agree without fighting; no change is invented
//   hostile-state  a state whose size prefix is negative or huge is refused; the host lives on
//   audio-locks    a block without changes takes no lock that could make the audio thread wait
// Exit status 0 when every check holds; each failed check is printed.

#include "LilvHost.h"
#include "LilvPluginInstance.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

//==============================================================================
// The audio thread's locks, counted the way an LV2 linter does: this program's own
// pthread_mutex_lock, exported so that the plug-in's calls reach it, counts the calls made on
// a thread that is inside a counted run() and passes each on to the C library.
namespace
{
    thread_local bool countingLocks = false;
    thread_local int locksTaken = 0;
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (countingLocks)
        ++locksTaken;

    return next (mutex);
}

namespace
{
    void check (bool ok, const std::string& what) { LilvHost::check (ok, what); }

    std::string str (float v) { return std::to_string (v); }

    struct Expected
    {
        const char* id;
        float defaultValue;
        const char* unit;   // nullptr: none
    };

    // The 16 parameters with their defaults and, where they have one, their units.
    const Expected expected[] = {
        { "ov_vorn_bypass_b", 0.0f, nullptr },
        { "ov_vorn_model_s", 0.0f, nullptr },
        { "ov_vorn_bits_s", 2.0f, nullptr },
        { "ov_vorn_rate_s", 0.0f, nullptr },
        { "ov_vorn_multiply_s", 0.0f, nullptr },
        { "ov_vorn_zxchannels_s", 0.0f, nullptr },
        { "ov_vorn_hold_s", 0.0f, nullptr },
        { "ov_vorn_holdrate_s", 8.0f, LV2_UNITS__hz },
        { "ov_vorn_division_s", 6.0f, nullptr },
        { "ov_vorn_holdsegment_s", 50.0f, LV2_UNITS__pc },
        { "ov_vorn_input_s", 0.0f, LV2_UNITS__db },
        { "ov_vorn_mix_s", 0.0f, LV2_UNITS__pc },
        { "ov_vorn_output_s", 0.0f, LV2_UNITS__db },
        { "ov_vorn_match_b", 0.0f, nullptr },
        { "ov_vorn_transformers_b", 1.0f, nullptr },
        { "ov_vorn_division2_s", 10.0f, nullptr },
    };

    /** Lilv nodes made for one check, freed with it. */
    class Nodes
    {
    public:
        explicit Nodes (LilvWorld* w) : world (w) {}
        ~Nodes() { for (auto* n : owned) lilv_node_free (n); }

        const LilvNode* uri (const char* text) { return keep (lilv_new_uri (world, text)); }
        LilvNode* keep (LilvNode* n) { if (n != nullptr) owned.push_back (n); return n; }

    private:
        LilvWorld* world;
        std::vector<LilvNode*> owned;
    };

    const LilvHost::Parameter* parameterOf (LilvHost& host, const char* id)
    {
        const auto* p = host.findParameter (id);
        check (p != nullptr, std::string ("the plug-in describes ") + id);
        return p;
    }

    /** Whether the instance runs and the parameter a check needs exists (each a check). */
    bool ready (const LilvPluginInstance& instance, const LilvHost::Parameter* parameter)
    {
        check (instance.valid(), "an instance runs");
        return parameter != nullptr && instance.valid();
    }

    /** Checks that reports holds each parameter exactly once, each with its value in values. */
    void checkAllReported (LilvHost& host, const LilvPluginInstance::Changes& reports,
                           const std::map<std::string, float>& values, const std::string& when)
    {
        std::map<std::string, int> times;
        for (const auto& [uri, value] : reports)
            ++times[uri];

        check (reports.size() == host.getParameters().size(),
               when + ": " + std::to_string (reports.size()) + " values reported, one for each of the "
                   + std::to_string (host.getParameters().size()) + " parameters");

        for (const auto& p : host.getParameters())
        {
            const auto it = values.find (p.id());
            const float want = it != values.end() ? it->second : p.defaultValue;
            float got = -1.0e9f;
            for (const auto& [uri, value] : reports)
                if (uri == p.uri)
                    got = value;

            check (times[p.uri] == 1 && got == want && got >= p.minimum && got <= p.maximum,
                   when + ": " + p.id() + " reported once as " + str (want) + " (got " + str (got) + ", "
                       + std::to_string (times[p.uri]) + " time(s))");
        }
    }

    //==========================================================================
    void checkMetadata (LilvHost& host)
    {
        LilvWorld* world = host.getWorld();
        const LilvPlugin* plugin = host.getPlugin();
        Nodes nodes (world);

        check (host.getParameters().size() == std::size (expected), "16 parameters are described");

        const LilvNode* properties[] = { nodes.uri (LV2_CORE__minimum), nodes.uri (LV2_CORE__maximum),
                                         nodes.uri (LV2_CORE__default) };
        const LilvNode* unitProperty = nodes.uri (LV2_UNITS__unit);

        for (const auto& e : expected)
        {
            const auto* p = parameterOf (host, e.id);
            if (p == nullptr)
                continue;

            const LilvNode* subject = nodes.keep (lilv_new_uri (world, p->uri.c_str()));

            // Turtle reads "16" as an integer; a host that wants a float must find one.
            for (const auto* property : properties)
            {
                LilvNode* value = nodes.keep (lilv_world_get (world, subject, property, nullptr));
                check (value != nullptr && lilv_node_is_float (value),
                       std::string (e.id) + " " + lilv_node_as_uri (property) + " is a float ("
                           + (value != nullptr ? lilv_node_as_string (value) : "missing") + ")");
            }

            check (p->defaultValue == e.defaultValue,
                   std::string (e.id) + " defaults to " + str (e.defaultValue) + " (got " + str (p->defaultValue) + ")");

            LilvNode* unit = nodes.keep (lilv_world_get (world, subject, unitProperty, nullptr));
            const std::string got = unit != nullptr ? lilv_node_as_uri (unit) : "none";
            check (got == (e.unit != nullptr ? e.unit : "none"),
                   std::string (e.id) + " has the unit " + (e.unit != nullptr ? e.unit : "none") + " (got " + got + ")");
        }

        // Presets: a host lists them by name.
        LilvNodes* presets = lilv_plugin_get_related (plugin, nodes.uri (LV2_PRESETS__Preset));
        LILV_FOREACH (nodes, i, presets)
        {
            const LilvNode* preset = lilv_nodes_get (presets, i);
            lilv_world_load_resource (world, preset);
            LilvNode* label = nodes.keep (lilv_world_get (world, preset, nodes.uri (LILV_NS_RDFS "label"), nullptr));
            const std::string name = label != nullptr ? lilv_node_as_string (label) : "";
            check (! name.empty(), std::string ("preset ") + lilv_node_as_uri (preset) + " has a name");
        }
        lilv_nodes_free (presets);

        // The author's addresses are absolute URIs, not the Turtle file's own path.
        const auto checkAddress = [] (LilvNode* address, const char* what, std::vector<std::string> schemes)
        {
            if (address == nullptr)
                return check (true, std::string ("no ") + what + " is given");

            const std::string text = lilv_node_as_uri (address);
            bool ok = false;
            for (const auto& scheme : schemes)
                ok = ok || text.rfind (scheme, 0) == 0;
            check (ok, std::string (what) + " " + text + " is a " + schemes.front() + " URI");
            lilv_node_free (address);
        };
        checkAddress (lilv_plugin_get_author_email (plugin), "author mail", { "mailto:" });
        checkAddress (lilv_plugin_get_author_homepage (plugin), "author homepage", { "https:", "http:" });

        // The UI's features: opts:interface is extension data that the UI offers, no feature.
        LilvUIs* uis = lilv_plugin_get_uis (plugin);
        check (lilv_uis_size (uis) == 1, "the plug-in has one UI");
        LILV_FOREACH (uis, i, uis)
        {
            const LilvNode* ui = lilv_ui_get_uri (lilv_uis_get (uis, i));
            lilv_world_load_resource (world, ui);

            for (const char* kind : { LV2_CORE__optionalFeature, LV2_CORE__requiredFeature })
            {
                LilvNodes* features = lilv_world_find_nodes (world, ui, nodes.uri (kind), nullptr);
                check (lilv_nodes_size (features) > 0, std::string ("the UI lists ") + kind);
                LILV_FOREACH (nodes, f, features)
                {
                    const std::string feature = lilv_node_as_uri (lilv_nodes_get (features, f));
                    check (feature != LV2_OPTIONS__interface, "the UI's " + std::string (kind) + " " + feature + " is a feature");
                }
                lilv_nodes_free (features);
            }
        }
        lilv_uis_free (uis);

        // The plug-in takes MIDI, which it ignores: its control input says so.
        bool midiIn = false;
        const LilvNode* midiEvent = nodes.uri (LV2_MIDI__MidiEvent);
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            if (lilv_port_is_a (plugin, port, nodes.uri (LV2_CORE__InputPort)) && lilv_port_supports_event (plugin, port, midiEvent))
                midiIn = true;
        }
        check (midiIn, "the control input accepts MIDI events");
    }

    //==========================================================================
    void checkValues (LilvHost& host)
    {
        LilvPluginInstance fresh (host);
        check (fresh.valid(), "a fresh instance runs");
        if (! fresh.valid())
            return;

        // At instantiation: every default, once.
        fresh.run (nullptr);
        checkAllReported (host, fresh.lastReports, {}, "first block of a fresh instance");
        fresh.run (nullptr);
        check (fresh.lastReports.empty(), "the next block reports nothing ("
                                              + std::to_string (fresh.lastReports.size()) + " reported)");

        // When asked.
        fresh.run (nullptr, {}, nullptr, true);
        checkAllReported (host, fresh.lastReports, {}, "a patch:Get");

        // After a state restore: the restored values, the unchanged ones too.
        const std::map<std::string, float> changed { { "ov_vorn_holdrate_s", 2.5f }, { "ov_vorn_holdsegment_s", 30.0f },
                                                     { "ov_vorn_bits_s", 6.0f } };
        LilvPluginInstance::Changes changes;
        for (const auto& [id, value] : changed)
            if (const auto* p = parameterOf (host, id.c_str()))
                changes.emplace_back (p->uri, value);

        fresh.run (nullptr, changes);
        for (int k = 0; k < 8; ++k)
            fresh.run (nullptr);

        LilvState* saved = lilv_state_new_from_instance (host.getPlugin(), fresh.get(), host.getMap(), nullptr, nullptr,
                                                         nullptr, nullptr, LilvPluginInstance::getPortValue, &fresh,
                                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.getFeatures());
        check (saved != nullptr, "the changed instance's state is saved");
        if (saved == nullptr)
            return;

        LilvPluginInstance restored (host);
        restored.run (nullptr);
        lilv_state_restore (saved, restored.get(), LilvPluginInstance::setPortValue, &restored, 0, host.getFeatures());
        restored.run (nullptr);
        checkAllReported (host, restored.lastReports, changed, "first block after a restore");
        lilv_state_free (saved);
    }

    //==========================================================================
    int reportsOf (const LilvPluginInstance& instance, const std::string& uri, float* last = nullptr)
    {
        int n = 0;
        for (const auto& [u, value] : instance.lastReports)
            if (u == uri)
            {
                ++n;
                if (last != nullptr)
                    *last = value;
            }
        return n;
    }

    /** The value that the plug-in holds for a parameter, asked for with a patch:Get as a host does. */
    float askValue (LilvPluginInstance& instance, const std::string& uri)
    {
        instance.run (nullptr, {}, nullptr, true);
        float value = -1.0f;
        reportsOf (instance, uri, &value);
        return value;
    }

    void checkBypass (LilvHost& host)
    {
        const auto* bypass = parameterOf (host, "ov_vorn_bypass_b");
        LilvPluginInstance instance (host);
        if (! ready (instance, bypass))
            return;
        check (instance.setControl ("enabled", 1.0f), "the instance has an enabled port");

        const auto bypassNow = [&] { return askValue (instance, bypass->uri); };

        // One second of audio with the port left alone: no Bypass change is reported after the
        // values of the first block.
        instance.run (nullptr);
        const int blocksPerSecond = (int) (LilvHost::sampleRate / LilvHost::blockLength);
        int reports = 0;
        for (int k = 0; k < blocksPerSecond; ++k)
        {
            instance.run (nullptr);
            reports += reportsOf (instance, bypass->uri);
        }
        check (reports == 0, "no Bypass change is reported in a second of audio (" + std::to_string (reports) + " reported)");

        // The host sets Bypass directly, the port stays enabled: Bypass stays on.
        instance.run (nullptr, { { bypass->uri, 1.0f } });
        for (int k = 0; k < 20; ++k)
            instance.run (nullptr);
        check (bypassNow() == 1.0f, "Bypass set by the host stays on while the enabled port stays at 1");

        instance.run (nullptr, { { bypass->uri, 0.0f } });
        check (bypassNow() == 0.0f, "the host switches Bypass off again");

        // The port changes: Bypass follows, reported once, and stays.
        struct Step { float port; float bypassAfter; };
        for (const auto& step : { Step { 0.0f, 1.0f }, Step { 1.0f, 0.0f }, Step { 0.0f, 1.0f } })
        {
            instance.setControl ("enabled", step.port);
            float value = -1.0f;
            instance.run (nullptr);
            const int first = reportsOf (instance, bypass->uri, &value);
            int later = 0;
            for (int k = 0; k < 20; ++k)
            {
                instance.run (nullptr);
                later += reportsOf (instance, bypass->uri);
            }
            check (first == 1 && value == step.bypassAfter && later == 0,
                   "enabled port to " + str (step.port) + ": Bypass " + str (step.bypassAfter) + " reported once (got "
                       + std::to_string (first) + " report(s) of " + str (value) + ", then " + std::to_string (later) + ")");
            check (bypassNow() == step.bypassAfter, "Bypass stays " + str (step.bypassAfter));
        }

        // With the port at 0, the editor (here: the host) may still switch Bypass off.
        instance.run (nullptr, { { bypass->uri, 0.0f } });
        for (int k = 0; k < 20; ++k)
            instance.run (nullptr);
        check (bypassNow() == 0.0f, "Bypass switched off while the port stays at 0 stays off");
    }

    //==========================================================================
    /** Calls the plug-in's state interface with one property, the state string, as text. */
    LV2_State_Status restoreText (LilvHost& host, LilvPluginInstance& instance, const std::string& text)
    {
        struct Source
        {
            LV2_URID key, type;
            const std::string* text;
        };

        const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance.get(), LV2_STATE__interface));
        if (iface == nullptr)
            return LV2_STATE_ERR_UNKNOWN;

        Source source { host.map ((std::string (lilv_node_as_uri (lilv_plugin_get_uri (host.getPlugin()))) + ":StateString").c_str()),
                        host.getUris().atomString, &text };

        const LV2_State_Retrieve_Function retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size,
                                                         uint32_t* type, uint32_t* flags) -> const void*
        {
            const auto* s = static_cast<const Source*> (handle);
            if (key != s->key)
                return nullptr;
            *size = s->text->size() + 1;
            *type = s->type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return s->text->c_str();
        };

        return iface->restore (lilv_instance_get_handle (instance.get()), retrieve, &source, 0, host.getFeatures());
    }

    /** The state string that the plug-in stores. */
    std::string storedText (LilvHost& host, LilvPluginInstance& instance)
    {
        const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance.get(), LV2_STATE__interface));
        std::string text;
        if (iface == nullptr)
            return text;

        const LV2_State_Store_Function store = [] (LV2_State_Handle handle, uint32_t, const void* value, size_t size,
                                                   uint32_t, uint32_t) -> LV2_State_Status
        {
            static_cast<std::string*> (handle)->assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
            return LV2_STATE_SUCCESS;
        };

        iface->save (lilv_instance_get_handle (instance.get()), store, &text, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.getFeatures());
        return text;
    }

    void checkHostileState (LilvHost& host)
    {
        const auto* holdRate = parameterOf (host, "ov_vorn_holdrate_s");
        LilvPluginInstance instance (host);
        if (! ready (instance, holdRate))
            return;

        instance.run (nullptr, { { holdRate->uri, 2.5f } });
        instance.run (nullptr);
        const auto good = storedText (host, instance);
        check (good.find ('.') != std::string::npos, "the plug-in stores its state as size.base64 text");

        const auto holdRateNow = [&] { return askValue (instance, holdRate->uri); };

        const auto body = good.substr (good.find ('.') + 1);
        const std::string hostile[] = {
            "-1.A", "4294967295.A", "2147483648.AAAA", "18446744073709551615.A", "99999999999999999999999.A",
            "-2147483648." + body, "1000000." + body, std::to_string (body.size()) + "." + body,
            " 12.AAAA", "+1.A", "1e9.A", ".A", "12", "",
        };

        for (const auto& text : hostile)
        {
            const auto status = restoreText (host, instance, text);
            const float value = holdRateNow();
            check (value == 2.5f, "state \"" + text.substr (0, 24) + "\" (status " + std::to_string (status)
                                      + ") leaves Hold Rate at 2.5 (got " + str (value) + ")");
        }

        // The state the plug-in wrote itself still restores.
        LilvPluginInstance other (host);
        other.run (nullptr);
        const auto status = restoreText (host, other, good);
        const float value = askValue (other, holdRate->uri);
        check (status == LV2_STATE_SUCCESS && value == 2.5f,
               "the plug-in's own state restores Hold Rate 2.5 into another instance (got " + str (value) + ")");
    }

    //==========================================================================
    int countedRun (LilvPluginInstance& instance, const LilvPluginInstance::Changes& changes = {})
    {
        locksTaken = 0;
        countingLocks = true;
        instance.run (nullptr, changes);
        countingLocks = false;
        return locksTaken;
    }

    void checkAudioLocks (LilvHost& host)
    {
        const auto* mix = parameterOf (host, "ov_vorn_mix_s");
        LilvPluginInstance instance (host);
        if (! ready (instance, mix))
            return;

        // The counter itself: a lock taken in a counted stretch is seen.
        {
            pthread_mutex_t probe = PTHREAD_MUTEX_INITIALIZER;
            countingLocks = true;
            locksTaken = 0;
            pthread_mutex_lock (&probe);
            pthread_mutex_unlock (&probe);
            countingLocks = false;
            check (locksTaken == 1, "the lock counter sees a lock");
        }

        for (int k = 0; k < 8; ++k)
            instance.run (nullptr);

        int steady = 0;
        for (int k = 0; k < 200; ++k)
            steady += countedRun (instance);
        check (steady == 0, "200 blocks without a change take no lock (" + std::to_string (steady) + " taken)");

        // For the record: a change notifies JUCE's listeners under their locks (see the audit
        // where the wrapper runs the block).
        const int withChange = countedRun (instance, { { mix->uri, 25.0f } });
        instance.setControl ("enabled", 0.0f);
        const int withPort = countedRun (instance);
        std::printf ("     locks in a block with a parameter change: %d; with an enabled port change: %d\n",
                     withChange, withPort);
    }

    const std::map<std::string, std::function<void (LilvHost&)>> checks {
        { "metadata", checkMetadata },
        { "values", checkValues },
        { "bypass", checkBypass },
        { "hostile-state", checkHostileState },
        { "audio-locks", checkAudioLocks },
    };
}

int main (int argc, char** argv)
{
    const auto it = argc == 4 ? checks.find (argv[3]) : checks.end();
    if (it == checks.end())
    {
        std::fprintf (stderr, "usage: %s <bundle folder> <plug-in URI> metadata|values|bypass|hostile-state|audio-locks\n", argv[0]);
        return 2;
    }

    int result = 1;
    {
        LilvHost host (argv[1], argv[2]);
        check (host.valid(), std::string ("the bundle declares ") + argv[2]);
        if (host.valid())
        {
            check (host.offersEveryRequiredFeature(), "every feature the plug-in requires is offered");
            it->second (host);
        }
        result = LilvHost::failures() == 0 ? 0 : 1;
    }

    std::printf ("%s: %d failed check(s)\n", result == 0 ? "PASS" : "FAIL", LilvHost::failures());
    return result;
}
