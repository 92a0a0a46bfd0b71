/*
 * Lays out and draws the stage view: a header with a solo pill, the StageGraph child, a level
 * column and a strip of seven cards (input, the five movable stages in the processor's order,
 * output). The vblank attachment calls frame on each display frame. frame advances the graph's
 * analysis and stage state, flattens everything the view draws into a vector and compares it with
 * the vector last drawn, and repaints only when some value moved by more than 1e-3. Each card has
 * a still layer, cached in cardStills under a key from stillKey, and a moving layer drawn over it
 * on every repaint. Hover and clicks write hoveredLight and selectedLight into the graph, which
 * both components read.
 */
#include "stageview/StageViewContent.h"

#include "engine/dynamics/LimiterPots.h"
#include "engine/processor/VoiceProcessor.h"
#include "kit/CachedDrawing.h"
#include "kit/Fonts.h"
#include "kit/Palettes.h"
#include "kit/Recess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using P = ChainParameter::Index;
namespace colours = qvl::style::colours;

// Layout: the margin, header, gaps, cards strip and level column, in pixels.
constexpr int margin = 12, headerHeight = 22, soloWidth = 130, gap = 8, cardsHeight = 124, levelWidth = 112;
// How far what moves over a card's plot or footer may reach beyond it: the dot's ring, a stroke's edge, a glyph's.
constexpr int plotOverhang = 6, footerOverhang = 2;
// Input, the five movable stages and output, the same seven that cardsFor returns.
constexpr int numCards = 7;
// Indices into stageInfo's table (DE-ESSER at 0, 3-BAND EQ at 3); cards holds these indices for
// the movable stages, so a card value compares directly with them.
constexpr int deEsserStage = 0, eqStage = 3;
// A band counts from one 0.1 dB step of its gain; stored steps land a hair either side of 0.1.
constexpr float smallestBandGain = 0.0999f;
// Corner radius shared by the cards' panel and the level column's recess.
constexpr float panelCorner = 2.8f;

// Level scale of the column and the transfer plots: 0 dB at the top, -80 dB at the bottom.
constexpr float scaleRange = 80.0f;

// U+2212, used in place of the hyphen wherever a negative value is printed.
const juce::String minusSign = juce::String::charToString (0x2212);

// The printed font at a height, with extra kerning as a factor of that height.
juce::Font font (float height, float kerning)
{
    return qvl::style::fonts::printed (height, 1).withExtraKerningFactor (kerning);
}

// Clamps alpha to 0..1 before scaling to a byte; for example 0.65 gives roundToInt (165.75) = 166.
juce::Colour withAlpha (juce::Colour colour, float alpha)
{
    const auto byte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
    return colour.withAlpha ((juce::uint8) byte);
}

// Clamps a byte alpha into 0..255, so the scaled alphas worked out by the callers cannot wrap in
// the cast.
juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));
}

// An integer with U+2212 for its minus.
juce::String integerText (int value)
{
    // For example -12 gives "−12" and 6 gives "6".
    return value < 0 ? minusSign + juce::String (-value) : juce::String (value);
}

// Position on the -80..0 dB scale, 0 at -80 dB and below, 80 at 0 dB and above.
float onScale (float v)
{
    // For example -30 dB gives 50, -90 dB gives 0 and +3 dB gives 80.
    return v < -scaleRange ? 0.0f : juce::jmin (v, 0.0f) + scaleRange;
}

// The transfer laws of the dynamics cards, with their thresholds and ratios (limiter: slope).
struct Law
{
    // Light 0 is the expander, 1 the compressor and 2 the limiter, as drawTransfer builds them;
    // range is read only by the expander's law.
    int light;
    float threshold, ratio, range;

    // Output level for an input level v in dB. Expander: t = -40, ratio 2, range 20 maps -50 to
    // -50 - min (10, 20) = -60, and -70 to -70 - 20 = -90 once the range caps the cut. Compressor:
    // t = -20, ratio 4 maps -8 to -20 + 12 / 4 = -17. Limiter: the ratio is a slope, so slope 1
    // holds everything above t at t.
    float out (float v) const
    {
        if (light == 0)
            return v >= threshold ? v : v - juce::jmin ((threshold - v) * (ratio - 1.0f), range);

        if (light == 1)
            return v > threshold ? threshold + (v - threshold) / ratio : v;

        return v - juce::jmax (v - threshold, 0.0f) * ratio;
    }
};

// A card's rows: title, footer and the plot's recess between them.
struct CardRows
{
    juce::Rectangle<float> title, footer, box;
};

// Each removal is capped at what is left, so a card too small for its rows gets empty rows rather
// than negative ones. For a 124 px card the inner height is 112: title 14, footer 14, gaps of 5
// and 4, leaving a 75 px box.
CardRows rows (juce::Rectangle<float> card)
{
    auto inner = card.reduced (8.0f, 6.0f);
    inner.setSize (juce::jmax (0.0f, inner.getWidth()), juce::jmax (0.0f, inner.getHeight()));

    CardRows r;
    r.title = inner.removeFromTop (juce::jmin (14.0f, inner.getHeight()));
    r.footer = inner.removeFromBottom (juce::jmin (14.0f, inner.getHeight()));
    inner.removeFromTop (juce::jmin (5.0f, inner.getHeight()));
    inner.removeFromBottom (juce::jmin (4.0f, inner.getHeight()));
    r.box = inner;
    return r;
}

