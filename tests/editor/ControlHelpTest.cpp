/*
 * Tests the hover help of the plugin's panel. helpTextForControl picks one text for a control from
 * a HelpContext (MATCH state and figures, HOLD mode, whether the green arc shows, the M.93 filter
 * edges) and the control's current choice, trying live MATCH texts, then HOLD-dependent texts,
 * then the current choice's text, then the fixed text from helpTextForKey. helpContextOf and
 * choiceIndexOf fill those inputs from a running processor, and everyHelpTextFor gathers every
 * text a set of controls can show, given a way to count each selector's items.
 */
#include "core/ChoiceLists.h"
#include "core/ParamIDs.h"
#include "core/ParameterRows.h"
#include "editor/ControlHelp.h"
#include "editor/PluginGUI.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace
{
    using namespace vorn;

    /** The panel's controls in hover-test order. */
    juce::StringArray panelControlNames()
    {
        // Fourteen IDs in the order the hover test visits them; Transformers and the old Division
        // are not among them.
        return { ParamIDs::bypass, ParamIDs::match, ParamIDs::hold, ParamIDs::division, ParamIDs::model,
                 ParamIDs::bits, ParamIDs::rate, ParamIDs::multiply, ParamIDs::zxChannels, ParamIDs::holdRate,
                 ParamIDs::holdSegment, ParamIDs::input, ParamIDs::mix, ParamIDs::output };
    }

    /** Item counts straight from the choice lists, as the parameter tree has them. */
    int listedChoices (const juce::String& id)
    {
        // Any ID that is not one of these selectors gets 0, so everyHelpTextFor adds no per-item
        // texts for it.
        if (id == ParamIDs::model) return ChoiceLists::models.size();
        if (id == ParamIDs::bits) return ChoiceLists::bitDepths.size();
        if (id == ParamIDs::rate) return ChoiceLists::rates.size();
        if (id == ParamIDs::multiply) return ChoiceLists::multiply.size();
        if (id == ParamIDs::zxChannels) return ChoiceLists::zxChannels.size();
        if (id == ParamIDs::hold) return ChoiceLists::holdModes.size();
        if (id == ParamIDs::division) return ChoiceLists::divisions.size();
        return 0;
    }

    // The fixed text is what helpTextForKey gives with an empty context, the last fallback of the
    // chain.
    juce::String fixed (const juce::String& id) { return helpTextForKey (id, {}); }

    const juce::String matchWaiting = "Waiting for audio. MATCH measures the level while your track plays.";
    const juce::String inputLive = "Adjust the gain into the hold and crusher. MATCH compensates for level changes, so you hear the processing, not the volume.";
    const juce::String outputLive = "Adjust the level above or below bypass while MATCH stays active. Disengage MATCH to add its correction to this setting.";
    const juce::String rateInSync = "Not in use: in Sync the grabs follow DIVISION. Switch HOLD to Free for a rate of your own.";
    const juce::String rateWhileOff = "Does nothing while HOLD is off. In Free it is how often the hold grabs, 1 to 16 times a second.";
    const juce::String divisionInFree = "Not in use: in Free the grabs follow HOLD RATE. Switch HOLD to Sync to lock them to your tempo.";
    const juce::String divisionWhileOff = "Does nothing while HOLD is off. In Sync it is the note value of the grabs, locked to your tempo.";
    const juce::String segmentArc = "How much of each grab plays untouched before it freezes. The green arc is the safe part: from there on every hit plays as it is.";
    const juce::String segmentWhileOff = "Does nothing while HOLD is off. With a hold it is the part of each grab that plays untouched before it freezes.";
}

