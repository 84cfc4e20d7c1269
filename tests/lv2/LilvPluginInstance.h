#pragma once

#include "LilvHost.h"

#include <lv2/atom/atom.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

/** One plug-in instance of a LilvHost, with its ports connected to buffers of its own: audio
    of one block, control ports at their defaults, and atom sequences for parameter messages. */
class LilvPluginInstance
{
public:
    explicit LilvPluginInstance (LilvHost& host);
    ~LilvPluginInstance();

    LilvPluginInstance (const LilvPluginInstance&) = delete;
    LilvPluginInstance& operator= (const LilvPluginInstance&) = delete;

    /** Instantiated, with as many audio inputs as outputs and both atom ports. */
    bool valid() const;
    int channels() const { return (int) audioIn.size(); }
    LilvInstance* get() const { return instance; }

    using Changes = std::vector<std::pair<std::string, float>>;   // parameter URI → value

    /** Runs one block: input from in (channels × blockLength, channel-major) or silence when
        in is null, the changes as patch:Set messages, a patch:Get when askForValues; output
        appended to out when given. The patch:Set messages the plug-in sends back are in
        lastReports (this block) and reported (the last value of each). */
    void run (const float* in, const Changes& changes = {}, std::vector<float>* out = nullptr,
              bool askForValues = false);

    /** Sets a control input port by its symbol ("enabled", "freeWheeling"); false when there is none. */
    bool setControl (const std::string& symbol, float value);

    /** lilv's callbacks for the control ports in a state; user is the LilvPluginInstance. */
    static const void* getPortValue (const char* symbol, void* user, uint32_t* size, uint32_t* type);
    static void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type);

    Changes lastReports;
    std::map<std::string, float> reported;

private:
    void readPatchSet (const LV2_Atom* atom);

    LilvHost& host;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<size_t> audioIn, audioOut;
    std::vector<float> controls;
    std::map<std::string, uint32_t> controlPorts;
    std::vector<uint64_t> atomIn, atomOut;   // 64-bit aligned, as atoms require
};
