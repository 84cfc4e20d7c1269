// A host outside JUCE, on lilv (the reference LV2 host library): instantiates the built LV2
// bundle, changes a few parameters through its control port, saves the instance's state through
// the LV2 state interface, carries it through the Turtle text a host writes into its project,
// restores it into a fresh instance and checks that the settings come back and that both
// instances then render identical audio.
//
// Usage: LilvStateHost <bundle folder> <plug-in URI>
// Exit status 0 when every check holds; each failed check is printed.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int32_t blockLength = 256;
    constexpr int32_t sequenceBytes = 65536;
    constexpr int settleBlocks = 64;   // ~340 ms: ramps and crossfades are long over
    constexpr int compareBlocks = 200; // ~1 s of programme material

    int failures = 0;

    void check (bool ok, const std::string& what)
    {
        std::printf ("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
        if (! ok)
            ++failures;
    }

    //==========================================================================
    /** URI <-> URID, as every LV2 host keeps one for all its instances. */
    struct UridTable
    {
        std::vector<std::string> uris;

        LV2_URID map (const char* uri)
        {
            for (size_t i = 0; i < uris.size(); ++i)
                if (uris[i] == uri)
                    return (LV2_URID) (i + 1);
            uris.emplace_back (uri);
            return (LV2_URID) uris.size();
        }

        const char* unmap (LV2_URID urid) const
        {
            return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
        }

        static LV2_URID mapFn (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridTable*> (h)->map (uri); }
        static const char* unmapFn (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<UridTable*> (h)->unmap (u); }
    };

    UridTable urids;
    LV2_URID_Map mapFeatureData { &urids, UridTable::mapFn };
    LV2_URID_Unmap unmapFeatureData { &urids, UridTable::unmapFn };

    struct Uris
    {
        LV2_URID atomInt, atomFloat, atomChunk, atomSequence, atomObject, atomUrid;
        LV2_URID patchSet, patchProperty, patchValue;
        LV2_URID maxBlock, minBlock, nominalBlock, sequenceSize, sampleRateOption;
    };

    Uris uris;

    //==========================================================================
    struct Parameter
    {
        std::string uri;
        std::string label;
        float minimum = 0, maximum = 1, defaultValue = 0;
    };

    /** A writable parameter's URI ends in its parameter ID. */
    const Parameter* findParameter (const std::vector<Parameter>& params, const std::string& id)
    {
        for (const auto& p : params)
            if (p.uri.size() > id.size() && p.uri.compare (p.uri.size() - id.size(), id.size(), id) == 0
                && p.uri[p.uri.size() - id.size() - 1] == ':')
                return &p;
        return nullptr;
    }

    //==========================================================================
    /** One plug-in instance with its ports connected to buffers of its own. */
    class Instance
    {
    public:
        Instance (const LilvPlugin* p, const LV2_Feature* const* features, LilvWorld* world)
            : plugin (p)
        {
            instance = lilv_plugin_instantiate (plugin, sampleRate, features);
            if (instance == nullptr)
                return;

            LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
            LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
            LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
            LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

            const uint32_t n = lilv_plugin_get_num_ports (plugin);
            std::vector<float> mins (n), maxs (n), defs (n);
            lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defs.data());
            controls.assign (n, 0.0f);

            for (uint32_t i = 0; i < n; ++i)
            {
                const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
                const bool isInput = lilv_port_is_a (plugin, port, inputClass);
                const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
                symbols.push_back (symbol);

                if (lilv_port_is_a (plugin, port, audioClass))
                {
                    audio.emplace_back ((size_t) blockLength, 0.0f);
                    lilv_instance_connect_port (instance, i, audio.back().data());
                    (isInput ? audioIn : audioOut).push_back (audio.size() - 1);
                }
                else if (lilv_port_is_a (plugin, port, controlClass))
                {
                    controls[i] = std::isnan (defs[i]) ? 0.0f : defs[i];
                    controlPorts[symbol] = i;
                    lilv_instance_connect_port (instance, i, &controls[i]);
                }
                else if (lilv_port_is_a (plugin, port, atomClass))
                {
                    auto& buffer = isInput ? atomIn : atomOut;
                    buffer.assign (sequenceBytes / sizeof (uint64_t), 0);
                    lilv_instance_connect_port (instance, i, buffer.data());
                }
                else
                {
                    lilv_instance_connect_port (instance, i, nullptr);
                }
            }

            lilv_node_free (audioClass);
            lilv_node_free (controlClass);
            lilv_node_free (atomClass);
            lilv_node_free (inputClass);

            lilv_instance_activate (instance);
        }

        ~Instance()
        {
            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
        }

        bool valid() const { return instance != nullptr && audioIn.size() == audioOut.size() && ! audioIn.empty()
                                    && ! atomIn.empty() && ! atomOut.empty(); }
        int channels() const { return (int) audioIn.size(); }
        LilvInstance* get() const { return instance; }

        /** Runs one block: input from in (channels × blockLength, channel-major), the given
            parameter changes as patch:Set messages; output appended to out when given. Every
            patch:Set the plug-in sends back is recorded in reported. */
        void run (const float* in, const std::vector<std::pair<std::string, float>>& changes, std::vector<float>* out)
        {
            for (size_t c = 0; c < audioIn.size(); ++c)
                std::memcpy (audio[audioIn[c]].data(), in + c * (size_t) blockLength, sizeof (float) * (size_t) blockLength);

            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &mapFeatureData);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), sequenceBytes);
            LV2_Atom_Forge_Frame sequenceFrame;
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

            for (const auto& [uri, value] : changes)
            {
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &objectFrame, 0, uris.patchSet);
                lv2_atom_forge_key (&forge, uris.patchProperty);
                lv2_atom_forge_urid (&forge, urids.map (uri.c_str()));
                lv2_atom_forge_key (&forge, uris.patchValue);
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }

            lv2_atom_forge_pop (&forge, &sequenceFrame);

            // The output sequence: the host announces its capacity as a chunk.
            auto* outSequence = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
            outSequence->atom.type = uris.atomChunk;
            outSequence->atom.size = sequenceBytes - (uint32_t) sizeof (LV2_Atom);

            lilv_instance_run (instance, (uint32_t) blockLength);

            if (outSequence->atom.type == uris.atomSequence)
                LV2_ATOM_SEQUENCE_FOREACH (outSequence, event)
                    readPatchSet (&event->body);

            if (out != nullptr)
                for (size_t c = 0; c < audioOut.size(); ++c)
                    out->insert (out->end(), audio[audioOut[c]].begin(), audio[audioOut[c]].end());
        }

        /** Control-port values for lilv's state snapshot. */
        static const void* getPortValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
        {
            auto* self = static_cast<Instance*> (user);
            const auto it = self->controlPorts.find (symbol);
            if (it == self->controlPorts.end())
            {
                *size = 0;
                *type = 0;
                return nullptr;
            }

            *size = sizeof (float);
            *type = uris.atomFloat;
            return &self->controls[it->second];
        }

        static void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
        {
            auto* self = static_cast<Instance*> (user);
            const auto it = self->controlPorts.find (symbol);
            if (it != self->controlPorts.end() && size == sizeof (float) && type == uris.atomFloat)
                std::memcpy (&self->controls[it->second], value, sizeof (float));
        }

        std::map<std::string, float> reported;   // parameter URI → last value the plug-in sent

    private:
        void readPatchSet (const LV2_Atom* atom)
        {
            if (atom->type != uris.atomObject)
                return;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (atom);
            if (object->body.otype != uris.patchSet)
                return;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, uris.patchProperty, &property, uris.patchValue, &value, 0);

            if (property != nullptr && value != nullptr && property->type == uris.atomUrid && value->type == uris.atomFloat)
                if (const char* uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body))
                    reported[uri] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }

        const LilvPlugin* plugin;
        LilvInstance* instance = nullptr;
        std::vector<std::vector<float>> audio;
        std::vector<size_t> audioIn, audioOut;
        std::vector<float> controls;
        std::map<std::string, uint32_t> controlPorts;
        std::vector<std::string> symbols;
        std::vector<uint64_t> atomIn, atomOut;   // 64-bit aligned, as atoms require
    };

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

    std::vector<float> silenceBlock (int channels)
    {
        return std::vector<float> ((size_t) channels * (size_t) blockLength, 0.0f);
    }

    std::vector<float> render (Instance& instance)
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

    uris.atomInt = urids.map (LV2_ATOM__Int);
    uris.atomFloat = urids.map (LV2_ATOM__Float);
    uris.atomChunk = urids.map (LV2_ATOM__Chunk);
    uris.atomSequence = urids.map (LV2_ATOM__Sequence);
    uris.atomObject = urids.map (LV2_ATOM__Object);
    uris.atomUrid = urids.map (LV2_ATOM__URID);
    uris.patchSet = urids.map (LV2_PATCH__Set);
    uris.patchProperty = urids.map (LV2_PATCH__property);
    uris.patchValue = urids.map (LV2_PATCH__value);
    uris.maxBlock = urids.map (LV2_BUF_SIZE__maxBlockLength);
    uris.minBlock = urids.map (LV2_BUF_SIZE__minBlockLength);
    uris.nominalBlock = urids.map (LV2_BUF_SIZE__nominalBlockLength);
    uris.sequenceSize = urids.map (LV2_BUF_SIZE__sequenceSize);
    uris.sampleRateOption = urids.map (LV2_PARAMETERS__sampleRate);

    LilvWorld* world = lilv_world_new();
    std::string bundlePath = argv[1];
    if (bundlePath.empty() || bundlePath.back() != '/')
        bundlePath += '/';

    LilvNode* bundle = lilv_new_file_uri (world, nullptr, bundlePath.c_str());
    lilv_world_load_bundle (world, bundle);
    lilv_world_load_specifications (world);

    LilvNode* pluginUri = lilv_new_uri (world, argv[2]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    check (plugin != nullptr, std::string ("the bundle declares ") + argv[2]);
    if (plugin == nullptr)
        return 1;

    // What the host offers; the plug-in must not require anything else.
    const int32_t maxBlock = blockLength, minBlock = 1, nominalBlock = blockLength, seqSize = sequenceBytes;
    const float rateOption = (float) sampleRate;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, uris.maxBlock, sizeof (int32_t), uris.atomInt, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, uris.minBlock, sizeof (int32_t), uris.atomInt, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, uris.nominalBlock, sizeof (int32_t), uris.atomInt, &nominalBlock },
        { LV2_OPTIONS_INSTANCE, 0, uris.sequenceSize, sizeof (int32_t), uris.atomInt, &seqSize },
        { LV2_OPTIONS_INSTANCE, 0, uris.sampleRateOption, sizeof (float), uris.atomFloat, &rateOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    const LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &unmapFeatureData };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* const features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    {
        LilvNodes* required = lilv_plugin_get_required_features (plugin);
        bool allOffered = true;
        LILV_FOREACH (nodes, i, required)
        {
            const char* uri = lilv_node_as_uri (lilv_nodes_get (required, i));
            bool offered = false;
            for (const auto* f : features)
                offered = offered || (f != nullptr && std::strcmp (f->URI, uri) == 0);
            if (! offered)
                std::printf ("     required feature not offered: %s\n", uri);
            allOffered = allOffered && offered;
        }
        lilv_nodes_free (required);
        check (allOffered, "every feature the plug-in requires is offered");
    }

    // The parameters, as the plug-in describes them (patch:writable with ranges).
    std::vector<Parameter> params;
    {
        LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
        LilvNode* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
        LilvNode* minimum = lilv_new_uri (world, LV2_CORE__minimum);
        LilvNode* maximum = lilv_new_uri (world, LV2_CORE__maximum);
        LilvNode* defaultValue = lilv_new_uri (world, LV2_CORE__default);

        LilvNodes* properties = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable, nullptr);
        LILV_FOREACH (nodes, i, properties)
        {
            const LilvNode* property = lilv_nodes_get (properties, i);
            Parameter p;
            p.uri = lilv_node_as_uri (property);
            if (LilvNode* n = lilv_world_get (world, property, label, nullptr)) { p.label = lilv_node_as_string (n); lilv_node_free (n); }
            if (LilvNode* n = lilv_world_get (world, property, minimum, nullptr)) { p.minimum = lilv_node_as_float (n); lilv_node_free (n); }
            if (LilvNode* n = lilv_world_get (world, property, maximum, nullptr)) { p.maximum = lilv_node_as_float (n); lilv_node_free (n); }
            if (LilvNode* n = lilv_world_get (world, property, defaultValue, nullptr)) { p.defaultValue = lilv_node_as_float (n); lilv_node_free (n); }
            params.push_back (p);
        }
        lilv_nodes_free (properties);
        for (auto* n : { writable, label, minimum, maximum, defaultValue })
            lilv_node_free (n);
    }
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
        const auto* p = findParameter (params, id);
        check (p != nullptr && value >= p->minimum && value <= p->maximum && value != p->defaultValue,
               "parameter " + id + " exists and " + std::to_string (value) + " is a change within its range");
        if (p != nullptr)
            changes.emplace_back (p->uri, value);
    }

    int result = 1;
    {
        Instance a (plugin, features, world);
        check (a.valid(), "instance A runs with matching audio inputs and outputs and both atom ports");
        if (! a.valid())
            return 1;

        const auto silence = silenceBlock (a.channels());

        // A: the changes in its first block, then time to settle.
        a.run (silence.data(), changes, nullptr);
        for (int b = 1; b < settleBlocks; ++b)
            a.run (silence.data(), {}, nullptr);

        LilvState* saved = lilv_state_new_from_instance (plugin, a.get(), &mapFeatureData, nullptr, nullptr, nullptr,
                                                         nullptr, Instance::getPortValue, &a,
                                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        check (saved != nullptr && lilv_state_get_num_properties (saved) > 0,
               "lilv saves A's state through the state interface");

        // What a host writes into its project file and reads back when the project is opened.
        char* text = lilv_state_to_string (world, &mapFeatureData, &unmapFeatureData, saved, "urn:vorn:test:state", nullptr);
        LilvState* reopened = text != nullptr ? lilv_state_new_from_string (world, &mapFeatureData, text) : nullptr;
        check (reopened != nullptr && lilv_state_equals (saved, reopened), "the state survives its Turtle text");

        Instance b (plugin, features, world);
        check (b.valid(), "fresh instance B runs");
        if (reopened != nullptr)
            lilv_state_restore (reopened, b.get(), Instance::setPortValue, &b, 0, features);

        for (int k = 0; k < settleBlocks; ++k)
            b.run (silence.data(), {}, nullptr);

        // The restored values reach the host through the plug-in's patch:Set messages.
        for (const auto& [uri, value] : changes)
        {
            const auto it = b.reported.find (uri);
            const bool back = it != b.reported.end() && it->second == value;
            check (back, "B reports " + uri.substr (uri.rfind (':') + 1) + " = " + std::to_string (value)
                             + (it != b.reported.end() ? " (got " + std::to_string (it->second) + ")" : " (not reported)"));
        }

        // Saving B again gives A's state: every setting came back, not only the ones watched.
        LilvState* resaved = lilv_state_new_from_instance (plugin, b.get(), &mapFeatureData, nullptr, nullptr, nullptr,
                                                           nullptr, Instance::getPortValue, &b,
                                                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        check (resaved != nullptr && saved != nullptr && lilv_state_equals (saved, resaved),
               "B's saved state equals A's");

        // A fresh instance that was never changed, for contrast.
        Instance c (plugin, features, world);
        for (int k = 0; k < settleBlocks; ++k)
            c.run (silence.data(), {}, nullptr);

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
        result = failures == 0 ? 0 : 1;
    }

    lilv_node_free (pluginUri);
    lilv_node_free (bundle);
    lilv_world_free (world);

    std::printf ("%s: %d failed check(s)\n", result == 0 ? "PASS" : "FAIL", failures);
    return result;
}
