/*
 * Times the whole voice chain of the application build, per stereo frame, in three setups: default
 * parameters, every stage switched on, and every stage on fed with exact silence after ten seconds
 * of loud input. Each run builds its own processor and sets its parameters before prepareToPlay.
 * It then plays one second of seeded noise in 512-sample blocks, looping, and after each block
 * empties the EQ and de-esser FIFOs.
 */
#include "engine/processor/VoiceProcessor.h"
#include "plugin/Builds.h"

#include <benchmark/benchmark.h>

namespace
{
void setPlain (VoiceProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    // Values are given in plain units and mapped to the parameter's 0 to 1 range, so the ids and
    // numbers here read as the editor shows them.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Every stage of the application form at work on a voice-level signal.
void switchEveryStageOn (VoiceProcessor& processor)
{
    for (auto* id : { "inputOn", "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn", "outputOn", "loudnessOn", "eqHighPass" })
        setPlain (processor, id, 1.0f);

    setPlain (processor, "inputColour", 1.0f);
    setPlain (processor, "inputDrive", 50.0f);
    setPlain (processor, "inputClarify", 50.0f);
    setPlain (processor, "eqLowGain", 6.0f);
    setPlain (processor, "eqMidGain", -6.0f);
    setPlain (processor, "eqHighGain", 6.0f);
    setPlain (processor, "loudnessMode", 0.0f);
}

// ns per stereo frame of processBlock at 48 kHz, 512-sample blocks, displays open and drained.
void runChain (benchmark::State& state, bool everyStage, bool silenceAfterLoud = false)
{
    constexpr int blockSize = 512;
    juce::ScopedJuceInitialiser_GUI juce;
    VoiceProcessor processor (Builds::application);

    if (everyStage)
        switchEveryStageOn (processor);

    processor.prepareToPlay (48000.0, blockSize);
    processor.editorOpen = true;

    juce::AudioBuffer<float> source (2, 48000);
    juce::Random random (1);

    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        // The envelope swings between 0.06 and 0.3, that is 0.3 × (0.6 ± 0.4), with a period of
        // about 3142 samples (some 65 ms), so the level keeps moving. The fixed seed gives every
        // run the same samples.
        const auto envelope = 0.3f * (0.6f + 0.4f * (float) std::sin (i * 2.0e-3));
        source.setSample (0, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
        source.setSample (1, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> drain (pelk::AudioFifo::maxPull);
    int position = 0;

    // Ten seconds of loud voice, then exact silence: decaying filter and detector states must not
    // fall into denormals and cost more than the signal did.
    if (silenceAfterLoud)
    {
        // 48000 × 10 / 512 is 937 blocks, just under ten seconds. The offset wraps modulo 47488,
        // so each 512-sample copy stays inside the one-second source.
        for (int block = 0; block < 48000 * 10 / blockSize; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, source, channel, (block * blockSize) % (48000 - blockSize), blockSize);

            // A gain of 4 lifts the peaks to about 1.2, four times the level of the timed part.
            buffer.applyGain (4.0f);
            processor.processBlock (buffer, midi);
        }

        // From here on every timed block is exact zeros.
        source.clear();
    }

    for (auto _ : state)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, source, channel, position, blockSize);

        // Wrapping modulo 48000 − 512 keeps position + 512 within the source's samples.
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
        processor.processBlock (buffer, midi);

        // Each ring is pulled until it returns nothing, so the FIFOs do not fill up between
        // blocks.
        for (auto* ring : { &processor.eqFifo, &processor.deEsserFifo })
            while (ring->pull (drain.data(), pelk::AudioFifo::maxPull) > 0) {}
    }

    // Shown in seconds per stereo frame ("75n" is 75 ns).
    state.counters["per_frame"] = benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
}

// Each wrapper fixes runChain's flags so that it fits BENCHMARK's one-argument signature.
void chainDefaults (benchmark::State& state) { runChain (state, false); }
void chainEveryStageOn (benchmark::State& state) { runChain (state, true); }
void chainEveryStageOnSilenceAfterLoud (benchmark::State& state) { runChain (state, true, true); }

BENCHMARK (chainDefaults);
BENCHMARK (chainEveryStageOn);
BENCHMARK (chainEveryStageOnSilenceAfterLoud);
} // namespace
