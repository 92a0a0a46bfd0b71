#pragma once

#include <juce_core/juce_core.h>

// The texts hosts and editors show for parameter values, and the parses of typed text.
// Each value-to-text function ignores the maximum length JUCE passes.
namespace ValueTexts
{
juce::String signedDecibelsToText (float value, int maximumLength);
juce::String decibelsToText (float value, int maximumLength);
juce::String rangeToText (float value, int maximumLength);
juce::String percentToText (float value, int maximumLength);
juce::String frequencyToText (float value, int maximumLength);
juce::String ratioToText (float value, int maximumLength);
juce::String timeToText (float value, int maximumLength);
juce::String octavesToText (float value, int maximumLength);
juce::String lufsToText (float value, int maximumLength);

// Text of the limiter's ratio control, whose value is a potentiometer position 0..1.
juce::String limiterRatioToText (float position, int maximumLength);

float textToNumber (const juce::String& text);
float textToFrequency (const juce::String& text);
float textToMilliseconds (const juce::String& text);
float textToRange (const juce::String& text);
} // namespace ValueTexts
