#pragma once

#include <vector>

namespace vorn
{

/** A radix-2 FFT in double precision for the hold stage's phase vocoder.

    juce::dsp::FFT works in single precision only, and its portable engine takes a spin lock on
    every transform, so the vocoder keeps its own: an in-place iterative transform on the
    bit-reversed order with cosine and sine tables. Forward is X[k] = sum x[n] e^(-2 pi i k n / N),
    inverse uses e^(+2 pi i k n / N) and a factor 1/N.

    Real signals go through in pairs: two real frames share one complex transform, and two
    Hermitian spectra come back as the real and imaginary parts of one inverse transform.

    prepare() allocates; every transform works in place on prepared storage and never allocates. */
class DoubleFft
{
public:
    /** size must be a power of two, at least 2. Builds the tables and the scratch space. */
    void prepare (int size);

    int getSize() const noexcept { return size; }

    /** In-place complex transform of getSize() points held as separate real and imaginary parts. */
    void perform (double* re, double* im, bool inverse) const noexcept;

    // The steps of perform(), for a caller that spreads one transform over several calls: reorder,
    // then every butterfly stage in turn, then (inverse only) scale. Run in that order they give
    // exactly what perform() gives.
    int getNumStages() const noexcept { return stages; }
    void reorder (double* re, double* im) const noexcept;
    void butterflyStage (double* re, double* im, int stage, bool inverse) const noexcept;
    void scale (double* re, double* im) const noexcept;

    /** The complex input of inverseTwoReal's transform (N points in re and im), built from the
        two spectra as inverseTwoReal describes. */
    void packTwoHermitian (const double* aRe, const double* aIm, const double* bRe, const double* bIm,
                           double* re, double* im) const noexcept;

    /** Forward transforms of two real frames at once; writes bins 0..N/2 of each spectrum. */
    void forwardTwoReal (const double* a, const double* b,
                         double* aRe, double* aIm, double* bRe, double* bIm) noexcept;

    /** Inverse transforms of two real signals from bins 0..N/2 of their spectra; the bins above
        N/2 are taken as the complex conjugates of bins N/2-1..1, and the imaginary parts of bins 0
        and N/2 as 0. The second spectrum may be null (its output is then not written). */
    void inverseTwoReal (const double* aRe, const double* aIm, const double* bRe, const double* bIm,
                         double* outA, double* outB) noexcept;

private:
    int size = 0;
    int stages = 0;
    // Twiddles of every stage, stage s (half span h = 2^s) at [h - 1, 2h - 1): cos, sin and -sin
    // of 2 pi k / 2h, so that each stage reads them in order.
    std::vector<double> stageCos, stageSin, stageNegSin;
    std::vector<int> bitReverse;
    std::vector<double> workRe, workIm;
};

} // namespace vorn
