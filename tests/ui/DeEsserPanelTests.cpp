#include "panels/DeEsserPanel.h"
#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include "CheckingContext.h"
#include "GuiHarness.h"
#include "PanelTicks.h"
#include "SyntheticMouse.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Bounds = juce::Rectangle<int>;

// Frequency knob, threshold knob, sibilance view, LISTEN, meter box.
std::vector<const juce::Component*> controlsOf (const DeEsserPanel& panel)
{
    return { &panel.frequencyKnob, &panel.thresholdKnob, &panel.sibilanceView, &panel.listenButton, &panel.sibilanceBox };
}

std::vector<Bounds> controlBounds (const DeEsserPanel& panel, juce::Point<int> origin)
{
    std::vector<Bounds> bounds;

    for (const auto* c : controlsOf (panel))
        bounds.push_back (c->getBounds() - origin);

    return bounds;
}

float glowOf (const qvl::Knob& knob)
{
    return (float) knob.slider.getProperties().getWithDefault ("pelkGlow", 0.0f);
}

constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();
} // namespace

// From the top: FREQUENCY 94, gap 14, THRESHOLD 88, gap 4, the view, gap 12, LISTEN 32 inset by 2
// at the sides, gap 10, the box 144 at the bottom.
TEST (DeEsserPanel, LayoutAtItsContentSizes)
{
    VoiceProcessor processor { Builds::application };
    DeEsserPanel panel (processor);

    struct Case
    {
        const char* owner;
        int width, height, topMargin;
        juce::Point<int> origin;
        std::vector<Bounds> controls;
    };

    const std::vector<Bounds> at448 { { 0, 0, 148, 94 }, { 0, 108, 148, 88 }, { 0, 200, 148, 50 }, { 2, 262, 144, 32 }, { 0, 304, 148, 144 } };
    const std::vector<Bounds> at496 { { 0, 0, 148, 94 }, { 0, 108, 148, 88 }, { 0, 200, 148, 98 }, { 2, 310, 144, 32 }, { 0, 352, 148, 144 } };

    for (const auto& c : { Case { "plug-in, 148 x 448", 168, 512, 0, { 10, 52 }, at448 },
                           Case { "main editor, 148 x 448", 168, 524, 6, { 10, 58 }, at448 },
                           Case { "148 x 496", 168, 560, 0, { 10, 52 }, at496 } })
    {
        panel.setShadowMargins (c.topMargin, 0);
        panel.setSize (c.width, c.height);
        EXPECT_EQ (controlBounds (panel, c.origin), c.controls) << c.owner;
    }

    EXPECT_EQ (panel.reductionMeter.getParentComponent(), &panel.sibilanceBox);
}

// Below 144 px the box takes the whole height and everything else gets none; nothing is ever
// negative or outside the area, and nothing paints a coordinate that is not a number.
TEST (DeEsserPanel, LayoutInAreasTooSmall)
{
    VoiceProcessor processor { Builds::application };
    DeEsserPanel panel (processor);
    const juce::Point<int> origin { 10, 52 };

    struct Case
    {
        int width, height;
        Bounds box;
        int listenWidth;
    };

    for (const auto& c : { Case { 148, 143, { 0, 0, 148, 143 }, 144 }, Case { 148, 144, { 0, 0, 148, 144 }, 144 },
                           Case { 148, 60, { 0, 0, 148, 60 }, 144 }, Case { 148, 0, { 0, 0, 148, 0 }, 144 },
                           Case { 3, 100, { 0, 0, 3, 100 }, 0 }, Case { 0, 0, { 0, 0, 0, 0 }, 0 } })
    {
        panel.setSize (c.width + 20, c.height + 64);
        const auto where = juce::String (c.width) + " x " + juce::String (c.height);

        EXPECT_EQ (panel.sibilanceBox.getBounds() - origin, c.box) << where;
        EXPECT_EQ (panel.listenButton.getWidth(), c.listenWidth) << where;

        for (const auto* control : { (const juce::Component*) &panel.frequencyKnob, (const juce::Component*) &panel.thresholdKnob,
                                     (const juce::Component*) &panel.sibilanceView, (const juce::Component*) &panel.listenButton })
            EXPECT_EQ (control->getHeight(), 0) << where;

        EXPECT_EQ (uitest::paintChecked (panel).notFinite, 0) << where;

        for (auto* child : panel.getChildren())
            EXPECT_EQ (uitest::paintChecked (*child).notFinite, 0) << where;
    }

    // Just above the box: the knobs take what there is, top first.
    panel.setSize (148 + 20, 144 + 10 + 50 + 64);
    EXPECT_EQ (panel.frequencyKnob.getBounds() - origin, Bounds (0, 0, 148, 50));
    EXPECT_EQ (panel.thresholdKnob.getHeight(), 0);
    EXPECT_EQ (panel.sibilanceView.getHeight(), 0);
}

