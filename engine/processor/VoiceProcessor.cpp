#include "engine/processor/VoiceProcessor.h"

#include "engine/processor/PieceSplitter.h"
#include "engine/presets/VoicePresets.h"

#include <optional>

namespace
{
std::vector<pelk::Preset> factoryPresetsOf (const BuildConstants& build)
{
    return build.factoryPresets != nullptr ? build.factoryPresets (build) : VoicePresets::make();
}
} // namespace

VoiceProcessor::VoiceProcessor (const BuildConstants& buildConstants)
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      build (buildConstants),
      readers (build.readers()),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout (build, heldValues)),
      presets (apvts, factoryPresetsOf (build))
{
    presets.ignoredIds = { "bypass" };
    resolveChainParameters();

    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter ("bypass"));

    // Hosts read the latency before the first prepareToPlay.
    setLatencySamples (dryDelayLength);

    loudnessTargetIndex = juce::roundToInt (parameterValue ("loudnessTarget"));
    apvts.addParameterListener ("loudnessTarget", this);

    // Started here because the audio thread, which may ask for a program, must not take the timer's lock.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (programPollMilliseconds);
}

VoiceProcessor::~VoiceProcessor()
{
    // A host may destroy its plug-in on a thread of its own while the message thread is in one of
    // its timers (the program poll, the state's flush of changed parameters) or the async update:
    // holding the message thread waits for that callback and keeps the next one from starting until
    // the last member is gone (the hold is released by the first base, destroyed last).
    if (! onMessageThread() && ! juce::MessageManager::getInstanceWithoutCreating()->currentThreadHasLockedMessageManager())
        messageThreadHeld.emplace();

    stopTimer();
    apvts.removeParameterListener ("loudnessTarget", this);
    cancelPendingUpdate();
}

bool VoiceProcessor::onMessageThread() noexcept
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

VoiceProcessor::ParameterSource VoiceProcessor::parameterSource (const char* id) const noexcept
{
    ParameterSource source;
    source.raw = apvts.getRawParameterValue (id);

    if (source.raw == nullptr)
    {
        for (const auto& held : heldValues)
        {
            if (held.id == id)
            {
                source.held = held.value;
                break;
            }
        }
    }

    return source;
}

const juce::String VoiceProcessor::getName() const
{
    return build.pluginName;
}

void VoiceProcessor::releaseResources() {}

void VoiceProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    hostBypassed = false;
    processPieces (buffer);
}

void VoiceProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    hostBypassed = true;
    processPieces (buffer);
}

void VoiceProcessor::processPieces (juce::AudioBuffer<float>& buffer) noexcept
{
    forEachPiece (buffer, dryBuffer.getNumSamples(), [this] (juce::AudioBuffer<float>& piece) { processPiece (piece); });
}

double VoiceProcessor::getTailLengthSeconds() const { return 0.0; }
bool VoiceProcessor::acceptsMidi() const { return false; }
bool VoiceProcessor::producesMidi() const { return false; }
bool VoiceProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* VoiceProcessor::getBypassParameter() const
{
    // JUCE's LV2 wrapper sets the host's bypass parameter from lv2:enabled at the start of every
    // block, which would undo any other change of "bypass" (the editor's, the host's automation, a
    // restored state's) and report one to the host on every block. Without one it calls
    // processBlockBypassed while the host has the plug-in disabled, and "bypass" stays the
    // editor's and the host's to set.
    return wrapperType == wrapperType_LV2 ? nullptr : bypassParameter;
}

juce::AudioProcessorEditor* VoiceProcessor::createEditor()
{
    if (build.createEditor != nullptr)
        return build.createEditor (*this);

    return new juce::GenericAudioProcessorEditor (*this);
}

bool VoiceProcessor::hasEditor() const { return true; }

int VoiceProcessor::getNumPrograms()
{
    return presets.size() + 1;
}

int VoiceProcessor::getCurrentProgram()
{
    // What the host asked for last counts as chosen, loaded or not, so that a host comparing its
    // request with this answer does not ask again.
    const auto pending = requestedProgram.load();

    if (pending >= 0)
        return pending;

    if (! onMessageThread())
        return loadedProgram.load();

    const juce::ScopedLock lock (programLock);
    loadedProgram = presets.getCurrent();
    return loadedProgram.load();
}

void VoiceProcessor::setCurrentProgram (int index)
{
    index = juce::jlimit (0, presets.size(), index);

    if (! onMessageThread() && ! loadsProgramsOnTheHostsThread())
    {
        requestedProgram = index;
        return;
    }

    // Editors and the state's timer read the state on the message thread: it waits while another
    // thread changes the state.
    std::optional<juce::MessageManagerLock> heldForTheLoad;

    if (! onMessageThread())
        heldForTheLoad.emplace();

    // A program chosen here supersedes one still waiting.
    requestedProgram = -1;
    loadProgram (index);
}

void VoiceProcessor::loadProgram (int index)
{
    const juce::ScopedLock lock (programLock);

    // A host whose own view of the parameters is fed by the plug-in's editor side (JUCE's VST3 host,
    // with no editor open) re-reads the values only when told that the program changed.
    if (loadBuiltInPreset (index))
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));

    loadedProgram = presets.getCurrent();

    if (hostLearnsValuesFromChanges())
        announceParameterValues();
}

void VoiceProcessor::timerCallback()
{
    if (requestedProgram.load() < 0)
        return;

    // Read again under the lock: a state restored meanwhile has withdrawn the request.
    const juce::ScopedLock lock (programLock);
    auto program = requestedProgram.load();

    if (program < 0)
        return;

    loadProgram (program);

    // Cleared only if no other request came in meanwhile, which the next tick loads.
    requestedProgram.compare_exchange_strong (program, -1);
}

void VoiceProcessor::announceParameterValues()
{
    // Each parameter's listeners hear the value it has; JUCE's own listeners pass on only values
    // that differ from what they hold, the LV2 wrapper every one to its host with its next block.
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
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
