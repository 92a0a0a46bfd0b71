/*
 * Table-driven checks of the formatters that turn parameter values into display text and typed
 * text back into values, plus the limiter ratio pot's text along its travel. Each table row holds
 * a function pointer, an input and the exact expected result, together with a name used only in
 * the failure trace. One loop per table runs every row under SCOPED_TRACE, so a failing row is
 * reported by function and value.
 */
#include "engine/dynamics/LimiterPots.h"
#include "engine/parameters/ValueTexts.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One row for a value-to-text function; every row is called with 4 as the int argument.
struct ValueTextCase
{
    const char* function;
    juce::String (*toText) (float, int);
    float value;
    const char* expected;
};

TEST (ValueTexts, ValueToTextTable)
{
    using namespace ValueTexts;

    // The rows pin the switch points. Range reads FULL once it would round to 60.0, so 59.95
    // already shows FULL. Frequency turns to kHz when whole hertz would reach 1000 (999.5 gives
    // 1.0 kHz), then drops its decimal when tenths reach 10 (9950 gives 10 kHz). Percent and ratio
    // send halves to the even neighbour: 30.5 gives 30, 31.5 gives 32, 12.5 gives 12:1. Time moves
    // to seconds with two decimals at 999.5 ms.
    const std::vector<ValueTextCase> cases {
        { "signedDecibels", signedDecibelsToText, 0.04f, "0.0 dB" },
        // -0.04 rounds to -0, which must not print as "-0.0".
        { "signedDecibels", signedDecibelsToText, -0.04f, "0.0 dB" },
        { "signedDecibels", signedDecibelsToText, 0.06f, "+0.1 dB" },
        { "signedDecibels", signedDecibelsToText, 1.5f, "+1.5 dB" },
        { "signedDecibels", signedDecibelsToText, -3.0f, "-3.0 dB" },
        { "signedDecibels", signedDecibelsToText, 24.0f, "+24.0 dB" },
        // Tenths round halves away from zero, unlike roundToInt.
        { "signedDecibels", signedDecibelsToText, 0.25f, "+0.3 dB" },
        { "signedDecibels", signedDecibelsToText, -0.05f, "-0.1 dB" },
        { "decibels", decibelsToText, -40.0f, "-40.0 dB" },
        { "decibels", decibelsToText, -0.04f, "0.0 dB" },
        { "decibels", decibelsToText, -2.25f, "-2.3 dB" },
        { "range", rangeToText, 20.0f, "20.0 dB" },
        { "range", rangeToText, 59.9f, "59.9 dB" },
        { "range", rangeToText, 59.95f, "FULL" },
        { "range", rangeToText, 60.0f, "FULL" },
        { "percent", percentToText, 30.0f, "30%" },
        { "percent", percentToText, 30.5f, "30%" },
        { "percent", percentToText, 31.5f, "32%" },
        { "frequency", frequencyToText, 120.0f, "120 Hz" },
        { "frequency", frequencyToText, 999.4f, "999 Hz" },
        { "frequency", frequencyToText, 999.5f, "1.0 kHz" },
        { "frequency", frequencyToText, 5000.0f, "5.0 kHz" },
        { "frequency", frequencyToText, 9949.0f, "9.9 kHz" },
        { "frequency", frequencyToText, 9950.0f, "10 kHz" },
        { "frequency", frequencyToText, 22000.0f, "22 kHz" },
        { "ratio", ratioToText, 2.5f, "2.5:1" },
        { "ratio", ratioToText, 9.94f, "9.9:1" },
        { "ratio", ratioToText, 9.95f, "10:1" },
        { "ratio", ratioToText, 12.5f, "12:1" },
        { "ratio", ratioToText, 20.0f, "20:1" },
        { "time", timeToText, 5.0f, "5.0 ms" },
        { "time", timeToText, 9.94f, "9.9 ms" },
        { "time", timeToText, 9.95f, "10 ms" },
        { "time", timeToText, 16.293333f, "16 ms" },
        { "time", timeToText, 141.47f, "141 ms" },
        { "time", timeToText, 999.4f, "999 ms" },
        { "time", timeToText, 999.5f, "1.00 s" },
        { "time", timeToText, 2000.0f, "2.00 s" },
        { "octaves", octavesToText, 1.0f, "1.0 oct" },
        { "octaves", octavesToText, 0.3f, "0.3 oct" },
        { "lufs", lufsToText, -18.0f, "-18.0 LUFS" },
    };

    for (const auto& c : cases)
    {
        // Prints the input with three decimals, so rows with nearby values such as 9.94 and 9.95
        // can be told apart.
        SCOPED_TRACE (juce::String (c.function) + " of " + juce::String (c.value, 3));
        EXPECT_EQ (c.toText (c.value, 4).toStdString(), c.expected);
    }
}

