/*
 * The plug-in's audio processor builds its parameter tree and presets and reports a fixed latency
 * of dryDelayLength samples. It runs each host block through processPiece, passing the dry
 * buffer's sample count to forEachPiece. processPiece copies a mono input to both sides and
 * measures input peaks. While their displays are open, it also feeds the editor and stage-view
 * FIFOs. It then delays the signal through a ring whose index carries over from call to call and
 * publishes peak meters. The program count is one more than the preset list's size.
 */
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

    // The pointer is null when the parameter is missing or is not an AudioParameterBool, and
    // getBypassParameter then returns null.
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter ("bypass"));

    // Hosts read the latency before the first prepareToPlay.
    setLatencySamples (dryDelayLength);

    // Takes the current value rounded to an integer, then registers for later changes; the
    // destructor removes the listener.
    loudnessTargetIndex = juce::roundToInt (parameterValue ("loudnessTarget"));
    apvts.addParameterListener ("loudnessTarget", this);
}

VoiceProcessor::~VoiceProcessor()
{
    apvts.removeParameterListener ("loudnessTarget", this);
    // Drops any asynchronous update still queued, so none runs after destruction.
    cancelPendingUpdate();
}

const juce::String VoiceProcessor::getName() const
{
    return build.pluginName;
}

void VoiceProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    // jmax turns a negative block size into 0; processBlock passes this buffer's sample count to
    // forEachPiece.
    dryBuffer.setSize (2, juce::jmax (0, samplesPerBlock));

    // With the ring cleared, output after a prepare starts with dryDelayLength samples of silence.
    for (auto& frame : dryDelay)
        frame = {};

    dryDelayIndex = 0;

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
    const juce::ScopedNoDenormals noDenormals;
    // Caps the count at two, and at what the piece and the output bus each have.
    const auto numChannels = juce::jmin (piece.getNumChannels(), getMainBusNumOutputChannels(), 2);
    const auto numSamples = piece.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    // A mono input feeding a stereo output is heard on both sides.
    if (getMainBusNumInputChannels() == 1 && numChannels == 2)
        piece.copyFrom (1, 0, piece, 0, 0, numSamples);

    // Each flag is read once, so the feeds stay consistent within the piece even if a display
    // opens or closes meanwhile.
    const auto feedEditor = editorOpen.load();
    const auto feedStageView = stageViewOpen.load();

    if (feedStageView)
        inputFifo.push (piece);

    PieceMeters meters;

    // The after-input peak is the input peak, because nothing changes the signal before it is
    // measured.
    for (int channel = 0; channel < numChannels; ++channel)
        meters.inputPeak[channel] = meters.afterInputPeak[channel] = piece.getMagnitude (channel, 0, numSamples);

    // The stages pass the voice through unchanged, so both displays see the input.
    if (feedEditor)
    {
        deEsserFifo.push (piece);
        eqFifo.push (piece);
    }

    // The output is delayed by the reported latency, so hosts line it up with other tracks.
    auto* left = piece.getWritePointer (0);
    // With one channel, right points at the same samples as left: the frame then holds the same
    // value twice and writes it back twice, so the result is unchanged.
    auto* right = piece.getWritePointer (numChannels - 1);

    for (int i = 0; i < numSamples; ++i)
    {
        auto& frame = dryDelay[(size_t) dryDelayIndex];
        const auto delayedLeft = frame[0];
        const auto delayedRight = frame[1];
        frame = { left[i], right[i] };
        // dryDelayIndex persists between calls, so each sample comes out dryDelayLength samples
        // later, even across piece and block boundaries.
        dryDelayIndex = (dryDelayIndex + 1) % dryDelayLength;

        left[i] = delayedLeft;
        right[i] = delayedRight;
    }

    // These peaks are measured after the delay, so they describe audio that entered up to
    // dryDelayLength samples earlier.
    for (int channel = 0; channel < numChannels; ++channel)
        meters.outputPeak[channel] = piece.getMagnitude (channel, 0, numSamples);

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
    // The host's index is passed on to loadBuiltInPreset unchanged.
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

    // Mono in with stereo out is accepted, and processPiece copies it to both sides; stereo in
    // with mono out is refused.
    return monoOrStereo (in) && monoOrStereo (out) && out.size() >= in.size();
}
