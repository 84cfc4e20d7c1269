// vorn_render: renders a WAV file offline through a built VST3 or LV2 plug-in, loaded through
// JUCE's own plug-in hosting as a DAW loads it. See RenderOptions::usage for the command line.

#include "AudioFileIO.h"
#include "OfflineRenderer.h"
#include "ParameterSetter.h"
#include "PluginLoader.h"
#include "RenderOptions.h"
#include "SignalGenerator.h"
#include "XErrors.h"

#include <cmath>
#include <iostream>

namespace
{
    // Bad command lines end with status 2; every other failure ends with status 1.
    constexpr int exitFailure = 1;
    constexpr int exitUsage = 2;

    // Prints the message to standard error and returns the status, so callers can write return
    // fail (...).
    int fail (const juce::String& message, int status = exitFailure)
    {
        std::cerr << "vorn_render: error: " << message << std::endl;
        return status;
    }

    /** The signal to process, at the bus channel count; sampleRate and channels resolved. */
    bool loadSignal (const RenderOptions& o, juce::AudioBuffer<float>& signal, double& sampleRate, int& channels,
                     juce::String& error)
    {
        if (o.input != juce::File())
        {
            juce::AudioBuffer<float> file;
            double fileRate = 0.0;
            if (! AudioFileIO::read (o.input, file, fileRate, error))
                return false;

            // The rate is compared only when --rate was given; a difference above 1e-6 Hz is
            // refused.
            if (o.sampleRate && std::abs (*o.sampleRate - fileRate) > 1.0e-6)
            {
                error = "--rate " + juce::String (*o.sampleRate) + " differs from the input file's rate ("
                        + juce::String (fileRate) + " Hz); this tool does not resample";
                return false;
            }

            sampleRate = fileRate;
            // Without --channels, the bus takes the file's own channel count.
            channels = o.channels.value_or (file.getNumChannels());

            // Only a stereo file with a mono bus reaches this check, since a file always has one
            // or two channels.
            if (file.getNumChannels() > channels)
            {
                error = "the input file is stereo but --channels is 1; mix it down first";
                return false;
            }

            signal.setSize (channels, file.getNumSamples());
            for (int c = 0; c < channels; ++c)
                signal.copyFrom (c, 0, file, juce::jmin (c, file.getNumChannels() - 1), 0, file.getNumSamples());
            return true;
        }

        sampleRate = o.sampleRate.value_or (48000.0);
        channels = o.channels.value_or (2);
        // The length is rounded to whole samples: 2.5 s at 48000 Hz gives 120000 samples.
        signal.setSize (channels, (int) std::llround (o.durationSeconds * sampleRate));
        SignalGenerator::generate (o.signal, sampleRate, o.frequency, o.levelDb, signal);
        return true;
    }

