#pragma once

// What an LV2 host outside JUCE keeps for the test programs in this folder: a lilv world with
// the built bundle loaded, the plug-in, the features and options it is offered, the URI map
// that every instance shares, and the parameters the plug-in describes.

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include <string>
#include <vector>

class LilvHost
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockLength = 256;
    static constexpr int sequenceBytes = 65536;

    /** One parameter as the plug-in describes it (patch:writable with label, range, default). */
    struct Parameter
    {
        std::string uri;
        std::string label;
        float minimum = 0, maximum = 1, defaultValue = 0;

        /** The parameter ID: the URI's last part, after the plug-in's URI and a colon. */
        std::string id() const { return uri.substr (uri.rfind (':') + 1); }
    };

    /** The URIDs the programs use, mapped once. */
    struct Uris
    {
        LV2_URID atomInt, atomFloat, atomChunk, atomSequence, atomObject, atomUrid, atomString;
        LV2_URID patchSet, patchGet, patchProperty, patchValue;
        LV2_URID maxBlock, minBlock, nominalBlock, sequenceSize, sampleRateOption;
    };

    /** Loads the bundle and finds the plug-in; valid() tells whether it was found. */
    LilvHost (const std::string& bundleFolder, const std::string& pluginUri);
    ~LilvHost();

    LilvHost (const LilvHost&) = delete;
    LilvHost& operator= (const LilvHost&) = delete;

    bool valid() const { return plugin != nullptr; }

    LilvWorld* getWorld() const { return world; }
    const LilvPlugin* getPlugin() const { return plugin; }
    const LV2_Feature* const* getFeatures() const { return features; }
    LV2_URID_Map* getMap() { return &mapData; }
    LV2_URID_Unmap* getUnmap() { return &unmapData; }
    const Uris& getUris() const { return uris; }

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    /** The writable parameters in the order the plug-in lists them. */
    const std::vector<Parameter>& getParameters() const { return parameters; }
    /** The parameter whose ID is id, or nullptr. */
    const Parameter* findParameter (const std::string& id) const;

    /** Prints the check and counts a failure; the programs exit with failures() == 0. */
    static void check (bool ok, const std::string& what);
    static int failures();

    /** Whether every feature that the plug-in requires is offered (each missing one printed). */
    bool offersEveryRequiredFeature() const;

private:
    static LV2_URID mapFn (LV2_URID_Map_Handle h, const char* uri) { return static_cast<LilvHost*> (h)->map (uri); }
    static const char* unmapFn (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<LilvHost*> (h)->unmap (u); }

    void readParameters();

    std::vector<std::string> mappedUris;
    LV2_URID_Map mapData { this, mapFn };
    LV2_URID_Unmap unmapData { this, unmapFn };
    Uris uris {};

    LilvWorld* world = nullptr;
    LilvNode* bundleNode = nullptr;
    LilvNode* pluginNode = nullptr;
    const LilvPlugin* plugin = nullptr;

    int32_t maxBlock = blockLength, minBlock = 1, nominalBlock = blockLength, seqSize = sequenceBytes;
    float rateOption = (float) sampleRate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    const LV2_Feature* features[5] {};

    std::vector<Parameter> parameters;
};
