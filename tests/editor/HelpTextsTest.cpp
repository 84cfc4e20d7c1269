/*
 * Pins the help texts word for word: the key strings, the fixed text for each key, and the A/B
 * copy text that reads the live slot through a value lookup. It also pins the per-choice texts of
 * the converter controls and of the hold, the live MATCH texts with their dB format, and the texts
 * that depend on the hold mode. Lookups match keys exactly and return an empty string for unknown
 * keys and out-of-range indices. The model texts are the exception: they fall back to Linear. The
 * last test keeps every text within printable ASCII.
 */
#include "core/ChoiceLists.h"
#include "core/ParamIDs.h"
#include "editor/HelpTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace vorn;

    // All four edges are 88800 Hz; a text that quoted one would say 88.8 kHz, as the multiply test
    // checks, so rows using these edges show that the text ignores them.
    const M93Edges placeholderEdges { 88800.0, 88800.0, 88800.0, 88800.0 };
}

// Key strings are matched exactly, so any change in case or spacing breaks the lookups.
TEST (HelpTexts, KeysAndProcessWideTexts)
{
    EXPECT_EQ (HelpKeys::menu, "tt_menu");
    EXPECT_EQ (HelpKeys::preset, "tt_preset");
    EXPECT_EQ (HelpKeys::ab, "tt_ab");
    EXPECT_EQ (HelpKeys::abCopy, "tt_abcopy");
    EXPECT_EQ (HelpKeys::liveAbSlot, "tt_live_abslot");
    EXPECT_EQ (defaultHelpText, "Vorn - hover any control to see how it works.");
    EXPECT_EQ (helpOffText, "HELP OFF - click here to turn it on");
}

TEST (HelpTexts, FixedTextOfEveryKey)
{
    // Only exact keys give text: upper case, a trailing space, the empty key and
    // ov_vorn_division_s, one character away from ov_vorn_division2_s, all give none.
    const struct { const char* key; const char* text; } table[] = {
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
        { "tt_abcopy", "Copies A's settings to B. You stay on A; B now starts from the same sound." },
        { "tt_menu", "MENU: About, the manuals, the help switch, the preset folder and the default window size." },
        // No text of their own: the value key, the parameters without a panel control, near misses.
        { "tt_live_abslot", "" },
        { "ov_vorn_transformers_b", "" },
        { "ov_vorn_division_s", "" },
        { "TT_MENU", "" },
        { "tt_menu ", "" },
        { "", "" },
    };

    // Reads every value as 0, which for tt_abcopy means slot A.
    const HelpValueLookup zero = [] (const juce::String&) { return 0.0f; };
    for (const auto& row : table)
        EXPECT_EQ (helpTextForKey (row.key, zero), juce::String (row.text)) << row.key;
}

TEST (HelpTexts, CopyTextFollowsTheLiveSlot)
{
    // The copy text names the live slot first: with A live, A's settings go to B.
    const juce::String fromA = "Copies A's settings to B. You stay on A; B now starts from the same sound.";
    const juce::String fromB = "Copies B's settings to A. You stay on B; A now starts from the same sound.";

    // The slot reads as B from 0.5 up, while 0.49 is still A. The lookup below returns -1 for any
    // key but tt_live_abslot, and that must not change the result.
    const struct { float liveSlot; const juce::String& text; } table[] = {
        { 0.0f, fromA }, { 0.49f, fromA }, { 0.5f, fromB }, { 1.0f, fromB },
    };

    for (const auto& row : table)
        EXPECT_EQ (helpTextForKey ("tt_abcopy", [&row] (const juce::String& key)
                                   { return key == "tt_live_abslot" ? row.liveSlot : -1.0f; }),
                   row.text)
            << row.liveSlot;

    EXPECT_EQ (helpTextForKey ("tt_abcopy", {}), fromA) << "no lookup reads as slot A";

    // The other keys never depend on the slot.
    const HelpValueLookup slotB = [] (const juce::String&) { return 1.0f; };
    // A lookup that reports 1 for every key must give the same texts as no lookup at all.
    for (const auto* key : { "tt_menu", "tt_preset", "tt_ab", "ov_vorn_hold_s" })
        EXPECT_EQ (helpTextForKey (key, slotB), helpTextForKey (key, {})) << key;
}

