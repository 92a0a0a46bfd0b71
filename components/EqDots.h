#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The draggable dots of the EQ: the ten parameters they move, the dot being dragged, hit-testing,
// the drag law, the change gestures and the hover texts. The EQ curve owns one and the stage
// view's tone graph another; both go through these operations, so they edit the EQ alike.
// Dots 0, 1 and 2 are the low, mid and high bands, dot 3 the high-pass filter. Message thread only.
struct EqDots
{
    static constexpr int highPassDot = 3;

    explicit EqDots (juce::AudioProcessorValueTreeState& state);

    // The dot within radius of the point, -1 when none. The nearest band dot wins (the lower one on
    // a tie); the high-pass dot is a candidate only while its owner shows it, and wins only when
    // strictly nearer. A dot exactly at the radius is not hit.
    template <typename Position>
    int dotAt (juce::Point<float> point, Position&& position, float radius, bool highPassShown) const
    {
        auto best = -1;
        auto bestDistance = radius;

        for (int d = 0; d < highPassDot; ++d)
        {
            const auto distance = point.getDistanceFrom (position (d));

            if (distance < bestDistance)
            {
                best = d;
                bestDistance = distance;
            }
        }

        if (highPassShown && point.getDistanceFrom (position (highPassDot)) < bestDistance)
            best = highPassDot;

        return best;
    }

    // Moves the active dot: the high-pass dot takes only the frequency, a band dot its frequency and
    // then its gain. Each value is limited to its parameter's range; no gesture is begun (the press
    // holds one), and a value that is not a number is dropped.
    void dragTo (float frequency, float gain);

    // "HPF  " and the high-pass frequency text; or a band's frequency and gain texts, and with
    // withBandwidth its bandwidth text, two spaces between them.
    juce::String describe (int dot, bool withBandwidth) const;

    // A press on a dot: makes it active and begins the gestures of the parameters a drag moves
    // (the high-pass frequency; or the band's frequency, then its gain). A press that arrives while
    // another is unfinished ends that one first, so no gesture is ever begun twice.
    void beginDrag (int dot);

    // Ends the gestures the press began, in the same order, and clears the active dot. Nothing
    // while no dot is active.
    void endDrag();

    // A band's gain back to its default, as one complete gesture. Ends an unfinished press first,
    // so the reset never nests inside the press's own gesture on the same gain.
    void resetGain (int dot);

    // A band's bandwidth moved by one wheel step, as one complete gesture: its normalised value
    // goes down by 0.15 times the wheel's vertical delta, within 0..1.
    void changeBandwidth (int dot, float wheelDeltaY);

    juce::RangedAudioParameter* frequencyParameter (int dot) const noexcept;
    juce::RangedAudioParameter* gainParameter (int dot) const noexcept;
    juce::RangedAudioParameter* bandwidthParameter (int dot) const noexcept;

    juce::AudioProcessorValueTreeState* state;

    // eqLowFrequency, eqMidFrequency, eqHighFrequency, the three bandwidths, the three gains,
    // eqHighPassFrequency; null where the state has no such parameter.
    std::array<juce::RangedAudioParameter*, 10> params {};

    // The dot being dragged, -1 none.
    int active = -1;
};
