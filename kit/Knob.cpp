/*
 * Builds the parameter knob: a rotary slider bound to one parameter through a SliderAttachment,
 * with the label and value text drawn by the knob itself. makeKnobFace sets up the slider and
 * leaves the arc colour and bipolar flag as slider properties, which the look-and-feel reads to
 * draw the face. The slider's callbacks set dragging and flash. updateGlow, called once per
 * refresh tick, feeds these and the stage's activity into followGlow, which publishes the glow the
 * same way. layOut gives both resized and paint their geometry.
 */
#include "kit/Knob.h"

#include "kit/AreaPainter.h"
#include "kit/Fonts.h"
#include "kit/Palettes.h"

#include <cmath>
#include <utility>

namespace
{
constexpr float rotaryStart = 3.9269910f; // 1.25 pi: lower left
constexpr float rotaryEnd = 8.6393805f;   // 2.75 pi: lower right, 270 degrees on

constexpr float flashSeconds = 0.35f;
constexpr float busiestLevel = 0.85f; // activity alone never glows as bright as a touch
constexpr float fallingSeconds = 0.30f, risingSeconds = 0.04f;
constexpr float glowFloor = 0.005f;
constexpr float visibleStep = 0.004f;
} // namespace

namespace qvl
{
Knob::Knob (juce::AudioProcessorValueTreeState& state, const char* parameterId, const juce::String& labelText,
            juce::Colour arcColour, bool bipolar)
    : label (labelText)
{
    addAndMakeVisible (slider);
    // The attachment lives as long as the knob and keeps slider and parameter in step; it is null
    // when the parameter is missing.
    attachment = makeKnobFace (slider, state, parameterId, arcColour, bipolar);

    slider.onDragStart = [this] { dragging = true; };
    slider.onDragEnd = [this] { dragging = false; };
    slider.onValueChange = [this]
    {
        // Each value change restarts the flash at full strength; followGlow then takes it to zero
        // over 0.35 s.
        flash = 1.0f;
        repaint(); // the value text is the knob's
    };
}

Knob::~Knob() = default;

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeKnobFace (juce::Slider& slider, juce::AudioProcessorValueTreeState& state, const char* parameterId,
                  juce::Colour arcColour, bool bipolar)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (rotaryStart, rotaryEnd, true);
    slider.getProperties().set ("pelkBipolar", bipolar);
    slider.getProperties().set ("pelkArcColour", (juce::int64) arcColour.getARGB());

    const auto id = juce::String::fromUTF8 (parameterId);
    auto* parameter = state.getParameter (id);

    if (parameter == nullptr)
    {
        jassertfalse; // a knob for a parameter the state does not have stays unbound
        return {};
    }

    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, slider);
    slider.setTitle (parameter->getName (64));
    // The default is stored normalised, so it is converted into the slider's range for the
    // double-click and Alt-click reset.
    slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                      juce::ModifierKeys::altModifier);
    return attachment;
}

Knob::Layout Knob::layOut() const
{
    constexpr int labelHeight = 16, topWithoutLabel = 8, valueHeight = 22, valueBoxMaxWidth = 68,
                  valueBoxHeight = 18, faceMargin = 8;

    const auto w = getWidth(), h = getHeight();
    const auto hasLabel = label.isNotEmpty();
    Layout layout;

    const auto top = juce::jmin (hasLabel ? labelHeight : topWithoutLabel, h);
    const auto bottom = juce::jmin (valueHeight, h - top);
    const auto free = h - top - bottom;
    // Example, 80 by 100 with a label: top 16, bottom 22, free 62, face 62, so the slider is 78
    // square at (1, 8); the value box is 68 by 18, centred on the band from y 78 to 100.
    const auto face = juce::jmin (w - 2 * faceMargin, free);
    const auto side = juce::jmax (face + 2 * faceMargin, 0);
    // The slider reaches faceMargin beyond the face on every side, the room the look-and-feel's
    // drawing keeps for ticks and glow.
    layout.sliderBounds = { (w - face) / 2 - faceMargin, top + (free - face) / 2 - faceMargin, side, side };

    const auto textTop = hasLabel ? juce::jmin (labelHeight, h) : 0;
    layout.labelBand = { 0, 0, w, textTop };

    const auto rest = (float) (h - textTop);
    const auto band = juce::jmin ((float) valueHeight, rest);
    const auto boxWidth = juce::jmin ((float) w - 2.0f, (float) valueBoxMaxWidth);
    const auto boxHeight = juce::jmin (band, (float) valueBoxHeight);
    const juce::Rectangle<float> valueBand { 0.0f, (float) textTop + rest - band, (float) w, band };
    layout.valueBox = juce::Rectangle<float> (boxWidth, boxHeight).withCentre (valueBand.getCentre());

    return layout;
}

void Knob::resized()
{
    slider.setBounds (layOut().sliderBounds);
}

void Knob::paint (juce::Graphics& g)
{
    const auto layout = layOut();
    const auto enabled = slider.isEnabled();

    if (label.isNotEmpty() && clipReaches (g, layout.labelBand.toFloat()))
    {
        g.setColour (enabled ? style::colours::label : style::colours::faint);
        g.setFont (style::fonts::printed (12.54f, 1).withExtraKerningFactor (0.1f));
        g.drawText (label.toUpperCase(), layout.labelBand, juce::Justification::centredTop, false);
    }

    // A glowing face repaints only the face.
    if (! clipReaches (g, layout.valueBox))
        return;

    g.setColour (enabled ? style::colours::text.withAlpha ((juce::uint8) 0xDB) : style::colours::faint);
    g.setFont (style::fonts::printed (14.56f, 1).withExtraKerningFactor (0.02f));
    g.drawText (slider.getTextFromValue (slider.getValue()), layout.valueBox, juce::Justification::centred, false);
}

void Knob::updateGlow (float level, float seconds)
{
    followGlow (slider, glow, flash, dragging, level, seconds);
}

void followGlow (juce::Slider& slider, float& glow, float& flash, bool dragging, float level, float seconds)
{
    // At a 0.066 s tick the flash loses about 0.19 per call, so a full flash lasts six ticks.
    flash = juce::jmax (0.0f, flash - seconds / flashSeconds);

    // A level that is not a number shows no activity.
    const auto activity = level > 0.0f ? juce::jmin (level, 1.0f) * busiestLevel : 0.0f;
    const auto target = slider.isEnabled() ? juce::jmax (activity, flash, dragging ? 1.0f : 0.0f) : 0.0f;

    static constexpr float timeConstants[2] = { fallingSeconds, risingSeconds };
    // Rising uses 0.04 s and falling 0.30 s: at a 0.066 s tick a rise from 0 to 1 is clamped to
    // one full step, while a fall from 1 to 0 only reaches 0.78.
    const auto timeConstant = timeConstants[target > glow ? 1 : 0];

    auto next = glow + juce::jmin (seconds / timeConstant, 1.0f) * (target - glow);

    // Below the floor the glow snaps to zero, so a fading glow ends instead of creeping on.
    if (next < glowFloor)
        next = 0.0f;

    const auto previous = std::exchange (glow, next);

    // A settled knob costs no property write and no repaint.
    if (std::abs (next - previous) > visibleStep || (previous > 0.0f && next == 0.0f))
    {
        slider.getProperties().set ("pelkGlow", (double) next);
        slider.repaint();
    }
}
} // namespace qvl
