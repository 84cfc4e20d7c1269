/*
 * Parses the command line into a RenderOptions, or returns nothing with a message in error at the
 * first bad argument, and supplies the help text. One pass matches each argument by name. Options
 * that take values read them through lambdas that share the loop index, accept an inline "=value"
 * or the next argument, and check the value's form and range. After the pass, cross-option rules
 * run in order: help ends parsing, a plugin is required, listing and editor modes need nothing
 * more, and then output, the input/signal choice and the tempo requirement are checked.
 */
#include "RenderOptions.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** A whole number, or nothing when the text is anything else. */
    std::optional<int> readInt (const juce::String& text)
    {
        const auto t = text.trim();
        // At most nine characters keeps the value inside int's range: the largest all-digit text
        // is 999999999.
        if (t.isEmpty() || ! t.containsOnly ("-+0123456789") || t.length() > 9)
            return std::nullopt;
        return t.getIntValue();
    }

    /** A finite decimal number, or nothing when the text is anything else. */
    std::optional<double> readNumber (const juce::String& text)
    {
        const auto t = text.trim();
        // The character filter alone still lets through texts like "--" or "e"; the checks below
        // reject those.
        if (t.isEmpty() || ! t.containsOnly ("-+.0123456789eE"))
            return std::nullopt;
        const double v = t.getDoubleValue();
        // Infinities and NaN are refused, so callers only ever compare finite values against their
        // bounds.
        if (! std::isfinite (v))
            return std::nullopt;
        // getDoubleValue reads a leading number and ignores the rest: insist on a plain number.
        if (v == 0.0 && ! t.containsAnyOf ("0123456789"))
            return std::nullopt;
        return v;
    }
}

