/*
 * Tests for the stage view's content and its graph, driven with chosen frame times and synthetic
 * audio. They check fades, decays, holds, readouts, layout, card order, mouse handling and
 * rendered pixels. The fixture owns a 48 kHz processor and a content bound to it. Its `frames`
 * helper moves the shared millisecond clock `now` on by a sixtieth of a second per frame; when
 * given audio, it first pushes that frame's 800 samples through the processor. `played` keeps the
 * read position in the looped signal across calls, so later calls continue a tone instead of
 * restarting it.
 */
#include "stageview/StageViewContent.h"

#include "engine/dynamics/LimiterPots.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"
#include "SyntheticMouse.h"
#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <cmath>

// The stage view's content: its frame update driven with chosen times, its layout, cards and clicks.
namespace
{
constexpr double rate = 48000.0;
constexpr double frameMs = 1000.0 / 60.0;
// 48000 / 60 = 800, so one frame's audio matches one frame's time step.
constexpr int samplesPerFrame = 800;
// Readouts write negative values with this character rather than an ASCII hyphen, so expected
// strings are built from it.
const juce::String minus = juce::String::charToString (0x2212);

// Maps a frequency to a band, with bands log-spaced over the 1000:1 range above 20 Hz. For
// example, 1000 Hz gives ln(50) / ln(1000) ≈ 0.566 of numBands, floored.
int bandOf (double frequency)
{
    return (int) std::floor (StageGraph::numBands * std::log (frequency / 20.0) / std::log (1000.0));
}

class StageView : public ::testing::Test
{
protected:
    // Frames at 60 per second; with audio, one frame's worth runs through the processor first.
    void frames (int count, const Signal* audio = nullptr)
    {
        for (int i = 0; i < count; ++i)
        {
            if (audio != nullptr)
            {
                // Each frame gets a fresh 800-sample piece. The index wraps modulo the signal's
                // size, so a signal shorter than the run loops.
                Signal piece ((size_t) samplesPerFrame);

                for (auto& s : piece)
                    s = (*audio)[played++ % audio->size()];

                // The audio goes through the processor before the frame is drawn, so the frame can
                // find this frame's samples waiting.
                run (*processor, both (piece), 400);
            }

            // The clock advances before the frame, so the first call draws at 5016.67 ms.
            now += frameMs;
            content.frame (now);
        }
    }

    // The EQ's fade after one frame from a known value tells the frame's time step.
    float stepOfNextFrameAt (double at)
    {
        // The EQ fade approaches 1 as after = 1 − (1 − before)·e^(−dt/0.08). Solving gives dt =
        // −0.08·ln((1 − after)/(1 − before)). A step of 1/60 s leaves a ratio of about 0.812. This
        // needs `before` below 1.
        const auto before = content.graph.stageAmounts[4];
        content.frame (at);
        const auto after = content.graph.stageAmounts[4];
        return (float) (-0.08 * std::log ((1.0 - after) / (1.0 - before)));
    }

    std::unique_ptr<VoiceProcessor> processor = makeProcessor (Builds::application, rate, 400);
    StageViewContent content { *processor };
    // Milliseconds, like frameMs and the times the tests pass to frame.
    double now = 5000.0;
    size_t played = 0;
};

// The card position that shows a card value.
size_t positionOf (const StageViewContent& content, int card)
{
    // std::find returns end when the card value is absent, so the result is then the array's size,
    // 7.
    return (size_t) (std::find (content.cards.begin(), content.cards.end(), card) - content.cards.begin());
}

// The y in the column whose pixel is nearest the colour, within the plot.
float yNearest (const juce::Image& image, int x, juce::Rectangle<float> plot, juce::Colour colour)
{
    // Scans every row of the plot, including its bottom row, and keeps the row with the smallest
    // summed RGB difference. Because the comparison is strict, ties keep the topmost row.
    auto best = -1, bestDistance = 1 << 30;

    for (int y = (int) plot.getY(); y <= (int) plot.getBottom(); ++y)
    {
        const auto p = image.getPixelAt (x, y);
        const auto d = std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                       + std::abs (p.getBlue() - colour.getBlue());

        if (d < bestDistance)
        {
            best = y;
            bestDistance = d;
        }
    }

    // Returns the pixel's centre so it can be compared with continuous y values. It gives −0.5 if
    // no row was scanned.
    return (float) best + 0.5f;
}
} // namespace

