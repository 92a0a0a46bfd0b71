#include "stageview/StageViewContent.h"

#include "engine/input/Clarify.h"
#include "engine/tone/DeEsser.h"
#include "engine/tone/Equaliser.h"
#include "kit/Palettes.h"
#include "kit/WindowSettings.h"

#include "CheckingContext.h"
#include "GuiHarness.h"
#include "ParameterHost.h"
#include "SyntheticMouse.h"
#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <cmath>
#include <limits>
#include <optional>

// The stage view's graph: what it draws from its members, and what the mouse does on it.
namespace
{
namespace colours = qvl::style::colours;

constexpr int graphWidth = 946, graphHeight = 354; // the graph in a 1090 x 540 window
constexpr float plotHeight = graphHeight - 26.0f;
const juce::String minusSign = juce::String::charToString (0x2212);

float toneY (float gain)
{
    return 6.0f + plotHeight * (gain < -24.0f ? 42.0f : 18.0f - juce::jmin (18.0f, gain)) / 42.0f;
}

juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, {},
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, clicks, false };
}

// Pixels of the area whose colour differs from the other image's by more than the tolerance,
// outside the circles left out.
int pixelsDiffering (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area,
                     const std::vector<juce::Point<float>>& leftOut = {}, float radius = 0.0f, int tolerance = 0)
{
    auto count = 0;

    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        for (auto x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Point<float> centre { (float) x + 0.5f, (float) y + 0.5f };

            if (std::any_of (leftOut.begin(), leftOut.end(), [&] (auto p) { return p.getDistanceFrom (centre) < radius; }))
                continue;

            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                ++count;
        }
    }

    return count;
}

class StageGraphTest : public ::testing::Test
{
protected:
    StageGraphTest()
    {
        graph.setSize (graphWidth, graphHeight);
        set ("inputClarify", 0.0f);
    }

    void set (const char* id, float plain)
    {
        setPlain (*processor, id, plain);
        graph.refreshSettings();
    }

    float get (const char* id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor->apvts.getParameter (id); }

    juce::Point<float> dot (int d) const { return graph.eqDotPosition (d, graph.getLocalBounds().toFloat()); }

    void spectraAt (float dB)
    {
        graph.inputShape.fill (dB);
        graph.outputShape.fill (dB);
        graph.peakShape.fill (dB);
    }

    std::unique_ptr<VoiceProcessor> processor = makeProcessor (Builds::application, 48000.0, 512);
    StageGraph graph { *processor };
};

// The steady gain of a sine through the engine's EQ at these settings, in dB.
double equaliserGainDb (const Voice::Equaliser::Settings& settings, double frequency)
{
    constexpr double rate = 48000.0;
    Voice::Equaliser eq;
    eq.prepare (rate);
    eq.setParameters (settings);
    Signal left = sine (frequency, 0.25f, (int) rate, rate), right = left;
    const auto in = left;
    eq.processBlock (left.data(), right.data(), (int) left.size());
    return juce::Decibels::gainToDecibels (amplitudeAt (left, frequency, rate) / amplitudeAt (in, frequency, rate));
}
} // namespace

TEST (StageGraphText, SignedDecibelsWithOneDecimal)
{
    const std::pair<float, juce::String> cases[] { { 2.5f, "+2.5" },           { -3.24f, minusSign + "3.2" },
                                                   { 0.04f, "0.0" },           { -0.04f, "0.0" },
                                                   { 0.0f, "0.0" },            { 12.34f, "+12.3" },
                                                   { -24.1f, minusSign + "24.1" } };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (StageGraph::minus (value), text) << value;
}

TEST (StageGraphText, HoverFrequencies)
{
    const std::pair<float, juce::String> cases[] { { 440.0f, "440 Hz" },    { 999.7f, "1000 Hz" },  { 20.0f, "20 Hz" },
                                                   { 1000.0f, "1.00 kHz" }, { 1234.0f, "1.23 kHz" }, { 9994.0f, "9.99 kHz" },
                                                   { 12345.0f, "12.3 kHz" }, { 20000.0f, "20.0 kHz" } };

    for (const auto& [hz, text] : cases)
        EXPECT_EQ (StageGraph::frequencyText (hz), text) << hz;
}

TEST_F (StageGraphTest, HoverLevelFollowsTheBandsAndHoldsTheEndBandsBeyondThem)
{
    for (size_t i = 0; i < (size_t) StageGraph::numBands; ++i)
        graph.outputShape[i] = -80.0f + 0.25f * (float) i;

    // Outside the axis, the end bands.
    for (const auto hz : { 20.0f, 12.0f, 1.0e-3f })
        EXPECT_EQ (graph.outputLevelAt (hz), graph.outputShape.front()) << hz;

    for (const auto hz : { 20000.0f, 24000.0f, 1.0e9f })
        EXPECT_EQ (graph.outputLevelAt (hz), graph.outputShape.back()) << hz;

    // At a band's centre its own value; halfway to the next, halfway between them.
    const auto centre = [] (float band) { return 20.0f * std::pow (1000.0f, (band + 0.5f) / 240.0f); };
    EXPECT_NEAR (graph.outputLevelAt (centre (100.0f)), graph.outputShape[100], 1.0e-3f);
    EXPECT_NEAR (graph.outputLevelAt (centre (100.5f)), -80.0f + 0.25f * 100.5f, 1.0e-3f);
}

