#include "engine/dynamics/LimiterPots.h"

#include <cmath>

namespace
{
// Halving steps of the inverse searches; 40 halvings resolve far below a float's precision.
constexpr int bisectionSteps = 40;

// Round to 0.1 in single precision, halves away from zero.
float roundToTenth (float value)
{
    return std::round (10.0f * value) / 10.0f;
}

// Position 0..1 at which a rising law reaches target, by bisection in double precision.
template <typename Law>
float bisect (float target, Law law)
{
    double lo = 0.0;
    double hi = 1.0;

    for (int step = 0; step < bisectionSteps; ++step)
    {
        const auto mid = (lo + hi) / 2.0;

        if (target > law ((float) mid))
            lo = mid;
        else
            hi = mid;
    }

    return (float) ((lo + hi) / 2.0);
}
} // namespace

namespace Voice::LimiterThresholdPot
{
namespace
{
// Resistance of the full threshold track, in ohms (20 kΩ).
constexpr double trackResistance = 20000.0;
// Load on the threshold pot's wiper, in ohms (about 9.09 kΩ).
constexpr double wiperLoad = 9090.90909090909;
// Swing of the loaded wiper at the track ends, in dB.
constexpr double wiperSwingDecibels = 30.0;
// Level of the wiper's midpoint before the offsets below, in dB.
constexpr double wiperCentreDecibels = -10.0;
// First fixed offset after the pot in the threshold path, in dB.
constexpr float firstOffsetDecibels = 4.0f;
// Second fixed offset after the pot in the threshold path, in dB.
constexpr float secondOffsetDecibels = 18.0f;
} // namespace

float fromPosition (float position)
{
    const auto m = (double) (position < 0.0f ? 0.0f : juce::jmin (1.0f, position));
    const auto t = (2.0 * m - 1.0) * wiperLoad / (trackResistance * m * (1.0 - m) + wiperLoad)
                       * wiperSwingDecibels
                   + wiperCentreDecibels;
    return ((float) t - firstOffsetDecibels) - secondOffsetDecibels;
}

float toPosition (float decibels)
{
    return bisect (decibels, fromPosition);
}

float snap (float start, float end, float decibels)
{
    const auto r = roundToTenth (decibels);
    return r < start ? start : juce::jmin (end, r);
}
} // namespace Voice::LimiterThresholdPot

namespace Voice::LimiterRatioPot
{
namespace
{
// Resistance of the full ratio track, in ohms (20 kΩ).
constexpr double trackResistance = 20000.0;
// Conductance of the 8.25 kΩ resistor across the upper part of the track, in siemens.
constexpr double upperShunt = 0.00012121212121212121;
// Conductance of the 4.32 kΩ resistor across the lower part of the track, in siemens.
constexpr double lowerShunt = 0.0002314814814814815;
// Conductance of the 53.6 kΩ resistor that also loads the network, in siemens.
constexpr double conductance53k6 = 1.8656716417910448e-05;
// Conductance of the 5.8 kΩ resistor that also loads the network, in siemens.
constexpr double conductance5k8 = 0.00017241379310344826;
// Conductance that scales both sides of the slope's transfer function, in siemens.
constexpr double transferConductance = 0.0011619004968758664;
// Fixed term of the transfer function's numerator, in siemens squared.
constexpr double numeratorTerm = 5.8644147314098044e-08;
// Fixed term of the transfer function's denominator, in siemens squared.
constexpr double denominatorTerm = 2.9726516052318664e-08;

// U+221E, with which the text of an infinite ratio may start.
constexpr juce::juce_wchar infinitySign = 0x221e;
} // namespace

float slope (float position)
{
    if (position <= 0.0f)
        return 0.0f;

    if (position >= 1.0f)
        return 2.0f;

    const auto p = (double) position;
    const auto g1 = 1.0 / ((1.0 - p) * trackResistance) + upperShunt;
    const auto g2 = 1.0 / (p * trackResistance) + lowerShunt;
    const auto total = ((g2 + conductance53k6) + g1) + conductance5k8;

    return (float) (2.0 * (g1 * transferConductance + numeratorTerm)
                    / (total * transferConductance - denominatorTerm));
}

float positionForText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    auto target = 1.0f;

    if (! (t.startsWith ("inf") || t[0] == infinitySign))
    {
        auto characters = t.getCharPointer();
        const auto ratio = (float) juce::CharacterFunctions::readDoubleValue (characters);

        // Ratios between -1 and 1 are beyond the pot's ends: below 1:1 or past -1:1.
        if (std::abs (ratio) < 1.0f)
            return ratio < 0.0f ? 1.0f : 0.0f;

        target = 1.0f - 1.0f / ratio;
    }

    return bisect (target, slope);
}
} // namespace Voice::LimiterRatioPot