TEST (StageGraph, OpeningEmptiesTheRingsThenFeedsThemUntilClosed)
{
    // Opening the graph discards the 3000 stale samples in each fifo. While it is open, processing
    // feeds the fifos; once it is destroyed, the flag clears and processing feeds nothing.
    auto processor = makeProcessor (Builds::application, rate, 512);
    const auto stale = sine (440.0, 0.5f, 3000, rate);
    processor->inputFifo.push (stale.data(), (int) stale.size());
    processor->outputFifo.push (stale.data(), (int) stale.size());

    {
        StageGraph graph (*processor);
        EXPECT_EQ (processor->inputFifo.getNumReady(), 0);
        EXPECT_EQ (processor->outputFifo.getNumReady(), 0);
        EXPECT_TRUE (processor->stageViewOpen.load());

        run (*processor, both (sine (440.0, 0.5f, 1024, rate)), 512);
        EXPECT_EQ (processor->inputFifo.getNumReady(), 1024);
        EXPECT_EQ (processor->outputFifo.getNumReady(), 1024);

        // One take moves everything waiting, in blocks of at most 4096.
        run (*processor, both (sine (440.0, 0.5f, 9000, rate)), 512);
        // 1024 waiting samples plus 9000 new ones make 10024. A single take moves them all, in
        // blocks of 4096, 4096 and 1832, and writePos counts every sample written. A second take
        // finds nothing and returns false.
        EXPECT_TRUE (graph.take (processor->inputFifo, graph.inputAnalyser));
        EXPECT_EQ (processor->inputFifo.getNumReady(), 0);
        EXPECT_EQ (graph.inputAnalyser.writePos, 10024);
        EXPECT_FALSE (graph.take (processor->inputFifo, graph.inputAnalyser));
    }

    // The graph's scope has ended here, so its destruction has closed the view.
    EXPECT_FALSE (processor->stageViewOpen.load());
    run (*processor, both (sine (440.0, 0.5f, 1024, rate)), 512);
    EXPECT_EQ (processor->inputFifo.getNumReady(), 0);
}

TEST_F (StageView, FirstFrameStallAndClockStepBackTakeTheirTimeSteps)
{
    // The first frame counts as a sixtieth of a second, whatever the clock says.
    EXPECT_NEAR (stepOfNextFrameAt (123456.0), 1.0f / 60.0f, 1.0e-4f);
    // 20 ms after the first frame gives a 0.02 s step.
    EXPECT_NEAR (stepOfNextFrameAt (123456.0 + 20.0), 0.02f, 1.0e-4f);
    // A two-second stall counts as a tenth of a second.
    EXPECT_NEAR (stepOfNextFrameAt (125476.0), 0.1f, 1.0e-4f);
    // A clock that steps back moves nothing.
    EXPECT_NEAR (stepOfNextFrameAt (125000.0), 0.0f, 1.0e-6f);
    // A backward step still becomes the last frame time, so the next step is measured from 125000.
    EXPECT_EQ (content.lastFrameMs, 125000.0);
}

TEST_F (StageView, WithoutASampleRateOnlyTheColumnAndCardsRepaint)
{
    // Never prepared, so there is no sample rate. Even with a peak waiting, frames leave the level
    // at its −100 floor, the fade at 0 and the ring empty.
    VoiceProcessor unprepared (Builds::application);
    StageViewContent idle (unprepared);
    idle.setSize (1090, 540);
    unprepared.viewInputPeak = 0.5f;
    idle.frame (1000.0);
    idle.frame (1016.0);
    EXPECT_EQ (idle.graph.inputLevel, -100.0f);
    EXPECT_EQ (idle.graph.stageAmounts[4], 0.0f);
    EXPECT_TRUE (idle.graph.inputAnalyser.ring.empty());
}

TEST_F (StageView, AudioShowsInBothSpectraAndSilenceFallsAwayRatherThanFreezing)
{
    const auto tone = sine (1000.0, 0.3f, 48000, rate);
    // One second of a 0.3 sine. 20·log10(0.3) ≈ −10.5 dB, which is why the input level should be
    // above −12.
    frames (60, &tone);

    const auto band = (size_t) bandOf (1000.0);
    EXPECT_GT (content.graph.inputShape[band], -20.0f);
    EXPECT_GT (content.graph.outputShape[band], -30.0f);
    // One tone at 1 kHz should leave the 8 kHz band at least 30 dB below it.
    EXPECT_LT (content.graph.outputShape[(size_t) bandOf (8000.0)], content.graph.outputShape[band] - 30.0f);
    EXPECT_GE (content.graph.peakShape[band], content.graph.outputShape[band]);
    EXPECT_GT (content.graph.inputLevel, -12.0f);

    // Nothing arrives: after a tenth of a second the rings are fed zeros and the traces decay.
    frames (240);
    EXPECT_LT (content.graph.inputShape[band], -85.0f);
    EXPECT_LT (content.graph.outputShape[band], -85.0f);
    EXPECT_EQ (content.graph.inputLevel, -100.0f);
}

