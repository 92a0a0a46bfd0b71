/*
 * Draws the frame common to every stage panel and routes header input. The LED switch is tied to a
 * parameter through a ButtonAttachment, and each click repaints. A press left of the LED inside
 * the header starts a drag that is forwarded to onDrag in press, drag and release phases. resized
 * places the LED and header help, then hands the content area to the subclass's layOut. The body,
 * shadow, rule, grip, title and edge are drawn through a cache keyed on the toggle state and the
 * layout fields. The blurred shadow image is redrawn only when the shape changes, and a veil over
 * the content is painted over the children while the stage is off.
 */
#include "components/ModulePanel.h"

#include "kit/Fonts.h"
#include "kit/Help.h"
#include "kit/Palettes.h"

namespace
{
constexpr int headerHeight = 40;
constexpr int ledBoxWidth = 38;
constexpr int contentTop = 52;    // from the top margin: the header and a 12-pixel gap
constexpr int contentBottom = 12; // free below the content, inside the bottom margin
constexpr int contentInset = 10;
constexpr int titleInset = 40;
constexpr float corner = 4.0f;

// The key that turns a click on the LED into a solo: Option on a Mac, Alt elsewhere.
juce::String optionClick()
{
   #if JUCE_MAC
    return "Option-click";
   #else
    return "Alt-click";
   #endif
}

juce::Font titleFont (float size)
{
    return qvl::style::fonts::printed (size, 2).withExtraKerningFactor (0.1f);
}

// Measures the glyph box including whitespace, so leading or trailing spaces count against the
// width.
bool fits (const juce::String& text, float size, int width)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (titleFont (size), text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth() <= (float) width;
}
} // namespace

ModulePanel::ModulePanel (juce::AudioProcessorValueTreeState& state, const char* switchID, juce::String stageName,
                          juce::Colour stageColour)
    : colour (stageColour), led (stageColour), name (std::move (stageName))
{
    setName (name);

    // Sets the LED switch's title, which JUCE uses for accessibility.
    led.setTitle (name + " on");
    led.addListener (this);
    addAndMakeVisible (led);

    // The attachment keeps the LED and the switch parameter in step.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, juce::String::fromUTF8 (switchID), led);

    pelk::setHelp (led, name + " On / Off",
                   "Switches the " + name + " stage in (LED lit) or out (LED dark: bypassed, the sound passes straight "
                   "through it). " + optionClick() + " to hear this stage on its own; " + optionClick()
                       + " again to put the others back.");

    // The help area passes clicks through, so header presses reach the panel's own mouse handlers.
    // It sits behind the LED.
    headerHelp.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (headerHelp);
    headerHelp.toBack();

    // Runs the fixed branch so the header help has text from the start.
    setMovable (false);
}

ModulePanel::~ModulePanel()
{
    led.removeListener (this);
}

void ModulePanel::setMovable (bool shouldBeMovable)
{
    movable = shouldBeMovable;

    if (movable)
        pelk::setHelp (headerHelp, "Move " + name,
                       "Drag the header sideways to move the " + name + " to a different place in the chain.");
    else
        pelk::setHelp (headerHelp, name + " (Fixed)",
                       "INPUT is always first in the chain and OUTPUT always last. Drag the stages between them to "
                       "change their order.");

    repaint();
}

void ModulePanel::setShadowMargins (int top, int side)
{
    if (top == topMargin && side == sideMargin)
        return;

    topMargin = top;
    sideMargin = side;
    // The margins move the LED and the content area, so the layout is redone before repainting.
    resized();
    repaint();
}

void ModulePanel::setSideArea (int width)
{
    if (width == sideArea)
        return;

    sideArea = width;
    resized();
    repaint();
}

void ModulePanel::setLifted (bool shouldBeLifted)
{
    if (shouldBeLifted == lifted)
        return;

    lifted = shouldBeLifted;
    // The old shadower is destroyed before a new one, which follows the panel, is made.
    liftShadow.reset();

    if (lifted)
    {
        liftShadow = std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colour (0xb2000000), 22, { 0, 8 }));
        liftShadow->setOwner (this);
    }

    repaint();
}

void ModulePanel::setSoloed (bool shouldBeSoloed)
{
    if (shouldBeSoloed == soloed)
        return;

    soloed = shouldBeSoloed;
    repaint();
}

int ModulePanel::bodyWidth() const noexcept
{
    return juce::jmax (0, getWidth() - sideArea);
}

