#include "panels/EqPanel.h"
#include "engine/parameters/ParamIDs.h"
#include "kit/LookAndFeel.h"

#include "CheckingContext.h"
#include "GuiHarness.h"
#include "PanelTicks.h"
#include "SyntheticMouse.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Bounds = juce::Rectangle<int>;

// The panel's controls in one list: the curve, the high-pass switch, then the knob grid row by
// row (frequency, bandwidth, gain), low band first.
std::vector<const juce::Component*> controlsOf (const EqPanel& panel)
{
    std::vector<const juce::Component*> controls { &panel.curve, &panel.hpfButton };

    for (const auto* row : { &panel.frequencyKnobs, &panel.bandwidthKnobs, &panel.gainKnobs })
        for (const auto& knob : *row)
            controls.push_back (knob.get());

    return controls;
}

// Bounds relative to the content area's origin.
std::vector<Bounds> controlBounds (const EqPanel& panel, juce::Point<int> origin)
{
    std::vector<Bounds> bounds;

    for (const auto* c : controlsOf (panel))
        bounds.push_back (c->getBounds() - origin);

    return bounds;
}

std::vector<Bounds> relative (const std::array<Bounds, 3>& captions, juce::Point<int> origin)
{
    return { captions[0] - origin, captions[1] - origin, captions[2] - origin };
}

float loudestBand (const pelk::SpectrumAnalyser& analyser)
{
    return *std::max_element (std::begin (analyser.levels), std::end (analyser.levels));
}

// The band of the analyser that holds a frequency.
int bandOf (double frequency)
{
    return (int) std::floor (64.0 * std::log (frequency / 20.0) / std::log (1000.0));
}
} // namespace

// The content area the panel gets in both editors is 244 x 448: the plug-in gives the panel 264 x
// 512 with no shadow margins, the main editor 264 x 524 with 6 px above and below.
TEST (EqPanel, LayoutAtItsContentSize)
{
    VoiceProcessor processor { Builds::application };
    EqPanel panel (processor);

    // Curve 140 high, switch on its corner, 14 + 16 px for the captions, a 36 px label column and
    // three 69 px columns, three rows of (448 - 170) / 3 = 92, knobs 14 px short of their row.
    const std::vector<Bounds> controls {
        { 0, 0, 244, 140 }, { 8, 8, 88, 20 },
        { 36, 170, 69, 78 }, { 105, 170, 69, 78 }, { 174, 170, 69, 78 },
        { 36, 262, 69, 78 }, { 105, 262, 69, 78 }, { 174, 262, 69, 78 },
        { 36, 354, 69, 78 }, { 105, 354, 69, 78 }, { 174, 354, 69, 78 },
    };
    const std::vector<Bounds> columns { { 36, 154, 69, 16 }, { 105, 154, 69, 16 }, { 174, 154, 69, 16 } };
    const std::vector<Bounds> rows { { 0, 170, 36, 56 }, { 0, 262, 36, 56 }, { 0, 354, 36, 56 } };

    struct Case
    {
        const char* owner;
        int width, height, topMargin;
        juce::Point<int> origin;
    };

    for (const auto& c : { Case { "plug-in", 264, 512, 0, { 10, 52 } }, Case { "main editor", 264, 524, 6, { 10, 58 } } })
    {
        panel.setShadowMargins (c.topMargin, 0);
        panel.setSize (c.width, c.height);

        EXPECT_EQ (controlBounds (panel, c.origin), controls) << c.owner;
        EXPECT_EQ (relative (panel.columnCaptions, c.origin), columns) << c.owner;
        EXPECT_EQ (relative (panel.rowCaptions, c.origin), rows) << c.owner;
    }
}

