#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #include <xmmintrin.h>
#endif

namespace Voice
{
// Whether every sample of a run is finite: x * 0 is 0 for a finite x and NaN for an infinity or a
// NaN, and a NaN stays in a sum, so four sums of those products answer for the whole run, sixteen
// samples at a time without a branch between them.
inline bool allFinite (const float* samples, int numSamples) noexcept
{
    int i = 0;

#if defined(__SSE2__) || defined(_M_X64)
    const auto zero = _mm_setzero_ps();
    __m128 sums[4] { zero, zero, zero, zero };

    for (; i + 16 <= numSamples; i += 16)
        for (int k = 0; k < 4; ++k)
            sums[k] = _mm_add_ps (sums[k], _mm_mul_ps (_mm_loadu_ps (samples + i + 4 * k), zero));

    for (; i + 4 <= numSamples; i += 4)
        sums[0] = _mm_add_ps (sums[0], _mm_mul_ps (_mm_loadu_ps (samples + i), zero));

    const auto sum = _mm_add_ps (_mm_add_ps (sums[0], sums[1]), _mm_add_ps (sums[2], sums[3]));

    if (_mm_movemask_ps (_mm_cmpunord_ps (sum, sum)) != 0)
        return false;
#endif

    auto rest = 0.0f;

    for (; i < numSamples; ++i)
        rest += samples[i] * 0.0f;

    return rest == 0.0f;
}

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
