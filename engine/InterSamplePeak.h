#pragma once

#include <array>

namespace Voice
{
// True-peak estimate by 8x polyphase windowed-sinc interpolation: each new sample yields the
// largest magnitude of the eight interpolated points of the interval it closes.
class InterSamplePeak
{
public:
    static constexpr int phases = 8;
    static constexpr int taps = 48;

    InterSamplePeak();

    // Stores x; returns the estimate at x when compute is true, else 0. Storing alone keeps the
    // history continuous while nobody needs estimates.
    float process (float x, bool compute) noexcept;

    void clear() noexcept;

    // Tap k of phase i, as the filter uses it.
    static float coefficient (int phase, int tap) noexcept;

private:
    void store (float x) noexcept;
    // After store: the newest sample, with the 47 before it at lower addresses.
    const float* newestSample() const noexcept { return history.data() + (position == 0 ? taps : position) - 1 + taps; }

    // The last 48 samples twice, so 48 consecutive past samples are always readable unwrapped.
    std::array<float, 2 * taps> history {};
    int position = 0;
};
} // namespace Voice
