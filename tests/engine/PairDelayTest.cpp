#include "engine/processor/PairDelay.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <vector>

// Writing or delaying a run must leave the line as pushing its frames one by one does, for runs
// shorter and longer than the line and lines of every length the chain uses: what comes out of a
// delayed run, and afterwards, agrees.
TEST (PairDelay, WritingAndDelayingARunMatchPushingItFrameByFrame)
{
    for (const auto length : { 0, 1, 5, 16, 47, 48 })
    {
        SCOPED_TRACE (length);
        Voice::PairDelay<48> pushed, written;
        pushed.setLength (length);
        written.setLength (length);
        juce::Random random (length + 1);
        std::vector<float> left (200), right (200);

        for (int round = 0; round < 300; ++round)
        {
            const auto n = random.nextInt (round % 4 == 0 ? 200 : 60);

            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = random.nextFloat();
                right[(size_t) i] = -random.nextFloat();
            }

            // In turn written as a run, delayed as a run, and pushed with the outputs compared.
            if (round % 3 == 1)
            {
                auto delayedLeft = left, delayedRight = right;
                written.process (delayedLeft.data(), delayedRight.data(), n);

                for (int i = 0; i < n; ++i)
                {
                    const auto expected = pushed.push (left[(size_t) i], right[(size_t) i]);
                    ASSERT_EQ (expected[0], delayedLeft[(size_t) i]) << "round " << round << ", frame " << i;
                    ASSERT_EQ (expected[1], delayedRight[(size_t) i]) << "round " << round << ", frame " << i;
                }
            }
            else if (round % 3 == 0)
            {
                for (int i = 0; i < n; ++i)
                    pushed.push (left[(size_t) i], right[(size_t) i]);

                written.write (left.data(), right.data(), n);
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (pushed.push (left[(size_t) i], right[(size_t) i]), written.push (left[(size_t) i], right[(size_t) i]))
                        << "round " << round << ", frame " << i;
            }
        }
    }
}
