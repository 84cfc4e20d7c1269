/*
 * Finds a parameter by its displayed name and turns a value text into a normalised value, checking
 * the result against what the plug-in itself displays. set goes through find, then tries the item
 * texts of a discrete or boolean parameter, then on/off words for two-state ones. Failing those,
 * it takes a leading number, which getValueForText converts and getText reads back to check the
 * range and the match. Every accepted value goes in through apply as one change gesture. describe
 * lists every parameter with its current text and short item lists.
 */
#include "ParameterSetter.h"

#include <cmath>

namespace
{
    // Discrete parameters with more steps than this count as continuous, so itemsOf never asks for
    // thousands of texts.
    constexpr int maxListedItems = 1000;

    bool isOneOf (const juce::String& text, std::initializer_list<const char*> words)
    {
        for (const auto* w : words)
            if (text.equalsIgnoreCase (w))
                return true;
        return false;
    }
}

juce::String ParameterSetter::leadingNumberText (const juce::String& text)
{
    const auto t = text.trim();
    int end = 0;

    // Takes digits, dots and a sign in first place only: "-6.00 dB" stops at the space and gives
    // "-6.00".
    while (end < t.length())
    {
        const auto c = t[end];
        const bool sign = (c == '-' || c == '+') && end == 0;
        if (! (sign || c == '.' || juce::CharacterFunctions::isDigit (c)))
            break;
        ++end;
    }

    const auto number = t.substring (0, end);
    // A run with no digit, such as "-" or ".", gives an empty string, as does text like "ON".
    return number.containsAnyOf ("0123456789") ? number : juce::String();
}

std::optional<double> ParameterSetter::leadingNumber (const juce::String& text)
{
    const auto number = leadingNumberText (text);
    if (number.isEmpty())
        return std::nullopt;

    const double v = number.getDoubleValue();
    // A result that is not finite counts as no number.
    return std::isfinite (v) ? std::optional<double> (v) : std::nullopt;
}

juce::StringArray ParameterSetter::itemsOf (const juce::AudioProcessorParameter& p)
{
    const int steps = p.getNumSteps();
    // Items exist only for discrete or boolean parameters with 2 to 1000 steps.
    if (! (p.isDiscrete() || p.isBoolean()) || steps < 2 || steps > maxListedItems)
        return {};

    juce::StringArray items;
    for (int i = 0; i < steps; ++i)
        items.add (p.getText ((float) i / (float) (steps - 1), 1024));
    return items;
}

juce::AudioProcessorParameter* ParameterSetter::find (const juce::String& name, juce::String& error) const
{
    juce::Array<juce::AudioProcessorParameter*> matches;
    // Names are compared trimmed and case-insensitively, so "input" finds a parameter shown as
    // "Input ".
    for (auto* p : instance.getParameters())
        if (p->getName (1024).trim().equalsIgnoreCase (name.trim()))
            matches.add (p);

    if (matches.size() == 1)
        return matches.getFirst();

    // An LV2 plug-in's bypass is its lv2:enabled port, which the host drives; the plug-in's own
    // parameter of the same name follows that port on every block.
    if (auto* bypass = instance.getBypassParameter(); bypass != nullptr && matches.contains (bypass))
        return bypass;

    // With no match the error lists every distinct name; with several matches it gives only their
    // count.
    if (matches.isEmpty())
    {
        juce::StringArray names;
        for (auto* p : instance.getParameters())
            names.addIfNotAlreadyThere (p->getName (1024));
        error = "the plug-in has no parameter named " + name.quoted() + "; it has " + names.joinIntoString (", ");
    }
    else
    {
        error = "the plug-in has " + juce::String (matches.size()) + " parameters named " + name.quoted();
    }

    return nullptr;
}

void ParameterSetter::apply (juce::AudioProcessorParameter& p, float normalised)
{
    // Begin and end frame the single change so the host treats it as one automation gesture.
    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
}

