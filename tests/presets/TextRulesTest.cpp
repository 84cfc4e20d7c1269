/*
 * Tests the preset store's text rules. The check functions return an empty string when text passes
 * and a message for the first rule it breaks. The other functions tested sanitise text, add and
 * remove mode labels in names and notes, fold text for search, split queries and match query
 * words, and capitalise messages. Most tests are tables of rows fed through one function, with
 * SCOPED_TRACE naming the row that fails. Tests whose rows need non-ASCII case folding run under
 * CLocale, so folding done by the process locale cannot make them pass.
 */
#include "presets/TextRules.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>

using namespace vorn;
using namespace vorn::PresetStore;

namespace
{
    // Reads the bytes as UTF-8, so the escape sequences in the rows become single characters, and
    // byte counts can differ from character counts.
    juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

    // Concatenates n copies of s. An n of zero or less gives an empty string.
    juce::String repeat (const juce::String& s, int n)
    {
        juce::String out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    }

    // One code point as a String, so control, format and non-ASCII characters can be placed in the
    // middle of a row.
    juce::String codePoint (juce::juce_wchar c) { return juce::String::charToString (c); }

    /** Runs a test body with the process in the plain "C" locale, the state most hosts leave it
        in, and puts the previous locale back afterwards. */
    class CLocale
    {
    public:
        // The name returned by setlocale is copied into a std::string before the second setlocale
        // call, because that call may overwrite the buffer the returned pointer refers to.
        CLocale() : previous (std::setlocale (LC_ALL, nullptr)) { std::setlocale (LC_ALL, "C"); }
        ~CLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    private:
        std::string previous;
    };

    // The rows compare whole strings, so these must match the store's messages character for
    // character, including the double space.
    const char* const charactersMessage = "names cannot contain  / \\ : * ? \" < > |";
    const char* const lengthMessage =
        "that name is too long (the limit is 231 bytes - accented or emoji characters cost 2-4 bytes each).";
    const char* const reservedMessage = "that name is reserved on Windows.";
    const char* const temporaryMessage =
        "names ending in _temp and 1 to 8 digits or letters a-f are kept for temporary save files, "
        "which the browser never lists.";
}

TEST (TextRules, CheckPresetNameTable)
{
    struct Row { juce::String name; juce::String expected; };
    // Names are trimmed before any check, so padded names pass and blank names count as empty.
    // Length is counted in UTF-8 bytes: 115 two-byte characters plus one x is 231 bytes and
    // passes, while 116 of them is 232 bytes and fails. Reserved device names match in any case,
    // with an extension or with spaces before the dot, but COM0, COM10 and CONSOLE pass. In the
    // first-rule-wins rows, 150 + 1 + 149 is 300 bytes, so the length rule fires before the
    // control-character rule.
    const Row rows[] = {
        { "Warm Pad", "" },
        { "  Warm Pad  ", "" },
        { "", "the name is empty." },
        { "  ", "the name is empty." },
        { "a/b", charactersMessage },
        { "a\\b", charactersMessage },
        { "a:b", charactersMessage },
        { "a*b", charactersMessage },
        { "a?b", charactersMessage },
        { "a\"b", charactersMessage },
        { "a<b", charactersMessage },
        { "a>b", charactersMessage },
        { "a|b", charactersMessage },
        { repeat ("x", 231), "" },
        { repeat ("x", 232), lengthMessage },
        { repeat (utf8 ("\xc3\xa9"), 115) + "x", "" },                 // 231 bytes
        { repeat (utf8 ("\xc3\xa9"), 116), lengthMessage },            // 232 bytes, 116 characters
        { repeat (utf8 ("\xf0\x9f\x98\x80"), 58), lengthMessage },     // 232 bytes of emoji
        { "a\tb", "names cannot contain control characters." },
        { "a" + codePoint (0x1f) + "b", "names cannot contain control characters." },
        { ".hidden", "a leading dot makes a hidden file the browser cannot show." },
        { "  .hidden", "a leading dot makes a hidden file the browser cannot show." },
        { "end.", "names cannot end with a dot." },
        { "aux", reservedMessage },
        { "Com1.preset", reservedMessage },
        { "con", reservedMessage },
        { "Con.txt", reservedMessage },
        { "lpt1 .x", reservedMessage },
        { " NUL ", reservedMessage },
        { "prn.a.b", reservedMessage },
        { "LPT9", reservedMessage },
        { "COM10", "" },
        { "CONSOLE", "" },
        { "COM0", "" },
        { "my con", "" },
        // The first failing rule wins.
        { "a:b.", charactersMessage },
        { repeat ("y", 150) + "\t" + repeat ("y", 149), lengthMessage },
        { ".con", "a leading dot makes a hidden file the browser cannot show." },
    };

    // Every row is checked even after one fails, and the trace shows which name it was.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name.toStdString());
        EXPECT_EQ (checkPresetName (r.name), r.expected);
    }
}