TEST_F (StageGraphTest, OneClarifyBandCutsExactlyItsDepthAtItsCentre)
{
    for (int band = 0; band < 4; ++band)
    {
        std::fill (std::begin (graph.clarifyCuts), std::end (graph.clarifyCuts), 0.0f);
        graph.clarifyCuts[band] = 4.5f;
        EXPECT_NEAR (graph.clarifyDbAt ((float) Voice::Clarify::bandCentres[band]), -4.5f, 1.0e-4f) << band;
        EXPECT_NEAR (graph.stageDbAt (3, (float) Voice::Clarify::bandCentres[band]), -4.5f, 1.0e-4f) << band;
        // Far from the low mids, nothing.
        EXPECT_NEAR (graph.clarifyDbAt (15000.0f), 0.0f, 0.01f) << band;
    }

    // The deepest cut the zone and the INPUT card read.
    EXPECT_NEAR (graph.deepestClarifyCut(), 4.5f, 0.05f);
}

// Levels beyond the scales sit at the plot's edges: -95 dB at the bottom, -5 dB and a level
// that is not a number at the top; a tone of +30 dB at the top, -30 dB at the bottom.
TEST_F (StageGraphTest, ScalesStopAtThePlotsEdges)
{
    const auto bounds = graph.getLocalBounds().toFloat();
    const std::pair<float, float> spectrum[] { { -95.0f, 6.0f + plotHeight }, { -90.0f, 6.0f + plotHeight },
                                               { -5.0f, 6.0f }, { -10.0f, 6.0f },
                                               { -50.0f, 6.0f + plotHeight / 2.0f },
                                               { std::numeric_limits<float>::quiet_NaN(), 6.0f } };

    for (const auto& [dB, y] : spectrum)
    {
        StageGraph::Shape shape;
        shape.fill (dB);
        const auto path = graph.curve (shape, bounds, false).getBounds();
        EXPECT_FLOAT_EQ (path.getY(), y) << dB;
        EXPECT_FLOAT_EQ (path.getBottom(), y) << dB;
        EXPECT_FLOAT_EQ (path.getX(), 0.0f);
        EXPECT_FLOAT_EQ (path.getRight(), (float) graphWidth);
    }

    // Two bands stacked at one frequency reach +-30 dB there; the dots stop at the edges.
    for (const auto gain : { 15.0f, -15.0f })
    {
        set ("eqLowFrequency", 300.0f);
        set ("eqMidFrequency", 300.0f);
        set ("eqLowGain", gain);
        set ("eqMidGain", gain);
        EXPECT_NEAR (graph.eqDbAt (300.0f), 2.0f * gain, 0.01f);
        EXPECT_FLOAT_EQ (dot (1).y, gain > 0.0f ? 6.0f : 6.0f + plotHeight) << gain;
    }

    set ("eqLowGain", 0.0f);
    set ("eqMidGain", 0.0f);
    EXPECT_FLOAT_EQ (dot (1).y, toneY (0.0f));
    EXPECT_FLOAT_EQ (dot (1).x, graphWidth * std::log (300.0f / 20.0f) / std::log (1000.0f));
}

