/*
 * Renders stage panels and a meter box into PNG files for a person to look at, with few checks on
 * the result. Each test builds a Backdrop that paints the window colour, adds panels or a meter
 * box as children, feeds their meters repeated readings so they show settled levels, writes 1x and
 * 2x snapshots, and removes the children before the test's objects are destroyed. The panels bind
 * to boolean switches held in one ParameterHost's state. The first test also opens a desktop
 * window, so the lifted panel's shadow pieces join the backdrop as children.
 */
#include "components/Meters.h"
#include "components/StagePanel.h"
#include "components/StatusLights.h"
#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"
#include "ParameterHost.h"

#include <cstdlib>

// Pictures for a person to look at: stage panels as the main editor shows them, and a meter box.
namespace
{
// Three boolean switches, each defaulting to on, with version-1 parameter IDs; each panel binds to
// one of them by ID.
juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout parameters;

    for (const char* id : { "limiterOn", "expanderOn", "inputOn" })
        parameters.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, id, true));

    return parameters;
}

// A panel with a gain-reduction meter box and status lights in its content area.
class DemoPanel : public StagePanel
{
public:
    // Selects status light 1, the middle "SOFT" entry, so the pictures show a light other than the
    // first.
    DemoPanel (juce::AudioProcessorValueTreeState& state, const char* switchID, juce::String stageName, juce::Colour stageColour)
        : StagePanel (state, switchID, std::move (stageName), stageColour)
    {
        addAndMakeVisible (box);
        addAndMakeVisible (lights);
        lights.setSelected (1);
    }

    // Lights take a 36 px strip at the bottom, and the box takes at most 150 px from the left of
    // what remains: a 190 px wide area gives 150, a 120 px one gives all 120.
    void layOut (juce::Rectangle<int> area) override
    {
        lights.setBounds (area.removeFromBottom (36));
        box.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), 150)));
    }

    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds) override
    {
        level.update ({ readings.inputPeak[0], readings.inputPeak[1] }, seconds);
        reduction.update ({ readings.gainReduction[4], readings.gainReduction[4] }, seconds);
        // Lamp state 2 only when the left input peak reaches 1.0; busyReadings peaks at 0.7, so
        // the pictures show lamp 0.
        box.setLamp (readings.inputPeak[0] >= 1.0f ? 2 : 0);
    }

    Meter level { "IN", Meter::level, 2 };
    Meter reduction { "GR", Meter::reduction, 1 };
    // The box holds pointers to level and reduction, which are declared above it and so are
    // constructed first.
    MeterBox box { "LIMITER", { &level, &reduction } };
    StatusLights lights { { { "BELOW", qvl::style::colours::meterGreen },
                            { "SOFT", juce::Colour (0xfffacc15) },
                            { "ABOVE", qvl::style::colours::limiter } } };
};

class Backdrop : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (qvl::style::colours::window); }
};

// Sets only the two input peaks and gainReduction[4]; the panel's refresh reads nothing else.
VoiceProcessor::MeterReadings busyReadings()
{
    VoiceProcessor::MeterReadings readings;
    readings.inputPeak[0] = 0.7f;
    readings.inputPeak[1] = 0.4f;
    readings.gainReduction[4] = 5.5f;
    return readings;
}
} // namespace