// A temporary name has at least one character, then its last "_temp", then 1 to 8 lower-case hex
// digits and nothing else. Spaces, upper case, a ninth character or an empty tail all disqualify
// it.
TEST (TextRules, TemporaryFileNamesAsTheBankWalkerSeesThem)
{
    struct Row { const char* name; bool temporary; };
    const Row rows[] = {
        { "Kick_temp1a2b", true },
        { "Kick_temp0", true },
        { "Kick_temp12345678", true },
        { "Kick_tempdeadbeef", true },
        { "a_temp1_tempff", true },            // the last "_temp" counts
        { "Kick_temp", false },                // nothing follows
        { "_temp1a", false },                  // at the very start
        { "Kick_tempAB", false },              // upper-case hex
        { "Kick_temp123456789", false },       // nine characters
        { "Kick_temp1g", false },
        { "Kick_temp1a_temp", false },
        { "Kick_temp 1a", false },
        { "Kick temp1a", false },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        EXPECT_EQ (isTempFileName (r.name), r.temporary);
    }
}

// checkPresetFileName runs the plain name rule first, so "a/b_temp1" gets the characters message.
// Only a name that passes that rule is tested against the temporary pattern, after trimming, as
// the padded "Kick_tempff" row shows.
TEST (TextRules, CheckPresetFileNameRefusesTemporaryNamesAfterTheNameRule)
{
    struct Row { const char* name; juce::String expected; };
    const Row rows[] = {
        { "Kick_temp1a2b", temporaryMessage },
        { "  Kick_tempff  ", temporaryMessage },
        { "Kick_temp", "" },
        { "Kick_tempAB", "" },
        { "_temp1a", "" },
        { "Warm", "" },
        { "a/b_temp1", charactersMessage },
        { "", "the name is empty." },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        EXPECT_EQ (checkPresetFileName (r.name), r.expected);
    }

    // Folder names follow the plain name rule: a folder called like that is listed normally.
    EXPECT_EQ (checkPresetName ("Kick_temp1a2b"), "");
}

// The tag rules are tested in this order: empty, comma, control characters, leading #, then
// length. Length is counted in characters with a limit of 24. The message gives how far over the
// tag is: 30 characters is 6 too long, and the word "character" is singular for 1.
TEST (TextRules, CheckTagTable)
{
    struct Row { juce::String tag; juce::String expected; };
    const Row rows[] = {
        { "warm", "" },
        { "  lo fi  ", "" },
        { "warm#", "" },
        { "", "a tag cannot be empty." },
        { "   ", "a tag cannot be empty." },
        { "a,b", "a tag cannot contain a comma - the comma is what separates one tag from the next." },
        { "a\tb", "a tag cannot contain control characters." },
        { "#warm", "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for." },
        { " #", "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for." },
        { repeat ("t", 24), "" },
        { repeat ("t", 25), "that tag is 1 character too long (the limit is 24)." },
        { repeat ("t", 30), "that tag is 6 characters too long (the limit is 24)." },
        { repeat (utf8 ("\xc3\xa9"), 24), "" },                            // characters, not bytes
        { repeat (utf8 ("\xc3\xa9"), 26), "that tag is 2 characters too long (the limit is 24)." },
        // The first failing rule wins.
        { "#a,b", "a tag cannot contain a comma - the comma is what separates one tag from the next." },
        { "#" + repeat ("t", 30), "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for." },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.tag.toStdString());
        EXPECT_EQ (checkTag (r.tag), r.expected);
    }
}

