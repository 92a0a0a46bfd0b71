/*
 * Pins the application build's parameter list against a table: each parameter's ID, name,
 * position, class, range, step, skew and default. It then checks the texts parameters show and
 * parse, defaults whose text is computed, and the limiter threshold's non-linear knob law. Each
 * row of applicationLayout stands for one parameter in host order, and hasKind turns a row's Kind
 * into a dynamic_cast check of the parameter's class. Every test makes a fresh processor, so
 * values read are defaults unless the test sets them.
 */
#include "support/TestProcessor.h"

#include "engine/parameters/SnappedBool.h"

#include <gtest/gtest.h>

namespace
{
// Names the parameter class a row expects; each enumerator maps onto one cast in hasKind.
enum class Kind { snappedBool, floating, choice, plainBool };

struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    // Plain range and step as the parameter's range holds them; interval and skew are compared
    // only for floating rows.
    float start, end, interval;
    float skew;          // 1 for linear ranges; 0 where the range is a potentiometer law
    float defaultValue;  // plain, after JUCE's snapping to the step
    // Zero means no choice list to count; only choice rows set it, for example 3 for inputColour.
    int numChoices = 0;
};

// One-letter aliases keep each table row on a single line.
constexpr auto S = Kind::snappedBool;
constexpr auto F = Kind::floating;
constexpr auto C = Kind::choice;
constexpr auto B = Kind::plainBool;

