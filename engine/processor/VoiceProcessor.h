#pragma once

#include "engine/processor/AudioFifo.h"
#include "engine/processor/BuildConstants.h"
#include "engine/input/Clarify.h"
#include "engine/input/ColourStage.h"
#include "engine/dynamics/Compressor.h"
#include "engine/tone/DeEsser.h"
#include "engine/tone/Equaliser.h"
#include "engine/dynamics/Expander.h"
#include "engine/loudness/InterSamplePeak.h"
#include "engine/dynamics/Limiter.h"
#include "engine/processor/PairDelay.h"
#include "engine/loudness/LoudnessCheck.h"
#include "engine/loudness/LoudnessMeter.h"
#include "engine/loudness/LoudnessRide.h"
#include "engine/loudness/LoudnessStage.h"
#include "engine/presets/PresetList.h"
#include "engine/tone/Svf.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

// What holds the message thread while a processor is taken down on another thread. The first base
// of the processor, so that it goes last: the hold lasts until every member and base is gone.
struct MessageThreadHold
{
    std::optional<juce::MessageManagerLock> messageThreadHeld;
};

// The one audio processor of every deliverable: the whole voice chain, its parameters, state,
// programs, stage order and the meters and sample rings the editors read.
class VoiceProcessor : private MessageThreadHold,
                       public juce::AudioProcessor,
                       public juce::AudioProcessorValueTreeState::Listener,
                       public juce::AsyncUpdater,
                       private juce::Timer
{
public:
    // A parameter the build keeps inside the processor instead of exposing it to the host.
    struct HeldValue
    {
        juce::String id;
        float value;
    };

    // One editor tick's view of the meters: peak-holds since the previous tick, the rest as they stand.
    struct MeterReadings
    {
        float inputPeak[2] { 0.0f, 0.0f };
        float afterInputPeak[2] { 0.0f, 0.0f };
        float outputPeak[2] { 0.0f, 0.0f };
        float gainReduction[5] { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        float clarifyCut = 0.0f;
        float limiterOver = -100.0f;
        float shortTermLufs = -100.0f;
        float integratedLufs = -100.0f;
        float ridingLufs = -100.0f;
        float autoGainDb = 0.0f;
        float truePeakDb = -100.0f;
        bool holding = false;
        bool peaksAtCeiling = false;
        bool recordingHold = false;
        float ceilingDb = -1.0f;
        float measuredSeconds = 0.0f;
        bool checkRunning = false;
        float checkRmsDb = -100.0f;
        float checkNoiseDb = -100.0f;
        float checkSeconds = 0.0f;
    };

    // What one processing piece measured, handed to the meter mailbox at the end of the piece.
    struct PieceMeters
    {
        float inputPeak[2] {};
        float afterInputPeak[2] {};
        float outputPeak[2] {};
        float gainReduction[5] {};
        float clarifyCut = 0.0f;
        float clarifyBandCuts[4] {};
    };

    explicit VoiceProcessor (const BuildConstants& buildConstants);
    ~VoiceProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // What a host without a bypass parameter of ours calls while it has the plug-in bypassed: the
    // chain's own bypass, with its crossfade to the dry signal delayed by the reported latency.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (const BuildConstants& buildConstants,
                                                                                      std::vector<HeldValue>& held);

    // Plug-in builds: exposes the parameters the build's rule picks (the stage's own and "bypass"),
    // holds every other one.
    static void routeParameter (const BuildConstants& buildConstants,
                                juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                std::vector<HeldValue>& held,
                                std::unique_ptr<juce::RangedAudioParameter> parameter);

    // The plain value of a parameter: exposed, else held, else 0. Lock-free; any thread.
    float parameterValue (const char* id) const noexcept { return parameterSource (id).get(); }

    // A parameter as the engine reads it, resolved once: the exposed parameter's value, else the
    // build's held value, else 0 (the same answer as parameterValue, without the lookup).
    struct ParameterSource
    {
        const std::atomic<float>* raw = nullptr;
        float held = 0.0f;

        float get() const noexcept { return raw != nullptr ? raw->load (std::memory_order_relaxed) : held; }
    };

    ParameterSource parameterSource (const char* id) const noexcept;

    void setOrder (const std::array<int, 5>& order);

    std::array<int, 5> getOrder() const noexcept
    {
        const auto word = packedOrder.load();
        return { word & 7, (word >> 3) & 7, (word >> 6) & 7, (word >> 9) & 7, (word >> 12) & 7 };
    }

    static int packOrder (const std::array<int, 5>& order) noexcept
    {
        return order[0] | order[1] << 3 | order[2] << 6 | order[3] << 9 | order[4] << 12;
    }

    static constexpr std::array<int, 5> defaultOrder { 0, 1, 2, 3, 4 };

    float getLoudnessTarget() const;

    // Loads factory program index (0 "Default"); true when that changed a parameter, the order or the program.
    bool loadBuiltInPreset (int index);

    // The program a host chose off the message thread that the message thread has not loaded yet; -1
    // when there is none.
    int pendingProgram() const noexcept { return requestedProgram.load(); }

    MeterReadings takeMeterReadings() noexcept;

    // Audio thread, end of a piece: raises the peak-holds and, while the stage view is open, its readings.
    void publishMeters (const PieceMeters& piece, int numChannels) noexcept;

    const BuildConstants build;
    // What this build's editors read: the audio thread measures, captures and publishes nothing else.
    const BuildConstants::Readers readers;

    std::vector<std::pair<const char*, bool>> soloSaved;

    pelk::AudioFifo eqFifo { fifoCapacity };
    pelk::AudioFifo deEsserFifo { fifoCapacity };
    pelk::AudioFifo inputFifo { fifoCapacity };
    pelk::AudioFifo outputFifo { fifoCapacity };

    std::vector<HeldValue> heldValues;
    juce::AudioProcessorValueTreeState apvts;
    pelk::PresetList presets;
    juce::AudioParameterBool* bypassParameter = nullptr;

    std::atomic<bool> measureArmed { false };
    std::atomic<bool> baseActive { false };
    std::atomic<bool> resetIntegrated { false };
    std::atomic<bool> checkRunning { false };
    std::atomic<bool> resetCheck { false };
    std::atomic<float> loudnessBase { 0.0f };
    std::atomic<bool> hasApplied { false };
    float lastApplyGain = 0.0f;
    float lastApplyLufs = 0.0f;

    std::atomic<float> shortTermLufs { -100.0f };
    std::atomic<float> integratedLufs { -100.0f };
    std::atomic<float> ridingLufs { -100.0f };
    std::atomic<float> autoGainDb { 0.0f };
    std::atomic<float> truePeakDb { -100.0f };
    std::atomic<float> checkRmsDb { -100.0f };
    std::atomic<float> checkNoiseDb { -100.0f };
    std::atomic<float> checkSeconds { 0.0f };
    std::atomic<bool> holding { false };
    std::atomic<bool> peaksAtCeiling { false };
    std::atomic<bool> recordingHold { false };

    std::atomic<int> loudnessTargetIndex { -1 };
    std::atomic<bool> ceilingRequest { false };
    // Read by the parameter listener, which may run on any thread.
    std::atomic<bool> restoring { false };
    // Every state restore takes the next number; the latest change of the loudness target carries
    // the number of the restore that made it, or 0 when something else made it. An editor may hear
    // of a change after the restore has ended (parameter attachments deliver other threads' changes
    // later), and reads this to leave a restored target's ceiling alone.
    std::atomic<int> restoreCount { 0 };
    std::atomic<int> targetRestore { 0 };

    bool targetSetByRestore() const noexcept { return restoring.load() || targetRestore.load() != 0; }
    std::atomic<float> measuredSeconds { 0.0f };

    int orderInUse[5] { 0, 1, 2, 3, 4 };
    std::atomic<int> packedOrder { packOrder (defaultOrder) };
    float orderFade = 1.0f;

    std::atomic<bool> editorOpen { false };
    std::atomic<bool> stageViewOpen { false };
    std::atomic<float> viewGainReduction[5] {};
    std::atomic<float> viewClarifyCut[4] {};
    std::atomic<float> viewInputPeak { 0.0f };
    std::atomic<float> viewOutputPeak { 0.0f };

    juce::AudioBuffer<float> dryBuffer;
    // Room for the longest latency: the 32-sample look-ahead plus up to 16 of oversampling.
    Voice::PairDelay<48> dryDelay;
    int dryDelayLength = 32;
    double sampleRate = 44100.0;

    std::atomic<float> inputPeak[2] {};
    std::atomic<float> afterInputPeak[2] {};
    std::atomic<float> outputPeak[2] {};
    std::atomic<float> gainReduction[5] {};
    std::atomic<float> clarifyCut { 0.0f };
    std::atomic<float> limiterOver { -100.0f };

    static constexpr int fifoCapacity = 32768;

    // Reorderable stage indices, as stored in the stage order.
    enum StageIndex
    {
        deEsserStage = 0,
        expanderStage = 1,
        compressorStage = 2,
        eqStage = 3,
        limiterStage = 4
    };

    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using GainRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    // The audio path, in chain order.
    Voice::Clarify clarify;
    Voice::ColourStage colour;
    Voice::DeEsser deEsser;
    Voice::Expander expander;
    Voice::Compressor compressor;
    Voice::Equaliser eq;
    Voice::Limiter limiter;
    Voice::Svf phaseAlignFilter[2];
    bool phaseAlignClear = true;

    // The expander's and compressor's settings as last handed to them: working out their
    // coefficients again for the same five values is a good part of a block with nothing to do.
    using DynamicsSettings = std::array<float, 5>;
    std::optional<DynamicsSettings> expanderSettings, compressorSettings;

    LinearRamp inputOnRamp, outputOnRamp, listenRamp, phaseAlignRamp, loudnessOnRamp, bypassRamp;
    LinearRamp stageOnRamp[5];
    GainRamp trimGain, outputGain;

    bool stageActive[5] {};
    bool inputActive = false;

    juce::AudioBuffer<float> preStageBuffer;
    std::vector<float> eqCapture, deEsserCapture;

    // Tests only: every piece takes the pair-by-pair route through the stages and the output
    // section, the reference for the block routes.
    bool pairByPairOnly = false;

    // Stands in for the input stage's L-sample delay while the stage is skipped, so the latency
    // stays true in every mode.
    Voice::PairDelay<16> inputDelay;

private:
    // Hosts change programs from their own threads (a VST3 host through its program parameter, an LV2
    // host by restoring a preset), the audio thread among them. The request waits in an atomic and
    // the message thread loads it, so parameter changes and the program-change notice reach the host
    // the way its own edits do, in order; an LV2 host's is loaded in its own call (below).
    void timerCallback() override;
    void loadProgram (int index);
    // Each parameter a program sets (the others take their defaults), with its normalised value.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> programTargets (int index) const;
    // A copy of the state as it will stand once program index is loaded.
    juce::ValueTree stateWithProgram (int index);
    static bool onMessageThread() noexcept;

    static constexpr int programPollMilliseconds = 20;
    std::atomic<int> requestedProgram { -1 };
    // JUCE's LV2 wrapper tells its host a parameter's value only when that parameter's listeners
    // fire: the host starts out knowing none, and after a restored state or a program it would still
    // not know those that kept their value. They are fired for every parameter at those moments, on
    // the thread doing the work: the wrapper drops its listener without telling the processor, on a
    // host thread kept apart from preparing and restoring, so a call left for later could reach it
    // deleted.
    bool hostLearnsValuesFromChanges() const noexcept { return wrapperType == wrapperType_LV2; }
    // JUCE's LV2 wrapper chooses a program only within the host's restore of a state, which LV2
    // keeps apart from the audio thread and from the instance's destruction. The program is loaded
    // there, as a restored state is, so that the wrapper hears the new values on that thread: heard
    // later from the message thread, a notice could reach the wrapper's parameter listener while the
    // host deletes the instance on its own thread (the wrapper drops that listener before the
    // processor, whose destructor is too late to hold the message thread back).
    bool loadsProgramsOnTheHostsThread() const noexcept { return wrapperType == wrapperType_LV2; }
    void announceParameterValues();
    // The program in use as the message thread last saw it, for hosts asking from elsewhere.
    std::atomic<int> loadedProgram { 0 };
    // Held around a load, a save and a restore; never on the audio thread.
    juce::CriticalSection programLock;

    // Everything the chain reads once per piece, resolved at construction.
    std::vector<ParameterSource> chainParameters;
    void resolveChainParameters();
    float chainValue (int index) const noexcept { return chainParameters[(size_t) index].get(); }

    void processPieces (juce::AudioBuffer<float>& buffer) noexcept;
    void processPiece (juce::AudioBuffer<float>& piece) noexcept;
    // The host has the plug-in bypassed through its own switch (processBlockBypassed); the chain
    // then bypasses as for "bypass". Audio thread only.
    bool hostBypassed = false;
    void updateStageSettings() noexcept;
    void runInputStage (juce::AudioBuffer<float>& piece, int numChannels, int numSamples) noexcept;
    void delayLikeInputStage (juce::AudioBuffer<float>& piece, int numChannels, int numSamples) noexcept;

    // Resets a stage that was off before it runs again.
    void activateStage (int stage) noexcept;
    // The reorderable stages over a piece, in place on left and right (two distinct buffers). The
    // block route serves pieces in which nothing fades; the pair route follows every ramp and
    // writes each sample's order fade into fades.
    bool stagesSettled() const noexcept;
    void runStagesInBlocks (float* left, float* right, int numSamples, PieceMeters& meters) noexcept;
    void runStagesPairByPair (float* left, float* right, float* fades, int numSamples, const std::array<int, 5>& newOrder,
                              PieceMeters& meters) noexcept;
    // This piece's captures for the editors' analysis FIFOs.
    bool captureEq = false;
    bool captureDeEsser = false;
    // Nothing has changed this piece's samples since they were cleared of NaNs and infinities
    // (the input stage and every stage skipped), so they are still finite.
    bool pieceUntouched = false;
    // The input's stand-in delay is left to the idle loudness stage, which takes it with its own.
    bool inputDelayDeferred = false;
    // Whether the rest of the piece's route, from after the input stage, only delays the samples
    // and ends in the idle loudness stage, with nothing reading them on the way.
    bool onlyDelaysFollow (int numSamples) const noexcept;
    // Listen, output level, phase align, gain, loudness, dry delay and bypass; fades null means
    // the order fade is settled.
    void runOutputSection (float* left, float* right, const float* fades, int numSamples, bool stereo, PieceMeters& meters) noexcept;
    void runSettledOutputSection (float* left, float* right, const float* fades, int numSamples, bool stereo) noexcept;
    // The output level's share of the gain while the output ramps stand still.
    float settledLevelShare() const noexcept;

    // Rows of chainScratch.
    enum ScratchRow
    {
        secondChannelRow,
        bandLeftRow,
        bandRightRow,
        fadeRow,
        scratchRows
    };

    // The second channel of a mono piece (every stage works on two), the de-esser's top end for
    // its listen switch, and the order fade per sample.
    juce::AudioBuffer<float> chainScratch;

    // The loudness stage's side of the chain.
    struct LoudnessAdvance
    {
        float onRamp;
        float mixWeight;
    };

    void prepareLoudness (int samplesPerBlock);
    void settleLoudnessRamps() noexcept;
    void settleLoudnessGain() noexcept;
    void resetLoudness() noexcept;
    void readTransport() noexcept;
    void updateLoudness() noexcept;
    LoudnessAdvance advanceLoudnessGain() noexcept;
    void processLoudness (float& left, float& right, bool stereo) noexcept;
    // The output's true peak and the loudness check, one pair after the ceiling.
    void measureTruePeakAndCheck (float left, float right, bool stereo) noexcept;
    // Whether the loudness stage is on, measuring and its switch ramps stand still, so a piece can
    // go through runSettledLoudness.
    bool loudnessSettled() const noexcept;
    // The final gain and processLoudness over a piece, as the per-sample path does them, in passes.
    void runSettledLoudness (float* left, float* right, const float* fades, float levelShare, int numSamples, bool stereo) noexcept;
    // Whether the loudness stage is off, settled and done releasing, so that a piece only has to go
    // through its look-ahead delay (runIdleLoudness).
    bool loudnessIdle() const noexcept;
    // The final gain and the idle loudness stage over a piece, as the per-sample path does them.
    void runIdleLoudness (float* left, float* right, const float* fades, float levelShare, int numSamples) noexcept;
    void publishLoudnessReadings() noexcept;

    // Loudness stage state.
    Voice::LoudnessStage loudnessStage;
    Voice::LoudnessMeter loudnessMeter;
    Voice::LoudnessCheck loudnessCheck;
    Voice::LoudnessRide loudnessRide;
    Voice::InterSamplePeak meterPeak[2];
    float truePeakMax = 0.0f;
    LinearRamp loudnessGainRamp;
    float gainTargetDb = 0.0f;
    float smoothedGainDb = 0.0f;
    float gainSmoothing = 0.99f;
    float appliedGainDb = 0.0f;
    float appliedGain = 1.0f;
    // This sample's loudnessOnRamp value and the gain's share, for processLoudness.
    float loudnessOnValue = 0.0f;
    float loudnessMixWeight = 0.0f;
    int lastMode = -1;
    float lastTarget = 0.0f;
    float lastCeiling = 0.0f;
    double preCeilingSum = 0.0;
    double postCeilingSum = 0.0;
    // The measurement ran on the previous sample; false restarts it.
    bool measuring = false;
    bool hostRecording = false;
    bool heldForRecording = false;
    bool hostActive = true;
    bool lastNonRealtime = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceProcessor)
};