TEST (TextRules, CheckTagListTable)
{
    // The loop fills twelve with t0 to t11 and puts t12 in thirteen. Appending twelve then gives
    // thirteen 13 distinct tags.
    juce::StringArray twelve, thirteen;
    for (int i = 0; i < 13; ++i)
        (i < 12 ? twelve : thirteen).add ("t" + juce::String (i));
    thirteen.addArray (twelve);

    struct Row { juce::String text; juce::String expected; };
    // Empty items between commas are ignored. Tags are checked one by one in list order, so
    // whichever fault is reached first is reported. That is the # tag in "ok, #bad, OK" but the
    // duplicate in "ok, OK, #bad". A duplicate message quotes the later tag first, then the
    // earlier one it clashes with.
    const Row rows[] = {
        { "", "" },
        { "a,,b", "" },
        { "warm, lo fi", "" },
        { twelve.joinIntoString (","), "" },
        { thirteen.joinIntoString (", "), "that is 13 tags; the limit is 12." },
        { "Warm, lofi, warm", "\"warm\" and \"Warm\" are the same tag (case does not make two). Remove one." },
        { utf8 ("\xc3\x84pfel, \xc3\xa4pfel"), utf8 ("\"\xc3\xa4pfel\" and \"\xc3\x84pfel\" are the same tag (case does not make two). Remove one.") },
        { "ok, #bad, OK", "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for." },
        { "ok, OK, #bad", "\"OK\" and \"ok\" are the same tag (case does not make two). Remove one." },
        { "a, " + repeat ("t", 25), "that tag is 1 character too long (the limit is 24)." },
        { "x, y, X, Y", "\"X\" and \"x\" are the same tag (case does not make two). Remove one." },
    };

    // The two capital-and-small accented forms must be caught as one tag without any help from the
    // locale.
    const CLocale cLocale;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text.toStdString());
        EXPECT_EQ (checkTagList (r.text), r.expected);
    }
}

TEST (TextRules, CheckDescriptionTable)
{
    struct Row { juce::String text; juce::String expected; };
    // Descriptions are trimmed before counting, and the limit of 200 is counted in characters: 200
    // two-byte characters pass, 202 are 2 over.
    const Row rows[] = {
        { "", "" },
        { repeat ("d", 200), "" },
        { "   " + repeat ("d", 200) + "\n", "" },
        { repeat ("d", 201), "description is 1 character over; the strip shows 200." },
        { repeat ("d", 205), "description is 5 characters over; the strip shows 200." },
        { repeat (utf8 ("\xc3\xa9"), 200), "" },
        { repeat (utf8 ("\xc3\xa9"), 202), "description is 2 characters over; the strip shows 200." },
    };

    for (const auto& r : rows)
        EXPECT_EQ (checkDescription (r.text), r.expected);
}

