/*
 * Shows, in a strip, the help of whatever control is under the mouse inside a root component, by
 * polling rather than following mouse events. A timer calls tick every 66 ms. tick asks
 * helpUnderMouse for the nearest component below the root that carries a help name, and copies
 * that name and its description into shownName and shownText. It repaints only the text area, and
 * only when those or the active state changed. The help button flips the flag shared through
 * InfoSettings, whose change message comes back through changeListenerCallback to sync the button
 * and repaint.
 */
#include "kit/InfoStrip.h"

#include "kit/Fonts.h"
#include "kit/Help.h"
#include "platform/Services.h"

namespace pelk
{
namespace
{
constexpr int tickIntervalMs = 66;

// Geometry, in pixels of the strip.
constexpr int buttonColumnWidth = 22;
constexpr int buttonSize = 22;
constexpr int textGap = 12;
constexpr int dividerGap = 12;    // between the help button and the divider's start

const juce::String buttonName { "Info" };
const juce::String buttonHelp { "Shows what the control under the mouse does. Click to switch it off or on in every plugin that has it." };
const juce::String idleHint { "Point at any control to see what it does. Double-click a knob to reset it." };

constexpr juce::uint8 hintAlpha = 0x8C;
constexpr float hintHeight = 12.0f;
constexpr float narrowHintHeight = 11.0f;
constexpr int narrowHintLines = 2;

constexpr float titleHeight = 11.0f;
constexpr float textHeight = 12.5f;
constexpr float smallTitleHeight = 10.0f;
constexpr float smallTextHeight = 11.5f;
constexpr float titleKerning = 0.12f;
const juce::String titleSeparator { "   " };

constexpr float glyphHeight = 13.0f;
constexpr float litGlyphBrightening = 0.3f;
constexpr juce::uint8 highlightedGlyphAlpha = 0xE6;
constexpr juce::uint8 glyphAlpha = 0x99;

// The deepest visible descendant under the point (in the component's coordinates). A child that
// ignores clicks is taken without its own hit test, so mouse-transparent components that carry
// help are still found.
juce::Component* deepestAt (juce::Component& component, juce::Point<int> point)
{
    // Children are walked from the last index down, the frontmost in JUCE's z-order, so
    // overlapping siblings resolve to the one drawn on top.
    for (int i = component.getNumChildComponents(); --i >= 0;)
    {
        auto& child = *component.getChildComponent (i);

        if (! child.isVisible() || ! child.getBounds().contains (point))
            continue;

        const auto local = child.getLocalPoint (&component, point);
        bool clicksOnChild = false, clicksOnItsChildren = false;
        child.getInterceptsMouseClicks (clicksOnChild, clicksOnItsChildren);

        // Only a child that takes clicks itself is asked for its hit test; one that does not is
        // descended into anyway, and is returned itself when none of its children matches.
        if (clicksOnChild && ! child.hitTest (local.x, local.y))
            continue;

        return deepestAt (child, local);
    }

    return &component;
}

// One help line: the title in capitals, three spaces, then the text, wrapped by word.
juce::TextLayout helpLayout (const juce::String& name, const juce::String& text, float width,
                             float nameHeight, float descriptionHeight, juce::Colour nameColour, juce::Colour textColour)
{
    juce::AttributedString line;
    line.setJustification (juce::Justification::centredLeft);
    line.setWordWrap (juce::AttributedString::byWord);
    line.setReadingDirection (juce::AttributedString::natural);
    line.setLineSpacing (0.0f);
    // Title and text share one attributed string, so they wrap as one paragraph with the text
    // continuing on the title's line.
    line.append (name.toUpperCase() + titleSeparator,
                 fonts::sans (nameHeight, fonts::SemiBold).withExtraKerningFactor (titleKerning), nameColour);
    line.append (text, fonts::sans (descriptionHeight, fonts::Regular), textColour);

    juce::TextLayout layout;
    layout.createLayout (line, width);
    return layout;
}
} // namespace

InfoStrip::HelpButton::HelpButton() : juce::Button (buttonName) {}

InfoStrip::HelpButton::~HelpButton() = default;

void InfoStrip::HelpButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, juce::Colours::transparentBlack, highlighted, down);

    // Colours and glyph come from the enclosing strip; outside a strip the palette's accent and
    // primary text colour are used.
    const auto* strip = findParentComponentOfClass<InfoStrip>();
    const auto lit = strip != nullptr ? strip->nameColour : colours::accent;
    const auto unlit = strip != nullptr ? strip->buttonColour : colours::textPrimary;

    g.setColour (getToggleState() ? lit.brighter (litGlyphBrightening)
                                  : unlit.withAlpha (highlighted ? highlightedGlyphAlpha : glyphAlpha));
    g.setFont (fonts::sans (glyphHeight, fonts::SemiBold));
    g.drawText (strip != nullptr && strip->infoGlyph ? "i" : "?", getLocalBounds(), juce::Justification::centred, false);
}