// Each tone curve is the engine's own response: the EQ as a sine through the engine's EQ measures
// it (faded with the stage's switch), the Clarify cuts and the de-esser as the stages' own
// responses give them, and a dynamics stage its reduction at every frequency.
TEST_F (StageGraphTest, StageCurvesAreTheEnginesResponses)
{
    set ("eqLowGain", -6.0f);
    set ("eqMidGain", 4.5f);
    set ("eqMidBandwidth", 0.7f);
    set ("eqHighGain", 3.0f);
    set ("eqHighPass", 1.0f);
    set ("eqHighPassFrequency", 120.0f);
    set ("deEsserFrequency", 5500.0f);

    Voice::Equaliser::Settings settings;
    std::copy (std::begin (graph.eqBands), std::end (graph.eqBands), std::begin (settings.bands));
    settings.highPass = graph.highPassOn;
    settings.highPassFrequency = graph.highPassFrequency;

    graph.stageAmounts[4] = 1.0f;
    const float cuts[4] { 1.0f, 6.0f, 3.0f, 0.0f };
    std::copy (std::begin (cuts), std::end (cuts), std::begin (graph.clarifyCuts));
    graph.stageActivity[5] = 7.5f;
    graph.stageActivity[1] = 3.0f;

    // The EQ is drawn as its analogue model, which the stage follows closely in the voice's range;
    // towards Nyquist they part (the engine's EQ tests bound that).
    for (const auto hz : { 60.0f, 150.0f, 370.0f, 1000.0f, 2600.0f, 8000.0f })
    {
        SCOPED_TRACE (hz);

        if (hz < 3000.0f)
        {
            EXPECT_NEAR (graph.stageDbAt (4, hz), equaliserGainDb (settings, hz), 0.1);
        }

        EXPECT_FLOAT_EQ (graph.stageDbAt (3, hz), Voice::Clarify::cutResponseDb (cuts, hz));
        EXPECT_FLOAT_EQ (graph.stageDbAt (5, hz), Voice::DeEsser::responseDb (hz, 5500.0, 7.5f));
        EXPECT_FLOAT_EQ (graph.stageDbAt (1, hz), -3.0f);
        EXPECT_FLOAT_EQ (graph.stageDbAt (0, hz), 0.0f);
    }

    // Half way through the EQ's fade, half its response; a de-esser at rest changes nothing.
    graph.stageAmounts[4] = 0.5f;
    EXPECT_NEAR (graph.stageDbAt (4, 1000.0f), 0.5f * equaliserGainDb (settings, 1000.0), 0.1);
    graph.stageActivity[5] = 0.001f;
    EXPECT_EQ (graph.stageDbAt (5, 15000.0f), 0.0f);
}

// With every stage at rest and no card focused, the plot above the spectra is the still picture
// alone but for the EQ dots: no stage line, curve, tag or combined curve. One stage working
// changes that.
TEST_F (StageGraphTest, WithNothingActiveOnlyTheSpectraTheDotsAndTheSwitchAreDrawn)
{
    // The EQ boosts but is switched off, its fade at the end.
    set ("eqMidGain", 6.0f);
    graph.stageAmounts[4] = 0.0f;
    spectraAt (-85.0f);

    const juce::Rectangle<int> aboveTheSpectra { 0, 24, graphWidth, 270 };
    const std::vector<juce::Point<float>> dots { dot (0), dot (1), dot (2) };
    auto image = uitest::render (graph, graphWidth, graphHeight);
    uitest::writePng (image);

    EXPECT_EQ (pixelsDiffering (image, graph.background, aboveTheSpectra, dots, 8.0f), 0);
    EXPECT_TRUE (graph.drawnTags().empty());

    // The spectra, the dots and the switch are there.
    const auto traceY = (int) (6.0f + plotHeight * 75.0f / 80.0f);
    EXPECT_GT (pixelsDiffering (image, graph.background, { 100, traceY - 1, 700, 3 }), 600);
    EXPECT_TRUE (uitest::hasColourAt (image, (int) dot (1).x, (int) dot (1).y, colours::well, 3));
    EXPECT_GT (pixelsDiffering (image, graph.background, { graphWidth - 72, 7, 60, 16 }), 100);

    // One stage at work draws its line and tag; the EQ switched on draws its curve, the dashed
    // combined curve and their tags.
    for (const auto& [name, change] : std::initializer_list<std::pair<const char*, std::function<void()>>> {
             { "compressor working", [this] { graph.stageActivity[1] = 3.0f; } },
             { "EQ on", [this] { graph.stageAmounts[4] = 1.0f; } } })
    {
        SCOPED_TRACE (name);
        graph.stageActivity[1] = 0.0f;
        graph.stageAmounts[4] = 0.0f;
        change();
        image = uitest::render (graph, graphWidth, graphHeight);
        EXPECT_GT (pixelsDiffering (image, graph.background, aboveTheSpectra, dots, 8.0f), 800);
        EXPECT_FALSE (graph.drawnTags().empty());
    }
}

