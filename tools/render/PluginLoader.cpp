/*
 * Turns the plug-in argument into a running instance through JUCE's VST3 or LV2 format, chosen by
 * the bundle extension or a URI scheme. Each path builds a Loaded that owns the format and, for
 * LV2 bundles, a scratch folder. It then finds descriptions for the file or URI and hands the
 * first one to instantiate. A .lv2 bundle is linked alone into a fresh temporary folder and
 * searched with HOME pointing at an empty folder; Lv2Bundle::whereFound then confirms that an LV2
 * search reaches this bundle and not another copy. On failure an empty Loaded comes back with a
 * message in error.
 */
#include "PluginLoader.h"

#include "Lv2Bundle.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace
{
    /** A new, empty folder in the temporary folder that no other process can be given at the
        same time (parallel renders must not share one); a default File when none can be made. */
    juce::File makeUniqueFolder (const char* prefix)
    {
        const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto pattern = (base.getFullPathName() + "/" + prefix + "-XXXXXX").toStdString();
        // mkdtemp creates the folder and rewrites the X's inside pattern, so on success pattern
        // holds the new folder's name.
        return ::mkdtemp (pattern.data()) != nullptr ? juce::File (pattern) : juce::File();
    }

    /** Points HOME at an empty folder while it lives. JUCE's LV2 hosting searches ~/.lv2 first
        and lilv keeps the first plug-in it finds with a URI, so an installed copy would
        otherwise stand in for the bundle that was asked for. */
    class ScopedEmptyHome
    {
    public:
        ScopedEmptyHome()
        {
            // Both the value and whether HOME was set at all are kept, so an unset HOME is unset
            // again rather than set to an empty string.
            if (const char* home = std::getenv ("HOME"))
                saved = juce::String (juce::CharPointer_UTF8 (home));
            hadHome = std::getenv ("HOME") != nullptr;

            folder = makeUniqueFolder ("vorn_render_home");
            // If no folder could be made, HOME is left as it was, and the destructor restores that
            // same value.
            if (folder != juce::File())
                setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedEmptyHome()
        {
            if (hadHome)
                setenv ("HOME", saved.toRawUTF8(), 1);
            else
                unsetenv ("HOME");
            if (folder != juce::File())
                folder.deleteRecursively();
        }

    private:
        juce::String saved;
        bool hadHome = false;
        juce::File folder;
    };

    juce::String describeSearch (const juce::FileSearchPath& path)
    {
        juce::StringArray folders;
        // Joins the folders in search order, for use in error messages.
        for (int i = 0; i < path.getNumPaths(); ++i)
            folders.add (path[i].getFullPathName());
        return folders.joinIntoString (", ");
    }
}

PluginLoader::Loaded PluginLoader::load (const juce::String& plugin, double sampleRate, int blockSize,
                                         juce::String& error)
{
    // Relative arguments resolve against the working directory and absolute ones stay as given;
    // the extension tests look only at the name.
    const auto asFile = juce::File::getCurrentWorkingDirectory().getChildFile (plugin);

    if (asFile.hasFileExtension (".vst3"))
        return loadVst3 (asFile, sampleRate, blockSize, error);

    if (asFile.hasFileExtension (".lv2"))
        return loadLv2Bundle (asFile, sampleRate, blockSize, error);

    // Anything with a URI scheme (urn:, http:, https:) names an installed LV2 plug-in.
    const auto scheme = plugin.upToFirstOccurrenceOf (":", false, false);
    // The text before the first colon must be non-empty and use only characters a URI scheme
    // allows, so "urn:x" passes and ":x" falls through to the error.
    if (plugin.containsChar (':') && scheme.isNotEmpty()
        && scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
        return loadLv2Uri (plugin, sampleRate, blockSize, error);

    error = "cannot tell the plug-in format of " + plugin.quoted()
            + ": give a .vst3 bundle, a .lv2 bundle or an LV2 plug-in URI";
    return {};
}

PluginLoader::Loaded PluginLoader::loadVst3 (const juce::File& bundle, double sampleRate, int blockSize,
                                             juce::String& error)
{
    if (! bundle.exists())
    {
        error = "VST3 bundle " + bundle.getFullPathName().quoted() + " does not exist";
        return {};
    }

    Loaded loaded;
    loaded.format = std::make_unique<juce::VST3PluginFormat>();
    loaded.formatName = "VST3";
    loaded.location = bundle.getFullPathName();

    juce::OwnedArray<juce::PluginDescription> found;
    // Only the first description is used when the bundle holds several.
    loaded.format->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in could be loaded from " + bundle.getFullPathName().quoted() + ": "
                + diagnoseVst3 (bundle);
        return {};
    }

    const auto description = *found.getFirst();
    return instantiate (std::move (loaded), description, sampleRate, blockSize, error);
}

juce::String PluginLoader::diagnoseVst3 (const juce::File& bundle)
{
    if (! bundle.isDirectory())
        return "it is not a bundle folder";

    juce::Array<juce::File> binaries;
    for (const auto& arch : bundle.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false, "*-linux"))
        binaries.addArray (arch.findChildFiles (juce::File::findFiles, false, "*.so"));

    if (binaries.isEmpty())
        return "it holds no Contents/<architecture>-linux/<name>.so";

    for (const auto& binary : binaries)
    {
        // RTLD_NOW resolves every symbol at once, so a missing library or symbol fails here and
        // dlerror gives the reason.
        void* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            const char* why = dlerror();
            return binary.getFileName() + " does not load: " + (why != nullptr ? juce::String (why) : "unknown reason");
        }

        // The handle is closed right after the symbol lookup; it is only a probe.
        const bool hasFactory = dlsym (handle, "GetPluginFactory") != nullptr;
        dlclose (handle);

        if (! hasFactory)
            return binary.getFileName() + " has no GetPluginFactory entry point (not a VST3 binary)";
    }

    // Every binary loads and exports the factory, so the cause lies in what the factory reports.
    return "its factory lists no plug-in that this host can load";
}

