/*
 * Implements SnappedBool: the atomic holds only a bool, so every normalised value set is
 * thresholded at 0.5 on the way in and reads back as exactly 0 or 1. Text conversion uses the
 * optional callbacks when set, and its own words and numbers otherwise.
 */
#include "engine/parameters/SnappedBool.h"

#include "engine/parameters/TextNumbers.h"

namespace pelk
{
SnappedBool::SnappedBool (const juce::ParameterID& parameterID,
                          const juce::String& parameterName,
                          bool defaultState,
                          const juce::AudioProcessorParameterWithIDAttributes& attributes)
    : juce::RangedAudioParameter (parameterID, parameterName, attributes),
      value (defaultState),
      defaultValue (defaultState)
{
}

SnappedBool::~SnappedBool() = default;

float SnappedBool::getValue() const
{
    return value.load() ? 1.0f : 0.0f;
}

void SnappedBool::setValue (float newValue)
{
    // Values from 0.5 up switch on: 0.49 reads back 0, 0.5 reads back 1.
    value.store (newValue >= 0.5f);
}

float SnappedBool::getDefaultValue() const
{
    return defaultValue ? 1.0f : 0.0f;
}

int SnappedBool::getNumSteps() const
{
    return 2;
}

bool SnappedBool::isDiscrete() const
{
    return true;
}

bool SnappedBool::isBoolean() const
{
    return true;
}

juce::String SnappedBool::getText (float normalisedValue, int maximumLength) const
{
    const auto on = normalisedValue >= 0.5f;

    if (stringFromBool)
        return stringFromBool (on, maximumLength);

    return on ? "On" : "Off";
}

float SnappedBool::getValueForText (const juce::String& text) const
{
    if (boolFromString)
        return boolFromString (text) ? 1.0f : 0.0f;

    // Any nonzero leading integer means on, so "1", "-3" and "2 dB" all switch on; "0" and words
    // fall through.
    if (leadingInteger (text) != 0)
        return 1.0f;

    const auto trimmed = text.trim();

    // The words are matched whole after trimming and ignoring case; any other text, the empty
    // string included, means off.
    for (const auto* word : { "on", "true", "yes" })
        if (trimmed.equalsIgnoreCase (word))
            return 1.0f;

    return 0.0f;
}

const juce::NormalisableRange<float>& SnappedBool::getNormalisableRange() const
{
    return range;
}
} // namespace pelk
