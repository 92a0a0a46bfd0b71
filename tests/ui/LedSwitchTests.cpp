/*
 * Tests qvl::LedSwitch both as a bound control and as a painted face. The fixture ties the switch
 * to the boolean "eqOn" parameter through a ButtonAttachment and records gestures. The click tests
 * therefore check both the toggle state and the begin, value and end sequence, and the
 * Option-click tests check that an onOptionClick handler takes the place of the toggle. The
 * painting tests render a single switch at four times scale over a flat ground and sample single
 * pixels in and around its 15-px square.
 */
#include "kit/LedSwitch.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"
#include "ParameterHost.h"
#include "SyntheticMouse.h"

namespace
{
const juce::Colour ground = qvl::style::colours::panel;
const juce::Colour led = qvl::style::colours::equaliser;
// Alt is the modifier the Option-click tests hold down.
const juce::ModifierKeys option (juce::ModifierKeys::altModifier);

juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout parameters;
    // Defaults to on, so the switch starts lit and a first click sends value 0.
    parameters.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "eqOn", 1 }, "EQ On", true));
    return parameters;
}

// An LED bound to a stage switch as the panels bind it.
class LedSwitchTest : public ::testing::Test
{
protected:
    LedSwitchTest()
    {
        // A visible 24×24 area gives the synthetic mouse something to press; its centre is (12,
        // 12).
        ledSwitch.setBounds (0, 0, 24, 24);
        ledSwitch.setVisible (true);
    }

    uitest::ParameterHost host { layout() };
    qvl::LedSwitch ledSwitch { led };
    // Declared after host and ledSwitch, which must exist before it binds them. The recorder comes
    // last and sees only what happens after binding.
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment { host.state, "eqOn", ledSwitch };
    uitest::GestureRecorder recorder { host.parameter ("eqOn") };
};
} // namespace

TEST_F (LedSwitchTest, IsNamedInAndShowsTheParameter)
{
    EXPECT_EQ (ledSwitch.getName(), "In");
    EXPECT_TRUE (ledSwitch.getClickingTogglesState());
    EXPECT_TRUE (ledSwitch.getToggleState());

    host.parameter ("eqOn").setValueNotifyingHost (0.0f);
    EXPECT_FALSE (ledSwitch.getToggleState());
}

TEST_F (LedSwitchTest, PlainClickTogglesInOneGesture)
{
    uitest::SyntheticMouse (ledSwitch).click();

    EXPECT_FALSE (ledSwitch.getToggleState());
    EXPECT_EQ (recorder.events, (uitest::Events { "begin", "value 0", "end" }));
}

TEST_F (LedSwitchTest, OptionClickWithoutAnActionTogglesLikeAPlainClick)
{
    // With onOptionClick unset, Option falls through to the normal toggle.
    uitest::SyntheticMouse (ledSwitch, option).click();

    EXPECT_FALSE (ledSwitch.getToggleState());
    EXPECT_EQ (recorder.events, (uitest::Events { "begin", "value 0", "end" }));
}

// The action runs once on the press; the parameter stays, the drag and the release (even one
// without Option) do nothing, and the next plain click toggles again.
TEST_F (LedSwitchTest, OptionClickWithAnActionRunsItInsteadOfToggling)
{
    int runs = 0;
    ledSwitch.onOptionClick = [&runs] { ++runs; };

    uitest::SyntheticMouse mouse (ledSwitch, option);
    const juce::Point<float> centre { 12.0f, 12.0f };
    mouse.press (centre);
    mouse.drag (centre.translated (3.0f, 0.0f));
    // The modifiers are cleared before the release, so the test also covers a plain release that
    // must not toggle.
    mouse.setModifiers ({});
    mouse.release (centre);

    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (ledSwitch.getToggleState());
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (ledSwitch.getState(), juce::Button::buttonNormal) << "the button never saw the press";

    uitest::SyntheticMouse (ledSwitch).click();

    EXPECT_EQ (runs, 1);
    EXPECT_FALSE (ledSwitch.getToggleState());
    EXPECT_EQ (recorder.events, (uitest::Events { "begin", "value 0", "end" }));
}

namespace
{
struct LedOnGround : juce::Component
{
    explicit LedOnGround (bool on)
    {
        // dontSendNotification sets the lit state without telling any listener.
        ledSwitch.setToggleState (on, juce::dontSendNotification);
        addAndMakeVisible (ledSwitch);
    }

    void paint (juce::Graphics& g) override { g.fillAll (ground); }
    void resized() override { ledSwitch.setBounds (getLocalBounds()); }

