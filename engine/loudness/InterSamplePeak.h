#pragma once

#include <algorithm>
#include <array>
#include <cmath>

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

    // Stores x; returns the estimate at x when it could lie above floor, else 0. A caller that only
    // needs what lies above floor gets the same answer as from process, for a fraction of the cost:
    // most estimates are ruled out by bounds far cheaper than the estimate itself.
    float processAbove (float x, float floor) noexcept
    {
        store (x);
        return recentPeak * peakGain > floor ? estimateAbove (floor) : 0.0f;
    }

    // processAbove for the two channels of a pair, returning the larger result; when both need
    // their estimate, the two are worked out side by side.
    static float processAbove (InterSamplePeak& left, InterSamplePeak& right, float leftSample, float rightSample, float floor) noexcept
    {
        left.store (leftSample);
        right.store (rightSample);
        const auto leftPossible = left.recentPeak * left.peakGain > floor;
        const auto rightPossible = right.recentPeak * right.peakGain > floor;

        if (! (leftPossible || rightPossible))
            return 0.0f;

        return pairAbove (left, right, leftPossible, rightPossible, floor);
    }

    // The filter's centre lies between x[n - 24] and x[n - 23], so an estimate describes the
    // interval around x[n - 24], which none of its eight points falls on exactly.
    static constexpr int centreAge = taps / 2;

    // |x[n - 24]|, the stored sample at the centre of the newest estimate's window. A true peak is
    // never below the sample peak: users of the estimate take the larger of the two.
    float centreMagnitude() const noexcept { return std::abs (newestSample()[-centreAge]); }

    // Stores a run of samples, as process (x, false) one after another: only the last 48 stay.
    void storeRun (const float* samples, int numSamples) noexcept;

    // processAbove, never below the sample at the centre of the estimate's window: a true peak is
    // never lower than the sample peak, and the eight interpolated points all miss that sample. The
    // centre lies in the window, so it is only looked at when the window's bound passes the floor.
    float peakAbove (float x, float floor) noexcept
    {
        store (x);

        if (! (recentPeak * peakGain > floor))
            return 0.0f;

        return std::max (estimateAbove (floor), centreMagnitude());
    }

    // peakAbove for the two channels of a pair, returning the larger result.
    static float peakAbove (InterSamplePeak& left, InterSamplePeak& right, float leftSample, float rightSample, float floor) noexcept
    {
        left.store (leftSample);
        right.store (rightSample);
        const auto leftPossible = left.recentPeak * left.peakGain > floor;
        const auto rightPossible = right.recentPeak * right.peakGain > floor;

        if (! (leftPossible || rightPossible))
            return 0.0f;

        return std::max (pairAbove (left, right, leftPossible, rightPossible, floor),
                         std::max (left.centreMagnitude(), right.centreMagnitude()));
    }

    void clear() noexcept;

    // Tap k of phase i, as the filter uses it.
    static float coefficient (int phase, int tap) noexcept;

private:
    void store (float x) noexcept
    {
        history[(size_t) position] = x;
        history[(size_t) (position + taps)] = x;
        position = position + 1 == taps ? 0 : position + 1;

        // The window's peak, kept as samples arrive; searched again only when the peak leaves it.
        const auto magnitude = std::abs (x);

        if (magnitude >= recentPeak)
        {
            recentPeak = magnitude;
            recentPeakAge = 0;
        }
        else if (++recentPeakAge >= taps)
        {
            findPeak (magnitude);
        }
    }

    // Past the first bound (the window's peak times the filter's absolute gain).
    float estimateAbove (float floor) const noexcept;
    static float pairAbove (InterSamplePeak& left, InterSamplePeak& right, bool leftPossible, bool rightPossible, float floor) noexcept;
    // The second bound, for a window that passed the first.
    bool mayExceed (float floor) const noexcept;
    // The window's peak and its age searched again; the newest sample's magnitude is given.
    void findPeak (float newestMagnitude) noexcept;
    float estimate() const noexcept;
    // Estimates at the newest samples a and b of two windows, the larger of the two.
    static float estimatePair (const float* a, const float* b) noexcept;
    // After store: the newest sample, with the 47 before it at lower addresses.
    const float* newestSample() const noexcept { return history.data() + (position == 0 ? taps : position) - 1 + taps; }

    // The last 48 samples twice, so 48 consecutive past samples are always readable unwrapped.
    std::array<float, 2 * taps> history {};
    int position = 0;
    // The largest magnitude among the last 48 samples, and how many samples ago it arrived.
    float recentPeak = 0.0f;
    int recentPeakAge = 0;
    // No estimate exceeds the window's largest magnitude times this: the largest absolute tap sum
    // of any phase, widened for the float rounding of 48 products and sums.
    float peakGain = 0.0f;
};
} // namespace Voice