TEST (TextRules, SplitAndNormaliseTags)
{
    struct Row { juce::String text; juce::StringArray tags; };
    // splitTags splits on every comma and trims each part. It drops empty parts but keeps
    // duplicates and order, and quote marks get no special meaning.
    const Row rows[] = {
        { "", {} },
        { " , ,", {} },
        { "warm,, lo fi,", { "warm", "lo fi" } },
        { "a,a", { "a", "a" } },
        { " b ,a", { "b", "a" } },
        { "\"x,y\"", { "\"x", "y\"" } },       // no quoting
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text.toStdString());
        EXPECT_EQ (splitTags (r.text), r.tags);
    }

    // normaliseTagsText re-splits entries that hold commas and drops empty ones, then joins the
    // rest with ", ".
    EXPECT_EQ (normaliseTagsText ({ "warm", "", "lo fi", "" }), "warm, lo fi");
    EXPECT_EQ (normaliseTagsText ({ "warm,", "  lo fi " }), "warm, lo fi");
    EXPECT_EQ (normaliseTagsText ({ "a,b", "c" }), "a, b, c");
    EXPECT_EQ (normaliseTagsText ({}), "");
}

TEST (TextRules, SanitiseTextRemovesInvisibleMarksTrimsAndCutsAtACharacter)
{
    // Removed are C0 and C1 controls, DEL, the byte order mark and the bidirectional marks,
    // embeddings, overrides and isolates. The kept list holds the code points just outside each
    // removed range, so each range boundary is tested from both sides.
    const juce::juce_wchar removed[] = { 0x00, 0x01, 0x09, 0x0a, 0x1f, 0x7f, 0x85, 0x9f, 0x061c, 0x200e, 0x200f,
                                         0x202a, 0x202c, 0x202e, 0x2066, 0x2069, 0xfeff };
    const juce::juce_wchar kept[] = { 0x20, 0x7e, 0xa0, 0xa1, 0x061b, 0x061d, 0x200b, 0x200d, 0x2029,
                                      0x202f, 0x2065, 0x206a, 0xfefe, 0x1f600 };

    for (auto c : removed)
    {
        if (c == 0)
            continue;   // a juce::String cannot hold U+0000
        SCOPED_TRACE (c);
        EXPECT_EQ (sanitiseText ("Pad" + codePoint (c) + "X"), "PadX");
    }

    for (auto c : kept)
    {
        SCOPED_TRACE (c);
        EXPECT_EQ (sanitiseText ("Pad" + codePoint (c) + "X"), "Pad" + codePoint (c) + "X");
    }

    // A right-to-left override that would show the name reversed.
    EXPECT_EQ (sanitiseText (utf8 ("evil\xe2\x80\xae" "gnp.exe")), "evilgnp.exe");
    // The tab is removed as a control character and the mark as an invisible one, then the spaces
    // around "Pad" are trimmed.
    EXPECT_EQ (sanitiseText (utf8 (" \t\xe2\x80\x8e Pad \n")), "Pad");
    EXPECT_EQ (sanitiseText (""), "");

    // Cut at whole characters within 1024 bytes.
    const auto twoByte = sanitiseText (repeat (utf8 ("\xc3\xa9"), 1000));           // 2000 bytes
    // 1000 two-byte characters are 2000 bytes; the cut keeps 512 of them, exactly 1024 bytes.
    EXPECT_EQ (twoByte.getNumBytesAsUTF8(), 1024u);
    EXPECT_EQ (twoByte, repeat (utf8 ("\xc3\xa9"), 512));

    const auto odd = sanitiseText ("a" + repeat (utf8 ("\xc3\xa9"), 1000));         // 2001 bytes
    // One byte of "a" plus 511 two-byte characters is 1023 bytes. A 512th would make 1025, so the
    // cut falls before it rather than splitting it.
    EXPECT_EQ (odd.getNumBytesAsUTF8(), 1023u);
    EXPECT_EQ (odd, "a" + repeat (utf8 ("\xc3\xa9"), 511));

    const auto emoji = sanitiseText ("ab" + repeat (utf8 ("\xf0\x9f\x98\x80"), 300));
    // Two ASCII characters plus 255 four-byte characters is 1022 bytes. The 256th would reach
    // 1026, and length counts 257 characters.
    EXPECT_EQ (emoji.getNumBytesAsUTF8(), 1022u);
    EXPECT_EQ (emoji.length(), 2 + 255);

    EXPECT_EQ (sanitiseText (repeat ("x", 1024)), repeat ("x", 1024));
    EXPECT_EQ (sanitiseText (repeat ("x", 1025)), repeat ("x", 1024));

    // White space at the end goes before the cut; white space inside stays up to the limit.
    EXPECT_EQ (sanitiseText (repeat ("x", 1000) + repeat (" ", 2000)), repeat ("x", 1000));
    // After the cut the result is not trimmed again: 1000 x and the first 24 inner spaces fill the
    // 1024 bytes, and those spaces stay.
    EXPECT_EQ (sanitiseText (repeat ("x", 1000) + repeat (" ", 2000) + "y"), repeat ("x", 1000) + repeat (" ", 24));
    // The leading spaces are trimmed and the override and bell removed before the cut, so the 1024
    // kept bytes are all x.
    EXPECT_EQ (sanitiseText (repeat (" ", 3000) + utf8 ("\xe2\x80\xae") + repeat ("x", 3000) + "\a"), repeat ("x", 1024));
}

