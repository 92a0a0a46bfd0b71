#include "GuiHarness.h"

#include "kit/Help.h"
#include "kit/InfoStrip.h"
#include "kit/Palettes.h"
#include "kit/SettingsFile.h"

namespace
{
using pelk::InfoStrip;

// What an editor's content is to the strip: controls with help, parts of controls, gaps.
struct Panel : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (qvl::style::colours::window); }
};

struct Control : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setColour (qvl::style::colours::panelEdge);
        g.fillRect (getLocalBounds());
    }
};

void storeFlag (const juce::String& value)
{
    pelk::SettingsFile outside (pelk::detail::InfoSettings::fileLocation());
    ASSERT_TRUE (outside.setValue ("infoStrip", value));
}

std::optional<juce::String> storedFlag()
{
    return pelk::SettingsFile (pelk::detail::InfoSettings::fileLocation()).getValue ("infoStrip");
}

// What the file held when the shared flag's first change message arrived.
struct FlagAtBroadcast : juce::ChangeListener
{
    explicit FlagAtBroadcast (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~FlagAtBroadcast() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        if (! seen)
            seen = storedFlag();
    }

    juce::ChangeBroadcaster& broadcaster;
    std::optional<std::optional<juce::String>> seen;
};

juce::Button& helpButtonOf (InfoStrip& strip)
{
    auto* button = dynamic_cast<juce::Button*> (strip.getChildComponent (0));
    jassert (button != nullptr);
    return *button;
}

// The strip in the bottom band of a panel shown in a window of its own, with the real pointer.
class InfoStripInWindow : public ::testing::Test
{
protected:
    static constexpr int width = 460;
    static constexpr int height = 200;

    void TearDown() override
    {
        window.reset();
        strip.reset();
    }

    void show()
    {
        knob.setBounds (20, 20, 80, 80);
        pelk::setHelp (knob, "Threshold", "Level above which the compressor starts to work.");

        choice.setBounds (120, 20, 120, 30);
        pelk::setHelp (choice, "Colour", "Saturation character of the input stage.");

        for (auto* segment : { &warm, &bright })
            choice.addAndMakeVisible (segment);

        warm.setBounds (0, 0, 60, 30);
        bright.setBounds (60, 0, 60, 30);

        untitled.setBounds (260, 20, 60, 60);
        pelk::setHelp (untitled, "", "A text without a title.");

        // Takes no clicks, as a panel header's help area.
        header.setBounds (20, 110, 200, 20);
        header.setInterceptsMouseClicks (false, false);
        pelk::setHelp (header, "Compressor", "Evens out the level of the voice.");

        withoutHelp.setBounds (340, 20, 60, 60);

        for (auto* c : std::initializer_list<juce::Component*> { &knob, &choice, &untitled, &header, &withoutHelp })
            panel.addAndMakeVisible (c);

        strip = std::make_unique<InfoStrip> (panel);
        panel.addAndMakeVisible (*strip);
        strip->setBounds (0, 160, width, 30);

        window = std::make_unique<uitest::DesktopWindow> (panel, juce::Rectangle<int> (10, 10, width, height), 0);
        ASSERT_TRUE (panel.isShowing());
    }