std::optional<RenderOptions> RenderOptions::parse (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    // Tracks whether --signal appeared, apart from o.signal's default, so input plus signal can be
    // rejected and demo applied only when neither is given.
    bool signalGiven = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto arg = args[i];

        // Options that take a value accept both "--name value" and "--name=value".
        juce::String name = arg, value;
        bool hasInlineValue = false;
        // Only "--" arguments are split, at the first '=': "--param=Input=-6" gives name "--param"
        // and value "Input=-6", while "-p=x" stays whole and is unknown.
        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            name = arg.upToFirstOccurrenceOf ("=", false, false);
            value = arg.fromFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        // An inline value wins. Otherwise the next argument is consumed by advancing i, so the
        // loop skips it, even if it starts with "--": "--plugin --help" sets the plugin to
        // "--help".
        const auto takeValue = [&] (juce::String& out) -> bool
        {
            if (hasInlineValue)
            {
                out = value;
                return true;
            }
            if (i + 1 >= args.size())
            {
                error = name + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };

        // Both bounds are inclusive: --level 0 is accepted and 0.1 is not.
        const auto takeNumber = [&] (double& out, double min, double max) -> bool
        {
            juce::String text;
            if (! takeValue (text))
                return false;
            const auto v = readNumber (text);
            if (! v || *v < min || *v > max)
            {
                error = name + " wants a number from " + juce::String (min) + " to " + juce::String (max)
                        + ", not \"" + text + "\"";
                return false;
            }
            out = *v;
            return true;
        };

        // An empty allowed list means any whole number in range; otherwise the value must also be
        // in the list.
        const auto takeInt = [&] (int& out, std::initializer_list<int> allowed, int min, int max) -> bool
        {
            juce::String text;
            if (! takeValue (text))
                return false;
            const auto v = readInt (text);
            // value_or(-1) only keeps the lookup well-defined when nothing was read; that case is
            // rejected through !v anyway.
            const bool inList = allowed.size() == 0
                                || std::find (allowed.begin(), allowed.end(), v.value_or (-1)) != allowed.end();
            if (! v || *v < min || *v > max || ! inList)
            {
                juce::StringArray choices;
                for (int a : allowed)
                    choices.add (juce::String (a));
                // The message names the list when there is one, and the range otherwise.
                error = name + " wants "
                        + (allowed.size() > 0 ? "one of " + choices.joinIntoString (", ")
                                              : "a whole number from " + juce::String (min) + " to " + juce::String (max))
                        + ", not \"" + text + "\"";
                return false;
            }
            out = *v;
            return true;
        };

        const auto takeFile = [&] (juce::File& out) -> bool
        {
            juce::String text;
            if (! takeValue (text))
                return false;
            // "--output=" gives an empty text and is refused; other names resolve against the
            // working directory.
            if (text.isEmpty())
            {
                error = name + " needs a file name";
                return false;
            }
            out = juce::File::getCurrentWorkingDirectory().getChildFile (text);
            return true;
        };

        // Flags read no value, so an inline value such as "--help=x" is ignored and the flag is
        // still set.
        if (name == "--help" || name == "-h")
            o.help = true;
        else if (name == "--list-params")
            o.listParameters = true;
        else if (name == "--show-editor")
            o.showEditor = true;
        else if (name == "--playing")
            o.playing = true;
        else if (name == "--plugin")
        {
            if (! takeValue (o.plugin))
                return std::nullopt;
        }
        else if (name == "--input")
        {
            if (! takeFile (o.input))
                return std::nullopt;
        }
        else if (name == "--output")
        {
            if (! takeFile (o.output))
                return std::nullopt;
        }
        else if (name == "--signal")
        {
            juce::String text;
            if (! takeValue (text))
                return std::nullopt;
            // Kinds match exactly, case included: "Sine" is refused.
            if (text == "demo")          o.signal = Signal::demo;
            else if (text == "sine")     o.signal = Signal::sine;
            else if (text == "noise")    o.signal = Signal::noise;
            else if (text == "silence")  o.signal = Signal::silence;
            else
            {
                error = "--signal wants demo, sine, noise or silence, not \"" + text + "\"";
                return std::nullopt;
            }
            signalGiven = true;
        }
        else if (name == "--frequency")
        {
            if (! takeNumber (o.frequency, 0.0, 1.0e6))
                return std::nullopt;
        }
        else if (name == "--level")
        {
            // Levels are in dBFS and may not exceed full scale.
            if (! takeNumber (o.levelDb, -200.0, 0.0))
                return std::nullopt;
        }
        else if (name == "--duration")
        {
            if (! takeNumber (o.durationSeconds, 0.0, 3600.0))
                return std::nullopt;
        }
        else if (name == "--rate")
        {
            double r = 0.0;
            // Rates outside 1000 to 768000 Hz are refused before anything is stored in
            // o.sampleRate.
            if (! takeNumber (r, 1000.0, 768000.0))
                return std::nullopt;
            o.sampleRate = r;
        }
        else if (name == "--block")
        {
            // Any block size from 1 to 65536 samples is accepted.
            if (! takeInt (o.blockSize, {}, 1, 65536))
                return std::nullopt;
        }
        else if (name == "--precision")
        {
            // The range only frames the message; the list { 32, 64 } decides.
            if (! takeInt (o.precision, { 32, 64 }, 32, 64))
                return std::nullopt;
        }
        else if (name == "--channels")
        {
            int c = 0;
            if (! takeInt (c, { 1, 2 }, 1, 2))
                return std::nullopt;
            o.channels = c;
        }
        else if (name == "--bits")
        {
            if (! takeInt (o.outputBits, { 16, 24, 32 }, 16, 32))
                return std::nullopt;
        }
        else if (name == "--param" || name == "-p")
        {
            juce::String text;
            if (! takeValue (text))
                return std::nullopt;
            // Split at the first '=', so a value may hold '=' itself: "A=b=c" sets A to "b=c";
            // both sides are trimmed.
            const auto pName = text.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto pValue = text.fromFirstOccurrenceOf ("=", false, false).trim();
            // Refused without '=' or with either side empty after trimming, e.g. "Input=" or "=6".
            if (! text.containsChar ('=') || pName.isEmpty() || pValue.isEmpty())
            {
                error = "--param wants NAME=VALUE (for example \"Input=-6\" or \"Model=SP-1200\"), not \"" + text + "\"";
                return std::nullopt;
            }
            // Settings keep command-line order, and a repeated name is stored each time.
            o.parameters.emplace_back (pName, pValue);
        }
        else if (name == "--tempo")
        {
            double bpm = 0.0;
            if (! takeNumber (bpm, 1.0, 999.0))
                return std::nullopt;
            o.tempo = bpm;
        }
        else if (name == "--ppq")
        {
            if (! takeNumber (o.ppqStart, 0.0, 1.0e9))
                return std::nullopt;
        }
        else if (name == "--preroll")
        {
            if (! takeNumber (o.prerollSeconds, 0.0, 600.0))
                return std::nullopt;
        }
        else if (name == "--load-state")
        {
            if (! takeFile (o.loadState))
                return std::nullopt;
        }
        else if (name == "--save-state")
        {
            if (! takeFile (o.saveState))
                return std::nullopt;
        }
        else
        {
            // Anything else, positional arguments included, is refused.
            error = "unknown argument \"" + arg + "\" (see --help)";
            return std::nullopt;
        }
    }

    // Help returns before the required-option checks, so "--help" alone succeeds.
    if (o.help)
        return o;

    if (o.plugin.isEmpty())
    {
        error = "--plugin is required: a .vst3 bundle, a .lv2 bundle or an LV2 plug-in URI";
        return std::nullopt;
    }

    // Listing and editor modes skip the output, signal and tempo checks.
    if (o.listParameters || o.showEditor)
        return o;

    if (o.output == juce::File())
    {
        error = "--output is required";
        return std::nullopt;
    }

    if (o.input != juce::File() && signalGiven)
    {
        error = "give either --input or --signal, not both";
        return std::nullopt;
    }

    // With neither an input nor --signal, the demo signal is used.
    if (o.input == juce::File() && ! signalGiven)
        o.signal = Signal::demo;

    // A --ppq of 0 without a tempo passes because it equals the default; any other position, or
    // --playing, needs --tempo.
    if ((o.playing || o.ppqStart != 0.0) && ! o.tempo)
    {
        error = "--playing and --ppq need --tempo (the play head is supplied only with a tempo)";
        return std::nullopt;
    }

    return o;
}