TEST (TextRules, ModeLabelsAreRemovedFromNames)
{
    // The labels are joined to a name by this separator, a space on each side of the dash.
    const auto dash = utf8 (" \xe2\x80\x94 ");
    const juce::StringArray labels { dash + "MID", dash + "SIDE", dash + "L", dash + "R" };
    // The labels are checked in this order because the mode numbers below pick from them: mode 1
    // gives MID and mode 4 gives R.
    ASSERT_EQ (modeSuffixes, labels);

    struct Row { juce::String name; juce::String expected; };
    // Any number of trailing labels are stripped, with spaces allowed between them. Only exact,
    // case-sensitive whole labels count, so "mid", "MIDI" and a plain hyphen are left in the name.
    // A name made only of labels becomes empty.
    const Row rows[] = {
        { "Pad", "Pad" },
        { "  Pad  ", "Pad" },
        { "Pad" + dash + "MID" + dash + "L", "Pad" },
        { "Pad" + dash + "SIDE  ", "Pad" },
        { "Pad" + dash + "R" + dash + "MID  " + dash + "SIDE", "Pad" },
        { "Pad" + dash + "mid", "Pad" + dash + "mid" },
        { "Pad" + dash + "R" + dash + "X", "Pad" + dash + "R" + dash + "X" },
        { "Pad - MID", "Pad - MID" },
        { "Pad" + dash + "MIDI", "Pad" + dash + "MIDI" },
        { dash + "MID", "" },
        { dash + "L" + dash + "R", "" },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name.toStdString());
        EXPECT_EQ (applyModeToName (r.name, false, 0), r.expected);
        EXPECT_EQ (applyModeToName (r.name, false, 3), r.expected);   // mode means nothing without add
    }

    // With add set, old labels are stripped first and then the label for the mode is appended.
    // Modes 0 and 5 append nothing.
    EXPECT_EQ (applyModeToName ("Pad" + dash + "L", true, 1), "Pad" + dash + "MID");
    EXPECT_EQ (applyModeToName ("Pad", true, 4), "Pad" + dash + "R");
    EXPECT_EQ (applyModeToName ("Pad", true, 0), "Pad");
    EXPECT_EQ (applyModeToName ("Pad", true, 5), "Pad");
}