// Response plots: the range in dB and the frequency span.
struct ResponseScale
{
    // top and bottom are the plot's dB range; the frequency at a fraction t across is lowHz *
    // spanRatio^t, so 20 Hz with a ratio of 1000 spans 20 Hz to 20 kHz.
    float top, bottom, lowHz, spanRatio;
};
} // namespace

// The cards follow the processor's order at construction; refreshCards picks up later changes.
// Each vblank passes the high-resolution millisecond counter to frame.
StageViewContent::StageViewContent (VoiceProcessor& p)
    : processor (p),
      cards (cardsFor (p.getOrder())),
      graph (p),
      vblank (this, [this] { frame (juce::Time::getMillisecondCounterHiRes()); })
{
    setOpaque (true);
    addAndMakeVisible (graph);
}

StageViewContent::~StageViewContent() = default;

// The input card first, then the five stages in processing order, then the output card.
std::array<int, 7> StageViewContent::cardsFor (const std::array<int, 5>& order)
{
    return { inputCard, order[0], order[1], order[2], order[3], order[4], outputCard };
}

// Each movable stage's title, colour and light. The index is clamped to 0..4, so an out-of-range
// stage shows as the first or the last.
const StageViewContent::CardInfo& StageViewContent::stageInfo (int stage)
{
    static const std::array<CardInfo, 5> movable { { { "DE-ESSER", colours::deEsser, 5 },
                                                     { "EXPANDER", colours::expander, 0 },
                                                     { "COMPRESSOR", colours::compressor, 1 },
                                                     { "3-BAND EQ", colours::equaliser, 4 },
                                                     { "LIMITER", colours::limiter, 2 } } };
    return movable[(size_t) juce::jlimit (0, 4, stage)];
}

// The output card's light is -1, so no light matches it: hovering or clicking it never focuses or
// selects anything.
StageViewContent::CardInfo StageViewContent::cardInfo (int card)
{
    if (card == inputCard)
        return { "INPUT", colours::input, 3 };

    if (card == outputCard)
        return { "OUTPUT", colours::output, -1 };

    return stageInfo (card);
}

// Repaints only when the processor's order differs from the cards shown.
void StageViewContent::refreshCards()
{
    const auto fresh = cardsFor (processor.getOrder());

    if (fresh != cards)
    {
        cards = fresh;
        repaint();
    }
}

// The level column's geometry in its area: the scale's top, its height and the meters' left edge.
struct LevelScale
{
    // y0 sits below the 14 px title and a 10 px gap; span leaves 18 px at the bottom for the hold
    // readout; xR is 24 px in, right of the scale's numbers. span is kept non-negative for short
    // areas.
    float y0, span, xR;

    explicit LevelScale (juce::Rectangle<float> area)
    {
        const auto inner = area.reduced (8.0f, 6.0f);
        y0 = inner.getY() + 14.0f + 10.0f;
        span = juce::jmax (0.0f, inner.getBottom() - 18.0f - y0);
        xR = inner.getX() + 24.0f;
    }

    // For example, with span 200, -20 dB is on the scale at 60, so it lies (80 - 60) * 200 / 80 =
    // 50 px below y0.
    float y (float v) const { return y0 + (scaleRange - onScale (v)) * span / scaleRange; }
};

// Returns whether the frame requested any repaint.
bool StageViewContent::frame (double nowMs)
{
    // Display frames may come from a timer: only this view's own time differences count.
    const auto seconds = lastFrameMs > 0.0 ? (float) juce::jlimit (0.0, 0.1, (nowMs - lastFrameMs) * 0.001) : 1.0f / 60.0f;
    lastFrameMs = nowMs;

    // The graph is advanced only while the processor reports a positive, finite sample rate; until
    // then the snapshot below still compares the stored values.
    if (const auto fs = processor.getSampleRate(); fs > 0.0 && std::isfinite (fs))
    {
        graph.updateShape (seconds, fs);
        graph.updateStages (seconds);
    }

    // A frame that moved nothing the view draws by a visible amount draws nothing: a view left open
    // while nothing plays costs next to nothing. What moves between frames by less is drawn once
    // it adds up.
    collectShown (framesShown);

    // Nothing drawn moved by a visible amount: skip every repaint and keep lastShown as the
    // reference, so small moves add up across frames until they pass the threshold.
    if (! movedVisibly (framesShown, lastShown))
        return false;

    // lastShown now holds what is about to be drawn, and framesShown's storage is reused by the
    // next frame's collectShown.
    std::swap (framesShown, lastShown);
    graph.repaint();

    // The level column's scale and title stay: what moves lies right of the scale's numbers, from
    // the marks' highest labels down to the hold's readout.
    {
        // Only the meters, hold marks, threshold marks and labels right of the scale are
        // repainted; the cached scale picture and title to their left are left alone.
        const LevelScale scale (levelArea.toFloat());
        const auto moving = juce::Rectangle<float>::leftTopRightBottom (scale.xR - 6.0f, scale.y0 - 8.0f, (float) levelArea.getRight(),
                                                                         scale.y0 + scale.span + 18.0f);

        if (const auto clipped = moving.getSmallestIntegerContainer().getIntersection (levelArea).getIntersection (getLocalBounds());
            ! clipped.isEmpty())
            repaint (clipped);
    }

    // A card whose still part is as it was redraws only what moves over it: its plot, with room
    // for the dot's ring and the strokes' edges, and its footer.
    for (size_t i = 0; i < (size_t) numCards; ++i)
    {
        // A changed key means the card's still picture will be rebuilt, so the whole card is
        // repainted; otherwise only the plot (with room for the dot's ring) and the footer.
        const auto key = stillKey (i);
        const auto card = cardAreas[i];
        const auto moving = key != framedStillKeys[i]
                                ? card
                                : plotArea (card.toFloat()).getSmallestIntegerContainer().expanded (plotOverhang)
                                      .getUnion (rows (card.toFloat()).footer.getSmallestIntegerContainer().expanded (footerOverhang))
                                      .getIntersection (card);
        // The key is stored after the comparison, so the next frame compares against what this
        // frame repainted.
        framedStillKeys[i] = key;

        if (const auto clipped = moving.getIntersection (getLocalBounds()); ! clipped.isEmpty())
            repaint (clipped);
    }

    return true;
}