TEST (StagePanelPictures, LiftedSoloedAndOff)
{
    qvl::LookAndFeel lookAndFeel;
    uitest::ParameterHost host { layout() };

    Backdrop backdrop;
    backdrop.setLookAndFeel (&lookAndFeel);

    DemoPanel lifted (host.state, "limiterOn", "LIMITER", qvl::style::colours::limiter);
    DemoPanel soloed (host.state, "expanderOn", "EXPANDER", qvl::style::colours::expander);
    DemoPanel off (host.state, "inputOn", "INPUT", qvl::style::colours::input);
    // Sets the third panel's switch to 0, so that panel is pictured with its stage off.
    host.parameter ("inputOn").setValueNotifyingHost (0.0f);

    int x = 40;

    for (auto* panel : { &lifted, &soloed, &off })
    {
        backdrop.addAndMakeVisible (panel);
        panel->setShadowMargins (6, panel == &off ? 6 : 0);
        // Only the off panel is made unmovable; the other two are movable.
        panel->setMovable (panel != &off);
        panel->setBounds (x, 30, 230, 260);
        x += 260;

        // Ten refreshes of 1/30 s each give the meters a third of a second of display frames to
        // move towards the readings.
        for (int i = 0; i < 10; ++i)
            panel->refresh (busyReadings(), 1.0f / 30.0f);
    }

    soloed.setSoloed (true);

    // On screen, the lifted panel's drop shadower adds its shadow windows beside it.
    auto window = std::make_unique<uitest::DesktopWindow> (backdrop, juce::Rectangle<int> (0, 0, 820, 330), 0);
    lifted.setLifted (true);
    // Lets queued messages run, so the shadow pieces are in place before the children are counted.
    deliverMessages();
    EXPECT_EQ (backdrop.getNumChildComponents(), 3 + 4) << "the three panels and the four pieces of the lifted one's shadow";

    EXPECT_TRUE (uitest::writePng (backdrop.createComponentSnapshot (backdrop.getLocalBounds()), "StagePanel.LiftedSoloedOff").existsAsFile());
    uitest::writePng (backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 2.0f), "StagePanel.LiftedSoloedOff@2x");

    // Takes the backdrop off the desktop before its children are removed and its look-and-feel is
    // cleared.
    window.reset();

    for (auto* panel : { &lifted, &soloed, &off })
        backdrop.removeChildComponent (panel);

    backdrop.setLookAndFeel (nullptr);
}

TEST (StagePanelPictures, MeterBox)
{
    Backdrop backdrop;
    Meter in ("IN", Meter::level, 2), out ("OUT", Meter::level, 2), gr ("GR", Meter::reduction, 1);
    MeterBox box ("INPUT", { &in, &out, &gr });
    box.setLampLabel ("PEAK");
    out.setTop (-1.2f);

    for (int i = 0; i < 10; ++i)
    {
        // The left input channel sits at 1.0, the same level that DemoPanel treats as a peak.
        in.update ({ 1.0f, 0.6f }, 1.0f / 30.0f);
        out.update ({ 0.87f, 0.3f }, 1.0f / 30.0f);
        gr.update ({ 7.0f, 7.0f }, 1.0f / 30.0f);
    }

    box.setLamp (2);
    backdrop.addAndMakeVisible (box);
    box.setBounds (10, 10, 200, 200);
    backdrop.setSize (220, 220);

    uitest::writePng (backdrop.createComponentSnapshot (backdrop.getLocalBounds()), "MeterBox.Input");
    uitest::writePng (backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 2.0f), "MeterBox.Input@2x");

    backdrop.removeChildComponent (&box);
}

// The title ladder as the panels narrow: one line, smaller, then two lines.
TEST (StagePanelPictures, NarrowingTitles)
{
    uitest::ParameterHost host { layout() };
    Backdrop backdrop;
    // The vector owns the panels, so they outlive the loop that makes them, until the end of the
    // test.
    std::vector<std::unique_ptr<DemoPanel>> panels;
    int x = 10;

    // One long title at five widths; x grows by width + 10, so after 260, 200, 170, 150 and 130 it
    // reaches 10 + 910 + 50 = 970, the backdrop's width.
    for (const int width : { 260, 200, 170, 150, 130 })
    {
        auto panel = std::make_unique<DemoPanel> (host.state, "limiterOn", "LIMITER SIDECHAIN", qvl::style::colours::limiter);
        panel->setMovable (true);
        backdrop.addAndMakeVisible (*panel);
        panel->setBounds (x, 10, width, 120);
        x += width + 10;
        panels.push_back (std::move (panel));
    }

    backdrop.setSize (x, 140);
    EXPECT_TRUE (uitest::writePng (backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 2.0f),
                                   "StagePanel.NarrowingTitles@2x").existsAsFile());

    for (auto& panel : panels)
        backdrop.removeChildComponent (panel.get());
}