TEST (HelpTexts, ModelValueTexts)
{
    // Index 0 is Linear and indices 1 to 3 are the three machines.
    const juce::String linear = "A word length you set with BITS and RATE: the cleanest crush. More bits for a cleaner sound, fewer for grit and noise.";
    const struct { int index; juce::String text; } table[] = {
        { 0, linear },
        { 1, "E-mu's SP-1200: a 12 bit sampler at 26 kHz with its input filter. Punchy and dark, the classic hip hop crunch." },
        { 2, "Lexicon's Prime Time M.93: a 10 bit delay with gain ranging and emphasis. MULTIPLY lowers its rate and its filters. Warm and grainy." },
        { 3, "The ZX sound chip played as a sampler: 16 levels at 8 kHz, mono. Raw and buzzy. INPUT up traces the tone; down keeps the punch, with grittier tails." },
        // The model texts check no range: anything else reads as Linear.
        { -1, linear }, { 4, linear }, { 1000, linear },
    };

    // Both values of the arc flag are tried; the model texts ignore it.
    for (const auto& row : table)
        for (const bool arc : { false, true })
            EXPECT_EQ (choiceHelpText ("ov_vorn_model_s", row.index, placeholderEdges, arc), row.text) << row.index;
}

// Indices run from 24 bit down to 2 bit, in pairs that share a band text and differ only in the
// bit count; outside 0 to 11 the text is empty.
TEST (HelpTexts, BitsValueTextsByBand)
{
    const struct { int index; const char* text; } table[] = {
        { 0, "24 bit: more steps than any ear can find. The crush is in RATE alone; lower BITS to hear the word." },
        { 1, "20 bit: more steps than any ear can find. The crush is in RATE alone; lower BITS to hear the word." },
        { 2, "16 bit: clean, a little grain on the quietest tails. The crush begins under 12 bit." },
        { 3, "14 bit: clean, a little grain on the quietest tails. The crush begins under 12 bit." },
        { 4, "12 bit: the word of the classic samplers. Grain on quiet parts, the hits stay clean." },
        { 5, "10 bit: the word of the classic samplers. Grain on quiet parts, the hits stay clean." },
        { 6, "8 bit: the sound of early samplers and computers. Grit and hiss on everything quiet." },
        { 7, "6 bit: the sound of early samplers and computers. Grit and hiss on everything quiet." },
        { 8, "5 bit: a handful of steps. The sound breaks up into noise and crackle." },
        { 9, "4 bit: a handful of steps. The sound breaks up into noise and crackle." },
        { 10, "3 bit: 8 steps in all. A distortion box more than a converter." },
        { 11, "2 bit: 4 steps in all. A distortion box more than a converter." },
        { -1, "" },
        { 12, "" },
    };

    for (const auto& row : table)
        EXPECT_EQ (choiceHelpText ("ov_vorn_bits_s", row.index, placeholderEdges, false), juce::String (row.text)) << row.index;
}

