#pragma once

#include "kit/CachedDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <initializer_list>
#include <vector>

// One LED bar meter with one or two columns, a scale, a label under it and a peak readout. It has
// its own ballistics: its owner feeds it once per editor tick through update, and it repaints only
// the LEDs that went on or off and the readout when its text changed. A level meter takes linear peaks and shows -54..0 dB in
// green, amber and red; a reduction meter takes positive dB of gain reduction and grows from the
// top in amber. It sits in its box's recess, whose paint it draws under itself, and counts as
// opaque.
class Meter : public juce::Component
{
public:
    enum Mode : int
    {
        level = 0,
        reduction = 1
    };

    // The LED thresholds in dB, shared by all meters.
    static constexpr float levels[16] { -54, -48, -42, -36, -30, -24, -20, -16, -12, -9, -6, -4, -3, -2, -1, 0 };
    static constexpr float reductions[16] { 0.5f, 1, 1.5f, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20, 24 };

    Meter (juce::String label, Mode mode, int channels);

    // One tick: linear peak magnitudes (level) or positive dB (reduction), and the seconds since the
    // previous tick. A one-channel meter shows values[0]; values[1] only feeds the second bar.
    void update (std::array<float, 2> values, float seconds);

    // The top of the level scale: its last LED lights at this value and the readout turns red from it.
    void setTop (float dB);

    // The readout as painted: its text and colour.
    juce::String readoutText() const;
    juce::Colour readoutColour() const;

    // The LEDs of one column for a bar area of the given height.
    static int ledCount (int barHeight);

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    const Mode mode;
    const int channels;
    const juce::String label;

    // Ballistic state, in dB and seconds.
    float bars[2] { -100.0f, -100.0f };
    float top = 0.0f;
    float peak = -100.0f;
    float peakHold = 0.0f;
    float textTimer = 0.0f;
    float shownPeak = -100.0f;

private:
    // Where the LEDs, the readout and the texts go at the meter's size.
    struct Layout
    {
        int labelTop, readoutTop, readoutHeight, barHeight, leds, columnWidth, x0;
        float pitch, ledHeight;

        juce::Rectangle<float> led (int column, int j, bool fromTop) const;
    };

    Layout layOut() const;
    // Each LED's colour in a column, bottom to top for a level meter, top down for a reduction one.
    void ledColours (int column, const Layout&, std::vector<juce::Colour>& into) const;
    // Repaints the LEDs whose colours differ from those last asked for.
    void repaintChangedLeds();

    std::array<std::vector<juce::Colour>, 2> askedLeds, freshLeds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

// A titled sunken box that lays out a group of meters side by side and can show one labelled lamp
// at the right end of its title row. The meters stay members of their panel; the box only places
// and paints around them.
class MeterBox : public juce::Component
{
public:
    MeterBox (juce::String title, std::initializer_list<Meter*> meters);

    // No lamp is drawn while the label is empty.
    void setLampLabel (juce::String label);

    // 0 off, 1 amber, 2 red.
    void setLamp (int state);

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String title;
    const std::vector<Meter*> meters;
    juce::String lampLabel;
    int lamp = 0;

private:
    void paintBox (juce::Graphics&);

    qvl::CachedDrawing box;    // the recess, title and lamp: the meters' repaints copy them

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterBox)
};
