/*
 * Renders each widget of the kit in its states to PNG files and checks only that each file was
 * written and that the picture is more than bare panel. Each test builds a widget, sometimes
 * drives it into a state first, and hands it to snap. snap wraps the widget in a Stage, which
 * supplies the margin, the panel fill and the look-and-feel, then renders the stage at a scale and
 * writes the image. Widgets bound to parameters attach to a ParameterHost built from layout, and
 * each widget must outlive the snap call that shows it.
 */
#include "kit/ChoiceButtons.h"
#include "kit/Knob.h"
#include "kit/LedSwitch.h"
#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"
#include "kit/Recess.h"

#include "GuiHarness.h"
#include "ParameterHost.h"

// One picture per widget state, at twice the size (the LEDs four times), for a person to look at: the PNGs land in the
// build folder's ui-snapshots.
namespace
{
// Space on every side of the stage; snap adds it twice to each dimension, so an 80 by 100 knob
// gets a 104 by 124 stage.
constexpr int margin = 12;

// Gives the knobs and choice buttons four parameters: two dB floats whose text shows one decimal,
// a bool, and a three-way choice that starts at index 1, Warm. The threshold defaults to -18 in
// -40..0 and the trim to 0 in -12..12, so the bipolar trim knob rests at zero.
juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout parameters;
    const auto dB = juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) { return juce::String (v, 1) + " dB"; });
    parameters.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "compressorThreshold", 1 }, "Threshold",
                                                                 juce::NormalisableRange<float> (-40.0f, 0.0f), -18.0f, dB));
    parameters.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "inputTrim", 1 }, "Trim",
                                                                 juce::NormalisableRange<float> (-12.0f, 12.0f), 0.0f, dB));
    parameters.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "eqOn", 1 }, "EQ On", true));
    parameters.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "inputColour", 1 }, "Colour",
                                                                  juce::StringArray { "Clean", "Warm", "Bright" }, 1));
    return parameters;
}

// A panel-coloured stage with the system's look, holding one widget inside a margin.
struct Stage : juce::Component
{
    // The widget is borrowed, not owned; the stage only adds it as a child, so it draws with the
    // stage's lf.
    explicit Stage (juce::Component& w) : widget (w)
    {
        setLookAndFeel (&lf);
        addAndMakeVisible (widget);
    }

    // Detaches the borrowed widget first so it stops using lf, then clears the stage's own
    // look-and-feel, because lf, a member, is destroyed after this body.
    ~Stage() override
    {
        removeChildComponent (&widget);
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (qvl::style::colours::panel); }
    // The widget fills the stage less the margin, matching the width + 2 * margin size that snap
    // renders at.
    void resized() override { widget.setBounds (getLocalBounds().reduced (margin)); }

    qvl::LookAndFeel lf;
    juce::Component& widget;
};

// `onStage` runs once the widget is shown, where a button's mouse state no longer resets.
void snap (juce::Component& widget, int width, int height, const juce::String& name, float scale = 2.0f,
           const std::function<void()>& onStage = {})
{
    // The stage lives only for this call, so the widget has no parent again when snap returns.
    Stage stage (widget);

    // Tests that have no state to force pass nothing and skip this step.
    if (onStage)
        onStage();

    // For a 40 by 40 LED at scale 4 the stage is 64 by 64, and the picture 256 by 256.
    const auto image = uitest::render (stage, width + 2 * margin, height + 2 * margin, scale);
    const auto file = uitest::writePng (image, "Gallery." + name);

    EXPECT_TRUE (file.existsAsFile()) << name;
    // If countPixelsNotMatching finds only panel colour, the widget drew nothing visible, so at
    // least one other pixel is required.
    EXPECT_GT (uitest::countPixelsNotMatching (image, image.getBounds(), qvl::style::colours::panel, 2), 0) << name;
}

// Draws only the kit's recessed well over its whole bounds, with 2.8 passed as the last argument,
// so the gallery shows it on its own.
struct Recess : juce::Component
{
    void paint (juce::Graphics& g) override { qvl::drawRecess (g, getLocalBounds().toFloat(), 2.8f); }
};

// Holds six text buttons, one per look: two plain, two screen, one segment and one listen. Buttons
// with an empty style get no voiceStyle property and keep the default look. Indices 1, 3 and 5 are
// toggled on, so the plain and screen pairs each show off and on, the segment shows off and listen
// shows on.
struct Buttons : juce::Component
{
    Buttons()
    {
        const char* styles[] = { "", "", "screen", "screen", "segment", "listen" };
        const char* texts[] = { "?", "?", "HPF", "HPF", "AUTO", "LISTEN" };

        for (int i = 0; i < 6; ++i)
        {
            auto* b = buttons.add (std::make_unique<juce::TextButton> (texts[i]));
            if (juce::String (styles[i]).isNotEmpty())
                b->getProperties().set ("voiceStyle", styles[i]);
            // Every button carries the equaliser colour as an int64 ARGB value, so the full 32-bit
            // colour fits in the property's var.
            b->getProperties().set ("pelkArcColour", (juce::int64) qvl::style::colours::equaliser.getARGB());
            b->setToggleState (i % 2 == 1 || i == 5, juce::dontSendNotification);
            addAndMakeVisible (b);
        }
    }

    void resized() override
    {
        // The two small buttons sit at x 0 and 34, 24 wide; the other four sit at 68, 132, 196 and
        // 260, 56 wide, so the last ends at 316, inside the 330-wide snap.
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setBounds (i < 2 ? juce::Rectangle<int> (i * 34, 4, 24, 24) : juce::Rectangle<int> (68 + (i - 2) * 64, 4, 56, 24));
    }

