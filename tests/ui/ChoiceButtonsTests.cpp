/*
 * Tests qvl::ChoiceButtons, a row of toggle segments bound to one parameter. The segment whose
 * value equals the rounded parameter is lit, and a click on an unlit segment sets its value inside
 * one begin-value-end gesture. The fixture builds a host, a two-segment knee control and a
 * recorder of the knee's gestures. Other tests cover value mapping, layout, degenerate rows, an
 * unknown parameter and drawing.
 */
#include "kit/ChoiceButtons.h"
#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"
#include "ParameterHost.h"
#include "SyntheticMouse.h"

namespace
{
// A two-step choice whose default index 0 is Hard, and a float from 0 to 4 that lets ValueMapping
// try values between the integers.
juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout parameters;
    parameters.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "limiterKnee", 1 }, "Knee",
                                                                  juce::StringArray { "Hard", "Soft" }, 0));
    parameters.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount",
                                                                 juce::NormalisableRange<float> (0.0f, 4.0f), 0.0f));
    return parameters;
}

std::vector<bool> litStates (const qvl::ChoiceButtons& choices)
{
    std::vector<bool> lit;
    for (auto* button : choices.buttons)
        lit.push_back (button->getToggleState());
    return lit;
}

class ChoiceButtonsTest : public ::testing::Test
{
protected:
    ChoiceButtonsTest() { knee.setSize (120, 28); }

    // Sets the knee by plain index, e.g. 1 for Soft, converting it to the host's 0..1 range.
    void setKnee (float plain) { host.parameter ("limiterKnee").setValueNotifyingHost (host.parameter ("limiterKnee").convertTo0to1 (plain)); }

    // Kept in this order because knee and recorder both use host, and members are built in
    // declaration order.
    uitest::ParameterHost host { layout() };
    // SOFT stands for index 1 and HARD for 0, the reverse of the choice's own order, so the
    // default 0 lights HARD.
    qvl::ChoiceButtons knee { host.state, "limiterKnee", { "SOFT", "HARD" }, qvl::style::colours::limiter, { 1, 0 } };
    // Built after knee, so it records only what the tests do.
    uitest::GestureRecorder recorder { host.parameter ("limiterKnee") };
};
} // namespace

TEST_F (ChoiceButtonsTest, SegmentsCarryTheirStyleAndShowTheValueFromTheStart)
{
    // The row itself is hidden, never added to a parent, while its two segments split 120 pixels
    // into 60 each and carry the limiter colour.
    EXPECT_EQ (uitest::describeTree (knee),
               "qvl::ChoiceButtons \"\" (0 0 120 28) hidden enabled\n"
               "  juce::TextButton \"SOFT\" (0 0 60 28) visible enabled toggle=off text=\"SOFT\" voiceStyle=\"segment\" pelkArcColour=0xFFD29366\n"
               "  juce::TextButton \"HARD\" (60 0 60 28) visible enabled toggle=on text=\"HARD\" voiceStyle=\"segment\" pelkArcColour=0xFFD29366\n");

    setKnee (1.0f);
    EXPECT_EQ (litStates (knee), (std::vector<bool> { true, false }));
}

TEST_F (ChoiceButtonsTest, ClickSetsTheSegmentsValueInOneGesture)
{
    uitest::SyntheticMouse (*knee.buttons[0]).click();

    EXPECT_EQ (recorder.events, (uitest::Events { "begin", "value 1", "end" }));
    EXPECT_EQ (litStates (knee), (std::vector<bool> { true, false }));
}

TEST_F (ChoiceButtonsTest, ClickingTheLitSegmentMakesNoGesture)
{
    uitest::SyntheticMouse (*knee.buttons[1]).click();

    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (litStates (knee), (std::vector<bool> { false, true })) << "a click never toggles a segment by itself";
}

// Missing values are the button indices; the parameter's value is rounded, halves to even.
TEST (ChoiceButtons, ValueMapping)
{
    uitest::ParameterHost host { layout() };
    qvl::ChoiceButtons choices (host.state, "amount", { "A", "B", "C", "D" }, qvl::style::colours::input, { 2, 1 });
    auto& amount = host.parameter ("amount");

    struct Case
    {
        float value;
        std::vector<bool> lit; // buttons stand for 2, 1, 2, 3
    };

    // With values 2, 1, 2, 3: 1.4 rounds to 1 and lights B; 1.5 and 2.5 both round to 2 and light
    // A and C together; 0.5 rounds to 0 and 3.5 to 4, values no segment stands for; 2.6 rounds to
    // 3 and lights D.
    const Case cases[] = {
        { 0.0f, { false, false, false, false } },
        { 1.4f, { false, true, false, false } },
        { 1.5f, { true, false, true, false } },
        { 2.5f, { true, false, true, false } },
        { 0.5f, { false, false, false, false } },
        { 3.5f, { false, false, false, false } },
        { 2.6f, { false, false, false, true } },
    };

    for (const auto& c : cases)
    {
        amount.setValueNotifyingHost (amount.convertTo0to1 (c.value));
        EXPECT_EQ (litStates (choices), c.lit) << c.value;
    }

    // Attached after the cases, so their value changes are not recorded.
    uitest::GestureRecorder recorder (amount);
    uitest::SyntheticMouse (*choices.buttons[3]).click();
    EXPECT_EQ (recorder.events, (uitest::Events { "begin", "value 3", "end" }));
}

