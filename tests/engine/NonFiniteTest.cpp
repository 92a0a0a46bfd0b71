#include "engine/processor/NonFinite.h"

#include <gtest/gtest.h>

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

// Every length up to a few groups of sixteen, with one odd value at every place of the run: the
// check for a whole run must see it wherever it falls (in a group of sixteen, of four, or the tail),
// and the replacement must touch nothing else.
TEST (NonFinite, EveryOddValueAtEveryPlaceIsZeroedAndNothingElse)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const float odd[] { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(), inf, -inf };

    for (int length = 1; length <= 53; ++length)
    {
        std::vector<float> finite ((size_t) length);

        // Finite values the check must not mistake: the largest, the smallest, negative zero.
        for (int i = 0; i < length; ++i)
            finite[(size_t) i] = i % 4 == 0 ? std::numeric_limits<float>::max()
                               : i % 4 == 1 ? -std::numeric_limits<float>::denorm_min()
                               : i % 4 == 2 ? -0.0f
                                            : 0.25f * (float) i;

        auto run = finite;
        EXPECT_TRUE (Voice::allFinite (run.data(), length));
        Voice::zeroNonFinite (run.data(), length);

        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (sameBits (run[(size_t) i], finite[(size_t) i])) << "length " << length << " at " << i;

        for (int place = 0; place < length; ++place)
        {
            for (const auto value : odd)
            {
                run = finite;
                run[(size_t) place] = value;
                ASSERT_FALSE (Voice::allFinite (run.data(), length)) << "length " << length << " at " << place;
                Voice::zeroNonFinite (run.data(), length);

                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (sameBits (run[(size_t) i], i == place ? 0.0f : finite[(size_t) i]))
                        << "length " << length << ", odd value at " << place << ", sample " << i;
            }
        }
    }
}

TEST (NonFinite, AnEmptyRunIsFinite)
{
    EXPECT_TRUE (Voice::allFinite (nullptr, 0));
}
} // namespace
