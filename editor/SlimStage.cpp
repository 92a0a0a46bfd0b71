/*
 * Builds one stage tile of the slim strip from knob specs and keeps it current each tick. Each
 * knob glows by its meter function, an optional gate enables one knob from another parameter's
 * value, the gain-reduction column holds its peak and falls at 40 dB/s, and the switch parameter
 * lights the LED. paint draws the panel, LED, name, meter and open outline, and paintOverChildren
 * veils the knobs while the stage is off. toggleSwitch, which the loudness readout also uses,
 * flips a switch within one host gesture.
 */
#include "editor/SlimStage.h"

#include "kit/Fonts.h"
#include "kit/Palettes.h"
#include "panels/PanelReadings.h"

#include <cstring>

namespace
{
namespace colours = qvl::style::colours;

const juce::Colour unlit { 0xff2a2b31 };

constexpr int headerHeight = 24;
constexpr int knobWidth = 60, knobHeight = 75, knobSlot = 52;
constexpr int sidePadding = 10, meterWidth = 12, meterColumnWidth = 7;
constexpr int meterTop = 25, meterRoom = 31; // the column starts under the header and keeps 6 px below
constexpr float corner = 2.4f;
constexpr float maxReductionDb = 24.0f, fallDbPerSecond = 40.0f, shownStepDb = 0.01f;
constexpr juce::uint8 haloAlpha = 0x59, dimAlpha = 0x73;

bool isOn (const std::atomic<float>* value) noexcept
{
    // A switch reads as on above 0.5, and a missing parameter reads as off.
    return value != nullptr && value->load() > 0.5f;
}

juce::Font titleFont()
{
    return qvl::style::fonts::printed (11.2f, 2).withExtraKerningFactor (0.02f);
}
} // namespace

