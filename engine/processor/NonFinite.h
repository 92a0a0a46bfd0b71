#pragma once

#include "engine/processor/RunScan.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace Voice
{
// Replaces every NaN and infinity of a run with 0, leaving every finite sample as it is: a sample
// is non-finite exactly when its exponent bits are all set. A run that is all finite, as nearly
// every run is, is only read once by allFinite.
inline void zeroNonFinite (float* samples, int numSamples) noexcept
{
    if (allFinite (samples, numSamples))
        return;

    int i = 0;

#if defined(__SSE2__) || defined(_M_X64)
    const auto exponent = _mm_set1_epi32 (0x7f800000);

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (samples + i));
        const auto nonFinite = _mm_cmpeq_epi32 (_mm_and_si128 (x, exponent), exponent);

        if (_mm_movemask_epi8 (nonFinite) != 0)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (samples + i), _mm_andnot_si128 (nonFinite, x));
    }
#endif

    for (; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));

        if ((bits & 0x7f800000u) == 0x7f800000u)
            samples[i] = 0.0f;
    }
}
} // namespace Voice
