#pragma once

#include <array>
#include <cstdint>

namespace Voice
{
// The check of played audio: RMS level since the start, and a noise floor taken as the quietest,
// over the check, of the loudest 100 ms block in five consecutive blocks, preferring windows that
// hold no digital silence.
class LoudnessCheck
{
public:
    LoudnessCheck();

    // Block length in samples (100 ms).
    void prepare (int blockLengthSamples) noexcept;
    void restart() noexcept;

    // One output pair (the right one ignored unless stereo).
    void process (float left, float right, bool stereo) noexcept;

    // -100 when nothing was measured.
    float rmsDb() const noexcept;
    float noiseDb() const noexcept;
    float seconds() const noexcept;

private:
    void updateNoiseFloor() noexcept;

    static constexpr int ringBlocks = 5;

    double checkSum = 0.0;
    double checkBlockSum = 0.0;
    double noiseFloorFull = -1.0;
    double noiseFloorPartial = -1.0;
    std::int64_t checkCount = 0;
    int checkBlockLength = 4800;
    int checkInBlock = 0;
    int checkBlocksFilled = 0;
    int checkBlockIndex = 0;
    int silentRun = 0;
    int silenceLength = 96;
    bool blockSilent = false;
    std::array<double, ringBlocks> checkBlockPower {};
    std::array<bool, ringBlocks> checkBlockSilent {};
};
} // namespace Voice