// The order of values is fixed, since movedVisibly compares position by position; a change in
// count counts as movement.
void StageViewContent::collectShown (std::vector<float>& into) const
{
    into.clear();

    for (const auto* shape : { &graph.inputShape, &graph.outputShape, &graph.peakShape })
        into.insert (into.end(), shape->begin(), shape->end());

    for (const auto& band : graph.eqBands)
        into.insert (into.end(), { band.frequency, band.bandwidth, band.gainDb });

    into.insert (into.end(), { graph.highPassOn ? 1.0f : 0.0f, graph.highPassFrequency, graph.deEsserFrequency, graph.clarifyAmount,
                               graph.inputLevel, graph.outputLevel, graph.inputPeakHold, graph.outputPeakHold });
    into.insert (into.end(), std::begin (graph.stageAmounts), std::end (graph.stageAmounts));
    into.insert (into.end(), std::begin (graph.stageActivity), std::end (graph.stageActivity));
    into.insert (into.end(), std::begin (graph.clarifyCuts), std::end (graph.clarifyCuts));

    // The cards and the level column read parameters of their own (thresholds, ratios, switches).
    for (int i = 0; i < ChainParameter::count; ++i)
        into.push_back (graph.raw ((P) i));
}

// Any size change counts as movement, so the first frame after a layout of different length
// redraws.
bool StageViewContent::movedVisibly (const std::vector<float>& now, const std::vector<float>& drawn)
{
    if (now.size() != drawn.size())
        return true;

    for (size_t i = 0; i < now.size(); ++i)
        if (! (std::abs (now[i] - drawn[i]) <= 1.0e-3f) && ! (std::isnan (now[i]) && std::isnan (drawn[i])))
            return true;

    return false;
}

// The light of the card under the point; -1 outside every card and over the output card, whose
// light is -1.
int StageViewContent::lightForCardAt (juce::Point<int> point) const
{
    for (size_t i = 0; i < cardAreas.size(); ++i)
        if (cardAreas[i].contains (point))
            return cardInfo (cards[i]).light;

    return -1;
}

// One decimal with U+2212 from -0.05 down: -3.24 gives "−3.2 dB", while -0.04 and 0.04 both give
// "0.0 dB" without a sign.
juce::String StageViewContent::dbText (float dB)
{
    return (dB <= -0.05f ? minusSign : juce::String()) + juce::String (std::abs (dB), 1) + " dB";
}

// The hovered light wins over the selected one; -1 when neither is set.
int StageViewContent::highlight() const noexcept
{
    return graph.hoveredLight >= 0 ? graph.hoveredLight : graph.selectedLight;
}

// Header from the top, cards from the bottom, the level column from the right, and the graph takes
// what remains.
void StageViewContent::resized()
{
    auto area = getLocalBounds().reduced (margin);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    headerArea = area.removeFromTop (juce::jmin (headerHeight, area.getHeight()));
    // The solo pill is the header's right soloWidth pixels, or the whole header when it is
    // narrower.
    soloArea = headerArea.withTrimmedLeft (juce::jmax (0, headerArea.getWidth() - soloWidth));
    area.removeFromTop (gap);

    cardsArea = area.removeFromBottom (cardsHeight);
    area.removeFromBottom (gap);

    levelArea = area.removeFromRight (levelWidth);
    area.removeFromRight (gap);
    graphArea = area;
    graph.setBounds (graphArea);

    // Integer division: the last card takes the remainder, so a 703 px strip gives six 100 px
    // cards and one of 103 px.
    const auto cardWidth = cardsArea.getWidth() / numCards;
    auto row = cardsArea;

    for (int i = 0; i < numCards - 1; ++i)
        cardAreas[(size_t) i] = row.removeFromLeft (cardWidth);

    cardAreas[numCards - 1] = row;
}