bool ParameterSetter::set (const juce::String& name, const juce::String& valueText, juce::String& error)
{
    auto* p = find (name, error);
    if (p == nullptr)
        return false;

    const auto text = valueText.trim();
    const auto items = itemsOf (*p);
    const auto what = name + "=" + valueText;

    // A choice or a switch: one of its item texts.
    for (int i = 0; i < items.size(); ++i)
    {
        // Item texts are compared trimmed and case-insensitively, and the index gives the value:
        // the third of five items is 2/4 = 0.5.
        if (items[i].trim().equalsIgnoreCase (text))
        {
            const float normalised = (float) i / (float) (items.size() - 1);
            apply (*p, normalised);
            return true;
        }
    }

    // On/off words are accepted for booleans and for any two-item parameter only after the item
    // texts fail, so an item literally named "On" keeps its own position.
    if (p->isBoolean() || items.size() == 2)
    {
        const bool on = isOneOf (text, { "on", "true", "yes", "1" });
        const bool off = isOneOf (text, { "off", "false", "no", "0" });
        if (on || off)
        {
            apply (*p, on ? 1.0f : 0.0f);
            return true;
        }
    }

    // A number in the parameter's unit: the plug-in (VST3) or the host's view of the plug-in's
    // range (LV2) turns it into the normalised value; reading the text back catches values
    // outside the range and texts the plug-in does not read as that number.
    const auto requested = leadingNumber (text);
    // With no number the error lists the items, when there are any.
    if (! requested)
    {
        error = what + ": " + (items.isEmpty() ? "not a number"
                                               : "not one of " + items.joinIntoString (", "));
        return false;
    }

    // Only the number goes to the plug-in: its unit is the parameter's anyway.
    const float normalised = juce::jlimit (0.0f, 1.0f, p->getValueForText (leadingNumberText (text)));

    // The texts at both ends give the range in the parameter's own unit; the third text is how the
    // plug-in shows the converted value.
    const auto low = leadingNumber (p->getText (0.0f, 1024));
    const auto high = leadingNumber (p->getText (1.0f, 1024));
    const auto back = leadingNumber (p->getText (normalised, 1024));

    // If any of the three texts has no leading number, the range and the match cannot be checked.
    if (! back || ! low || ! high)
    {
        error = what + ": the plug-in shows this parameter as " + p->getText (normalised, 1024).quoted()
                + (items.isEmpty() ? juce::String() : "; its items are " + items.joinIntoString (", "));
        return false;
    }

    // Minimum and maximum are taken because the end texts may run downwards.
    const double lo = juce::jmin (*low, *high), hi = juce::jmax (*low, *high);
    // The tolerance is 1% of the span with a small floor: for a range of -60 to 0 it is 0.6, so
    // -60.5 passes and -61 is out of range.
    const double tolerance = juce::jmax (1.0e-6, 0.01 * (hi - lo));

    if (*requested < lo - tolerance || *requested > hi + tolerance)
    {
        error = what + ": out of range; the parameter goes from " + p->getText (0.0f, 1024).quoted()
                + " to " + p->getText (1.0f, 1024).quoted();
        return false;
    }

    // A read-back far from the request means the plug-in converted the text to some other value;
    // for a choice this reads as a number that matches no item.
    if (std::abs (*back - *requested) > tolerance)
    {
        error = what + (items.isEmpty() ? ": the plug-in reads this as " + p->getText (normalised, 1024).quoted()
                                        : ": not one of " + items.joinIntoString (", "));
        return false;
    }

    apply (*p, normalised);
    return true;
}

juce::String ParameterSetter::describe() const
{
    juce::String out;
    for (auto* p : instance.getParameters())
    {
        // The bypass is marked so the listing tells it apart from a plug-in parameter of the same
        // name.
        out << p->getName (1024).quoted() << ": " << p->getCurrentValueAsText();
        if (p == instance.getBypassParameter())
            out << " (the host's bypass)";

        const auto items = itemsOf (*p);
        // Item lists are printed only up to 32 items, keeping each line short.
        if (items.size() > 0 && items.size() <= 32)
            out << "  [" << items.joinIntoString (" | ") << "]";
        out << "\n";
    }
    return out;
}
