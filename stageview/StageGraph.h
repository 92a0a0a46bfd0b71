#pragma once

#include "stageview/StageAnalyser.h"
#include "stageview/TraceCanvas.h"

#include "components/EqDots.h"
#include "engine/parameters/ChainParameters.h"
#include "engine/processor/VoiceProcessor.h"
#include "engine/tone/Equaliser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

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

    // What a stage contributes to the tone at a frequency, in dB, by light: the Clarify cuts, the
    // EQ at its on/off fade, the de-esser's present reduction above its frequency, or a dynamics
    // stage's present reduction at every frequency. Each from the engine's own response.
    float stageDbAt (int light, float frequency) const;

    // The combined response of the four Clarify band cuts at a frequency, in dB.
    float clarifyDbAt (float frequency) const;

    // The deepest Clarify cut between 120 and 800 Hz, in dB (0 or more).
    float deepestClarifyCut() const;

    // The EQ's response at a frequency from the cached settings, in dB, before its on/off fade.
    float eqDbAt (float frequency) const;

    // A parameter's plain value, read without a lookup.
    float raw (ChainParameter::Index index) const noexcept { return parameters[(size_t) index].get(); }

    // "+2.5", "−3.2" (U+2212), "0.0" within 0.05 of zero.
    static juce::String minus (float value);

    // The hover readout's frequency: "440 Hz" under 1 kHz, "1.23 kHz", "12.3 kHz" from 10 kHz.
    static juce::String frequencyText (float hz);

    // The VOICE OUT trace at a frequency, between the two nearest bands; the end bands outside them.
    float outputLevelAt (float hz) const;

    // The six stages of the tone curve, in drawing order.
    static const std::array<StageCurve, 6>& stageCurves();

    // The light a card focuses: the hovered card's, else the clicked card's; -1 none.
    int focusedLight() const noexcept { return hoveredLight >= 0 ? hoveredLight : selectedLight; }

    // The path of one spectrum trace over bounds: a quadratic segment through the midpoints
    // between band points, from edge to edge; smooth first blurs the bands over three taps.
    juce::Path curve (const Shape& shape, juce::Rectangle<float> bounds, bool smooth) const;

    // Where EQ dot 0 (low), 1 (mid), 2 (high) or 3 (high-pass) sits in a graph of those bounds: its
    // frequency parameter across (not limited to the plot), the EQ's response there up and down.
    juce::Point<float> eqDotPosition (int dot, juce::Rectangle<float> bounds) const;

    // The EQ dot within 12 px of a position, -1 none; the high-pass dot only while it is on.
    int eqDotAt (juce::Point<float> position) const;

    // A line of the hover readout: a label on the left, a value on the right, in one colour.
    struct Line
    {
        juce::String label, value;
        juce::Colour colour;
    };

    // The readout at a frequency: the frequency, the voice there, each stage that changes it by
    // 0.05 dB or more (only the focused one while a card is focused), and the whole tone while none is.
    std::vector<Line> readoutAt (float hz) const;

    // The readout box and line at hoverFrequency.
    void drawHover (juce::Graphics&, juce::Rectangle<float> bounds);

    // A stage's tag: its text and colour, and the point it labels (the text goes below it or above).
    struct Tag
    {
        juce::String text;
        juce::Colour colour;
        float x = 0.0f, y = 0.0f;
        bool below = true;
    };

    // The tags the last paint drew: those placed by their curves, then the level tags at the left.
    std::vector<Tag> drawnTags() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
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
    // The still picture (recess, grid, scales, legends, and the Clarify zone while it shows), opaque,
    // at backgroundScale pixels per point; a resize drops it.
    juce::Image background;
    float backgroundScale = 0.0f;

private:
    // The tone-shaping stages' values at every 1.5 px across a width, worked out again only when
    // what they depend on changed: most frames move none of them.
    struct ToneCurves
    {
        struct Inputs
        {
            float width = -1.0f;
            Voice::Equaliser::Band bands[3];
            bool highPassOn = false;
            float highPassFrequency = 0.0f, deEsserFrequency = 0.0f, eqAmount = 0.0f, deEsserActivity = 0.0f;
            float clarifyCuts[4] {};
        };

        // Per tone light (Clarify, EQ, de-esser) and for their sum; xs are the sample positions.
        std::vector<float> xs, values[3], combined;
        Inputs inputs;
    };

    bool clarifyZoneShown() const noexcept;
    void updateBackground (float scale, bool zone);
    void drawClarifyText (juce::Graphics&, float width);
    // The spectra, and the stage curves with the combined curve, drawn into the canvas at its scale
    // (canvas pixels per component pixel); the curves' tags are kept for drawTags.
    void drawSpectrum (juce::Rectangle<float> bounds, juce::Point<float> scale);
    void drawStageCurves (juce::Rectangle<float> bounds, juce::Point<float> scale);
    void drawTags (juce::Graphics&, juce::Rectangle<float> bounds);
    void drawDots (juce::Graphics&, juce::Rectangle<float> bounds);
    void drawSwitch (juce::Graphics&);
    void updateToneCurves (float width);
    void buildCurve (juce::Path& path, const Shape& shape, juce::Rectangle<float> bounds, bool smooth) const;
    // The trace of curve() as a line through every canvas pixel column, into line.
    void traceLine (const Shape& shape, juce::Rectangle<float> bounds, bool smooth, juce::Point<float> scale);
    bool inSwitch (juce::Point<float> position) const;

    std::array<VoiceProcessor::ParameterSource, ChainParameter::count> parameters;
    ToneCurves tone;
    bool backgroundZone = false;
    // The moving parts of a frame are drawn over a copy of the background here; the lines and tags
    // are kept from frame to frame, so a frame allocates nothing once they have grown.
    TraceCanvas canvas;
    TraceCanvas::Line line, outputLine;
    std::array<Tag, 6> tagsA, tagsB;
    size_t numTagsA = 0, numTagsB = 0;
    juce::Path markPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageGraph)
};