TEST (ChoiceButtons, SegmentsSplitTheExtentWithTheRemainderLast)
{
    uitest::ParameterHost host { layout() };
    qvl::ChoiceButtons colours (host.state, "amount", { "CLEAN", "WARM", "BRIGHT" }, qvl::style::colours::input);

    // 100 pixels over three segments gives 33 each and the leftover pixel to the last: 33, 33, 34.
    colours.setSize (100, 24);
    EXPECT_EQ (colours.buttons[0]->getBounds(), juce::Rectangle<int> (0, 0, 33, 24));
    EXPECT_EQ (colours.buttons[1]->getBounds(), juce::Rectangle<int> (33, 0, 33, 24));
    EXPECT_EQ (colours.buttons[2]->getBounds(), juce::Rectangle<int> (66, 0, 34, 24));

    colours.setSize (60, 100);
    colours.setVertical (true);
    EXPECT_EQ (colours.buttons[0]->getBounds(), juce::Rectangle<int> (0, 0, 60, 33));
    EXPECT_EQ (colours.buttons[1]->getBounds(), juce::Rectangle<int> (0, 33, 60, 33));
    EXPECT_EQ (colours.buttons[2]->getBounds(), juce::Rectangle<int> (0, 66, 60, 34));

    // Turning back to horizontal lays the row out again at the current 60 by 100 size without a
    // resize: 60/3 gives 20 each, so the last starts at 40.
    colours.setVertical (false);
    EXPECT_EQ (colours.buttons[2]->getBounds(), juce::Rectangle<int> (40, 0, 20, 100));
}

TEST (ChoiceButtons, DegenerateRowsLayOutWithoutTrouble)
{
    uitest::ParameterHost host { layout() };

    qvl::ChoiceButtons single (host.state, "amount", { "ONLY" }, qvl::style::colours::input);
    single.setSize (50, 20);
    EXPECT_EQ (single.buttons[0]->getBounds(), juce::Rectangle<int> (0, 0, 50, 20));

    qvl::ChoiceButtons none (host.state, "amount", {}, qvl::style::colours::input);
    none.setSize (50, 20);
    EXPECT_TRUE (none.buttons.isEmpty());

    qvl::ChoiceButtons tiny (host.state, "amount", { "A", "B", "C" }, qvl::style::colours::input);
    // Two pixels over three segments gives zero each, so the first two are empty and the last
    // takes the whole remainder of 2 at x 0.
    tiny.setSize (2, 10);
    EXPECT_EQ (tiny.buttons[2]->getBounds(), juce::Rectangle<int> (0, 0, 2, 10));
}

TEST (ChoiceButtons, MissingParameterLeavesTheSegmentsUnbound)
{
    uitest::ParameterHost host { layout() };
    qvl::ChoiceButtons choices (host.state, "noSuchParameter", { "A", "B" }, qvl::style::colours::input);
    choices.setSize (80, 20);

    uitest::SyntheticMouse (*choices.buttons[1]).click();
    EXPECT_EQ (litStates (choices), (std::vector<bool> { false, false }));
}

TEST_F (ChoiceButtonsTest, DrawsTheLitSegmentInItsWellWithAnEdge)
{
    struct Panel : juce::Component
    {
        Panel() { setLookAndFeel (&lf); }
        // Clears the look and feel before lf, a member, is destroyed along with the panel.
        ~Panel() override { setLookAndFeel (nullptr); }
        void paint (juce::Graphics& g) override { g.fillAll (qvl::style::colours::panel); }

        qvl::LookAndFeel lf;
    } panel;

    panel.addAndMakeVisible (knee);
    knee.setBounds (0, 0, 120, 28);
    const auto image = uitest::render (panel, 120, 28);
    // Detaches the fixture's knee, so it is no longer a child of panel when panel goes out of
    // scope.
    panel.removeChildComponent (&knee);

    // Below the top wall, past the left wall and clear of the texts the well is flat: the lit HARD
    // segment lays its accent over it, the unlit SOFT segment nothing.
    const auto well = qvl::style::colours::well;
    // The lit accent is the limiter colour at alpha 0x38 laid over the well; the probe lies inside
    // HARD's span from 60 to 120.
    EXPECT_TRUE (uitest::isFlatFill (image, { 64, 21, 12, 2 }, well.overlaidWith (qvl::style::colours::limiter.withAlpha ((juce::uint8) 0x38))));
    EXPECT_TRUE (uitest::isFlatFill (image, { 8, 21, 10, 2 }, well));
    EXPECT_TRUE (uitest::isFlatFill (image, { 0, 10, 1, 8 }, qvl::style::colours::panelEdge)) << "the outline";
}
