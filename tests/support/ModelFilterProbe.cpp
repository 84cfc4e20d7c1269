// Prints the model filters that have an independent reference design, as JSON, for
// tests/engine/filter_design_scipy.py: the order-5 elliptic lowpasses (ours, by the degree
// equation and Jacobi functions) and the SP-1200 order-7 Butterworth (JUCE's).

#include "engine/ModelFilterDesign.h"
#include "engine/ModelTable.h"

#include <cstdio>
#include <string>

using namespace vorn;

namespace
{
    // Writes sections from..from+count-1 as scipy-style rows [b0, b1, b2, a0, a1, a2], with a0
    // written as 1.0 between the five raw coefficients; %.17g keeps each double exact.
    std::string sections (const ModelFilterDesign::List& list, int from, int count)
    {
        std::string s = "[";
        for (int i = from; i < from + count; ++i)
        {
            const auto* c = list[i]->getRawCoefficients();
            char row[256];
            std::snprintf (row, sizeof (row), "%s[%.17g, %.17g, %.17g, 1.0, %.17g, %.17g]", i > from ? ", " : "",
                           c[0], c[1], c[2], c[3], c[4]);
            s += row;
        }
        return s + "]";
    }

    // The first flag puts a comma before every entry but the first, which keeps the printed array
    // valid JSON.
    void print (const char* kind, int order, double edge, double rate, double rp, double rs, const std::string& sos, bool& first)
    {
        std::printf ("%s  {\"kind\": \"%s\", \"order\": %d, \"edge\": %.17g, \"rate\": %.17g, \"rp\": %.17g, \"rs\": %.17g, \"sos\": %s}",
                     first ? "" : ",\n", kind, order, edge, rate, rp, rs, sos.c_str());
        first = false;
    }
}

int main()
{
    const auto& table = ModelTable::standard();
    bool first = true;
    std::printf ("[\n");

    for (double sampleRate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto l = ModelFilterDesign::designFilters (table, sampleRate);
        const double rate = l.designRate;

        for (int i = 0; i < 4; ++i)
        {
            // The table edge is capped at 0.4 of the sample rate: at 8000 Hz no edge goes above
            // 3200 Hz.
            const double edge = juce::jmin (0.4 * sampleRate, table[6 + i]);
            // Designed at the list's designRate, the same rate printed with it.
            const auto e = ModelFilterDesign::designElliptic5 (edge, rate, table[10], table[11]);
            print ("ellip", 5, edge, rate, table[10], table[11], sections (e, 0, e.size()), first);
        }

        const double corner = juce::jmin (0.45 * sampleRate, table[5] * ModelFilterDesign::spRate);
        // The four sections that follow the anti-alias ones in spInput are printed as the order-7
        // Butterworth, with zero ripple and attenuation.
        print ("butter", 7, corner, rate, 0.0, 0.0, sections (l.spInput, l.antiAlias.size(), 4), first);
    }

    // Other ripples and attenuations than the table's.
    struct Spec { double edge, rate, rp, rs; };
    // Fixed cases that check the elliptic design away from the table's own values.
    for (const auto& s : { Spec { 3000.0, 48000.0, 0.1, 40.0 }, Spec { 10000.0, 88200.0, 1.0, 50.0 },
                           Spec { 500.0, 44100.0, 0.05, 70.0 }, Spec { 15000.0, 96000.0, 2.0, 35.0 } })
    {
        const auto e = ModelFilterDesign::designElliptic5 (s.edge, s.rate, s.rp, s.rs);
        print ("ellip", 5, s.edge, s.rate, s.rp, s.rs, sections (e, 0, e.size()), first);
    }

    std::printf ("\n]\n");
    return 0;
}
