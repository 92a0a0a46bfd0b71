/*
 * Checks a boolean host parameter whose values snap to 0 or 1: its default, how it describes
 * itself to hosts, how in-between and out-of-range values read back, how text is parsed and
 * printed, and how its two replaceable text callbacks take over both directions.
 */
#include "engine/parameters/SnappedBool.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST (SnappedBool, StartsAtItsDefault)
{
    const pelk::SnappedBool on (juce::ParameterID ("inputOn", 1), "Input On", true);
    const pelk::SnappedBool off (juce::ParameterID ("deEsserListen", 1), "De-Esser Listen", false);

    // Both the current and the default value are exactly 1 or 0, never an in-between value.
    EXPECT_EQ (on.getValue(), 1.0f);
    EXPECT_EQ (on.getDefaultValue(), 1.0f);
    EXPECT_EQ (off.getValue(), 0.0f);
    EXPECT_EQ (off.getDefaultValue(), 0.0f);
}

TEST (SnappedBool, DescribesItselfToHostsAsABoolean)
{
    const pelk::SnappedBool parameter (juce::ParameterID ("inputOn", 1), "Input On", true);

    EXPECT_TRUE (parameter.isBoolean());
    EXPECT_TRUE (parameter.isDiscrete());
    // Two steps with an interval of 1 over the range 0 to 1 leave only the two ends reachable.
    EXPECT_EQ (parameter.getNumSteps(), 2);
    EXPECT_EQ (parameter.getNormalisableRange().start, 0.0f);
    EXPECT_EQ (parameter.getNormalisableRange().end, 1.0f);
    EXPECT_EQ (parameter.getNormalisableRange().interval, 1.0f);
    EXPECT_EQ (parameter.getParameterID(), "inputOn");
    EXPECT_EQ (parameter.getVersionHint(), 1);
}

TEST (SnappedBool, InBetweenValuesReadBackAsZeroOrOne)
{
    // The split falls at 0.5, so 0.49 reads as 0 and 0.5 as 1; -1 and 2 land on the nearer end.
    const std::vector<std::pair<float, float>> cases {
        { 0.49f, 0.0f }, { 0.5f, 1.0f }, { 0.3f, 0.0f }, { 0.7f, 1.0f },
        { 0.0f, 0.0f },  { 1.0f, 1.0f }, { -1.0f, 0.0f }, { 2.0f, 1.0f },
    };

    pelk::SnappedBool parameter (juce::ParameterID ("inputOn", 1), "Input On", true);

    for (const auto& [set, expected] : cases)
    {
        SCOPED_TRACE (set);
        parameter.setValue (set);
        EXPECT_EQ (parameter.getValue(), expected);
    }
}

TEST (SnappedBool, ValueForText)
{
    // By these cases, yes, on and true in any case, with blanks trimmed, give 1. A leading integer
    // after blanks and a sign gives 1 when it is non-zero, even with text after it. 0.7 gives 0
    // because its integer part is 0. Other words, and a word with more text after it such as
    // onward or yes please, give 0.
    const std::vector<std::pair<const char*, float>> cases {
        { "yes", 1.0f },
        { "YES", 1.0f },
        { "on", 1.0f },
        { " ON ", 1.0f },
        { "true", 1.0f },
        { "True", 1.0f },
        { "2", 1.0f },
        { "-3", 1.0f },
        { "+5", 1.0f },
        { " \t\n7 apples", 1.0f },
        { "0000001", 1.0f },
        { "0.7", 0.0f },
        { "0", 0.0f },
        { "0000", 0.0f },
        { "-0", 0.0f },
        { "off", 0.0f },
        { "false", 0.0f },
        { "onward", 0.0f },
        { "yes please", 0.0f },
        { "abc", 0.0f },
        { "", 0.0f },
        // A digit string too long for an int is still a non-zero integer.
        { "99999999999999999999", 1.0f },
        { "-99999999999999999999", 1.0f },
        { "2147483648", 1.0f },
        { "-2147483648", 1.0f },
        { "00000000000000000000", 0.0f },
    };

    const pelk::SnappedBool parameter (juce::ParameterID ("inputOn", 1), "Input On", false);

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (parameter.getValueForText (text), expected);
    }
}

TEST (SnappedBool, Text)
{
    const pelk::SnappedBool parameter (juce::ParameterID ("inputOn", 1), "Input On", true);

    // Text uses the same 0.5 split as setValue.
    EXPECT_EQ (parameter.getText (0.0f, 8), "Off");
    EXPECT_EQ (parameter.getText (0.49f, 8), "Off");
    EXPECT_EQ (parameter.getText (0.5f, 8), "On");
    EXPECT_EQ (parameter.getText (1.0f, 8), "On");
}

TEST (SnappedBool, CustomTextFunctionsTakeOver)
{
    pelk::SnappedBool parameter (juce::ParameterID ("inputOn", 1), "Input On", true);

    int lengthSeen = 0;
    // The callback receives the maximum length passed to getText, so the test records it.
    parameter.stringFromBool = [&lengthSeen] (bool state, int maximumLength)
    {
        lengthSeen = maximumLength;
        return juce::String (state ? "Engaged" : "Bypassed");
    };
    parameter.boolFromString = [] (const juce::String& text) { return text == "Engaged"; };

    // 0.6 is snapped to true before the callback sees it, and 0.4 to false.
    EXPECT_EQ (parameter.getText (0.6f, 5), "Engaged");
    EXPECT_EQ (lengthSeen, 5);
    EXPECT_EQ (parameter.getText (0.4f, 5), "Bypassed");
    EXPECT_EQ (parameter.getValueForText ("Engaged"), 1.0f);
    // The parse function replaces the built-in one entirely, numbers and words included.
    EXPECT_EQ (parameter.getValueForText ("1"), 0.0f);
    EXPECT_EQ (parameter.getValueForText ("on"), 0.0f);
}
} // namespace