void StageViewContent::paint (juce::Graphics& g)
{
    // The cards' pictures cover their panel, window colour included.
    {
        // The window colour is filled everywhere except the cards' strip, whose still pictures
        // paint their own window and panel.
        const juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (cardsArea);
        g.fillAll (colours::window);
    }

    // Medium is the lightest weight a bold title can take in this family; SemiBold stands in.
    g.setColour (colours::text);
    g.setFont (qvl::style::fonts::printed (13.68f, 2).withExtraKerningFactor (0.1f));
    g.drawText ("STAGE VIEW", headerArea, juce::Justification::centredLeft, false);

    const auto selected = graph.selectedLight;
    auto label = juce::String ("ALL");
    auto labelColour = colours::muted;

    // The pill names the card whose light is selected, in its colour; with nothing selected it
    // reads "ALL" in the muted colour.
    for (int card = inputCard; card < outputCard; ++card)
    {
        if (const auto info = cardInfo (card); selected >= 0 && info.light == selected)
        {
            label = info.name;
            labelColour = info.colour;
        }
    }

    const auto pill = soloArea.toFloat().withSizeKeepingCentre ((float) soloArea.getWidth(), 20.0f);
    g.setColour (colours::panel);
    g.fillRoundedRectangle (pill, 2.0f);
    // The pill's edge takes the selected card's colour at alpha 0xcc, or the plain panel edge with
    // no selection.
    g.setColour (selected < 0 ? colours::panelEdge : labelColour.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (pill.reduced (0.5f), 2.0f, 1.0f);
    g.setColour (labelColour);
    g.setFont (font (11.76f, 0.08f));
    g.drawText ("SOLO: " + label, pill, juce::Justification::centred, false);

    // The level column is drawn only when the repainted region reaches it, which frame's partial
    // repaints often avoid.
    if (g.clipRegionIntersects (levelArea))
        drawLevelColumn (g, levelArea.toFloat());

    // Each card's still part, with the panel under it, is drawn once and copied: a frame draws only
    // what moves over it. The cards' areas make up the panel's.
    for (size_t i = 0; i < (size_t) numCards; ++i)
    {
        if (! g.clipRegionIntersects (cardAreas[i]))
            continue;

        {
            // Drawn a pixel beyond the card and copied within it: a shape cut by the picture's
            // edge would be rounded differently at that edge.
            const juce::Graphics::ScopedSaveState state (g);
            // The still picture is clipped to the card, though the picture is one pixel larger on
            // each side.
            g.reduceClipRegion (cardAreas[i]);

            // The picture is rebuilt only when stillKey changes. Its painter fills the window,
            // draws the whole cards' panel (the picture keeps only its own part), then this card
            // and the next.
            cardStills[i].draw (g, cardAreas[i].expanded (1), stillKey (i), [this, i] (juce::Graphics& still)
        {
            still.fillAll (colours::window);

            const auto panel = cardsArea.toFloat();
            still.setColour (colours::panel);
            still.fillRoundedRectangle (panel, panelCorner);
            still.setColour (colours::panelEdge);
            still.drawRoundedRectangle (panel.reduced (0.5f), panelCorner, 1.0f);

            // The next card's divider stands in this card's last column.
            for (auto j = i; j < juce::jmin (i + 2, (size_t) numCards); ++j)
                drawCard (still, cardAreas[j].toFloat(), cards[j], j, Layer::still);
        });
        }

        // What moves stays within its card: a clip of one rectangle keeps its fills from working
        // through every other rectangle a frame repaints.
        const juce::Graphics::ScopedSaveState state (g);
        // The moving layer goes on top of the copied picture, clipped to the card.
        g.reduceClipRegion (cardAreas[i]);
        drawCard (g, cardAreas[i].toFloat(), cards[i], i, Layer::moving);
    }
}

// Folds everything the card's still layer depends on into a 64-bit hash: each value's float bits
// are added after multiplying the key by 1000003.
juce::uint64 StageViewContent::stillKey (size_t position) const
{
    const auto card = cards[position];
    const auto light = cardInfo (card).light;
    const auto area = cardAreas[position];
    juce::uint64 key = 0;

    const auto add = [&key] (float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        key = key * 1000003u + bits;
    };

    for (const auto value : { (float) card, (float) position, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                              (float) area.getHeight(), isOn (card) ? 1.0f : 0.0f, (float) highlight(), (float) graph.selectedLight,
                              (float) graph.hoveredLight, showsLabel (card, cardAreas[position].toFloat()) ? 1.0f : 0.0f })
        add (value);

    // The dynamics' laws and the de-esser's frequency mark.
    if (card != outputCard && (light == 0 || light == 1 || light == 2))
    {
        static constexpr P laws[3][3] { { P::expanderThreshold, P::expanderRatio, P::expanderRange },
                                        { P::compressorThreshold, P::compressorRatio, P::compressorRatio },
                                        { P::limiterThreshold, P::limiterRatio, P::limiterRatio } };

        for (const auto index : laws[light])
            add (graph.raw (index));
    }

    // The de-esser's still layer draws its frequency marker.
    if (card == deEsserStage)
        add (graph.raw (P::deEsserFrequency));

    return key;
}

// The footer's left label fits only when label, readout and 8 px all fit. Since the readout's
// width changes as it moves, the result is part of stillKey.
bool StageViewContent::showsLabel (int card, juce::Rectangle<float> area) const
{
    const auto footerFont = font (11.2f, 0.08f);
    return rows (area).footer.getWidth() >= footerFont.getStringWidthFloat (footerLabel (card))
                                                + footerFont.getStringWidthFloat (readoutFor (card)) + 8.0f;
}


// Cached by levelScale, so it is drawn once per size: the recess, the title and ticks every 6 dB
// from 0 to -72.
void StageViewContent::drawLevelScale (juce::Graphics& g, juce::Rectangle<float> area)
{
    qvl::drawRecess (g, area, panelCorner);

    const auto title = area.reduced (8.0f, 6.0f).withHeight (14.0f);
    g.setColour (colours::muted);
    g.setFont (font (11.4f, 0.1f));
    g.drawText ("LEVEL", title, juce::Justification::centredLeft, false);

    const LevelScale scale (area);
    const auto xR = scale.xR;
    g.setFont (font (10.08f, 0.08f));

    for (int d = 0; d >= -72; d -= 6)
    {
        // In C++ -6 % 12 is -6 and -12 % 12 is 0, so every 12 dB gets a longer, brighter tick and
        // a number.
        const auto major = d % 12 == 0;
        const auto len = major ? 5.0f : 3.0f;
        // Rounded to whole pixels so each 1 px tick stays sharp.
        const auto ty = (float) juce::roundToInt (scale.y ((float) d));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (major ? 0x1a : 0x0d)));
        g.fillRect (juce::Rectangle<float> (xR - len, ty, 26.0f + len, 1.0f));

        if (major)
        {
            g.setColour (colours::faint);
            g.drawText (integerText (d), juce::Rectangle<float> (xR - 30.0f, ty - 6.0f, 23.0f, 12.0f),
                        juce::Justification::centredRight, false);
        }
    }
}

