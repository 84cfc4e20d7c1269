// The built VST3 binary under a host of its own, written against the VST3 interfaces alone, that
// restores a project the way Carla does: it stores only the component's state, and on loading
// hands it to the component's setState and then the same stream, read to its end, to the edit
// controller's setState (never setComponentState). Its generic controls and its automation then
// start from what the edit controller reports for each parameter.

#include "HostedPlugin.h"

#include <gtest/gtest.h>

// The SDK's own headers, as JUCE includes them: without the warnings they would add.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
    using namespace Steinberg;

    /** Reference counting and queryInterface for a host-side object with one interface. */
    template <typename Interface>
    class HostObject : public Interface
    {
    public:
        virtual ~HostObject() = default;

        tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Interface::iid))
            {
                addRef();
                *obj = static_cast<Interface*> (this);
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override { return ++refs; }

        // The host owns these on its stack: a plug-in's last release does not free them.
        uint32 PLUGIN_API release() override { return --refs; }

    private:
        std::atomic<uint32> refs { 1 };
    };

    /** A project's stored state: bytes in memory that read, write, seek and tell, and offer
        nothing else (no ISizeableStream), as Carla's stream does. */
    class StateStream : public HostObject<IBStream>
    {
    public:
        StateStream() = default;
        explicit StateStream (const std::vector<char>& stored) : bytes (stored) {}

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            const auto n = (int32) std::min<int64> (numBytes, (int64) bytes.size() - position);
            if (n > 0)
                std::memcpy (buffer, bytes.data() + position, (size_t) n);
            position += std::max<int32> (n, 0);
            if (numBytesRead != nullptr)
                *numBytesRead = std::max<int32> (n, 0);
            return kResultOk;
        }

        tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
        {
            const auto* p = static_cast<const char*> (buffer);
            bytes.insert (bytes.end(), p, p + numBytes);
            position = (int64) bytes.size();
            if (numBytesWritten != nullptr)
                *numBytesWritten = numBytes;
            return kResultOk;
        }

        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
        {
            const int64 base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? position : (int64) bytes.size());
            const int64 target = mode == kIBSeekEnd ? base - pos : base + pos;
            if (target < 0 || target > (int64) bytes.size())
                return kInvalidArgument;
            position = target;
            if (result != nullptr)
                *result = position;
            return kResultOk;
        }

        tresult PLUGIN_API tell (int64* pos) override
        {
            if (pos == nullptr)
                return kInvalidArgument;
            *pos = position;
            return kResultOk;
        }

        std::vector<char> bytes;
        int64 position = 0;
    };

    class HostApplication : public HostObject<Vst::IHostApplication>
    {
    public:
        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            const char text[] = "Vorn test host";
            for (size_t i = 0; i < sizeof (text); ++i)
                name[i] = (Vst::TChar) text[i];
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
        {
            *obj = nullptr;
            return kNotImplemented;
        }
    };

    /** What the plug-in tells the host: only whether it said its values changed. */
    class ComponentHandler : public HostObject<Vst::IComponentHandler>
    {
    public:
        tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
        tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
        tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

        tresult PLUGIN_API restartComponent (int32 flags) override
        {
            if ((flags & Vst::kParamValuesChanged) != 0)
                ++valuesChanged;
            return kResultOk;
        }

        int valuesChanged = 0;
    };

    /** The module, opened and entered as a host does, and left and closed at the end. */
    class Vst3Module
    {
    public:
        explicit Vst3Module (const juce::String& bundle)
        {
            const auto binary = juce::File (bundle).getChildFile ("Contents/x86_64-linux")
                                    .getChildFile (juce::File (bundle).getFileNameWithoutExtension() + ".so");
            handle = ::dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr)
            {
                error = "dlopen: " + juce::String (::dlerror());
                return;
            }

            using Entry = bool (*) (void*);
            using GetFactory = IPluginFactory* (*)();
            auto entry = reinterpret_cast<Entry> (::dlsym (handle, "ModuleEntry"));
            auto getFactory = reinterpret_cast<GetFactory> (::dlsym (handle, "GetPluginFactory"));
            if (entry == nullptr || getFactory == nullptr || ! (entered = entry (handle)))
            {
                error = "no VST3 entry points";
                return;
            }

            factory = getFactory();
            if (factory == nullptr)
                error = "no factory";
        }

        ~Vst3Module()
        {
            if (factory != nullptr)
                factory->release();
            if (entered)
                if (auto exit = reinterpret_cast<bool (*)()> (::dlsym (handle, "ModuleExit")))
                    exit();
            if (handle != nullptr)
                ::dlclose (handle);
        }

        /** The class id of the module's audio effect. */
        bool effectClass (TUID cid) const
        {
            for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
            {
                PClassInfo info;
                if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                {
                    std::memcpy (cid, info.cid, sizeof (TUID));
                    return true;
                }
            }
            return false;
        }

        void* handle = nullptr;
        bool entered = false;
        IPluginFactory* factory = nullptr;
        juce::String error;
    };

    /** One instance: its component and edit controller, created, initialised and connected to
        each other directly, as Carla does. */
    class Instance
    {
    public:
        Instance (Vst3Module& module, HostApplication& host, ComponentHandler& handler)
        {
            TUID cid;
            if (! module.effectClass (cid)
                || module.factory->createInstance (cid, Vst::IComponent::iid, (void**) &component) != kResultOk
                || component->initialize (&host) != kResultOk)
                return;

            TUID controllerCid;
            if (component->getControllerClassId (controllerCid) != kResultOk
                || module.factory->createInstance (controllerCid, Vst::IEditController::iid, (void**) &controller) != kResultOk
                || controller->initialize (&host) != kResultOk)
                return;

            controller->setComponentHandler (&handler);
            component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
            controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
            if (componentPoint == nullptr || controllerPoint == nullptr)
                return;

            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
            ok = true;
        }

        ~Instance()
        {
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            for (auto* point : { componentPoint, controllerPoint })
                if (point != nullptr)
                    point->release();
            if (controller != nullptr)
            {
                controller->setComponentHandler (nullptr);
                controller->terminate();
                controller->release();
            }
            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
        }

        /** The plug-in's own parameters: what a host lists among its generic controls. */
        std::vector<Vst::ParameterInfo> parameters() const
        {
            std::vector<Vst::ParameterInfo> list;
            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                if (controller->getParameterInfo (i, info) == kResultOk
                    && (info.flags & (Vst::ParameterInfo::kIsHidden | Vst::ParameterInfo::kIsProgramChange
                                      | Vst::ParameterInfo::kIsReadOnly)) == 0)
                    list.push_back (info);
            }
            return list;
        }

        bool ok = false;
        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
    };
}

