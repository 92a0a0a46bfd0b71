/*
 * Gives the editors their drawing of buttons, popup menus and rotary knobs. Buttons pick one of
 * three looks from their "voiceStyle" property: circular when it is missing or empty, a filled
 * screen for "screen", and a segment of a choice row for any other value. Text buttons get
 * matching text, and unstyled ones keep the base class's text drawing. Rotary sliders read
 * "pelkBipolar", "pelkGlow" and an accent colour from the slider. They draw a cached body, a
 * pointer, a track, a glow, ticks and a value arc, in that order.
 */
#include "kit/LookAndFeel.h"

#include "kit/Fonts.h"
#include "kit/Palettes.h"

namespace
{
namespace literal
{
const juce::Colour warmWhite { 0xFFE9E5DC };
const juce::Colour warmWhiteOutline { 0x8CE9E5DC };
const juce::Colour screenTextOn { 0xFF17181B };
const juce::Colour menuHighlight { 0x14FFFFFF };
const juce::Colour bodyTop { 0xFF3B3D45 };
const juce::Colour bodyBottom { 0xFF141518 };
const juce::Colour bodyShadow { 0x8C000000 };
const juce::Colour bodyOutline { 0x99000000 };
const juce::Colour innerRing { 0x0FFFFFFF };
const juce::Colour innerRingHovered { 0x1FFFFFFF };
const juce::Colour pointer { 0xEBE8E8EC };
const juce::Colour tickLit { 0xE6FFFFFF };
const juce::Colour tickUnlit { 0xFF4A4C54 };
const juce::Colour tickDisabled { 0xFF34363D };
} // namespace literal

juce::String styleOf (const juce::Component& c)
{
    return c.getProperties().getWithDefault ("voiceStyle", juce::String()).toString();
}

juce::Rectangle<float> insetByHalfAPixel (juce::Rectangle<float> r)
{
    // A one-pixel outline centred half a pixel in covers whole pixels; width and height never go
    // below zero.
    return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f) };
}

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

void drawCircularButton (juce::Graphics& g, const juce::Button& button, bool highlighted, bool down)
{
    const auto toggled = button.getToggleState();
    // A toggled button always shows some fill; an untoggled one only on hover or press.
    const auto alpha = toggled ? (down ? 0.22f : highlighted ? 0.16f : 0.1f)
                               : (down ? 0.1f : highlighted ? 0.05f : 0.0f);
    const auto ellipse = insetByHalfAPixel (button.getLocalBounds().toFloat());

    g.setColour (literal::warmWhite.withAlpha (alpha));
    g.fillEllipse (ellipse);

    g.setColour (toggled ? literal::warmWhiteOutline
                         : highlighted ? qvl::style::colours::muted : qvl::style::colours::panelEdge.brighter (0.35f));
    g.drawEllipse (ellipse, 1.0f);
}

// The down state leaves a screen as it is.
void drawScreenButton (juce::Graphics& g, const juce::Button& button, juce::Colour accent, bool highlighted)
{
    constexpr float corner = 2.4f;
    const auto screen = insetByHalfAPixel (button.getLocalBounds().toFloat());
    // Hover brightens the face by the same 0.08 whether it is lit or not.
    const auto k = highlighted ? 0.08f : 0.0f;

    if (button.getToggleState())
    {
        g.setColour (accent.brighter (k));
        g.fillRoundedRectangle (screen, corner);
        return;
    }

    g.setColour (qvl::style::colours::well.brighter (k));
    g.fillRoundedRectangle (screen, corner);
    g.setColour (highlighted ? qvl::style::colours::muted : qvl::style::colours::panelEdge.brighter (0.25f));
    g.drawRoundedRectangle (screen, corner, 1.0f);
}