// Hovering the compressor card while it reduces by 3 dB: its line alone in full colour, 2 px at
// -3 dB, with the one tag COMP −3.0 at the left; no combined curve, no TONE in the readout, no
// Clarify zone.
TEST_F (StageGraphTest, HoveringTheCompressorCardShowsItAloneAndDimsTheRest)
{
    set ("eqMidGain", 5.0f);
    set ("inputClarify", 60.0f);
    graph.stageAmounts[4] = graph.stageAmounts[1] = graph.stageAmounts[3] = 1.0f;
    graph.stageActivity[1] = 3.0f;
    graph.stageActivity[0] = 6.0f;
    graph.clarifyCuts[1] = 4.0f;
    spectraAt (-88.0f);
    graph.hoveredLight = 1;

    const auto image = uitest::render (graph, graphWidth, graphHeight);
    uitest::writePng (image);

    // toneY (-3) falls on a pixel edge: the two rows either side are the compressor's colour.
    ASSERT_EQ (toneY (-3.0f), 170.0f);

    for (const auto x : { 650, 800, 900 })
        for (const auto y : { 169, 170 })
            EXPECT_TRUE (uitest::hasColourAt (image, x, y, colours::compressor, 1)) << x << ", " << y;

    const auto tags = graph.drawnTags();
    ASSERT_EQ (tags.size(), 1u);
    EXPECT_EQ (tags[0].text, "COMP " + minusSign + "3.0");
    EXPECT_EQ (tags[0].x, 44.0f);
    EXPECT_EQ (tags[0].y, 170.0f);
    EXPECT_EQ (tags[0].colour, colours::compressor);

    // The expander's line at 15 % of its normal alpha.
    const auto expanderRow = (int) toneY (-6.0f);
    const auto under = graph.background.getPixelAt (600, expanderRow);
    EXPECT_TRUE (uitest::hasColourAt (image, 600, expanderRow, under.overlaidWith (colours::expander.withAlpha (0.3f * 0.15f)), 2));

    // The readout: the compressor only, and no TONE.
    const auto lines = graph.readoutAt (1000.0f);
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[2].label, "COMP");
    EXPECT_EQ (lines[2].value, minusSign + "3.0 dB");

    // No Clarify zone: the plot where it would be is as with Clarify at 0.
    set ("inputClarify", 0.0f);
    EXPECT_EQ (pixelsDiffering (image, uitest::render (graph, graphWidth, graphHeight), { 0, 0, graphWidth, graphHeight }), 0);
}

// Hovering the INPUT card with Clarify off: a 2 px line on 0 dB in the Clarify colour, tagged
// CLARIFY OFF in the middle; with Clarify on but nothing cut, CLARIFY 0.0.
TEST_F (StageGraphTest, HoveringTheInputCardWithNothingCutShowsTheZeroLineTaggedOffOrZero)
{
    spectraAt (-88.0f);
    graph.hoveredLight = 3;
    graph.stageAmounts[3] = 1.0f;

    for (const auto& [clarify, text] : { std::pair { 0.0f, "CLARIFY OFF" }, std::pair { 40.0f, "CLARIFY 0.0" } })
    {
        set ("inputClarify", clarify);
        const auto image = uitest::render (graph, graphWidth, graphHeight);
        const auto y0 = toneY (0.0f);

        for (const auto x : { 50, 700 })
            EXPECT_TRUE (uitest::hasColourAt (image, x, (int) std::floor (y0), colours::input, 1)) << text;

        const auto tags = graph.drawnTags();
        ASSERT_EQ (tags.size(), 1u);
        EXPECT_EQ (tags[0].text, text);
        EXPECT_EQ (tags[0].x, graphWidth / 2.0f);
        EXPECT_EQ (tags[0].y, y0);
    }
}

// The de-esser's tag reads its reduction, though it sits at the drawn curve's deepest point, which
// the split filter's dip just above its frequency takes lower.
TEST_F (StageGraphTest, TheDeEssersTagReadsItsReductionAtTheCurvesDeepestPoint)
{
    set ("deEsserFrequency", 6000.0f);
    graph.stageAmounts[5] = 1.0f;
    graph.stageActivity[5] = 6.0f;
    uitest::render (graph, graphWidth, graphHeight);

    const auto tags = graph.drawnTags();
    ASSERT_EQ (tags.size(), 1u);
    EXPECT_EQ (tags[0].text, "DE-ESS " + minusSign + "6.0");
    EXPECT_TRUE (tags[0].below);

    const auto deepest = graph.stageDbAt (5, 20.0f * std::pow (1000.0f, tags[0].x / graphWidth));
    EXPECT_LT (deepest, -7.0f);
    EXPECT_GT (deepest, -8.5f);
    EXPECT_FLOAT_EQ (tags[0].y, toneY (deepest));
}

// With the EQ switched off its curve flattens with the fade, but the dots stay where the
// settings put them.
TEST_F (StageGraphTest, WithTheEqOffItsCurveFlattensWhileTheDotsKeepTheirPlaces)
{
    set ("eqMidGain", 6.0f);
    graph.stageAmounts[4] = 0.0f;

    EXPECT_EQ (graph.stageDbAt (4, 1000.0f), 0.0f);
    EXPECT_NEAR (dot (1).y, toneY (6.0f), 0.01f);
}