struct TextValueCase
{
    const char* function;
    float (*toValue) (const juce::String&);
    const char* text;
    float expected;
};

TEST (ValueTexts, TextToValueTable)
{
    using namespace ValueTexts;

    // Parsing skips spaces and a leading plus sign and accepts exponents. Anything unreadable or
    // empty gives 0. Suffixes are case-insensitive: k multiplies by 1000, s multiplies by 1000 for
    // time, and ms or no suffix leaves the number as it is. Any of " full ", "FULL" or "f" means
    // 60.
    const std::vector<TextValueCase> cases {
        { "number", textToNumber, "-3.5 dB", -3.5f },
        { "number", textToNumber, "  +6", 6.0f },
        { "number", textToNumber, "1e1", 10.0f },
        { "number", textToNumber, "abc", 0.0f },
        { "number", textToNumber, "", 0.0f },
        { "frequency", textToFrequency, "2k", 2000.0f },
        { "frequency", textToFrequency, "2.5 kHz", 2500.0f },
        { "frequency", textToFrequency, " 2.5K ", 2500.0f },
        { "frequency", textToFrequency, "800 Hz", 800.0f },
        { "frequency", textToFrequency, "800", 800.0f },
        { "frequency", textToFrequency, "abc", 0.0f },
        { "milliseconds", textToMilliseconds, "2 s", 2000.0f },
        { "milliseconds", textToMilliseconds, "1.5 S ", 1500.0f },
        { "milliseconds", textToMilliseconds, "2 ms", 2.0f },
        { "milliseconds", textToMilliseconds, "20 MS", 20.0f },
        { "milliseconds", textToMilliseconds, "20", 20.0f },
        { "range", textToRange, " full ", 60.0f },
        { "range", textToRange, "FULL", 60.0f },
        { "range", textToRange, "f", 60.0f },
        { "range", textToRange, "20 dB", 20.0f },
        { "range", textToRange, "abc", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.function) + " of \"" + c.text + "\"");
        // Exact float equality holds because every expected value here can be represented exactly.
        EXPECT_EQ (c.toValue (c.text), c.expected);
    }
}

TEST (ValueTexts, LimiterRatioTextAtTheEndsAndAtLimiting)
{
    using ValueTexts::limiterRatioToText;

    // The text expected at the pot's limiting position, built from UTF-8 bytes so it compares as
    // the same juce::String.
    const auto infinity = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:1"));

    EXPECT_EQ (limiterRatioToText (0.0f, 8), "1.0:1");
    EXPECT_EQ (limiterRatioToText (Voice::LimiterRatioPot::positionForText ("inf"), 8), infinity);
    // Position 0 reads 1.0:1 and position 1 reads -1.0:1; the limiting point lies between them.
    EXPECT_EQ (limiterRatioToText (1.0f, 8), "-1.0:1");
    // Outside the pot's travel the text is that of the nearer end.
    EXPECT_EQ (limiterRatioToText (-0.5f, 8), "1.0:1");
    EXPECT_EQ (limiterRatioToText (1.5f, 8), "-1.0:1");
}

TEST (ValueTexts, LimiterRatioTextAlongTheLaw)
{
    // Along the law the ratio climbs (1.7, 2.5, 4.1, then 19 at 0.75), passes the limiting point,
    // and comes back negative (-4.0 at 0.9). Ratios of 10 and above print without a decimal.
    const std::vector<std::pair<float, const char*>> cases {
        { 0.1f, "1.7:1" },
        { 0.25f, "2.5:1" },
        { 0.5f, "4.1:1" },
        { 0.75f, "19:1" },
        { 0.9f, "-4.0:1" },
    };

    for (const auto& [position, expected] : cases)
    {
        SCOPED_TRACE (position);
        EXPECT_EQ (ValueTexts::limiterRatioToText (position, 8).toStdString(), expected);
    }
}

TEST (ValueTexts, LimiterRatioTextOfTypedRatioReadsBack)
{
    const std::vector<std::pair<const char*, const char*>> cases {
        { "4", "4.0:1" },
        { "4:1", "4.0:1" },
        { "2", "2.0:1" },
        { "8.5", "8.5:1" },
        { "20", "20:1" },
        { "-2", "-2.0:1" },
        { "-4", "-4.0:1" },
        { "-1", "-1.0:1" },
    };

    for (const auto& [typed, expected] : cases)
    {
        SCOPED_TRACE (typed);
        // Typed text goes to a pot position and back to text. "4" and "4:1" land on the same
        // position, and negative ratios land past the limiting point.
        const auto position = Voice::LimiterRatioPot::positionForText (typed);
        EXPECT_EQ (ValueTexts::limiterRatioToText (position, 8).toStdString(), expected);
    }
}
} // namespace