    juce::OwnedArray<juce::TextButton> buttons;
};

// Paints a popup menu by calling the look-and-feel directly, with no real menu window: a ticked
// item, a highlighted item with a submenu, a separator and an inactive item, stacked from y 4 to
// 80 inside the 84-high snap.
struct Menu : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        auto& lf = getLookAndFeel();
        lf.drawPopupMenuBackground (g, getWidth(), getHeight());
        lf.drawPopupMenuItem (g, { 0, 4, getWidth(), 22 }, false, true, false, true, false, "Podcast", {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { 0, 26, getWidth(), 22 }, false, true, true, false, true, "Broadcast", {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { 0, 48, getWidth(), 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { 0, 58, getWidth(), 22 }, false, false, false, false, false, "Audiobook", {}, nullptr, nullptr);
    }
};
} // namespace

TEST (Gallery, Knobs)
{
    uitest::ParameterHost host { layout() };

    {
        qvl::Knob knob (host.state, "compressorThreshold", "Threshold", qvl::style::colours::compressor, false);
        snap (knob, 80, 100, "knob-rest");
    }
    {
        qvl::Knob knob (host.state, "compressorThreshold", "Threshold", qvl::style::colours::compressor, false);
        // The glow is updated six times before the snap, so the picture shows it after several
        // updates rather than one.
        for (int i = 0; i < 6; ++i)
            knob.updateGlow (1.0f, 0.033f);
        snap (knob, 80, 100, "knob-glowing");
    }
    {
        qvl::Knob knob (host.state, "inputTrim", "Trim", qvl::style::colours::input, true);
        snap (knob, 80, 100, "knob-bipolar-zero");
    }
    {
        qvl::Knob knob (host.state, "inputTrim", "Trim", qvl::style::colours::input, true);
        for (int i = 0; i < 6; ++i)
            knob.updateGlow (1.0f, 0.033f);
        snap (knob, 80, 100, "knob-bipolar-zero-glowing");
    }
    {
        qvl::Knob knob (host.state, "compressorThreshold", "Threshold", qvl::style::colours::compressor, false);
        for (int i = 0; i < 6; ++i)
            knob.updateGlow (1.0f, 0.033f);
        // The knob is disabled after the glow updates, so both states show in one picture.
        knob.slider.setEnabled (false);
        snap (knob, 80, 100, "knob-disabled");
    }
    {
        // An empty label text, to show the knob without its caption.
        qvl::Knob knob (host.state, "compressorThreshold", {}, qvl::style::colours::compressor, false);
        snap (knob, 80, 100, "knob-no-label");
    }
    {
        qvl::Knob knob (host.state, "compressorThreshold", "Threshold", qvl::style::colours::compressor, false);
        // Smaller bounds than the other knobs, to show the knob at a reduced size.
        snap (knob, 64, 80, "knob-small");
    }
}

TEST (Gallery, LedSwitches)
{
    struct Case
    {
        const char* name;
        bool on;
        juce::Button::ButtonState state;
    };

    // Three states with the LED on and two with it off.
    const Case cases[] = {
        { "led-on", true, juce::Button::buttonNormal },
        { "led-on-highlighted", true, juce::Button::buttonOver },
        { "led-on-down", true, juce::Button::buttonDown },
        { "led-off", false, juce::Button::buttonNormal },
        { "led-off-highlighted", false, juce::Button::buttonOver },
    };

    for (const auto& c : cases)
    {
        // A fresh LED for each case, so no state carries over from the previous snap.
        qvl::LedSwitch led (qvl::style::colours::equaliser);
        led.setToggleState (c.on, juce::dontSendNotification);
        // The lambda captures led by reference and runs inside snap while led is still alive.
        snap (led, 40, 40, c.name, 4.0f, [&] { led.setState (c.state); });
    }
}

TEST (Gallery, ChoiceButtons)
{
    uitest::ParameterHost host { layout() };

    {
        qvl::ChoiceButtons choices (host.state, "inputColour", { "CLEAN", "WARM", "BRIGHT" }, qvl::style::colours::input);
        snap (choices, 180, 26, "choice-horizontal");
    }
    {
        qvl::ChoiceButtons choices (host.state, "inputColour", { "CLEAN", "WARM", "BRIGHT" }, qvl::style::colours::input);
        // Only the third button, BRIGHT, is hovered, so the hover falls on a button other than the
        // parameter's default choice.
        snap (choices, 180, 26, "choice-horizontal-highlighted", 2.0f, [&] { choices.buttons[2]->setState (juce::Button::buttonOver); });
    }
    {
        qvl::ChoiceButtons choices (host.state, "inputColour", { "CLEAN", "WARM", "BRIGHT" }, qvl::style::colours::input);
        // Switched to a column before the snap, with a narrow, tall size to match.
        choices.setVertical (true);
        snap (choices, 70, 84, "choice-vertical");
    }
}

TEST (Gallery, Recess)
{
    Recess recess;
    snap (recess, 160, 60, "recess");

    // A second well only 14 high, to show the recess at a small height.
    Recess low;
    snap (low, 120, 14, "recess-low");
}

TEST (Gallery, ButtonLooksAndMenu)
{
    Buttons buttons;
    snap (buttons, 330, 32, "buttons");

    Menu menu;
    snap (menu, 160, 84, "menu");
}