// While what it shows moves, every frame repaints; once silence has let everything settle,
// frames repaint nothing until something moves again.
TEST_F (StageView, FramesRepaintOnlyWhileSomethingShownMoves)
{
    content.setSize (1090, 540);
    const auto tone = sine (700.0, 0.3f, 48000, rate);
    auto repainted = 0;

    for (int i = 0; i < 30; ++i)
    {
        frames (1, &tone);
        // This frame follows frames(1) with no new audio in between. It must still report a
        // repaint, because the traces are still moving toward the last audio.
        repainted += content.frame (now += frameMs) ? 1 : 0;
    }

    EXPECT_EQ (repainted, 30);

    // Ten seconds of silence: the traces, levels and holds come to rest.
    frames (600);
    EXPECT_FALSE (content.frame (now += frameMs));
    EXPECT_FALSE (content.frame (now += frameMs));

    // A changed setting repaints exactly one frame; the frame after it has nothing moving.
    setPlain (*processor, "compressorThreshold", -32.0f);
    EXPECT_TRUE (content.frame (now += frameMs));
    EXPECT_FALSE (content.frame (now += frameMs));
}

TEST_F (StageView, SilenceDecaysEveryBandWithTheReleaseTime)
{
    content.graph.fine = true;
    content.graph.outputShape.fill (0.0f);

    // 0.3 s of frames with nothing arriving: a target of -90 dB approached with a 0.3 s release.
    frames (18);
    for (const auto value : content.graph.outputShape)
        EXPECT_NEAR (value, -90.0f + 90.0f * std::exp (-1.0f), 0.5f);
}

TEST_F (StageView, PeakTraceHoldsForOneAndAHalfSecondsThenFallsTwelveDecibelsASecond)
{
    content.graph.outputShape.fill (-10.0f);
    content.graph.peakShape.fill (-10.0f);

    // 89 frames are about 1.483 s, still inside the 1.5 s hold, while the trace itself has fallen
    // below −80.
    frames (89);
    EXPECT_EQ (content.graph.peakShape[100], -10.0f);
    EXPECT_LT (content.graph.outputShape[100], -80.0f);

    // 150 frames in all are 2.5 s: a 1.5 s hold, then 1 s at 12 dB a second, which gives −22 dB.
    frames (61);
    EXPECT_NEAR (content.graph.peakShape[100], -22.0f, 0.3f);

    // It never falls below the trace it holds.
    content.graph.outputShape.fill (-25.0f);
    // The trace at −25 is above where the falling hold would be, so the hold is pushed up to it.
    frames (1);
    EXPECT_GE (content.graph.peakShape[100], -25.0f);
}

TEST_F (StageView, LevelsFallAndHoldsWaitThenFall)
{
    processor->viewInputPeak = 0.5f;
    processor->viewOutputPeak = 0.25f;
    frames (1);
    // 20·log10(0.5) ≈ −6.02 dB and 20·log10(0.25) ≈ −12.04 dB.
    EXPECT_NEAR (content.graph.inputLevel, -6.02f, 0.01f);
    EXPECT_NEAR (content.graph.outputLevel, -12.04f, 0.01f);
    EXPECT_NEAR (content.graph.inputPeakHold, -6.02f, 0.01f);

    // 24 dB a second for the level; the hold stays 1.5 s, then falls 20 dB a second.
    frames (30);
    // 30 frames are 0.5 s at 24 dB a second, a 12 dB fall: −6.02 − 12 = −18.02.
    EXPECT_NEAR (content.graph.inputLevel, -18.02f, 0.05f);
    EXPECT_NEAR (content.graph.inputPeakHold, -6.02f, 0.01f);
    frames (58);
    EXPECT_NEAR (content.graph.inputPeakHold, -6.02f, 0.01f);
    frames (32);
    // About 30.5 frames of falling after the 1.5 s hold, at 20 dB a second, which is roughly 10
    // dB. The tolerance is 0.4 dB.
    EXPECT_NEAR (content.graph.inputPeakHold, -6.02f - 20.0f * 30.5f / 60.0f, 0.4f);
    EXPECT_GE (content.graph.inputPeakHold, content.graph.inputLevel);
}

