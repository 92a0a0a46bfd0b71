/*
 * Typed tests that run one set of layout, binding, glow and processor checks against both the
 * expander panel and the compressor panel. Each trait struct hands the fixture the panel type, the
 * stage's slot in the readings, the reduction that gives full glow, the box's title and help name,
 * and the fifth knob with its parameter. The fixture owns a processor and makes a new panel on
 * every build() call. layoutAt, knobs and any use of panel need build() to have run first, since
 * panel stays null until then.
 */
#include "panels/CompressorPanel.h"
#include "panels/ExpanderPanel.h"

#include "kit/Help.h"
#include "kit/Palettes.h"

#include "PanelTestSupport.h"

#include <limits>

using paneltest::Bounds;
using paneltest::inContent;

// The expander and compressor panels share their layout and differ in their fifth knob, their
// stage's place in the readings and how much reduction makes their knobs glow fully.
namespace
{
// Expander traits: its reduction is read from slot 1 of gainReduction, and its threshold and ratio
// knobs glow fully from 12 dB, so 3 dB gives a quarter of full glow.
struct Expander
{
    using Panel = ExpanderPanel;
    static constexpr int stage = 1;
    static constexpr float fullGlowAt = 12.0f;
    static constexpr const char* boxTitle = "RANGE REDUCTION";
    static constexpr const char* boxHelp = "Range Reduction";
    static constexpr const char* fifthParameter = "expanderRange";
    // The plug-in build used when a test plays audio through this stage alone.
    static const BuildConstants& build() { return Builds::expander; }
    static qvl::Knob& fifth (Panel& p) { return p.rangeKnob; }
};

// Compressor traits: slot 2 of gainReduction, full glow from 6 dB, so 3 dB already gives half.
struct Compressor
{
    using Panel = CompressorPanel;
    static constexpr int stage = 2;
    static constexpr float fullGlowAt = 6.0f;
    static constexpr const char* boxTitle = "GAIN REDUCTION";
    static constexpr const char* boxHelp = "Gain Reduction";
    static constexpr const char* fifthParameter = "compressorMakeup";
    static const BuildConstants& build() { return Builds::compressor; }
    static qvl::Knob& fifth (Panel& p) { return p.makeupKnob; }
};

template <typename Stage>
class DynamicsPanelTest : public ::testing::Test
{
protected:
    using Panel = typename Stage::Panel;

    // Replaces any earlier panel, so each call starts from a new panel on the same processor with
    // no glow or meter state carried over. The returned reference dies at the next call. The
    // content area starts at 148 x 448.
    Panel& build()
    {
        panel = std::make_unique<Panel> (processor->apvts);
        paneltest::sizeForContent (*panel, 148, 448);
        return *panel;
    }

    // Resizes the content area to width x height and gives each control's rectangle, relative to
    // that area, under a fixed name, so a mismatch names the control that moved.
    Bounds layoutAt (int width, int height)
    {
        paneltest::sizeForContent (*panel, width, height);
        return { { "threshold", inContent (panel->thresholdKnob) }, { "ratio", inContent (panel->ratioKnob) },
                 { "attack", inContent (panel->attackKnob) },       { "release", inContent (panel->releaseKnob) },
                 { "fifth", inContent (Stage::fifth (*panel)) },    { "box", inContent (panel->reductionBox) } };
    }

    // Only this stage's slot is set; every other slot keeps what a fresh MeterReadings holds.
    VoiceProcessor::MeterReadings reducing (float dB)
    {
        VoiceProcessor::MeterReadings readings;
        readings.gainReduction[Stage::stage] = dB;
        return readings;
    }

    // The five knobs in layout order, the stage's own fifth knob last.
    std::vector<qvl::Knob*> knobs()
    {
        return { &panel->thresholdKnob, &panel->ratioKnob, &panel->attackKnob, &panel->releaseKnob, &Stage::fifth (*panel) };
    }

