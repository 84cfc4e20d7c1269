/*
 * Holds the help bar's wording. That covers the fixed texts of the strip keys, the text for each
 * selector's current item, the live MATCH texts, and the texts for HOLD controls that the current
 * mode leaves idle. Each function returns an empty string when it has nothing for the ID or index
 * it is given, and callers use that empty result to fall through to the next source. Numbers in
 * the texts come from ValueTables and ChoiceLists by the same index as the list items, and from
 * the M.93 edges passed in.
 */
#include "editor/HelpTexts.h"

#include "core/ChoiceLists.h"
#include "core/ParamIDs.h"
#include "core/ParameterRows.h"
#include "core/ValueTables.h"

#include <cmath>

namespace vorn
{
    namespace HelpKeys
    {
        const juce::String menu { "tt_menu" };
        const juce::String preset { "tt_preset" };
        const juce::String ab { "tt_ab" };
        const juce::String abCopy { "tt_abcopy" };
        const juce::String liveAbSlot { "tt_live_abslot" };
    }

    const juce::String defaultHelpText { "Vorn - hover any control to see how it works." };
    const juce::String helpOffText { "HELP OFF - click here to turn it on" };

    namespace
    {
        // This is a half-open range test, so a negative index or one equal to size is out.
        bool within (int index, int size) noexcept
        {
            return index >= 0 && index < size;
        }

        /** One decimal, never "-0.0": a value that rounds to zero from below reads as zero. */
        juce::String oneDecimal (double x)
        {
            return juce::String (x + 0.0, 1);
        }

        juce::String bitsText (int index)
        {
            // For example, index 2 reads 16, which takes the n >= 14 branch.
            if (! within (index, ValueTables::numBitDepths))
                return {};

            const int n = ValueTables::bitDepths[index];
            const juce::String bits (n);

            // The bands are tested from the top down, and the first bound that n reaches picks the
            // text.
            if (n >= 20)
                return bits + " bit: more steps than any ear can find. The crush is in RATE alone; lower BITS to hear the word.";
            if (n >= 14)
                return bits + " bit: clean, a little grain on the quietest tails. The crush begins under 12 bit.";
            if (n >= 10)
                return bits + " bit: the word of the classic samplers. Grain on quiet parts, the hits stay clean.";
            if (n >= 6)
                return bits + " bit: the sound of early samplers and computers. Grit and hiss on everything quiet.";
            if (n >= 4)
                return bits + " bit: a handful of steps. The sound breaks up into noise and crackle.";

            // Only 3 and 2 bits get here: 1 << 3 gives 8 steps and 1 << 2 gives 4.
            return bits + " bit: " + juce::String (1 << n) + " steps in all. A distortion box more than a converter.";
        }

        juce::String rateText (int index)
        {
            // Both the rate table and the item list are bounded, so neither is read out of range.
            if (! within (index, ValueTables::numRates) || ! within (index, ChoiceLists::rates.size()))
                return {};

            const double r = ValueTables::sampleRatesHz[index];
            // Entry 0 is the host rate, stored as 0, so it takes this text.
            if (r <= 0.0)
                return "Your session's rate: no hold, the word alone crushes. Lower rates lose the top end and add the grain of an old sampler.";

            // The highest tone that survives, in kHz to one decimal; std::round takes halves away
            // from zero, so 44.1 kHz gives 22.1.
            const double n = std::round (r / 200.0) / 10.0;
            // Worked numbers: 22050 gives round(110.25) / 10 = 11.0, printed "11"; 11025 gives
            // 5.5, printed "5.5"; 26040.2 gives 13.
            const juce::String nText (n, n != std::floor (n) ? 1 : 0);

            // For example, 32000 and 44100 read as almost clean, 26040.2 and 22050 as grain, 11025
            // and 8000 as telephone band, and rates below that as toy.
            const char* quality = r >= 32000.0 ? "Almost clean."
                                : r >= 16000.0 ? "The grain of the old samplers."
                                : r >= 8000.0  ? "Telephone band, the classic lo-fi."
                                               : "Muffled and rough, the sound of a toy.";

            return ChoiceLists::rates[index] + ": tones under " + nText
                 + " kHz come through, higher ones fold back down out of tune. " + quality;
        }

