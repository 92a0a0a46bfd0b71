#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define VOICE_FLOAT_QUAD_SSE 1
 #include <emmintrin.h>
#else
 #define VOICE_FLOAT_QUAD_SSE 0
 #include <cmath>
#endif

namespace Voice
{
// Four floats worked on together. Every operation is the plain IEEE single-precision operation
// on each lane, so a lane gives bit for bit what the same scalar code gives.
struct FloatQuad
{
#if VOICE_FLOAT_QUAD_SSE
    __m128 v;

    static FloatQuad of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    static FloatQuad all (float x) noexcept { return { _mm_set1_ps (x) }; }
    static FloatQuad load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    float first() const noexcept { return _mm_cvtss_f32 (v); }
    float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend FloatQuad operator+ (FloatQuad a, FloatQuad b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend FloatQuad operator- (FloatQuad a, FloatQuad b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend FloatQuad operator* (FloatQuad a, FloatQuad b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend FloatQuad operator/ (FloatQuad a, FloatQuad b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

    static FloatQuad abs (FloatQuad a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
    // The magnitude of a with the sign of b.
    static FloatQuad withSignOf (FloatQuad a, FloatQuad b) noexcept
    {
        const auto sign = _mm_set1_ps (-0.0f);
        return { _mm_or_ps (_mm_andnot_ps (sign, a.v), _mm_and_ps (sign, b.v)) };
    }
    // True when every lane is within +-limit (a NaN is not).
    static bool allWithin (FloatQuad a, float limit) noexcept
    {
        return _mm_movemask_ps (_mm_cmple_ps (abs (a).v, _mm_set1_ps (limit))) == 15;
    }

    // True when some lane is at least limit (a NaN is not).
    static bool anyAtLeast (FloatQuad a, float limit) noexcept
    {
        return _mm_movemask_ps (_mm_cmpge_ps (a.v, _mm_set1_ps (limit))) != 0;
    }

    // { a0, a1, a0, a1 } and { a2, a3, a2, a3 }
    static FloatQuad lowPair (FloatQuad a) noexcept { return { _mm_movelh_ps (a.v, a.v) }; }
    static FloatQuad highPair (FloatQuad a) noexcept { return { _mm_movehl_ps (a.v, a.v) }; }
    // { a0, a1, b0, b1 } and { a0, a1, b2, b3 }
    static FloatQuad lowPairs (FloatQuad a, FloatQuad b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
    static FloatQuad lowThenHigh (FloatQuad a, FloatQuad b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 1, 0)) }; }
#else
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
    friend FloatQuad operator/ (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0] / b.v[0], a.v[1] / b.v[1], a.v[2] / b.v[2], a.v[3] / b.v[3] } }; }

    static FloatQuad abs (FloatQuad a) noexcept { return { { std::abs (a.v[0]), std::abs (a.v[1]), std::abs (a.v[2]), std::abs (a.v[3]) } }; }
    static FloatQuad withSignOf (FloatQuad a, FloatQuad b) noexcept
    {
        return { { std::copysign (a.v[0], b.v[0]), std::copysign (a.v[1], b.v[1]), std::copysign (a.v[2], b.v[2]), std::copysign (a.v[3], b.v[3]) } };
    }
    static bool allWithin (FloatQuad a, float limit) noexcept
    {
        return std::abs (a.v[0]) <= limit && std::abs (a.v[1]) <= limit && std::abs (a.v[2]) <= limit && std::abs (a.v[3]) <= limit;
    }

    static bool anyAtLeast (FloatQuad a, float limit) noexcept
    {
        return a.v[0] >= limit || a.v[1] >= limit || a.v[2] >= limit || a.v[3] >= limit;
    }

    static FloatQuad lowPair (FloatQuad a) noexcept { return { { a.v[0], a.v[1], a.v[0], a.v[1] } }; }
    static FloatQuad highPair (FloatQuad a) noexcept { return { { a.v[2], a.v[3], a.v[2], a.v[3] } }; }
    static FloatQuad lowPairs (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
    static FloatQuad lowThenHigh (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0], a.v[1], b.v[2], b.v[3] } }; }
#endif
};

