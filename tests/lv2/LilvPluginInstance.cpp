/*
 * Wraps one lilv instance of the host's plug-in in buffers it owns. The constructor instantiates
 * at the host's sample rate, connects each port by its class to an audio block, a control value or
 * a 64 KB atom buffer, and then activates. run() fills the inputs, writes parameter changes and an
 * optional patch:Get as an input sequence, runs one block, and parses the plug-in's patch:Set
 * replies into lastReports and reported. Control values live in controls, indexed by port number
 * and found by symbol through controlPorts; the static getPortValue and setPortValue give lilv
 * state calls access to them. The LilvHost must outlive the instance.
 */
#include "LilvPluginInstance.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <cmath>
#include <cstring>

LilvPluginInstance::LilvPluginInstance (LilvHost& h)
    : host (h)
{
    const LilvPlugin* plugin = host.getPlugin();
    instance = lilv_plugin_instantiate (plugin, LilvHost::sampleRate, host.getFeatures());
    // On failure nothing is connected, valid() is false and the destructor does nothing.
    if (instance == nullptr)
        return;

    LilvWorld* world = host.getWorld();
    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

    const uint32_t n = lilv_plugin_get_num_ports (plugin);
    std::vector<float> mins (n), maxs (n), defs (n);
    // lilv writes NaN where a port gives no range or default.
    lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defs.data());
    // Sized by the port count, not the control count, so a port index selects its value. The
    // vector is never resized afterwards, which keeps the connected pointers valid.
    controls.assign (n, 0.0f);

    for (uint32_t i = 0; i < n; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            // Adding an inner vector may move the others, but their heap storage stays where it
            // is, so pointers connected earlier still hold.
            audio.emplace_back ((size_t) LilvHost::blockLength, 0.0f);
            lilv_instance_connect_port (instance, i, audio.back().data());
            (isInput ? audioIn : audioOut).push_back (audio.size() - 1);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            // A control port without a default starts at 0.
            controls[i] = std::isnan (defs[i]) ? 0.0f : defs[i];
            controlPorts[symbol] = i;
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            auto& buffer = isInput ? atomIn : atomOut;
            // 65536 bytes held as 8192 64-bit words, so the atoms are 8-byte aligned.
            buffer.assign (LilvHost::sequenceBytes / sizeof (uint64_t), 0);
            lilv_instance_connect_port (instance, i, buffer.data());
        }
        else
        {
            // A port of any other class gets no buffer.
            lilv_instance_connect_port (instance, i, nullptr);
        }
    }

    for (auto* node : { audioClass, controlClass, atomClass, inputClass })
        lilv_node_free (node);

    // Activated once here, so run() can be called right after construction.
    lilv_instance_activate (instance);
}

LilvPluginInstance::~LilvPluginInstance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

bool LilvPluginInstance::valid() const
{
    // Needs at least one audio channel, equal input and output counts, and both atom buffers
    // allocated.
    return instance != nullptr && audioIn.size() == audioOut.size() && ! audioIn.empty()
           && ! atomIn.empty() && ! atomOut.empty();
}

bool LilvPluginInstance::setControl (const std::string& symbol, float value)
{
    const auto it = controlPorts.find (symbol);
    if (it == controlPorts.end())
        return false;
    // The port reads the new value on the next run().
    controls[it->second] = value;
    return true;
}

