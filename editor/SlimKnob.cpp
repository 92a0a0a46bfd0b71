/*
 * Builds the slim tile's knob: a round slider that takes presses only within its face, inside a
 * component that prints a caption above the face and the parameter's value text below it. The
 * kit's knob helper binds the slider to a parameter. The slider's change and drag callbacks set
 * the flash and dragging state, and each tick updateGlow hands that state, with the activity
 * level, to the kit's glow follower.
 */
#include "editor/SlimKnob.h"

#include "kit/Fonts.h"
#include "kit/Knob.h"
#include "kit/Palettes.h"

namespace
{
constexpr int faceSize = 60, faceTop = 5, faceInset = 6;
constexpr int textWidth = 52, captionHeight = 12, valueHeight = 15;

juce::Font printed (float height, int weight, float kerning)
{
    return qvl::style::fonts::printed (height, weight).withExtraKerningFactor (kerning);
}
} // namespace

namespace Slim
{
bool RoundSlider::hitTest (int x, int y)
{
    const auto w = getWidth(), h = getHeight();
    // The hit circle's radius is half the shorter side less the 6 px inset, so on the 60 px face
    // it reaches 30 - 6 = 24 px from the centre and presses in the corners fall through.
    const auto reach = (float) juce::jmin (w, h) * 0.5f - (float) faceInset;
    return juce::Point<int> (w / 2, h / 2).toFloat().getDistanceFrom ({ (float) x, (float) y }) <= reach;
}

Knob::Knob (juce::AudioProcessorValueTreeState& state, const char* paramID, const juce::String& labelText,
            juce::Colour colour, bool bipolar)
    : label (labelText)
{
    addAndMakeVisible (slider);
    // The returned attachment is kept for the knob's lifetime and keeps the slider and the
    // parameter in step.
    attachment = qvl::makeKnobFace (slider, state, paramID, colour, bipolar);

    slider.onValueChange = [this]
    {
        // Every change restarts the flash at full; updateGlow passes it on to qvl::followGlow.
        flash = 1.0f;
        repaint(); // the value text is the knob's
    };
    slider.onDragStart = [this] { dragging = true; };
    slider.onDragEnd = [this] { dragging = false; };

    // Presses beside the face go to the tile.
    setInterceptsMouseClicks (false, true);
}

Knob::~Knob() = default;

void Knob::resized()
{
    // The 60 px face is centred horizontally, with its top 5 px down.
    slider.setBounds (getWidth() / 2 - faceSize / 2, faceTop, faceSize, faceSize);
}

void Knob::paint (juce::Graphics& g)
{
    namespace colours = qvl::style::colours;

    const auto w = getWidth(), h = getHeight();
    const auto enabled = slider.isEnabled();
    const auto captionBand = juce::jmin (h, captionHeight);

    g.setColour (enabled ? colours::muted : colours::faint);
    g.setFont (printed (9.69f, 1, 0.1f));
    // The caption goes in a 52 px band centred on the knob, limited to the top 12 px, or to the
    // whole height when the knob is shorter.
    g.drawText (label, (w - textWidth) / 2, 0, textWidth, captionBand, juce::Justification::centredTop, false);

    // The value band takes up to 15 px from the bottom, never more than the caption leaves; on a
    // 75 px knob it spans y 60 to 75.
    const auto valueBand = juce::jmin (h - captionBand, valueHeight);
    g.setColour (enabled ? colours::text.withAlpha ((juce::uint8) 0xdb) : colours::faint);
    g.setFont (printed (11.2f, 1, 0.02f));
    g.drawText (slider.getTextFromValue (slider.getValue()), (w - textWidth) / 2 + 1, h - valueBand, textWidth - 2,
                valueBand, juce::Justification::centred, false);
}

void Knob::updateGlow (float level, float seconds)
{
    // The glow, flash and dragging fields are all handed over, so the follower works from the
    // slider's latest drag and change state.
    qvl::followGlow (slider, glow, flash, dragging, level, seconds);
}
} // namespace Slim