TEST (ControlHelp, FirstNonEmptySourceWins)
{
    // Each context below copies idle and changes one or two fields, so each row's text depends
    // only on those fields; matchState 1, 2 and 3 are matching, waiting and at the limit, holdMode
    // 1 and 2 are Free and Sync.
    HelpContext idle;  // MATCH off, HOLD off, no arc
    HelpContext matching = idle;
    matching.matchState = 1;
    // The correction prints with its sign and one decimal: -1.26 shows as -1.3 dB.
    matching.matchCorrectionDb = -1.26f;
    HelpContext waiting = idle;
    waiting.matchState = 2;
    HelpContext limit = idle;
    limit.matchState = 3;
    // A positive residual reads as quieter than bypass with OUTPUT at +24 dB and asks to raise
    // INPUT; a negative one reads as louder with OUTPUT at -24 dB and asks to lower it. 3.26
    // prints as 3.3.
    limit.matchResidualDb = 3.26f;
    HelpContext freeHold = idle;
    freeHold.holdMode = 1;
    HelpContext syncHold = idle;
    syncHold.holdMode = 2;
    HelpContext syncArc = syncHold;
    syncArc.arcShowing = true;
    HelpContext m93 = idle;
    // MULTIPLY's choice i quotes edge i in kHz to one decimal: choice 2, 4x, takes 2160 Hz and
    // prints 2.2.
    m93.m93Edges = { 9000.0, 4500.0, 2160.0, 1125.0 };

    const std::optional<int> none;
    const struct { const char* what; juce::String id; HelpContext context; std::optional<int> choice; juce::String text; } table[] = {
        // Live MATCH texts come first while the matcher runs.
        { "MATCH waiting", ParamIDs::match, waiting, none, matchWaiting },
        { "MATCH at the limit", ParamIDs::match, limit, none,
          "OUTPUT has reached +24 dB, but the signal is still 3.3 dB quieter than bypass. Raise INPUT to match." },
        { "MATCH matching", ParamIDs::match, matching, none,
          "Matching the output level to bypass. Current correction: -1.3 dB. Disengage to transfer this correction to OUTPUT." },
        { "INPUT while matching", ParamIDs::input, matching, none, inputLive },
        { "OUTPUT while waiting", ParamIDs::output, waiting, none, outputLive },
        { "MATCH off", ParamIDs::match, idle, none, fixed (ParamIDs::match) },
        { "INPUT, MATCH off", ParamIDs::input, idle, none, fixed (ParamIDs::input) },
        { "MIX while matching", ParamIDs::mix, matching, none, fixed (ParamIDs::mix) },
        { "BYPASS while matching", ParamIDs::bypass, limit, none, fixed (ParamIDs::bypass) },
        // HOLD-dependent texts come next.
        { "HOLD RATE in Free falls through", ParamIDs::holdRate, freeHold, none, fixed (ParamIDs::holdRate) },
        { "HOLD RATE while off", ParamIDs::holdRate, idle, none, rateWhileOff },
        { "HOLD RATE in Sync", ParamIDs::holdRate, syncHold, none, rateInSync },
        { "SEGMENT while off", ParamIDs::holdSegment, idle, none, segmentWhileOff },
        { "SEGMENT in Sync with the arc", ParamIDs::holdSegment, syncArc, none, segmentArc },
        { "SEGMENT in Free", ParamIDs::holdSegment, freeHold, none, fixed (ParamIDs::holdSegment) },
        // DIVISION is a selector, yet outside Sync it says it is not in use.
        { "DIVISION in Free", ParamIDs::division, freeHold, 9, divisionInFree },
        { "DIVISION while off", ParamIDs::division, idle, 9, divisionWhileOff },
        { "DIVISION in Sync", ParamIDs::division, syncHold, 9,
          "A grab every 1/8T of your tempo. Triplets over straight drums: raise SEGMENT to about 75 % to keep the hits." },
        // A selector shows what its current value does.
        { "HOLD on Sync with the arc", ParamIDs::hold, syncArc, 2,
          "Sync: grabs on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes; the green arc shows the safe SEGMENT." },
        { "MODEL on SP-1200", ParamIDs::model, idle, 1,
          "E-mu's SP-1200: a 12 bit sampler at 26 kHz with its input filter. Punchy and dark, the classic hip hop crunch." },
        { "MULTIPLY 4x", ParamIDs::multiply, m93, 2, "4x: 8 kHz, filters at 2.2 kHz. Telephone band, grainy." },
        { "RATE on Host", ParamIDs::rate, idle, 0,
          "Your session's rate: no hold, the word alone crushes. Lower rates lose the top end and add the grain of an old sampler." },
        // No choice index (not a choice parameter) or an index without a text: the fixed text.
        { "BITS without a choice", ParamIDs::bits, idle, none, fixed (ParamIDs::bits) },
        { "BITS out of range", ParamIDs::bits, idle, 12, fixed (ParamIDs::bits) },
        { "strip key", HelpKeys::menu, matching, none, fixed (HelpKeys::menu) },
        { "copy key answers for slot A", HelpKeys::abCopy, idle, none,
          "Copies A's settings to B. You stay on A; B now starts from the same sound." },
        { "unknown", "ov_vorn_transformers_b", matching, 1, "" },
    };

    // Each row is looked up on its own; the row's label is printed with any failure.
    for (const auto& row : table)
        EXPECT_EQ (helpTextForControl (row.id, row.context, row.choice), row.text) << row.what;
}