// Order matters: row i is compared with the parameter at index i, so inserting a parameter
// anywhere but the end shifts every later row. limiterThreshold carries skew 0 so its skew check
// is skipped.
const std::vector<Row> applicationLayout {
    { "inputOn", "Input On", S, 0, 1, 1, 1, 1 },
    { "inputTrim", "Input Trim", F, -24, 24, 0.1f, 1, 0 },
    { "inputColour", "Input Colour", C, 0, 2, 1, 1, 0, 3 },
    { "inputDrive", "Input Drive", F, 0, 100, 1, 1, 30 },
    { "deEsserOn", "De-Esser On", S, 0, 1, 1, 1, 1 },
    { "deEsserFrequency", "De-Esser Frequency", F, 800, 10000, 10, 0.4542081f, 5000 },
    { "deEsserThreshold", "De-Esser Threshold", F, -52, -22, 0.1f, 1, -40 },
    { "deEsserListen", "De-Esser Listen", S, 0, 1, 1, 1, 0 },
    { "expanderOn", "Expander On", S, 0, 1, 1, 1, 1 },
    { "expanderThreshold", "Expander Threshold", F, -80, 0, 0.1f, 1, -50 },
    { "expanderRatio", "Expander Ratio", F, 1, 20, 0.01f, 0.3078887f, 1.86f },
    { "expanderAttack", "Expander Attack", F, 0.1f, 100, 0.1f, 0.2299045f, 16.3f },
    { "expanderRelease", "Expander Release", F, 10, 2000, 0.1f, 0.2950987f, 141.5f },
    { "compressorOn", "Compressor On", S, 0, 1, 1, 1, 1 },
    { "compressorThreshold", "Compressor Threshold", F, -60, 0, 0.1f, 1, -20 },
    { "compressorRatio", "Compressor Ratio", F, 1, 20, 0.1f, 0.3755213f, 2.5f },
    { "compressorAttack", "Compressor Attack", F, 0.1f, 200, 0.1f, 0.2306429f, 16.3f },
    { "compressorRelease", "Compressor Release", F, 10, 2000, 0.1f, 0.2950987f, 100 },
    { "compressorMakeup", "Compressor Makeup", F, 0, 24, 0.1f, 1, 6 },
    { "eqOn", "EQ On", S, 0, 1, 1, 1, 1 },
    { "eqLowFrequency", "EQ Low Frequency", F, 16, 500, 1, 0.3690841f, 120 },
    { "eqLowBandwidth", "EQ Low Bandwidth", F, 0.3f, 4, 0.01f, 0.4163027f, 1 },
    { "eqLowGain", "EQ Low Gain", F, -15, 15, 0.1f, 1, 0 },
    { "eqMidFrequency", "EQ Mid Frequency", F, 160, 6300, 1, 0.3484591f, 1000 },
    { "eqMidBandwidth", "EQ Mid Bandwidth", F, 0.3f, 4, 0.01f, 0.4163027f, 1 },
    { "eqMidGain", "EQ Mid Gain", F, -15, 15, 0.1f, 1, 0 },
    { "eqHighFrequency", "EQ High Frequency", F, 680, 22000, 10, 0.3666933f, 8000 },
    { "eqHighBandwidth", "EQ High Bandwidth", F, 0.3f, 4, 0.01f, 0.4163027f, 1 },
    { "eqHighGain", "EQ High Gain", F, -15, 15, 0.1f, 1, 0 },
    { "eqHighPass", "EQ High-Pass On", S, 0, 1, 1, 1, 0 },
    { "eqHighPassFrequency", "EQ High-Pass Frequency", F, 20, 300, 1, 0.4499655f, 80 },
    { "limiterOn", "Limiter On", S, 0, 1, 1, 1, 1 },
    { "limiterThreshold", "Limiter Threshold", F, -62, -2, 0, 0, -3 },
    { "limiterRelease", "Limiter Release", F, 40, 800, 1, 0.3755213f, 90 },
    { "outputOn", "Output On", S, 0, 1, 1, 1, 1 },
    { "outputLevel", "Output Level", F, -24, 24, 0.1f, 1, 0 },
    { "outputPhaseAlign", "Phase Align", S, 0, 1, 1, 1, 0 },
    { "limiterKnee", "Limiter Knee", C, 0, 1, 1, 1, 1, 2 },
    { "limiterRatio", "Limiter Ratio", F, 0, 1, 0.001f, 1, 0.79f },
    { "loudnessOn", "Loudness On", S, 0, 1, 1, 1, 0 },
    { "loudnessMode", "Loudness Mode", C, 0, 1, 1, 1, 0, 2 },
    { "loudnessTarget", "Loudness Target", C, 0, 4, 1, 1, 0, 5 },
    { "loudnessCustom", "Loudness Custom Target", F, -36, -6, 0.1f, 1, -18 },
    { "loudnessCeiling", "Loudness Ceiling", C, 0, 1, 1, 1, 0, 2 },
    { "bypass", "Bypass", B, 0, 1, 1, 1, 0 },
    { "inputClarify", "Input Clarify", F, 0, 100, 1, 1, 0 },
    { "expanderRange", "Expander Range", F, 0, 60, 0.1f, 0.6309298f, 60 },
};

// Each case is a dynamic_cast to the class its Kind names; the trailing false is reached only by a
// value outside the four enumerators.
bool hasKind (juce::RangedAudioParameter& parameter, Kind kind)
{
    switch (kind)
    {
        case Kind::snappedBool: return dynamic_cast<pelk::SnappedBool*> (&parameter) != nullptr;
        case Kind::floating:    return dynamic_cast<juce::AudioParameterFloat*> (&parameter) != nullptr;
        case Kind::choice:      return dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr;
        case Kind::plainBool:   return dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr;
    }

    return false;
}
} // namespace

