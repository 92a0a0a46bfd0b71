/*
 * Builds the editor content of a single-stage plug-in. The constructor picks the loudness strip or
 * one stage panel from the build's stage prefix, wires BYPASS to the "bypass" parameter and the
 * zoom button to the getZoom and setZoom hooks the editor fills in, sets editorOpen and starts a
 * 33 ms timer. resized lays out the header, preset bar, stage frame and bottom row, and
 * paintBackground reads the areas it stored. Each tick takes the processor's meter readings and
 * passes them, with the clamped elapsed time, to whichever stage component exists.
 */
#include "plugin/PartContent.h"

#include "components/LoudnessStrip.h"
#include "components/StagePanel.h"
#include "engine/processor/VoiceProcessor.h"
#include "kit/Fonts.h"
#include "kit/Help.h"
#include "kit/Logo.h"
#include "kit/Palettes.h"
#include "kit/Zoom.h"
#include "panels/CompressorPanel.h"
#include "panels/DeEsserPanel.h"
#include "panels/EqPanel.h"
#include "panels/ExpanderPanel.h"
#include "panels/InputPanel.h"
#include "panels/LimiterPanel.h"

namespace
{
// The one stage panel of a single-stage build, by the build's stage prefix.
std::unique_ptr<StagePanel> makePanel (VoiceProcessor& processor)
{
    // stagePrefix is a C string; wrapping it in juce::String makes == compare the characters
    // rather than the pointers.
    const juce::String stage (processor.build.stagePrefix);
    auto& state = processor.apvts;

    // The EQ and de-esser panels receive the whole processor, the other four only its parameter
    // state; "loudness" and any other prefix fall through to an empty pointer.
    if (stage == "eq")          return std::make_unique<EqPanel> (processor);
    if (stage == "deEsser")     return std::make_unique<DeEsserPanel> (processor);
    if (stage == "limiter")     return std::make_unique<LimiterPanel> (state);
    if (stage == "input")       return std::make_unique<InputPanel> (state);
    if (stage == "compressor")  return std::make_unique<CompressorPanel> (state);
    if (stage == "expander")    return std::make_unique<ExpanderPanel> (state);

    return {};
}

void style (juce::TextButton& button, juce::Colour arc)
{
    // The arc colour goes in as its ARGB number packed into an int64, because a property value
    // holds numbers, not Colour objects.
    button.getProperties().set ("voiceStyle", "listen");
    button.getProperties().set ("pelkArcColour", (juce::int64) arc.getARGB());
}

// Each channel moved towards white as JUCE's brighter (0.3) does, alpha kept.
juce::Colour brightened (juce::Colour c)
{
    return c.brighter (0.3f);
}
} // namespace

PartContent::PartContent (VoiceProcessor& p)
    : processor (p),
      presetBar (p)
{
    // The loudness build gets the strip and no panel; every other build gets makePanel's result,
    // so at most one of the two pointers is set.
    if (juce::String (processor.build.stagePrefix) == "loudness")
        loudnessStrip = std::make_unique<LoudnessStrip> (processor);
    else
        panel = makePanel (processor);

    // stageComponent dereferences the pointer chosen just above, so it must come after that
    // choice.
    addAndMakeVisible (stageComponent());
    addAndMakeVisible (presetBar);
    addAndMakeVisible (zoomButton);
    addAndMakeVisible (bypassButton);

    // showArrows is changed after the bar was built, so its layout is run again by hand.
    presetBar.showArrows = false;
    presetBar.resized();

    style (bypassButton, qvl::style::colours::meterAmber);
    // The button has to toggle by itself before the attachment links its toggle state to the
    // "bypass" parameter.
    bypassButton.setClickingTogglesState (true);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.apvts, "bypass", bypassButton);
    pelk::setHelp (bypassButton, "Bypass",
                   "Takes the plugin out, to hear the track as it arrived. It keeps working behind it, so switching back is instant and silent.");

    style (zoomButton, qvl::style::colours::muted);
    zoomButton.onClick = [this] { showZoomMenu(); };
    pelk::setHelp (zoomButton, "Window Size",
                   "How big the window is drawn, as a percentage - from half size up to double. Pick 100% to put it back where it started. Whatever you choose is remembered for next time.");

    // From now on the audio thread feeds the analysis the EQ and de-esser panels drain.
    processor.editorOpen.store (true);

    // lookAndFeel is a member, so the destructor must clear it with nullptr before the member is
    // destroyed.
    setLookAndFeel (&lookAndFeel);
    // The natural size is the build's width by 672; setSize triggers resized, which fills
    // headerArea and panelFrame before the first paint.
    setSize (processor.build.contentWidth, naturalHeight);

    // Seeding the clock makes the immediate first tick see almost no elapsed time, so the stage
    // component gets readings before the timer's first turn.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    timerCallback();
    startTimer (33);
}