// A resize drops the still picture; the next paint draws the grid at the new size rather than
// stretching the old one.
TEST_F (StageGraphTest, AResizeRedrawsTheStillPictureAtTheNewSize)
{
    const auto columnOf1k = [] (int width) { return (int) std::round (width * std::log (50.0) / std::log (1000.0)); };
    const auto brighter = [] (const juce::Image& image, int x, int than, int y)
    { return image.getPixelAt (x, y).getBrightness() > image.getPixelAt (than, y).getBrightness() + 0.01f; };

    spectraAt (-90.0f);
    auto image = uitest::render (graph, 600, 300);
    EXPECT_EQ (graph.background.getBounds(), juce::Rectangle<int> (600, 300));
    EXPECT_TRUE (brighter (image, columnOf1k (600), columnOf1k (600) - 3, 150));

    graph.setSize (800, 400);
    EXPECT_FALSE (graph.background.isValid());

    image = uitest::render (graph, 800, 400);
    EXPECT_EQ (graph.background.getBounds(), juce::Rectangle<int> (800, 400));
    EXPECT_TRUE (brighter (image, columnOf1k (800), columnOf1k (800) - 3, 150));
    EXPECT_FALSE (brighter (image, columnOf1k (600), columnOf1k (600) - 3, 150));

    // At display scale 2, twice the pixels.
    uitest::render (graph, 800, 400, 2.0f);
    EXPECT_EQ (graph.background.getBounds(), juce::Rectangle<int> (1600, 800));
}

// Levels, activities, cuts and a hover that are not numbers, at sizes down to nothing, reach the
// renderer only as finite numbers.
TEST_F (StageGraphTest, NothingThatIsNotANumberReachesTheRenderer)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    graph.inputShape[5] = nan;
    graph.outputShape[10] = inf;
    graph.outputShape[11] = -inf;
    graph.peakShape.fill (nan);
    graph.stageActivity[0] = nan;
    graph.stageActivity[1] = inf;
    graph.stageActivity[5] = nan;
    graph.clarifyCuts[2] = nan;
    graph.stageAmounts[4] = nan;
    graph.hoverDot = 1;
    set ("inputClarify", 50.0f);

    for (const auto hover : { nan, 1000.0f })
    {
        graph.hoverFrequency = hover;

        for (const auto& size : { juce::Point<int> { graphWidth, graphHeight }, { 0, 0 }, { 1, 1 }, { 300, 26 }, { 300, 27 }, { 12, 300 } })
        {
            SCOPED_TRACE (size.toString());
            graph.setSize (size.x, size.y);
            const auto painted = uitest::paintChecked (graph);
            EXPECT_EQ (painted.notFinite, 0);
            EXPECT_NO_FATAL_FAILURE (uitest::render (graph, juce::jmax (1, size.x), juce::jmax (1, size.y)));
        }
    }
}

TEST_F (StageGraphTest, DotsArePickedWithinTwelvePixelsAndTiesGoToTheLowerBand)
{
    const auto mid = dot (1);

    const std::pair<juce::Point<float>, int> cases[] { { { 12.0f, 0.0f }, -1 },  { { 11.9f, 0.0f }, 1 },
                                                       { { 0.0f, -12.0f }, -1 }, { { 0.0f, 11.9f }, 1 },
                                                       { { -11.9f, 0.0f }, 1 },  { { 0.0f, 0.0f }, 1 } };

    for (const auto& [offset, expected] : cases)
        EXPECT_EQ (graph.eqDotAt (mid + offset), expected) << offset.toString();

    // The high-pass dot counts only while the high-pass is on.
    set ("eqHighPassFrequency", 40.0f);
    EXPECT_EQ (graph.eqDotAt (dot (3)), -1);
    set ("eqHighPass", 1.0f);
    EXPECT_EQ (graph.eqDotAt (dot (3)), 3);

    // Two bands and the high-pass on one spot: the lower band.
    set ("eqLowFrequency", 300.0f);
    set ("eqMidFrequency", 300.0f);
    set ("eqHighPassFrequency", 300.0f);
    ASSERT_EQ (dot (0), dot (1));
    ASSERT_EQ (dot (3), dot (1));
    EXPECT_EQ (graph.eqDotAt (dot (1) + juce::Point<float> { 3.0f, 2.0f }), 0);
}

// The switch's halves meet 72 px from the right edge; its area ends 12 px from the edge and at
// y = 23. A click in the half already chosen keeps it.
TEST_F (StageGraphTest, TheSwitchHalvesMeetSeventyTwoPixelsFromTheRight)
{
    const auto w = (float) graphWidth;

    struct Case
    {
        juce::Point<float> at;
        std::optional<bool> fine;
    };

    const Case cases[] {
        { { w - 72.0f, 15.0f }, true },      { { w - 72.5f, 15.0f }, false }, { { w - 12.5f, 15.0f }, true },
        { { w - 132.0f, 7.0f }, false },     { { w - 12.0f, 15.0f }, {} },     { { w - 72.0f, 23.0f }, {} },
        { { w - 72.0f, 22.9f }, true },      { { w - 132.5f, 15.0f }, {} },    { { w - 100.0f, 6.9f }, {} },
    };

    uitest::SyntheticMouse mouse (graph);

    for (const auto& c : cases)
    {
        for (const auto before : { false, true })
        {
            graph.fine = before;
            mouse.click (c.at);
            EXPECT_EQ (graph.fine, c.fine.value_or (before)) << c.at.toString() << " from " << (int) before;
        }
    }

    // A release on the switch after a drag does not toggle it.
    graph.fine = true;
    mouse.press ({ w - 40.0f, 15.0f });
    mouse.drag ({ w - 100.0f, 15.0f });
    mouse.release ({ w - 100.0f, 15.0f });
    EXPECT_TRUE (graph.fine);
}