TEST (DeEsserPanel, EveryControlCarriesHelp)
{
    VoiceProcessor processor { Builds::application };
    DeEsserPanel panel (processor);

    EXPECT_EQ (childrenWithoutHelp (panel), juce::StringArray());
    EXPECT_EQ (panel.sibilanceBox.getProperties()["pelkHelpName"].toString(), "Sibilance Gain Reduction");
    EXPECT_FALSE (panel.reductionMeter.getProperties().contains ("pelkHelpName")) << "the box explains the meter";
}

// A click on LISTEN sets the parameter through the attachment; the host's change moves the
// button. The knobs move their parameters. In the application and in the de-esser plug-in, whose
// state holds only the de-esser's parameters.
TEST (DeEsserPanel, ControlsAreBoundBothWays)
{
    for (const auto* build : { &Builds::application, &Builds::deEsser })
    {
        SCOPED_TRACE (build->pluginName);
        VoiceProcessor processor { *build };
        DeEsserPanel panel (processor);
        panel.setSize (168, 512);
        const auto listening = [&] { return processor.apvts.getRawParameterValue ("deEsserListen")->load() > 0.5f; };

        EXPECT_EQ (panel.listenButton.getProperties()["voiceStyle"].toString(), "listen");
        EXPECT_EQ ((juce::int64) panel.listenButton.getProperties()["pelkArcColour"], (juce::int64) qvl::style::colours::deEsser.getARGB());
        ASSERT_FALSE (listening());
        ASSERT_FALSE (panel.listenButton.getToggleState());

        uitest::SyntheticMouse (panel.listenButton).click();
        EXPECT_TRUE (listening());
        EXPECT_TRUE (panel.listenButton.getToggleState());

        uitest::SyntheticMouse (panel.listenButton).click();
        EXPECT_FALSE (listening());

        setPlain (processor, "deEsserListen", 1.0f);
        EXPECT_TRUE (panel.listenButton.getToggleState());
        setPlain (processor, "deEsserListen", 0.0f);
        EXPECT_FALSE (panel.listenButton.getToggleState());

        for (const auto& [knob, id] : { std::pair { &panel.frequencyKnob, "deEsserFrequency" }, std::pair { &panel.thresholdKnob, "deEsserThreshold" } })
        {
            auto* parameter = processor.apvts.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            knob->slider.setValue (parameter->convertFrom0to1 (0.3f), juce::sendNotificationSync);
            EXPECT_NEAR (parameter->getValue(), 0.3f, 0.01f) << id;
        }
    }
}

// One tick's reduction reaches the meter, the view and both knobs' glow (full from 6 dB); a
// reading that is not a number counts as no reduction.
TEST (DeEsserPanel, ReductionReachesTheMeterTheViewAndTheGlows)
{
    VoiceProcessor processor { Builds::application };

    struct Case
    {
        float reduction, meter, view, glow;
    };

    // Ticks of 0.1 s: a rising glow reaches its target, 0.85 of the level, in one tick.
    for (const auto& c : { Case { 3.0f, 3.0f, 3.0f, 0.425f }, Case { 6.0f, 6.0f, 6.0f, 0.85f }, Case { 12.0f, 12.0f, 12.0f, 0.85f },
                           Case { 30.0f, 24.0f, 30.0f, 0.85f }, Case { 0.0f, 0.0f, 0.0f, 0.0f }, Case { -2.0f, 0.0f, -2.0f, 0.0f },
                           Case { notANumber, 0.0f, 0.0f, 0.0f }, Case { infinity, 0.0f, 0.0f, 0.0f }, Case { -infinity, 0.0f, 0.0f, 0.0f } })
    {
        DeEsserPanel panel (processor);
        VoiceProcessor::MeterReadings readings;
        readings.gainReduction[VoiceProcessor::deEsserStage] = c.reduction;
        readings.gainReduction[VoiceProcessor::compressorStage] = 9.0f; // another stage's reduction is not the de-esser's

        panel.refresh (readings, 0.1f);

        EXPECT_FLOAT_EQ (panel.reductionMeter.bars[0], c.meter) << c.reduction;
        EXPECT_FLOAT_EQ (panel.sibilanceView.reduction, c.view) << c.reduction;
        EXPECT_NEAR (glowOf (panel.frequencyKnob), c.glow, 1e-4f) << c.reduction;
        EXPECT_NEAR (glowOf (panel.thresholdKnob), c.glow, 1e-4f) << c.reduction;
        EXPECT_TRUE (std::isfinite (panel.reductionMeter.peak)) << c.reduction;
    }
}

