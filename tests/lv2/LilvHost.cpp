/*
 * Sets up an LV2 test host on lilv. The constructor maps a fixed set of URIDs, fills the options
 * array and the null-terminated feature list from member fields, loads the bundle and the
 * specifications, finds and verifies the plug-in, then reads its writable parameters. The URI map
 * is a vector in which index plus one is the URID, and every instance reaches it through mapData
 * and unmapData. Check results feed a counter for the whole file, which failures() returns.
 */
#include "LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>

#include <cstdio>
#include <cstring>

namespace
{
    // Shared by every host and every check in the process, and never reset.
    int failureCount = 0;
}

void LilvHost::check (bool ok, const std::string& what)
{
    // Both labels are four characters wide, so the descriptions line up.
    std::printf ("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (! ok)
        ++failureCount;
}

int LilvHost::failures()
{
    return failureCount;
}

LV2_URID LilvHost::map (const char* uri)
{
    // Linear search, with URIDs starting at 1 because 0 means no URID in LV2. Mapping Int, then
    // Float, then Int again gives 1, 2, 1.
    for (size_t i = 0; i < mappedUris.size(); ++i)
        if (mappedUris[i] == uri)
            return (LV2_URID) (i + 1);
    mappedUris.emplace_back (uri);
    return (LV2_URID) mappedUris.size();
}

const char* LilvHost::unmap (LV2_URID urid) const
{
    // Gives nullptr for 0 and for anything past the end, e.g. 4 when three URIs are mapped. A
    // later map() that grows the vector may move the strings and end the life of the returned
    // pointer.
    return urid >= 1 && urid <= mappedUris.size() ? mappedUris[urid - 1].c_str() : nullptr;
}

LilvHost::LilvHost (const std::string& bundleFolder, const std::string& pluginUri)
{
    // In a fresh host these are the first URIs mapped, so atomInt is 1 and so on up to
    // sampleRateOption at 16.
    uris.atomInt = map (LV2_ATOM__Int);
    uris.atomFloat = map (LV2_ATOM__Float);
    uris.atomChunk = map (LV2_ATOM__Chunk);
    uris.atomSequence = map (LV2_ATOM__Sequence);
    uris.atomObject = map (LV2_ATOM__Object);
    uris.atomUrid = map (LV2_ATOM__URID);
    uris.atomString = map (LV2_ATOM__String);
    uris.patchSet = map (LV2_PATCH__Set);
    uris.patchGet = map (LV2_PATCH__Get);
    uris.patchProperty = map (LV2_PATCH__property);
    uris.patchValue = map (LV2_PATCH__value);
    uris.maxBlock = map (LV2_BUF_SIZE__maxBlockLength);
    uris.minBlock = map (LV2_BUF_SIZE__minBlockLength);
    uris.nominalBlock = map (LV2_BUF_SIZE__nominalBlockLength);
    uris.sequenceSize = map (LV2_BUF_SIZE__sequenceSize);
    uris.sampleRateOption = map (LV2_PARAMETERS__sampleRate);

    // What the host offers; the plug-in must not require anything else.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, uris.maxBlock, sizeof (int32_t), uris.atomInt, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, uris.minBlock, sizeof (int32_t), uris.atomInt, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, uris.nominalBlock, sizeof (int32_t), uris.atomInt, &nominalBlock },
        { LV2_OPTIONS_INSTANCE, 0, uris.sequenceSize, sizeof (int32_t), uris.atomInt, &seqSize },
        { LV2_OPTIONS_INSTANCE, 0, uris.sampleRateOption, sizeof (float), uris.atomFloat, &rateOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    // The features point at member fields, so the object must not move while instances use them;
    // copying is deleted.
    mapFeature = { LV2_URID__map, &mapData };
    unmapFeature = { LV2_URID__unmap, &unmapData };
    // options is already assigned at this point, so data() refers to its final storage.
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    // Carries no data. Offering it tells the plug-in that blocks stay within the announced
    // maximum.
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features[0] = &mapFeature;
    features[1] = &unmapFeature;
    features[2] = &optionsFeature;
    features[3] = &boundedFeature;
    // LV2 requires the list to end in nullptr.
    features[4] = nullptr;

    world = lilv_world_new();
    std::string bundlePath = bundleFolder;
    // lilv wants a bundle folder URI with a trailing slash. An empty folder becomes the root path.
    if (bundlePath.empty() || bundlePath.back() != '/')
        bundlePath += '/';

    bundleNode = lilv_new_file_uri (world, nullptr, bundlePath.c_str());
    lilv_world_load_bundle (world, bundleNode);
    lilv_world_load_specifications (world);

    pluginNode = lilv_new_uri (world, pluginUri.c_str());
    // Null when the bundle does not declare the URI; valid() reports that.
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginNode);

    // lilv reads the plug-in's own Turtle file when first asked about it; a world query alone
    // would not.
    if (plugin != nullptr && ! lilv_plugin_verify (plugin))
        plugin = nullptr;

    // Otherwise getParameters() stays empty.
    if (plugin != nullptr)
        readParameters();
}

LilvHost::~LilvHost()
{
    // The nodes are freed before the world that made them.
    lilv_node_free (pluginNode);
    lilv_node_free (bundleNode);
    lilv_world_free (world);
}

void LilvHost::readParameters()
{
    LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
    LilvNode* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNode* minimum = lilv_new_uri (world, LV2_CORE__minimum);
    LilvNode* maximum = lilv_new_uri (world, LV2_CORE__maximum);
    LilvNode* defaultValue = lilv_new_uri (world, LV2_CORE__default);

    // Every object of patch:writable on the plug-in's subject, in the order lilv returns them.
    LilvNodes* properties = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable, nullptr);
    LILV_FOREACH (nodes, i, properties)
    {
        const LilvNode* property = lilv_nodes_get (properties, i);
        Parameter p;
        p.uri = lilv_node_as_uri (property);
        // Each property is optional. A missing one keeps the struct's range of 0 to 1 and default
        // of 0. The caller owns the node from lilv_world_get, so it is freed here.
        if (LilvNode* n = lilv_world_get (world, property, label, nullptr)) { p.label = lilv_node_as_string (n); lilv_node_free (n); }
        if (LilvNode* n = lilv_world_get (world, property, minimum, nullptr)) { p.minimum = lilv_node_as_float (n); lilv_node_free (n); }
        if (LilvNode* n = lilv_world_get (world, property, maximum, nullptr)) { p.maximum = lilv_node_as_float (n); lilv_node_free (n); }
        if (LilvNode* n = lilv_world_get (world, property, defaultValue, nullptr)) { p.defaultValue = lilv_node_as_float (n); lilv_node_free (n); }
        parameters.push_back (p);
    }
    lilv_nodes_free (properties);

    for (auto* n : { writable, label, minimum, maximum, defaultValue })
        lilv_node_free (n);
}

const LilvHost::Parameter* LilvHost::findParameter (const std::string& id) const
{
    // Compares id(), the text after the URI's last colon, or the whole URI when it has no colon.
    // When two IDs are equal, the first one wins.
    for (const auto& p : parameters)
        if (p.id() == id)
            return &p;
    return nullptr;
}

bool LilvHost::offersEveryRequiredFeature() const
{
    // Compares each required feature URI by string. A missing feature is printed and the loop goes
    // on, so every missing feature is listed.
    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    bool allOffered = true;
    LILV_FOREACH (nodes, i, required)
    {
        const char* uri = lilv_node_as_uri (lilv_nodes_get (required, i));
        bool offered = false;
        // The loop also reaches the null terminator, which the nullptr test skips.
        for (const auto* f : features)
            offered = offered || (f != nullptr && std::strcmp (f->URI, uri) == 0);
        if (! offered)
            std::printf ("     required feature not offered: %s\n", uri);
        allOffered = allOffered && offered;
    }
    lilv_nodes_free (required);
    // True when the plug-in requires nothing.
    return allOffered;
}