juce::String RenderOptions::usage()
{
    // A raw string literal, so the quotes and the backslash line continuations in the examples
    // print as written.
    return R"(vorn_render: renders audio offline through a built VST3 or LV2 plug-in, loaded
through JUCE's plug-in hosting the way a DAW loads it (the real binary through its entry points).

Usage:
  vorn_render --plugin PLUGIN --output OUT.wav [options]
  vorn_render --plugin PLUGIN --list-params [--param NAME=VALUE ...]
  vorn_render --plugin PLUGIN --show-editor [--load-state FILE]

PLUGIN is a .vst3 bundle, a .lv2 bundle, or the URI of an LV2 plug-in installed in ~/.lv2,
/usr/lib/lv2 or /usr/local/lib/lv2.

Signal (give one; the default is --signal demo):
  --input FILE          WAV or AIFF file to process (mono or stereo)
  --signal KIND         demo (a few seconds of music), sine, noise (white) or silence
  --frequency HZ        sine frequency (default 1000)
  --level DBFS          peak level of the generated signal (default -6)
  --duration SECONDS    length of the generated signal (default 4)

Processing:
  --rate HZ             sample rate (default: the input file's, else 48000); never resampled
  --block N             host block size in samples (default 512); the last block may be shorter
  --precision 32|64     32-bit float or 64-bit double processing (default 32; LV2 is 32 only)
  --channels 1|2        mono or stereo buses (default: the input file's channels, else 2);
                        a mono input file is copied to both channels of a stereo render
  --param NAME=VALUE    set a parameter before rendering (repeatable). NAME is the parameter's
                        name as the host shows it ("Input", "Model"); VALUE is a number in the
                        parameter's own unit ("-6", "-6 dB", "25") or, for a choice or switch,
                        one of its item texts ("SP-1200", "12 bit", "ON"). Each value is set
                        through the parameter's normalised value inside a change gesture,
                        after the plug-in is prepared, as a DAW's automation does.
  --tempo BPM           supply a play head with this tempo (4/4)
  --ppq POSITION        play head start position in quarter notes (default 0)
  --playing             the transport is playing (the position advances with each block)
  --preroll SECONDS     process this much silence after the parameters are set and discard it,
                        so smoothing and crossfades settle before the signal starts; the
                        transport stands still at its start position meanwhile
  The tool dispatches no messages while it renders, so work that a VST3 plug-in leaves to the
  host's message thread (its timers, such as MATCH handing its result over to Output) does not
  happen during the render. (A JUCE LV2 plug-in runs a message thread of its own.)
  --load-state FILE     restore a state saved by --save-state (same plug-in format) before
                        the plug-in is prepared
  --save-state FILE     save the plug-in's state after rendering

Other:
  --list-params         print the parameters (after any --param settings) with their values
                        and items as the host sees them, and exit
  --show-editor         open the plug-in's editor in a window on the X display (DISPLAY) as a
                        host does, print its size once it shows ("editor WxH"), and exit
  --help                print this text

Output:
  --output FILE.wav     the rendered WAV, as long as the input (no latency compensation)
  --bits 16|24|32       integer PCM or 32-bit float (default 32)

On success one summary line goes to stdout; every error goes to stderr, prefixed
"vorn_render: error:". Exit status: 0 on success, 1 when loading, rendering or writing failed
(including a render that produced non-finite samples), 2 for a bad command line.

Examples:
  vorn_render --plugin build/Vorn_artefacts/Release/VST3/Vorn.vst3 --signal sine --rate 8000 \
      --param Model=SP-1200 --preroll 0.1 --bits 24 --output sp1200.wav
  vorn_render --plugin ~/.lv2/Vorn.lv2 --input loop.wav --param "Input=-6 dB" --param Mix=30 \
      --tempo 96 --playing --param Hold=Sync --output held.wav
)";
}
