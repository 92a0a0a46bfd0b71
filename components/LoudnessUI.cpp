/*
 * Binds the loudness target rows and the custom value to the processor's loudness parameters, and
 * paints the loudness ladder and the big number. Parameter changes arrive through
 * ParameterAttachments as targetChanged, customChanged and ceilingChanged, which keep local copies
 * for painting. Clicks, typed text and the custom label's editor write back as complete gestures.
 * Choosing AUDIOBOOK can also write the ceiling, but only after construction has set ready and
 * only when a restore did not set the target. Display holds no parameters; its members are written
 * from outside, and paint derives every position from its current size.
 */
#include "components/LoudnessUI.h"

#include "engine/loudness/LoudnessTables.h"
#include "engine/processor/VoiceProcessor.h"
#include "kit/Fonts.h"
#include "kit/Recess.h"

#include <cmath>
#include <optional>
#include <utility>

namespace
{
namespace colours = qvl::style::colours;
namespace fonts = qvl::style::fonts;

// One row per entry in names; mouseDown and paint both rely on this count.
constexpr int rowCount = 5;
constexpr int ceilingMinus3 = 1;
const juce::Colour customTextOnSelectedRow { 0xFF17181B };

juce::Font printed (float height, int weight, float kerning)
{
    return fonts::printed (height, weight).withExtraKerningFactor (kerning);
}

// The number a typed custom target starts with, if it starts with one ("-24", "-24.5 LUFS");
// words, "inf" and "nan" are none.
std::optional<double> leadingNumber (juce::String text)
{
    // A sign, then an optional point, must be followed by a digit, so "-.5" passes while "inf",
    // "nan" and words stop at the digit test.
    text = text.trim();
    auto p = text.getCharPointer();

    if (*p == '-' || *p == '+')
        ++p;

    if (*p == '.')
        ++p;

    if (! juce::CharacterFunctions::isDigit (*p))
        return std::nullopt;

    const auto value = text.getDoubleValue();
    // Text that starts with a digit but still parses to infinity is rejected here.
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}
} // namespace