    void moveMouseTo (juce::Point<int> panelPoint)
    {
        const auto screen = panel.localPointToGlobal (panelPoint);

        // xdotool's --sync waits for a movement, which never comes when the pointer is there already.
        if (juce::Desktop::getMousePosition() != screen)
        {
            ASSERT_TRUE (uitest::xdotool ({ "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) }));
        }

        strip->tick();
    }

    void moveMouseTo (juce::Component& c)
    {
        moveMouseTo (panel.getLocalPoint (&c, c.getLocalBounds().getCentre()));
    }

    juce::Image snapshot (float scale = 1.0f)
    {
        return panel.createComponentSnapshot (strip->getBounds(), true, scale);
    }

    void writePngs (const juce::String& name)
    {
        uitest::writePng (snapshot(), "InfoStrip." + name);
        uitest::writePng (snapshot (2.0f), "InfoStrip." + name + "@2x");
    }

    Panel panel;
    Control knob, choice, untitled, header, withoutHelp;
    juce::TextButton warm { "WARM" }, bright { "BRIGHT" };
    std::unique_ptr<InfoStrip> strip;
    std::unique_ptr<uitest::DesktopWindow> window;
};

TEST_F (InfoStripInWindow, ShowsTheHelpUnderTheMouse)
{
    show();

    struct Case
    {
        const char* where;
        juce::Point<int> point;
        juce::Component* found;
        juce::String name, text;
    };

    const std::vector<Case> cases {
        { "a knob", { 60, 60 }, &knob, "Threshold", "Level above which the compressor starts to work." },
        { "a segment of a choice control", { 150, 35 }, &choice, "Colour", "Saturation character of the input stage." },
        { "a mouse-transparent header", { 100, 120 }, &header, "Compressor", "Evens out the level of the voice." },
        // Found, but the empty title makes the strip show its idle hint.
        { "a control with an empty title", { 290, 50 }, &untitled, "", "A text without a title." },
        { "a component without help", { 370, 50 }, nullptr, "", "" },
        { "the gap between controls", { 110, 90 }, nullptr, "", "" },
        { "the strip's text area", { 200, 175 }, nullptr, "", "" },
        { "the help button", { 11, 175 }, &helpButtonOf (*strip), "Info",
          "Shows what the control under the mouse does. Click to switch it off or on in every plugin that has it." },
    };

    for (const auto& c : cases)
    {
        moveMouseTo (c.point);
        EXPECT_EQ (strip->helpUnderMouse(), c.found) << c.where;
        EXPECT_EQ (strip->getShownName(), c.name) << c.where;
        EXPECT_EQ (strip->getShownText(), c.text) << c.where;
        EXPECT_TRUE (strip->isShownActive()) << c.where;
    }

    // Outside the window.
    moveMouseTo (juce::Point<int> (width + 40, 60));
    EXPECT_EQ (strip->helpUnderMouse(), nullptr);
    EXPECT_EQ (strip->getShownName(), "");
}

// A window of the application in front of the panel (a pop-up) shows no help of the panel.
TEST_F (InfoStripInWindow, AnotherWindowInFrontShowsNoHelp)
{
    show();
    moveMouseTo (knob);
    ASSERT_EQ (strip->getShownName(), "Threshold");

    Panel popup;
    const auto knobOnScreen = knob.getScreenBounds();
    uitest::DesktopWindow popupWindow (popup, knobOnScreen.expanded (10), 0);

    moveMouseTo (knob);
    EXPECT_EQ (strip->helpUnderMouse(), nullptr);
    EXPECT_EQ (strip->getShownName(), "");
}

// A real click on the help button saves "0" at once: the file holds it by the time the click's
// broadcast reaches the strips (a properties file's save delay would leave it unsaved for 3 s).
// The broadcast darkens the button and the strip.
TEST_F (InfoStripInWindow, AClickWritesOffAtOnceAndSilencesTheStrip)
{
    show();
    auto& button = helpButtonOf (*strip);
    ASSERT_TRUE (button.getToggleState());

    juce::SharedResourcePointer<pelk::detail::InfoSettings> shared;
    FlagAtBroadcast flagAtBroadcast (*shared);

    moveMouseTo (button);
    ASSERT_TRUE (uitest::xdotool ({ "click", "1" }));

    EXPECT_TRUE (waitUntil ([&] { return flagAtBroadcast.seen.has_value() && ! button.getToggleState(); }));
    EXPECT_EQ (flagAtBroadcast.seen, std::optional<std::optional<juce::String>> (juce::String ("0")));
    EXPECT_FALSE (button.getToggleState());

    // Off, the help button still explains itself.
    strip->tick();
    EXPECT_TRUE (strip->isShownActive());
    EXPECT_EQ (strip->getShownName(), "Info");
    writePngs ("OffOverItsButton");

    moveMouseTo (knob);
    EXPECT_FALSE (strip->isShownActive());
    EXPECT_EQ (strip->getShownName(), "");
    writePngs ("Off");

    // Only the divider and the button are drawn.
    const auto image = snapshot();
    EXPECT_TRUE (uitest::isFlatFill (image, { 34, 1, width - 34, 29 }, qvl::style::colours::window));
    EXPECT_TRUE (uitest::isFlatFill (image, { 34, 0, width - 34, 1 }, pelk::colours::divider));

    // A second click turns it back on.
    moveMouseTo (button);
    ASSERT_TRUE (uitest::xdotool ({ "click", "1" }));
    EXPECT_TRUE (waitUntil ([&] { return button.getToggleState(); }));
    EXPECT_EQ (storedFlag(), juce::String ("1"));
    EXPECT_TRUE (button.getToggleState());
}

// Another program of the family switches the strip back on: the poll sees it within about a
// second, and the strip lights its button and shows help again.
TEST_F (InfoStripInWindow, AnOutsideWriteOfOnTurnsItBackOnWithinASecond)
{
    storeFlag ("0");
    show();
    auto& button = helpButtonOf (*strip);
    ASSERT_FALSE (button.getToggleState());

    moveMouseTo (knob);
    ASSERT_FALSE (strip->isShownActive());

    storeFlag ("1");
    const TimerTicks seconds (1000);
    waitUntil ([&] { return (button.getToggleState() && strip->isShownActive()) || seconds.count >= 2; });

    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (strip->isShownActive());
    EXPECT_EQ (strip->getShownName(), "Threshold");
    EXPECT_LT (seconds.count, 2) << "the file is looked at once a second";
}

TEST_F (InfoStripInWindow, Gallery)
{
    show();
    moveMouseTo (juce::Point<int> (110, 90));
    writePngs ("OnIdleHint");

    moveMouseTo (knob);
    writePngs ("OnHelpShown");

    // Too long for one line at 11/12.5: the smaller sizes, wrapped.
    pelk::setHelp (knob, "Threshold", "Level above which the compressor starts to work. Lower it to compress more of the "
                                      "voice, raise it so that only the loudest syllables are touched.");
    strip->tick();
    writePngs ("OnLongHelp");

    strip->setColours (juce::Colour (0xFFE9E5DC), qvl::style::colours::muted, pelk::colours::divider, qvl::style::colours::muted);
    strip->tick();
    writePngs ("ApplicationColours");

    strip->infoGlyph = true;
    strip->repaint();
    writePngs ("InfoGlyph");

    // Too narrow for the hint on one line at 12: 11, on two lines.
    strip->setBounds (0, 160, 300, 30);
    moveMouseTo (juce::Point<int> (110, 90));
    writePngs ("NarrowIdleHint");
}

// The layout in whole pixels: a 22 px button column, a 12 px gap, and the text area after it;
// the button is centred, also when the strip is smaller than the button.
TEST (InfoStrip, LaysOutTheButtonAndTheTextArea)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> button;
    };

    juce::Component root;

    for (const auto& c : { Case { 460, 30, { 0, 4, 22, 22 } }, Case { 34, 30, { 0, 4, 22, 22 } },
                           Case { 10, 30, { -6, 4, 22, 22 } }, Case { 200, 17, { 0, -2, 22, 22 } } })
    {
        InfoStrip strip (root);
        strip.setSize (c.width, c.height);
        EXPECT_EQ (helpButtonOf (strip).getBounds(), c.button) << c.width << " x " << c.height;
    }

    // Only the help button takes clicks.
    InfoStrip strip (root);
    strip.setSize (460, 30);
    EXPECT_TRUE (strip.hitTest (11, 15));
    EXPECT_FALSE (strip.hitTest (200, 15));
}

// With nothing under the mouse the strip shows its idle hint; from 34 px down there is no text
// area, and nothing is drawn beside the button.
TEST (InfoStrip, DrawsTheIdleHintOnlyWhereThereIsATextArea)
{
    juce::Component root;

    for (const auto& [width, drawsText] : { std::pair { 460, true }, std::pair { 35, true }, std::pair { 34, false },
                                            std::pair { 20, false } })
    {
        InfoStrip strip (root);
        strip.tick();
        ASSERT_TRUE (strip.isShownActive());
        ASSERT_EQ (strip.getShownName(), "");

        const auto image = uitest::render (strip, width, 30);
        const auto beside = juce::Rectangle<int> (22, 1, width - 22, 29).getIntersection (image.getBounds());

        if (drawsText)
            EXPECT_GT (uitest::countPixelsNotMatching (image, beside, juce::Colours::transparentBlack), 0) << width;
        else
            EXPECT_EQ (uitest::countPixelsNotMatching (image, beside, juce::Colours::transparentBlack), 0) << width;
    }
}

TEST (InfoStrip, TheDividerStartsTwelvePixelsAfterTheButton)
{
    juce::Component root;
    InfoStrip strip (root);
    strip.setColours (pelk::colours::accent, pelk::colours::textMuted, juce::Colour (0xFF405060), pelk::colours::textPrimary);

    const auto image = uitest::render (strip, 460, 30);
    EXPECT_TRUE (uitest::isFlatFill (image, { 34, 0, 426, 1 }, juce::Colour (0xFF405060)));
    EXPECT_TRUE (uitest::isFlatFill (image, { 22, 0, 12, 1 }, juce::Colours::transparentBlack));
}

// The button's lit state follows the shared flag, as the file holds it when the strip is made.
TEST (InfoStrip, TheButtonStartsLitAsTheFileSays)
{
    juce::Component root;

    {
        InfoStrip strip (root);
        EXPECT_TRUE (helpButtonOf (strip).getToggleState());
        EXPECT_EQ (helpButtonOf (strip).getTitle(), "Info");
        EXPECT_EQ (helpButtonOf (strip).getProperties()["pelkHelpName"].toString(), "Info");
    }

    storeFlag ("0");
    InfoStrip strip (root);
    EXPECT_FALSE (helpButtonOf (strip).getToggleState());
    strip.tick();
    EXPECT_FALSE (strip.isShownActive());
}

// Two strips of one process share the flag: a click in one switches both.
TEST (InfoStrip, StripsOfOneProcessShareTheFlag)
{
    juce::Component root;
    InfoStrip first (root), second (root);

    helpButtonOf (first).triggerClick();
    deliverMessages();

    EXPECT_FALSE (helpButtonOf (first).getToggleState());
    EXPECT_FALSE (helpButtonOf (second).getToggleState());
    EXPECT_EQ (storedFlag(), juce::String ("0"));
}

TEST (SetHelp, SetsBothPropertiesAndReplacesEarlierOnes)
{
    juce::Component c;
    pelk::setHelp (c, "Ratio", "How strongly the level is evened out.");
    pelk::setHelp (c, "Release", "How fast the reduction lets go.");

    EXPECT_EQ (c.getProperties()["pelkHelpName"].toString(), "Release");
    EXPECT_EQ (c.getProperties()["pelkHelpDescription"].toString(), "How fast the reduction lets go.");
}
} // namespace
