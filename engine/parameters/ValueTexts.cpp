/*
 * Formats parameter values as display text and parses typed text back into plain values.
 * Formatters switch from one decimal to whole numbers, or between units, at the point where one
 * decimal would round to the next unit, so 9.96 shows as "10" rather than "10.0". Parsers read the
 * leading number with JUCE's readDoubleValue and scale it by a unit they find in the text.
 */
#include "engine/parameters/ValueTexts.h"

#include "engine/dynamics/LimiterPots.h"

#include <cmath>

namespace ValueTexts
{
namespace
{
// Below this distance from a slope of 1 the limiter's ratio reads as infinite.
constexpr float infiniteRatioSlopeTolerance = 0.004f;

// Round to tenths in single precision, halves away from zero; -0 would print as "-0.0".
float tenths (float value)
{
    // For example, -0.04 rounds to -0, which compares equal to 0 and is replaced.
    const auto rounded = std::round (10.0f * value) / 10.0f;
    return rounded == 0.0f ? 0.0f : rounded;
}

juce::String oneDecimal (float value)
{
    return juce::String ((double) value, 1);
}

juce::String rounded (float value)
{
    return juce::String (juce::roundToInt (value));
}

// readDoubleValue advances the pointer it is given, so it works on a copy.
float numberOf (const juce::String& text)
{
    auto characters = text.getCharPointer();
    return (float) juce::CharacterFunctions::readDoubleValue (characters);
}
} // namespace

juce::String signedDecibelsToText (float value, int)
{
    const auto r = tenths (value);
    // The plus goes only on positive rounded values, so 0.04 shows "0.0 dB", not "+0.0 dB".
    return (r > 0.0f ? "+" : "") + oneDecimal (r) + " dB";
}

juce::String decibelsToText (float value, int)
{
    return oneDecimal (tenths (value)) + " dB";
}

juce::String rangeToText (float value, int maximumLength)
{
    // From 59.95 the value would print as 60.0, the range's end, so every value shown at the
    // maximum reads FULL.
    if (value >= 59.95f)
        return "FULL";

    return decibelsToText (value, maximumLength);
}

juce::String percentToText (float value, int)
{
    return rounded (value) + "%";
}

juce::String frequencyToText (float value, int)
{
    // 999.5 would round to 1000 Hz, so from there kilohertz are used, and from 9950 whole
    // kilohertz: 12345 shows "12 kHz".
    if (value < 999.5f)
        return rounded (value) + " Hz";

    const auto kilohertz = value / 1000.0f;

    if (value < 9950.0f)
        return oneDecimal (kilohertz) + " kHz";

    return rounded (kilohertz) + " kHz";
}

juce::String ratioToText (float value, int)
{
    if (value < 9.95f)
        return oneDecimal (value) + ":1";

    return rounded (value) + ":1";
}

juce::String timeToText (float value, int)
{
    if (value < 9.95f)
        return oneDecimal (value) + " ms";

    if (value < 999.5f)
        return rounded (value) + " ms";

    // Seconds with two decimals, e.g. 1500 shows "1.50 s".
    return juce::String ((double) (value / 1000.0f), 2) + " s";
}

juce::String octavesToText (float value, int)
{
    return oneDecimal (value) + " oct";
}

juce::String lufsToText (float value, int)
{
    return oneDecimal (value) + " LUFS";
}

juce::String limiterRatioToText (float position, int)
{
    const auto slope = Voice::LimiterRatioPot::slope (position);
    const auto distanceFromLimiting = 1.0f - slope;

    if (std::abs (distanceFromLimiting) < infiniteRatioSlopeTolerance)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:1"));

    // The ratio is 1 / (1 - slope): slope 0.75 gives 4.0:1. A slope above 1 gives a negative
    // ratio, which is why the threshold compares its magnitude.
    const auto ratio = 1.0f / distanceFromLimiting;

    if (std::abs (ratio) < 9.95f)
        return oneDecimal (ratio) + ":1";

    return rounded (ratio) + ":1";
}

float textToNumber (const juce::String& text)
{
    return numberOf (text);
}

float textToFrequency (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    const auto number = numberOf (t);
    // A 'k' anywhere scales by 1000, so "2.5k" and "2.5 kHz" both give 2500.
    return t.containsChar ('k') ? number * 1000.0f : number;
}

float textToMilliseconds (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    const auto number = numberOf (t);
    // Text ending in s but not ms is seconds: "1.2 s" gives 1200, while "40 ms" and "40" stay 40.
    return t.endsWith ("s") && ! t.endsWith ("ms") ? number * 1000.0f : number;
}

float textToRange (const juce::String& text)
{
    // Any text starting with f, such as "FULL" as shown by rangeToText, gives 60, the range's end.
    if (text.trim().startsWithIgnoreCase ("f"))
        return 60.0f;

    return numberOf (text);
}
} // namespace ValueTexts