        juce::String multiplyText (int index, const M93Edges& edges)
        {
            // The edges array is bounded too, because the same index reads from it.
            if (! within (index, ValueTables::numMultiply) || ! within (index, (int) edges.size()))
                return {};

            // With zero decimals, index 2 (8000 Hz) prints "8 kHz".
            const auto rate = juce::String (ValueTables::multiplyRatesHz[index] / 1000.0, 0) + " kHz";
            const auto edge = oneDecimal (edges[(size_t) index] / 1000.0) + " kHz";

            switch (index)
            {
                case 0:  return "1x: the M.93 at " + rate + ", its filters at " + edge + ". The full band of the unit.";
                case 1:  return "2x: " + rate + ", filters at " + edge + ". Darker, the top end gone, as the unit at its longer delays.";
                case 2:  return "4x: " + rate + ", filters at " + edge + ". Telephone band, grainy.";
                // The bounds check leaves only index 3 for the default case.
                default: return "8x: " + rate + ", filters at " + edge + ". Muffled and gritty, the longest delay of the unit.";
            }
        }

        juce::String divisionText (int index)
        {
            if (! within (index, ChoiceLists::divisions.size()))
                return {};

            const auto& d = ChoiceLists::divisions[index];

            // "1/1" is tested before the marks, and 'T' is tested before '.', so an item holding
            // both reads as a triplet.
            if (d == "1/1")
                return "A grab every 1/1 of your tempo, locked to the grid: one grab a bar in 4/4.";
            if (d.containsChar ('T'))
                return "A grab every " + d + " of your tempo. Triplets over straight drums: raise SEGMENT to about 75 % to keep the hits.";
            // The last character is cut off before the word "dotted" is put in front.
            if (d.containsChar ('.'))
                return "A grab every dotted " + d.dropLastCharacters (1) + " of your tempo: a swung, off-grid stutter.";

            return "A grab every " + d + " of your tempo, locked to the grid.";
        }
    }

    juce::String helpTextForKey (const juce::String& key, const HelpValueLookup& lookup)
    {
        // A control's help key is its parameter's ID, and its fixed text is in the parameter's row.
        if (const auto* row = ParameterRows::find (key))
            return row->help != nullptr ? juce::String (row->help) : juce::String();

        struct Entry
        {
            const juce::String& key;
            const char* text;  // nullptr: depends on the live A/B slot
        };

        static const Entry table[] = {
            { HelpKeys::preset, "PRESET: Click the name to browse, arrows to step. The dot means a control moved since the last load or save." },
            { HelpKeys::ab, "A/B: Two complete settings to compare. Click to switch; the lit letter is the one you hear." },
            { HelpKeys::abCopy, nullptr },
            { HelpKeys::menu, "MENU: About, the manuals, the help switch, the preset folder and the default window size." },
        };

        for (const auto& e : table)
        {
            // This is a linear search over the four entries, matched exactly.
            if (key != e.key)
                continue;

            if (e.text != nullptr)
                return e.text;

            // Without a lookup the slot reads as 0, which is A; below 0.5 means A, and anything
            // else means B.
            const float liveSlot = lookup ? lookup (HelpKeys::liveAbSlot) : 0.0f;
            return liveSlot < 0.5f ? "Copies A's settings to B. You stay on A; B now starts from the same sound."
                                   : "Copies B's settings to A. You stay on B; A now starts from the same sound.";
        }

        // An unknown key gives empty text.
        return {};
    }

    juce::String choiceHelpText (const juce::String& id, int index, const M93Edges& edges, bool arcShowing)
    {
        if (id == ParamIDs::model)
        {
            // Index 0 and any index outside 1 to 3, negative ones included, take the word-length
            // default.
            switch (index)
            {
                case 1:  return "E-mu's SP-1200: a 12 bit sampler at 26 kHz with its input filter. Punchy and dark, the classic hip hop crunch.";
                case 2:  return "Lexicon's Prime Time M.93: a 10 bit delay with gain ranging and emphasis. MULTIPLY lowers its rate and its filters. Warm and grainy.";
                case 3:  return "The ZX sound chip played as a sampler: 16 levels at 8 kHz, mono. Raw and buzzy. INPUT up traces the tone; down keeps the punch, with grittier tails.";
                default: return "A word length you set with BITS and RATE: the cleanest crush. More bits for a cleaner sound, fewer for grit and noise.";
            }
        }

        if (id == ParamIDs::bits)
            return bitsText (index);

        if (id == ParamIDs::rate)
            return rateText (index);

        if (id == ParamIDs::multiply)
            return multiplyText (index, edges);

        if (id == ParamIDs::zxChannels)
        {
            if (! within (index, ChoiceLists::zxChannels.size()))
                return {};

            // After the bounds check, index 0 is mono and index 1 is stereo.
            return index < 1 ? "Mono: the original design. The 128 mixed its chip to one channel, so both sides play the same."
                             : "Stereo: a chip for each side. Their errors differ, so held synths move across the field and drums crackle at the sides.";
        }

        if (id == ParamIDs::hold)
        {
            if (! within (index, ChoiceLists::holdModes.size()))
                return {};

            if (index == 1)
                return "Free: grabs at HOLD RATE. Each grab plays untouched for SEGMENT, then freezes until the next grab.";
            if (index == 2)
                return arcShowing ? "Sync: grabs on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes; the green arc shows the safe SEGMENT."
                                  : "Sync: grabs on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes until the next grab.";

            // Index 0, which is Off, reaches here.
            return "Off: your track goes straight to the crusher. Free and Sync grab slices of it and freeze them.";
        }

        if (id == ParamIDs::division)
            return divisionText (index);

        // Other IDs give empty text, so helpTextForControl falls through to the fixed text.
        return {};
    }