TEST (ParameterLayout, ApplicationExposesAllParametersInOrderWithTheirRangesAndDefaults)
{
    const auto processor = makeProcessor();
    const auto& parameters = processor->getParameters();
    // ASSERT stops the test on a count mismatch, since the loop below indexes parameters by table
    // position.
    ASSERT_EQ (parameters.size(), (int) applicationLayout.size());
    EXPECT_TRUE (processor->heldValues.empty());

    for (size_t i = 0; i < applicationLayout.size(); ++i)
    {
        const auto& row = applicationLayout[i];
        SCOPED_TRACE (row.id);
        // Every parameter must be ranged, and a null cast fails before any range is read.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        // A limit of 100 characters is longer than any row's name, so the full name is compared.
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getParameterIndex(), (int) i);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (hasKind (*parameter, row.kind));

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);

        if (row.kind == Kind::floating)
        {
            // Booleans and choices list a step of 1 in their rows, but only floating rows have it
            // checked.
            EXPECT_FLOAT_EQ (range.interval, row.interval);

            // Skew 0 marks a range whose law is not a plain skew; only positive skews are
            // compared, to within 1e-6.
            if (row.skew > 0.0f)
            {
                EXPECT_NEAR (range.skew, row.skew, 1.0e-6f);
            }
        }

        if (row.numChoices > 0)
        {
            EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (*parameter).choices.size(), row.numChoices);
        }

        // The default is compared in plain units, the normalised default mapped back through the
        // range (eqLowFrequency to 120 Hz), and parameterValue must agree, so a new processor
        // starts at every default.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue, 1.0e-3f);
        EXPECT_NEAR (processor->parameterValue (row.id), row.defaultValue, 1.0e-3f);
    }
}

TEST (ParameterLayout, ChoicesAndBypassUseTheirOwnTexts)
{
    const auto processor = makeProcessor();
    auto& apvts = processor->apvts;

    // Choice parameters show the name at their current index: inputColour's default 0 is Clean,
    // and limiterKnee's default 1 is the second of its two choices.
    EXPECT_EQ (apvts.getParameter ("inputColour")->getCurrentValueAsText(), "Clean");
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (*apvts.getParameter ("inputColour")).choices,
               juce::StringArray ({ "Clean", "Tube", "Solid State" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (*apvts.getParameter ("loudnessTarget")).choices,
               juce::StringArray ({ "Podcast", "Streaming", "Broadcast", "Audiobook", "Custom" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (*apvts.getParameter ("loudnessCeiling")).choices,
               juce::StringArray ({ "-1 dBTP", "-3 dBTP" }));
    EXPECT_EQ (apvts.getParameter ("limiterKnee")->getCurrentValueAsText(), "Soft");
    // The host's bypass parameter must be the very object registered as bypass in the tree.
    EXPECT_EQ (processor->getBypassParameter(), apvts.getParameter ("bypass"));
}

// The parameters' own texts and parses, as a host sees them: values first snap to the step.
TEST (ParameterLayout, ParametersShowAndParseTheirValueTexts)
{
    // Each plain value goes through convertTo0to1 first, so getText sees a normalised value as a
    // host would send it.
    struct Case { const char* id; float plain; const char* text; };
    // Texts differ by unit. Decibels carry a sign and one decimal (+1.5 dB, 0.0 dB). Frequencies
    // switch to kHz (5000 gives 5.0 kHz, 22000 gives 22 kHz). Times show whole ms or seconds with
    // two decimals (2000 gives 2.00 s). expanderRange's top value of 60 shows FULL.
    const Case cases[] {
        { "inputTrim", 1.5f, "+1.5 dB" },
        { "inputTrim", 0.0f, "0.0 dB" },
        { "deEsserThreshold", -40.0f, "-40.0 dB" },
        { "inputDrive", 30.0f, "30%" },
        { "deEsserFrequency", 5000.0f, "5.0 kHz" },
        { "eqLowFrequency", 120.0f, "120 Hz" },
        { "eqHighFrequency", 22000.0f, "22 kHz" },
        { "compressorRatio", 2.5f, "2.5:1" },
        { "expanderRatio", 20.0f, "20:1" },
        { "expanderAttack", 16.3f, "16 ms" },
        { "compressorRelease", 2000.0f, "2.00 s" },
        { "eqMidBandwidth", 1.0f, "1.0 oct" },
        { "loudnessCustom", -18.0f, "-18.0 LUFS" },
        { "expanderRange", 60.0f, "FULL" },
        { "expanderRange", 20.0f, "20.0 dB" },
        { "limiterThreshold", -3.0f, "-3.0 dB" },
        { "limiterRatio", 0.0f, "1.0:1" },
        { "limiterRatio", 1.0f, "-1.0:1" },
        { "inputOn", 1.0f, "On" },
        { "inputOn", 0.0f, "Off" },
    };

    const auto processor = makeProcessor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        auto* parameter = processor->apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.plain), 0), c.text);
    }

    // Parses text to a normalised value, then maps it back to plain units so results compare with
    // the ranges' numbers.
    auto parse = [&] (const char* id, const char* text)
    {
        auto* parameter = processor->apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValueForText (text));
    };

    EXPECT_FLOAT_EQ (parse ("deEsserFrequency", "abc"), 800.0f);   // no number: clamped into the range
    // Suffixes scale the number: 2.5k becomes 2500 Hz, and 1.5 s on a millisecond parameter
    // becomes 1500.
    EXPECT_FLOAT_EQ (parse ("deEsserFrequency", "2.5k"), 2500.0f);
    EXPECT_FLOAT_EQ (parse ("compressorRelease", "1.5 s"), 1500.0f);
    // FULL parses regardless of case and surrounding spaces, back to the range's top of 60.
    EXPECT_FLOAT_EQ (parse ("expanderRange", " full "), 60.0f);
    EXPECT_NEAR (parse ("limiterThreshold", "-32"), -32.0f, 1.0e-3f);
    EXPECT_NEAR (parse ("inputTrim", "-3.54 dB"), -3.5f, 1.0e-5f);   // snapped to the 0.1 dB step
    EXPECT_FLOAT_EQ (parse ("inputOn", "off"), 0.0f);
    // Switch parameters accept words, so off gives 0 and yes gives 1.
    EXPECT_FLOAT_EQ (parse ("inputOn", "yes"), 1.0f);
}

