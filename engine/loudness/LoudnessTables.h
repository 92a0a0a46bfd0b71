#pragma once

namespace Loudness
{
// Target loudness in LUFS of the targets Podcast, Streaming, Broadcast and Audiobook.
inline constexpr float presetLufs[4] { -16.0f, -14.0f, -23.0f, -19.0f };
// True-peak ceilings in dBTP of the two "loudnessCeiling" choices.
inline constexpr float ceilingLimits[2] { -1.0f, -3.0f };
} // namespace Loudness