void StageViewContent::drawLevelColumn (juce::Graphics& g, juce::Rectangle<float> area) const
{
    levelScale.draw (g, area, [] (juce::Graphics& picture, juce::Rectangle<float> r) { drawLevelScale (picture, r); });

    const LevelScale scale (area);
    const auto y0 = scale.y0, span = scale.span, xR = scale.xR;
    const auto y = [&scale] (float v) { return scale.y (v); };

    // A faint track the meter's full height, a bar from the level down to the bottom, and a 2 px
    // hold line once the hold is above -80 dB.
    const auto meter = [&] (float x, float level, float hold, juce::Colour bar, juce::Colour holdColour)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0a));
        g.fillRect (juce::Rectangle<float> (x, y0, 10.0f, span));
        const auto top = y (level);
        g.setColour (bar);
        g.fillRect (juce::Rectangle<float> (x, top, 10.0f, y0 + span - top));

        if (hold > -scaleRange)
        {
            g.setColour (holdColour);
            g.fillRect (juce::Rectangle<float> (x, (float) juce::roundToInt (y (hold)) - 1.0f, 10.0f, 2.0f));
        }
    };

    // Input in grey on the left, output in near-white 14 px to its right; the bars at alpha 0xd9,
    // the holds opaque.
    meter (xR, graph.inputLevel, graph.inputPeakHold, juce::Colour (0xd98a8c94), juce::Colour (0xff8a8c94));
    meter (xR + 14.0f, graph.outputLevel, graph.outputPeakHold, juce::Colour (0xd9e8e8ec), juce::Colour (0xffe8e8ec));

    const auto hold = graph.outputPeakHold;
    g.setColour (colours::text);
    g.setFont (font (10.64f, 0.08f));
    // From -99 dB down the hold reads "−inf"; otherwise the number without its " dB", for example
    // "−3.2".
    g.drawText (hold <= -99.0f ? minusSign + "inf" : dbText (hold).upToFirstOccurrenceOf (" ", false, false),
                juce::Rectangle<float> (xR - 4.0f, y0 + span + 4.0f, 34.0f, 12.0f), juce::Justification::centred, false);

    struct Mark
    {
        int light;
        const char* tag;
        juce::Colour colour;
        float threshold, y;
    };

    std::array<Mark, 3> marks { { { 2, "LIM", colours::limiter, graph.raw (P::limiterThreshold), 0.0f },
                                  { 1, "COMP", colours::compressor, graph.raw (P::compressorThreshold), 0.0f },
                                  { 0, "EXP", colours::expander, graph.raw (P::expanderThreshold), 0.0f } } };

    for (auto& m : marks)
        m.y = y (m.threshold);

    // Top to bottom on screen, so markLabelTops pushes each label below the one before;
    // stable_sort keeps LIM, COMP, EXP on ties.
    std::stable_sort (marks.begin(), marks.end(), [] (const Mark& a, const Mark& b) { return a.y < b.y; });

    const auto focus = highlight();
    const auto labelWidth = area.getRight() - xR - 38.0f;
    const auto tops = markLabelTops ({ marks[0].y, marks[1].y, marks[2].y }, y0, span);
    g.setFont (font (11.2f, 0.08f));

    for (size_t i = 0; i < marks.size(); ++i)
    {
        const auto& m = marks[i];
        // A stage that is off shows its mark at 0.25, one reducing by more than 0.3 dB at 1, any
        // other at 0.65; a focus on another light scales that by 0.35.
        auto alpha = graph.stageAmounts[m.light] <= 0.5f ? 0.25f : graph.stageActivity[m.light] > 0.3f ? 1.0f : 0.65f;

        if (focus >= 0 && focus != m.light)
            alpha *= 0.35f;

        const auto colour = withAlpha (m.colour, alpha);
        const auto thickness = focus == m.light ? 2.5f : 1.5f;
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (xR - 2.0f, m.y - thickness / 2.0f, 32.0f, thickness));

        const auto ty = tops[i];
        g.drawText (m.tag, juce::Rectangle<float> (xR + 34.0f, ty, labelWidth, 11.0f), juce::Justification::centredLeft, false);
        g.drawText (integerText (juce::roundToInt (m.threshold)), juce::Rectangle<float> (xR + 34.0f, ty + 11.0f, labelWidth, 11.0f),
                    juce::Justification::centredLeft, false);
    }
}

// The plot lies 4 px in from the recess's sides and 5 px from its top and bottom, never negative
// in size.
juce::Rectangle<float> StageViewContent::plotArea (juce::Rectangle<float> card)
{
    auto plot = rows (card).box.reduced (4.0f, 5.0f);
    plot.setSize (juce::jmax (0.0f, plot.getWidth()), juce::jmax (0.0f, plot.getHeight()));
    return plot;
}

