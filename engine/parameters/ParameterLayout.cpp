#include "engine/processor/VoiceProcessor.h"

#include "engine/dynamics/Expander.h"
#include "engine/dynamics/LimiterPots.h"
#include "engine/parameters/ParamIDs.h"
#include "engine/parameters/SnappedBool.h"
#include "engine/parameters/ValueTexts.h"

namespace
{
using TextFromValue = juce::String (*) (float, int);
using ValueFromText = float (*) (const juce::String&);

bool isExposed (const BuildConstants& build, const juce::String& parameterID)
{
    return build.exposes == nullptr || build.exposes (build, parameterID);
}

juce::NormalisableRange<float> linearRange (float start, float end, float step)
{
    return { start, end, step };
}

juce::NormalisableRange<float> skewedRange (float start, float end, float step, float centre)
{
    juce::NormalisableRange<float> range { start, end, step };
    range.setSkewForCentre (centre);
    return range;
}

// The knob moves -62 dB at position 0, -32 dB at the middle and -2 dB at the end, flatter in the middle.
juce::NormalisableRange<float> limiterThresholdRange()
{
    return { -62.0f, -2.0f,
             [] (float, float, float position) { return Voice::LimiterThresholdPot::fromPosition (position); },
             [] (float, float, float decibels) { return Voice::LimiterThresholdPot::toPosition (decibels); },
             [] (float start, float end, float decibels) { return Voice::LimiterThresholdPot::snap (start, end, decibels); } };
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
    held.push_back ({ id, value });
}

juce::AudioProcessorValueTreeState::ParameterLayout VoiceProcessor::createParameterLayout (const BuildConstants& buildConstants,
                                                                                          std::vector<HeldValue>& held)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto add = [&] (std::unique_ptr<juce::RangedAudioParameter> parameter)
    {
        if (buildConstants.isPlugin())
            routeParameter (buildConstants, layout, held, std::move (parameter));
        else
            layout.add (std::move (parameter));
    };

    auto addSwitch = [&] (const char* id, const char* name, bool defaultOn)
    {
        // A plug-in starts with its own stage switched on.
        const auto ownSwitch = buildConstants.isPlugin() && isExposed (buildConstants, id) && juce::String (id).endsWith ("On");
        add (std::make_unique<pelk::SnappedBool> (juce::ParameterID { id, 1 }, name, defaultOn || ownSwitch));
    };