void ModulePanel::mouseMove (const juce::MouseEvent& e)
{
    // The drag zone covers the top margin and the header, left of the LED.
    const bool inDragZone = movable && e.y < topMargin + headerHeight && e.x < led.getX();
    setMouseCursor (inDragZone ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void ModulePanel::mouseDown (const juce::MouseEvent& e)
{
    // Whether this is a drag is decided on the press alone, so drag and release events are
    // forwarded only for presses that started in the zone.
    dragging = movable && e.y < topMargin + headerHeight && e.x < led.getX();

    if (dragging && onDrag != nullptr)
        onDrag (*this, e, press);
}

void ModulePanel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging && onDrag != nullptr)
        onDrag (*this, e, drag);
}

void ModulePanel::mouseUp (const juce::MouseEvent& e)
{
    if (dragging && onDrag != nullptr)
        onDrag (*this, e, release);

    dragging = false;
}

void ModulePanel::buttonClicked (juce::Button*)
{
    // The toggle state is part of the paint key and controls the veil, so a click must repaint.
    repaint();
}

void ModulePanel::resized()
{
    const int w = bodyWidth(), h = getHeight();
    const int T = topMargin, S = sideMargin;

    // The LED box is 38 pixels at the body's right end. The LED stops S + 2 pixels short of the
    // edge and is at most the header's 40 pixels high.
    const int box = juce::jmin (w, ledBoxWidth);
    led.setBounds (w - box, T, juce::jmax (0, box - S - 2), juce::jmin (juce::jmax (0, h - T), headerHeight));
    headerHelp.setBounds (0, 0, led.getX(), juce::jmin (h, T + headerHeight));

    // The top margin is taken twice, once above and once as the bottom margin. For h = 400 and T =
    // 10: 400 - 10 - 52 - 10 - 12 = 316.
    const int contentHeight = juce::jmax (0, juce::jmax (0, h - T - contentTop) - T - contentBottom);
    layOut ({ S + contentInset, T + contentTop, juce::jmax (0, w - 2 * S - 2 * contentInset), contentHeight });
}

// The blur is costly: it is drawn once per shape, and a new width, height or side area is a new
// shape.
void ModulePanel::updateShadowImage()
{
    // Packs the body width, panel width and height into one rectangle so a single comparison
    // detects any change.
    const juce::Rectangle<int> shape { bodyWidth(), 0, getWidth(), getHeight() };

    if (shadowImage.isValid() && shape == shadowShape)
        return;

    shadowShape = shape;
    // A new transparent image. The shadow is cast 3 pixels below the body top with a 16-pixel
    // blur.
    shadowImage = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);

    juce::Graphics g (shadowImage);
    juce::Path body;
    body.addRoundedRectangle (0.0f, 3.0f, (float) bodyWidth(), (float) getHeight(), corner);
    juce::DropShadow (juce::Colour (0x80000000), 16, {}).drawForPath (g, body);
}

void ModulePanel::paint (juce::Graphics& g)
{
    // Everything the body's drawing depends on beyond its size.
    const auto key = (juce::uint64) (led.getToggleState() ? 1 : 0) | (juce::uint64) (lifted ? 2 : 0)
                   | (juce::uint64) (soloed ? 4 : 0) | (juce::uint64) (movable ? 8 : 0)
                   | (juce::uint64) (juce::uint16) topMargin << 16 | (juce::uint64) (juce::uint16) sideMargin << 32
                   | (juce::uint64) (juce::uint16) sideArea << 48;

    bodyDrawing.draw (g, getLocalBounds(), key, [this] (juce::Graphics& cached) { paintBody (cached); });
}

