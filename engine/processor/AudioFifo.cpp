/*
 * Moves mono samples through a lock-free single-producer, single-consumer ring. Both push
 * overloads go through write(), which reserves one slot so that a full ring can be told from an
 * empty one. write() fills at most two contiguous runs and publishes them with one release store
 * of writePos.
 */
#include "engine/processor/AudioFifo.h"

namespace pelk
{
// Clamped to at least 2, because one slot always stays unused: a capacity of 2 holds one sample.
AudioFifo::AudioFifo (int capacityInSamples)
    : capacity (juce::jmax (2, capacityInSamples)),
      buffer ((size_t) capacity, 0.0f)
{
}

template <typename WriteRun>
void AudioFifo::write (int numSamples, WriteRun&& writeRun) noexcept
{
    const auto writeStart = writePos.load (std::memory_order_relaxed);
    const auto read = readPos.load (std::memory_order_acquire);
    // The minus one keeps the write position from catching up with the read position, which would
    // look like an empty ring.
    const auto free = capacity - readyFrom (read, writeStart) - 1;
    // Samples beyond the free space are dropped from the end of this call.
    const auto n = juce::jmin (free, numSamples);

    if (n <= 0)
        return;

    // Two runs at most: to the end of the ring, then from its start.
    const auto firstRun = juce::jmin (n, capacity - writeStart);
    writeRun (buffer.data() + writeStart, 0, firstRun);

    if (n > firstRun)
        writeRun (buffer.data(), firstRun, n - firstRun);

    // Stored only after both runs are written, so the consumer never sees unwritten slots.
    writePos.store (wrap (writeStart + n), std::memory_order_release);
}

void AudioFifo::push (const juce::AudioBuffer<float>& source) noexcept
{
    const auto numChannels = source.getNumChannels();

    if (numChannels <= 0)
        return;

    // Scaling each channel before adding gives the mean; stereo uses 0.5 per channel.
    const auto scale = 1.0f / (float) numChannels;

    write (source.getNumSamples(), [&] (float* ring, int sourceStart, int count)
    {
        // The first channel overwrites the ring slots, so stale ring data never mixes in; the
        // later channels add to them.
        juce::FloatVectorOperations::multiply (ring, source.getReadPointer (0, sourceStart), scale, count);

        for (int channel = 1; channel < numChannels; ++channel)
            juce::FloatVectorOperations::addWithMultiply (ring, source.getReadPointer (channel, sourceStart), scale, count);
    });
}

void AudioFifo::push (const float* samples, int numSamples) noexcept
{
    write (numSamples, [samples] (float* ring, int sourceStart, int count)
    {
        std::copy_n (samples + sourceStart, count, ring);
    });
}
} // namespace pelk