namespace LoudnessUI
{
// If the state is not a VoiceProcessor's, voice stays null and restores cannot be told apart from
// other changes.
TargetList::TargetList (juce::AudioProcessorValueTreeState& state)
    : voice (dynamic_cast<const VoiceProcessor*> (&state.processor))
{
    auto* target = state.getParameter ("loudnessTarget");
    auto* custom = state.getParameter ("loudnessCustom");
    auto* ceiling = state.getParameter ("loudnessCeiling");

    if (target != nullptr && custom != nullptr && ceiling != nullptr)
    {
        customParameter = custom;
        targetAttachment = std::make_unique<juce::ParameterAttachment> (*target, [this] (float v) { targetChanged (v); });
        customAttachment = std::make_unique<juce::ParameterAttachment> (*custom, [this] (float v) { customChanged (v); });
        // The custom and ceiling updates run before the target's, so ceilingIndex is current when
        // targetChanged first runs.
        customAttachment->sendInitialUpdate();
        ceilingAttachment = std::make_unique<juce::ParameterAttachment> (*ceiling, [this] (float v) { ceilingChanged (v); });
        ceilingAttachment->sendInitialUpdate();
        // Still not ready: the initial update never touches the ceiling.
        targetAttachment->sendInitialUpdate();
    }
    else
    {
        jassertfalse; // a list over a state without the loudness parameters stays unbound
    }

    // ready is set even when unbound, but no attachment exists then, so targetChanged cannot run.
    ready = true;

    customLabel.setEditable (true, true, false);
    customLabel.setJustificationType (juce::Justification::centredRight);
    customLabel.setFont (printed (13.44f, 2, 0.02f));
    customLabel.setColour (juce::Label::textWhenEditingColourId, colours::text);
    customLabel.setColour (juce::Label::backgroundWhenEditingColourId, colours::well);
    customLabel.setColour (juce::Label::outlineWhenEditingColourId, LoudnessUI::colour);
    customLabel.setMouseCursor (juce::MouseCursor::IBeamCursor);
    customLabel.setTitle ("Custom Target");
    // A single click opens the editor, and opening it already selects the CUSTOM row before
    // anything is typed.
    customLabel.onEditorShow = [this] { selectCustom(); };
    customLabel.onTextChange = [this] { applyTypedValue(); };
    addAndMakeVisible (customLabel);

    setTitle ("Loudness Target");
    // Listening to children as well keeps the hover highlight updating while the mouse is over
    // customLabel.
    addMouseListener (&hoverWatcher, true);
}

TargetList::~TargetList()
{
    removeMouseListener (&hoverWatcher);
}

void TargetList::targetChanged (float value)
{
    // std::exchange gives the previous row, so the ceiling is written only when the selection
    // moves onto AUDIOBOOK, not when it is already there.
    const auto previous = std::exchange (selected, juce::roundToInt (value));
    customLabel.setColour (juce::Label::textColourId,
                           selected == Loudness::customTarget ? customTextOnSelectedRow : colours::muted);
    repaint();

    // A restored state keeps its own ceiling, also when the change reaches the list after the
    // restore has ended.
    if (ready && selected == Loudness::audiobookTarget && previous != Loudness::audiobookTarget
        && ceilingIndex != ceilingMinus3 && ! (voice != nullptr && voice->targetSetByRestore()))
    {
        // Writing the ceiling calls back into ceilingChanged, which updates ceilingIndex.
        ceilingAttachment->setValueAsCompleteGesture ((float) ceilingMinus3);
    }
}

void TargetList::customChanged (float value)
{
    // One decimal place, so -23 shows as "-23.0".
    customLabel.setText (juce::String (value, 1), juce::dontSendNotification);
}

void TargetList::ceilingChanged (float value)
{
    ceilingIndex = juce::roundToInt (value);
}

void TargetList::selectCustom()
{
    if (selected != Loudness::customTarget && targetAttachment != nullptr)
        targetAttachment->setValueAsCompleteGesture ((float) Loudness::customTarget);
}

void TargetList::applyTypedValue()
{
    if (customParameter == nullptr)
        return;

    const auto typed = leadingNumber (customLabel.getText());

    if (typed.has_value())
        customAttachment->setValueAsCompleteGesture ((float) juce::jlimit (-36.0, -6.0, *typed));

    // The value actually set, after the parameter's own rounding; text without a number leaves
    // the target as it was.
    customChanged (customParameter->convertFrom0to1 (customParameter->getValue()));

    if (typed.has_value())
        selectCustom();
}

void TargetList::mouseDown (const juce::MouseEvent& event)
{
    const auto x = event.x, y = event.y;

    if (x < 0 || x >= getWidth() || y < 0 || y >= rowCount * rowHeight)
        return;

    // Rows are 25 px tall, so y = 60 falls in row 2. Clicks on customLabel go to the label and
    // never reach this method.
    const auto row = y / rowHeight;

    if (row != selected && targetAttachment != nullptr)
        targetAttachment->setValueAsCompleteGesture ((float) row);
}

bool TargetList::hovered (int row) const
{
    // Passing true counts children, so hovering the custom label still highlights row 4.
    if (! isMouseOver (true))
        return false;

    const auto mouse = getMouseXYRelative();
    const auto y0 = row * rowHeight;
    return mouse.x >= 0 && mouse.x < getWidth() && mouse.y >= y0 && mouse.y < y0 + rowHeight;
}

void TargetList::paint (juce::Graphics& g)
{
    const auto w = getWidth();

    for (int row = 0; row < rowCount; ++row)
    {
        const auto y0 = row * rowHeight;
        const auto isSelected = row == selected;
        const auto isHovered = hovered (row);

        // The highlight is inset 3.5 px on each side and is skipped when the list is too narrow to
        // fit it.
        if (w - 6 > 0)
        {
            g.setColour (isSelected ? LoudnessUI::colour.withAlpha ((juce::uint8) (isHovered ? 0x47 : 0x38))
                                    : juce::Colours::white.withAlpha ((juce::uint8) (isHovered ? 0x0F : 0x00)));
            g.fillRoundedRectangle (3.5f, (float) y0 + 3.5f, (float) w - 7.0f, 18.0f, 1.6f);
        }

        g.setColour (isSelected ? juce::Colours::white : isHovered ? colours::text : colours::muted);
        const juce::Rectangle<int> text { 9, y0, juce::jmax (w - 18, 0), rowHeight };

        g.setFont (printed (10.83f, 1, 0.1f));
        g.drawText (names[row], text, juce::Justification::centredLeft, false);

        // Only preset rows show a fixed number; the custom row's value is drawn by customLabel.
        if (row < Loudness::customTarget)
        {
            g.setFont (printed (13.44f, isSelected ? 2 : 1, 0.02f));
            g.drawText (juce::String (juce::roundToInt (Loudness::presetLufs[row])), text,
                        juce::Justification::centredRight, false);
        }
    }
}

void TargetList::resized()
{
    const auto a = juce::jmax (getWidth() - 8, 0);
    const auto labelWidth = juce::jmin (a, 54);
    // A y of 103 and a height of 19 keep the label inside row 4 (100 to 125), with its right edge
    // 4 px from the list's right edge.
    customLabel.setBounds (a - labelWidth + 4, 103, labelWidth, 19);
}

Display::Display() = default;
Display::~Display() = default;

juce::Colour Display::segmentColour (int i, float levelLufs, float targetLufs)
{
    const auto v = segmentLufs (i);

    // The negated test treats a NaN level as unlit. Segment -20 lights up from a level of -21.
    if (! (levelLufs >= v - 1.0f))
        return unlit;

    // With target -16: segment -12 is red, -14 and -16 take the stage colour, and -18 and below
    // are green.
    if (v > targetLufs + 2.0f)
        return colours::meterRed;

    return v >= targetLufs - 1.0f ? LoudnessUI::colour : colours::meterGreen;
}

juce::String Display::numberText (float value)
{
    // Values of -99 or below, such as the initial -100, and non-finite values show "--.-".
    return value > -99.0f && std::isfinite (value) ? juce::String (value, 1) : juce::String ("--.-");
}

juce::Colour Display::numberColour (float value, float targetLufs)
{
    if (! (value > -99.0f) || ! std::isfinite (value))
        return colours::faint;

    // Within 1 LU of the target it takes the stage colour, so -15.2 against -16 is highlighted.
    return std::abs (value - targetLufs) <= 1.0f ? LoudnessUI::colour : colours::text;
}

void Display::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    qvl::drawRecess (g, getLocalBounds().toFloat(), 2.8f);