TEST (ParameterLayout, ComputedDefaultsShowTheirMeaning)
{
    const auto processor = makeProcessor();
    auto& apvts = processor->apvts;

    // The limiter's default ratio is infinity:1 even after the position snaps to its 0.001 step.
    EXPECT_EQ (apvts.getParameter ("limiterRatio")->getCurrentValueAsText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:1")));
    // expanderRatio's default of 1.86 shows with one decimal, rounded to 1.9:1.
    EXPECT_EQ (apvts.getParameter ("expanderRatio")->getCurrentValueAsText(), "1.9:1");
}

TEST (ParameterLayout, LimiterThresholdKnobFollowsThePotentiometerLaw)
{
    const auto processor = makeProcessor();
    auto* threshold = processor->apvts.getParameter ("limiterThreshold");

    // The ends and middle fall on -62, -32 and -2 dB, as a straight line would; a straight line
    // would put 0.25 at -47 dB, so the quarter point shows where the law bends.
    EXPECT_NEAR (threshold->convertFrom0to1 (0.0f), -62.0f, 1.0e-4f);
    EXPECT_NEAR (threshold->convertFrom0to1 (0.5f), -32.0f, 1.0e-4f);
    EXPECT_NEAR (threshold->convertFrom0to1 (1.0f), -2.0f, 1.0e-4f);
    // The parameter snaps the law's -42.62 dB to its 0.1 dB step.
    EXPECT_NEAR (threshold->convertFrom0to1 (0.25f), -42.6f, 1.0e-4f);
    // Values snap to 0.1 dB inside the range.
    EXPECT_FLOAT_EQ (threshold->getNormalisableRange().snapToLegalValue (-10.04f), -10.0f);
    // Values below the range clamp to its start, -62 dB.
    EXPECT_FLOAT_EQ (threshold->getNormalisableRange().snapToLegalValue (-70.0f), -62.0f);
}
