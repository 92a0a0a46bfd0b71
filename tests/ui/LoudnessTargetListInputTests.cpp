#include "components/LoudnessUI.h"
#include "kit/LookAndFeel.h"

#include "GuiHarness.h"
#include "ParameterHost.h"
#include "support/TestProcessor.h"

// The target list in a window of its own, driven by the real pointer and keyboard.
namespace
{
class ListWindow : public juce::Component
{
public:
    explicit ListWindow (juce::AudioProcessorValueTreeState& state) : list (state)
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (list);
    }

    ~ListWindow() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (qvl::style::colours::panel); }
    void resized() override { list.setBounds (getLocalBounds()); }

    qvl::LookAndFeel lookAndFeel;
    LoudnessUI::TargetList list;
};

class TargetListInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        content = std::make_unique<ListWindow> (processor->apvts);
        window = std::make_unique<uitest::DesktopWindow> (*content, juce::Rectangle<int> (10, 10, 132, 125), 0);
        ASSERT_TRUE (content->isShowing());
        mouse = std::make_unique<uitest::MouseEventCount> (*content);
    }

    void TearDown() override
    {
        mouse.reset();
        window.reset();
        content.reset();
    }

    void moveTo (juce::Point<int> listPoint)
    {
        const auto screen = content->list.localPointToGlobal (listPoint);

        // --sync waits for a movement, which never comes when the pointer is there already.
        if (juce::Desktop::getMousePosition() != screen)
        {
            ASSERT_TRUE (uitest::xdotool ({ "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) }));
        }
    }

    // Returns once the list has had the click, so that what it did, or did not do, shows.
    void clickAt (juce::Point<int> listPoint)
    {
        moveTo (listPoint);
        const auto ups = mouse->ups;
        ASSERT_TRUE (uitest::xdotool ({ "click", "1" }));
        ASSERT_TRUE (waitUntil ([&] { return mouse->ups > ups; })) << "the click never reached the list";
        deliverMessages();
    }

    int target() const { return juce::roundToInt (processor->parameterValue ("loudnessTarget")); }

    std::unique_ptr<VoiceProcessor> processor = makeProcessor();
    std::unique_ptr<ListWindow> content;
    std::unique_ptr<uitest::DesktopWindow> window;
    std::unique_ptr<uitest::MouseEventCount> mouse;
};
} // namespace

TEST_F (TargetListInWindow, ClickTypeAndHover)
{
    uitest::GestureRecorder targetEvents (*processor->apvts.getParameter ("loudnessTarget"));

    clickAt ({ 40, 62 });
    EXPECT_EQ (target(), 2);
    EXPECT_EQ (targetEvents.events, (uitest::Events { "begin", "value 2", "end" }));

    // The selected row again: nothing.
    clickAt ({ 60, 58 });
    EXPECT_EQ (targetEvents.events.size(), 3u);

    // The pointer over STREAMING lights that row faintly, on the row's own move.
    moveTo ({ 40, 37 });
    const auto faint = qvl::style::colours::panel.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x0F));
    EXPECT_TRUE (waitUntil ([&] { return (bool) uitest::hasColourAt (content->createComponentSnapshot ({ 0, 0, 132, 125 }), 6, 37, faint, 2); }));
    const auto hovered = content->createComponentSnapshot ({ 0, 0, 132, 125 });
    EXPECT_TRUE (uitest::hasColourAt (hovered, 6, 37, faint, 2));
    EXPECT_TRUE (uitest::hasColourAt (hovered, 6, 12, qvl::style::colours::panel, 2));

    // One click on the custom number selects CUSTOM and opens the editor; typing sets the value.
    clickAt ({ 100, 112 });
    ASSERT_TRUE (waitUntil ([&] { return content->list.customLabel.isBeingEdited(); }));
    EXPECT_EQ (target(), 4);

    ASSERT_TRUE (uitest::xdotool ({ "key", "ctrl+a" }));
    ASSERT_TRUE (uitest::xdotool ({ "key", "--delay", "20", "minus", "4", "0" }));
    ASSERT_TRUE (uitest::xdotool ({ "key", "Return" }));
    ASSERT_TRUE (waitUntil ([&] { return ! content->list.customLabel.isBeingEdited(); }));

    EXPECT_FLOAT_EQ (processor->parameterValue ("loudnessCustom"), -36.0f);
    EXPECT_EQ (content->list.customLabel.getText(), "-36.0");
    EXPECT_FLOAT_EQ (processor->getLoudnessTarget(), -36.0f);
}