TEST_F (StageView, LimiterReductionIsHeldAMomentThenFalls)
{
    // A second of frames lets the limiter's fade reach full, so its activity is not scaled down.
    frames (60);
    ASSERT_GT (content.graph.stageAmounts[2], 0.99f);

    // The processor's reduction slot 4 shows as graph light 2; the two arrays are indexed
    // differently.
    processor->viewGainReduction[4] = 6.0f;
    frames (1);
    EXPECT_NEAR (content.graph.stageActivity[2], 6.0f, 0.01f);

    frames (8);
    EXPECT_NEAR (content.graph.stageActivity[2], 6.0f, 0.01f);

    frames (15);
    // After about 9.5 frames of hold, 14.5 frames of falling at 20 dB a second give 6 − 20·14.5/60
    // ≈ 1.17 dB.
    EXPECT_NEAR (content.graph.stageActivity[2], 6.0f - 20.0f * (15.0f - 0.5f) / 60.0f, 0.4f);

    frames (20);
    // The fall stops at zero rather than going negative.
    EXPECT_EQ (content.graph.stageActivity[2], 0.0f);
}

TEST_F (StageView, BypassFadesEveryStageWithItsActivityAndTheCardsReadOff)
{
    // Clarify must be above 0, or the INPUT card reads OFF whatever its cut is.
    setPlain (*processor, "inputClarify", 60.0f);

    for (int i = 0; i < 60; ++i)
    {
        // Reduction slot 2 shows as light 1. These values are set again before each frame.
        processor->viewGainReduction[2] = 4.0f;
        processor->viewClarifyCut[1] = 3.0f;
        frames (1);
    }

    for (int light = 0; light < 6; ++light)
        EXPECT_GT (content.graph.stageAmounts[light], 0.99f) << light;

    EXPECT_NEAR (content.graph.stageActivity[1], 4.0f, 0.05f);
    EXPECT_NEAR (content.graph.clarifyCuts[1], 3.0f, 0.05f);
    EXPECT_EQ (content.readoutFor (2), minus + "4.0 dB");
    EXPECT_EQ (content.readoutFor (StageViewContent::inputCard), minus + "3.0 dB");

    setPlain (*processor, "bypass", 1.0f);

    // The fades fall with a 0.08 s time constant; activity and cuts follow them down.
    for (int i = 0; i < 5; ++i)
    {
        processor->viewGainReduction[2] = 4.0f;
        processor->viewClarifyCut[1] = 3.0f;
        frames (1);
    }

    // Five frames at a 0.08 s time constant leave e^(−5/60/0.08) ≈ 0.353 of each fade.
    for (int light = 0; light < 6; ++light)
        EXPECT_NEAR (content.graph.stageAmounts[light], std::exp (-5.0f / 60.0f / 0.08f), 0.01f) << light;

    frames (60);

    for (int light = 0; light < 6; ++light)
        EXPECT_LT (content.graph.stageAmounts[light], 0.001f) << light;

    EXPECT_LT (content.graph.stageActivity[1], 0.1f);
    EXPECT_LT (content.graph.clarifyCuts[1], 0.1f);

    // Card values from inputCard up to, but not including, outputCard all read OFF under bypass.
    for (int card = StageViewContent::inputCard; card < StageViewContent::outputCard; ++card)
        EXPECT_EQ (content.readoutFor (card), "OFF") << card;

    // OUTPUT follows its own switch only.
    EXPECT_EQ (content.readoutFor (StageViewContent::outputCard), minus + "inf");
    setPlain (*processor, "outputOn", 0.0f);
    EXPECT_EQ (content.readoutFor (StageViewContent::outputCard), "OFF");
}