    const auto inner = juce::jmax (h - 16, 0);
    const auto tw = juce::jmax (w - 20, 0);
    const auto th = juce::jmin (inner, 12);

    g.setColour (colours::muted);
    g.setFont (printed (10.83f, 1, 0.1f));
    g.drawText ("LOUDNESS", 10, 8, tw, th, juce::Justification::centredLeft, false);

    // The ladder.
    const auto gv = juce::jmin (inner - th, 8);
    // The ladder takes what is left of the height after the 12 px title and a gap of up to 8 px;
    // yb is its bottom edge.
    const auto ladder = inner - th - gv;
    const auto yb = (float) (inner + 8);
    const auto gh = juce::jmin (tw, 8);
    const auto xl = 10 + gh;
    const auto lw = juce::jmin (tw - gh, 12);
    // Segment i's upper edge sits at i/17 of the ladder, which equals the scale position of
    // segmentLufs(i) ((2i)/34 of the -40 to -6 span).
    const auto pitch = (float) ladder / 17.0f;
    const auto segmentHeight = juce::jmax (pitch - 2.0f, 2.0f);

    for (int i = 1; i <= 17; ++i)
    {
        g.setColour (segmentColour (i, level, target));
        g.fillRoundedRectangle ((float) xl, yb - (float) i * pitch + 1.0f, (float) lw, segmentHeight, 0.6f);
    }

    // The scale.
    const auto sw = juce::jmin (tw - gh - lw, 22);
    g.setColour (colours::faint);
    g.setFont (printed (9.52f, 1, 0.02f));

    for (const auto lufs : { -6, -14, -23, -30, -40 })
    {
        // -40 maps to the bottom and -6 to the top; -23 gives 17/34 and sits midway.
        const auto fraction = (float) (lufs + 40) / 34.0f;
        g.drawText (juce::String (lufs),
                    juce::Rectangle<float> ((float) (xl + lw + 4), yb - fraction * (float) ladder - 5.0f, (float) juce::jmax (sw, 0), 10.0f),
                    juce::Justification::centredLeft, false);
    }

    // The target mark.
    const auto f = ! (target >= -40.0f) ? 0.0f : (juce::jmin (target, -6.0f) + 40.0f) / 34.0f;
    const auto y = yb - f * (float) ladder;
    g.setColour (LoudnessUI::colour);
    g.fillRect ((float) (xl - 3), y - 1.0f, (float) (lw + 6), 2.0f);

    juce::Path pointer;
    pointer.addTriangle ((float) (gh + 1), y - 4.0f, (float) (gh + 1), y + 4.0f, (float) (gh + 6), y);
    g.fillPath (pointer);

    // The number block, centred on the ladder.
    const auto nw = tw - gh - lw - sw - 2;
    const auto nx = xl + lw + sw + 2 + (juce::jmax (nw, 0) - nw) / 2;
    // The three stacked lines (36, 14 and 16 px) are centred on a 70 px block within the ladder's
    // span, which starts th + gv + 8 from the top.
    const auto ny = (ladder - 70) / 2 + th + gv + 8;
    const auto numberWidth = juce::jmax (nw, 0);
    g.setColour (numberColour (number, target));
    g.setFont (printed (30.24f, 2, 0.02f));
    g.drawText (numberText (number), nx, ny, numberWidth, 36, juce::Justification::centred, false);

    g.setColour (colours::muted);
    g.setFont (printed (10.26f, 1, 0.1f));
    // The caption under the number says which reading it is: LIVE LEVEL in auto mode, otherwise
    // LUFS.
    g.drawText (autoMode ? "LIVE LEVEL" : "LUFS", nx, ny + 36, numberWidth, 14, juce::Justification::centred, false);

    g.setColour (colours::faint);
    g.setFont (printed (9.69f, 1, 0.1f));
    g.drawText ("TARGET " + juce::String (target, 1), nx, ny + 50, numberWidth, 16, juce::Justification::centredBottom, false);
}
} // namespace LoudnessUI