// The first click stores the flag, even on the FINE the graph starts with; a click that changes
// nothing writes nothing; the next graph starts where the last one was left.
TEST_F (StageGraphTest, TheSwitchIsStoredOnlyWhenItChanges)
{
    const auto file = pelk::settings::file().getFile();
    const auto key = juce::String ("stageViewFine.Tarvik");
    uitest::SyntheticMouse mouse (graph);
    const juce::Point<float> fineHalf { graphWidth - 40.0f, 15.0f }, smoothHalf { graphWidth - 100.0f, 15.0f };

    EXPECT_FALSE (pelk::settings::file().containsKey (key));
    mouse.click (fineHalf);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (pelk::settings::file().getValue (key), juce::String ("1"));

    const auto longAgo = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (file.setLastModificationTime (longAgo));
    mouse.click (fineHalf);
    EXPECT_EQ (file.getLastModificationTime(), longAgo);

    mouse.click (smoothHalf);
    EXPECT_NE (file.getLastModificationTime(), longAgo);
    EXPECT_FALSE (graph.fine);
    EXPECT_FALSE (StageGraph (*processor).fine);
}

// A press on a dot holds one gesture on its frequency and one on its gain until the release;
// each drag step sets both to where the pointer puts the dot (its grip kept), within their
// ranges; the curves follow at once.
TEST_F (StageGraphTest, ADotDragHoldsOneGesturePerParameterAndMovesTheDotWithThePointer)
{
    uitest::GestureRecorder frequency (parameter ("eqMidFrequency")), gain (parameter ("eqMidGain")),
        bandwidth (parameter ("eqMidBandwidth")), highPass (parameter ("eqHighPassFrequency"));
    uitest::SyntheticMouse mouse (graph);

    const auto start = dot (1);
    const auto grip = start + juce::Point<float> { 3.0f, -2.0f };
    mouse.press (grip);
    EXPECT_EQ (graph.dots.active, 1);

    const juce::Point<float> moves[] { { 40.0f, -30.0f }, { 80.0f, -60.0f }, { 80.0f, -60.0f } };

    for (const auto move : moves)
        mouse.drag (grip + move);

    // The dot, not the pointer, goes where the pointer moved it.
    const auto at = start + moves[2];
    EXPECT_NEAR (get ("eqMidFrequency"), 20.0f * std::pow (1000.0f, at.x / graphWidth), 1.0f);
    EXPECT_NEAR (get ("eqMidGain"), 18.0f - 42.0f * (at.y - 6.0f) / plotHeight, 0.06f);
    EXPECT_NEAR (dot (1).x, at.x, 0.5f);
    EXPECT_EQ (graph.eqBands[1].gainDb, get ("eqMidGain"));

    mouse.release (grip + moves[2]);
    EXPECT_EQ (graph.dots.active, -1);

    for (const auto* events : { &frequency.events, &gain.events })
    {
        ASSERT_GE (events->size(), 3u);
        EXPECT_EQ (events->front(), "begin");
        EXPECT_EQ (events->back(), "end");
        EXPECT_EQ (std::count (events->begin(), events->end(), "begin"), 1);
        EXPECT_EQ (std::count (events->begin(), events->end(), "end"), 1);
    }

    EXPECT_TRUE (bandwidth.events.empty());
    EXPECT_TRUE (highPass.events.empty());

    // Dragged far beyond the plot, the values stop at their ranges.
    mouse.press (dot (1));
    mouse.drag ({ -500.0f, -500.0f });
    mouse.release ({ -500.0f, -500.0f });
    EXPECT_EQ (get ("eqMidFrequency"), 160.0f);
    EXPECT_EQ (get ("eqMidGain"), 15.0f);
}

// The high-pass dot moves only its frequency, within 20 to 300 Hz.
TEST_F (StageGraphTest, TheHighPassDotMovesOnlyItsFrequency)
{
    set ("eqHighPass", 1.0f);
    set ("eqHighPassFrequency", 60.0f);
    uitest::GestureRecorder highPass (parameter ("eqHighPassFrequency")), lowGain (parameter ("eqLowGain"));
    uitest::SyntheticMouse mouse (graph);

    mouse.press (dot (3));
    EXPECT_EQ (graph.dots.active, 3);
    mouse.drag (dot (3) + juce::Point<float> { 2000.0f, 100.0f });
    mouse.release ({});

    EXPECT_EQ (get ("eqHighPassFrequency"), 300.0f);
    EXPECT_EQ (get ("eqLowGain"), 0.0f);
    EXPECT_EQ (highPass.events.front(), "begin");
    EXPECT_EQ (highPass.events.back(), "end");
    EXPECT_TRUE (lowGain.events.empty());
}

