#include "engine/VoiceProcessor.h"

#include "engine/PieceSplitter.h"

VoiceProcessor::VoiceProcessor (const BuildConstants& buildConstants)
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      build (buildConstants),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout (build, heldValues)),
      presets (apvts, {})
{
    presets.ignoredIds = { "bypass" };

    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter ("bypass"));

    // Hosts read the latency before the first prepareToPlay.
    setLatencySamples (dryDelayLength);

    loudnessTargetIndex = juce::roundToInt (parameterValue ("loudnessTarget"));
    apvts.addParameterListener ("loudnessTarget", this);
}

VoiceProcessor::~VoiceProcessor()
{
    apvts.removeParameterListener ("loudnessTarget", this);
    cancelPendingUpdate();
}

const juce::String VoiceProcessor::getName() const
{
    return build.pluginName;
}

void VoiceProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    dryBuffer.setSize (2, juce::jmax (0, samplesPerBlock));

    if (getLatencySamples() != dryDelayLength)
        setLatencySamples (dryDelayLength);
}

void VoiceProcessor::releaseResources() {}

void VoiceProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    forEachPiece (buffer, dryBuffer.getNumSamples(), [this] (juce::AudioBuffer<float>& piece) { processPiece (piece); });
}

void VoiceProcessor::processPiece (juce::AudioBuffer<float>& piece) noexcept
{
    const auto numChannels = juce::jmin (piece.getNumChannels(), 2);
    const auto numSamples = piece.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    const auto feedEditor = editorOpen.load();
    const auto feedStageView = stageViewOpen.load();

    // The chain passes the voice through unchanged, so every tap sees the same signal.
    PieceMeters meters;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto peak = piece.getMagnitude (channel, 0, numSamples);
        meters.inputPeak[channel] = meters.afterInputPeak[channel] = meters.outputPeak[channel] = peak;
    }

    if (feedStageView)
        inputFifo.push (piece);

    if (feedEditor)
    {
        deEsserFifo.push (piece);
        eqFifo.push (piece);
    }

    if (feedStageView)
        outputFifo.push (piece);

    publishMeters (meters, numChannels);
}

double VoiceProcessor::getTailLengthSeconds() const { return 0.0; }
bool VoiceProcessor::acceptsMidi() const { return false; }
bool VoiceProcessor::producesMidi() const { return false; }
bool VoiceProcessor::isMidiEffect() const { return false; }

void VoiceProcessor::reset() {}

juce::AudioProcessorParameter* VoiceProcessor::getBypassParameter() const
{
    return bypassParameter;
}

juce::AudioProcessorEditor* VoiceProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VoiceProcessor::hasEditor() const { return true; }

int VoiceProcessor::getNumPrograms()
{
    return presets.size() + 1;
}

int VoiceProcessor::getCurrentProgram()
{
    return presets.getCurrent();
}

void VoiceProcessor::setCurrentProgram (int index)
{
    loadBuiltInPreset (index);
}

const juce::String VoiceProcessor::getProgramName (int index)
{
    return presets.getProgramName (index);
}

void VoiceProcessor::changeProgramName (int, const juce::String&) {}

bool VoiceProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    return monoOrStereo (in) && monoOrStereo (out) && out.size() >= in.size();
}
