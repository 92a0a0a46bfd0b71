#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace pelk
{
// Single-producer, single-consumer ring of mono samples from the audio thread to a display.
// Neither side locks or waits: a full ring drops the newest samples, never unread old ones.
class AudioFifo
{
public:
    explicit AudioFifo (int capacityInSamples);

    // Producer: writes the mean of the buffer's channels.
    void push (const juce::AudioBuffer<float>& source) noexcept;
    // Producer: writes the first numSamples samples as they are.
    void push (const float* samples, int numSamples) noexcept;

    // Consumer: copies up to wanted of the oldest samples into destination and frees them.
    int pull (float* destination, int wanted) noexcept
    {
        const auto read = readPos.load (std::memory_order_relaxed);
        const auto n = juce::jmin (readyFrom (read, writePos.load (std::memory_order_acquire)), wanted);

        if (n <= 0)
            return 0;

        const auto firstRun = juce::jmin (n, capacity - read);
        std::copy_n (buffer.data() + read, firstRun, destination);
        std::copy_n (buffer.data(), n - firstRun, destination + firstRun);

        readPos.store (wrap (read + n), std::memory_order_release);
        return n;
    }

    // Consumer: forgets everything unread. Call before setting the flag that feeds the ring.
    void empty() noexcept { readPos.store (writePos.load (std::memory_order_acquire), std::memory_order_release); }

    int getNumReady() const noexcept { return readyFrom (readPos.load(), writePos.load()); }
    int getFreeSpace() const noexcept { return capacity - getNumReady() - 1; }
    int getCapacity() const noexcept { return capacity; }

    // The largest pull a display asks for at once.
    static constexpr int maxPull = 4096;

private:
    int readyFrom (int read, int write) const noexcept
    {
        const auto ready = write - read;
        return ready < 0 ? ready + capacity : ready;
    }

    int wrap (int position) const noexcept { return position >= capacity ? position - capacity : position; }

    template <typename WriteRun>
    void write (int numSamples, WriteRun&& writeRun) noexcept;

    const int capacity;
    std::atomic<int> readPos { 0 };
    std::atomic<int> writePos { 0 };
    std::vector<float> buffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFifo)
};
} // namespace pelk