    juce::String levelHelpText (const juce::String& id, int matchState, float correctionDb, float residualDb)
    {
        // While MATCH is off there are no live texts at all.
        if (matchState == 0)
            return {};

        if (id == ParamIDs::match)
        {
            if (matchState == 2)
                return "Waiting for audio. MATCH measures the level while your track plays.";

            if (matchState == 3)
            {
                // A positive residual takes the +24 dB text. Zero or a negative residual takes the
                // -24 dB one, where -0.0 plus 0.0 in oneDecimal gives +0.0 and prints "0.0".
                if (residualDb > 0.0f)
                    return "OUTPUT has reached +24 dB, but the signal is still " + oneDecimal (residualDb)
                         + " dB quieter than bypass. Raise INPUT to match.";

                return "OUTPUT has reached -24 dB, but the signal is still " + oneDecimal (-(double) residualDb)
                     + " dB louder than bypass. Lower INPUT to match.";
            }

            // Every non-zero state other than 2 and 3 reaches this correction text.
            return "Matching the output level to bypass. Current correction: " + formatCorrectionDb (correctionDb)
                 + " dB. Disengage to transfer this correction to OUTPUT.";
        }

        // The OUTPUT and INPUT texts show for any non-zero state.
        if (id == ParamIDs::output)
            return "Adjust the level above or below bypass while MATCH stays active. Disengage MATCH to add its correction to this setting.";

        if (id == ParamIDs::input)
            return "Adjust the gain into the hold and crusher. MATCH compensates for level changes, so you hear the processing, not the volume.";

        return {};
    }

    juce::String holdNotInUseText (const juce::String& id, int holdMode, bool arcShowing)
    {
        // The enum values are cast to int constants so they can serve as case labels against the
        // int holdMode.
        constexpr int holdOff = (int) HoldMode::off, holdFree = (int) HoldMode::free, holdSync = (int) HoldMode::sync;

        if (id == ParamIDs::holdSegment)
        {
            switch (holdMode)
            {
                case holdOff:
                    return "Does nothing while HOLD is off. With a hold it is the part of each grab that plays untouched before it freezes.";
                case holdFree:
                    return "How much of each grab plays untouched before it freezes. Short is more freeze, long is more of the real sound.";
                case holdSync:
                    return arcShowing ? "How much of each grab plays untouched before it freezes. The green arc is the safe part: from there on every hit plays as it is."
                                      : "How much of each grab plays untouched before it freezes. Short is more freeze, long is more of the real sound.";
                // A mode outside 0 to 2 gives empty text.
                default:
                    return {};
            }
        }

        if (id == ParamIDs::holdRate)
        {
            if (holdMode == holdOff)
                return "Does nothing while HOLD is off. In Free it is how often the hold grabs, 1 to 16 times a second.";
            if (holdMode == holdSync)
                return "Not in use: in Sync the grabs follow DIVISION. Switch HOLD to Free for a rate of your own.";
            // In Free HOLD RATE is in use, so the result is empty and the caller falls through.
            return {};
        }

        if (id == ParamIDs::division)
        {
            if (holdMode == holdOff)
                return "Does nothing while HOLD is off. In Sync it is the note value of the grabs, locked to your tempo.";
            if (holdMode == holdFree)
                return "Not in use: in Free the grabs follow HOLD RATE. Switch HOLD to Sync to lock them to your tempo.";
            // In Sync DIVISION is in use, so the result is empty and its choice text shows
            // instead.
            return {};
        }

        return {};
    }

    juce::String formatCorrectionDb (float correctionDb)
    {
        const double x = correctionDb;
        // For example, -0.03 prints "0.0" rather than a signed zero, and 2.0 prints "+2.0";
        // negative values keep their own minus sign.
        if (std::abs (x) < 0.05)
            return "0.0";

        return (x > 0.0 ? "+" : "") + juce::String (x, 1);
    }
}