// A double-click on a band dot puts its gain back to 0 dB in a gesture of its own; frequency and
// bandwidth stay. On the high-pass dot or beside the dots it does nothing.
TEST_F (StageGraphTest, ADoubleClickPutsABandsGainBack)
{
    set ("eqMidFrequency", 1500.0f);
    set ("eqMidBandwidth", 2.0f);
    set ("eqMidGain", 6.0f);
    set ("eqHighPass", 1.0f);
    uitest::GestureRecorder gain (parameter ("eqMidGain"));

    graph.mouseDoubleClick (eventAt (graph, dot (1), 2));
    EXPECT_EQ (gain.events, (uitest::Events { "begin", "value 0", "end" }));
    EXPECT_EQ (get ("eqMidGain"), 0.0f);
    EXPECT_EQ (get ("eqMidFrequency"), 1500.0f);
    EXPECT_EQ (get ("eqMidBandwidth"), 2.0f);
    EXPECT_EQ (graph.eqBands[1].gainDb, 0.0f);

    const auto highPass = get ("eqHighPassFrequency");
    graph.mouseDoubleClick (eventAt (graph, dot (3), 2));
    graph.mouseDoubleClick (eventAt (graph, { 500.0f, 40.0f }, 2));
    EXPECT_EQ (get ("eqHighPassFrequency"), highPass);
    EXPECT_EQ (gain.events.size(), 3u);
}

// One wheel step of 0.5 over a band dot takes 0.075 off its normalised bandwidth, in one gesture;
// at the ends of the range the value stays; away from the dots nothing changes.
TEST_F (StageGraphTest, TheWheelOverABandDotChangesItsBandwidth)
{
    auto& bandwidth = parameter ("eqMidBandwidth");
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;

    // Stored values snap to 0.01 octave, a few thousandths of the range here.
    const std::pair<float, float> cases[] { { 0.5f, 0.425f }, { 0.8f, 0.725f }, { 0.05f, 0.0f }, { 0.0f, 0.0f } };

    for (const auto& [from, to] : cases)
    {
        bandwidth.setValueNotifyingHost (from);
        const auto start = bandwidth.getValue();
        uitest::GestureRecorder recorder (bandwidth);
        graph.mouseWheelMove (eventAt (graph, dot (1)), wheel);
        EXPECT_NEAR (bandwidth.getValue(), juce::jmax (0.0f, start - 0.075f), 0.004f) << from;
        EXPECT_NEAR (bandwidth.getValue(), to, 0.006f) << from;
        EXPECT_EQ (recorder.events.front(), "begin");
        EXPECT_EQ (recorder.events.back(), "end");
        EXPECT_EQ (std::count (recorder.events.begin(), recorder.events.end(), "begin"), 1);
    }

    wheel.deltaY = -0.5f;
    bandwidth.setValueNotifyingHost (1.0f);
    graph.mouseWheelMove (eventAt (graph, dot (1)), wheel);
    EXPECT_EQ (bandwidth.getValue(), 1.0f);

    bandwidth.setValueNotifyingHost (0.5f);
    graph.mouseWheelMove (eventAt (graph, { 500.0f, 40.0f }), wheel);
    EXPECT_EQ (bandwidth.getValue(), 0.5f);
}

// A graph with no plot (26 px tall or less) or no width has no scale to drag along: a drag sets
// nothing, though the press and release still begin and end their gestures.
TEST_F (StageGraphTest, AGraphWithoutAPlotIgnoresDrags)
{
    const char* const ids[] { "eqLowFrequency", "eqMidFrequency", "eqHighFrequency", "eqLowGain", "eqMidGain", "eqHighGain" };

    for (const auto& size : { juce::Point<int> { graphWidth, 26 }, { graphWidth, 10 }, { 0, graphHeight } })
    {
        SCOPED_TRACE (size.toString());
        graph.setSize (size.x, size.y);
        std::vector<float> before;

        for (const auto* id : ids)
            before.push_back (get (id));

        uitest::SyntheticMouse mouse (graph);
        mouse.press (dot (1));
        const auto active = graph.dots.active;
        ASSERT_GE (active, 0);
        uitest::GestureRecorder frequency (*graph.dots.frequencyParameter (active));
        mouse.drag (dot (1) + juce::Point<float> { 30.0f, 30.0f });
        mouse.release (dot (1) + juce::Point<float> { 30.0f, 30.0f });

        for (size_t i = 0; i < std::size (ids); ++i)
            EXPECT_EQ (get (ids[i]), before[i]) << ids[i];

        EXPECT_EQ (frequency.events, (uitest::Events { "end" }));
    }
}

