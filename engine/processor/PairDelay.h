#pragma once

#include <array>
#include <cstddef>
#include <cstring>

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

    // The line's frames, oldest first (length of them), into out.
    void copyFrames (Frame* out) const noexcept
    {
        for (int i = 0; i < length; ++i)
            out[i] = frames[(std::size_t) ((index + i) % length)];
    }

    // Fills the line from length frames, oldest first: what pushing them one by one would leave.
    void setFrames (const Frame* in) noexcept
    {
        for (int i = 0; i < length; ++i)
            frames[(std::size_t) i] = in[i];

        index = 0;
    }

    // Delays a run of frames in place, as push() one after another with each output written back:
    // the line's frames come out first, then the run itself moved on by length.
    void process (float* left, float* right, int numFrames) noexcept
    {
        if (length == 0 || numFrames <= 0)
            return;

        if (numFrames <= length)
        {
            for (int i = 0; i < numFrames; ++i)
            {
                const auto delayed = push (left[i], right[i]);
                left[i] = delayed[0];
                right[i] = delayed[1];
            }

            return;
        }

        // The last length frames go into the line once its old frames have come out.
        std::array<Frame, (std::size_t) capacity> last;

        for (int i = 0; i < length; ++i)
            last[(std::size_t) i] = { left[numFrames - length + i], right[numFrames - length + i] };

        std::memmove (left + length, left, sizeof (float) * (size_t) (numFrames - length));
        std::memmove (right + length, right, sizeof (float) * (size_t) (numFrames - length));

        for (int i = 0; i < length; ++i)
        {
            const auto& frame = frames[(std::size_t) ((index + i) % length)];
            left[i] = frame[0];
            right[i] = frame[1];
        }

        // Oldest first from index 0 on: the same contents push() would leave, read the same way.
        frames = last;
        index = 0;
    }

private:
    std::array<Frame, (std::size_t) capacity> frames {};
    int index = 0;
    int length = 0;
};
} // namespace Voice