void LilvPluginInstance::run (const float* in, const Changes& changes, std::vector<float>* out, bool askForValues)
{
    constexpr auto length = (size_t) LilvHost::blockLength;
    const auto& uris = host.getUris();

    // in is channel-major: channel c starts at c × 256, so the right channel of a stereo block
    // starts at sample 256.
    for (size_t c = 0; c < audioIn.size(); ++c)
    {
        auto& buffer = audio[audioIn[c]];
        if (in != nullptr)
            std::memcpy (buffer.data(), in + c * length, sizeof (float) * length);
        else
            std::fill (buffer.begin(), buffer.end(), 0.0f);
    }

    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, host.getMap());
    // Rewrites the input sequence from the start of atomIn on each block, replacing the previous
    // block's events.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), LilvHost::sequenceBytes);
    LV2_Atom_Forge_Frame sequenceFrame;
    // A frame-time unit of 0 means event times are audio frames.
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

    for (const auto& [uri, value] : changes)
    {
        LV2_Atom_Forge_Frame objectFrame;
        // Every event sits at frame 0, so each one applies from the start of the block.
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &objectFrame, 0, uris.patchSet);
        lv2_atom_forge_key (&forge, uris.patchProperty);
        // A parameter URI not seen before is added to the host's map here.
        lv2_atom_forge_urid (&forge, host.map (uri.c_str()));
        lv2_atom_forge_key (&forge, uris.patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &objectFrame);
    }

    if (askForValues)
    {
        // A patch:Get without a property asks for every one.
        LV2_Atom_Forge_Frame objectFrame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &objectFrame, 0, uris.patchGet);
        lv2_atom_forge_pop (&forge, &objectFrame);
    }

    // Popping the sequence frame records its final size.
    lv2_atom_forge_pop (&forge, &sequenceFrame);

    // The output sequence: the host announces its capacity as a chunk.
    auto* outSequence = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
    // The plug-in replaces this header with its Sequence, so it is set again before every run to
    // offer the whole buffer.
    outSequence->atom.type = uris.atomChunk;
    outSequence->atom.size = LilvHost::sequenceBytes - (uint32_t) sizeof (LV2_Atom);

    lilv_instance_run (instance, (uint32_t) LilvHost::blockLength);

    // Cleared on each block, so lastReports holds only this block, while reported keeps values
    // across blocks.
    lastReports.clear();
    // When the plug-in leaves the chunk in place or writes another type, no reports are read.
    if (outSequence->atom.type == uris.atomSequence)
        LV2_ATOM_SEQUENCE_FOREACH (outSequence, event)
            readPatchSet (&event->body);

    if (out != nullptr)
        for (size_t c = 0; c < audioOut.size(); ++c)
            out->insert (out->end(), audio[audioOut[c]].begin(), audio[audioOut[c]].end());
}

void LilvPluginInstance::readPatchSet (const LV2_Atom* atom)
{
    const auto& uris = host.getUris();
    // Only a patch:Set object with a URID property and a float value counts; other events are
    // ignored.
    if (atom->type != uris.atomObject)
        return;

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (atom);
    if (object->body.otype != uris.patchSet)
        return;

    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get (object, uris.patchProperty, &property, uris.patchValue, &value, 0);

    if (property != nullptr && value != nullptr && property->type == uris.atomUrid && value->type == uris.atomFloat)
        if (const char* uri = host.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body))
        {
            const float v = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            lastReports.emplace_back (uri, v);
            // lastReports keeps every message in order, repeats included, while reported keeps
            // only the last value for each URI.
            reported[uri] = v;
        }
}

const void* LilvPluginInstance::getPortValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
{
    auto* self = static_cast<LilvPluginInstance*> (user);
    const auto it = self->controlPorts.find (symbol);
    // For an unknown symbol, size and type are set to 0 and nullptr is returned.
    if (it == self->controlPorts.end())
    {
        *size = 0;
        *type = 0;
        return nullptr;
    }

    *size = sizeof (float);
    *type = self->host.getUris().atomFloat;
    // Points into controls, so lilv reads the port's current value.
    return &self->controls[it->second];
}

void LilvPluginInstance::setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
{
    auto* self = static_cast<LilvPluginInstance*> (user);
    const auto it = self->controlPorts.find (symbol);
    // Ignores unknown symbols and values whose size or type is not a float.
    if (it != self->controlPorts.end() && size == sizeof (float) && type == self->host.getUris().atomFloat)
        std::memcpy (&self->controls[it->second], value, sizeof (float));
}