namespace Slim
{
void toggleSwitch (juce::AudioProcessorValueTreeState& state, const char* switchID)
{
    if (auto* parameter = state.getParameter (switchID))
    {
        parameter->beginChangeGesture();
        // The opposite of the current raw value is sent as 0 or 1 between the gesture's begin and
        // end, so the host sees one change.
        parameter->setValueNotifyingHost (isOn (state.getRawParameterValue (switchID)) ? 0.0f : 1.0f);
        parameter->endChangeGesture();
    }
}

Stage::Stage (VoiceProcessor& p, const char* titleText, juce::Colour stageColour, const char* switchId, int meter,
              std::vector<KnobSpec> specs)
    : processor (p), title (titleText), colour (stageColour), switchID (switchId), meterIndex (meter)
{
    for (auto& spec : specs)
    {
        auto knob = std::make_unique<Knob> (processor.apvts, spec.paramID, juce::String (spec.label), colour, spec.bipolar);
        addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
        // meters stays index-aligned with knobs, which refresh relies on; an empty function means
        // no glow.
        meters.push_back (std::move (spec.meter));
    }

    // Looked up once and read on every tick. The gate below is set only when the knob it names
    // exists: index 1 needs two knobs, index 0 needs one.
    switchValue = processor.apvts.getRawParameterValue (switchID);

    // DRIVE only works while the Colour is not Clean; LEVEL only while the loudness stage is not
    // setting the level.
    if (std::strcmp (switchID, "inputOn") == 0 && knobs.size() >= 2)
        gate = { 1, processor.apvts.getRawParameterValue ("inputColour"), true };
    else if (std::strcmp (switchID, "outputOn") == 0 && ! knobs.empty())
        gate = { 0, processor.apvts.getRawParameterValue ("loudnessOn"), false };
}

Stage::~Stage() = default;

void Stage::refresh (const VoiceProcessor::MeterReadings& readings, float seconds)
{
    for (std::size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->updateGlow (meters[i] != nullptr ? meters[i] (readings) : 0.0f, seconds);

    if (gate.value != nullptr)
    {
        const auto raw = gate.value->load();
        // The raw value is compared with 0.5 in the direction whenOn picks.
        enableKnob (gate.knob, gate.whenOn ? raw > 0.5f : raw < 0.5f);
    }

    if (meterIndex >= 0)
    {
        // Readings are capped at 24 dB, the meter's last step.
        const auto reading = juce::jmin (maxReductionDb, panelReadings::orSilence (readings.gainReduction[meterIndex]));
        // Peak hold: a larger reading jumps up, otherwise the value falls 40 dB/s but never below
        // 0. Example: 10 dB with no reduction and a 0.05 s tick gives 8.
        const auto next = juce::jmax (0.0f, juce::jmax (reading, reductionDb - fallDbPerSecond * seconds));

        // std::exchange stores next and returns the old value, so only a move above 0.01 dB
        // repaints, and then only the meter's area.
        if (std::abs (next - std::exchange (reductionDb, next)) > shownStepDb)
            if (const auto column = meterColumn(); ! column.isEmpty())
                repaint (column);
    }

    // A change of the switch repaints the whole tile, because the LED, the name's colour and the
    // veil all follow it.
    if (const auto on = isOn (switchValue); on != lit)
    {
        lit = on;
        repaint();
    }
}

void Stage::enableKnob (std::size_t index, bool enabled)
{
    auto& knob = *knobs[index];

    // Only a real change calls setEnabled and repaints the knob, whose paint uses the faint colour
    // while disabled.
    if (knob.slider.isEnabled() != enabled)
    {
        knob.slider.setEnabled (enabled);
        knob.repaint();
    }
}

juce::Rectangle<int> Stage::meterColumn() const
{
    const auto w = getWidth(), h = getHeight();
    const auto inner = juce::jmax (w - sidePadding, 0);
    // The area surrounds the drawn column with a small margin: width 100 gives x 86..97 around
    // segments at 88..95, and y 22..h-5 around 25..h-6.
    const auto left = juce::jmax (inner - meterColumnWidth, 0) + 3;
    const auto right = juce::jmin (w, inner + meterColumnWidth);
    const auto bottom = juce::jmin (h, juce::jmax (h, meterRoom) - 5);
    constexpr int top = 22;

    // It is empty when the tile is too small, and refresh then skips the repaint.
    if (right < left || bottom < top)
        return {};

    return { left, top, right - left, bottom - top };
}

void Stage::setOpen (bool shouldBeOpen)
{
    if (open != shouldBeOpen)
    {
        open = shouldBeOpen;
        repaint();
    }
}

bool Stage::isInLed (juce::Point<int> p)
{
    // The LED's hit box is 20 px square and surrounds the halo drawn at x 6..18, y 8..20.
    return p.x >= 2 && p.x <= 21 && p.y >= 4 && p.y <= 23;
}

bool Stage::isInTitle (juce::Point<int> p) const
{
    // The name's hit band runs from the LED to 5 px before the right edge, across the header's
    // height.
    return p.x >= 22 && p.y >= 2 && p.y <= 23 && p.x < getWidth() - 5;
}

void Stage::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    if (isInLed (position))
    {
        // Alt without a solo handler falls through to a plain toggle.
        if (e.mods.isAltDown() && onSolo != nullptr)
        {
            onSolo (switchID);
        }
        else
        {
            toggleSwitch (processor.apvts, switchID);
        }
    }
    else if (isInTitle (position) && onOpen != nullptr)
    {
        onOpen (*this);
    }
}

void Stage::resized()
{
    if (knobs.empty())
        return;

    const auto w = juce::jmax (getWidth(), 0), h = juce::jmax (getHeight(), 0);
    const auto top = juce::jmin (h, headerHeight);
    // The knobs are centred vertically under the 24 px header; in a tile shorter than 99 px the
    // offset goes negative and they overlap the header.
    const auto y = top + (h - top - knobHeight) / 2;
    const auto inner = juce::jmax (w - sidePadding, 0);
    const auto meter = meterIndex >= 0 ? juce::jmin (inner, meterWidth) : 0;
    const auto count = (int) knobs.size();

    auto left = knobSlot * count;
    // The knob slots and the meter are centred together in the inner width. Example: width 200
    // with two knobs and a meter gives x = (190 - 116) / 2 + 5 = 42.
    auto x = (inner - (meter + knobSlot * count)) / 2 + sidePadding / 2;

    for (auto& knob : knobs)
    {
        const auto slot = juce::jmin (left, knobSlot);
        // Each 60 px knob is centred on its slot and overhangs a 52 px slot by 4 px on each side.
        knob->setBounds (x - (knobWidth - slot) / 2, y, knobWidth, knobHeight);
        left -= slot;
        x += slot;
    }
}

void Stage::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (colours::panel);
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (colours::panelEdge);
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);

    if (lit)
    {
        g.setColour (colour.withAlpha (haloAlpha));
        g.fillRoundedRectangle (6.0f, 8.0f, 12.0f, 12.0f, 1.6f);
    }

    g.setColour (lit ? colour : unlit);
    g.fillRoundedRectangle (8.0f, 10.0f, 8.0f, 8.0f, 1.0f);

    g.setColour (lit ? colours::text : colours::muted);
    g.setFont (titleFont());
    g.drawText (title, 22, 2, getWidth() - 27, 22, juce::Justification::centredLeft, false);

    if (meterIndex >= 0)
        paintReduction (g);

    if (open)
    {
        g.setColour (colour);
        g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax (bounds.getWidth() - 1.5f, 0.0f),
                                juce::jmax (bounds.getHeight() - 1.5f, 0.0f), corner, 1.5f);
    }
}

void Stage::paintReduction (juce::Graphics& g)
{
    const auto inner = juce::jmax (getWidth() - sidePadding, 0);
    const auto width = juce::jmin (inner, meterColumnWidth);
    const auto x = (float) (inner - width + sidePadding / 2);
    // Twelve steps share the height between the 25 px top and 6 px below it; a 111 px tile gives
    // 80 / 12 ≈ 6.7 px per step.
    const auto step = (float) juce::jmax (getHeight() - meterRoom, 0) / 12.0f;
    const auto segment = juce::jmax (step - 2.0f, 2.0f);

    for (int i = 0; i < 12; ++i)
    {
        // Index 0 (0.5 dB) is drawn at the top, so the column fills downward as the reduction
        // grows.
        g.setColour (reductionDb >= steps[i] ? colours::meterAmber : unlit);
        g.fillRoundedRectangle (x, (float) meterTop + (float) i * step, (float) width, segment, 0.6f);
    }
}

void Stage::paintOverChildren (juce::Graphics& g)
{
    if (lit)
        return;

    // A switched-off stage's knobs and meter are veiled.
    g.setColour (colours::panel.withAlpha (dimAlpha));
    // The veil starts at y 26, below the header, and leaves 2 px at each side; its height is h -
    // 28 and never below 0.
    g.fillRect (juce::Rectangle<int> (2, 26, juce::jmax (getWidth() - 4, 0), juce::jmax (getHeight() - 24, 4) - 4));
}
} // namespace Slim
