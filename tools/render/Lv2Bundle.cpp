/*
 * Asks lilv, through a lilv world built and freed inside each call, which plug-ins a single bundle
 * folder declares and in which bundle folder a search of given folders finds a plug-in URI. The
 * world and its nodes are held in unique_ptrs with custom deleters, so every return path frees
 * them.
 */
#include "Lv2Bundle.h"

// JUCE compiles lilv into this program for its LV2 hosting; these are the same functions.
#include <lilv/lilv.h>

#include <cstdlib>
#include <memory>

namespace
{
    // These deleters let lilv's own free functions release the world and its nodes when the
    // unique_ptrs go out of scope.
    struct WorldDeleter { void operator() (LilvWorld* w) const noexcept { lilv_world_free (w); } };
    struct NodeDeleter { void operator() (LilvNode* n) const noexcept { lilv_node_free (n); } };
    using World = std::unique_ptr<LilvWorld, WorldDeleter>;
    using Node = std::unique_ptr<LilvNode, NodeDeleter>;

    // Turns the plug-in's bundle URI into a local folder; a URI that lilv cannot parse as a file
    // URI gives a default File.
    juce::File bundleFolder (const LilvPlugin* plugin)
    {
        const auto* uri = lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin));
        char* path = lilv_file_uri_parse (uri, nullptr);
        if (path == nullptr)
            return {};
        const juce::File folder { juce::String (juce::CharPointer_UTF8 (path)) };
        // The parsed path is allocated by lilv, so it is freed with lilv_free once it has been
        // copied into a juce::String.
        lilv_free (path);
        return folder;
    }
}

juce::StringArray Lv2Bundle::pluginUris (const juce::File& bundle)
{
    World world (lilv_world_new());
    // The trailing separator makes the file URI name the folder itself as the bundle.
    const auto folder = juce::File::addTrailingSeparator (bundle.getFullPathName());
    Node bundleUri (lilv_new_file_uri (world.get(), nullptr, folder.toRawUTF8()));
    if (bundleUri == nullptr)
        return {};

    // Only this bundle is loaded into a fresh world, so the plug-in list holds only what it
    // declares.
    lilv_world_load_bundle (world.get(), bundleUri.get());

    juce::StringArray uris;
    const auto* plugins = lilv_world_get_all_plugins (world.get());
    LILV_FOREACH (plugins, i, plugins)
        uris.add (juce::CharPointer_UTF8 (lilv_node_as_uri (lilv_plugin_get_uri (lilv_plugins_get (plugins, i)))));

    return uris;
}

juce::File Lv2Bundle::whereFound (const juce::String& uri, const juce::FileSearchPath& searchOrder)
{
    World world (lilv_world_new());

    juce::StringArray folders;
    for (int i = 0; i < searchOrder.getNumPaths(); ++i)
        folders.add (searchOrder[i].getFullPathName());

    // The folders are joined with ':' into one LV2 path, kept in the order given.
    Node path (lilv_new_string (world.get(), folders.joinIntoString (":").toRawUTF8()));
    lilv_world_set_option (world.get(), LILV_OPTION_LV2_PATH, path.get());
    // Loading the whole world searches only the folders on that path.
    lilv_world_load_all (world.get());

    Node pluginUri (lilv_new_uri (world.get(), uri.toRawUTF8()));
    // A URI not found in any of the folders falls through to the default File.
    if (const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), pluginUri.get()))
        return bundleFolder (plugin);

    return {};
}
