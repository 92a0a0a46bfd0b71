#pragma once

#include <cmath>

namespace Voice
{
// Second-order state-variable filter cell (trapezoidal integration). Low-pass, band-pass,
// high-pass and all-pass come from the same two integrator states.
struct Svf
{
    float g = 0.0f;
    float k = 1.0f;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;

    struct Outputs
    {
        float lp, bp, hp, ap;
    };

    // Frequencies above 0.45 fs would warp past Nyquist; the cell is limited there.
    void setCoefficients (double frequency, double sampleRate, float damping) noexcept
    {
        const auto limited = std::fmin (frequency, 0.45 * sampleRate);
        const auto gd = std::tan (3.141592653589793 * limited / sampleRate);
        const auto a1d = 1.0 / (1.0 + gd * (gd + (double) damping));
        const auto a2d = gd * a1d;
        g = (float) gd;
        k = damping;
        a1 = (float) a1d;
        a2 = (float) a2d;
        a3 = (float) (gd * a2d);
    }

    void clear() noexcept
    {
        ic1eq = 0.0f;
        ic2eq = 0.0f;
    }

    Outputs process (float x) noexcept
    {
        const auto d = x - ic2eq;
        const auto bp = a1 * ic1eq + a2 * d;
        const auto lp = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
        return { lp, bp, x - k * bp - lp, x - 2.0f * k * bp };
    }

    float lowPass (float x) noexcept { return process (x).lp; }
    float bandPass (float x) noexcept { return process (x).bp; }
    float highPass (float x) noexcept { return process (x).hp; }
    float allPass (float x) noexcept { return process (x).ap; }
};

// Per-rate constants for retuning a cell on every sample.
struct SvfTuning
{
    double highest = 0.45 * 44100.0;
    double radiansPerHz = 3.141592653589793 / 44100.0;

    void prepare (double sampleRate) noexcept
    {
        highest = 0.45 * sampleRate;
        radiansPerHz = 3.141592653589793 / sampleRate;
    }
};

// The two channels of a stereo signal as the lanes of one vector (GCC and Clang vector extension),
// so that both step through a filter together with the arithmetic each would have on its own.
using StereoLanes = float __attribute__ ((vector_size (8)));

// Two Svf cells with one set of coefficients, for the two channels of a stereo filter. Each lane
// steps with exactly the arithmetic of Svf.
struct SvfPair
{
    // Coefficients as in Svf, the same in both lanes.
    StereoLanes k { 1.0f, 1.0f };
    StereoLanes a1 { 1.0f, 1.0f };
    StereoLanes a2 {};
    StereoLanes a3 {};
    StereoLanes ic1eq {};
    StereoLanes ic2eq {};

    struct Outputs
    {
        StereoLanes lp, bp, hp, ap;
    };

    // The coefficients Svf::setCoefficients computes.
    void setCoefficients (double frequency, double sampleRate, float damping) noexcept
    {
        Svf cell;
        cell.setCoefficients (frequency, sampleRate, damping);
        setLanes (cell.k, cell.a1, cell.a2, cell.a3);
    }

    // The same coefficients to within float rounding, cheap enough for every sample of a glide: the
    // tangent is a rational function instead of a library call, and one division serves a1, a2 and a3.
    void retune (double frequency, const SvfTuning& tuning, float damping) noexcept
    {
        // Same limit as Svf (NaN falls to the limit as with fmin).
        const auto limited = frequency < tuning.highest ? frequency : tuning.highest;
        const auto x = limited * tuning.radiansPerHz;

        // tan = x n(x²) / d(x²), a continued-fraction approximant good to a few parts in 1e16 up to
        // π/4; above, tan x = 1 / tan (π/2 - x) turns the fraction over.
        constexpr double quarterTurn = 0.7853981633974483;
        const auto upper = x > quarterTurn;
        const auto y = upper ? 1.5707963267948966 - x : x;
        const auto z = y * y;
        const auto n = y * (2027025.0 + z * (-270270.0 + z * (6930.0 + z * -36.0)));
        const auto d = 2027025.0 + z * (-945945.0 + z * (51975.0 + z * (-630.0 + z)));
        const auto num = upper ? d : n;
        const auto den = upper ? n : d;

        // With g = num / den: a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g a2, all over den².
        const auto scale = 1.0 / (den * den + num * (num + (double) damping * den));
        setLanes (damping, (float) (den * den * scale), (float) (num * den * scale), (float) (num * num * scale));
    }

    void clear() noexcept
    {
        ic1eq = StereoLanes {};
        ic2eq = StereoLanes {};
    }

    Outputs process (StereoLanes x) noexcept
    {
        const auto d = x - ic2eq;
        const auto bp = a1 * ic1eq + a2 * d;
        const auto lp = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
        return { lp, bp, x - k * bp - lp, x - 2.0f * k * bp };
    }

    StereoLanes lowPass (StereoLanes x) noexcept { return process (x).lp; }
    StereoLanes bandPass (StereoLanes x) noexcept { return process (x).bp; }
    StereoLanes highPass (StereoLanes x) noexcept { return process (x).hp; }
    StereoLanes allPass (StereoLanes x) noexcept { return process (x).ap; }

private:
    void setLanes (float damping, float newA1, float newA2, float newA3) noexcept
    {
        k = StereoLanes { damping, damping };
        a1 = StereoLanes { newA1, newA1 };
        a2 = StereoLanes { newA2, newA2 };
        a3 = StereoLanes { newA3, newA3 };
    }
};
} // namespace Voice
