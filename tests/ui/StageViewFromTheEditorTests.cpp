#include "VoiceEditorSupport.h"

#include "editor/VoiceContent.h"
#include "kit/WindowSettings.h"

#include "GuiHarness.h"
#include "ParameterHost.h"
#include "RecordingServices.h"
#include "support/Run.h"
#include "support/Signals.h"

#include <cmath>
#include <functional>

// The stage view opened from the application's editor: the STAGE button opens and closes it,
// the rings are fed only while it is open, and what is dragged in it reaches the editor.
namespace
{
class StageViewFromTheEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<uitest::DesktopWindow> (*opened.editor, juce::Rectangle<int> (10, 10, opened.editor->getWidth(),
                                                                                                 opened.editor->getHeight()));
    }

    void TearDown() override
    {
        window.reset();
    }

    VoiceContent& content() const { return opened.content(); }
    VoiceProcessor& processor() const { return *opened.processor; }

    bool clickStage()
    {
        const auto wasOpen = content().isStageViewOpen();
        content().getStageButton().triggerClick();
        return waitUntil ([&] { return content().isStageViewOpen() != wasOpen; });
    }

    // Plays a voice a display frame's worth at a time until the condition holds.
    bool playUntil (const std::function<bool()>& condition)
    {
        return waitUntil ([&]
                        {
                            Signal piece (800);

                            for (auto& s : piece)
                                s = voice[played++ % voice.size()];

                            run (processor(), both (piece), 400);
                            return condition();
                        });
    }

    uitest::RecordingServices services;
    voicetest::Opened opened;
    std::unique_ptr<uitest::DesktopWindow> window;
    Signal voice = harmonicTone (140.0, voiceEnvelope (10.0), 0.5f, 48000, 48000.0);
    size_t played = 0;
};

float loudestBand (const StageGraph::Shape& shape)
{
    return *std::max_element (shape.begin(), shape.end());
}
} // namespace

// STAGE opens the window where the editor's window leaves room for it and lights up; the rings
// flow into the view while it is open. STAGE again closes it, stores its bounds and leaves the
// rings alone.
TEST_F (StageViewFromTheEditor, StageOpensTheWindowWhichTheRingsFeedUntilStageClosesIt)
{
    ASSERT_TRUE (clickStage());
    auto* stage = content().getStageWindow();
    ASSERT_NE (stage, nullptr);
    EXPECT_TRUE (content().getStageButton().getToggleState());
    EXPECT_TRUE (processor().stageViewOpen.load());
    EXPECT_EQ (stage->getName(), juce::String::fromUTF8 ("Tarvik \xc2\xb7 Stage View"));
    EXPECT_TRUE (stage->isOnDesktop() && stage->isVisible());
    EXPECT_EQ (stage->getBounds(), StageWindow::initialBounds ({}, opened.editor->getTopLevelComponent()->getScreenBounds(),
                                                               StageWindow::currentDisplays()));
    EXPECT_EQ (&stage->getLookAndFeel(), &content().getLookAndFeel());

    // The display frames drain the rings into both spectra.
    auto& graph = stage->content.graph;
    EXPECT_TRUE (playUntil ([&] { return loudestBand (graph.inputShape) > -50.0f && loudestBand (graph.outputShape) > -50.0f; }));
    EXPECT_TRUE (waitUntil ([&] { return processor().inputFifo.getNumReady() == 0; }));
    uitest::writePng (stage->content.createComponentSnapshot (stage->content.getLocalBounds()), "StageView_OpenedFromTheEditor");

    const auto bounds = stage->getBounds();
    ASSERT_TRUE (clickStage());
    EXPECT_EQ (content().getStageWindow(), nullptr);
    EXPECT_FALSE (content().getStageButton().getToggleState());
    EXPECT_FALSE (processor().stageViewOpen.load());
    EXPECT_EQ (pelk::settings::boundsFor ("Tarvik", "stageView"), bounds);

    run (processor(), both (Signal (voice.begin(), voice.begin() + 4800)), 400);
    EXPECT_EQ (processor().inputFifo.getNumReady(), 0);
    EXPECT_EQ (processor().outputFifo.getNumReady(), 0);
}

