#include "components/SibilanceView.h"
#include "kit/Palettes.h"

#include "CheckingContext.h"
#include "GuiHarness.h"
#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
const auto well = qvl::style::colours::well;
const auto deEsser = qvl::style::colours::deEsser;

// At this width a de-esser frequency of 2790 Hz puts the line's centre at x = 115.5 (to within
// 2e-6 pixel), so the line fills column 115 alone and the tint starts half-way through it.
constexpr int width = 297, height = 100;
constexpr float lineFrequency = 2790.0f;
constexpr int lineColumn = 115;

class SibilanceViewTest : public ::testing::Test
{
protected:
    void SetUp() override { setPlain (processor, "deEsserFrequency", lineFrequency); }

    void setLevels (float db) { std::fill (std::begin (view.analyser.levels), std::end (view.analyser.levels), db); }

    juce::Image render (float reduction)
    {
        view.reduction = reduction;
        return uitest::render (view, width, height);
    }

    VoiceProcessor processor { Builds::application };
    SibilanceView view { processor };
};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    auto n = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return n;
}

float brightness (juce::Colour c)
{
    return (float) c.getRed() + (float) c.getGreen() + (float) c.getBlue();
}
} // namespace

TEST (SibilanceView, LineStandsAtTheFrequencyWithinThePlotsEdges)
{
    constexpr float pw = 200.0f;

    struct Case
    {
        float frequency, x;
    };

    const Case cases[] = {
        { 800.0f, 5.0f },   { 899.0f, 5.0f },  { 900.0f, 5.0f },
        { 3911.0f, 5.0f + pw * std::log (3911.0f / 900.0f) / std::log (17000.0f / 900.0f) },
        { 17000.0f, 205.0f }, { 20000.0f, 205.0f }, { std::nanf (""), 5.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (SibilanceView::lineX (c.frequency, pw), c.x, 1e-4f) << c.frequency;
}

TEST_F (SibilanceViewTest, TintAndLineGrowWithTheReduction)
{
    ASSERT_NEAR (SibilanceView::lineX (lineFrequency, (float) width - 10.0f), lineColumn + 0.5f, 1e-3f);

    struct Case
    {
        float reduction;
        juce::uint8 tint, line;
    };

    // 0.08 and 0.45 of full alpha with no reduction, 0.30 and 1 from 6 dB on.
    const Case cases[] = { { 0.0f, 20, 115 }, { 0.15f, 22, 118 }, { 3.0f, 48, 185 }, { 6.0f, 77, 255 }, { 20.0f, 77, 255 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reduction);
        const auto image = render (c.reduction);

        // Below the shaded top, above the labels, clear of the edge fades; silence draws no spectrum.
        const juce::Rectangle<int> tinted (lineColumn + 20, 60, 80, 20);
        EXPECT_TRUE (uitest::isFlatFill (image, tinted, well.overlaidWith (deEsser.withAlpha (c.tint))));
        EXPECT_TRUE (uitest::isFlatFill (image, { 40, 60, lineColumn - 40, 20 }, well)) << "no tint left of the line";

        const auto halfTint = well.overlaidWith (deEsser.withAlpha ((juce::uint8) ((c.tint + 1) / 2)));
        EXPECT_TRUE (uitest::isFlatFill (image, { lineColumn, 60, 1, 20 }, halfTint.overlaidWith (deEsser.withAlpha (c.line)), 3));
    }
}

TEST_F (SibilanceViewTest, SilenceDrawsTheSpectrumFlatOnTheBottom)
{
    // The analyser starts at its floor, as silence leaves it.
    auto image = render (0.0f);
    const juce::Rectangle<int> leftOfTheLine (30, 56, lineColumn - 30, 30);
    EXPECT_TRUE (uitest::isFlatFill (image, leftOfTheLine, well));

    // The line, the tint and the labels still show.
    EXPECT_GT (uitest::countPixelsNotMatching (image, { lineColumn, 20, 1, 60 }, well), 50);
    EXPECT_GT (uitest::countPixelsNotMatching (image, { 160, 87, 25, 9 }, well.overlaidWith (deEsser.withAlpha ((juce::uint8) 20))), 5)
        << "the 5k label";

    // A sounding spectrum fills the same area.
    setLevels (-50.0f);
    image = render (0.0f);
    EXPECT_GT (uitest::countPixelsNotMatching (image, leftOfTheLine, well), leftOfTheLine.getWidth() * 20);
}

TEST_F (SibilanceViewTest, TheCutBandShowsOnlyAboveAFifteenthOfADecibel)
{
    setLevels (-50.0f);

    // 0.149 and 0.15 dB give the same tint and line alphas: any difference would be a cut band.
    EXPECT_EQ (differingPixels (render (0.149f), render (0.15f)), 0);
    EXPECT_GT (differingPixels (render (0.15f), render (0.151f)), 100);

    // 6 dB: the spectrum at -50 dB sits at y = 36, lowered by 6 dB at y = 48; between them the
    // band darkens what lies below.
    const auto image = render (6.0f);
    EXPECT_LT (brightness (image.getPixelAt (200, 42)), 0.8f * brightness (image.getPixelAt (200, 52)));
}

TEST_F (SibilanceViewTest, ANarrowViewDrawsNothing)
{
    setLevels (-40.0f);
    view.reduction = 6.0f;

    struct Case
    {
        int width;
        bool drawn;
    };

    for (const auto& c : { Case { 0, false }, Case { 1, false }, Case { 10, false }, Case { 11, true }, Case { 60, true } })
    {
        view.setSize (c.width, 40);
        const auto painted = uitest::paintChecked (view);
        EXPECT_EQ (painted.draws > 0, c.drawn) << c.width;
        EXPECT_EQ (painted.notFinite, 0) << c.width;
    }

    view.setSize (300, 0);
    EXPECT_EQ (uitest::paintChecked (view).notFinite, 0) << "no height";
}

TEST_F (SibilanceViewTest, BuildingItDiscardsWhatWaitedInTheRing)
{
    const auto samples = sine (6000.0, 0.5f, 3000, 48000.0);
    processor.deEsserFifo.push (samples.data(), (int) samples.size());
    ASSERT_EQ (processor.deEsserFifo.getNumReady(), 3000);

    SibilanceView another (processor);
    EXPECT_EQ (processor.deEsserFifo.getNumReady(), 0);
    EXPECT_EQ (another.reduction, 0.0f);
}

TEST (SibilanceViewPicture, VoiceWithSibilanceBeingCut)
{
    auto processor = makeProcessor (Builds::application, 48000.0, 512);
    setPlain (*processor, "deEsserThreshold", -50.0f);
    setPlain (*processor, "deEsserFrequency", 4500.0f);
    SibilanceView view (*processor);
    processor->editorOpen = true;

    // Voice with bursts of hiss, as an "s" brings.
    constexpr double rate = 48000.0;
    auto signal = voiceLike (samplesIn (0.8, rate), rate, 3);
    scale (signal, 0.1f);
    const auto hiss = noise (0.03f, (int) signal.size(), 11);

    for (size_t n = 0; n < signal.size(); ++n)
        if (std::fmod ((double) n / rate, 0.4) > 0.25)
            signal[n] += hiss[n];

    std::vector<float> pull ((size_t) pelk::AudioFifo::maxPull);
    auto strongest = 0.0f;

    // What the de-esser panel does on its tick.
    const auto tick = [&]
    {
        auto any = false;

        while (const auto n = processor->deEsserFifo.pull (pull.data(), (int) pull.size()))
        {
            view.analyser.push (pull.data(), n);
            any = true;
        }

        if (! any)
            view.analyser.pushSilence ((int) (0.033 * rate));

        view.analyser.analyse (processor->getSampleRate());
        view.reduction = processor->takeMeterReadings().gainReduction[0];
        strongest = juce::jmax (strongest, view.reduction);
    };

    run (*processor, both (signal), 512, afterEach ([&] (int block) { if (block % 3 == 2) tick(); }));
    EXPECT_GT (strongest, 1.0f) << "the hiss made the de-esser cut";

    // The picture during a burst, with the reduction the de-esser showed at its strongest.
    view.reduction = strongest;
    uitest::writePng (uitest::render (view, 212, 64, 2.0f), "SibilanceView.Cutting@2x");
    uitest::writePng (uitest::render (view, 212, 64), "SibilanceView.Cutting");
}