TEST (HelpTexts, RateValueTextsWithTheirHighestTone)
{
    const char* fold = ": tones under ";
    const char* back = " kHz come through, higher ones fold back down out of tune. ";
    // Builds a rate row from the rate, the highest tone that comes through, and then the band's
    // quality sentence.
    auto text = [&] (const char* item, const char* n, const char* quality)
    { return juce::String (item) + fold + n + back + quality; };

    const char* clean = "Almost clean.";
    const char* samplers = "The grain of the old samplers.";
    const char* phone = "Telephone band, the classic lo-fi.";
    const char* toy = "Muffled and rough, the sound of a toy.";

    // The highest tone is half the rate to one decimal, with a whole number dropping its .0: 32
    // gives 16, 26.04 gives 13.02 and so 13, and 11.025 gives 5.5125 and so 5.5. The quality bands
    // are indices 1 to 2 clean, 3 to 5 samplers, 6 to 7 telephone and 8 to 10 toy. Index 0 is the
    // session rate and quotes no tone.
    const struct { int index; juce::String text; } table[] = {
        { 0, "Your session's rate: no hold, the word alone crushes. Lower rates lose the top end and add the grain of an old sampler." },
        { 1, text ("44.1 kHz", "22.1", clean) },   // 220.5 rounds away from zero
        { 2, text ("32 kHz", "16", clean) },
        { 3, text ("26.04 kHz", "13", samplers) },
        { 4, text ("22.05 kHz", "11", samplers) },
        { 5, text ("16 kHz", "8", samplers) },
        { 6, text ("11.025 kHz", "5.5", phone) },
        { 7, text ("8 kHz", "4", phone) },
        { 8, text ("6 kHz", "3", toy) },
        { 9, text ("4 kHz", "2", toy) },
        { 10, text ("2 kHz", "1", toy) },
        { -1, "" },
        { 11, "" },
    };

    for (const auto& row : table)
        EXPECT_EQ (choiceHelpText ("ov_vorn_rate_s", row.index, placeholderEdges, false), row.text) << row.index;
}

TEST (HelpTexts, MultiplyValueTextsQuoteRateAndFilterEdge)
{
    // Each Multiply step halves the rate from 32 kHz, and each edge is quoted in kHz to one
    // decimal: 4510 gives 4.5, 2160 gives 2.2 and 1040 gives 1.0.
    const M93Edges edges { 9000.0, 4510.0, 2160.0, 1040.0 };
    const struct { int index; const char* text; } table[] = {
        { 0, "1x: the M.93 at 32 kHz, its filters at 9.0 kHz. The full band of the unit." },
        { 1, "2x: 16 kHz, filters at 4.5 kHz. Darker, the top end gone, as the unit at its longer delays." },
        { 2, "4x: 8 kHz, filters at 2.2 kHz. Telephone band, grainy." },
        { 3, "8x: 4 kHz, filters at 1.0 kHz. Muffled and gritty, the longest delay of the unit." },
        { -1, "" },
        { 4, "" },
    };

    for (const auto& row : table)
        EXPECT_EQ (choiceHelpText ("ov_vorn_multiply_s", row.index, edges, false), juce::String (row.text)) << row.index;

    // The same step with the placeholder edges quotes 88.8, so index 3 reads the fourth edge from
    // the argument.
    EXPECT_EQ (choiceHelpText ("ov_vorn_multiply_s", 3, placeholderEdges, false),
               "8x: 4 kHz, filters at 88.8 kHz. Muffled and gritty, the longest delay of the unit.");
}

TEST (HelpTexts, ZxChannelsAndHoldValueTexts)
{
    const char* mono = "Mono: the original design. The 128 mixed its chip to one channel, so both sides play the same.";
    const char* stereo = "Stereo: a chip for each side. Their errors differ, so held synths move across the field and drums crackle at the sides.";
    const char* off = "Off: your track goes straight to the crusher. Free and Sync grab slices of it and freeze them.";
    const char* freeText = "Free: grabs at HOLD RATE. Each grab plays untouched for SEGMENT, then freezes until the next grab.";
    const char* sync = "Sync: grabs on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes until the next grab.";
    const char* syncArc = "Sync: grabs on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes; the green arc shows the safe SEGMENT.";

    // Only Sync with the arc changes the text, with the green-arc clause replacing the ending; ZX
    // channels and the other hold modes read the same either way. Outside the listed indices both
    // controls give an empty string.
    const struct { const char* id; int index; bool arc; const char* text; } table[] = {
        { "ov_vorn_zxchannels_s", 0, false, mono },   { "ov_vorn_zxchannels_s", 0, true, mono },
        { "ov_vorn_zxchannels_s", 1, false, stereo }, { "ov_vorn_zxchannels_s", 1, true, stereo },
        { "ov_vorn_zxchannels_s", -1, false, "" },    { "ov_vorn_zxchannels_s", 2, false, "" },
        { "ov_vorn_hold_s", 0, false, off },          { "ov_vorn_hold_s", 0, true, off },
        { "ov_vorn_hold_s", 1, false, freeText },     { "ov_vorn_hold_s", 1, true, freeText },
        { "ov_vorn_hold_s", 2, false, sync },         { "ov_vorn_hold_s", 2, true, syncArc },
        { "ov_vorn_hold_s", -1, true, "" },           { "ov_vorn_hold_s", 3, true, "" },
    };

    for (const auto& row : table)
        EXPECT_EQ (choiceHelpText (row.id, row.index, placeholderEdges, row.arc), juce::String (row.text))
            << row.id << " " << row.index << " " << row.arc;
}

