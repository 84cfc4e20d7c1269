#include "engine/ModelTable.h"

const ModelTable& ModelTable::standard()
{
    static const ModelTable table = []
    {
        ModelTable t;
        t.d = { 20000.0, 24000.0, 2000.0, -0.1, -90.0,          // anti-alias lowpass
                0.45,                                            // SP-1200 input corner ratio
                14000.0, 7000.0, 3500.0, 1750.0, 0.1, 60.0,      // M.93 lowpasses
                2000.0, 3.0, 10.0,                               // M.93 emphasis
                0.0, 0.0106, 0.0150, 0.0222, 0.0320, 0.0466, 0.0665, 0.1039,
                0.1237, 0.1986, 0.2803, 0.3548, 0.4702, 0.6030, 0.7530, 0.9250, // ZX DAC levels
                0.0 };                                           // ZX input gain
        return t;
    }();
    return table;
}
