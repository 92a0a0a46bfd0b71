#include "engine/processor/NonFinite.h"
#include "engine/processor/RunScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

constexpr auto inf = std::numeric_limits<float>::infinity();
const float oddValues[] { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(), inf, -inf };

// Finite values a scan must not mistake: the largest, the smallest, negative zero, and a ramp.
std::vector<float> finiteRun (int length)
{
    std::vector<float> run ((size_t) length);

    for (int i = 0; i < length; ++i)
        run[(size_t) i] = i % 4 == 0 ? (i % 8 == 0 ? std::numeric_limits<float>::max() : -0.5f * (float) i)
                        : i % 4 == 1 ? -std::numeric_limits<float>::denorm_min()
                        : i % 4 == 2 ? -0.0f
                                     : 0.25f * (float) i;

    return run;
}

// Lengths up to a few groups of thirty-two, so every place falls once in a wide group, a narrow
// one and the tail of both forms.
constexpr int longest = 101;

// One odd value at every place of every run: the check for a whole run must see it wherever it
// falls, and the replacement must touch nothing else.
TEST (RunScan, EveryOddValueAtEveryPlaceIsZeroedAndNothingElse)
{
    for (int length = 1; length <= longest; ++length)
    {
        const auto finite = finiteRun (length);
        auto run = finite;
        EXPECT_TRUE (Voice::allFinite (run.data(), length));
        EXPECT_TRUE (Voice::allFiniteBaseline (run.data(), length));
        Voice::zeroNonFinite (run.data(), length);

        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (sameBits (run[(size_t) i], finite[(size_t) i])) << "length " << length << " at " << i;

        for (int place = 0; place < length; ++place)
        {
            for (const auto value : oddValues)
            {
                run = finite;
                run[(size_t) place] = value;
                ASSERT_FALSE (Voice::allFinite (run.data(), length)) << "length " << length << " at " << place;
                ASSERT_FALSE (Voice::allFiniteBaseline (run.data(), length)) << "length " << length << " at " << place;
                Voice::zeroNonFinite (run.data(), length);

                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (sameBits (run[(size_t) i], i == place ? 0.0f : finite[(size_t) i]))
                        << "length " << length << ", odd value at " << place << ", sample " << i;
            }
        }
    }
}

// The largest magnitude as a plain running maximum finds it, wherever it lies; a NaN is passed over
// and an infinity is the largest.
TEST (RunScan, LargestMagnitudeIsThePlainRunningMaximum)
{
    for (int length = 0; length <= longest; ++length)
    {
        for (int place = 0; place < std::max (length, 1); ++place)
        {
            for (const auto value : { 3.0e38f, -3.0e38f, oddValues[0], oddValues[2], oddValues[3], 0.0f })
            {
                auto run = finiteRun (length);

                // Keep the run's own peak below the one placed.
                for (auto& x : run)
                    x = std::isfinite (x) && std::abs (x) > 1.0e6f ? 0.125f : x;

                if (length > 0)
                    run[(size_t) place] = value;

                auto expected = 0.0f;

                for (const auto x : run)
                    expected = std::max (expected, std::abs (x));

                ASSERT_TRUE (sameBits (Voice::largestMagnitude (run.data(), length), expected)) << length << " " << place << " " << value;
                ASSERT_TRUE (sameBits (Voice::largestMagnitudeBaseline (run.data(), length), expected)) << length << " " << place << " " << value;
            }
        }
    }
}
} // namespace