TEST (HelpTexts, DivisionValueTextsByKind)
{
    // Dotted rows put the word dotted before the plain label, and triplet rows take the label with
    // its T.
    auto plain = [] (const char* d) { return juce::String ("A grab every ") + d + " of your tempo, locked to the grid."; };
    auto dotted = [] (const char* d) { return juce::String ("A grab every dotted ") + d + " of your tempo: a swung, off-grid stutter."; };
    auto triplet = [] (const char* d)
    { return juce::String ("A grab every ") + d + " of your tempo. Triplets over straight drums: raise SEGMENT to about 75 % to keep the hits."; };

    // The first entry, 1/1, has a text of its own. 1/2 to 1/16 each come plain, dotted and
    // triplet, and 1/32 has no dotted entry, fifteen entries in all.
    const juce::String expected[] = {
        "A grab every 1/1 of your tempo, locked to the grid: one grab a bar in 4/4.",
        plain ("1/2"), dotted ("1/2"), triplet ("1/2T"),
        plain ("1/4"), dotted ("1/4"), triplet ("1/4T"),
        plain ("1/8"), dotted ("1/8"), triplet ("1/8T"),
        plain ("1/16"), dotted ("1/16"), triplet ("1/16T"),
        plain ("1/32"), triplet ("1/32T"),
    };

    // Asserted first so the expected texts line up index for index with ChoiceLists::divisions,
    // which also labels each failure.
    ASSERT_EQ (ChoiceLists::divisions.size(), (int) std::size (expected));
    for (int i = 0; i < (int) std::size (expected); ++i)
        for (const bool arc : { false, true })
            EXPECT_EQ (choiceHelpText ("ov_vorn_division2_s", i, placeholderEdges, arc), expected[i])
                << ChoiceLists::divisions[i];

    EXPECT_EQ (choiceHelpText ("ov_vorn_division2_s", -1, placeholderEdges, false), juce::String());
    // Index 15 is one past the end.
    EXPECT_EQ (choiceHelpText ("ov_vorn_division2_s", 15, placeholderEdges, false), juce::String());
}

TEST (HelpTexts, ControlsWithoutValueTextsGiveNone)
{
    // These ids have no per-value texts at any index from -1 to 4, even with the arc on;
    // ov_vorn_division_s and ov_vorn_transformers_b give nothing here, just as in the key table.
    for (const auto* id : { "ov_vorn_bypass_b", "ov_vorn_match_b", "ov_vorn_input_s", "ov_vorn_holdrate_s",
                            "ov_vorn_division_s", "ov_vorn_transformers_b", "tt_menu", "" })
        for (int index = -1; index < 5; ++index)
            EXPECT_EQ (choiceHelpText (id, index, placeholderEdges, true), juce::String()) << id << " " << index;
}

TEST (HelpTexts, CorrectionFormat)
{
    // Rounds to one decimal with the sign of the rounded value: 0.05 gives +0.1 and -1.26 gives
    // -1.3. Anything that rounds to 0.0 on either side, -0.0 included, has no sign.
    const struct { float db; const char* text; } table[] = {
        { 0.0f, "0.0" },     { -0.0f, "0.0" },  { 0.04f, "0.0" },   { -0.04f, "0.0" },
        { 0.049f, "0.0" },   { -0.049f, "0.0" }, { 0.05f, "+0.1" },  { -0.05f, "-0.1" },
        { 2.0f, "+2.0" },    { -1.26f, "-1.3" }, { 1.24f, "+1.2" },  { 24.0f, "+24.0" },
        { -24.0f, "-24.0" }, { 0.96f, "+1.0" },
    };

    for (const auto& row : table)
        EXPECT_EQ (formatCorrectionDb (row.db), juce::String (row.text)) << row.db;
}