// The output card reads its own switch; the others read their light's stage amount, so the input
// card follows light 3.
bool StageViewContent::isOn (int card) const
{
    return (card == outputCard ? graph.raw (P::outputOn) : graph.stageAmounts[cardInfo (card).light]) > 0.5f;
}

juce::String StageViewContent::readoutFor (int card) const
{
    return isOn (card) ? cardReadout (card) : juce::String ("OFF");
}

// Each label is two 11 px lines; it starts 11 px above its mark and at least 24 px below the
// previous label's top, then is held between y0 - 6 and y0 + span - 22. With y0 100, span 200 and
// marks at 110, 115 and 200, the tops are 99, 123 (pushed down from 104) and 189.
std::array<float, 3> StageViewContent::markLabelTops (const std::array<float, 3>& markYs, float y0, float span)
{
    std::array<float, 3> tops {};
    auto floor = y0 - 100.0f;

    for (size_t i = 0; i < markYs.size(); ++i)
    {
        const auto raised = juce::jmax (markYs[i] - 11.0f, floor);
        tops[i] = raised < y0 - 6.0f ? y0 - 6.0f : juce::jmin (raised, y0 + span - 22.0f);
        floor = tops[i] + 24.0f;
    }

    return tops;
}

// Input: the deepest Clarify cut while Clarify is on. Output: its level, "−inf" from -99 dB down.
// EQ: how many bands have a gain. Other stages: their present reduction, printed negative.
juce::String StageViewContent::cardReadout (int card) const
{
    if (card == inputCard)
    {
        if (graph.raw (P::inputClarify) <= 0.0f)
            return "OFF";

        return dbText (-graph.deepestClarifyCut());
    }

    if (card == outputCard)
        return graph.outputLevel <= -99.0f ? minusSign + "inf" : dbText (graph.outputLevel);

    if (card == eqStage)
    {
        auto bands = 0;

        for (const auto gain : { P::eqLowGain, P::eqMidGain, P::eqHighGain })
            if (std::abs (graph.raw (gain)) >= smallestBandGain)
                ++bands;

        // For example, one band with gain gives "1 band" and two give "2 bands".
        return bands == 0 ? juce::String ("FLAT") : juce::String (bands) + (bands == 1 ? " band" : " bands");
    }

    return dbText (-graph.stageActivity[stageInfo (card).light]);
}

// Output: two level bars; expander, compressor and limiter: a transfer plot; the input, de-esser
// and EQ cards: a frequency response.
void StageViewContent::drawPlot (juce::Graphics& g, juce::Rectangle<float> plot, int card, juce::Colour curveColour, Layer layer) const
{
    if (plot.isEmpty())
        return;

    const auto info = cardInfo (card);

    if (card == outputCard)
        drawOutputBars (g, plot, info.colour, curveColour, layer);
    else if (info.light == 0 || info.light == 1 || info.light == 2)
        drawTransfer (g, plot, info.light, info.colour, curveColour, layer);
    else
        drawResponse (g, plot, card, info.colour, curveColour, layer);
}

const char* StageViewContent::footerLabel (int card)
{
    return card == inputCard ? "CLARIFY" : card == outputCard ? "LEVEL" : card == eqStage ? "CURVE" : "GR";
}

void StageViewContent::drawCard (juce::Graphics& g, juce::Rectangle<float> area, int card, size_t position, Layer layer) const
{
    const auto info = cardInfo (card);
    const auto light = info.light;
    const auto on = isOn (card);
    const auto focus = highlight();
    const auto selected = light >= 0 && graph.selectedLight == light;
    const auto hovered = light >= 0 && graph.hoveredLight == light;
    // Cards other than the focused one drop to 0.45 while anything is focused; the output card,
    // with light -1, drops whenever any card is focused.
    const auto emphasis = focus == -1 || (light >= 0 && focus == light) ? 1.0f : 0.45f;
    // For example, an opaque colour on a card that is off while another is focused gives 0.4 *
    // 0.45 * 255 = 45.9, rounded to 46.
    const auto curveAlpha = juce::jmin (juce::roundToInt ((on ? 1.0f : 0.4f) * emphasis * (float) info.colour.getAlpha()), 255);
    const auto curveColour = withAlphaByte (info.colour, curveAlpha);
    const auto plot = plotArea (area);
    const auto footer = rows (area).footer;

    // What moves lies in the plot and the footer's right, clear of everything still but what it
    // is drawn over.
    if (layer == Layer::moving)
    {
        drawPlot (g, plot, card, curveColour, layer);

        g.setFont (font (11.2f, 0.08f));
        g.setColour (colours::text.withMultipliedAlpha (on ? 1.0f : 0.5f));
        g.drawText (readoutFor (card), footer, juce::Justification::centredRight, false);
        return;
    }

    // Every card after the first has a divider at its left edge: a dark line one pixel outside the
    // card and a faint light one just inside it.
    if (position > 0)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        g.fillRect (juce::Rectangle<float> (area.getX() - 1.0f, area.getY() + 8.0f, 1.0f, juce::jmax (0.0f, area.getHeight() - 16.0f)));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.fillRect (juce::Rectangle<float> (area.getX(), area.getY() + 8.0f, 1.0f, juce::jmax (0.0f, area.getHeight() - 16.0f)));
    }

    // Selected cards get a faint wash of their colour, hovered ones a faint white one, and the
    // selected card a bar along its bottom.
    if (hovered || selected)
    {
        g.setColour (selected ? info.colour.withAlpha ((juce::uint8) 0x14) : juce::Colours::white.withAlpha ((juce::uint8) 0x08));
        g.fillRect (area.reduced (1.0f));
    }

    if (selected)
    {
        g.setColour (info.colour.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (juce::Rectangle<float> (area.getX() + 10.0f, area.getBottom() - 4.0f, juce::jmax (area.getWidth() - 20.0f, 0.0f), 3.0f));
    }

    const auto cardRows = rows (area);
    auto titleRow = cardRows.title;
    // A 12 px dash in the card's colour before the title, dimmed while the stage is off.
    const auto dashArea = titleRow.removeFromLeft (juce::jmin (12.0f, titleRow.getWidth()));
    g.setColour (info.colour.withMultipliedAlpha (on ? 1.0f : 0.4f));
    g.fillRect (juce::Rectangle<float> (12.0f, 2.0f).withCentre (dashArea.getCentre()));
    titleRow.removeFromLeft (juce::jmin (6.0f, titleRow.getWidth()));
    g.setColour (colours::text.withMultipliedAlpha (on ? 1.0f : 0.5f));
    g.setFont (font (11.4f, 0.1f));
    g.drawText (info.name, titleRow, juce::Justification::centredLeft, false);

    // The recess picture is cached per card position.
    cardRecesses[position].draw (g, cardRows.box, [] (juce::Graphics& picture, juce::Rectangle<float> r) { qvl::drawRecess (picture, r, 1.6f); });

    // The still layer of the plot: reference lines, markers and, for dynamics, the law curve.
    drawPlot (g, plot, card, curveColour, layer);

    if (showsLabel (card, area))
    {
        g.setFont (font (11.2f, 0.08f));
        g.setColour (colours::muted.withMultipliedAlpha (on ? 1.0f : 0.6f));
        g.drawText (footerLabel (card), footer, juce::Justification::centredLeft, false);
    }
}