// The window's close button hides it at once; it is deleted from the message loop afterwards,
// and STAGE goes dark then.
TEST_F (StageViewFromTheEditor, TheCloseButtonHidesTheWindowThenDeletesIt)
{
    ASSERT_TRUE (clickStage());
    auto* stage = content().getStageWindow();
    stage->closeButtonPressed();

    EXPECT_FALSE (stage->isVisible());
    EXPECT_EQ (content().getStageWindow(), stage);
    EXPECT_TRUE (waitUntil ([&] { return content().getStageWindow() == nullptr; }));
    EXPECT_FALSE (content().getStageButton().getToggleState());
    EXPECT_FALSE (processor().stageViewOpen.load());

    // And STAGE opens a new one.
    ASSERT_TRUE (clickStage());
    EXPECT_TRUE (content().getStageButton().getToggleState());
}

// Closing the editor with the stage view open takes the window with it, before the look-and-feel
// it draws with; a close-button call still on its way then finds nothing to do.
TEST_F (StageViewFromTheEditor, ClosingTheEditorClosesTheStageViewFirst)
{
    ASSERT_TRUE (clickStage());
    content().getStageWindow()->closeButtonPressed();

    window.reset();
    opened.editor.reset();
    EXPECT_FALSE (processor().stageViewOpen.load());
    EXPECT_FALSE (processor().editorOpen.load());
    deliverMessages();
}

// A real drag of the mid EQ dot in the stage view moves the EQ's mid frequency and gain, and the
// editor's EQ curve follows on its next tick.
TEST_F (StageViewFromTheEditor, DraggingTheMidDotMovesTheEditorsEqCurve)
{
    ASSERT_TRUE (clickStage());
    auto& graph = content().getStageWindow()->content.graph;
    ASSERT_TRUE (waitUntil ([&] { return graph.isShowing() && uitest::isViewable (graph); }));

    auto& eq = dynamic_cast<EqPanel&> (*content().panelFor ("eqOn"));
    const auto curveBefore = eq.curve.createComponentSnapshot (eq.curve.getLocalBounds());
    uitest::GestureRecorder gain (*processor().apvts.getParameter ("eqMidGain"));

    const auto from = graph.localPointToGlobal (graph.eqDotPosition (1, graph.getLocalBounds().toFloat())).roundToInt();
    const auto to = from + juce::Point<int> { 60, -40 };
    ASSERT_TRUE (uitest::xdotool ({ "mousemove", "--sync", juce::String (from.x), juce::String (from.y) }));
    ASSERT_TRUE (waitUntil ([&] { return graph.hoverDot == 1; }));
    ASSERT_TRUE (uitest::xdotool ({ "mousedown", "1" }));
    ASSERT_TRUE (waitUntil ([&] { return graph.dots.active == 1; }));

    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE (uitest::xdotool ({ "mousemove", "--sync", juce::String (from.x + 15 * step), juce::String (from.y - 10 * step) }));

    ASSERT_TRUE (uitest::xdotool ({ "mouseup", "1" }));
    ASSERT_TRUE (waitUntil ([&] { return graph.dots.active == -1; }));

    // The dot went where the pointer took it.
    const auto width = (float) graph.getWidth(), plot = (float) graph.getHeight() - 26.0f;
    const auto local = graph.getLocalPoint (nullptr, to).toFloat();
    const auto frequency = processor().apvts.getRawParameterValue ("eqMidFrequency")->load();
    const auto midGain = processor().apvts.getRawParameterValue ("eqMidGain")->load();
    EXPECT_NEAR (std::log (frequency / (20.0f * std::pow (1000.0f, local.x / width))), 0.0f, 0.02f);
    EXPECT_NEAR (midGain, 18.0f - 42.0f * (local.y - 6.0f) / plot, 0.5f);
    EXPECT_GT (midGain, 2.0f);
    EXPECT_EQ (std::count (gain.events.begin(), gain.events.end(), "begin"), 1);
    EXPECT_EQ (gain.events.back(), "end");

    // The editor's EQ curve takes the new settings on its next tick, and looks it.
    EXPECT_TRUE (waitUntil ([&] { return eq.curve.drawnSettings().bands[1].gainDb == midGain
                                       && eq.curve.drawnSettings().bands[1].frequency == frequency; }));
    const auto curveAfter = eq.curve.createComponentSnapshot (eq.curve.getLocalBounds());
    auto changed = 0;

    for (int y = 0; y < curveAfter.getHeight(); ++y)
        for (int x = 0; x < curveAfter.getWidth(); ++x)
            changed += curveAfter.getPixelAt (x, y) != curveBefore.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (changed, 200);
}
