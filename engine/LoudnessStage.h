#pragma once

#include <array>
#include <cstddef>

namespace Voice
{
// The loudness stage's signal path: measurement, true-peak ceiling and the look-ahead that
// gives the ceiling time to act.
class LoudnessStage
{
public:
    static constexpr int lookAhead = 32;

    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;

    // One sample pair in place, after the chain's final gain.
    void process (float& left, float& right) noexcept;

private:
    std::array<std::array<float, 2>, lookAhead> ring {};
    int ringIndex = 0;
};
} // namespace Voice