InfoStrip::InfoStrip (juce::Component& rootToWatch) : root (rootToWatch)
{
    helpButton.setTitle (buttonName);
    // The click only flips the shared flag; the button's own state follows when InfoSettings
    // broadcasts, in changeListenerCallback.
    helpButton.onClick = [this] { infoSettings->toggle(); };
    helpButton.setToggleState (infoSettings->isStripOn(), juce::dontSendNotification);
    // Its own help lets helpUnderMouse find the button, which tick lets through even while the
    // strip is off.
    setHelp (helpButton, buttonName, buttonHelp);
    addAndMakeVisible (helpButton);

    infoSettings->addChangeListener (this);

    // Only the help button takes clicks.
    setInterceptsMouseClicks (false, true);
    startTimer (tickIntervalMs);
}

InfoStrip::~InfoStrip()
{
    // Other strips may keep the shared InfoSettings alive after this one is gone, so the listener
    // must go before the strip does.
    infoSettings->removeChangeListener (this);
    stopTimer();
}

void InfoStrip::setColours (juce::Colour name, juce::Colour text, juce::Colour line, juce::Colour button)
{
    nameColour = name;
    textColour = text;
    lineColour = line;
    buttonColour = button;
    repaint();
}

juce::Component* InfoStrip::helpUnderMouse() const
{
    if (! root.isShowing())
        return nullptr;

    // Asked of the platform: JUCE's own question would hold back the window events waiting for it.
    const auto screenPoint = platform::services().mousePosition();
    // The frontmost component across all desktop windows, so a window covering the root yields a
    // component outside it.
    auto* hit = juce::Desktop::getInstance().findComponentAt (screenPoint);

    // Over another window: no help.
    if (hit == nullptr || (hit != &root && ! root.isParentOf (hit)))
        return nullptr;

    const auto point = root.getLocalPoint (nullptr, screenPoint);

    if (! root.getLocalBounds().contains (point))
        return nullptr;

    // A control's parts (the segments of a choice control) show the help of the control.
    for (auto* c = deepestAt (root, point); c != nullptr && c != &root; c = c->getParentComponent())
        if (c->getProperties().contains (help::nameProperty))
            return c;

    return nullptr;
}

void InfoStrip::tick()
{
    auto* c = helpUnderMouse();

    // The help button explains itself even while the strip is off.
    const auto active = c == &helpButton || infoSettings->isStripOn();

    juce::String name, text;

    if (c != nullptr && active)
    {
        name = c->getProperties()[help::nameProperty].toString();
        text = c->getProperties()[help::descriptionProperty].toString();
    }

    // Unchanged help costs no repaint, which matters at one tick every 66 ms.
    if (name == shownName && text == shownText && active == shownActive)
        return;

    shownName = name;
    shownText = text;
    shownActive = active;
    repaint (textArea);
}

void InfoStrip::timerCallback()
{
    tick();
}

void InfoStrip::changeListenerCallback (juce::ChangeBroadcaster*)
{
    helpButton.setToggleState (infoSettings->isStripOn(), juce::dontSendNotification);
    tick();
    // A full repaint, because the button's glyph colour follows the toggle state too.
    repaint();
}

void InfoStrip::resized()
{
    // Example: at 300 by 30 the column is 22, the button sits at (0, 4), the gap is 12 and the
    // text area starts at x 34, 266 wide; at width 10 the column shrinks to 10, the gap to 0 and
    // the text area to zero width, which paint skips.
    const auto column = juce::jmin (buttonColumnWidth, getWidth());
    helpButton.setBounds ((column - buttonSize) / 2, (getHeight() - buttonSize) / 2, buttonSize, buttonSize);

    const auto gap = juce::jmin (textGap, getWidth() - column);
    textArea = { column + gap, 0, getWidth() - column - gap, getHeight() };
}

void InfoStrip::paint (juce::Graphics& g)
{
    const auto dividerStart = helpButton.getRight() + dividerGap;
    g.setColour (lineColour);
    g.fillRect (dividerStart, 0, juce::jmax (getWidth() - dividerStart, 0), 1);

    if (textArea.isEmpty() || ! shownActive)
        return;

    // An empty name while active means no control with help is under the mouse, so the idle hint
    // is shown instead.
    if (shownName.isEmpty())
    {
        g.setColour (textColour.withAlpha (hintAlpha));
        const auto font = fonts::sans (hintHeight, fonts::Regular);

        if (font.getStringWidthFloat (idleHint) <= (float) textArea.getWidth())
        {
            g.setFont (font);
            g.drawText (idleHint, textArea, juce::Justification::centredLeft, false);
        }
        else
        {
            g.setFont (fonts::sans (narrowHintHeight, fonts::Regular));
            g.drawFittedText (idleHint, textArea, juce::Justification::centredLeft, narrowHintLines, 1.0f);
        }

        return;
    }

    const auto width = (float) textArea.getWidth();
    auto layout = helpLayout (shownName, shownText, width, titleHeight, textHeight, nameColour, textColour);

    // A help that does not fit on one line gets the smaller sizes, however many lines they take.
    if (layout.getNumLines() > 1)
        layout = helpLayout (shownName, shownText, width, smallTitleHeight, smallTextHeight, nameColour, textColour);

    // A layout taller than the area is placed at the area's top; a shorter one is centred
    // vertically.
    const auto height = juce::jmin ((float) textArea.getHeight(), layout.getHeight());
    layout.draw (g, { (float) textArea.getX(), (float) textArea.getY() + ((float) textArea.getHeight() - height) / 2.0f,
                      width, height });
}
} // namespace pelk