    qvl::LedSwitch ledSwitch { led };
};

// Renders at 4×, so each logical pixel becomes a 4×4 block of image pixels.
constexpr float scale = 4.0f;

// A point of the 15-px square (offsets from its top-left corner) in image pixels, for a 31-px LED.
juce::Point<int> onSquare (float dx, float dy)
{
    // The 15-px square starts 8 px in from each side of a 31-px LED, since (31 − 15) / 2 = 8.
    // Half-pixel offsets land in the middle of a block: onSquare (2.5, 12.5) is (4 × 10.5, 4 ×
    // 20.5) = (42, 82).
    return { (int) (scale * (8.0f + dx)), (int) (scale * (8.0f + dy)) };
}

juce::Colour at (const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt (p.x, p.y);
}
} // namespace

TEST (LedSwitch, FaceFollowsStateHighlightAndPress)
{
    struct Case
    {
        const char* what;
        bool on;
        juce::Button::ButtonState state;
        juce::Colour face; // laid over the ground
    };

    // The unlit face is the LED colour at the given alpha with black at alpha 0x59 laid over it.
    const auto offFace = [] (juce::uint8 alpha) { return led.withAlpha (alpha).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x59)); };

    const Case cases[] = {
        { "on", true, juce::Button::buttonNormal, led },
        { "on highlighted", true, juce::Button::buttonOver, led.brighter (0.15f) },
        { "on pressed", true, juce::Button::buttonDown, led.brighter (0.15f).darker (0.15f) },
        { "off", false, juce::Button::buttonNormal, offFace (0x29) },
        { "off highlighted", false, juce::Button::buttonOver, offFace (0x47) },
    };

    // Pins the combined alpha of the two unlit blends at 136 and 117, which the unlit face cases
    // then rely on.
    EXPECT_EQ (offFace (0x47).getAlpha(), 136);
    EXPECT_EQ (offFace (0x29).getAlpha(), 117);

    for (const auto& c : cases)
    {
        LedOnGround host (c.on);
        host.setSize (31, 31);
        // setState forces the highlight or press directly, without mouse events.
        host.ledSwitch.setState (c.state);
        const auto image = uitest::render (host, 31, 31, scale);
        const auto face = onSquare (2.5f, 12.5f);

        // The expected face is laid over the ground before comparing, because the unlit faces are
        // partly transparent.
        EXPECT_TRUE (uitest::hasColourAt (image, face.x, face.y, ground.overlaidWith (c.face))) << c.what;
    }
}

TEST (LedSwitch, LitLedGlowsAroundItsSquareAndAnUnlitOneDoesNot)
{
    for (const auto on : { false, true })
    {
        LedOnGround host (on);
        const auto image = uitest::render (host, 31, 31, scale);
        // Three px above the square's top edge, at its horizontal centre.
        const auto outside = at (image, onSquare (7.5f, -3.0f));

        // A lit LED adds more than 30 to the ground's red there. An unlit one must match the
        // ground exactly, with tolerance 0, so it paints nothing outside the square.
        if (on)
            EXPECT_GT (outside.getRed() - ground.getRed(), 30) << "glow in the LED colour";
        else
            EXPECT_TRUE (uitest::hasColourAt (image, onSquare (7.5f, -3.0f).x, onSquare (7.5f, -3.0f).y, ground, 0));
    }
}

// The glyph's stem runs up from the centre: dark on a lit face, the LED colour on an unlit one.
TEST (LedSwitch, PowerGlyphStemAndOutline)
{
    {
        LedOnGround host (true);
        const auto image = uitest::render (host, 31, 31, scale);
        // Offset (7.5, 4.5) lies on the centre column, three px above the centre.
        const auto stem = onSquare (7.5f, 4.5f);
        EXPECT_TRUE (uitest::hasColourAt (image, stem.x, stem.y, led.overlaidWith (juce::Colour (0xCC15161A)), 3));
    }
    {
        LedOnGround host (false);
        const auto image = uitest::render (host, 31, 31, scale);
        const auto stem = onSquare (7.5f, 4.5f);
        // The same unlit face as offFace (0x29) in the state test, laid over the ground.
        const auto face = ground.overlaidWith (led.withAlpha ((juce::uint8) 0x29).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x59)));
        EXPECT_TRUE (uitest::hasColourAt (image, stem.x, stem.y, face.overlaidWith (led.withAlpha ((juce::uint8) 0x73)), 3));

        // The 1-px outline just inside the square's left edge.
        const auto edge = onSquare (0.5f, 7.5f);
        EXPECT_TRUE (uitest::hasColourAt (image, edge.x, edge.y, face.overlaidWith (juce::Colour (0x4C000000)), 3));
    }
}