PartContent::~PartContent()
{
    // The timer stops before editorOpen is cleared, so no tick runs while the audio thread has
    // stopped feeding the analysis.
    stopTimer();
    processor.editorOpen.store (false);
    setLookAndFeel (nullptr);
    // The attachment is released before the button it listens to is destroyed.
    bypassAttachment.reset();
}

juce::Component& PartContent::stageComponent() const
{
    // Falls back to the loudness strip, which the constructor created only for the "loudness"
    // prefix.
    if (panel != nullptr)
        return *panel;

    jassert (loudnessStrip != nullptr);
    return *loudnessStrip;
}

void PartContent::resized()
{
    // For the 212-wide builds at 212 by 672: the row is x 30, y 640, 152 by 24, with its right
    // edge at 182.
    const auto w = getWidth();
    const auto h = getHeight();

    // The bottom row: BYPASS at the left end, the zoom button at the right end.
    const juce::Rectangle<int> row (30, h - 32, juce::jmax (0, w - 60), 24);
    const auto slot = [&row] (int x, int width)
    {
        // A row too narrow for both buttons gives each what is left, centred on its slot.
        const auto left = juce::jmax (row.getX(), x);
        const auto right = juce::jmin (row.getRight(), x + width);
        const auto got = juce::jmax (0, right - left);
        return juce::Rectangle<int> (x + (width - got) / 2, row.getY(), got, row.getHeight());
    };
    // At w = 212 the zoom slot starts at 130 and is 52 wide, so its right edge is exactly the
    // row's right edge at 182; BYPASS gets 30 to 88.
    zoomButton.setBounds (slot (w - 82, 52));
    bypassButton.setBounds (slot (30, 58));

    // body leaves 10 px at each side and 38 px at the bottom for the button row; the header is its
    // top 58 px.
    const juce::Rectangle<int> body (10, 0, juce::jmax (0, w - 20), juce::jmax (0, h - 38));
    headerArea = body.withHeight (juce::jmin (58, body.getHeight()));

    presetBar.setBounds (juce::Rectangle<int> (14, 61, juce::jmax (0, w - 28), 28));

    // The frame starts 98 px down, under the header and the preset bar at 61 to 89; at h = 672 it
    // runs from 98 to 634, and the stage component sits 12 px inside it.
    panelFrame = body.withTrimmedTop (juce::jmin (body.getHeight(), 98));
    stageComponent().setBounds (panelFrame.reduced (12));
}

void PartContent::paint (juce::Graphics& g)
{
    // Drawn anew with the size; the layout follows it.
    background.draw (g, getLocalBounds(), 0, [this] (juce::Graphics& cached) { paintBackground (cached); });
}

