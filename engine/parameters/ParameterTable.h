#pragma once

// Every parameter of the processor, once, in the order hosts list them: identifier, name, and how it
// is made. The rows expand into the layout (ParameterLayout.cpp, where the makers in the third column
// are defined), the chain's indices (ChainParameters.h) and the EQ identifier tables (ParamIDs.h).
// A default that is a constant of a stage's model names that constant.
#define TARVIK_PARAMETERS(row) \
    row (inputOn,             "Input On",               onOff (true)) \
    row (inputTrim,           "Input Trim",             number (linear (-24.0f, 24.0f, 0.1f), signedDecibelsToText, textToNumber, 0.0f)) \
    row (inputColour,         "Input Colour",           choice ({ "Clean", "Tube", "Solid State" }, 0)) \
    row (inputDrive,          "Input Drive",            number (linear (0.0f, 100.0f, 1.0f), percentToText, textToNumber, 30.0f)) \
    \
    row (deEsserOn,           "De-Esser On",            onOff (true)) \
    row (deEsserFrequency,    "De-Esser Frequency",     number (skewed (800.0f, 10000.0f, 10.0f, 2800.0f), frequencyToText, textToFrequency, 5000.0f)) \
    row (deEsserThreshold,    "De-Esser Threshold",     number (linear (-52.0f, -22.0f, 0.1f), decibelsToText, textToNumber, -40.0f)) \
    row (deEsserListen,       "De-Esser Listen",        onOff (false)) \
    \
    row (expanderOn,          "Expander On",            onOff (true)) \
    row (expanderThreshold,   "Expander Threshold",     number (linear (-80.0f, 0.0f, 0.1f), decibelsToText, textToNumber, -50.0f)) \
    row (expanderRatio,       "Expander Ratio",         number (skewed (1.0f, 20.0f, 0.01f, 3.0f), ratioToText, textToNumber, (float) (Voice::Expander::hardwareSlope() + 1.0))) \
    row (expanderAttack,      "Expander Attack",        number (skewed (0.1f, 100.0f, 0.1f, 5.0f), timeToText, textToMilliseconds, Voice::detectorTimeMs)) \
    row (expanderRelease,     "Expander Release",       number (skewed (10.0f, 2000.0f, 0.1f, 200.0f), timeToText, textToMilliseconds, Voice::Expander::unitReleaseMs)) \
    \
    row (compressorOn,        "Compressor On",          onOff (true)) \
    row (compressorThreshold, "Compressor Threshold",   number (linear (-60.0f, 0.0f, 0.1f), decibelsToText, textToNumber, -20.0f)) \
    row (compressorRatio,     "Compressor Ratio",       number (skewed (1.0f, 20.0f, 0.1f, 4.0f), ratioToText, textToNumber, 2.5f)) \
    row (compressorAttack,    "Compressor Attack",      number (skewed (0.1f, 200.0f, 0.1f, 10.0f), timeToText, textToMilliseconds, Voice::detectorTimeMs)) \
    row (compressorRelease,   "Compressor Release",     number (skewed (10.0f, 2000.0f, 0.1f, 200.0f), timeToText, textToMilliseconds, 100.0f)) \
    row (compressorMakeup,    "Compressor Makeup",      number (linear (0.0f, 24.0f, 0.1f), signedDecibelsToText, textToNumber, 6.0f)) \
    \
    row (eqOn,                "EQ On",                  onOff (true)) \
    row (eqLowFrequency,      "EQ Low Frequency",       number (skewed (16.0f, 500.0f, 1.0f, 90.0f), frequencyToText, textToFrequency, 120.0f)) \
    row (eqLowBandwidth,      "EQ Low Bandwidth",       number (bandwidth(), octavesToText, textToNumber, 1.0f)) \
    row (eqLowGain,           "EQ Low Gain",            number (bandGain(), signedDecibelsToText, textToNumber, 0.0f)) \
    row (eqMidFrequency,      "EQ Mid Frequency",       number (skewed (160.0f, 6300.0f, 1.0f, 1000.0f), frequencyToText, textToFrequency, 1000.0f)) \
    row (eqMidBandwidth,      "EQ Mid Bandwidth",       number (bandwidth(), octavesToText, textToNumber, 1.0f)) \
    row (eqMidGain,           "EQ Mid Gain",            number (bandGain(), signedDecibelsToText, textToNumber, 0.0f)) \
    row (eqHighFrequency,     "EQ High Frequency",      number (skewed (680.0f, 22000.0f, 10.0f, 3900.0f), frequencyToText, textToFrequency, 8000.0f)) \
    row (eqHighBandwidth,     "EQ High Bandwidth",      number (bandwidth(), octavesToText, textToNumber, 1.0f)) \
    row (eqHighGain,          "EQ High Gain",           number (bandGain(), signedDecibelsToText, textToNumber, 0.0f)) \
    row (eqHighPass,          "EQ High-Pass On",        onOff (false)) \
    row (eqHighPassFrequency, "EQ High-Pass Frequency", number (skewed (20.0f, 300.0f, 1.0f, 80.0f), frequencyToText, textToFrequency, 80.0f)) \
    \
    row (limiterOn,           "Limiter On",             onOff (true)) \
    row (limiterThreshold,    "Limiter Threshold",      number (limiterThresholdLaw(), decibelsToText, textToNumber, -3.0f)) \
    row (limiterRelease,      "Limiter Release",        number (skewed (40.0f, 800.0f, 1.0f, 160.0f), timeToText, textToMilliseconds, 90.0f)) \
    \
    row (outputOn,            "Output On",              onOff (true)) \
    row (outputLevel,         "Output Level",           number (linear (-24.0f, 24.0f, 0.1f), signedDecibelsToText, textToNumber, 0.0f)) \
    row (outputPhaseAlign,    "Phase Align",            onOff (false)) \
    \
    row (limiterKnee,         "Limiter Knee",           choice ({ "Hard", "Soft" }, 1)) \
    row (limiterRatio,        "Limiter Ratio",          number (linear (0.0f, 1.0f, 0.001f), limiterRatioToText, Voice::LimiterRatioPot::positionForText, Voice::LimiterRatioPot::positionForText ("inf"))) \
    \
    row (loudnessOn,          "Loudness On",            onOff (false)) \
    row (loudnessMode,        "Loudness Mode",          choice ({ "Auto", "Measure" }, 0)) \
    row (loudnessTarget,      "Loudness Target",        choice ({ "Podcast", "Streaming", "Broadcast", "Audiobook", "Custom" }, 0)) \
    row (loudnessCustom,      "Loudness Custom Target", number (linear (-36.0f, -6.0f, 0.1f), lufsToText, textToNumber, -18.0f)) \
    row (loudnessCeiling,     "Loudness Ceiling",       choice ({ "-1 dBTP", "-3 dBTP" }, 0)) \
    \
    row (bypass,              "Bypass",                 bypassSwitch()) \
    \
    row (inputClarify,        "Input Clarify",          number (linear (0.0f, 100.0f, 1.0f), percentToText, textToNumber, 0.0f)) \
    row (expanderRange,       "Expander Range",         number (skewed (0.0f, 60.0f, 0.1f, 20.0f), rangeToText, textToRange, 60.0f))