TEST (TextRules, ModeLabelsAreRemovedFromTheHeadOfNotes)
{
    struct Row { juce::String note; juce::String expected; };
    // Only "Saved in MID/SIDE/L/R mode." sentences at the head are removed, with or without a
    // space between them, and the rest is trimmed. STEREO, lower-case spellings and sentences
    // later in the note stay.
    const Row rows[] = {
        { "Warm", "Warm" },
        { "Saved in L mode.Saved in R mode.  Warm", "Warm" },
        { "Saved in L mode. Saved in R mode.  Warm", "Warm" },
        { "  Saved in SIDE mode.  ", "" },
        { "Saved in MID mode.", "" },
        { "Saved in STEREO mode. Warm", "Saved in STEREO mode. Warm" },
        { "saved in MID mode. Warm", "saved in MID mode. Warm" },
        { "Saved in mid mode. Warm", "Saved in mid mode. Warm" },
        { "Warm. Saved in MID mode.", "Warm. Saved in MID mode." },
        { "  a note  ", "a note" },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.note.toStdString());
        EXPECT_EQ (applyModeToNote (r.note, false, 0), r.expected);
    }

    // With add set, the old head is replaced by the sentence for the new mode, followed by one
    // space before the note. An empty note gets the sentence alone, and mode 0 only trims.
    EXPECT_EQ (applyModeToNote ("Saved in L mode. Warm", true, 2), "Saved in SIDE mode. Warm");
    EXPECT_EQ (applyModeToNote ("", true, 3), "Saved in L mode.");
    EXPECT_EQ (applyModeToNote (" Warm ", true, 0), "Warm");
}

TEST (TextRules, FoldingTableInTheCLocale)
{
    const CLocale cLocale;

    // The process locale must not be able to fold these, or the test proves nothing.
    ASSERT_EQ (std::towlower (0x391), (std::wint_t) 0x391);    // Greek capital alpha
    ASSERT_EQ (std::towlower (0x410), (std::wint_t) 0x410);    // Cyrillic capital a
    ASSERT_EQ (std::towlower (0xc4), (std::wint_t) 0xc4);      // A with diaeresis

    struct Row { juce::juce_wchar first; const char* folds; };
    // Each row lists the folds of 16 code points in a row starting at first. A "-" means the
    // character stays as it is, since the tokens are split on spaces.
    const Row rows[] = {
        { 0x00c0, "a a a a a a ae c e e e e i i i i" },
        { 0x00d0, "d n o o o o o - o u u u u y t ss" },
        { 0x00e0, "a a a a a a ae c e e e e i i i i" },
        { 0x00f0, "d n o o o o o - o u u u u y t y" },
        { 0x0100, "a a a a a a c c c c c c c c d d" },
        { 0x0110, "d d e e e e e e e e e e g g g g" },
        { 0x0120, "g g g g h h h h i i i i i i i i" },
        { 0x0130, "i i j j j j k k k l l l l l l l" },
        { 0x0140, "l l l n n n n n n n n n o o o o" },
        { 0x0150, "o o oe oe r r r r r r s s s s s s" },
        { 0x0160, "s s t t t t t t u u u u u u u u" },
        { 0x0170, "u u u u w w y y y z z z z z z s" },
    };

    for (const auto& row : rows)
    {
        juce::StringArray folds;
        folds.addTokens (row.folds, " ", "");
        // A row with a missing or extra token stops the test here rather than shifting every later
        // expectation by one.
        ASSERT_EQ (folds.size(), 16);

        for (int i = 0; i < 16; ++i)
        {
            const auto c = row.first + (juce::juce_wchar) i;
            SCOPED_TRACE (juce::String::toHexString ((int) c).toStdString());
            // For example, row 0x00d0 position 7 is code point 0x00d7, which stays unchanged.
            const auto expected = folds[i] == "-" ? codePoint (c) : folds[i];
            EXPECT_EQ (foldForSearch (codePoint (c)), expected);
        }
    }

    struct Mapping { juce::juce_wchar from; juce::String to; };
    // Greek and Cyrillic capitals fold even though the C locale cannot lower them. Curly quotes,
    // dashes and wide spaces fold to their ASCII forms, and code points above U+FFFF stay
    // unchanged.
    const Mapping others[] = {
        { 'A', "a" }, { 'Z', "z" }, { 'a', "a" }, { '@', "@" }, { '[', "[" }, { '#', "#" }, { 0x7f, codePoint (0x7f) },
        { 0x2018, "'" }, { 0x2019, "'" }, { 0x201b, "'" }, { 0x201a, codePoint (0x201a) },
        { 0x201c, "\"" }, { 0x201d, "\"" }, { 0x201e, "\"" },
        { 0x2010, "-" }, { 0x2011, "-" }, { 0x2012, "-" }, { 0x2013, "-" }, { 0x2014, "-" }, { 0x2015, "-" }, { 0x2212, "-" },
        { 0x00a0, " " }, { 0x2007, " " }, { 0x202f, " " },
        { 0x0391, codePoint (0x03b1) },       // Greek
        { 0x03a3, codePoint (0x03c3) },
        { 0x0410, codePoint (0x0430) },       // Cyrillic
        { 0x042f, codePoint (0x044f) },
        { 0x0401, codePoint (0x0451) },
        { 0x0180, codePoint (0x0180) },       // beyond the table, no lower-case form
        { 0x0181, codePoint (0x0253) },       // beyond the table, towlower
        { 0x00b5, codePoint (0x00b5) },
        { 0x00bf, codePoint (0x00bf) },
        { 0xff21, codePoint (0xff41) },       // full-width A
        { 0x10400, codePoint (0x10400) },     // above U+FFFF stays, even with a lower-case form
        { 0x1f600, codePoint (0x1f600) },
    };

    for (const auto& m : others)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) m.from).toStdString());
        EXPECT_EQ (foldForSearch (codePoint (m.from)), m.to);
    }

    // Folds can expand one character into two letters, which is why a fold is a String rather than
    // a single character.
    EXPECT_EQ (foldForSearch (utf8 ("\xc3\x86r\xc3\xb8sk\xc3\xb8" "bing \xc5\x92UVRE Stra\xc3\x9f" "e")),
               "aeroskobing oeuvre strasse");
    EXPECT_EQ (foldForSearch (utf8 ("\xe2\x80\x9cLo\xe2\x80\x93" "Fi\xe2\x80\x9d")), "\"lo-fi\"");
    EXPECT_EQ (foldForSearch (utf8 ("\xce\x91\xce\x98\xce\x97\xce\x9d\xce\x91 \xd0\x9c\xd0\x9e\xd0\xa1\xd0\x9a\xd0\x92\xd0\x90")),
               utf8 ("\xce\xb1\xce\xb8\xce\xb7\xce\xbd\xce\xb1 \xd0\xbc\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0"));
    EXPECT_EQ (foldForSearch (""), "");
}

