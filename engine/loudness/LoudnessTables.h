#pragma once

namespace Loudness
{
// Indices of the "loudnessMode" and "loudnessTarget" choices the engine acts on.
inline constexpr int measureMode = 1;
inline constexpr int audiobookTarget = 3;
inline constexpr int customTarget = 4;

// Target loudness in LUFS of the targets Podcast, Streaming, Broadcast and Audiobook.
inline constexpr float presetLufs[4] { -16.0f, -14.0f, -23.0f, -19.0f };
// True-peak ceilings in dBTP of the two "loudnessCeiling" choices.
inline constexpr float ceilingLimits[2] { -1.0f, -3.0f };
} // namespace Loudness