// The readout follows the pointer; over a dot it gives way to the dot's highlight, over the switch
// to the pointing hand. Leaving the graph mid-drag clears the readout but keeps the dot lit.
TEST_F (StageGraphTest, HoverReadsTheFrequencyUnderThePointerExceptOverADotOrTheSwitch)
{
    graph.mouseMove (eventAt (graph, { 300.0f, 200.0f }));
    EXPECT_NEAR (graph.hoverFrequency, 20.0f * std::pow (1000.0f, 300.0f / graphWidth), 0.01f);
    EXPECT_EQ (graph.hoverDot, -1);
    EXPECT_TRUE (graph.getMouseCursor() == juce::MouseCursor::NormalCursor);

    graph.mouseMove (eventAt (graph, dot (1)));
    EXPECT_EQ (graph.hoverFrequency, 0.0f);
    EXPECT_EQ (graph.hoverDot, 1);

    graph.mouseMove (eventAt (graph, { graphWidth - 100.0f, 15.0f }));
    EXPECT_EQ (graph.hoverFrequency, 0.0f);
    EXPECT_EQ (graph.hoverDot, -1);
    EXPECT_TRUE (graph.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    // A drag that starts away from the dots only moves the readout.
    uitest::SyntheticMouse mouse (graph);
    mouse.press ({ 200.0f, 300.0f });
    mouse.drag ({ 250.0f, 300.0f });
    EXPECT_EQ (graph.dots.active, -1);
    EXPECT_NEAR (graph.hoverFrequency, 20.0f * std::pow (1000.0f, 250.0f / graphWidth), 0.01f);
    mouse.release ({ 250.0f, 300.0f });

    graph.mouseMove (eventAt (graph, dot (1)));
    mouse.press (dot (1));
    graph.mouseExit (eventAt (graph, { -5.0f, 100.0f }));
    EXPECT_EQ (graph.hoverDot, 1);
    EXPECT_EQ (graph.hoverFrequency, 0.0f);
    EXPECT_EQ (graph.dots.active, 1);
    mouse.release ({ -5.0f, 100.0f });
    EXPECT_EQ (graph.dots.active, -1);

    graph.mouseExit (eventAt (graph, { -5.0f, 100.0f }));
    EXPECT_EQ (graph.hoverDot, -1);
}

// The view with a voice playing, FINE and SMOOTH, the compressor's card hovered, and the readout:
// pictures to look at.
TEST (StageGraphPicture, VoiceRunningFineAndSmoothWithTheCompressorHoveredAndTheReadout)
{
    constexpr double rate = 48000.0;
    auto processor = makeProcessor (Builds::application, rate, 400);
    StageViewContent content (*processor);
    content.setSize (1090, 540);
    setPlain (*processor, "inputClarify", 70.0f);
    setPlain (*processor, "eqMidGain", 4.0f);
    setPlain (*processor, "eqHighPass", 1.0f);
    setPlain (*processor, "compressorThreshold", -30.0f);
    setPlain (*processor, "deEsserThreshold", -40.0f);

    const auto voice = harmonicTone (130.0, voiceEnvelope (12.0), 0.6f, 96000, rate);
    auto now = 1000.0;
    size_t played = 0;

    const auto frames = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Signal piece (800);

            for (auto& s : piece)
                s = voice[played++ % voice.size()];

            run (*processor, both (piece), 400);
            now += 1000.0 / 60.0;
            content.frame (now);
        }
    };

    frames (100);
    EXPECT_TRUE (content.graph.fine);
    uitest::writePng (uitest::render (content, 1090, 540), "StageGraph_VoiceFine");

    content.graph.fine = false;
    frames (30);
    uitest::writePng (uitest::render (content, 1090, 540), "StageGraph_VoiceSmooth");
    uitest::writePng (uitest::render (content, 1090, 540, 2.0f), "StageGraph_VoiceSmooth@2x");

    content.graph.hoveredLight = 1;
    content.graph.hoverFrequency = 420.0f;
    uitest::writePng (uitest::render (content, 1090, 540), "StageGraph_CompressorHovered");

    content.graph.hoveredLight = -1;
    content.graph.hoverFrequency = 6500.0f;
    uitest::writePng (uitest::render (content, 1090, 540), "StageGraph_Readout");

    content.graph.hoverFrequency = 0.0f;
    content.graph.mouseMove (eventAt (content.graph, content.graph.eqDotPosition (1, content.graph.getLocalBounds().toFloat())));
    uitest::writePng (uitest::render (content, 1090, 540), "StageGraph_MidDotHovered");

    EXPECT_GT (content.graph.stageActivity[1], 0.5f);
    EXPECT_GT (content.graph.deepestClarifyCut(), 0.5f);
}