    bool setLayout (juce::AudioPluginInstance& instance, int channels, juce::String& error)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);

        // The bus counts are checked before the layout is requested, so a plug-in without main
        // buses gets its own message.
        if (instance.getBusCount (true) < 1 || instance.getBusCount (false) < 1)
        {
            error = "the plug-in has no main input or output bus";
            return false;
        }

        // Both the plug-in's acceptance of the layout and the channel counts that result are
        // checked.
        if (! instance.setBusesLayout (layout)
            || instance.getTotalNumInputChannels() != channels || instance.getTotalNumOutputChannels() != channels)
        {
            error = "the plug-in does not accept " + juce::String (channels == 1 ? "mono" : "stereo")
                    + " buses (it has " + juce::String (instance.getTotalNumInputChannels()) + " input and "
                    + juce::String (instance.getTotalNumOutputChannels()) + " output channels)";
            return false;
        }

        return true;
    }

    /** Opens the plug-in's editor in a desktop window, as a DAW's plug-in window holds it, and
        reports the size it shows at once the window system has it on screen. */
    int showEditor (juce::AudioPluginInstance& instance, const juce::String& formatName)
    {
        ignoreXErrors();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return fail ("--show-editor needs an X display (DISPLAY)");

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        if (editor == nullptr)
            return fail ("the " + formatName + " plug-in made no editor");

        juce::DocumentWindow window (instance.getName(), juce::Colours::black, 0, true);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);

        // Bounded wait for the window to be on screen with the editor inside it.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        // The loop runs until the editor is showing, has a native window and has a non-empty size.
        while (! (editor->isShowing() && window.getPeer() != nullptr && ! editor->getBounds().isEmpty()))
        {
            // The deadline is compared through a signed difference, so a wrap of the millisecond
            // counter does not end the wait early.
            if ((int) (deadline - juce::Time::getMillisecondCounter()) <= 0)
                return fail ("the editor did not show within 20 s");
            // Messages are handled in 10 ms slices, so the window system's events can reach the
            // editor.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        // Let the plug-in settle its own size (hosts hear of a resize through the message loop).
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        std::cout << "editor " << editor->getWidth() << "x" << editor->getHeight() << " in a "
                  << window.getWidth() << "x" << window.getHeight() << " window through the " << formatName
                  << std::endl;

        // The window holds the editor without owning it, so it is detached before the editor is
        // destroyed.
        window.clearContentComponent();
        editor.reset();
        return 0;
    }

    int run (const RenderOptions& o)
    {
        juce::String error;
        juce::AudioBuffer<float> signal;
        // These defaults stand when listing parameters or showing the editor, because no signal is
        // loaded in those modes.
        double sampleRate = o.sampleRate.value_or (48000.0);
        int channels = o.channels.value_or (2);

        if (! o.listParameters && ! o.showEditor && ! loadSignal (o, signal, sampleRate, channels, error))
            return fail (error);

        // The plug-in is loaded at the signal's own rate, so the input and the output share one
        // sample rate.
        auto loaded = PluginLoader::load (o.plugin, sampleRate, o.blockSize, error);
        if (loaded.instance == nullptr)
            return fail (error);

        auto& instance = *loaded.instance;
        ParameterSetter parameters (instance);

        if (! o.listParameters && ! o.showEditor && ! setLayout (instance, channels, error))
            return fail (error);

        // A 64-bit render is refused up front when the plug-in cannot process doubles; the LV2
        // note explains why that case is common.
        if (! o.listParameters && o.precision == 64 && ! instance.supportsDoublePrecisionProcessing())
            return fail ("the " + loaded.formatName + " plug-in cannot process 64-bit samples"
                         + (loaded.formatName == "LV2" ? " (LV2 audio is 32-bit)" : ""));

        // The state is applied before the editor, the listing and the render, so all three see it;
        // an empty or unreadable file is refused.
        if (o.loadState != juce::File())
        {
            juce::MemoryBlock state;
            if (! o.loadState.loadFileAsData (state) || state.getSize() == 0)
                return fail ("cannot read the state file " + o.loadState.getFullPathName().quoted());
            instance.setStateInformation (state.getData(), (int) state.getSize());
        }

        if (o.showEditor)
            return showEditor (instance, loaded.formatName);

        if (o.listParameters)
        {
            // In listing mode, parameters are set before describing, so the listing shows the
            // requested values and any bad name or value is reported.
            for (const auto& [name, value] : o.parameters)
                if (! parameters.set (name, value, error))
                    return fail (error);

            std::cout << loaded.formatName << " plug-in " << instance.getName().quoted() << " from "
                      << loaded.location << "\n" << parameters.describe();
            return 0;
        }

        OfflineRenderer::Settings settings;
        settings.sampleRate = sampleRate;
        settings.blockSize = o.blockSize;
        settings.doublePrecision = o.precision == 64;
        settings.tempo = o.tempo;
        settings.ppqStart = o.ppqStart;
        settings.playing = o.playing;

        juce::AudioBuffer<float> rendered;
        {
            // The renderer lives only in this scope, so it is gone before the output is checked
            // and written.
            OfflineRenderer renderer (instance, settings);
            renderer.prepare();

            // Parameters are set after prepare and before the preroll, so the preroll already runs
            // at the requested values.
            for (const auto& [name, value] : o.parameters)
                if (! parameters.set (name, value, error))
                    return fail (error);

            // The preroll is given in samples: 0.5 s at 48000 Hz is 24000.
            renderer.preroll ((int) std::llround (o.prerollSeconds * sampleRate));
            renderer.render (signal, rendered);

            if (o.saveState != juce::File())
            {
                juce::MemoryBlock state;
                instance.getStateInformation (state);
                // The state is saved after the render, so it includes the parameter values that
                // were set; an empty state counts as a failure.
                if (state.getSize() == 0 || ! o.saveState.replaceWithData (state.getData(), state.getSize()))
                    return fail ("cannot save the plug-in's state to " + o.saveState.getFullPathName().quoted());
            }
        }

        // Every sample of every channel is checked for NaN or infinity.
        int nonFinite = 0;
        for (int c = 0; c < rendered.getNumChannels(); ++c)
            for (int i = 0; i < rendered.getNumSamples(); ++i)
                if (! std::isfinite (rendered.getSample (c, i)))
                    ++nonFinite;

        if (! AudioFileIO::writeWav (o.output, rendered, sampleRate, o.outputBits, error))
            return fail (error);

        // The file has already been written, but the run still ends with status 1, so the
        // non-finite output is not missed.
        if (nonFinite > 0)
            return fail ("the plug-in produced " + juce::String (nonFinite) + " non-finite samples (written to "
                         + o.output.getFullPathName().quoted() + " all the same)");

        std::cout << "vorn_render: wrote " << o.output.getFullPathName() << " ("
                  << juce::String (rendered.getNumSamples() / sampleRate, 2) << " s, " << channels << " ch, "
                  << sampleRate << " Hz, " << o.precision << "-bit processing, " << o.blockSize
                  << "-sample blocks) through the " << loaded.formatName << " " << loaded.location << std::endl;
        return 0;
    }
}

int main (int argc, char* argv[])
{
    // JUCE's hosting, like a DAW's, runs on a message thread: this one.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    // Arguments are taken from argv[1] on, each decoded as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = RenderOptions::parse (args, error);

    // A parse failure ends with status 2, and the message points to --help.
    if (! options)
        return fail (error + " (vorn_render --help lists the options)", exitUsage);

    if (options->help)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    return run (*options);
}
