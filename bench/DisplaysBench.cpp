#include "components/EqCurve.h"
#include "components/SibilanceView.h"
#include "plugin/Builds.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// A spectrum shaped like a voice: strongest in the low mids, falling towards the top.
void fillLevels (pelk::SpectrumAnalyser& analyser)
{
    for (int i = 0; i < pelk::SpectrumAnalyser::numBands; ++i)
        analyser.levels[i] = -30.0f - 0.6f * (float) std::abs (i - 20) + 3.0f * std::sin ((float) i);
}

void setPlain (VoiceProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// One frame of the EQ panel's graph at its panel size, three bands and the high-pass on, a dot
// hovered so its bubble shows, at scale 1 and 2.
void eqCurvePaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    VoiceProcessor processor (Builds::application);

    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "eqLowGain", -5.0f }, { "eqMidGain", 4.5f }, { "eqHighGain", 7.0f }, { "eqHighPass", 1.0f } })
        setPlain (processor, id, value);

    EqCurve curve (processor.apvts, processor.eqFifo, [] { return 48000.0; });
    curve.setSize (308, 150);
    curve.readSettings();
    fillLevels (curve.analyser);

    const auto at = curve.dotPosition (1, curve.plotArea());
    const auto now = juce::Time::getCurrentTime();
    curve.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                       &curve, &curve, now, at, now, 0, false });

    juce::Image image (juce::Image::ARGB, (int) (308 * scale), (int) (150 * scale), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        curve.paint (g);
    }
}
BENCHMARK (eqCurvePaint)->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// One frame of the de-esser panel's display while it cuts.
void sibilanceViewPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VoiceProcessor processor (Builds::application);
    SibilanceView view (processor);
    view.setSize (212, 64);
    fillLevels (view.analyser);
    view.reduction = 4.0f;

    juce::Image image (juce::Image::ARGB, 212, 64, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paint (g);
    }
}
BENCHMARK (sibilanceViewPaint)->Unit (benchmark::kMicrosecond);
} // namespace