TEST (Vst3ControllerRestore, AHostReadsTheRestoredValuesFromTheEditControllerHoweverItRestores)
{
    Vst3Module module (HostedPlugin::bundle (HostedPlugin::Format::vst3));
    ASSERT_TRUE (module.error.isEmpty()) << module.error;
    HostApplication host;
    ComponentHandler handler;

    // Every parameter away from its default, as a project holds them (a stepped one on a step).
    std::vector<char> project;
    std::vector<Vst::ParamValue> set;
    {
        Instance saving (module, host, handler);
        ASSERT_TRUE (saving.ok);
        const auto parameters = saving.parameters();
        ASSERT_EQ (parameters.size(), 16u);

        juce::Random random (7);
        for (const auto& info : parameters)
        {
            Vst::ParamValue v = info.defaultNormalizedValue;
            while (std::abs (v - info.defaultNormalizedValue) < 0.05)
                v = info.stepCount > 0 ? (double) random.nextInt (info.stepCount + 1) / info.stepCount
                                       : 0.05 + 0.9 * random.nextDouble();
            ASSERT_EQ (saving.controller->setParamNormalized (info.id, v), kResultOk);
            set.push_back (v);
        }

        StateStream stored;
        ASSERT_EQ (saving.component->getState (&stored), kResultOk);
        project = stored.bytes;
    }

    // The project loaded into a fresh instance, by each way a host restores it: the values the
    // edit controller reports afterwards, and how often it told the host to read them again.
    const auto restore = [&] (const std::function<void (Instance&, StateStream&)>& restoreController,
                              std::vector<Vst::ParamValue>& values)
    {
        Instance loading (module, host, handler);
        ASSERT_TRUE (loading.ok);
        handler.valuesChanged = 0;
        StateStream stream (project);
        ASSERT_EQ (loading.component->setState (&stream), kResultOk);
        restoreController (loading, stream);

        for (const auto& info : loading.parameters())
            values.push_back (loading.controller->getParamNormalized (info.id));
    };

    // The way the SDK's own preset loader restores, which has always reached the controller:
    // setComponentState with the component's stream from its start. The plug-in keeps a
    // continuous value on its range's interval, so these are the values set, to that interval.
    std::vector<Vst::ParamValue> restored;
    restore ([] (Instance& i, StateStream& stream)
             {
                 stream.seek (0, IBStream::kIBSeekSet, nullptr);
                 i.controller->setComponentState (&stream);
             },
             restored);
    ASSERT_EQ (restored.size(), set.size());
    for (size_t i = 0; i < set.size(); ++i)
        EXPECT_NEAR (restored[i], set[i], 0.01) << "parameter " << i;

    struct Way { const char* host; std::function<void (Instance&, StateStream&)> restoreController; };
    const Way ways[] = {
        { "Carla: the controller's setState with the component's stream, read to its end",
          [] (Instance& i, StateStream& stream) { i.controller->setState (&stream); } },
        { "the component's state alone, then the controller is read", [] (Instance&, StateStream&) {} },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.host);
        std::vector<Vst::ParamValue> values;
        restore (way.restoreController, values);

        ASSERT_EQ (values.size(), restored.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ (values[i], restored[i]) << "parameter " << i << ", set to " << set[i];
        EXPECT_GE (handler.valuesChanged, 1) << "the host is told to read the values again";
    }
}
