#include "editor/HelpTexts.h"

#include "ui/TextFitting.h"

namespace vorn
{
    const juce::String defaultHelpText { "Vorn - hover any control to see how it works." };
    const juce::String helpOffText { "HELP OFF - click here to turn it on" };

    juce::String helpTextForKey (const juce::String& key, const HelpValueLookup& lookup)
    {
        struct Entry { const char* key; const char* text; };
        static const Entry table[] = {
            { "ov_vorn_hold_s", "Free grabs at HOLD RATE, Sync on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes until the next grab." },
            { "ov_vorn_holdrate_s", "How often the hold grabs in Free, 1 to 16 times a second. Faster turns the freeze into a rhythmic stutter." },
            { "ov_vorn_division2_s", "The note value of the grabs in Sync, locked to your tempo. Triplets over straight drums: raise SEGMENT to about 75 %." },
            { "ov_vorn_holdsegment_s", "How much of each grab plays untouched before it freezes. Short is more freeze, long is more of the real sound." },
            { "ov_vorn_bypass_b", "Your track as it is, delayed by the plugin's latency so it stays in time with the mix." },
            { "ov_vorn_input_s", "Gain into the hold and the crusher. Hotter hits the word harder. SHIFT + drag: OUTPUT counters it, so the level stays." },
            { "ov_vorn_mix_s", "Blends the processed sound (W) with your dry track (D). The two stay in time, so any blend is free of comb filtering." },
            { "ov_vorn_output_s", "Final level after MIX. SHIFT + drag: INPUT counters it, so the level stays while the crush changes." },
            { "ov_vorn_match_b", "Engage to match the output level to bypass while you adjust the controls, so you judge the sound, not the volume." },
            { "ov_vorn_model_s", "The converter: a word you set, or a real machine with its own word, rate and filters. The strip describes the one chosen." },
            { "ov_vorn_bits_s", "Word length of Linear. Fewer bits: more grit and noise. Raise it for a cleaner sound under the hold." },
            { "ov_vorn_rate_s", "Sample rate of Linear. Lower rates lose the top end and add the grain of an old sampler. Host keeps your session rate." },
            { "ov_vorn_zxchannels_s", "How the ZX plays your stereo track. Mono is the 128 as it was built; Stereo gives each side a chip of its own, for movement on held sounds." },
            { "ov_vorn_multiply_s", "The M.93's Delay Multiply. Each step lowers its sample rate and its filters, as on the hardware: darker and grainier." },
            { "tt_preset", "PRESET: Click the name to browse, arrows to step. The dot means a control moved since the last load or save." },
            { "tt_ab", "A/B: Two complete settings to compare. Click to switch; the lit letter is the one you hear." },
            { "tt_abcopy", nullptr },
            { "tt_menu", "MENU: About, the manuals, the help switch, the preset folder and the default window size." },
        };

        for (const auto& e : table)
        {
            if (key != e.key)
                continue;

            if (e.text != nullptr)
                return juce::String::fromUTF8 (e.text);

            const float live = lookup ? lookup ("tt_live_abslot") : 0.0f;
            return live < 0.5f ? "Copies A's settings to B. You stay on A; B now starts from the same sound."
                               : "Copies B's settings to A. You stay on B; A now starts from the same sound.";
        }

        return {};
    }

    bool allHelpTextsFit (const juce::StringArray& texts, const juce::Font& font, juce::Rectangle<float> box)
    {
        for (const auto& t : texts)
        {
            const auto layout = layoutTextInBox (t, font, box.getWidth(), juce::Colours::white, juce::Justification::topLeft);
            if (layout.getNumLines() > 2 || layout.getWidth() > box.getWidth() + 0.01f
                || layout.getHeight() > box.getHeight() + 0.01f)
                return false;
        }

        return true;
    }

    float fitHelpFontHeight (juce::Rectangle<float> box, const juce::StringArray& texts, const juce::Font& font)
    {
        const float top = box.getHeight();
        if (allHelpTextsFit (texts, font.withHeight (top), box))
            return top;

        float lo = 1.0f, hi = top;
        for (int step = 0; step < 24 && hi - lo > 0.05f; ++step)
        {
            const float mid = (lo + hi) / 2.0f;
            if (allHelpTextsFit (texts, font.withHeight (mid), box))
                lo = mid;
            else
                hi = mid;
        }

        return lo;
    }
}
