#pragma once

#include <limits>

namespace Voice
{
// Bisects low..high for the level at which a settled side chain crosses kneeDb of reduction.
// isAbove (level) says whether the reduction at that float level exceeds kneeDb; aboveMeansHigher
// is true where reduction grows with level (a compressor), false where it falls (an expander).
// The search only ever sees float levels, and once the interval is narrower than a float step its
// halves keep landing on the same two levels: their answers are remembered rather than settled again.
template <typename IsAbove>
double searchKneeLevel (double low, double high, int steps, bool aboveMeansHigher, IsAbove&& isAbove)
{
    float known[2] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN() };
    bool knownAbove[2] { false, false };
    int oldest = 0;

    for (int step = 0; step < steps; ++step)
    {
        const auto mid = (low + high) / 2.0;
        const auto level = (float) mid;
        bool above;

        if (level == known[0])
        {
            above = knownAbove[0];
        }
        else if (level == known[1])
        {
            above = knownAbove[1];
        }
        else
        {
            above = isAbove (level);
            known[oldest] = level;
            knownAbove[oldest] = above;
            oldest = 1 - oldest;
        }

        if (above == aboveMeansHigher)
            high = mid;
        else
            low = mid;
    }

    return (low + high) / 2.0;
}
} // namespace Voice
