#pragma once

#include <utility>

namespace Voice
{
// The analogue band circuit of the EQ: a bell H(s) = (s² + e0 s + 1) / (s² + e1 s + 1) in frequency
// normalised to the band's centre, whose gain and bandwidth potentiometers are found from the wanted
// gain and bandwidth through two tables. The stage, the EQ curve and the stage view all draw on it,
// so what is heard and what is drawn agree.
struct ParametricBand
{
    // Lowest and highest gain the gain table covers, in dB; beyond them the nearest end applies.
    static constexpr float minimumGainDb = -15.0f;
    static constexpr float maximumGainDb = 15.0f;
    // Narrowest bandwidth the bandwidth pot reaches, in octaves between the -3 dB points of a full boost.
    static constexpr double minimumBandwidth = 0.30889971398335686;
    // Span of the bandwidth pot's travel, in octaves.
    static constexpr double bandwidthSpan = 3.777360838089266;

    // (e0, e1) for a gain in dB and a bandwidth in octaves; the gain at the centre is e0 / e1.
    // Safe from any thread once the tables exist.
    static std::pair<float, float> shapeFor (float gainDb, float bandwidthOctaves) noexcept;

    // Builds the tables if they do not exist yet; called from prepare so that the audio thread never
    // pays for it.
    static void buildTables();

    // Gain-pot position 0..1 of table entry i (gain -15 + 0.05 i dB), i = 0..600.
    static double gainPotPosition (int index) noexcept;
    // Bandwidth-pot position 0..1 of table entry i, i = 0..400.
    static double bandwidthPotPosition (int index) noexcept;
};
} // namespace Voice
