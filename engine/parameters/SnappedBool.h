#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace pelk
{
// An on/off parameter that stores a true bool: a host or attachment that sets an in-between
// value reads back 0 or 1, never the in-between value.
class SnappedBool : public juce::RangedAudioParameter
{
public:
    SnappedBool (const juce::ParameterID& parameterID,
                 const juce::String& parameterName,
                 bool defaultState,
                 const juce::AudioProcessorParameterWithIDAttributes& attributes = {});

    ~SnappedBool() override;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    std::atomic<bool> value;
    bool defaultValue;
    std::function<juce::String (bool, int)> stringFromBool;
    std::function<bool (const juce::String&)> boolFromString;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnappedBool)
};
} // namespace pelk