TEST (TextRules, SplitQuery)
{
    const CLocale cLocale;

    // splitQuery folds first and then splits on white space, so a no-break space, which folds to a
    // blank, separates words too. Duplicates and a leading # are kept.
    struct Row { juce::String query; juce::StringArray words; };
    const Row rows[] = {
        { "", {} },
        { "  \t\r\n ", {} },
        { "Warm", { "warm" } },
        { "  Warm\tPAD\r\nlo" + codePoint (0x2013) + "fi  warm ", { "warm", "pad", "lo-fi", "warm" } },
        { "#WARM pad", { "#warm", "pad" } },
        { "a" + codePoint (0xa0) + "b", { "a", "b" } },                // a no-break space folds to a blank
        { "\"two words\"", { "\"two", "words\"" } },                   // no quoting
        { utf8 ("Stra\xc3\x9f" "e \xce\x91"), { "strasse", utf8 ("\xce\xb1") } },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.query.toStdString());
        EXPECT_EQ (splitQuery (r.query), r.words);
    }
}

TEST (TextRules, MatchesQueryWord)
{
    struct Row { const char* word; const char* text; juce::StringArray tags; bool matches; };
    // A word starting with # looks for the rest of the word inside any tag, so a lone "#" matches
    // whenever there is at least one tag. Any other word is a substring search of the text, spaces
    // included.
    const Row rows[] = {
        { "#", "pad", {}, false },
        { "#", "pad", { "warm" }, true },
        { "#war", "pad", { "lofi", "warm" }, true },
        { "#arm", "pad", { "warm" }, true },
        { "#cold", "pad", { "warm" }, false },
        { "#warm", "warm pad", {}, false },            // a tag word looks in the tags only
        { "", "pad", {}, true },
        { "", "", {}, true },
        { "pad", "warm pad", {}, true },
        { "rm p", "warm pad", {}, true },
        { "pads", "warm pad", {}, false },
        { "warm", "pad", { "warm" }, false },           // a plain word looks in the text only
        { "Pad", "pad", {}, false },                    // already folded: no case folding here
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.word);
        EXPECT_EQ (matchesQueryWord (r.word, r.text, r.tags), r.matches);
    }
}