TEST_F (StageView, CardReadouts)
{
    frames (60);

    // Clarify at 0 reads OFF even with the input stage on.
    EXPECT_EQ (content.readoutFor (StageViewContent::inputCard), "OFF");
    EXPECT_EQ (content.readoutFor (1), "0.0 dB");

    struct Case
    {
        float low, mid, high;
        bool highPass;
        const char* expected;
    };

    // The EQ card counts bands with a nonzero gain, however small, in either direction. The
    // high-pass switch changes the count in none of these cases, and all gains at 0 read FLAT.
    for (const auto& c : { Case { 0.0f, 0.0f, 0.0f, true, "FLAT" }, Case { 0.1f, 0.0f, 0.0f, false, "1 band" },
                           Case { 0.0f, -0.1f, 0.0f, true, "1 band" }, Case { 0.0f, -3.0f, 6.0f, false, "2 bands" },
                           Case { -1.0f, 2.0f, 12.0f, false, "3 bands" } })
    {
        setPlain (*processor, "eqLowGain", c.low);
        setPlain (*processor, "eqMidGain", c.mid);
        setPlain (*processor, "eqHighGain", c.high);
        setPlain (*processor, "eqHighPass", c.highPass ? 1.0f : 0.0f);
        EXPECT_EQ (content.readoutFor (3), c.expected) << c.low << " " << c.mid << " " << c.high;
    }

    content.graph.outputLevel = -12.34f;
    // The output readout rounds −12.34 to one decimal.
    EXPECT_EQ (content.readoutFor (StageViewContent::outputCard), minus + "12.3 dB");
}

TEST (StageViewText, DecibelsAndSignedValues)
{
    struct Case
    {
        float value;
        juce::String db, signedText;
    };

    for (const auto& c : { Case { -3.24f, minus + "3.2 dB", minus + "3.2" }, Case { -0.04f, "0.0 dB", "0.0" },
                           Case { 0.04f, "0.0 dB", "0.0" }, Case { 5.0f, "5.0 dB", "+5.0" },
                           Case { 2.5f, "2.5 dB", "+2.5" }, Case { -12.0f, minus + "12.0 dB", minus + "12.0" } })
    {
        // Values within 0.05 of zero round to 0.0 and show no sign.
        EXPECT_EQ (StageViewContent::dbText (c.value), c.db) << c.value;
        // Signed text puts "+" before positive values, the minus character before negative ones,
        // and nothing before zero.
        EXPECT_EQ (StageGraph::minus (c.value), c.signedText) << c.value;
    }
}

TEST (StageViewText, ThresholdLabelsStackSoNoneOverlap)
{
    // The column at 1090 × 540: the scale starts at y 72 and is 300 px high. Marks in height order.
    constexpr float y0 = 72.0f, span = 300.0f;
    // Maps dB to pixels: 0 dB at y0 and −80 dB at y0 + span, 3.75 px per dB. For example, −20 dB
    // lands at 72 + 75 = 147.
    const auto y = [] (float dB) { return y0 - dB * span / 80.0f; };

    struct Case
    {
        const char* what;
        std::array<float, 3> thresholds;
    };

    for (const auto& c : { Case { "limiter -2, compressor -3", { -2.0f, -3.0f, -50.0f } },
                           Case { "all three at 0 dB", { 0.0f, 0.0f, 0.0f } },
                           Case { "each at its lowest", { -60.0f, -62.0f, -80.0f } },
                           Case { "far apart", { -3.0f, -20.0f, -50.0f } } })
    {
        const auto tops = StageViewContent::markLabelTops ({ y (c.thresholds[0]), y (c.thresholds[1]), y (c.thresholds[2]) }, y0, span);

        for (size_t i = 0; i < 3; ++i)
        {
            // Two rows of 11 px: inside the column, from just above the scale to above its readout.
            EXPECT_GE (tops[i], y0 - 6.0f) << c.what;
            EXPECT_LE (tops[i], y0 + span - 22.0f) << c.what;

            if (i > 0)
            {
                // Labels are two 11 px rows, so neighbouring tops must be at least 22 px apart.
                EXPECT_GE (tops[i] - tops[i - 1], 22.0f) << c.what << ": labels " << i - 1 << " and " << i << " overlap";
            }
        }
    }

    // Far apart, each label sits beside its mark.
    const auto tops = StageViewContent::markLabelTops ({ y (-3.0f), y (-20.0f), y (-50.0f) }, y0, span);
    // A far-apart label is centred on its mark: for −20 dB, 147 − 11 = 136.
    EXPECT_FLOAT_EQ (tops[1], y (-20.0f) - 11.0f);
    EXPECT_FLOAT_EQ (tops[2], y (-50.0f) - 11.0f);
}

