#pragma once

namespace Voice
{
// Three parametric bands in series after a 12 dB/octave high-pass.
class Equaliser
{
public:
    struct Band
    {
        float frequency = 1000.0f;
        float bandwidth = 1.0f;
        float gainDb = 0.0f;
    };

    struct Settings
    {
        Band bands[3];
        bool highPass = false;
        float highPassFrequency = 80.0f;
    };

    void prepare (double sampleRate);
    void reset() noexcept;

    // Read once per piece.
    void setParameters (const Settings& settings) noexcept;

    void process (float& left, float& right) noexcept;
};
} // namespace Voice
