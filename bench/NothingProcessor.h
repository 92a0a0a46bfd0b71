#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A stereo processor that leaves every sample as it is: the floor that the benchmarks and the host
// comparison set each plug-in's cost against. It shows a host what a single-stage plug-in shows (a
// bypass parameter the host takes as its own, six more parameters, a latency of 36), because JUCE's
// wrappers and hosts spend part of every block on those: JUCE's LV2 wrapper sets the bypass
// parameter on each block and reports it back to the host as a change.
class NothingProcessor : public juce::AudioProcessor
{
public:
    NothingProcessor()
        : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter (bypass = new juce::AudioParameterBool ({ "bypass", 1 }, "Bypass", false));

        for (int i = 1; i <= 6; ++i)
            addParameter (new juce::AudioParameterFloat ({ "setting" + juce::String (i), 1 }, "Setting " + juce::String (i), 0.0f, 1.0f, 0.5f));

        setLatencySamples (36);
    }

    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass; }

    const juce::String getName() const override { return "Tarvik Bench Nothing"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioParameterBool* bypass = nullptr;
};