TEST_F (StageView, LayoutAt1090By540)
{
    content.setSize (1090, 540);

    // A 12 px margin all round, with the header 22 px high across the full width.
    EXPECT_EQ (content.headerArea, juce::Rectangle<int> (12, 12, 1066, 22));
    EXPECT_EQ (content.soloArea, juce::Rectangle<int> (948, 12, 130, 22));
    // The graph starts 8 px below the header. Its width, 946, is what is left of 1066 after the
    // 112 px level column and an 8 px gap.
    EXPECT_EQ (content.graphArea, juce::Rectangle<int> (12, 42, 946, 354));
    EXPECT_EQ (content.graph.getBounds(), content.graphArea);
    EXPECT_EQ (content.levelArea, juce::Rectangle<int> (966, 42, 112, 354));
    // The cards take the bottom 124 px: 540 − 12 − 124 = 404.
    EXPECT_EQ (content.cardsArea, juce::Rectangle<int> (12, 404, 1066, 124));

    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (content.cardAreas[i], juce::Rectangle<int> (12 + 152 * (int) i, 404, i < 6 ? 152 : 154, 124)) << i;

    // Processing order: INPUT, the five stages as the processor orders them, OUTPUT.
    EXPECT_EQ (content.cards, (std::array<int, 7> { -1, 0, 1, 2, 3, 4, 5 }));

    // Too small for anything: nothing goes negative.
    content.setSize (10, 10);
    EXPECT_TRUE (content.graphArea.getWidth() >= 0 && content.graphArea.getHeight() >= 0);
    EXPECT_NO_FATAL_FAILURE (uitest::render (content, 10, 10));
}

TEST_F (StageView, CardsFollowTheStageOrder)
{
    content.setSize (1090, 540);
    processor->setOrder ({ 4, 3, 2, 1, 0 });
    // The cards are refreshed after the reorder so that they reflect it.
    content.refreshCards();
    EXPECT_EQ (content.cards, (std::array<int, 7> { -1, 4, 3, 2, 1, 0, 5 }));

    // Lights by position: INPUT 3, LIMITER 2, EQ 4, COMPRESSOR 1, EXPANDER 0, DE-ESSER 5, OUTPUT none.
    const int lights[] { 3, 2, 4, 1, 0, 5, -1 };

    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (content.lightForCardAt (content.cardAreas[i].getCentre()), lights[i]) << i;

    // Points outside every card have no light.
    EXPECT_EQ (content.lightForCardAt (content.graphArea.getCentre()), -1);
}

TEST_F (StageView, ClicksSoloACardAndThePillOrASecondClickClearsIt)
{
    content.setSize (1090, 540);
    uitest::SyntheticMouse mouse (content);
    // Card value 2 is the compressor, which is light 1.
    const auto compressor = content.cardAreas[positionOf (content, 2)].getCentre().toFloat();

    mouse.click (compressor);
    EXPECT_EQ (content.graph.selectedLight, 1);
    mouse.click (compressor);
    EXPECT_EQ (content.graph.selectedLight, -1);

    mouse.click (compressor);
    // A click on the solo pill clears the selection.
    mouse.click (content.soloArea.getCentre().toFloat());
    EXPECT_EQ (content.graph.selectedLight, -1);

    // OUTPUT, the graph and a drag across a card change nothing.
    mouse.click (compressor);
    mouse.click (content.cardAreas[6].getCentre().toFloat());
    mouse.click (content.levelArea.getCentre().toFloat());
    // The drag moves 20 px, which stays inside the 152 px card, yet a press that drags does not
    // select.
    mouse.press (content.cardAreas[0].getCentre().toFloat());
    mouse.drag (content.cardAreas[0].getCentre().toFloat() + juce::Point<float> (20.0f, 0.0f));
    mouse.release (content.cardAreas[0].getCentre().toFloat() + juce::Point<float> (20.0f, 0.0f));
    EXPECT_EQ (content.graph.selectedLight, 1);
}

TEST_F (StageView, HoverFollowsTheCardUnderTheMouseUntilItLeaves)
{
    content.setSize (1090, 540);
    const auto at = [this] (juce::Point<int> p)
    {
        // Builds the event by hand and calls the handlers directly, without a synthetic mouse.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &content, &content, juce::Time::getCurrentTime(), p.toFloat(), juce::Time::getCurrentTime(), 0, false);
    };

    content.mouseMove (at (content.cardAreas[0].getCentre()));
    EXPECT_EQ (content.graph.hoveredLight, 3);
    content.mouseMove (at (content.cardAreas[6].getCentre()));
    EXPECT_EQ (content.graph.hoveredLight, -1);
    content.mouseMove (at (content.cardAreas[5].getCentre()));
    // With the default order, position 5 holds card 4, which is light 2.
    EXPECT_EQ (content.graph.hoveredLight, 2);
    content.mouseExit (at ({ 0, 0 }));
    EXPECT_EQ (content.graph.hoveredLight, -1);
}

