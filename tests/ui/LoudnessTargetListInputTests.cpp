#include "components/LoudnessUI.h"
#include "kit/LookAndFeel.h"

#include "GuiHarness.h"
#include "ParameterHost.h"
#include "support/TestProcessor.h"

#include <functional>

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

// Real input reaches the window in its own time: at the start of a full test run, with every test
// program starting at once, a click has taken over 2 s to arrive.
constexpr int inputArrives = 6000;

bool waitFor (const std::function<bool()>& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        uitest::pumpMessages (10);

    return condition();
}

class TargetListInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! uitest::canSendRealInput())
            GTEST_SKIP() << "needs an X display (xvfb-run) and xdotool";

        inputLock = std::make_unique<uitest::RealInputLock>();
        content = std::make_unique<ListWindow> (processor->apvts);
        // In the screen's corner, away from the application's centred window.
        window = std::make_unique<uitest::DesktopWindow> (*content, juce::Rectangle<int> (10, 10, 132, 125), 0);
        ASSERT_TRUE (content->isShowing());
    }

    void TearDown() override
    {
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

        uitest::pumpMessages (30);
    }

    void clickAt (juce::Point<int> listPoint)
    {
        moveTo (listPoint);
        ASSERT_TRUE (uitest::xdotool ({ "click", "1" }));
        uitest::pumpMessages (50);
    }

    int target() const { return juce::roundToInt (processor->parameterValue ("loudnessTarget")); }

    std::unique_ptr<VoiceProcessor> processor = makeProcessor();
    std::unique_ptr<uitest::RealInputLock> inputLock;
    std::unique_ptr<ListWindow> content;
    std::unique_ptr<uitest::DesktopWindow> window;
};
} // namespace

TEST_F (TargetListInWindow, ClickTypeAndHover)
{
    uitest::GestureRecorder targetEvents (*processor->apvts.getParameter ("loudnessTarget"));

    clickAt ({ 40, 62 });
    ASSERT_TRUE (waitFor ([&] { return target() == 2; }, inputArrives));
    EXPECT_EQ (targetEvents.events, (uitest::Events { "begin", "value 2", "end" }));

    // The selected row again: nothing.
    clickAt ({ 60, 58 });
    EXPECT_EQ (targetEvents.events.size(), 3u);

    // The pointer over STREAMING lights that row faintly, on the row's own move.
    moveTo ({ 40, 37 });
    const auto faint = qvl::style::colours::panel.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x0F));
    // The pointer's move reaches the list in its own time on a loaded machine.
    EXPECT_TRUE (waitFor ([&] { return (bool) uitest::hasColourAt (content->createComponentSnapshot ({ 0, 0, 132, 125 }), 6, 37, faint, 2); }, inputArrives));
    const auto hovered = content->createComponentSnapshot ({ 0, 0, 132, 125 });
    EXPECT_TRUE (uitest::hasColourAt (hovered, 6, 37, faint, 2));
    EXPECT_TRUE (uitest::hasColourAt (hovered, 6, 12, qvl::style::colours::panel, 2));

    // One click on the custom number selects CUSTOM and opens the editor; typing sets the value.
    clickAt ({ 100, 112 });
    ASSERT_TRUE (waitFor ([&] { return content->list.customLabel.isBeingEdited(); }, inputArrives));
    EXPECT_EQ (target(), 4);

    ASSERT_TRUE (uitest::xdotool ({ "key", "ctrl+a" }));
    ASSERT_TRUE (uitest::xdotool ({ "key", "--delay", "20", "minus", "4", "0" }));
    ASSERT_TRUE (uitest::xdotool ({ "key", "Return" }));
    ASSERT_TRUE (waitFor ([&] { return ! content->list.customLabel.isBeingEdited(); }, inputArrives));

    EXPECT_FLOAT_EQ (processor->parameterValue ("loudnessCustom"), -36.0f);
    EXPECT_EQ (content->list.customLabel.getText(), "-36.0");
    EXPECT_FLOAT_EQ (processor->getLoudnessTarget(), -36.0f);
}
