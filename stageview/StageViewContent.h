#pragma once

#include "kit/CachedDrawing.h"
#include "stageview/CachedPicture.h"
#include "stageview/StageGraph.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class VoiceProcessor;

// Everything in the stage-view window: a header with the title and the SOLO pill, the graph, a
// level column with the input and output meters and the dynamics thresholds, and seven cards in
// processing order (INPUT, the five movable stages, OUTPUT), each with a small plot of what its
// stage does and a readout. Clicking a card solos its light in the view; hovering highlights it.
// Once per display frame it brings the analysis and the meters up to date.
class StageViewContent : public juce::Component
{
public:
    // A card's identity: its name, colour and light (-1 for OUTPUT).
    struct CardInfo
    {
        const char* name;
        juce::Colour colour;
        int light;
    };

    // Card values: -1 INPUT, 0..4 a movable stage by stage index, 5 OUTPUT.
    static constexpr int inputCard = -1, outputCard = 5;

    explicit StageViewContent (VoiceProcessor&);
    ~StageViewContent() override;

    // One display frame at that time in milliseconds (the high-resolution counter's): drains the
    // rings, analyses, takes the stage-view readings, moves the fades, activities, levels and
    // holds on, and repaints the graph, the level column and the cards when any of what they draw
    // moved by more than 0.001 since they were last drawn; true when it repainted.
    bool frame (double nowMs);

    // Takes the processor's present stage order for the cards; repaints when it changed.
    void refreshCards();

    // The light of the card under the point, -1 for OUTPUT and outside the cards.
    int lightForCardAt (juce::Point<int> point) const;

    // "−3.2 dB", "0.0 dB" within 0.05 of zero, "5.0 dB": one decimal, U+2212 for the minus, no "+".
    static juce::String dbText (float dB);

    static CardInfo cardInfo (int card);

    // Tops of the threshold labels beside the level column for marks at these heights (ascending),
    // on a scale from y0 that many pixels high: each at least 24 px under the one before, none
    // below the scale's foot, none above its top.
    static std::array<float, 3> markLabelTops (const std::array<float, 3>& markYs, float y0, float span);

    // The footer readout of a card: "OFF" while its stage is off (OUTPUT: while "outputOn" is).
    juce::String readoutFor (int card) const;

    // The plot of a card in that area: between its title and footer rows, inside its recess.
    static juce::Rectangle<float> plotArea (juce::Rectangle<float> card);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    VoiceProcessor& processor;
    std::array<int, 7> cards;
    StageGraph graph;
    juce::VBlankAttachment vblank;
    double lastFrameMs = 0.0;
    juce::Rectangle<int> headerArea, soloArea, graphArea, levelArea, cardsArea;
    std::array<juce::Rectangle<int>, 7> cardAreas;

private:
    // Every value a frame can move that the view draws, into a list; and whether two such lists
    // differ visibly.
    void collectShown (std::vector<float>& into) const;
    static bool movedVisibly (const std::vector<float>& now, const std::vector<float>& drawn);

    static std::array<int, 7> cardsFor (const std::array<int, 5>& order);
    static const CardInfo& stageInfo (int stage);

    int highlight() const noexcept;
    void drawLevelColumn (juce::Graphics&, juce::Rectangle<float> area) const;
    static void drawLevelScale (juce::Graphics&, juce::Rectangle<float> area);
    // A card's still part (divider, highlight, title, recess, the plot's marks and law, the footer's
    // label) or what moves over it (the plot's curve, dot or bars, the readout).
    enum class Layer
    {
        still,
        moving
    };

    // The card at a position (0 the leftmost, which has no divider).
    void drawCard (juce::Graphics&, juce::Rectangle<float> area, int card, size_t position, Layer) const;
    // A card's plot: its bars, transfer law or response, by card.
    void drawPlot (juce::Graphics&, juce::Rectangle<float> plot, int card, juce::Colour curveColour, Layer) const;
    void drawResponse (juce::Graphics&, juce::Rectangle<float> plot, int card, juce::Colour colour,
                       juce::Colour curveColour, Layer) const;
    void drawTransfer (juce::Graphics&, juce::Rectangle<float> plot, int light, juce::Colour colour,
                       juce::Colour curveColour, Layer) const;
    void drawOutputBars (juce::Graphics&, juce::Rectangle<float> plot, juce::Colour colour,
                         juce::Colour curveColour, Layer) const;
    // A summary of all the still part of the card at a position depends on.
    juce::uint64 stillKey (size_t position) const;
    // Whether the footer has room for the label beside the readout.
    bool showsLabel (int card, juce::Rectangle<float> area) const;
    static const char* footerLabel (int card);
    juce::String cardReadout (int card) const;
    bool isOn (int card) const;
    void selectionChanged();

    // Scratch for the card plots, reused so a paint does not build them anew.
    mutable juce::Path scratch, scratchFill;
    // The level column's scale and the cards' plot recesses never change between frames.
    mutable CachedPicture levelScale;
    mutable std::array<CachedPicture, 7> cardRecesses;
    // Each card's still part over the panel, as drawn.
    std::array<qvl::CachedDrawing, 7> cardStills { qvl::CachedDrawing (true), qvl::CachedDrawing (true), qvl::CachedDrawing (true),
                                                   qvl::CachedDrawing (true), qvl::CachedDrawing (true), qvl::CachedDrawing (true),
                                                   qvl::CachedDrawing (true) };
    // What the last repaint drew, and this frame's values; kept so a frame allocates nothing.
    std::vector<float> lastShown, framesShown;
    // Each card's still key when a frame last repainted it: a frame repaints a card whole only
    // when its key moved since.
    std::array<juce::uint64, 7> framedStillKeys {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageViewContent)
};