TEST (TextRules, QueriesMatchAcrossCaseAndAccentsWithEveryWordRequired)
{
    const CLocale cLocale;

    // Mirrors how a search is assembled: the text and every tag are folded once, and the query
    // matches only if each of its words does.
    auto matchesAll = [] (const juce::String& query, const juce::String& text, const juce::StringArray& tags)
    {
        juce::StringArray foldedTags;
        for (const auto& t : tags)
            foldedTags.add (foldForSearch (t));

        const auto folded = foldForSearch (text);
        for (const auto& w : splitQuery (query))
            if (! matchesQueryWord (w, folded, foldedTags))
                return false;
        return true;
    };

    struct Row { juce::String query; juce::String text; juce::StringArray tags; bool matches; };
    const Row rows[] = {
        { utf8 ("STRASSE"), utf8 ("Stra\xc3\x9f" "e Pad"), {}, true },
        { utf8 ("\xc3\xa6r\xc3\xb8"), utf8 ("\xc3\x86R\xc3\x98 Bells"), {}, true },
        { "aero", utf8 ("\xc3\x86r\xc3\xb8sk\xc3\xb8" "bing"), {}, true },
        { utf8 ("\xce\xb1\xce\xb8"), utf8 ("\xce\x91\xce\x98\xce\x97\xce\x9d\xce\x91"), {}, true },
        { "pad #WAR", "Warm Pad", { utf8 ("W\xc3\xa4rm") }, true },
        { "pad #waer", "Warm Pad", { utf8 ("W\xc3\xa4rm") }, false },   // a with diaeresis folds to a, not ae
        { "pad #WAR", "Warm Pad", { "Warmth" }, true },
        { "pad bass", "Warm Pad", {}, false },
        { "lo-fi", utf8 ("Lo\xe2\x80\x93" "fi Keys"), {}, true },
        { "don't", utf8 ("Don\xe2\x80\x99t Stop"), {}, true },
        { "#", "Pad", {}, false },
        { "", "Pad", {}, true },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.query.toStdString());
        EXPECT_EQ (matchesAll (r.query, r.text, r.tags), r.matches);
    }
}

TEST (TextRules, CapitaliseFirst)
{
    const CLocale cLocale;

    struct Row { juce::String text; juce::String expected; };
    // Only the first character changes, and only when it is a lower-case letter. A leading quote
    // mark or digit leaves the text as it is, and accented and Greek letters are raised even in
    // the C locale.
    const Row rows[] = {
        { "", "" },
        { "the name is empty.", "The name is empty." },
        { "names cannot contain  / \\ : * ? \" < > |", "Names cannot contain  / \\ : * ? \" < > |" },
        { "\"warm\" and \"Warm\" are", "\"warm\" and \"Warm\" are" },
        { "Already", "Already" },
        { "1 tag", "1 tag" },
        { utf8 ("\xc3\xa9lan"), utf8 ("\xc3\x89lan") },
        { utf8 ("\xce\xb1\xce\xb2"), utf8 ("\xce\x91\xce\xb2") },
        { "x", "X" },
    };

    for (const auto& r : rows)
        EXPECT_EQ (capitaliseFirst (r.text), r.expected);
}
