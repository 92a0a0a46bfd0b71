/*
 * Carries out EqDots' parameter lookup and edits. The constructor resolves the ten parameters into
 * params in blocks: band frequencies at 0–2, bandwidths at 3–5, gains at 6–8, and the high-pass
 * frequency at 9. The per-dot accessors index into those blocks and return null for any other dot.
 * Edits go through setValueNotifyingHost inside change gestures. beginDrag and endDrag both take
 * their parameter list from draggedBy, so the gestures a press opens are the ones its release
 * closes.
 */
#include "components/EqDots.h"

#include "engine/parameters/ParamIDs.h"

#include <cmath>

namespace
{
constexpr int numDots = 4;
const char* const highPassFrequencyId = "eqHighPassFrequency";

// The parameters a drag of the dot moves, in the order their gestures begin and end.
std::array<juce::RangedAudioParameter*, 2> draggedBy (const EqDots& dots, int dot)
{
    // The high-pass has no gain, so its second slot is null; both loops over draggedBy skip nulls.
    if (dot == EqDots::highPassDot)
        return { dots.frequencyParameter (dot), nullptr };

    return { dots.frequencyParameter (dot), dots.gainParameter (dot) };
}

void setLimited (juce::RangedAudioParameter* parameter, float value)
{
    if (parameter == nullptr || std::isnan (value))
        return;

    const auto& range = parameter->getNormalisableRange();
    // The value is clamped in real units before being normalised. Example: with a 20..500 range,
    // 800 becomes 500.
    value = value < range.start ? range.start : juce::jmin (value, range.end);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::String textOf (const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}
} // namespace

EqDots::EqDots (juce::AudioProcessorValueTreeState& s) : state (&s)
{
    for (int band = 0; band < 3; ++band)
    {
        params[(size_t) band] = s.getParameter (ParamIDs::eqFrequency[band]);
        params[(size_t) band + 3] = s.getParameter (ParamIDs::eqBandwidth[band]);
        params[(size_t) band + 6] = s.getParameter (ParamIDs::eqGain[band]);
    }

    params[9] = s.getParameter (highPassFrequencyId);
}

juce::RangedAudioParameter* EqDots::frequencyParameter (int dot) const noexcept
{
    if (dot == highPassDot)
        return params[9];

    // A negative dot, or any dot above 3, gives null. Every caller checks for null, so a bad index
    // makes no edit.
    return juce::isPositiveAndBelow (dot, highPassDot) ? params[(size_t) dot] : nullptr;
}

juce::RangedAudioParameter* EqDots::bandwidthParameter (int dot) const noexcept
{
    return juce::isPositiveAndBelow (dot, highPassDot) ? params[(size_t) dot + 3] : nullptr;
}

juce::RangedAudioParameter* EqDots::gainParameter (int dot) const noexcept
{
    return juce::isPositiveAndBelow (dot, highPassDot) ? params[(size_t) dot + 6] : nullptr;
}

void EqDots::dragTo (float frequency, float gain)
{
    if (active < 0)
        return;

    setLimited (frequencyParameter (active), frequency);

    if (active != highPassDot)
        setLimited (gainParameter (active), gain);
}

juce::String EqDots::describe (int dot, bool withBandwidth) const
{
    if (dot == highPassDot)
        return "HPF  " + textOf (frequencyParameter (dot));

    if (! juce::isPositiveAndBelow (dot, highPassDot))
        return {};

    auto text = textOf (frequencyParameter (dot)) + "  " + textOf (gainParameter (dot));

    if (withBandwidth)
        text << "  " << textOf (bandwidthParameter (dot));

    return text;
}

void EqDots::beginDrag (int dot)
{
    // Ends any earlier press first. A dot out of range then leaves no dot active and opens no
    // gestures.
    endDrag();

    if (! juce::isPositiveAndBelow (dot, numDots))
        return;

    active = dot;

    for (auto* parameter : draggedBy (*this, dot))
        if (parameter != nullptr)
            parameter->beginChangeGesture();
}

void EqDots::endDrag()
{
    if (active < 0)
        return;

    for (auto* parameter : draggedBy (*this, active))
        if (parameter != nullptr)
            parameter->endChangeGesture();

    // Cleared only after the loop, because draggedBy still needs the active dot to find the
    // parameters.
    active = -1;
}

void EqDots::resetGain (int dot)
{
    endDrag();

    if (auto* gain = gainParameter (dot))
    {
        gain->beginChangeGesture();
        gain->setValueNotifyingHost (gain->getDefaultValue());
        gain->endChangeGesture();
    }
}

void EqDots::changeBandwidth (int dot, float wheelDeltaY)
{
    auto* bandwidth = bandwidthParameter (dot);

    if (bandwidth == nullptr || std::isnan (wheelDeltaY))
        return;

    bandwidth->beginChangeGesture();
    // Example: a normalised value of 0.5 with a delta of 1 becomes 0.35, and with a delta of −2
    // becomes 0.8. Anything past 0 or 1 is clamped.
    bandwidth->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, bandwidth->getValue() - 0.15f * wheelDeltaY));
    bandwidth->endChangeGesture();
}