// Depends on headerArea and panelFrame from resized, so it draws nothing in place before a layout
// has run.
void PartContent::paintBackground (juce::Graphics& g)
{
    namespace colours = qvl::style::colours;

    g.fillAll (colours::window);

    const auto frame = panelFrame.toFloat();
    g.setColour (colours::frame);
    g.fillRoundedRectangle (frame, 6.4f);

    g.setColour (juce::Colour (0xff2c2e34));
    // The outline is inset by half a pixel and shrunk by one, so its 1 px stroke falls on pixel
    // centres inside the filled frame.
    g.drawRoundedRectangle (frame.reduced (0.5f).withSize (juce::jmax (0.0f, frame.getWidth() - 1.0f),
                                                           juce::jmax (0.0f, frame.getHeight() - 1.0f)),
                            6.4f, 1.0f);

    const auto header = headerArea.toFloat();
    const juce::Rectangle<float> logoArea (header.getX() + 4.0f, header.getY() + (header.getHeight() - 15.0f) / 2.0f, 104.0f, 15.0f);
    const auto logo = qvl::style::drawLogo (g, logoArea, colours::text);

    // If the logo fills its 104 px area starting at x 14, x0 is 128; with a 192 px header, room is
    // 70, the divider takes 1 px and the text starts at x1 = 139.
    const auto x0 = logo.getRight() + 10.0f;
    const auto room = juce::jmax (0.0f, (header.getX() + 4.0f + header.getWidth() - 8.0f) - x0);
    // In a header too narrow for the divider, dividerSlot and the 10 px gap shrink to what room
    // allows, so x1 never goes past the header's right margin.
    const auto dividerSlot = juce::jmin (room, 1.0f);

    g.setColour (brightened (colours::panelEdge));
    g.fillRect (juce::Rectangle<float> (x0 + (dividerSlot - 1.0f) / 2.0f, header.getY() + (header.getHeight() - 24.0f) / 2.0f, 1.0f, 24.0f));

    const auto x1 = x0 + dividerSlot + juce::jmin (room - dividerSlot, 10.0f);

    g.setColour (colours::text);
    g.setFont (pelk::fonts::brand (18.0f).withExtraKerningFactor (0.14f));
    // The 22 px text box starts at 12 in a 58 px header, which puts the product word above the
    // stage title drawn at y 34.
    g.drawText ("Tarvik", juce::Rectangle<float> (x1, header.getY() + (header.getHeight() - 34.0f) / 2.0f, 120.0f, 22.0f),
                juce::Justification::centredLeft, false);

    g.setColour (colours::muted);
    g.setFont (pelk::fonts::sans (8.0f, pelk::fonts::SemiBold).withExtraKerningFactor (0.2f));
    g.drawText (processor.build.stageTitle, juce::Rectangle<float> (x1, 34.0f, 120.0f, 12.0f),
                juce::Justification::centredLeft, false);
}

// The timer's period is only nominal, so the true elapsed milliseconds are measured and passed on
// in seconds.
void PartContent::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = now - lastTickMs;
    lastTickMs = now;

    tick (elapsed * 0.001);
}

void PartContent::tick (double secondsSinceLastTick)
{
    // Readings are taken on every tick, whichever component then uses them.
    const auto readings = processor.takeMeterReadings();

    // The label follows getZoom on each tick, so it also catches zoom changes made by resizing
    // from outside.
    pelk::zoom::updateLabel (zoomButton, getZoom);

    // Clamping to 0 to 0.1 s keeps a stalled timer or a large benchmark step from making the
    // meters jump, and a negative step becomes 0.
    const auto seconds = (float) juce::jlimit (0.0, 0.1, secondsSinceLastTick);

    if (panel != nullptr)
        panel->refresh (readings, seconds);
    else if (loudnessStrip != nullptr)
        loudnessStrip->refresh (readings, seconds);
}

juce::PopupMenu PartContent::createZoomMenu() const
{
    // With getZoom still empty, the menu ticks 100%.
    return pelk::zoom::menu (getZoom ? getZoom() : 1.0);
}

void PartContent::showZoomMenu()
{
    pelk::zoom::showMenu (zoomButton, *this, getZoom, setZoom);
}