// No outline: the recess around the row frames the segments.
void drawSegmentButton (juce::Graphics& g, const juce::Button& button, juce::Colour accent, bool highlighted, bool down)
{
    constexpr float inset = 3.5f, corner = 1.6f;
    const auto w = button.getWidth(), h = button.getHeight();

    // A button six pixels or less across in either direction gets no fill.
    if (w - 6 <= 0 || h - 6 <= 0)
        return;

    const auto lively = highlighted || down;
    const auto fill = button.getToggleState() ? accent.withAlpha ((juce::uint8) (lively ? 0x47 : 0x38))
                                              : juce::Colours::white.withAlpha ((juce::uint8) (lively ? 0x0F : 0x00));

    g.setColour (fill);
    // The fill is inset 3.5 from the top left and ends 3.5 short of the far edges, clamped to
    // zero.
    g.fillRoundedRectangle (inset, inset, juce::jmax (0.0f, (float) w - 7.0f), juce::jmax (0.0f, (float) h - 7.0f), corner);
}
} // namespace

namespace qvl
{
LookAndFeel::LookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, style::colours::window);
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto look = styleOf (button);
    const auto accent = style::colourOf (button, pelk::colours::accent);

    // An empty style draws the circular button, "screen" the screen, and any other value a
    // segment.
    if (look.isEmpty())
        drawCircularButton (g, button, highlighted, down);
    else if (look == "screen")
        drawScreenButton (g, button, accent, highlighted);
    else
        drawSegmentButton (g, button, accent, highlighted, down);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto look = styleOf (button);

    if (look.isEmpty())
    {
        // Unstyled text buttons keep pelk::LookAndFeel's text drawing.
        pelk::LookAndFeel::drawButtonText (g, button, highlighted, down);
        return;
    }

    g.setFont (style::fonts::printed (11.76f, 2).withExtraKerningFactor (0.06f));

    if (button.getToggleState())
        g.setColour (look == "screen" ? literal::screenTextOn : juce::Colours::white);
    else
        g.setColour (highlighted ? style::colours::text : style::colours::muted);

    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (style::colours::panel);
    g.setColour (style::colours::panelEdge.brighter (0.35f));
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // Separators keep LookAndFeel_V4's drawing.
        juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                                 text, shortcutKeyText, icon, textColour);
        return;
    }

    constexpr int highlightInsetX = 4, highlightInsetY = 1, tickColumnMax = 16, tickLeft = 12, textGap = 16,
                  textRightGap = 4, arrowFromRight = 14;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (isActive && isHighlighted)
    {
        g.setColour (literal::menuHighlight);
        g.fillRoundedRectangle ((float) (x + highlightInsetX), (float) (y + highlightInsetY),
                                (float) juce::jmax (0, w - 2 * highlightInsetX), (float) juce::jmax (0, h - 2 * highlightInsetY), 1.6f);
    }

    // Narrow items lose the tick column first.
    const auto extent = juce::jmax (w - 24, 0);
    // Example: a 200-wide item gives an extent of 176 and a 16 tick column, so the text starts 32
    // in and is 156 wide; at width 30 the column shrinks to 6 and the text width to 0.
    const auto tickColumn = juce::jmin (extent, tickColumnMax);
    const auto colour = ! isActive ? style::colours::faint : isHighlighted ? juce::Colours::white : style::colours::text;
    const auto cy = (float) y + (float) h / 2.0f;
    g.setColour (colour);

    if (isTicked)
    {
        // The tick is centred in the tick column, which starts 12 in.
        const auto cx = (float) (x + tickLeft) + (float) tickColumn / 2.0f;
        juce::Path tick;
        tick.startNewSubPath (cx - 4.0f, cy);
        tick.lineTo (cx - 1.0f, cy + 3.0f);
        tick.lineTo (cx + 4.5f, cy - 3.5f);
        g.strokePath (tick, roundStroke (1.6f));
    }

    g.setFont (getPopupMenuFont());
    // Text too long for its width ends with an ellipsis.
    g.drawText (text, x + tickColumn + textGap, y, juce::jmax (0, extent - tickColumn - textRightGap), h,
                juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        const auto ax = (float) (x + w - arrowFromRight);
        juce::Path arrow;
        arrow.startNewSubPath (ax - 2.0f, cy - 4.0f);
        arrow.lineTo (ax + 2.0f, cy);
        arrow.lineTo (ax - 2.0f, cy + 4.0f);
        g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    constexpr int margin = 8; // room for the ticks' outer ends and the glow
    // Example: a 78-square slider gives size 62, thickness 3.1 and gap 1.86, so the arc radius is
    // 24.49 and the body radius 21.44; the ticks' outer ends land exactly at half the size.
    const auto inner = juce::Rectangle<int> (x, y, width, height).reduced (margin).toFloat();
    const auto cx = inner.getCentreX(), cy = inner.getCentreY();
    const auto size = juce::jmin (inner.getWidth(), inner.getHeight());

    const auto thickness = juce::jmax (0.05f * size, 2.5f);
    const auto gap = juce::jmax (0.03f * size, 1.5f);
    const auto arcRadius = size / 2.0f - thickness - gap - thickness / 2.0f;
    const auto body = arcRadius - thickness / 2.0f - 1.5f;

    const auto angleOf = [&] (double proportion) { return rotaryStartAngle + (float) proportion * (rotaryEndAngle - rotaryStartAngle); };
    // Angles run clockwise from twelve o'clock, the convention of the rotary parameters, hence
    // sine for x and minus cosine for y.
    const auto pointAt = [&] (float radius, float angle) { return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle)); };
    const auto arcOf = [&] (float from, float to)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, from, to, true);
        return arc;
    };

    const auto accent = style::colourOf (slider, pelk::colours::accent);
    const auto enabled = slider.isEnabled();
    const auto hovered = slider.isMouseOverOrDragging();

    // Body: shadow, gradient face, rim highlight, outline, inner ring. It depends only on the area
    // and hover, and costs most of the knob: kept as drawn.
    const auto drawBody = [&] (juce::Graphics& b)
    {
        if (const auto shadowRadius = juce::roundToInt (0.45f * body); shadowRadius > 0)
        {
            juce::Path disc;
            // The shadow's disc sits a tenth of the radius lower than the body, so the shadow
            // falls below it.
            disc.addEllipse (cx - body, cy + 0.1f * body - body, 2.0f * body, 2.0f * body);
            drawShadowForPath (b, juce::DropShadow (literal::bodyShadow, shadowRadius, {}), disc);
        }

        b.setGradientFill (juce::ColourGradient::vertical (literal::bodyTop, cy - body, literal::bodyBottom, cy + body));
        b.fillEllipse (cx - body, cy - body, 2.0f * body, 2.0f * body);

        {
            constexpr float rimHalfAngle = 0.9424779f; // 54 degrees either side of twelve o'clock
            const auto k = hovered ? 0.3f : 0.2f;
            juce::ColourGradient rim (juce::Colours::white.withAlpha (0.0f), cx - body, cy,
                                      juce::Colours::white.withAlpha (0.0f), cx + body, cy, false);
            rim.addColour (0.3, juce::Colours::white.withAlpha (0.35f * k));
            rim.addColour (0.5, juce::Colours::white.withAlpha (k));
            rim.addColour (0.7, juce::Colours::white.withAlpha (0.35f * k));

            juce::Path rimArc;
            rimArc.addCentredArc (cx, cy, body - 1.0f, body - 1.0f, 0.0f, -rimHalfAngle, rimHalfAngle, true);
            b.setGradientFill (rim);
            b.strokePath (rimArc, roundStroke (juce::jmax (0.06f * body, 1.0f)));
        }

        b.setColour (literal::bodyOutline);
        b.drawEllipse (cx - body, cy - body, 2.0f * body, 2.0f * body, 1.0f);

        const auto ringRadius = juce::jmax (0.0f, body - 1.0f);
        b.setColour (hovered ? literal::innerRingHovered : literal::innerRing);
        b.drawEllipse (cx - ringRadius, cy - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius, 1.0f);
    };

    // Editors with many knob sizes come and go; a handful of entries is all one editor needs.
    constexpr size_t mostBodies = 64;
    // The body depends only on the slider's area and hover, so these five values are the whole
    // cache key.
    const std::array<int, 5> bodyKey { x, y, width, height, hovered ? 1 : 0 };

    // A new size arriving at a full cache clears it entirely, and the current editor's sizes are
    // rebuilt as they are drawn.
    if (knobBodies.size() >= mostBodies && knobBodies.count (bodyKey) == 0)
        knobBodies.clear();

    knobBodies[bodyKey].draw (g, { x, y, width, height }, 0, drawBody);

    const auto valueAngle = angleOf (sliderPos);
    g.setColour (enabled ? literal::pointer : style::colours::faint);
    g.drawLine ({ pointAt (0.52f * body, valueAngle), pointAt (0.86f * body, valueAngle) }, juce::jmax (0.09f * body, 1.5f));

    g.setColour (style::colours::track);
    g.strokePath (arcOf (rotaryStartAngle, rotaryEndAngle), roundStroke (thickness));

    // Value arc from the origin (the minimum, or zero for a bipolar knob) and its glow.
    auto origin = slider.getMinimum();

    // A bipolar knob starts its arc at zero clamped into range: over −12..12 at the centre, over
    // 0..1 at the minimum.
    if ((bool) slider.getProperties().getWithDefault ("pelkBipolar", false))
        origin = juce::jlimit (slider.getMinimum(), slider.getMaximum(), 0.0);

    const auto originAngle = angleOf (slider.valueToProportionOfLength (origin));
    // A disabled knob never glows; the published glow is clamped to 0..1.
    const auto glow = enabled ? juce::jlimit (0.0f, 1.0f, (float) (double) slider.getProperties().getWithDefault ("pelkGlow", 0.0)) : 0.0f;
    const auto lo = juce::jmin (valueAngle, originAngle), hi = juce::jmax (valueAngle, originAngle);
    // Value and origin closer than 0.001 radians count as no arc.
    const auto hasArc = hi - lo > 0.001f;
    const auto glowing = glow > 0.01f;
    const auto valuePoint = pointAt (arcRadius, valueAngle);

    const auto drawGlow = [&] (const juce::Path& shape)
    {
        drawShadowForPath (g, juce::DropShadow (accent.withAlpha (juce::jlimit (0.0f, 1.0f, 0.6f * glow)), juce::roundToInt (4.0f * thickness), {}), shape);
        drawShadowForPath (g, juce::DropShadow (accent.withAlpha (glow), juce::roundToInt (2.0f * thickness), {}), shape);
    };

    const auto valueArc = hasArc ? arcOf (lo, hi) : juce::Path();

    // The glow surrounds a stroke 1.3 times the arc's thickness, or, with no arc, a dot at the
    // value.
    if (glowing && hasArc)
    {
        juce::Path wide;
        roundStroke (1.3f * thickness).createStrokedPath (wide, valueArc);
        drawGlow (wide);
    }
    else if (glowing)
    {
        juce::Path halo;
        halo.addEllipse (juce::Rectangle<float> (2.0f * thickness, 2.0f * thickness).withCentre (valuePoint));
        drawGlow (halo);
    }

    const auto tickCount = size >= 60.0f ? 21 : 15;

    for (int i = 0; i < tickCount; ++i)
    {
        const auto angle = rotaryStartAngle + (float) i * (rotaryEndAngle - rotaryStartAngle) / (float) (tickCount - 1);
        // The 0.01 tolerance lights a tick that sits exactly at either end of the arc despite
        // rounding.
        const auto lit = enabled && angle >= lo - 0.01f && angle <= hi + 0.01f;

        g.setColour (lit ? literal::tickLit : enabled ? literal::tickUnlit : literal::tickDisabled);
        g.drawLine ({ pointAt (arcRadius + thickness / 2.0f + gap, angle), pointAt (arcRadius + 1.5f * thickness + gap, angle) }, 1.2f);
    }

    // Drawn last, the arc covers the track, glow and ticks beneath it.
    if (hasArc)
    {
        g.setColour (enabled ? accent.brighter (0.25f * glow) : style::colours::faint);
        g.strokePath (valueArc, roundStroke (thickness));
    }
    else if (glowing)
    {
        // With no arc, a glowing knob still marks its value with a dot as wide as the arc.
        g.setColour (accent.withAlpha (juce::jmin (glow, 1.0f)));
        g.fillEllipse (juce::Rectangle<float> (thickness, thickness).withCentre (valuePoint));
    }
}
} // namespace qvl
