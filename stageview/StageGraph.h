#pragma once

#include "stageview/StageAnalyser.h"

#include "components/EqDots.h"
#include "engine/parameters/ChainParameters.h"
#include "engine/processor/VoiceProcessor.h"
#include "engine/tone/Equaliser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The large graph of the stage view: the spectra before and after the chain with a held peak of the
// output, over the tone of the chain. It owns the analysis state the view's frame update fills and
// a cache of the stage settings it and the cards draw. While it exists the processor feeds the
// stage-view rings and readings. Message thread only.
class StageGraph : public juce::Component
{
public:
    static constexpr int numBands = StageAnalyser::numBands;
    static constexpr int takeBlock = 4096;
    using Shape = std::array<float, numBands>;

    // A stage of the tone curve: its light, tag, colour, and whether it only changes the level.
    struct StageCurve
    {
        int light;
        const char* name;
        juce::Colour colour;
        bool isLevel;
    };

    explicit StageGraph (VoiceProcessor&);
    ~StageGraph() override;

    // Moves every sample waiting in the ring into the analyser's history, in blocks of takeBlock;
    // true when at least one arrived.
    bool take (pelk::AudioFifo& fifo, StageAnalyser& analyser);

    // The spectral part of a frame: drains both rings (or feeds zeros once they have been quiet for
    // 0.1 s), analyses, and moves the traces and the peak trace that many seconds on.
    void updateShape (float seconds, double sampleRate);

    // The rest of a frame: takes the processor's stage-view readings, refreshes the settings and
    // moves the stage fades, activities, Clarify cuts, levels and holds that many seconds on.
    void updateStages (float seconds);

    // Refills the settings cache from the parameters.
    void refreshSettings();

    // The combined response of the four Clarify band cuts at a frequency, in dB.
    float clarifyDbAt (float frequency) const;

    // The EQ's response at a frequency from the cached settings, in dB, before its on/off fade.
    float eqDbAt (float frequency) const;

    // A parameter's plain value, read without a lookup.
    float raw (ChainParameter::Index index) const noexcept { return parameters[(size_t) index].get(); }

    // "+2.5", "−3.2" (U+2212), "0.0" within 0.05 of zero.
    static juce::String minus (float value);

    // The six stages of the tone curve, in drawing order.
    static const std::array<StageCurve, 6>& stageCurves();

    // The path of one spectrum trace over bounds: a quadratic segment through the midpoints
    // between band points, from edge to edge; smooth first blurs the bands over three taps.
    juce::Path curve (const Shape& shape, juce::Rectangle<float> bounds, bool smooth) const;

    void paint (juce::Graphics&) override;
    void resized() override;

    VoiceProcessor& processor;
    StageAnalyser inputAnalyser;
    StageAnalyser outputAnalyser;
    Shape inputShape;
    Shape outputShape;
    float takeBuffer[takeBlock] {};
    float silence[takeBlock] {};
    float idleSeconds = 0.0f;
    Voice::Equaliser::Band eqBands[3];
    bool highPassOn = false;
    float highPassFrequency = 80.0f;
    float deEsserFrequency = 5000.0f;
    float clarifyAmount = 0.0f;
    float stageAmounts[6] {};
    float stageActivity[6] {};
    float clarifyCuts[4] {};
    float limiterHoldAge = 0.0f;
    float inputLevel = -100.0f, outputLevel = -100.0f;
    int selectedLight = -1;
    int hoveredLight = -1;
    float inputPeakHold = -100.0f, inputPeakAge = 0.0f, outputPeakHold = -100.0f, outputPeakAge = 0.0f;
    Shape peakShape;
    float peakAge[numBands] {};
    float hoverFrequency = 0.0f;
    bool fine = true;
    EqDots dots;
    int hoverDot = -1;
    juce::Point<float> grabOffset;
    juce::Image background;
    float backgroundScale = 0.0f;

private:
    std::array<VoiceProcessor::ParameterSource, ChainParameter::count> parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageGraph)
};
