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
} // namespace Voice
