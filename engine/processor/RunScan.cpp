#include "engine/processor/RunScan.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
 #include <immintrin.h>
 #define VOICE_SCAN_SSE 1
#else
 #define VOICE_SCAN_SSE 0
#endif

// GCC and Clang compile a function for AVX on request and tell at run time whether it is there.
#if VOICE_SCAN_SSE && (defined(__GNUC__) || defined(__clang__))
 #define VOICE_SCAN_AVX 1
#else
 #define VOICE_SCAN_AVX 0
#endif

namespace Voice
{
namespace
{
// x * 0 is 0 for a finite x and NaN for an infinity or a NaN, and a NaN stays in a sum: so sums of
// those products answer for a whole run without a branch per sample.
bool restFinite (const float* samples, int from, int numSamples) noexcept
{
    auto rest = 0.0f;

    for (int i = from; i < numSamples; ++i)
        rest += samples[i] * 0.0f;

    return rest == 0.0f;
}

float restLargest (const float* samples, int from, int numSamples, float largest) noexcept
{
    for (int i = from; i < numSamples; ++i)
        largest = std::max (largest, std::abs (samples[i]));

    return largest;
}

#if VOICE_SCAN_AVX
__attribute__ ((target ("avx"))) bool allFiniteAvx (const float* samples, int numSamples) noexcept
{
    const auto zero = _mm256_setzero_ps();
    __m256 sums[4] { zero, zero, zero, zero };
    int i = 0;

    for (; i + 32 <= numSamples; i += 32)
        for (int k = 0; k < 4; ++k)
            sums[k] = _mm256_add_ps (sums[k], _mm256_mul_ps (_mm256_loadu_ps (samples + i + 8 * k), zero));

    for (; i + 8 <= numSamples; i += 8)
        sums[0] = _mm256_add_ps (sums[0], _mm256_mul_ps (_mm256_loadu_ps (samples + i), zero));

    const auto sum = _mm256_add_ps (_mm256_add_ps (sums[0], sums[1]), _mm256_add_ps (sums[2], sums[3]));

    if (_mm256_movemask_ps (_mm256_cmp_ps (sum, sum, _CMP_UNORD_Q)) != 0)
        return false;

    return restFinite (samples, i, numSamples);
}

__attribute__ ((target ("avx"))) float largestMagnitudeAvx (const float* samples, int numSamples) noexcept
{
    const auto signMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    __m256 lanes[4] { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };
    int i = 0;

    // maxps keeps its second operand when the first is NaN.
    for (; i + 32 <= numSamples; i += 32)
        for (int k = 0; k < 4; ++k)
            lanes[k] = _mm256_max_ps (_mm256_and_ps (_mm256_loadu_ps (samples + i + 8 * k), signMask), lanes[k]);

    for (; i + 8 <= numSamples; i += 8)
        lanes[0] = _mm256_max_ps (_mm256_and_ps (_mm256_loadu_ps (samples + i), signMask), lanes[0]);

    const auto wide = _mm256_max_ps (_mm256_max_ps (lanes[0], lanes[1]), _mm256_max_ps (lanes[2], lanes[3]));
    const auto narrow = _mm_max_ps (_mm256_castps256_ps128 (wide), _mm256_extractf128_ps (wide, 1));
    float lane[4];
    _mm_storeu_ps (lane, narrow);
    const auto largest = std::max (std::max (lane[0], lane[1]), std::max (lane[2], lane[3]));
    return restLargest (samples, i, numSamples, largest);
}

// Asked while static objects are built, which may be before the compiler's own start-up code has
// read the processor's features.
const bool hasAvx = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();
#endif
} // namespace

bool allFiniteBaseline (const float* samples, int numSamples) noexcept
{
    int i = 0;

#if VOICE_SCAN_SSE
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

    return restFinite (samples, i, numSamples);
}

float largestMagnitudeBaseline (const float* samples, int numSamples) noexcept
{
    auto largest = 0.0f;
    int i = 0;

#if VOICE_SCAN_SSE
    const auto signMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 lanes[4] { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };

    // maxps keeps its second operand when the first is NaN. Four running maxima, so that no
    // maximum waits for the one before it.
    for (; i + 16 <= numSamples; i += 16)
        for (int k = 0; k < 4; ++k)
            lanes[k] = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i + 4 * k), signMask), lanes[k]);

    for (; i + 4 <= numSamples; i += 4)
        lanes[0] = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i), signMask), lanes[0]);

    float lane[4];
    _mm_storeu_ps (lane, _mm_max_ps (_mm_max_ps (lanes[0], lanes[1]), _mm_max_ps (lanes[2], lanes[3])));
    largest = std::max (std::max (lane[0], lane[1]), std::max (lane[2], lane[3]));
#endif

    return restLargest (samples, i, numSamples, largest);
}

bool allFinite (const float* samples, int numSamples) noexcept
{
#if VOICE_SCAN_AVX
    if (hasAvx)
        return allFiniteAvx (samples, numSamples);
#endif

    return allFiniteBaseline (samples, numSamples);
}

float largestMagnitude (const float* samples, int numSamples) noexcept
{
#if VOICE_SCAN_AVX
    if (hasAvx)
        return largestMagnitudeAvx (samples, numSamples);
#endif

    return largestMagnitudeBaseline (samples, numSamples);
}
} // namespace Voice
