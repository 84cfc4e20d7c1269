#pragma once

/** The K-weighting of loudness measurement (a high shelf then a high-pass, as in ITU-R BS.1770),
    re-derived for any sample rate. Both sections are biquads in transposed direct form II.

    A filter that was never prepared passes the signal unchanged. */
class KWeightingFilter
{
public:
    /** One biquad section, normalised so that a0 = 1. */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    static Section shelfFor (double sampleRate) noexcept;
    static Section highPassFor (double sampleRate) noexcept;

    /** Sets the coefficients for the rate and clears the state. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    double processSample (double x) noexcept
    {
        const double y = shelf.b0 * x + shelfS1;
        shelfS1 = shelf.b1 * x - shelf.a1 * y + shelfS2;
        shelfS2 = shelf.b2 * x - shelf.a2 * y;

        const double z = highPass.b0 * y + highPassS1;
        highPassS1 = highPass.b1 * y - highPass.a1 * z + highPassS2;
        highPassS2 = highPass.b2 * y - highPass.a2 * z;
        return z;
    }

    const Section& getShelf() const noexcept { return shelf; }
    const Section& getHighPass() const noexcept { return highPass; }

private:
    Section shelf, highPass;
    double shelfS1 = 0.0, shelfS2 = 0.0;
    double highPassS1 = 0.0, highPassS2 = 0.0;
};
