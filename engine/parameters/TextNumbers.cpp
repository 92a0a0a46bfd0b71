/*
 * Implements leadingInteger over the raw UTF-8 bytes, accumulating digits in a long long that is
 * capped at one past the int maximum.
 */
#include "engine/parameters/TextNumbers.h"

#include <limits>

namespace
{
bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

int leadingInteger (const juce::String& text) noexcept
{
    auto* p = text.toRawUTF8();

    while (isBlank (*p))
        ++p;

    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // One past the int maximum lets "-2147483648" reach the int minimum exactly, and because
    // magnitude never exceeds it, magnitude * 10 + 9 stays far inside long long.
    constexpr auto limit = (long long) std::numeric_limits<int>::max() + 1;
    long long magnitude = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = juce::jmin (limit, magnitude * 10 + (*p - '0'));

    const auto value = negative ? -magnitude : magnitude;
    // A capped positive value such as from "99999999999" clamps to the int maximum.
    return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(),
                               (long long) std::numeric_limits<int>::max(),
                               value);
}
