#pragma once

#include <array>
#include <cstddef>

namespace Voice
{
// A fixed delay of a channel pair, up to capacity frames; a length of 0 passes the pair through.
template <int capacity>
class PairDelay
{
public:
    using Frame = std::array<float, 2>;

    // Clears the line as well: what it held belonged to the old length.
    void setLength (int newLength) noexcept
    {
        length = newLength < 0 ? 0 : (newLength > capacity ? capacity : newLength);
        clear();
    }

    int getLength() const noexcept { return length; }

    void clear() noexcept
    {
        frames = {};
        index = 0;
    }

    // Stores a frame and returns the one from length frames ago.
    Frame push (float left, float right) noexcept
    {
        if (length == 0)
            return { left, right };

        auto& slot = frames[(std::size_t) index];
        const auto delayed = slot;
        slot = { left, right };
        index = index + 1 == length ? 0 : index + 1;
        return delayed;
    }

    // Stores a run of frames, as push() one after another with the outputs unused: only the last
    // length frames stay in the line, so only they are written.
    void write (const float* left, const float* right, int numFrames) noexcept
    {
        if (length == 0 || numFrames <= 0)
            return;

        const auto skipped = numFrames > length ? numFrames - length : 0;
        index = (int) (((long long) index + skipped) % length);

        for (int i = skipped; i < numFrames; ++i)
        {
            frames[(std::size_t) index] = { left[i], right[i] };
            index = index + 1 == length ? 0 : index + 1;
        }
    }

private:
    std::array<Frame, (std::size_t) capacity> frames {};
    int index = 0;
    int length = 0;
};
} // namespace Voice