TEST (ControlHelp, ReadsTheProcessorAndTheControlsParameter)
{
    TestHost host;
    auto& p = host.processor();

    // helpContextOf copies the processor's MATCH state, HOLD mode and M.93 edges, and takes
    // arcShowing from its second argument rather than from the processor.
    const auto fresh = helpContextOf (p, false);
    EXPECT_EQ (fresh.matchState, 0);
    EXPECT_EQ (fresh.holdMode, 0);
    EXPECT_FALSE (fresh.arcShowing);
    EXPECT_EQ (fresh.m93Edges, p.getM93PassbandEdges());
    EXPECT_TRUE (helpContextOf (p, true).arcShowing);

    auto& tree = p.getValueTreeState();
    // choiceIndexOf gives a choice parameter's current index (Bits on 16 bit is index 2) and
    // nothing for a continuous parameter or null; numChoicesOf gives 0 for those and for the Match
    // switch.
    EXPECT_EQ (choiceIndexOf (tree.getParameter (ParamIDs::bits)), std::optional<int> (2));
    EXPECT_EQ (choiceIndexOf (tree.getParameter (ParamIDs::input)), std::nullopt);
    EXPECT_EQ (choiceIndexOf (nullptr), std::nullopt);
    EXPECT_EQ (numChoicesOf (tree.getParameter (ParamIDs::division)), 15);
    EXPECT_EQ (numChoicesOf (tree.getParameter (ParamIDs::match)), 0);
    EXPECT_EQ (numChoicesOf (nullptr), 0);

    // A fresh instance: HOLD off, 16 bit, MATCH off.
    EXPECT_EQ (helpTextForControl (ParamIDs::holdRate, p, false), rateWhileOff);
    EXPECT_EQ (helpTextForControl (ParamIDs::bits, p, false),
               "16 bit: clean, a little grain on the quietest tails. The crush begins under 12 bit.");
    EXPECT_EQ (helpTextForControl (ParamIDs::input, p, false), fixed (ParamIDs::input));

    // Plain values: HOLD 2 is Sync, DIVISION 5 the dotted 1/4 the text below quotes, MULTIPLY 3
    // the 8x setting.
    host.setParameter (ParamIDs::hold, 2.0f);
    host.setParameter (ParamIDs::division, 5.0f);
    host.setParameter (ParamIDs::multiply, 3.0f);
    EXPECT_EQ (helpTextForControl (ParamIDs::holdRate, p, false), rateInSync);
    EXPECT_EQ (helpTextForControl (ParamIDs::division, p, false),
               "A grab every dotted 1/4 of your tempo: a swung, off-grid stutter.");
    EXPECT_EQ (helpTextForControl (ParamIDs::holdSegment, p, true), segmentArc);

    // The multiply text quotes the engine's own filter edge.
    const auto edge = juce::String (p.getM93PassbandEdges()[3] / 1000.0, 1);
    EXPECT_EQ (helpTextForControl (ParamIDs::multiply, p, false),
               "8x: 4 kHz, filters at " + edge + " kHz. Muffled and gritty, the longest delay of the unit.");

    // HOLD 1, Free, sends Hold Rate back to its fixed text and marks Division as not in use.
    host.setParameter (ParamIDs::hold, 1.0f);
    EXPECT_EQ (helpTextForControl (ParamIDs::holdRate, p, false), fixed (ParamIDs::holdRate));
    EXPECT_EQ (helpTextForControl (ParamIDs::division, p, false), divisionInFree);
}

TEST (ControlHelp, EveryTextOfOneControl)
{
    // The seven strip texts lead everyHelpTextFor's result in this order, before any control's
    // texts; both copy texts are listed, one per slot.
    const juce::StringArray strip { defaultHelpText, helpOffText, fixed (HelpKeys::menu), fixed (HelpKeys::preset),
                                    fixed (HelpKeys::ab),
                                    "Copies A's settings to B. You stay on A; B now starts from the same sound.",
                                    "Copies B's settings to A. You stay on B; A now starts from the same sound." };

    auto expected = strip;
    expected.addArray ({ fixed (ParamIDs::input), inputLive });
    // Input adds only its fixed text and its live MATCH text.
    EXPECT_EQ (everyHelpTextFor ({ ParamIDs::input }, listedChoices), expected);

    expected = strip;
    expected.add (fixed (ParamIDs::division));
    // Division adds its fixed text, then one text per item in list order from choiceHelpText with
    // an empty context, then its two not-in-use texts.
    for (int i = 0; i < ChoiceLists::divisions.size(); ++i)
        expected.add (choiceHelpText (ParamIDs::division, i, {}, false));
    expected.addArray ({ divisionWhileOff, divisionInFree });
    EXPECT_EQ (everyHelpTextFor ({ ParamIDs::division }, listedChoices), expected);

    // Without item counts a selector contributes no value texts.
    expected = strip;
    expected.add (fixed (ParamIDs::model));
    // With no way to count items a selector adds only its fixed text; with no controls only the
    // strip remains.
    EXPECT_EQ (everyHelpTextFor ({ ParamIDs::model }, {}), expected);
    EXPECT_EQ (everyHelpTextFor ({}, listedChoices), strip);
}