PluginLoader::Loaded PluginLoader::loadLv2Bundle (const juce::File& bundle, double sampleRate, int blockSize,
                                                  juce::String& error)
{
    if (! bundle.isDirectory())
    {
        error = "LV2 bundle " + bundle.getFullPathName().quoted() + " does not exist or is not a folder";
        return {};
    }

    if (! bundle.getChildFile ("manifest.ttl").existsAsFile())
    {
        error = "LV2 bundle " + bundle.getFullPathName().quoted() + " has no manifest.ttl";
        return {};
    }

    // Several URIs may be declared; only the first is loaded further down.
    const auto uris = Lv2Bundle::pluginUris (bundle);
    if (uris.isEmpty())
    {
        error = "the manifest of LV2 bundle " + bundle.getFullPathName().quoted() + " declares no plug-in";
        return {};
    }

    Loaded loaded;
    loaded.formatName = "LV2";

    // An LV2 search loads every folder beside the bundle; a folder of its own that links to
    // the bundle keeps other bundles (and other copies of this one) out of the search.
    const auto scratch = makeUniqueFolder ("vorn_render_lv2");
    if (scratch == juce::File())
    {
        error = "cannot make a folder in " + juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().quoted();
        return {};
    }

    loaded.scratch = std::make_unique<ScratchFolder> (scratch);
    const auto link = scratch.getChildFile (bundle.getFileName());
    // The link carries the bundle's own name, so the folder whereFound reports can be compared
    // with it directly.
    if (! bundle.createSymbolicLink (link, false))
    {
        error = "cannot link " + bundle.getFullPathName().quoted() + " into " + scratch.getFullPathName().quoted();
        return {};
    }

    juce::FileSearchPath searchOrder;
    {
        // While emptyHome lives, HOME points at an empty folder during the format's construction,
        // and it is restored at the end of this block.
        const ScopedEmptyHome emptyHome;
        loaded.format = std::make_unique<juce::LV2PluginFormat>();

        // The defaults hold "~/.lv2"; resolve it while HOME points where the format looked.
        const auto defaults = loaded.format->getDefaultLocationsToSearch();
        for (int i = 0; i < defaults.getNumPaths(); ++i)
            searchOrder.add (defaults[i]);
    }

    // The scratch folder goes last, so whereFound considers every default folder before the linked
    // bundle.
    searchOrder.add (loaded.scratch->folder);
    // The format itself scans only the scratch folder.
    loaded.format->searchPathsForPlugins (juce::FileSearchPath (loaded.scratch->folder.getFullPathName()), false, false);

    const auto& uri = uris[0];
    const auto foundIn = Lv2Bundle::whereFound (uri, searchOrder);

    // foundIn equals the link only when this bundle wins the search; a default File means nothing
    // was found, and any other folder holds a copy that shadows it.
    if (foundIn != link)
    {
        error = "the LV2 plug-in " + uri.quoted() + " of " + bundle.getFullPathName().quoted()
                + (foundIn == juce::File() ? juce::String (" cannot be loaded (see lilv's messages above)")
                                           : " is shadowed by another copy in " + foundIn.getFullPathName().quoted()
                                                 + ", which an LV2 host searching " + describeSearch (searchOrder)
                                                 + " loads first; remove that copy");
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> found;
    // For LV2 the URI, not a path, names the plug-in to describe.
    loaded.format->findAllTypesForFile (found, uri);

    if (found.isEmpty())
    {
        error = "JUCE's LV2 host does not find " + uri.quoted() + " in " + bundle.getFullPathName().quoted();
        return {};
    }

    loaded.location = uri + " in " + bundle.getFullPathName();
    const auto description = *found.getFirst();
    return instantiate (std::move (loaded), description, sampleRate, blockSize, error);
}

PluginLoader::Loaded PluginLoader::loadLv2Uri (const juce::String& uri, double sampleRate, int blockSize,
                                               juce::String& error)
{
    Loaded loaded;
    loaded.format = std::make_unique<juce::LV2PluginFormat>();
    loaded.formatName = "LV2";

    // The default folders serve only for the error message and for reporting where the URI was
    // found.
    const auto searchOrder = loaded.format->getDefaultLocationsToSearch();
    juce::OwnedArray<juce::PluginDescription> found;
    loaded.format->findAllTypesForFile (found, uri);

    if (found.isEmpty())
    {
        error = "no LV2 plug-in with the URI " + uri.quoted() + " is installed in " + describeSearch (searchOrder);
        return {};
    }

    // When whereFound gives a default File, the path part of location is empty.
    loaded.location = uri + " in " + Lv2Bundle::whereFound (uri, searchOrder).getFullPathName();
    const auto description = *found.getFirst();
    return instantiate (std::move (loaded), description, sampleRate, blockSize, error);
}

PluginLoader::Loaded PluginLoader::instantiate (Loaded loaded, const juce::PluginDescription& description,
                                                double sampleRate, int blockSize, juce::String& error)
{
    juce::String why;
    // why receives the format's own message on failure and is appended to the error.
    loaded.instance = loaded.format->createInstanceFromDescription (description, sampleRate, blockSize, why);

    if (loaded.instance == nullptr)
    {
        error = "the " + loaded.formatName + " plug-in " + description.name.quoted() + " was found but could not be "
                "instantiated" + (why.isNotEmpty() ? ": " + why : juce::String());
        return {};
    }

    // Loaded's members are destroyed in reverse declaration order: the instance goes first, then
    // the format, then the scratch folder.
    return loaded;
}