    auto addFloat = [&] (const char* id, const juce::String& name, juce::NormalisableRange<float> range,
                         TextFromValue toText, ValueFromText fromText, float defaultValue)
    {
        const auto attributes = juce::AudioParameterFloatAttributes()
                                    .withStringFromValueFunction ([toText] (float value, int length) { return toText (value, length); })
                                    .withValueFromStringFunction ([fromText] (const juce::String& text) { return fromText (text); });
        add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue, attributes));
    };

    auto addChoice = [&] (const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
    {
        add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
    };

    using namespace ValueTexts;

    addSwitch ("inputOn", "Input On", true);
    addFloat ("inputTrim", "Input Trim", linearRange (-24.0f, 24.0f, 0.1f), signedDecibelsToText, textToNumber, 0.0f);
    addChoice ("inputColour", "Input Colour", { "Clean", "Tube", "Solid State" }, 0);
    addFloat ("inputDrive", "Input Drive", linearRange (0.0f, 100.0f, 1.0f), percentToText, textToNumber, 30.0f);

    addSwitch ("deEsserOn", "De-Esser On", true);
    addFloat ("deEsserFrequency", "De-Esser Frequency", skewedRange (800.0f, 10000.0f, 10.0f, 2800.0f), frequencyToText, textToFrequency, 5000.0f);
    addFloat ("deEsserThreshold", "De-Esser Threshold", linearRange (-52.0f, -22.0f, 0.1f), decibelsToText, textToNumber, -40.0f);
    addSwitch ("deEsserListen", "De-Esser Listen", false);

    addSwitch ("expanderOn", "Expander On", true);
    addFloat ("expanderThreshold", "Expander Threshold", linearRange (-80.0f, 0.0f, 0.1f), decibelsToText, textToNumber, -50.0f);
    addFloat ("expanderRatio", "Expander Ratio", skewedRange (1.0f, 20.0f, 0.01f, 3.0f), ratioToText, textToNumber,
              (float) (Voice::Expander::hardwareSlope() + 1.0));
    addFloat ("expanderAttack", "Expander Attack", skewedRange (0.1f, 100.0f, 0.1f, 5.0f), timeToText, textToMilliseconds, 16.293333f);
    addFloat ("expanderRelease", "Expander Release", skewedRange (10.0f, 2000.0f, 0.1f, 200.0f), timeToText, textToMilliseconds, 141.47f);

    addSwitch ("compressorOn", "Compressor On", true);
    addFloat ("compressorThreshold", "Compressor Threshold", linearRange (-60.0f, 0.0f, 0.1f), decibelsToText, textToNumber, -20.0f);
    addFloat ("compressorRatio", "Compressor Ratio", skewedRange (1.0f, 20.0f, 0.1f, 4.0f), ratioToText, textToNumber, 2.5f);
    addFloat ("compressorAttack", "Compressor Attack", skewedRange (0.1f, 200.0f, 0.1f, 10.0f), timeToText, textToMilliseconds, 16.293333f);
    addFloat ("compressorRelease", "Compressor Release", skewedRange (10.0f, 2000.0f, 0.1f, 200.0f), timeToText, textToMilliseconds, 100.0f);
    addFloat ("compressorMakeup", "Compressor Makeup", linearRange (0.0f, 24.0f, 0.1f), signedDecibelsToText, textToNumber, 6.0f);

    addSwitch ("eqOn", "EQ On", true);

    struct BandRanges { float start, end, step, centre, defaultFrequency; };
    static constexpr const char* bandNames[3] { "Low", "Mid", "High" };
    static constexpr BandRanges bandRanges[3] { { 16.0f, 500.0f, 1.0f, 90.0f, 120.0f },
                                                { 160.0f, 6300.0f, 1.0f, 1000.0f, 1000.0f },
                                                { 680.0f, 22000.0f, 10.0f, 3900.0f, 8000.0f } };

    for (int band = 0; band < 3; ++band)
    {
        const auto prefix = juce::String ("EQ ") + bandNames[band];
        const auto& r = bandRanges[band];
        addFloat (ParamIDs::eqFrequency[band], prefix + " Frequency", skewedRange (r.start, r.end, r.step, r.centre),
                  frequencyToText, textToFrequency, r.defaultFrequency);
        addFloat (ParamIDs::eqBandwidth[band], prefix + " Bandwidth", skewedRange (0.3f, 4.0f, 0.01f, 1.0f), octavesToText, textToNumber, 1.0f);
        addFloat (ParamIDs::eqGain[band], prefix + " Gain", linearRange (-15.0f, 15.0f, 0.1f), signedDecibelsToText, textToNumber, 0.0f);
    }

    addSwitch ("eqHighPass", "EQ High-Pass On", false);
    addFloat ("eqHighPassFrequency", "EQ High-Pass Frequency", skewedRange (20.0f, 300.0f, 1.0f, 80.0f), frequencyToText, textToFrequency, 80.0f);

    addSwitch ("limiterOn", "Limiter On", true);
    addFloat ("limiterThreshold", "Limiter Threshold", limiterThresholdRange(), decibelsToText, textToNumber, -3.0f);
    addFloat ("limiterRelease", "Limiter Release", skewedRange (40.0f, 800.0f, 1.0f, 160.0f), timeToText, textToMilliseconds, 90.0f);

    addSwitch ("outputOn", "Output On", true);
    addFloat ("outputLevel", "Output Level", linearRange (-24.0f, 24.0f, 0.1f), signedDecibelsToText, textToNumber, 0.0f);
    addSwitch ("outputPhaseAlign", "Phase Align", false);

    addChoice ("limiterKnee", "Limiter Knee", { "Hard", "Soft" }, 1);
    // The ratio control is stored as a potentiometer position; its default is the position of slope 1 (infinity:1).
    addFloat ("limiterRatio", "Limiter Ratio", linearRange (0.0f, 1.0f, 0.001f), limiterRatioToText,
              Voice::LimiterRatioPot::positionForText, Voice::LimiterRatioPot::positionForText ("inf"));

    addSwitch ("loudnessOn", "Loudness On", false);
    addChoice ("loudnessMode", "Loudness Mode", { "Auto", "Measure" }, 0);
    addChoice ("loudnessTarget", "Loudness Target", { "Podcast", "Streaming", "Broadcast", "Audiobook", "Custom" }, 0);
    addFloat ("loudnessCustom", "Loudness Custom Target", linearRange (-36.0f, -6.0f, 0.1f), lufsToText, textToNumber, -18.0f);
    addChoice ("loudnessCeiling", "Loudness Ceiling", { "-1 dBTP", "-3 dBTP" }, 0);

    add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));

    addFloat ("inputClarify", "Input Clarify", linearRange (0.0f, 100.0f, 1.0f), percentToText, textToNumber, 0.0f);
    addFloat ("expanderRange", "Expander Range", skewedRange (0.0f, 60.0f, 0.1f, 20.0f), rangeToText, textToRange, 60.0f);

    return layout;
}
