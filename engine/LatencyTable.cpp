#include "engine/LatencyTable.h"

#include "engine/ModelEngine.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn
{

namespace
{
    /** One rate's measurement, run once by whichever caller comes first. */
    struct SharedMeasurement
    {
        ModelTable table;
        double sampleRate = 0.0;
        std::once_flag once;
        LatencyTable::Entries entries {};
    };

    std::mutex sharedLock;   // guards the list, never held while measuring
    std::vector<std::shared_ptr<SharedMeasurement>> shared;
    std::atomic<int> measurementsRun { 0 };
}

void LatencyTable::clear() noexcept
{
    count.store (0);
    for (auto& l : latencies)
        l.store (0);
}

int LatencyTable::variantIndex (int model, int rateIndex, int multiplyIndex) noexcept
{
    switch (model)
    {
        case 1:  return 11;
        case 2:  return 12 + juce::jlimit (0, 3, multiplyIndex);
        case 3:  return 16;
        default: return juce::jlimit (0, 10, rateIndex);
    }
}

int LatencyTable::entry (int index) const noexcept
{
    if (index < 0 || index >= count.load())
        return 0;

    return latencies[(size_t) index].load();
}

int LatencyTable::variantLatency (int model, int rateIndex, int multiplyIndex) const noexcept
{
    return entry (variantIndex (model, rateIndex, multiplyIndex));
}

int LatencyTable::measure (ModelEngine& engine, double sampleRate)
{
    const int settle = (int) (0.3 * sampleRate);
    const int length = (int) (0.4 * sampleRate);
    const int total = settle + length;

    juce::AudioBuffer<double> buffer (1, total);
    const double w = juce::MathConstants<double>::twoPi * 100.0 / sampleRate;

    auto* x = buffer.getWritePointer (0);
    for (int j = 0; j < total; ++j)
        x[j] = 0.3 * std::sin (j * w);

    engine.process (buffer);

    double s = 0.0, q = 0.0;
    for (int j = settle; j < total; ++j)
    {
        s += std::sin (j * w) * x[j];
        q += std::cos (j * w) * x[j];
    }

    double d = -std::atan2 (q, s) / w;
    const double period = juce::MathConstants<double>::twoPi / w;
    if (d > period / 2.0)
        d -= period;
    else if (d < -period / 2.0)
        d += period;

    return (int) std::round (juce::jmax (d, 0.0));
}

LatencyTable::Entries LatencyTable::measureAll (const ModelTable& table, double sampleRate)
{
    ModelEngine engine (table);
    engine.prepare ({ sampleRate, (int) (0.7 * sampleRate), 1 });

    Entries measured {};

    for (int i = 0; i < numVariants; ++i)
    {
        if (i <= 10)
            engine.configure (0, 0, i, 0, false);
        else if (i == 11)
            engine.configure (1, 0, 0, 0, false);
        else if (i <= 15)
            engine.configure (2, 0, 0, i - 12, false);
        else
            engine.configure (3, 0, 0, 0, false);

        measured[(size_t) i] = measure (engine, sampleRate);
    }

    return measured;
}

LatencyTable::Entries LatencyTable::sharedEntries (const ModelTable& table, double sampleRate)
{
    std::shared_ptr<SharedMeasurement> m;

    {
        const std::lock_guard<std::mutex> lock (sharedLock);

        for (const auto& candidate : shared)
            if (candidate->sampleRate == sampleRate && candidate->table.d == table.d)
                m = candidate;

        if (m == nullptr)
        {
            m = std::make_shared<SharedMeasurement>();
            m->table = table;
            m->sampleRate = sampleRate;
            shared.push_back (m);
        }
    }

    // Callers for other rates measure at the same time; callers for this rate wait here until
    // the first one's measurement is complete (and measure again should it have thrown).
    std::call_once (m->once, [&]
    {
        m->entries = measureAll (table, sampleRate);
        measurementsRun.fetch_add (1);
    });

    return m->entries;
}

int LatencyTable::sharedMeasurementCount() noexcept
{
    return measurementsRun.load();
}

void LatencyTable::forgetSharedMeasurements()
{
    const std::lock_guard<std::mutex> lock (sharedLock);
    shared.clear();
}

void LatencyTable::build (const ModelTable& table, double sampleRate)
{
    // Stored only once complete: a prepare on the host's thread may rebuild the table while the
    // processor's timer looks entries up on the message thread, and a table cleared meanwhile
    // would have it report a latency without the model's share.
    const auto measured = sharedEntries (table, sampleRate);

    for (int i = 0; i < numVariants; ++i)
        latencies[(size_t) i].store (measured[(size_t) i]);

    count.store (numVariants);
}

} // namespace vorn
