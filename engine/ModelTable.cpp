#include "engine/ModelTable.h"

namespace vorn
{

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
            0.4,       // d5  input corner as a fraction of its rate (10.4 kHz): a dull top, yet only about 14 dB down at Nyquist, so the grit of its aliasing stays

            // M.93 lowpasses. With d10 and d11 an order-5 elliptic reaches its stopband at 1.78 times
            // its passband edge, so an edge of 0.28 times the model rate puts the stop edge on the
            // model's Nyquist frequency, as a converter with a proper anti-alias filter has it.
            9000.0,    // d6  "1x": stop edge at 16 kHz, the Nyquist frequency of 32 kHz
            4500.0,    // d7  "2x": stop edge at 8 kHz, the Nyquist frequency of 16 kHz
            2250.0,    // d8  "4x": stop edge at 4 kHz, the Nyquist frequency of 8 kHz
            1125.0,    // d9  "8x": stop edge at 2 kHz, the Nyquist frequency of 4 kHz
            0.5,       // d10 passband ripple: a gentle half-dB ripple, typical of the order-5 elliptics of the time
            60.0,      // d11 stopband attenuation: folded products sit at the 10-bit quantiser's floor

            // M.93 emphasis: the 50/15 microsecond curve of period converters.
            3183.0988618379067, // d12 corner: the 50 us zero, 1 / (2 pi 50e-6)
            2.6360,    // d13 power gain at the corner: 10 log10 (2 / (1 + 0.3^2))
            10.4576,   // d14 high-frequency gain: 20 log10 (50 / 15)

            // ZX Spectrum 128: the sound chip's logarithmic DAC, output voltage for volume 0..15 (measured into a 983 ohm load).
            0.0000, 0.0106, 0.0150, 0.0222, 0.0320, 0.0466, 0.0665, 0.1039,   // d15..d22
            0.1237, 0.1986, 0.2803, 0.3548, 0.4702, 0.6030, 0.7530, 0.9250,   // d23..d30

            0.0        // d31 ZX input gain: full scale spans the whole DAC, nothing clips that would not clip anyway
        };
        return t;
    }();
    return table;
}

} // namespace vorn
