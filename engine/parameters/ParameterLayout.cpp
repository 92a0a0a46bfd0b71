/*
 * Builds the processor's parameter layout from the TARVIK_PARAMETERS table. Each row's third
 * column is evaluated here, with ValueTexts in scope, into a Maker that records the parameter's
 * kind and settings, and make turns that Maker into a JUCE parameter object. In a plug-in build
 * routeParameter puts exposed parameters into the layout and records each other one in held with a
 * fixed plain value; other builds add every parameter. Parameters are added in row order.
 */
#include "engine/processor/VoiceProcessor.h"

#include "engine/dynamics/Compressor.h"
#include "engine/dynamics/Expander.h"
#include "engine/dynamics/LimiterPots.h"
#include "engine/parameters/ParameterTable.h"
#include "engine/parameters/SnappedBool.h"
#include "engine/parameters/ValueTexts.h"

namespace
{
using TextFromValue = juce::String (*) (float, int);
using ValueFromText = float (*) (const juce::String&);

// How one row of the parameter table is made.
struct Maker
{
    // The kind picks the branch in make: only choice reads choices and defaultIndex, and only
    // number reads range, the two text functions and defaultValue.
    enum class Kind { onOff, bypass, choice, number };

    Kind kind;
    bool defaultOn = false;
    juce::StringArray choices {};
    int defaultIndex = 0;
    juce::NormalisableRange<float> range {};
    TextFromValue toText = nullptr;
    ValueFromText fromText = nullptr;
    float defaultValue = 0.0f;
};

// A stage switch or other on/off setting, stored as a true bool.
Maker onOff (bool defaultOn)
{
    return { Maker::Kind::onOff, defaultOn };
}

// The global bypass, which hosts know as JUCE's plain bool.
Maker bypassSwitch()
{
    return { Maker::Kind::bypass };
}

Maker choice (const juce::StringArray& choices, int defaultIndex)
{
    return { Maker::Kind::choice, false, choices, defaultIndex };
}

Maker number (const juce::NormalisableRange<float>& range, TextFromValue toText, ValueFromText fromText, float defaultValue)
{
    // The empty choices and zero index fill the earlier fields so that aggregate initialisation
    // reaches range and the text functions, which are declared after them.
    return { Maker::Kind::number, false, {}, 0, range, toText, fromText, defaultValue };
}

juce::NormalisableRange<float> linear (float start, float end, float step)
{
    return { start, end, step };
}

juce::NormalisableRange<float> skewed (float start, float end, float step, float centre)
{
    juce::NormalisableRange<float> range { start, end, step };
    // The centre value lands at the knob's middle position; for bandwidth, 1 oct sits halfway
    // along 0.3..4 instead of at 2.15.
    range.setSkewForCentre (centre);
    return range;
}

// Every EQ band's bandwidth and gain.
juce::NormalisableRange<float> bandwidth()
{
    return skewed (0.3f, 4.0f, 0.01f, 1.0f);
}

juce::NormalisableRange<float> bandGain()
{
    return linear (-15.0f, 15.0f, 0.1f);
}

// The knob moves -62 dB at position 0, -32 dB at the middle and -2 dB at the end, flatter in the middle.
juce::NormalisableRange<float> limiterThresholdLaw()
{
    // The three lambdas stand in for the range's own mapping, to plain value, to position and
    // snapping; the first two ignore the start and end they are passed.
    return { -62.0f, -2.0f,
             [] (float, float, float position) { return Voice::LimiterThresholdPot::fromPosition (position); },
             [] (float, float, float decibels) { return Voice::LimiterThresholdPot::toPosition (decibels); },
             [] (float start, float end, float decibels) { return Voice::LimiterThresholdPot::snap (start, end, decibels); } };
}

bool isExposed (const BuildConstants& build, const juce::String& parameterID)
{
    // A build with no exposes function exposes every parameter.
    return build.exposes == nullptr || build.exposes (build, parameterID);
}

std::unique_ptr<juce::RangedAudioParameter> make (const BuildConstants& build, const char* id, const char* name, const Maker& maker)
{
    const juce::ParameterID parameterID { id, 1 };

    switch (maker.kind)
    {
        case Maker::Kind::onOff:
        {
            // A plug-in starts with its own stage switched on.
            const auto ownSwitch = build.isPlugin() && isExposed (build, id) && juce::String (id).endsWith ("On");
            // For example, a plug-in build that exposes loudnessOn starts it on although its row
            // defaults off, while eqHighPass keeps its off default because its identifier does not
            // end in "On".
            return std::make_unique<pelk::SnappedBool> (parameterID, name, maker.defaultOn || ownSwitch);
        }

        case Maker::Kind::bypass:
            return std::make_unique<juce::AudioParameterBool> (parameterID, name, false);

        case Maker::Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (parameterID, name, maker.choices, maker.defaultIndex);

        case Maker::Kind::number:
            // Number parameters leave the switch and are built below.
            break;
    }

    // The function pointers are copied so the lambdas capture them by value; maker is bound to a
    // temporary in the add call and would dangle if captured by reference.
    const auto toText = maker.toText;
    const auto fromText = maker.fromText;
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withStringFromValueFunction ([toText] (float value, int length) { return toText (value, length); })
                                .withValueFromStringFunction ([fromText] (const juce::String& text) { return fromText (text); });
    return std::make_unique<juce::AudioParameterFloat> (parameterID, name, maker.range, maker.defaultValue, attributes);
}
} // namespace

void VoiceProcessor::routeParameter (const BuildConstants& buildConstants,
                                     juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                     std::vector<HeldValue>& held,
                                     std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    const auto id = parameter->getParameterID();

    if (isExposed (buildConstants, id))
    {
        layout.add (std::move (parameter));
        return;
    }

    // Holding every other stage's switch at 0 is what keeps those stages out of a plug-in.
    const auto value = id.endsWith ("On") ? 0.0f
                                          : parameter->convertFrom0to1 (parameter->getDefaultValue());
    // Any other unexposed parameter is held at its row default in plain units, e.g. inputTrim's
    // normalised 0.5 converts back to 0 dB. The parameter object itself is not kept and is
    // destroyed on return.
    held.push_back ({ id, value });
}

juce::AudioProcessorValueTreeState::ParameterLayout VoiceProcessor::createParameterLayout (const BuildConstants& buildConstants,
                                                                                          std::vector<HeldValue>& held)
{
    using namespace ValueTexts;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Only plug-in builds route parameters, so other builds always get the full layout.
    const auto add = [&] (const char* id, const char* name, const Maker& maker)
    {
        auto parameter = make (buildConstants, id, name, maker);

        if (buildConstants.isPlugin())
            routeParameter (buildConstants, layout, held, std::move (parameter));
        else
            layout.add (std::move (parameter));
    };

// Each row expands to one add call, so its maker expression resolves to this file's helpers and
// the ValueTexts functions.
#define TARVIK_ADD_PARAMETER(id, name, maker) add (#id, name, maker);
    TARVIK_PARAMETERS (TARVIK_ADD_PARAMETER)
#undef TARVIK_ADD_PARAMETER

    return layout;
}