TEST (HelpTexts, LiveMatchTexts)
{
    const char* waiting = "Waiting for audio. MATCH measures the level while your track plays.";
    const char* outputLive = "Adjust the level above or below bypass while MATCH stays active. Disengage MATCH to add its correction to this setting.";
    const char* inputLive = "Adjust the gain into the hold and crusher. MATCH compensates for level changes, so you hear the processing, not the volume.";
    // The matching text quotes the correction in the signed format above, so -1.26 shows as -1.3
    // and 0.04 as 0.0.
    auto matching = [] (const char* c)
    { return juce::String ("Matching the output level to bypass. Current correction: ") + c + " dB. Disengage to transfer this correction to OUTPUT."; };
    auto quieter = [] (const char* r)
    { return juce::String ("OUTPUT has reached +24 dB, but the signal is still ") + r + " dB quieter than bypass. Raise INPUT to match."; };
    auto louder = [] (const char* r)
    { return juce::String ("OUTPUT has reached -24 dB, but the signal is still ") + r + " dB louder than bypass. Lower INPUT to match."; };

    // State 0 is off, 1 matching, 2 waiting for audio and 3 at the limit. At the limit the
    // residual's size is shown without a sign, so 3.26 reads 3.3. A zero residual picks the louder
    // text just as a negative one does, so -0.04 reads 0.0 there, while 0.01 picks the quieter
    // text.
    const struct { const char* id; int state; float correction; float residual; juce::String text; } table[] = {
        // MATCH off: nothing live, whatever the numbers.
        { "ov_vorn_match_b", 0, 3.0f, 3.0f, "" },
        { "ov_vorn_input_s", 0, 3.0f, 3.0f, "" },
        { "ov_vorn_output_s", 0, 3.0f, 3.0f, "" },
        // Matching, with the correction's sign.
        { "ov_vorn_match_b", 1, 2.0f, 0.0f, matching ("+2.0") },
        { "ov_vorn_match_b", 1, -1.26f, 0.0f, matching ("-1.3") },
        { "ov_vorn_match_b", 1, 0.04f, 0.0f, matching ("0.0") },
        // Waiting for audio.
        { "ov_vorn_match_b", 2, 5.0f, 5.0f, waiting },
        // At the limit: the residual's sign picks the end of the range.
        { "ov_vorn_match_b", 3, 24.0f, 3.26f, quieter ("3.3") },
        { "ov_vorn_match_b", 3, -24.0f, -1.26f, louder ("1.3") },
        { "ov_vorn_match_b", 3, -24.0f, 0.0f, louder ("0.0") },
        { "ov_vorn_match_b", 3, -24.0f, -0.0f, louder ("0.0") },
        { "ov_vorn_match_b", 3, -24.0f, -0.04f, louder ("0.0") },
        { "ov_vorn_match_b", 3, 24.0f, 0.01f, quieter ("0.0") },
        // Any other running state reads as matching.
        { "ov_vorn_match_b", 7, 1.0f, 0.0f, matching ("+1.0") },
        // INPUT and OUTPUT have one live text for every running state.
        { "ov_vorn_output_s", 1, 1.0f, 0.0f, outputLive },
        { "ov_vorn_output_s", 2, 1.0f, 0.0f, outputLive },
        { "ov_vorn_output_s", 3, 1.0f, 5.0f, outputLive },
        { "ov_vorn_input_s", 1, 1.0f, 0.0f, inputLive },
        { "ov_vorn_input_s", 3, 1.0f, -5.0f, inputLive },
        // Other controls have none.
        { "ov_vorn_mix_s", 1, 1.0f, 0.0f, "" },
        { "ov_vorn_bypass_b", 3, 1.0f, 0.0f, "" },
        { "tt_ab", 2, 1.0f, 0.0f, "" },
    };

    for (const auto& row : table)
        EXPECT_EQ (levelHelpText (row.id, row.state, row.correction, row.residual), row.text)
            << row.id << " state " << row.state << " c " << row.correction << " r " << row.residual;
}