#if VOICE_FLOAT_QUAD_SSE
namespace detail
{
// 2^v for two doubles: v = n + f with n whole and |f| <= 0.5; e^(f ln 2) from its series to
// x^9 (error below 1e-11), in Estrin's order to keep the chain short. v is held to +-1000 so
// that 2^n stays a normal double; a NaN stays a NaN.
inline __m128d powersOfTwo (__m128d v) noexcept
{
    const auto term = [] (double c) { return _mm_set1_pd (c); };
    v = _mm_min_pd (term (1000.0), _mm_max_pd (term (-1000.0), v));
    const auto shifter = term (6755399441055744.0); // 1.5 * 2^52: adding it rounds to a whole number
    const auto shifted = _mm_add_pd (v, shifter);
    const auto whole = _mm_sub_pd (shifted, shifter);
    const auto x = _mm_mul_pd (_mm_sub_pd (v, whole), term (0.69314718055994530942));

    const auto x2 = _mm_mul_pd (x, x);
    const auto x4 = _mm_mul_pd (x2, x2);
    const auto x8 = _mm_mul_pd (x4, x4);
    const auto p01 = _mm_add_pd (term (1.0), x);
    const auto p23 = _mm_add_pd (term (1.0 / 2.0), _mm_mul_pd (term (1.0 / 6.0), x));
    const auto p45 = _mm_add_pd (term (1.0 / 24.0), _mm_mul_pd (term (1.0 / 120.0), x));
    const auto p67 = _mm_add_pd (term (1.0 / 720.0), _mm_mul_pd (term (1.0 / 5040.0), x));
    const auto p89 = _mm_add_pd (term (1.0 / 40320.0), _mm_mul_pd (term (1.0 / 362880.0), x));
    const auto p03 = _mm_add_pd (p01, _mm_mul_pd (x2, p23));
    const auto p47 = _mm_add_pd (p45, _mm_mul_pd (x2, p67));
    const auto p = _mm_add_pd (_mm_add_pd (p03, _mm_mul_pd (x4, p47)), _mm_mul_pd (x8, p89));

    // The whole part sits in the low bits of the shifted value; moved into the exponent field
    // it makes 2^n.
    const auto scale = _mm_slli_epi64 (_mm_add_epi64 (_mm_castpd_si128 (shifted), _mm_set1_epi64x (1023)), 52);
    return _mm_mul_pd (p, _mm_castsi128_pd (scale));
}

// 2^v for two doubles with |v| < 1000: a shorter form of powersOfTwo for results rounded to
// float. A degree-8 polynomial through the Chebyshev nodes on [-0.5, 0.5] (error below 1e-13,
// far under a float's rounding step), in Estrin's order to keep the chain short.
inline __m128d powersOfTwoForFloat (__m128d v) noexcept
{
    const auto term = [] (double c) { return _mm_set1_pd (c); };
    const auto shifter = term (6755399441055744.0);
    const auto shifted = _mm_add_pd (v, shifter);
    const auto f = _mm_sub_pd (v, _mm_sub_pd (shifted, shifter));
    const auto pair = [f, term] (double c0, double c1) { return _mm_add_pd (term (c0), _mm_mul_pd (term (c1), f)); };

    const auto f2 = _mm_mul_pd (f, f);
    const auto f4 = _mm_mul_pd (f2, f2);
    const auto p01 = pair (1.0, 0.6931471805459335);
    const auto p23 = pair (0.2402265069581299, 0.05550410941205933);
    const auto p45 = pair (0.009618129159402558, 0.0013333450568000645);
    const auto p67 = pair (0.00015403455852453838, 1.5310079402249296e-05);
    const auto p03 = _mm_add_pd (p01, _mm_mul_pd (f2, p23));
    const auto p47 = _mm_add_pd (p45, _mm_mul_pd (f2, p67));
    const auto p48 = _mm_add_pd (p47, _mm_mul_pd (f4, term (1.3255224878668817e-06)));
    const auto p = _mm_add_pd (p03, _mm_mul_pd (f4, p48));

    const auto scale = _mm_slli_epi64 (_mm_add_epi64 (_mm_castpd_si128 (shifted), _mm_set1_epi64x (1023)), 52);
    return _mm_mul_pd (p, _mm_castsi128_pd (scale));
}
} // namespace detail
#endif

// 2^(factor x) for each lane, worked out in double precision and rounded once to float: within
// float rounding of the library's exp2f, expf or powf on the same float argument.
inline FloatQuad powersOfTwoTimes (FloatQuad x, double factor) noexcept
{
#if VOICE_FLOAT_QUAD_SSE
    const auto f = _mm_set1_pd (factor);
    const auto low = detail::powersOfTwo (_mm_mul_pd (_mm_cvtps_pd (x.v), f));
    const auto high = detail::powersOfTwo (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (x.v, x.v)), f));
    return { _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)) };
#else
    float lanes[4];
    x.store (lanes);

    for (auto& lane : lanes)
        lane = (float) std::exp2 (factor * (double) lane);

    return FloatQuad::load (lanes);
#endif
}

// e^x for each lane with x >= 0, within float rounding of the library's expf: worked out in
// double precision and rounded once. Beyond 88 (where expf would overflow) it gives e^88; a NaN stays a NaN.
inline FloatQuad exponentials (FloatQuad x) noexcept
{
#if VOICE_FLOAT_QUAD_SSE
    // Min keeps its second operand when either is a NaN.
    const auto limited = _mm_min_ps (_mm_set1_ps (88.0f), x.v);
    const auto log2e = _mm_set1_pd (1.44269504088896340736);
    const auto low = detail::powersOfTwoForFloat (_mm_mul_pd (_mm_cvtps_pd (limited), log2e));
    const auto high = detail::powersOfTwoForFloat (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (limited, limited)), log2e));
    return { _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)) };
#else
    float lanes[4];
    x.store (lanes);

    for (auto& lane : lanes)
        lane = lane > 88.0f ? (float) std::exp (88.0) : (float) std::exp ((double) lane);

    return FloatQuad::load (lanes);
#endif
}
} // namespace Voice