TEST_F (StageView, TransferCurvesAndOperatingPointsFollowTheStageLaws)
{
    setPlain (*processor, "compressorThreshold", -20.0f);
    setPlain (*processor, "compressorRatio", 4.0f);
    setPlain (*processor, "expanderThreshold", -50.0f);
    setPlain (*processor, "expanderRatio", 3.0f);
    setPlain (*processor, "expanderRange", 20.0f);
    setPlain (*processor, "limiterThreshold", -10.0f);

    // Full fades, so the curves draw at full strength without waiting for frames.
    for (auto& amount : content.graph.stageAmounts)
        amount = 1.0f;

    // Settings are refreshed after the parameters change, before drawing.
    content.graph.refreshSettings();

    struct Law
    {
        int card, light;
        const char* ratioText; // the limiter's, through its pot law
        std::function<float (float)> out;
        juce::Colour colour;
    };

    const std::vector<Law> laws {
        { 2, 1, nullptr, [] (float v) { return v > -20.0f ? -20.0f + (v + 20.0f) / 4.0f : v; }, qvl::style::colours::compressor },
        { 1, 0, nullptr, [] (float v) { return v >= -50.0f ? v : v - juce::jmin ((-50.0f - v) * 2.0f, 20.0f); }, qvl::style::colours::expander },
        { 4, 2, "2", [] (float v) { return v > -10.0f ? -10.0f + (v + 10.0f) / 2.0f : v; }, qvl::style::colours::limiter },
        { 4, 2, "inf", [] (float v) { return juce::jmin (v, -10.0f); }, qvl::style::colours::limiter },
    };

    for (const auto& law : laws)
    {
        if (law.ratioText != nullptr)
            setPlain (*processor, "limiterRatio", Voice::LimiterRatioPot::positionForText (law.ratioText));

        const auto image = uitest::render (content, 1090, 540);
        uitest::writePng (image, juce::String ("StageView_Transfer_") + StageViewContent::cardInfo (law.card).name
                                     + (law.ratioText != nullptr ? juce::String ("_") + law.ratioText : juce::String()));
        const auto plot = StageViewContent::plotArea (content.cardAreas[positionOf (content, law.card)].toFloat());
        const auto xOf = [plot] (float v) { return plot.getX() + (v + 80.0f) * plot.getWidth() / 80.0f; };
        // The plot covers −80 to 0 dB on both axes, and values outside that range are clamped to
        // its edges.
        const auto yOf = [plot] (float v) { return plot.getBottom() - (juce::jlimit (-80.0f, 0.0f, v) + 80.0f) * plot.getHeight() / 80.0f; };

        for (const auto v : { -75.0f, -65.0f, -56.0f, -35.0f, -14.0f, -5.0f, -2.0f })
        {
            const auto x = (int) xOf (v);
            // x is truncated, so the curve is checked at the dB of the pixel column's centre
            // rather than at v. This keeps the rounding of the column out of the comparison.
            const auto vCentre = ((float) x + 0.5f - plot.getX()) * 80.0f / plot.getWidth() - 80.0f;
            EXPECT_NEAR (yNearest (image, x, plot, law.colour), yOf (law.out (vCentre)), 1.6f)
                << StageViewContent::cardInfo (law.card).name << " at " << v << " dB";
        }
    }
}

