/*
 * Picks at compile time how FloatQuad holds its four lanes: one SSE2 register where the target has
 * SSE2, otherwise a plain array of four floats. Both branches offer the same construction, load,
 * store, lane reads, lane-wise arithmetic and pair shuffles, with lanes in the same order, so
 * calling code does not change with the target. The shuffles copy two-lane halves between quads,
 * such as a pair into both halves or the low half of one quad beside the high half of another.
 */
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 // GCC and Clang define __SSE2__ when they target SSE2; MSVC has it on every x64 build and shows
 // it on 32-bit x86 with _M_IX86_FP of 2 or more.
 #define VOICE_FLOAT_QUAD_SSE 1
 #include <emmintrin.h>
#else
 // Any other target gets the four-float array further down.
 #define VOICE_FLOAT_QUAD_SSE 0
#endif

namespace Voice
{
// Four floats worked on together. Every operation is the plain IEEE single-precision operation
// on each lane, so a lane gives bit for bit what the same scalar code gives.
struct FloatQuad
{
#if VOICE_FLOAT_QUAD_SSE
    // Loads and stores go through the unaligned intrinsics, so the memory callers pass needs no
    // 16-byte alignment.
    __m128 v;

    // _mm_setr_ps puts a in lane 0 up to d in lane 3, the same order as the array branch;
    // _mm_set_ps would reverse them.
    static FloatQuad of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    static FloatQuad all (float x) noexcept { return { _mm_set1_ps (x) }; }
    static FloatQuad load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    // Lane 0 is read directly; second() first copies lane 1 into every lane with the selector (1,
    // 1, 1, 1), then reads lane 0.
    float first() const noexcept { return _mm_cvtss_f32 (v); }
    float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend FloatQuad operator+ (FloatQuad a, FloatQuad b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend FloatQuad operator- (FloatQuad a, FloatQuad b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend FloatQuad operator* (FloatQuad a, FloatQuad b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

    // { a0, a1, a0, a1 } and { a2, a3, a2, a3 }
    static FloatQuad lowPair (FloatQuad a) noexcept { return { _mm_movelh_ps (a.v, a.v) }; }
    // _mm_movehl_ps (a, a) moves a's upper half into the lower half and keeps the upper half,
    // giving { a2, a3, a2, a3 }.
    static FloatQuad highPair (FloatQuad a) noexcept { return { _mm_movehl_ps (a.v, a.v) }; }
    // { a0, a1, b0, b1 } and { a0, a1, b2, b3 }
    static FloatQuad lowPairs (FloatQuad a, FloatQuad b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
    // The selector _MM_SHUFFLE (3, 2, 1, 0) takes the two low result lanes from the first
    // operand's lanes 0 and 1 and the two high ones from the second operand's lanes 2 and 3,
    // giving { a0, a1, b2, b3 }.
    static FloatQuad lowThenHigh (FloatQuad a, FloatQuad b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 1, 0)) }; }
#else
    // Each operation below is written out one lane at a time and gives the same lanes as the
    // matching SSE2 operation above.
    float v[4];

    static FloatQuad of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    static FloatQuad all (float x) noexcept { return { { x, x, x, x } }; }
    static FloatQuad load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    void store (float* p) const noexcept { for (int i = 0; i < 4; ++i) p[i] = v[i]; }
    float first() const noexcept { return v[0]; }
    float second() const noexcept { return v[1]; }

    friend FloatQuad operator+ (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } }; }
    friend FloatQuad operator- (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } }; }
    friend FloatQuad operator* (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } }; }

    static FloatQuad lowPair (FloatQuad a) noexcept { return { { a.v[0], a.v[1], a.v[0], a.v[1] } }; }
    static FloatQuad highPair (FloatQuad a) noexcept { return { { a.v[2], a.v[3], a.v[2], a.v[3] } }; }
    static FloatQuad lowPairs (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
    static FloatQuad lowThenHigh (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0], a.v[1], b.v[2], b.v[3] } }; }
#endif
};
} // namespace Voice
