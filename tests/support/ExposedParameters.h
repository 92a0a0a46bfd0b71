/*
 * Maps a build's constants to the parameter IDs its plug-in exposes, in the order the host sees
 * them. Each list is a function-local static, built once, so the returned reference stays valid
 * for the rest of the program. A build is recognised by its address, matched against each of the
 * Builds objects, so a copy of one of them gets the empty list.
 */
#pragma once

#include "plugin/Builds.h"

#include <vector>

// What each plug-in shows its host, in host order: the fixed truth the form and hosting tests check.
inline const std::vector<const char*>& exposedParameters (const BuildConstants& build)
{
    static const std::vector<const char*> eq { "eqOn", "eqLowFrequency", "eqLowBandwidth", "eqLowGain", "eqMidFrequency",
                                               "eqMidBandwidth", "eqMidGain", "eqHighFrequency", "eqHighBandwidth",
                                               "eqHighGain", "eqHighPass", "eqHighPassFrequency", "bypass" };
    static const std::vector<const char*> deEsser { "deEsserOn", "deEsserFrequency", "deEsserThreshold", "deEsserListen", "bypass" };
    static const std::vector<const char*> limiter { "limiterOn", "limiterThreshold", "limiterRelease", "limiterKnee", "limiterRatio", "bypass" };
    // Here bypass comes before inputClarify, and in the expander before expanderRange: the order
    // is kept exactly as given, so bypass is not always last.
    static const std::vector<const char*> input { "inputOn", "inputTrim", "inputColour", "inputDrive", "bypass", "inputClarify" };
    static const std::vector<const char*> compressor { "compressorOn", "compressorThreshold", "compressorRatio", "compressorAttack",
                                                       "compressorRelease", "compressorMakeup", "bypass" };
    static const std::vector<const char*> expander { "expanderOn", "expanderThreshold", "expanderRatio", "expanderAttack",
                                                     "expanderRelease", "bypass", "expanderRange" };
    static const std::vector<const char*> loudness { "loudnessOn", "loudnessMode", "loudnessTarget", "loudnessCustom",
                                                     "loudnessCeiling", "bypass" };
    // Returned for any build not matched below, such as a copy, so a caller gets an empty list
    // rather than no list.
    static const std::vector<const char*> none;

    if (&build == &Builds::eq) return eq;
    if (&build == &Builds::deEsser) return deEsser;
    if (&build == &Builds::limiter) return limiter;
    if (&build == &Builds::input) return input;
    if (&build == &Builds::compressor) return compressor;
    if (&build == &Builds::expander) return expander;
    if (&build == &Builds::loudness) return loudness;
    return none;
}
