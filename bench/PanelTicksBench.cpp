#include "panels/DeEsserPanel.h"
#include "panels/EqPanel.h"
#include "plugin/Builds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// One editor tick of a panel that drains a sample ring: the samples one tick brings at 48 kHz
// (1584), or a ring that filled while no tick came (32767), then the analysis. The ring is filled
// outside the timing, as the audio thread would between ticks.
template <typename Panel>
void panelTick (benchmark::State& state, pelk::AudioFifo& (*ring) (VoiceProcessor&))
{
    juce::ScopedJuceInitialiser_GUI juce;
    VoiceProcessor processor (Builds::application);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    Panel panel (processor);
    panel.setSize (264, 512);

    const auto pending = (int) state.range (0);
    std::vector<float> samples ((size_t) pending);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * std::sin (0.07f * (float) i) + 0.05f * std::sin (2.3f * (float) i);

    const VoiceProcessor::MeterReadings readings;

    for (auto _ : state)
    {
        state.PauseTiming();
        ring (processor).push (samples.data(), pending);
        state.ResumeTiming();

        panel.refresh (readings, 0.033f);
    }
}

void eqPanelTick (benchmark::State& state)
{
    panelTick<EqPanel> (state, [] (VoiceProcessor& p) -> pelk::AudioFifo& { return p.eqFifo; });
}

void deEsserPanelTick (benchmark::State& state)
{
    panelTick<DeEsserPanel> (state, [] (VoiceProcessor& p) -> pelk::AudioFifo& { return p.deEsserFifo; });
}
} // namespace

BENCHMARK (eqPanelTick)->ArgName ("pending")->Arg (1584)->Arg (32767)->Unit (benchmark::kMicrosecond);
BENCHMARK (deEsserPanelTick)->ArgName ("pending")->Arg (1584)->Arg (32767)->Unit (benchmark::kMicrosecond);