void ModulePanel::paintBody (juce::Graphics& g)
{
    const int w = bodyWidth(), h = getHeight();
    const int T = topMargin, S = sideMargin;
    const bool on = led.getToggleState();

    updateShadowImage();
    g.drawImageAt (shadowImage, 0, 0);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff31333a), 0.0f, juce::Colour (0xff26282e), (float) h));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, corner);

    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (4, 0, juce::jmax (0, w - 8), 1);

    const int ruleWidth = juce::jmax (0, w - 2 * S - 2);
    g.setColour (juce::Colour (0x73000000));
    // A dark line over a light one marks the header's lower edge between the side margins.
    g.fillRect (S + 1, T + headerHeight - 1, ruleWidth, 1);
    g.setColour (juce::Colour (0x0fffffff));
    g.fillRect (S + 1, T + headerHeight, ruleWidth, 1);

    if (movable)
    {
        // Four grip ridges 3 pixels apart, each a dark line beside a light one, drawn stronger
        // while lifted.
        const int cy = T + headerHeight / 2;

        for (const int x : { S + 13, S + 16, S + 19, S + 22 })
        {
            g.setColour (juce::Colour (lifted ? 0xb2000000 : 0x8c000000));
            g.fillRect (x, cy - 5, 1, 10);
            g.setColour (juce::Colour (lifted ? 0x59ffffff : 0x21ffffff));
            g.fillRect (x + 1, cy - 5, 1, 10);
        }
    }

    // A switched-off stage dims its title.
    g.setColour (juce::Colour (on ? 0xebe9e5dc : 0x66e9e5dc));
    drawTitle (g, name.toUpperCase(), { S + titleInset, T, juce::jmax (0, w - 2 * S - 2 * titleInset), headerHeight });

    const juce::Rectangle<float> edge { 0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1) };

    if (lifted || soloed)
    {
        // Lifted or soloed panels get a 1.5-pixel edge in the stage colour. Otherwise the panel
        // edge colour is tinted faintly by the stage colour, a little more when on.
        g.setColour (colour.withAlpha ((juce::uint8) (lifted ? 0xb2 : 0x80)));
        g.drawRoundedRectangle (edge, corner, 1.5f);
    }
    else
    {
        g.setColour (colour.withAlpha ((juce::uint8) (on ? 26 : 11))
                         .overlaidWith (qvl::style::colours::panelEdge.withAlpha ((juce::uint8) 230)));
        g.drawRoundedRectangle (edge, corner, 1.0f);
    }
}

void ModulePanel::paintOverChildren (juce::Graphics& g)
{
    // Only a switched-off stage is veiled. The veil is drawn over the children so the controls
    // look dimmed too.
    if (led.getToggleState())
        return;

    const int h = getHeight(), T = topMargin;
    juce::Path veil;
    // Only the bottom corners are rounded, since the veil starts under the header.
    veil.addRoundedRectangle (0.0f, (float) (T + headerHeight), (float) bodyWidth(),
                              (float) juce::jmax (0, h - T - headerHeight), corner, corner, false, false, true, true);
    g.setColour (qvl::style::colours::window.withAlpha ((juce::uint8) 0x73));
    g.fillPath (veil);
}

ModulePanel::TitleFit ModulePanel::fitTitle (const juce::String& title, int width)
{
    TitleFit fit;

    // One-line sizes step down by 0.58. The line height is 1.25 times the size, rounded: 13.92
    // gives 17.
    for (const float size : { 13.92f, 13.34f, 12.76f, 12.18f })
    {
        if (fits (title, size, width))
        {
            fit.fontSize = size;
            fit.line1 = title;
            fit.lineHeight = juce::roundToInt (1.25f * size);
            return fit;
        }
    }

    fit.twoLinePath = true;
    const int space = title.indexOfChar (' ');

    if (space <= 0)
    {
        fit.line1 = title;
    }
    else
    {
        fit.line1 = title.substring (0, space);
        fit.line2 = title.substring (space + 1);
    }

    struct Step
    {
        float size;
        int lineHeight;
    };

    // Line heights are 1.25 × size to the nearest pixel, 14.5 going down to 14.
    for (const auto step : { Step { 12.76f, 16 }, Step { 12.18f, 15 }, Step { 11.60f, 14 }, Step { 11.02f, 14 },
                             Step { 10.44f, 13 }, Step { 9.86f, 12 } })
    {
        if (fits (fit.line1, step.size, width) && fits (fit.line2, step.size, width))
        {
            fit.fontSize = step.size;
            fit.lineHeight = step.lineHeight;
            return fit;
        }
    }

    // If no two-line size fits, the smallest size is used anyway. drawFittedText then squeezes
    // each line horizontally, down to 0.85.
    fit.fontSize = 9.28f;
    fit.lineHeight = 12;
    return fit;
}

void ModulePanel::drawTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<int> area)
{
    const auto fit = fitTitle (title, area.getWidth());
    g.setFont (titleFont (fit.fontSize));

    if (! fit.twoLinePath)
    {
        g.drawText (title, area.toFloat(), juce::Justification::centred, false);
        return;
    }

    const int lineHeight = fit.lineHeight;
    // Centres the block vertically. With an area 40 high and 15-pixel lines, two lines start 5
    // pixels down.
    const int total = fit.line2.isEmpty() ? lineHeight : 2 * lineHeight;
    const int y0 = area.getY() + (area.getHeight() - total) / 2;

    // Each line is limited to one row, so an overlong word is squeezed rather than wrapped.
    g.drawFittedText (fit.line1, area.getX(), y0, area.getWidth(), lineHeight, juce::Justification::centred, 1, 0.85f);

    if (fit.line2.isNotEmpty())
        g.drawFittedText (fit.line2, area.getX(), y0 + lineHeight, area.getWidth(), total - lineHeight,
                          juce::Justification::centred, 1, 0.85f);
}
