#pragma once

#include <juce_core/juce_core.h>

#include <limits>

namespace vorn::PresetStore
{
    /** XML read from disk or from the host is refused when it nests deeper than this. */
    constexpr int maxXmlNestingDepth = 64;

    /** What xmlNestingDepth answers for bytes it cannot follow the way the parser would. */
    constexpr int unmeasurableXmlDepth = std::numeric_limits<int>::max();

    /** The deepest element nesting in raw bytes, measured before any parsing so that hostile
        data can never drive JUCE's recursive parser deep enough to overflow the stack.

        The bytes are either a binary-wrapped XML block ("VC2!", a length, the text), in which
        case exactly the text that JUCE would parse is measured, or plain XML text.

        The count follows the parser: element names, attributes with quoted values (where ">"
        or "/>" are text), comments, CDATA sections and processing instructions are read as the
        parser reads them. Anything outside the plain XML that JUCE itself writes, where the
        parser's recovery could see elements that a byte scan does not (a document type
        declaration, whose entities JUCE expands into elements; an entity other than the five
        named and the numeric ones; a malformed tag; bytes that are not valid UTF-8), answers
        unmeasurableXmlDepth, so that callers refuse it. */
    int xmlNestingDepth (const void* bytes, int length);

    /** Drops every repeated attribute name of element and of everything below it, keeping the
        first. JUCE's parser keeps repeats (its getters answer the first, while what is built
        from the element may keep the last), so a value could be checked in one copy and used
        or written back from the other. Every reader of outside XML calls this before it uses
        or keeps the document. */
    void dropRepeatedAttributes (juce::XmlElement& element);
}