// Its still layer holds the 0 dB line and the de-esser's marker; the moving layer samples the
// stage's response and draws it with a faint fill to 0 dB.
void StageViewContent::drawResponse (juce::Graphics& g, juce::Rectangle<float> plot, int card, juce::Colour colour,
                                     juce::Colour curveColour, Layer layer) const
{
    // Input: +1 to -8 dB over 100 Hz to 1 kHz. De-esser: +1 to -10 dB over 500 Hz to 20 kHz. EQ:
    // ±12 dB over 20 Hz to 20 kHz.
    const auto scale = card == inputCard ? ResponseScale { 1.0f, -8.0f, 100.0f, 10.0f }
                       : card == deEsserStage ? ResponseScale { 1.0f, -10.0f, 500.0f, 40.0f }
                                         : ResponseScale { 12.0f, -12.0f, 20.0f, 1000.0f };
    const auto curveAlpha = (float) curveColour.getAlpha();
    // Values beyond the scale are clamped to the plot's top or bottom edge.
    const auto yOf = [&] (float d)
    {
        d = juce::jlimit (scale.bottom, scale.top, d);
        return plot.getY() + (scale.top - d) / (scale.top - scale.bottom) * plot.getHeight();
    };
    const auto reference = yOf (0.0f);

    if (layer == Layer::still)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
        g.fillRect (juce::Rectangle<float> (plot.getX(), reference, plot.getWidth(), 1.0f));

        // Placed on the same logarithmic axis as the response, log (f / 500) / log (40) across: 5
        // kHz sits at about 0.62 of the width.
        if (card == deEsserStage)
        {
            if (const auto marker = graph.raw (P::deEsserFrequency); marker > 0.0f)
            {
                g.setColour (withAlphaByte (colour, juce::roundToInt (curveAlpha * 0.25f)));
                g.fillRect (juce::Rectangle<float> (plot.getX() + std::log (marker / 500.0f) * plot.getWidth() / std::log (40.0f),
                                                    plot.getY(), 1.0f, plot.getHeight()));
            }
        }

        return;
    }

    // The input card shows light 3 (the Clarify cuts), the de-esser light 5 and the EQ light 4,
    // the same lights stageInfo and cardInfo give them.
    const auto light = card == inputCard ? 3 : card == deEsserStage ? 5 : 4;
    const auto levelAt = [&] (float f) { return graph.stageDbAt (light, f); };

    // scratch and scratchFill are kept between calls and cleared, so a frame reuses their storage.
    scratch.clear();

    // One point every 1.5 px; at fraction t across the frequency is lowHz * spanRatio^t, so the EQ
    // plot's middle is 20 * sqrt (1000), about 632 Hz.
    for (auto x = plot.getX(); x <= plot.getRight(); x += 1.5f)
    {
        const auto t = (x - plot.getX()) / plot.getWidth();
        const juce::Point<float> point { x, yOf (levelAt (scale.lowHz * std::pow (scale.spanRatio, t))) };

        if (x == plot.getX())
            scratch.startNewSubPath (point);
        else
            scratch.lineTo (point);
    }

    // The fill copies the curve and closes it along the 0 dB line, so cuts fill downward and
    // boosts upward.
    scratchFill = scratch;
    scratchFill.lineTo (plot.getRight(), reference);
    scratchFill.lineTo (plot.getX(), reference);
    scratchFill.closeSubPath();
    g.setColour (withAlphaByte (colour, juce::roundToInt (curveAlpha * 0.15f)));
    g.fillPath (scratchFill);

    g.setColour (curveColour);
    g.strokePath (scratch, juce::PathStrokeType (1.5f));
}