TEST (ControlHelp, EveryTextThePanelCanShow)
{
    TestHost host;
    // The processor overload must match the one that counts from the choice lists, so the
    // parameter tree and ChoiceLists agree on every selector's size.
    const auto texts = everyHelpTextFor (panelControlNames(), host.processor());

    EXPECT_EQ (texts, everyHelpTextFor (panelControlNames(), listedChoices));
    EXPECT_FALSE (texts.contains (juce::String()));
    // indexOf returns the first match, so any text found at a later position than its own was
    // added twice.
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ (texts.indexOf (texts[i]), i) << "twice: " << texts[i];

    // 7 of the strip; controls: bypass 1, match 1 + 3 corrections + waiting + 3 limits,
    // hold 1 + 4, division 1 + 15 + 2, model 1 + 4, bits 1 + 12, rate 1 + 11, multiply 1 + 4,
    // zx 1 + 2, hold rate 1 + 2, segment 1 + 2 (its Free text is its fixed text), input 2,
    // mix 1, output 2.
    EXPECT_EQ (texts.size(), 88);

    // Samples from each source: MATCH corrections at -24, 0 and +24 dB, limit texts on both sides,
    // the live and not-in-use texts, and single items of several selectors.
    const juce::String expected[] = {
        defaultHelpText,
        helpOffText,
        "Copies B's settings to A. You stay on B; A now starts from the same sound.",
        "2 bit: 4 steps in all. A distortion box more than a converter.",
        "1x: the M.93 at 32 kHz, its filters at 88.8 kHz. The full band of the unit.",
        "8x: 4 kHz, filters at 88.8 kHz. Muffled and gritty, the longest delay of the unit.",
        "Matching the output level to bypass. Current correction: -24.0 dB. Disengage to transfer this correction to OUTPUT.",
        "Matching the output level to bypass. Current correction: 0.0 dB. Disengage to transfer this correction to OUTPUT.",
        "Matching the output level to bypass. Current correction: +24.0 dB. Disengage to transfer this correction to OUTPUT.",
        "OUTPUT has reached +24 dB, but the signal is still 24.0 dB quieter than bypass. Raise INPUT to match.",
        "OUTPUT has reached -24 dB, but the signal is still 24.0 dB louder than bypass. Lower INPUT to match.",
        "OUTPUT has reached -24 dB, but the signal is still 0.0 dB louder than bypass. Lower INPUT to match.",
        matchWaiting, inputLive, outputLive, rateInSync, rateWhileOff, divisionInFree, divisionWhileOff,
        segmentArc, segmentWhileOff,
        "Sync: grabs on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes; the green arc shows the safe SEGMENT.",
        "A grab every 1/32T of your tempo. Triplets over straight drums: raise SEGMENT to about 75 % to keep the hits.",
        "The ZX sound chip played as a sampler: 16 levels at 8 kHz, mono. Raw and buzzy. INPUT up traces the tone; down keeps the punch, with grittier tails.",
        "Stereo: a chip for each side. Their errors differ, so held synths move across the field and drums crackle at the sides.",
        "44.1 kHz: tones under 22.1 kHz come through, higher ones fold back down out of tune. Almost clean.",
    };

    for (const auto& t : expected)
        EXPECT_TRUE (texts.contains (t)) << t;

    for (const auto& name : panelControlNames())
        EXPECT_TRUE (texts.contains (fixed (name))) << name;

    // The strip's default and help-off texts come first, then the menu key's fixed text.
    EXPECT_EQ (texts[0], defaultHelpText);
    EXPECT_EQ (texts[1], helpOffText);
    EXPECT_EQ (texts[2], fixed (HelpKeys::menu));
}

TEST (ControlHelp, EveryParameterWithAPanelControlHasItsRowsHelpAndNoOtherHasAny)
{
    using namespace vorn;
    const auto panel = PluginGUI::controlNames();

    // A row has help text exactly when its ID is a panel control, and helpTextForKey returns that
    // text unchanged; for any other row it returns empty.
    for (const auto& row : ParameterRows::rows())
    {
        SCOPED_TRACE (row.id);
        const bool onPanel = panel.contains (row.id);
        EXPECT_EQ (row.help != nullptr, onPanel);
        EXPECT_EQ (helpTextForKey (row.id, {}), onPanel ? juce::String (row.help) : juce::String());
        EXPECT_EQ (helpTextForKey (row.id, {}).isNotEmpty(), onPanel);
    }

    // The panel has exactly 14 controls, the same count as panelControlNames above.
    EXPECT_EQ (panel.size(), 14);
}