namespace
{
struct Peaks
{
    float meter = 0.0f, view = 0.0f, glow = 0.0f, topBand = -100.0f;
};

// A second of voice with bursts of hiss at a level through the application's chain, the de-esser
// at a low threshold, ticked as an editor does; the largest meter bar, view reduction and glow of
// any tick, and the loudest band above 5 kHz at the end.
Peaks runASecond (float gain)
{
    constexpr double rate = 48000.0;
    auto processor = makeProcessor (Builds::application, rate, 512);
    setPlain (*processor, "deEsserThreshold", -50.0f);
    setPlain (*processor, "deEsserFrequency", 4500.0f);
    prepareAgain (*processor);

    auto signal = voiceLike (samplesIn (1.0, rate), rate, 3);
    scale (signal, 0.1f);
    const auto hiss = noise (0.05f, (int) signal.size(), 11);

    for (size_t n = 0; n < signal.size(); ++n)
        if (std::fmod ((double) n / rate, 0.4) > 0.25)
            signal[n] += hiss[n];

    scale (signal, gain);

    DeEsserPanel panel (*processor);
    Peaks peaks;

    runWithTicks (*processor, panel, signal, [&] (const VoiceProcessor::MeterReadings&)
    {
        peaks.meter = juce::jmax (peaks.meter, panel.reductionMeter.bars[0]);
        peaks.view = juce::jmax (peaks.view, panel.sibilanceView.reduction);
        peaks.glow = juce::jmax (peaks.glow, glowOf (panel.thresholdKnob));
    });

    for (int b = 52; b < 64; ++b) // 20 x 1000^(52/64) Hz is about 5.5 kHz
        peaks.topBand = juce::jmax (peaks.topBand, panel.sibilanceView.analyser.levels[b]);

    return peaks;
}
} // namespace

TEST (DeEsserPanel, RealProcessorMovesTheMeterForSibilanceOnly)
{
    const auto loud = runASecond (1.0f);
    const auto quiet = runASecond (gainFromDb (-40.0));

    EXPECT_GT (loud.meter, 2.0f);
    EXPECT_GT (loud.view, 2.0f);
    EXPECT_GT (loud.glow, 0.2f);

    EXPECT_LT (quiet.meter, 0.1f);
    EXPECT_LT (quiet.view, 0.1f);
    EXPECT_EQ (quiet.glow, 0.0f);

    EXPECT_GT (loud.topBand, quiet.topBand + 30.0f) << "the view shows the hiss 40 dB louder";
}

TEST (DeEsserPanelPicture, AtItsPlugInSize)
{
    constexpr double rate = 48000.0;
    auto processor = makeProcessor (Builds::application, rate, 512);
    setPlain (*processor, "deEsserThreshold", -48.0f);
    setPlain (*processor, "deEsserFrequency", 5200.0f);
    prepareAgain (*processor);

    qvl::LookAndFeel lookAndFeel;
    DeEsserPanel panel (*processor);
    panel.setLookAndFeel (&lookAndFeel);
    panel.setSize (168, 512);

    // A voice whose last tenth of a second is an "s": the picture is taken while it is cut.
    auto signal = voiceLike (samplesIn (0.8, rate), rate, 3);
    scale (signal, 0.1f);
    const auto hiss = noise (0.05f, (int) signal.size(), 11);

    for (size_t n = signal.size() - (size_t) samplesIn (0.12, rate); n < signal.size(); ++n)
        signal[n] += hiss[n];

    runWithTicks (*processor, panel, signal);
    EXPECT_GT (panel.sibilanceView.reduction, 1.0f);

    uitest::writePng (uitest::render (panel, 168, 512), "DeEsserPanel");
    uitest::writePng (uitest::render (panel, 168, 512, 2.0f), "DeEsserPanel@2x");

    setPlain (*processor, "deEsserListen", 1.0f);
    setPlain (*processor, "deEsserOn", 0.0f);
    uitest::writePng (uitest::render (panel, 168, 512), "DeEsserPanel.OffListening");

    panel.setLookAndFeel (nullptr);
}