TEST_F (StageView, OperatingPointSitsWhereTheStageWorks)
{
    setPlain (*processor, "compressorThreshold", -20.0f);
    setPlain (*processor, "compressorRatio", 4.0f);

    for (auto& amount : content.graph.stageAmounts)
        amount = 1.0f;

    // The plot area is looked up each time, because rendering lays the cards out.
    const auto plot = [this] { return StageViewContent::plotArea (content.cardAreas[positionOf (content, 2)].toFloat()); };
    const auto pointAt = [&] (float in, float out)
    {
        const auto p = plot();
        return juce::Point<int> ((int) (p.getX() + (in + 80.0f) * p.getWidth() / 80.0f),
                                 (int) (p.getBottom() - (out + 80.0f) * p.getHeight() / 80.0f));
    };
    const auto isWhite = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };

    // Reducing 6 dB at 4:1 above -20 dB: the input is at -12 dB, the output at -18 dB.
    content.graph.stageActivity[1] = 6.0f;
    auto image = uitest::render (content, 1090, 540);
    auto p = pointAt (-12.0f, -18.0f);
    EXPECT_TRUE (isWhite (image.getPixelAt (p.x, p.y))) << image.getPixelAt (p.x, p.y).toDisplayString (true);

    // Not reducing: at the input level, held below the threshold.
    content.graph.stageActivity[1] = 0.0f;
    content.graph.inputLevel = -40.0f;
    image = uitest::render (content, 1090, 540);
    // With no reduction, the point sits on the diagonal at the input level.
    p = pointAt (-40.0f, -40.0f);
    EXPECT_TRUE (isWhite (image.getPixelAt (p.x, p.y))) << image.getPixelAt (p.x, p.y).toDisplayString (true);
    p = pointAt (-12.0f, -18.0f);
    EXPECT_FALSE (isWhite (image.getPixelAt (p.x, p.y)));

    // A silent input puts it off the plot's floor: no dot at all.
    content.graph.inputLevel = -100.0f;
    image = uitest::render (content, 1090, 540);
    p = pointAt (-80.0f, -80.0f);
    // Checked one pixel in from the plot's corner, where a dot at the floor would show.
    EXPECT_FALSE (isWhite (image.getPixelAt (p.x + 1, p.y - 1)));
}

TEST_F (StageView, FlatPanelsAndTheSoloPillDrawWhereTheyBelong)
{
    content.setSize (1090, 540);
    auto image = uitest::render (content, 1090, 540);

    // Window background in the margins and the gaps.
    EXPECT_TRUE (uitest::isFlatFill (image, { 0, 0, 1090, 11 }, qvl::style::colours::window));
    EXPECT_TRUE (uitest::isFlatFill (image, { 12, 36, 1066, 5 }, qvl::style::colours::window));
    // Between the graph, which ends at x 958, and the level column at 966, inset from the top and
    // bottom.
    EXPECT_TRUE (uitest::isFlatFill (image, { 959, 50, 6, 340 }, qvl::style::colours::window));
    // The cards panel and the pill's fill.
    EXPECT_TRUE (uitest::hasColourAt (image, 14, 524, qvl::style::colours::panel));
    EXPECT_TRUE (uitest::hasColourAt (image, 951, 15, qvl::style::colours::panel));
    EXPECT_TRUE (uitest::hasColourAt (image, 948, 23, qvl::style::colours::panelEdge, 8));

    // A selected card: its underline in the stage colour, the pill's outline too.
    content.graph.selectedLight = 1;
    image = uitest::render (content, 1090, 540);
    const auto card = content.cardAreas[positionOf (content, 2)];
    // The expected colour is the panel with a faint compressor overlay (alpha 0x14), then a
    // near-opaque one (alpha 0xe6), 3 px above the card's bottom.
    EXPECT_TRUE (uitest::hasColourAt (image, card.getCentreX(), card.getBottom() - 3,
                                      qvl::style::colours::panel.overlaidWith (qvl::style::colours::compressor.withAlpha ((juce::uint8) 0x14))
                                          .overlaidWith (qvl::style::colours::compressor.withAlpha ((juce::uint8) 0xe6)), 4));
    EXPECT_TRUE (uitest::hasColourAt (image, 948, 23, qvl::style::colours::window.overlaidWith (qvl::style::colours::compressor.withAlpha ((juce::uint8) 0xcc)), 12));
}

TEST_F (StageView, PictureWithAVoiceRunning)
{
    content.setSize (1090, 540);
    setPlain (*processor, "inputClarify", 70.0f);
    setPlain (*processor, "eqMidGain", 4.0f);
    setPlain (*processor, "eqHighPass", 1.0f);
    setPlain (*processor, "compressorThreshold", -30.0f);
    // Two seconds of the voice signal, of which 100 frames use about 1.67 s.
    const auto voice = voiceLike (96000, rate, 3);
    frames (100, &voice);

    const auto image = uitest::render (content, 1090, 540);
    uitest::writePng (image, "StageView_VoiceRunning");
    // The same picture is also rendered at a scale of 2.
    uitest::writePng (uitest::render (content, 1090, 540, 2.0f), "StageView_VoiceRunning@2x");

    content.graph.selectedLight = 1;
    uitest::writePng (uitest::render (content, 1090, 540), "StageView_CompressorSolo");

    EXPECT_GT (content.graph.outputLevel, -40.0f);
    // With the threshold at −30, the compressor should be reducing by more than half a decibel.
    EXPECT_GT (content.graph.stageActivity[1], 0.5f);
}