// Both axes use the -80..0 dB scale, input across and output up; the diagonal is unity gain.
void StageViewContent::drawTransfer (juce::Graphics& g, juce::Rectangle<float> plot, int light, juce::Colour colour,
                                     juce::Colour curveColour, Layer layer) const
{
    const auto xOf = [plot] (float v) { return plot.getX() + onScale (v) * plot.getWidth() / scaleRange; };
    const auto yOf = [plot] (float v) { return plot.getBottom() - onScale (v) * plot.getHeight() / scaleRange; };

    // The limiter's ratio parameter is turned into a slope for its law; the compressor and limiter
    // have no range.
    const auto law = light == 0   ? Law { 0, graph.raw (P::expanderThreshold), graph.raw (P::expanderRatio), graph.raw (P::expanderRange) }
                      : light == 1 ? Law { 1, graph.raw (P::compressorThreshold), graph.raw (P::compressorRatio), 0.0f }
                                   : Law { 2, graph.raw (P::limiterThreshold), Voice::LimiterRatioPot::slope (graph.raw (P::limiterRatio)), 0.0f };

    if (layer == Layer::still)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.drawLine (plot.getX(), plot.getBottom(), plot.getRight(), plot.getY(), 1.0f);

        g.setColour (withAlphaByte (colour, juce::roundToInt ((float) curveColour.getAlpha() * 0.25f)));
        g.fillRect (juce::Rectangle<float> (xOf (law.threshold), plot.getY(), 1.0f, plot.getHeight()));

        // The law curve is a line through each whole dB from -80 to 0.
        scratch.clear();
        scratch.startNewSubPath (xOf (-scaleRange), yOf (law.out (-scaleRange)));

        for (int v = -79; v <= 0; ++v)
            scratch.lineTo (xOf ((float) v), yOf (law.out ((float) v)));

        g.setColour (curveColour);
        g.strokePath (scratch, juce::PathStrokeType (1.5f));
        return;
    }

    // Where the stage works now: from its reduction when it is reducing, else the input level
    // held to the side of the threshold where the stage leaves the level alone.
    const auto reduction = graph.stageActivity[light];
    const auto t = law.threshold, r = law.ratio;
    const auto working = reduction > 0.05f;
    auto x0 = 0.0f;

    if (light == 1)
        x0 = working && r > 1.0f ? t + reduction / (1.0f - 1.0f / r) : juce::jmin (t, graph.inputLevel);
    else if (light == 0)
        x0 = working && r > 1.0f ? t - reduction / (r - 1.0f) : juce::jmax (t, graph.inputLevel);
    else
        x0 = working && r > 0.01f ? t + reduction / r : juce::jmin (t, graph.inputLevel);

    // The dot is left out at the scale's bottom edge, where there is no level to show.
    if (x0 > -79.0f)
    {
        const juce::Point<float> centre { xOf (x0), yOf (law.out (x0)) };
        g.setColour (juce::Colours::white.withAlpha (curveColour.getAlpha()));
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (centre));
        g.setColour (curveColour);
        g.drawEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (centre), 1.0f);
    }
}

void StageViewContent::drawOutputBars (juce::Graphics& g, juce::Rectangle<float> plot, juce::Colour colour,
                                       juce::Colour curveColour, Layer layer) const
{
    const auto centre = plot.getX() + plot.getWidth() / 2.0f;
    const auto alpha = juce::roundToInt ((float) curveColour.getAlpha() * 0.85f);

    const auto bar = [&] (float x, float level, juce::Colour fill)
    {
        if (layer == Layer::still)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0a));
            g.fillRect (juce::Rectangle<float> (x, plot.getY(), 10.0f, plot.getHeight()));
            return;
        }

        // -80..0 dB fills 0 to the full height, clamped: -20 dB fills three quarters.
        const auto height = plot.getHeight() * juce::jlimit (0.0f, 1.0f, (level + scaleRange) / scaleRange);
        g.setColour (withAlphaByte (fill, alpha));
        g.fillRect (juce::Rectangle<float> (x, plot.getBottom() - height, 10.0f, height));
    };

    bar (centre - 13.0f, graph.inputLevel, juce::Colour (0xff8a8c94));
    bar (centre + 3.0f, graph.outputLevel, colour);
}

// The graph and the cards both draw from the hovered and selected lights, so both repaint.
void StageViewContent::selectionChanged()
{
    graph.repaint();
    repaint();
}

void StageViewContent::mouseMove (const juce::MouseEvent& e)
{
    const auto light = lightForCardAt (e.getPosition());
    // The hand cursor shows over any card with a light and over the solo pill.
    setMouseCursor (light >= 0 || soloArea.contains (e.getPosition()) ? juce::MouseCursor::PointingHandCursor
                                                                      : juce::MouseCursor::NormalCursor);

    if (light != graph.hoveredLight)
    {
        graph.hoveredLight = light;
        selectionChanged();
    }
}

void StageViewContent::mouseExit (const juce::MouseEvent&)
{
    if (graph.hoveredLight != -1)
    {
        graph.hoveredLight = -1;
        selectionChanged();
    }
}

void StageViewContent::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag is not a click.
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    // Clicking the solo pill clears the selection.
    if (soloArea.contains (e.getPosition()))
    {
        graph.selectedLight = -1;
        selectionChanged();
        return;
    }

    if (const auto light = lightForCardAt (e.getPosition()); light >= 0)
    {
        // Clicking a card selects its light, or clears it when it was already selected.
        graph.selectedLight = graph.selectedLight == light ? -1 : light;
        selectionChanged();
    }
}
