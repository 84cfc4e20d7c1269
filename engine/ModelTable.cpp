#include "engine/ModelTable.h"

const ModelTable& ModelTable::standard()
{
    static const ModelTable table = []
    {
        ModelTable t;
        t.d = {
            // Anti-alias lowpass of the oversampled paths.
            20000.0,   // d0  passband edge: the whole audible band passes untouched wherever the host rate allows
            24000.0,   // d1  stopband edge: host Nyquist at 48 kHz; below that the host's own Nyquist is used
            2000.0,    // d2  smallest transition: keeps the passband edge positive down to the lowest designed rate (3.5 kHz at 11 kHz)
            -0.1,      // d3  passband amplitude: ripple far below audibility
            -80.0,     // d4  stopband amplitude: below the 12-bit floor; keeps the worst design (host just under 44 kHz, 8x) at order 12, so no list exceeds 10 sections

            // SP-1200.
            0.4,       // d5  input corner as a fraction of its rate (10.4 kHz): dull top, but Nyquist is only 13.6 dB down, so the grit of its aliasing stays

            // M.93 lowpasses: with d10/d11 an order-5 elliptic reaches its stopband at 1.78x the passband
            // edge, so an edge of 0.28x the rate puts the stop edge at the rate's Nyquist frequency.
            9000.0,    // d6  "1x" (32 kHz)
            4500.0,    // d7  "2x" (16 kHz)
            2250.0,    // d8  "4x" (8 kHz)
            1125.0,    // d9  "8x" (4 kHz)
            0.5,       // d10 passband ripple: the soft ripple of a period order-5 elliptic
            60.0,      // d11 stopband attenuation: folding products sit at the 10-bit floor

            // M.93 emphasis: the 50/15 microsecond curve of period converters.
            3183.0988618379067, // d12 corner: the 50 us zero, 1 / (2 pi 50e-6)
            2.6360,    // d13 power gain at the corner: 10 log10 (2 / (1 + 0.3^2))
            10.4576,   // d14 high-frequency gain: 20 log10 (50 / 15)

            // ZX Spectrum 128: AY-3-8912 output voltage for volume 0..15 (measured into a 983 ohm load).
            0.0000, 0.0106, 0.0150, 0.0222, 0.0320, 0.0466, 0.0665, 0.1039,   // d15..d22
            0.1237, 0.1986, 0.2803, 0.3548, 0.4702, 0.6030, 0.7530, 0.9250,   // d23..d30

            0.0        // d31 ZX input gain: full scale spans the whole DAC, nothing clips that would not clip anyway
        };
        return t;
    }();
    return table;
}