// Each step takes at most what is left: nothing grows past the content area or below zero, and
// the high-pass switch shrinks with a curve too small for it.
TEST (EqPanel, LayoutInAreasTooSmall)
{
    VoiceProcessor processor { Builds::application };
    EqPanel panel (processor);
    const juce::Point<int> origin { 10, 52 };

    struct Case
    {
        int width, height;
        Bounds curve, hpf, firstKnob, lastKnob, firstColumn, firstRow;
    };

    for (const auto& c : {
             // No room below the curve: captions and knobs have no height.
             Case { 244, 100, { 0, 0, 244, 100 }, { 8, 8, 88, 20 }, { 36, 100, 69, 0 }, { 174, 100, 69, 0 }, { 36, 100, 69, 0 }, { 0, 100, 36, 0 } },
             // The gap under the curve takes the last 10 px.
             Case { 244, 150, { 0, 0, 244, 140 }, { 8, 8, 88, 20 }, { 36, 150, 69, 0 }, { 174, 150, 69, 0 }, { 36, 150, 69, 0 }, { 0, 150, 36, 0 } },
             // Rows of 40: knobs 26 high, row captions 4.
             Case { 244, 290, { 0, 0, 244, 140 }, { 8, 8, 88, 20 }, { 36, 170, 69, 26 }, { 174, 250, 69, 26 }, { 36, 154, 69, 16 }, { 0, 170, 36, 4 } },
             // A flat curve: the switch keeps its 8 px inset and gets what is left.
             Case { 244, 20, { 0, 0, 244, 20 }, { 8, 8, 88, 12 }, { 36, 20, 69, 0 }, { 174, 20, 69, 0 }, { 36, 20, 69, 0 }, { 0, 20, 36, 0 } },
             // Narrower than the label column: the columns have no width.
             Case { 30, 448, { 0, 0, 30, 140 }, { 8, 8, 22, 20 }, { 30, 170, 0, 78 }, { 30, 354, 0, 78 }, { 30, 154, 0, 16 }, { 0, 170, 30, 56 } },
             // Two pixels left over by the columns stay empty at the right.
             Case { 146, 448, { 0, 0, 146, 140 }, { 8, 8, 88, 20 }, { 36, 170, 36, 78 }, { 108, 354, 36, 78 }, { 36, 154, 36, 16 }, { 0, 170, 36, 56 } },
             Case { 0, 0, { 0, 0, 0, 0 }, { 8, 8, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
         })
    {
        panel.setSize (c.width + 20, c.height + 64);
        const auto where = juce::String (c.width) + " x " + juce::String (c.height);

        EXPECT_EQ (panel.curve.getBounds() - origin, c.curve) << where;
        EXPECT_EQ (panel.hpfButton.getBounds() - origin, c.hpf) << where;
        EXPECT_EQ (panel.frequencyKnobs[0]->getBounds() - origin, c.firstKnob) << where;
        EXPECT_EQ (panel.gainKnobs[2]->getBounds() - origin, c.lastKnob) << where;
        EXPECT_EQ (panel.columnCaptions[0] - origin, c.firstColumn) << where;
        EXPECT_EQ (panel.rowCaptions[0] - origin, c.firstRow) << where;

        const Bounds area { origin.x, origin.y, c.width, c.height };

        for (const auto* control : controlsOf (panel))
            EXPECT_TRUE (control->getBounds().isEmpty() || area.contains (control->getBounds())) << where;

        // The panel and every child paint at this size without a coordinate that is not a number.
        EXPECT_EQ (uitest::paintChecked (panel).notFinite, 0) << where;

        for (auto* child : panel.getChildren())
            EXPECT_EQ (uitest::paintChecked (*child).notFinite, 0) << where;
    }
}

TEST (EqPanel, EveryControlCarriesHelp)
{
    VoiceProcessor processor { Builds::application };
    EqPanel panel (processor);

    EXPECT_EQ (childrenWithoutHelp (panel), juce::StringArray());
    EXPECT_EQ (panel.gainKnobs[1]->getProperties()["pelkHelpName"].toString(), "Mid Gain");
}

// The knob grid follows the band tables: frequency, bandwidth and gain of one band in one column,
// in the application and in the EQ plug-in, whose state holds only the EQ's parameters.
TEST (EqPanel, KnobsMoveTheirBandsParameters)
{
    for (const auto* build : { &Builds::application, &Builds::eq })
    {
        VoiceProcessor processor { *build };
        EqPanel panel (processor);

        for (size_t b = 0; b < 3; ++b)
        {
            for (const auto& [knob, id] : { std::pair { panel.frequencyKnobs[b].get(), ParamIDs::eqFrequency[b] },
                                            std::pair { panel.bandwidthKnobs[b].get(), ParamIDs::eqBandwidth[b] },
                                            std::pair { panel.gainKnobs[b].get(), ParamIDs::eqGain[b] } })
            {
                auto* parameter = processor.apvts.getParameter (id);
                ASSERT_NE (parameter, nullptr) << build->pluginName << " " << id;
                knob->slider.setValue (parameter->convertFrom0to1 (0.8f), juce::sendNotificationSync);

                EXPECT_NEAR (parameter->getValue(), 0.8f, 0.01f) << build->pluginName << " " << id;
                EXPECT_EQ ((bool) knob->slider.getProperties()["pelkBipolar"], juce::String (id).endsWith ("Gain")) << id;
            }
        }
    }
}

// The switch toggles the high-pass filter, and the host's changes move the switch.
TEST (EqPanel, HighPassSwitchIsBoundBothWays)
{
    for (const auto* build : { &Builds::application, &Builds::eq })
    {
        VoiceProcessor processor { *build };
        EqPanel panel (processor);
        panel.setSize (264, 512);
        const auto highPassOn = [&] { return processor.apvts.getRawParameterValue ("eqHighPass")->load() > 0.5f; };

        EXPECT_EQ (panel.hpfButton.getProperties()["voiceStyle"].toString(), "screen");
        const auto before = highPassOn();
        ASSERT_EQ (panel.hpfButton.getToggleState(), before) << build->pluginName;

        uitest::SyntheticMouse (panel.hpfButton).click();
        EXPECT_EQ (highPassOn(), ! before) << build->pluginName;

        setPlain (processor, "eqHighPass", before ? 1.0f : 0.0f);
        EXPECT_EQ (panel.hpfButton.getToggleState(), before) << build->pluginName;
    }
}

// The panel has no knob for the high-pass frequency; its switch says what it is, from the
// next tick after the curve's dot or the host moved it.
TEST (EqPanel, HighPassTextFollowsAutomation)
{
    VoiceProcessor processor { Builds::application };
    EqPanel panel (processor);
    const VoiceProcessor::MeterReadings readings;

    EXPECT_EQ (panel.hpfButton.getButtonText(), "HPF 80 Hz");
    EXPECT_EQ (panel.hpfButton.getName(), "HPF 80 Hz");

    for (const auto& [plain, text] : { std::pair { 120.0f, "HPF 120 Hz" }, std::pair { 20.0f, "HPF 20 Hz" },
                                       std::pair { 300.0f, "HPF 300 Hz" }, std::pair { 64.4f, "HPF 64 Hz" } })
    {
        setPlain (processor, "eqHighPassFrequency", plain);
        EXPECT_NE (panel.hpfButton.getButtonText(), text) << "not before the tick";

        panel.refresh (readings, 0.033f);
        EXPECT_EQ (panel.hpfButton.getButtonText(), text);
        EXPECT_EQ (panel.hpfButton.getName(), "HPF 80 Hz") << "the name stays";
    }
}

// The curve repaints while the spectrum shows sound, once more after it fell silent, and when a
// setting changed; the panel keeps in the curve whether the last tick was live.
TEST (EqPanel, SpectrumGoesQuietAfterTheSoundStops)
{
    auto processor = makeProcessor (Builds::application, 48000.0, 512);
    EqPanel panel (*processor);
    const VoiceProcessor::MeterReadings readings;

    const auto tone = sine (1000.0, 0.5f, 2048, 48000.0);
    processor->eqFifo.push (tone.data(), (int) tone.size());
    panel.refresh (readings, 0.033f);

    EXPECT_TRUE (panel.curve.sounding);
    EXPECT_GT (panel.curve.analyser.levels[bandOf (1000.0)], -60.0f);

    // Two silent ticks at 48 kHz slide in 2 x 1584 zeros: the window is silent, and the levels fall
    // by 0.7 dB a tick from there.
    panel.refresh (readings, 0.033f);
    panel.refresh (readings, 0.033f);
    EXPECT_TRUE (std::all_of (std::begin (panel.curve.analyser.input), std::end (panel.curve.analyser.input),
                              [] (float s) { return s == 0.0f; }));

    auto ticks = 0;

    while (panel.curve.sounding && ticks < 400)
    {
        const auto before = loudestBand (panel.curve.analyser);
        panel.refresh (readings, 0.033f);
        EXPECT_NEAR (loudestBand (panel.curve.analyser), std::max (before - 0.7f, -100.0f), 1e-4f);
        ++ticks;
    }

    EXPECT_FALSE (panel.curve.sounding);
    EXPECT_LE (loudestBand (panel.curve.analyser), -84.0f);
    EXPECT_GT (ticks, 20) << "the picture decays instead of vanishing";
}

namespace
{
struct RunResult
{
    std::array<float, 64> levels;
    bool sounding;
};

// A second of pink noise at a level through the application's chain, ticked as an editor does,
// with the mid band of the EQ at 2 kHz set to a gain.
RunResult runASecond (float levelDb, float midGainDb)
{
    auto processor = makeProcessor (Builds::application, 48000.0, 512);
    setPlain (*processor, "eqMidFrequency", 2000.0f);
    setPlain (*processor, "eqMidBandwidth", 1.0f);
    setPlain (*processor, "eqMidGain", midGainDb);
    prepareAgain (*processor);

    EqPanel panel (*processor);
    runWithTicks (*processor, panel, pinkNoise (gainFromDb (levelDb), samplesIn (1.0, 48000.0), 5));

    RunResult result {};
    std::copy (std::begin (panel.curve.analyser.levels), std::end (panel.curve.analyser.levels), result.levels.begin());
    result.sounding = panel.curve.sounding;
    return result;
}
} // namespace

// The ring carries the voice after the EQ to the curve: a loud voice lights the spectrum, a quiet
// one leaves it dark, and the mid band's boost or cut shows where the band is and nowhere else.
TEST (EqPanel, RealProcessorFeedsTheSpectrumAfterTheEq)
{
    const auto loud = runASecond (-12.0f, 0.0f);
    const auto quiet = runASecond (-110.0f, 0.0f);

    EXPECT_TRUE (loud.sounding);
    EXPECT_GT (*std::max_element (loud.levels.begin(), loud.levels.end()), -50.0f);
    EXPECT_FALSE (quiet.sounding);
    EXPECT_LE (*std::max_element (quiet.levels.begin(), quiet.levels.end()), -84.0f);

    const auto boosted = runASecond (-12.0f, 12.0f);
    const auto cut = runASecond (-12.0f, -12.0f);
    const auto mid = bandOf (2000.0), low = bandOf (150.0);

    EXPECT_GT (boosted.levels[(size_t) mid] - cut.levels[(size_t) mid], 15.0f) << "24 dB apart at the band's centre";
    EXPECT_LT (std::abs (boosted.levels[(size_t) low] - cut.levels[(size_t) low]), 3.0f) << "four octaves away";
}

TEST (EqPanelPicture, AtItsPlugInSize)
{
    auto processor = makeProcessor (Builds::application, 48000.0, 512);

    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "eqLowFrequency", 180.0f }, { "eqLowGain", -4.0f }, { "eqLowBandwidth", 1.4f },
             { "eqMidFrequency", 2800.0f }, { "eqMidGain", 3.5f }, { "eqMidBandwidth", 1.8f },
             { "eqHighFrequency", 10000.0f }, { "eqHighGain", 5.0f }, { "eqHighBandwidth", 1.0f },
             { "eqHighPass", 1.0f }, { "eqHighPassFrequency", 90.0f } })
        setPlain (*processor, id, value);

    qvl::LookAndFeel lookAndFeel;
    EqPanel panel (*processor);
    panel.setLookAndFeel (&lookAndFeel);
    panel.setSize (264, 512);

    auto voice = voiceLike (samplesIn (0.9, 48000.0), 48000.0, 7);
    runWithTicks (*processor, panel, voice);

    EXPECT_EQ (panel.hpfButton.getButtonText(), "HPF 90 Hz");
    EXPECT_TRUE (panel.curve.sounding);

    uitest::writePng (uitest::render (panel, 264, 512), "EqPanel");
    uitest::writePng (uitest::render (panel, 264, 512, 2.0f), "EqPanel@2x");

    setPlain (*processor, "eqOn", 0.0f);
    panel.refresh ({}, 0.033f);
    uitest::writePng (uitest::render (panel, 264, 512), "EqPanel.Off");

    panel.setLookAndFeel (nullptr);
}