TEST (HelpTexts, HoldDependentTexts)
{
    const char* segmentOff = "Does nothing while HOLD is off. With a hold it is the part of each grab that plays untouched before it freezes.";
    const char* segment = "How much of each grab plays untouched before it freezes. Short is more freeze, long is more of the real sound.";
    const char* segmentArc = "How much of each grab plays untouched before it freezes. The green arc is the safe part: from there on every hit plays as it is.";
    const char* rateOff = "Does nothing while HOLD is off. In Free it is how often the hold grabs, 1 to 16 times a second.";
    const char* rateSync = "Not in use: in Sync the grabs follow DIVISION. Switch HOLD to Free for a rate of your own.";
    const char* divisionOff = "Does nothing while HOLD is off. In Sync it is the note value of the grabs, locked to your tempo.";
    const char* divisionFree = "Not in use: in Free the grabs follow HOLD RATE. Switch HOLD to Sync to lock them to your tempo.";

    // An empty entry means no note. HOLD RATE gets none in Free and DIVISION none in Sync, while
    // SEGMENT always has a text and swaps to the arc sentence in Sync with the arc. Hold and input
    // never get a note.
    const struct { const char* id; const char* texts[3][2]; } table[] = {
        // by mode Off, Free, Sync; each without and with the arc
        { "ov_vorn_holdsegment_s", { { segmentOff, segmentOff }, { segment, segment }, { segment, segmentArc } } },
        { "ov_vorn_holdrate_s", { { rateOff, rateOff }, { "", "" }, { rateSync, rateSync } } },
        { "ov_vorn_division2_s", { { divisionOff, divisionOff }, { divisionFree, divisionFree }, { "", "" } } },
        { "ov_vorn_hold_s", { { "", "" }, { "", "" }, { "", "" } } },
        { "ov_vorn_input_s", { { "", "" }, { "", "" }, { "", "" } } },
    };

    for (const auto& row : table)
    {
        for (int mode = 0; mode < 3; ++mode)
            for (const int arc : { 0, 1 })
                EXPECT_EQ (holdNotInUseText (row.id, mode, arc != 0), juce::String (row.texts[mode][arc]))
                    << row.id << " mode " << mode << " arc " << arc;

        // Modes outside 0 to 2 give nothing, with or without the arc.
        EXPECT_EQ (holdNotInUseText (row.id, -1, false), juce::String()) << row.id;
        EXPECT_EQ (holdNotInUseText (row.id, 3, true), juce::String()) << row.id;
    }
}

TEST (HelpTexts, EveryTextIsPlainAscii)
{
    // Texts go to the help bar's font as they are; a stray typographic character would show as a
    // missing glyph or change the fitted height.
    juce::StringArray texts { defaultHelpText, helpOffText };
    // Collects the fixed texts, then for each choice control its key text and its value texts at
    // indices 0 to 15 with the arc on. Indices past the end of a list add empty strings, which
    // pass the check.
    for (const auto* key : { "tt_menu", "tt_preset", "tt_ab", "tt_abcopy" })
        texts.add (helpTextForKey (key, {}));

    for (const auto* id : { "ov_vorn_model_s", "ov_vorn_bits_s", "ov_vorn_rate_s", "ov_vorn_multiply_s",
                            "ov_vorn_zxchannels_s", "ov_vorn_hold_s", "ov_vorn_division2_s" })
    {
        texts.add (helpTextForKey (id, {}));
        for (int i = 0; i < 16; ++i)
            texts.add (choiceHelpText (id, i, placeholderEdges, true));
    }

    for (const auto& t : texts)
        for (auto c : t)
            EXPECT_TRUE (c >= 32 && c < 127) << t;
}