    // Built with the fixture. The processor test swaps it for one from the stage's own plug-in
    // build.
    std::unique_ptr<VoiceProcessor> processor = makeProcessor();
    std::unique_ptr<Panel> panel;
};

using Stages = ::testing::Types<Expander, Compressor>;

// Gives the two typed instantiations readable names instead of indices; any type other than
// Expander is named Compressor.
struct StageNames
{
    template <typename T>
    static std::string GetName (int)
    {
        return std::is_same_v<T, Expander> ? "Expander" : "Compressor";
    }
};

// A reading that is not a number, which must count as no reduction.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

// Registers every TYPED_TEST below once for each stage.
TYPED_TEST_SUITE (DynamicsPanelTest, Stages, StageNames);

TYPED_TEST (DynamicsPanelTest, LayoutAtItsContentSizesAndInAreasTooSmall)
{
    this->build();

    // Worked numbers at 148 x 400: the box sits at 400 - 144 = 256, and the fifth knob gets 256 -
    // 210 = 46. At 300 the box starts at 156, so the attack row gets 156 - 108 = 48 and the fifth
    // knob none. At width 147 each column is 147 / 2 = 73 px.
    const struct
    {
        int width, height;
        Bounds expected;
    } cases[] {
        // The plug-in's and the main editor's content area: 56 px stay empty above the box.
        { 148, 448, { { "threshold", { 0, 0, 74, 94 } }, { "ratio", { 74, 0, 74, 94 } }, { "attack", { 0, 108, 74, 88 } },
                      { "release", { 74, 108, 74, 88 } }, { "fifth", { 0, 210, 148, 88 } }, { "box", { 0, 304, 148, 144 } } } },
        { 148, 496, { { "threshold", { 0, 0, 74, 94 } }, { "ratio", { 74, 0, 74, 94 } }, { "attack", { 0, 108, 74, 88 } },
                      { "release", { 74, 108, 74, 88 } }, { "fifth", { 0, 210, 148, 88 } }, { "box", { 0, 352, 148, 144 } } } },
        // An odd width: 73-px columns, the last pixel column empty; the fifth knob still spans it.
        { 147, 496, { { "threshold", { 0, 0, 73, 94 } }, { "ratio", { 73, 0, 73, 94 } }, { "attack", { 0, 108, 73, 88 } },
                      { "release", { 73, 108, 73, 88 } }, { "fifth", { 0, 210, 147, 88 } }, { "box", { 0, 352, 147, 144 } } } },
        // Lower than the three rows: the fifth knob gets what is left, down to nothing.
        { 148, 400, { { "threshold", { 0, 0, 74, 94 } }, { "ratio", { 74, 0, 74, 94 } }, { "attack", { 0, 108, 74, 88 } },
                      { "release", { 74, 108, 74, 88 } }, { "fifth", { 0, 210, 148, 46 } }, { "box", { 0, 256, 148, 144 } } } },
        { 148, 300, { { "threshold", { 0, 0, 74, 94 } }, { "ratio", { 74, 0, 74, 94 } }, { "attack", { 0, 108, 74, 48 } },
                      { "release", { 74, 108, 74, 48 } }, { "fifth", { 0, 156, 148, 0 } }, { "box", { 0, 156, 148, 144 } } } },
        // Lower than the box: it takes everything and every knob has no height.
        { 148, 143, { { "threshold", { 0, 0, 74, 0 } }, { "ratio", { 74, 0, 74, 0 } }, { "attack", { 0, 0, 74, 0 } },
                      { "release", { 74, 0, 74, 0 } }, { "fifth", { 0, 0, 148, 0 } }, { "box", { 0, 0, 148, 143 } } } },
        { 148, 0, { { "threshold", { 0, 0, 74, 0 } }, { "ratio", { 74, 0, 74, 0 } }, { "attack", { 0, 0, 74, 0 } },
                    { "release", { 74, 0, 74, 0 } }, { "fifth", { 0, 0, 148, 0 } }, { "box", { 0, 0, 148, 0 } } } },
    };

    for (const auto& c : cases)
    {
        const auto actual = this->layoutAt (c.width, c.height);
        // describe prints the whole actual layout so a failing case shows every rectangle, not
        // just that they differ.
        EXPECT_EQ (actual, c.expected) << c.width << " x " << c.height << ":\n" << paneltest::describe (actual);
    }
}

TYPED_TEST (DynamicsPanelTest, KnobsAreBoundAndTheBoxCarriesTheHelp)
{
    auto& shown = this->build();

    const auto* fifthId = TypeParam::fifthParameter;
    auto* parameter = this->processor->apvts.getParameter (fifthId);
    ASSERT_NE (parameter, nullptr);
    // Set in normalised units through the host path. The slider must follow through its
    // attachment, and the comparison is in plain units via convertFrom0to1.
    parameter->setValueNotifyingHost (0.25f);
    EXPECT_NEAR (TypeParam::fifth (shown).slider.getValue(), parameter->convertFrom0to1 (0.25f), 1e-3);

    // Every knob is unipolar, draws its arc in the panel's own colour and carries a help name.
    for (auto* knob : this->knobs())
    {
        EXPECT_FALSE ((bool) knob->slider.getProperties()["pelkBipolar"]);
        EXPECT_EQ ((juce::int64) knob->slider.getProperties()["pelkArcColour"], (juce::int64) shown.colour.getARGB());
        EXPECT_TRUE (knob->getProperties().contains (pelk::help::nameProperty));
    }

    EXPECT_EQ (shown.reductionBox.title, TypeParam::boxTitle);
    EXPECT_EQ (shown.reductionBox.getProperties()[pelk::help::nameProperty].toString(), TypeParam::boxHelp);
    EXPECT_FALSE (shown.reductionMeter.getProperties().contains (pelk::help::nameProperty)) << "the box explains it";
    EXPECT_EQ (shown.reductionMeter.getParentComponent(), &shown.reductionBox);
}

TYPED_TEST (DynamicsPanelTest, GlowTable)
{
    // Glow level is reduction / full clamped to 0..1. For the compressor, 1.5 dB gives 0.25 and 12
    // dB gives 1. Negative or NaN readings give 0.
    const float full = TypeParam::fullGlowAt;

    const struct
    {
        float reduction, level;
    } cases[] { { 0.0f, 0.0f }, { full / 4, 0.25f }, { full / 2, 0.5f }, { full, 1.0f }, { 2 * full, 1.0f },
                { -3.0f, 0.0f }, { notANumber, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reduction);
        // A new panel for every case, so one case's glow cannot leak into the next.
        auto& shown = this->build();
        shown.refresh (this->reducing (c.reduction), 0.1f);

        // activityFromGlow turns the stored glow back into the level. Only threshold and ratio
        // show activity.
        EXPECT_NEAR (paneltest::activityFromGlow (shown.thresholdKnob), c.level, 1e-4f);
        EXPECT_NEAR (paneltest::activityFromGlow (shown.ratioKnob), c.level, 1e-4f);

        // Attack, release and the fifth knob never glow, whatever the reduction.
        for (auto* quiet : { &shown.attackKnob, &shown.releaseKnob, &TypeParam::fifth (shown) })
            EXPECT_EQ (paneltest::glowOf (*quiet), 0.0f);

        EXPECT_GE (shown.reductionMeter.bars[0], 0.0f);
    }

    // Every other stage's reduction belongs to another panel.
    auto& shown = this->build();
    // 20 dB in all five slots except this stage's own, which reads 0.
    VoiceProcessor::MeterReadings others;
    for (int stage = 0; stage < 5; ++stage)
        others.gainReduction[stage] = stage == TypeParam::stage ? 0.0f : 20.0f;
    shown.refresh (others, 0.1f);
    EXPECT_EQ (paneltest::glowOf (shown.thresholdKnob), 0.0f);
    EXPECT_EQ (shown.reductionMeter.bars[0], 0.0f);
}

// Each stage in its own plug-in's processor, with a loud and a quiet sine a second long. The
// compressor turns the loud one down and leaves the quiet one; the expander does the opposite.
TYPED_TEST (DynamicsPanelTest, FollowsALoudAndAQuietVoiceThroughTheProcessor)
{
    const auto length = samplesIn (1.0, paneltest::sampleRate);

    // The panel is reset before the processor is replaced because the panel was built on the old
    // processor's parameter state. Each call plays one second of a 440 Hz sine and returns the
    // last meter bar with the threshold knob's glow.
    const auto reductionFor = [&] (double dBFS) {
        this->panel.reset();
        this->processor = paneltest::makeTickedProcessor (TypeParam::build());
        auto& shown = this->build();
        paneltest::play (*this->processor, shown, sine (440.0, gainFromDb (dBFS), length, paneltest::sampleRate));
        return std::pair { shown.reductionMeter.bars[0], paneltest::glowOf (shown.thresholdKnob) };
    };

    // -6 dBFS is loud enough for the compressor; -70 dBFS is quiet enough for the expander.
    const auto [loud, loudGlow] = reductionFor (-6.0);
    const auto [quiet, quietGlow] = reductionFor (-70.0);

    // Chosen at compile time: each stage reduces the opposite one of the two levels.
    if constexpr (std::is_same_v<TypeParam, Compressor>)
    {
        EXPECT_GT (loud, 3.0f) << "RMS 11 dB over the -20 dB threshold at 2.5:1";
        EXPECT_GT (loudGlow, 0.4f);
        EXPECT_LT (quiet, 0.5f);
        EXPECT_EQ (quietGlow, 0.0f);
    }
    else
    {
        EXPECT_LT (loud, 0.5f);
        EXPECT_EQ (loudGlow, 0.0f);
        EXPECT_GT (quiet, 6.0f) << "RMS 23 dB under the -50 dB threshold";
        EXPECT_GT (quietGlow, 0.2f);
    }

    // Checked on the panel left by the quiet run.
    EXPECT_TRUE (paneltest::everyKnobIsBound (*this->panel));

    // The picture shows each at work.
    const auto [busy, busyGlow] = reductionFor (std::is_same_v<TypeParam, Compressor> ? -6.0 : -70.0);
    juce::ignoreUnused (busy, busyGlow);
    paneltest::writePicture (*this->panel, std::is_same_v<TypeParam, Compressor> ? "CompressorPanel" : "ExpanderPanel");
}
