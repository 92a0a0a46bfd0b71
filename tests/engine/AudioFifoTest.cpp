/*
 * Tests a mono ring buffer of floats. Its usable room is one less than its capacity, and when it
 * is full it refuses new samples rather than overwriting unread ones. It turns multichannel
 * buffers into their per-sample channel mean, wraps reads and writes across its end, and can be
 * emptied. A stress test has one producer thread and one consumer thread, and checks that every
 * sample arrives exactly once and in order.
 */
#include "engine/processor/AudioFifo.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Each sample is its own position offset by first, so any reordering, loss or duplicate shows up
// as a value that does not match.
std::vector<float> ramp (int count, float first = 0.0f)
{
    std::vector<float> samples ((size_t) count);
    std::iota (samples.begin(), samples.end(), first);
    return samples;
}

// Drains the ring in chunks of at most maxPull and stops at the first pull that returns 0, so the
// result is everything that was ready.
std::vector<float> pullAll (pelk::AudioFifo& fifo)
{
    std::vector<float> all, chunk (pelk::AudioFifo::maxPull);

    for (int n; (n = fifo.pull (chunk.data(), pelk::AudioFifo::maxPull)) > 0;)
        all.insert (all.end(), chunk.begin(), chunk.begin() + n);

    return all;
}
} // namespace

TEST (AudioFifo, NewRingHoldsOneLessThanItsCapacityAndDropsTheNewest)
{
    pelk::AudioFifo fifo (32768);
    EXPECT_EQ (fifo.getNumReady(), 0);
    EXPECT_EQ (fifo.getFreeSpace(), 32767);

    const auto samples = ramp (40000);
    // Only the first 32767 of the 40000 samples fit; the rest are dropped, so the ring still
    // begins at sample 0.
    fifo.push (samples.data(), (int) samples.size());
    EXPECT_EQ (fifo.getNumReady(), 32767);
    EXPECT_EQ (fifo.getFreeSpace(), 0);

    // A full ring takes nothing more and keeps its unread samples.
    fifo.push (samples.data(), 100);
    EXPECT_EQ (fifo.getNumReady(), 32767);

    std::vector<float> out (4096);
    ASSERT_EQ (fifo.pull (out.data(), 4096), 4096);
    EXPECT_EQ (out, std::vector<float> (samples.begin(), samples.begin() + 4096));

    const auto rest = pullAll (fifo);
    EXPECT_EQ (rest, std::vector<float> (samples.begin() + 4096, samples.begin() + 32767));
    EXPECT_EQ (fifo.pull (out.data(), 4096), 0);
}

TEST (AudioFifo, StereoIsPushedAsTheChannelMeanAndMonoAsItIs)
{
    pelk::AudioFifo fifo (64);
    juce::AudioBuffer<float> stereo (2, 8);
    stereo.clear();

    // The right channel stays at 0, so the mean of 1 and 0 gives 0.5 per sample.
    for (int i = 0; i < 8; ++i)
        stereo.setSample (0, i, 1.0f);

    fifo.push (stereo);
    EXPECT_EQ (pullAll (fifo), std::vector<float> (8, 0.5f));

    juce::AudioBuffer<float> mono (1, 4);
    for (int i = 0; i < 4; ++i)
        mono.setSample (0, i, (float) i - 1.5f);

    fifo.push (mono);
    EXPECT_EQ (pullAll (fifo), (std::vector<float> { -1.5f, -0.5f, 0.5f, 1.5f }));

    juce::AudioBuffer<float> noChannels (0, 16);
    // A buffer with no channels has nothing to average and pushes no samples.
    fifo.push (noChannels);
    EXPECT_EQ (fifo.getNumReady(), 0);
}

TEST (AudioFifo, WritesAcrossTheEndWrapAndReadBackInOrder)
{
    pelk::AudioFifo fifo (16);
    const auto first = ramp (12);
    fifo.push (first.data(), 12);
    EXPECT_EQ (pullAll (fifo), first);

    // Positions now stand at 12: this write runs 4 samples to the end and the rest from index 0.
    juce::AudioBuffer<float> stereo (2, 10);
    for (int i = 0; i < 10; ++i)
        stereo.setSample (0, i, (float) (100 + i)), stereo.setSample (1, i, (float) (100 + i));

    fifo.push (stereo);
    EXPECT_EQ (pullAll (fifo), ramp (10, 100.0f));

    // A pull across the end returns the samples in order too, in as many calls as it is asked.
    const auto third = ramp (15, 200.0f);
    fifo.push (third.data(), 15);
    std::vector<float> a (6), b (9);
    ASSERT_EQ (fifo.pull (a.data(), 6), 6);
    ASSERT_EQ (fifo.pull (b.data(), 100), 9);
    a.insert (a.end(), b.begin(), b.end());
    EXPECT_EQ (a, third);
}

TEST (AudioFifo, EmptyingForgetsUnreadSamples)
{
    pelk::AudioFifo fifo (32);
    const auto samples = ramp (20);
    fifo.push (samples.data(), 20);
    fifo.empty();
    EXPECT_EQ (fifo.getNumReady(), 0);
    fifo.push (samples.data(), 3);
    EXPECT_EQ (pullAll (fifo), ramp (3));
}

// One audio thread pushing pieces of every size, one display pulling: every sample arrives once,
// in order. The producer waits for room here so that no sample is dropped.
TEST (AudioFifoStress, TwoThreadsDeliverEverySampleInOrder)
{
    constexpr int total = 1 << 21;   // exact in single precision
    pelk::AudioFifo fifo (32768);

    std::thread producer ([&]
    {
        juce::Random random (3);
        juce::AudioBuffer<float> stereo (2, 1024);
        int next = 0;

        while (next < total)
        {
            const auto size = juce::jmin (total - next, 1 + random.nextInt (1024));

            // Waiting here matters because push would silently drop whatever does not fit, and the
            // consumer would then see a gap.
            while (fifo.getFreeSpace() < size)
                std::this_thread::yield();

            if (random.nextBool())
            {
                const auto samples = ramp (size, (float) next);
                fifo.push (samples.data(), size);
            }
            else
            {
                // This buffer points at the preallocated stereo storage, trimmed to size samples,
                // so no memory is allocated inside the loop.
                juce::AudioBuffer<float> piece (stereo.getArrayOfWritePointers(), 2, 0, size);
                for (int i = 0; i < size; ++i)
                    piece.setSample (0, i, (float) (next + i)), piece.setSample (1, i, (float) (next + i));
                fifo.push (piece);
            }

            next += size;
        }
    });

    std::vector<float> chunk (pelk::AudioFifo::maxPull);
    int expected = 0;
    bool inOrder = true;

    while (expected < total && inOrder)
    {
        const auto n = fifo.pull (chunk.data(), pelk::AudioFifo::maxPull);

        for (int i = 0; i < n; ++i)
            inOrder = inOrder && chunk[(size_t) i] == (float) expected++;

        if (n == 0)
            std::this_thread::yield();
    }

    // The join comes before the checks, so getNumReady is read only once no more pushes can
    // happen.
    producer.join();
    EXPECT_TRUE (inOrder) << "first wrong sample near " << expected;
    EXPECT_EQ (expected, total);
    EXPECT_EQ (fifo.getNumReady(), 0);
}
